#pragma once

#include "AudioInput.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace flash {

// The fields of the 4-byte header of an MPEG audio frame, as coded.
struct TMPEGHeader {
    static constexpr size_t Size = 4;
    // Version bits.
    static constexpr uint8_t MPEG25 = 0;
    static constexpr uint8_t MPEG2 = 2;
    static constexpr uint8_t MPEG1 = 3;
    // Layer bits.
    static constexpr uint8_t Layer3 = 1;
    static constexpr uint8_t Layer2 = 2;
    static constexpr uint8_t Layer1 = 3;
    static constexpr uint8_t MonoChannelMode = 3;

    uint8_t Version = 0;
    uint8_t Layer = 0;
    bool Protection = false; // set: no CRC follows the header
    uint8_t BitrateIndex = 0;
    uint8_t SampleRateIndex = 0;
    bool Padding = false;
    bool Private = false;
    uint8_t ChannelMode = 0;
    uint8_t ModeExtension = 0;
    bool Copyright = false;
    bool Original = false;
    uint8_t Emphasis = 0;

    // Sync, and no reserved or free-format value in any field.
    static bool IsValid(const uint8_t* bytes);
    static TMPEGHeader Parse(const uint8_t* bytes);

    uint32_t Bitrate() const; // kbit/s
    uint32_t SampleRate() const;
    uint32_t SamplesPerFrame() const;
    // Bytes of the whole frame, header and padding included.
    uint32_t FrameLength() const;
    bool IsMono() const { return ChannelMode == MonoChannelMode; }
    // Frames of one stream share version, layer and sample rate.
    bool SameStream(const TMPEGHeader& other) const {
        return Version == other.Version && Layer == other.Layer &&
               SampleRateIndex == other.SampleRateIndex;
    }
};

// The size of an ID3v2 tag at the start of a file.
class TID3v2 {
public:
    explicit TID3v2(TAudioInput& input);
    // The whole tag with its header; 0 without a tag or when it would exceed
    // the file.
    uint64_t Size = 0;
};

// Finds the first frame of an MPEG audio file (after any ID3v2 tag) and
// derives frame count and duration from it and from a Xing or VBRI header.
class TMPEGaudio {
public:
    explicit TMPEGaudio(TAudioInput& input);

    uint64_t FileSize = 0;
    uint64_t ID3v2Size = 0;
    bool FrameFound = false;
    // Position of the first frame, counted from the end of the ID3v2 tag.
    uint64_t FirstFramePos = 0;
    uint32_t FrameLength = 0;
    TMPEGHeader Header;
    bool VBRFound = false;
    uint32_t VBRFrames = 0;
    uint32_t VBRBytes = 0;
    uint64_t FrameCount = 0;
    double Duration = 0;

    uint64_t FirstFrameOffset() const { return ID3v2Size + FirstFramePos; }

private:
    bool SearchFrame(TAudioInput& input, uint64_t offset, bool& complete);
    void ReadVBRHeader(TAudioInput& input);
};

// Walks the frames of one stream from start, each by its own header's length,
// up to the first byte that does not start a complete frame of the stream.
// Returns the offset of every frame and, last, the end of the last one.
// Throws ESWFError when the input exceeds 4 GiB or holds more than maxFrames.
std::vector<uint32_t> ScanMPEGFrames(TAudioInput& input, uint64_t start, const TMPEGHeader& first,
                                     size_t maxFrames);

} // namespace flash
