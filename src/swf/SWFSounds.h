#pragma once

#include "SWFBitmaps.h"
#include "SWFObject.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace swf {

// The SoundFormat / StreamSoundCompression codes.
enum class TSoundFormat : uint8_t {
    Uncompressed = 0, // platform byte order
    ADPCM = 1,
    MP3 = 2,
    UncompressedLE = 3,
    Nellymoser = 6,
};

// The 2-bit rate codes.
enum class TSoundRate : uint8_t { Rate5k = 0, Rate11k = 1, Rate22k = 2, Rate44k = 3 };

// DefineSound: an event sound's header and its samples (for MP3 the MPEG
// frames) as the payload.
class TSWFDefineSound final : public TSWFDataObject {
public:
    TSWFDefineSound() : TSWFDataObject(TTagCode::DefineSound) {}

    int MinVersion() const override;
    void Assign(const TBasedSWFObject& source) override;
    void WriteTagBody(TBitsEngine& be) override;
    void ReadFromStream(TBitsReader& reader) override;
    void Describe(TJsonWriter& out) const override;
    bool operator==(const TSWFDefineSound& other) const;

    int16_t SeekSamples = 0; // MP3 only
    uint8_t SoundFormat = 0;
    uint16_t SoundId = 0;
    uint8_t SoundRate = 0;
    uint32_t SoundSampleCount = 0; // per channel
    bool SoundSize = false;        // 16-bit samples
    bool SoundType = false;        // stereo
};

// One point of a sound's volume envelope.
struct TSWFSoundEnvelope {
    uint16_t LeftLevel = 0;
    uint32_t Pos44 = 0; // in 44 kHz samples
    uint16_t RightLevel = 0;
    friend bool operator==(const TSWFSoundEnvelope&, const TSWFSoundEnvelope&) = default;
};

// StartSound: starts an event sound. Without a sound id it also serves as the
// sound-info record of DefineButtonSound's slots.
class TSWFStartSound final : public TSWFObject {
public:
    TSWFStartSound() : TSWFObject(TTagCode::StartSound) {}

    void Assign(const TBasedSWFObject& source) override;
    void WriteTagBody(TBitsEngine& be) override;
    void ReadFromStream(TBitsReader& reader) override;
    void Describe(TJsonWriter& out) const override;
    bool operator==(const TSWFStartSound& other) const;

    // The sound-info record: flags byte, optional points and loops, envelope.
    void WriteSoundInfo(TBitsEngine& be) const;
    void ReadSoundInfo(TBitsReader& reader);
    void DescribeSoundInfo(TJsonWriter& out) const;

    // Only a non-empty envelope is written, and flagged.
    bool HasEnvelope() const { return !Envelope.empty(); }
    bool HasInPoint() const { return FHasInPoint; }
    bool HasLoops() const { return FHasLoops; }
    bool HasOutPoint() const { return FHasOutPoint; }
    uint32_t InPoint() const { return FInPoint; }
    uint16_t LoopCount() const { return FLoopCount; }
    uint32_t OutPoint() const { return FOutPoint; }
    // A non-zero value switches its flag on, zero switches it off.
    void SetInPoint(uint32_t v);
    void SetLoopCount(uint16_t v);
    void SetOutPoint(uint32_t v);
    TSWFSoundEnvelope& AddEnvelope(uint32_t pos44, uint16_t leftLevel, uint16_t rightLevel);

    std::vector<std::unique_ptr<TSWFSoundEnvelope>> Envelope;
    uint16_t SoundId = 0;
    bool SyncNoMultiple = false;
    bool SyncStop = false;

private:
    bool FHasInPoint = false;
    bool FHasLoops = false;
    bool FHasOutPoint = false;
    uint32_t FInPoint = 0;
    uint16_t FLoopCount = 0;
    uint32_t FOutPoint = 0;
};

// SoundStreamHead and, differing only in its code and versions, SoundStreamHead2.
class TSWFSoundStreamHead : public TSWFObject {
public:
    TSWFSoundStreamHead() : TSWFObject(TTagCode::SoundStreamHead) {}

    int MinVersion() const override;
    void Assign(const TBasedSWFObject& source) override;
    void WriteTagBody(TBitsEngine& be) override;
    void ReadFromStream(TBitsReader& reader) override;
    void Describe(TJsonWriter& out) const override;
    bool operator==(const TSWFSoundStreamHead& other) const;

    int16_t LatencySeek = 0; // MP3 only
    uint8_t PlaybackSoundRate = 0;
    bool PlaybackSoundSize = false;
    bool PlaybackSoundType = false;
    uint8_t StreamSoundCompression = 0;
    uint8_t StreamSoundRate = 0;
    uint16_t StreamSoundSampleCount = 0; // samples per frame
    bool StreamSoundSize = false;
    bool StreamSoundType = false;

protected:
    explicit TSWFSoundStreamHead(TTagCode code) : TSWFObject(code) {}
};

class TSWFSoundStreamHead2 final : public TSWFSoundStreamHead {
public:
    TSWFSoundStreamHead2() : TSWFSoundStreamHead(TTagCode::SoundStreamHead2) {}
    int MinVersion() const override;
};

// --- SoundStreamBlock --------------------------------------------------------------
// The sound object writes the blocks straight into the movie between frames.

// SampleCount and SeekSamples in front of an MP3 block's frames.
constexpr uint32_t MP3StreamBlockPrefixSize = 4;

// Header of a block of bodySize bytes: the short form up to 62 bytes.
void WriteSoundStreamBlockHeader(TBitsEngine& be, uint32_t bodySize);
void WriteSoundStreamBlock(TBitsEngine& be, std::span<const uint8_t> body);
// An MP3 block always takes the long header; the MPEG frames of
// mpegDataSize bytes follow. sampleCount is frames times samples per frame.
void WriteMP3StreamBlockHeader(TBitsEngine& be, uint16_t sampleCount, int16_t seekSamples,
                               uint32_t mpegDataSize);
// A frame that gets no MPEG frame: sample count 0 and seek 0 under a short header.
void WriteEmptyMP3StreamBlock(TBitsEngine& be);

// A SoundStreamBlock as read from a movie. Its layout depends on the stream
// head, so the body is kept whole; the first two words are described as the
// MP3 sample count and seek, which they are in MP3 streams.
class TSWFSoundStreamBlock final : public TSWFDataObject {
public:
    TSWFSoundStreamBlock() : TSWFDataObject(TTagCode::SoundStreamBlock) {}

    void WriteTagBody(TBitsEngine& be) override { WriteData(be); }
    void ReadFromStream(TBitsReader& reader) override;
    void Describe(TJsonWriter& out) const override;
    bool operator==(const TSWFSoundStreamBlock& other) const { return SameData(other); }
};

// --- DefineButtonSound -----------------------------------------------------------------

// The four transitions of DefineButtonSound, in body order.
enum class TButtonSoundSlot : uint8_t {
    OverUpToIdle,
    IdleToOverUp,
    OverUpToOverDown,
    OverDownToOverUp
};
constexpr size_t ButtonSoundSlotCount = 4;

class TSWFDefineButtonSound final : public TSWFObject {
public:
    TSWFDefineButtonSound() : TSWFObject(TTagCode::DefineButtonSound) {}

    int MinVersion() const override { return 2; }
    void Assign(const TBasedSWFObject& source) override;
    void WriteTagBody(TBitsEngine& be) override;
    void ReadFromStream(TBitsReader& reader) override;
    void Describe(TJsonWriter& out) const override;
    // Slots that are unused or have sound id 0 write the same bytes and compare equal.
    bool operator==(const TSWFDefineButtonSound& other) const;

    // Creates the slot on first access, which marks it as used.
    TSWFStartSound& Sound(TButtonSoundSlot slot);
    TSWFStartSound& SoundOverUpToIdle() { return Sound(TButtonSoundSlot::OverUpToIdle); }
    TSWFStartSound& SoundIdleToOverUp() { return Sound(TButtonSoundSlot::IdleToOverUp); }
    TSWFStartSound& SoundOverUpToOverDown() { return Sound(TButtonSoundSlot::OverUpToOverDown); }
    TSWFStartSound& SoundOverDownToOverUp() { return Sound(TButtonSoundSlot::OverDownToOverUp); }
    // The slot when it is used and names a sound, else null.
    const TSWFStartSound* FindSound(TButtonSoundSlot slot) const;

    uint16_t ButtonId = 0;

private:
    std::array<std::unique_ptr<TSWFStartSound>, ButtonSoundSlotCount> Slots;
};

} // namespace swf
