#pragma once

#include "FlashObject.h"
#include "SoundSource.h"
#include "swf/SWFSounds.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace flash {

// A WAV or MP3 file in a movie: as an event sound one DefineSound character,
// or as the movie's stream sound a SoundStreamHead2 and one SoundStreamBlock
// per frame. A sound carried as it is keeps its file open and reads the
// samples from it when the movie is written; a converted sound keeps them in
// memory. Without a loaded file every parameter is 0 and there is no data.
class TFlashSound : public TFlashIDObject {
public:
    TFlashSound();
    ~TFlashSound() override;

    // Replaces what the sound held by the file's sound; converts it when a
    // movie cannot carry it as it is. On failure the sound is left empty,
    // LoadError holds the message and the ESWFError naming the file is
    // rethrown.
    void LoadFromFile(const std::string& fileName, const TSoundLoadOptions& options = {});
    bool HasData() const { return DataSize > 0; }
    const std::string& FileName() const { return FFileName; }
    // MP3 only: the start of each MPEG frame in the sound data and, last, the
    // end of the last one.
    const std::vector<uint32_t>& FrameOffsets() const;

    // Fills the stream head for a movie of frameRate frames per second and
    // starts the stream from the beginning of the data.
    void FillStreamHead(swf::TSWFSoundStreamHead& head, double frameRate);
    // The block that goes before the next ShowFrame; nothing once a stream
    // that does not loop has used up its data.
    void WriteStreamBlock(swf::TBitsEngine& be);

    void Assign(const swf::TBasedSWFObject& source) override;
    int MinVersion() const override;
    // The DefineSound tag.
    void WriteToStream(swf::TBitsEngine& be) override;

    uint8_t SoundFormat = 0;
    uint8_t RateCode = 0;
    uint32_t SampleRate = 0;
    bool Is16Bit = false;
    bool IsStereo = false;
    uint32_t SampleCount = 0; // per channel
    // The sound data in the file (or, converted, in memory from 0).
    uint64_t DataOffset = 0;
    uint32_t DataSize = 0;
    bool Loop = false; // stream sound only
    // MP3 only. FrameCount is the number of whole frames in the data.
    uint32_t SamplesPerFrame = 0;
    uint32_t BytesPerFrame = 0;
    uint32_t FrameCount = 0;
    // Why the last load failed, for the caller to report; empty after a
    // successful load.
    std::string LoadError;

private:
    struct TSoundData;

    void Clear();
    bool IsPCM() const;
    bool IsMP3() const;
    // Copies count bytes of the data from offset (counted from DataOffset).
    void CopyData(swf::TBitsEngine& be, uint64_t offset, uint64_t count);
    void WritePayload(swf::TBitsEngine& be);
    void WritePCMBlock(swf::TBitsEngine& be);
    void WriteMP3Block(swf::TBitsEngine& be);

    std::string FFileName;
    std::shared_ptr<const TSoundData> FData;
    std::vector<uint8_t> FBuffer;

    // Stream state; positions count from DataOffset, and for MP3 in frames.
    bool FStreamStarted = false;
    uint64_t FReadPos = 0;
    uint32_t FBytesPerBlock = 0;
    uint32_t FSamplesPerBlock = 0;
    uint64_t FBlocks = 0;
    uint64_t FSamplesWritten = 0;
    uint32_t FFramesWritten = 0;
    int64_t FSeek = 0;
};

} // namespace flash
