/*
 * Loads a WAV or MP3 file into a sound and writes it to a movie either as one DefineSound tag or
 * as a stream sound of one block per movie frame. LoadFromFile fills the parameters and a shared
 * TSoundData whose audio input reads the samples from the file or from memory, trimming MP3 data
 * to its MPEG frames. WriteToStream copies the whole data through CopyData. Streaming needs
 * FillStreamHead first, which sizes the blocks and resets the stream counters; then
 * WriteStreamBlock is called once per frame and hands over to the PCM or MP3 block writer. Assign
 * shares the loaded data between sounds, while each keeps its own stream state and copy buffer.
 */
#include "FlashSound.h"

#include "AudioInput.h"
#include "swf/SWFError.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <limits>
#include <optional>
#include <span>
#include <typeinfo>

namespace flash {

namespace {

// Format codes as the sound tags carry them; MinVersion maps each one to the lowest movie version
// that can play it.
constexpr uint8_t SoundFormatADPCM = 1;
constexpr uint8_t SoundFormatNellymoser16k = 5;
constexpr uint8_t SoundFormatNellymoser = 6;
constexpr int VersionMP3 = 4;
constexpr int VersionNellymoser16k = 8;
constexpr int VersionNellymoser = 6;
constexpr int VersionAny = 1;

// An MP3 block's sample count is 16 bits and covers up to one MPEG frame
// more than a movie frame, so a movie frame holds at most this many samples.
constexpr uint32_t MaxMPEGFrameSamples = 1152;
// 65535 - 1152 = 64383 samples per movie frame at most, so that a block's count plus one extra
// MPEG frame still fits in 16 bits.
constexpr double MaxSamplesPerBlock = std::numeric_limits<uint16_t>::max() - MaxMPEGFrameSamples;
// A 16-bit stereo block holds one sample frame fewer than its movie frame.
constexpr uint32_t MinSamplesPerBlock = 2;
// CopyData moves at most this many bytes per read; a 150 KB copy goes as 64, 64 and 22 KB.
constexpr size_t CopyChunkBytes = 64 * 1024;

} // namespace

// Held as const behind a shared_ptr, so every sound assigned from one load reads the same bytes
// and frame table.
struct TFlashSound::TSoundData {
    // A converted sound's data; a carried one is read from the file.
    std::vector<uint8_t> Bytes;
    std::unique_ptr<TAudioInput> Input;
    std::vector<uint32_t> FrameOffsets;
};

TFlashSound::TFlashSound() = default;
TFlashSound::~TFlashSound() = default;

// Loop and the stream counters other than FStreamStarted are left alone; FStreamStarted false,
// together with DataSize 0, makes WriteStreamBlock write nothing until FillStreamHead runs again.
void TFlashSound::Clear() {
    SoundFormat = 0;
    RateCode = 0;
    SampleRate = 0;
    Is16Bit = false;
    IsStereo = false;
    SampleCount = 0;
    DataOffset = 0;
    DataSize = 0;
    SamplesPerFrame = 0;
    BytesPerFrame = 0;
    FrameCount = 0;
    LoadError.clear();
    FFileName.clear();
    FData.reset();
    FStreamStarted = false;
}

// Clearing first means that a failure at any step leaves no part of the previous sound behind;
// only ESWFError is caught, cleared a second time and rethrown.
void TFlashSound::LoadFromFile(const std::string& fileName, const TSoundLoadOptions& options) {
    Clear();
    try {
        TSoundSource source = LoadSoundSource(fileName, options);
        auto data = std::make_shared<TSoundData>();
        if (source.InMemory()) {
            data->Bytes = std::move(source.Data);
            data->Input = std::make_unique<TMemoryAudioInput>(data->Bytes, fileName);
        } else {
            // Kept open until the movie is written.
            data->Input = std::make_unique<TFileAudioInput>(fileName);
            // The loader reported where the data lies; a file now shorter than that range cannot
            // supply it.
            if (data->Input->Size() < source.DataOffset + source.DataSize)
                data->Input->Fail("the sound file changed while it was loaded");
        }
        DataOffset = source.DataOffset;
        DataSize = source.DataSize;
        SampleCount = source.SampleCount;
        // Example: frame offsets {100, 517, 934} give DataOffset + 100, DataSize 834, offsets {0,
        // 417, 834} and FrameCount 2.
        if (source.SoundFormat == SoundFormatMP3) {
            assert(source.FrameOffsets.size() >= 2 && "an MP3 sound has a frame");
            // Only the MPEG frames are sound data: tags before or after them
            // would reach the player as noise.
            const uint32_t first = source.FrameOffsets.front();
            DataOffset += first;
            DataSize = source.FrameOffsets.back() - first;
            for (uint32_t& offset : source.FrameOffsets)
                offset -= first;
            FrameCount = uint32_t(source.FrameOffsets.size() - 1);
            // The product is taken in 64 bits, so the limit check sees the true count before it is
            // narrowed.
            const uint64_t samples = uint64_t(FrameCount) * source.SamplesPerFrame;
            if (samples > std::numeric_limits<uint32_t>::max())
                data->Input->Fail("the sound has too many samples");
            SampleCount = uint32_t(samples);
            SamplesPerFrame = source.SamplesPerFrame;
            BytesPerFrame = source.BytesPerFrame;
            data->FrameOffsets = std::move(source.FrameOffsets);
        }
        SoundFormat = source.SoundFormat;
        RateCode = source.RateCode;
        SampleRate = source.SampleRate;
        Is16Bit = source.Is16Bit;
        IsStereo = source.IsStereo;
        // The data and the name are stored only after every check has passed.
        FData = std::move(data);
        FFileName = fileName;
    } catch (const swf::ESWFError& e) {
        Clear();
        LoadError = e.what();
        throw;
    }
}

// A sound without data returns a static empty table, so callers always get a reference.
const std::vector<uint32_t>& TFlashSound::FrameOffsets() const {
    static const std::vector<uint32_t> none;
    return FData ? FData->FrameOffsets : none;
}

bool TFlashSound::IsPCM() const {
    return SoundFormat == SoundFormatPCM || SoundFormat == SoundFormatPCMLittleEndian;
}

bool TFlashSound::IsMP3() const {
    return SoundFormat == SoundFormatMP3;
}

// The cast takes for granted that source is a TFlashSound. Stream counters and FBuffer are not
// copied; with FStreamStarted false the copy needs its own FillStreamHead before it streams.
void TFlashSound::Assign(const swf::TBasedSWFObject& source) {
    TFlashIDObject::Assign(source);
    const auto& s = static_cast<const TFlashSound&>(source);
    SetCharacterId(s.CharacterId());
    SoundFormat = s.SoundFormat;
    RateCode = s.RateCode;
    SampleRate = s.SampleRate;
    Is16Bit = s.Is16Bit;
    IsStereo = s.IsStereo;
    SampleCount = s.SampleCount;
    DataOffset = s.DataOffset;
    DataSize = s.DataSize;
    Loop = s.Loop;
    SamplesPerFrame = s.SamplesPerFrame;
    BytesPerFrame = s.BytesPerFrame;
    FrameCount = s.FrameCount;
    LoadError = s.LoadError;
    FFileName = s.FFileName;
    // The data never changes after a load, so both sounds read the same.
    FData = s.FData;
    FStreamStarted = false;
}

int TFlashSound::MinVersion() const {
    switch (SoundFormat) {
    case SoundFormatMP3:
    case SoundFormatPCMLittleEndian:
        return VersionMP3;
    case SoundFormatNellymoser16k:
        return VersionNellymoser16k;
    case SoundFormatNellymoser:
        return VersionNellymoser;
    default:
        return VersionAny;
    }
}

// The range is relative to DataOffset. A read returning fewer bytes than asked goes to the input's
// Fail. A count of 0 resizes the buffer to nothing and writes nothing.
void TFlashSound::CopyData(swf::TBitsEngine& be, uint64_t offset, uint64_t count) {
    assert(FData && offset <= DataSize && count <= DataSize - offset && "copy within the data");
    FBuffer.resize(std::min<uint64_t>(count, CopyChunkBytes));
    while (count > 0) {
        const auto chunk =
            std::span(FBuffer).first(size_t(std::min<uint64_t>(count, FBuffer.size())));
        if (FData->Input->ReadAt(DataOffset + offset, chunk) != chunk.size())
            FData->Input->Fail("the sound file became shorter or unreadable since it was loaded");
        be.WriteBytes(chunk);
        offset += chunk.size();
        count -= chunk.size();
    }
}

void TFlashSound::WriteToStream(swf::TBitsEngine& be) {
    swf::TSWFDefineSound tag;
    tag.SoundId = CharacterId();
    tag.SoundFormat = SoundFormat;
    tag.SoundRate = RateCode;
    tag.SoundSize = Is16Bit;
    tag.SoundType = IsStereo;
    tag.SoundSampleCount = SampleCount;
    tag.SeekSamples = 0;
    // ADPCM and the other codecs have no data of ours in their coding.
    if (HasData() && (IsPCM() || IsMP3()))
        tag.OnDataWrite = [this](swf::TBitsEngine& out) { CopyData(out, 0, DataSize); };
    // For MP3, a TPackedPayload of kind Coded is held on the target for the whole of
    // tag.WriteToStream and ends with the function.
    std::optional<swf::TPackedPayload> packed;
    if (IsMP3())
        packed.emplace(be.Target(), swf::TPayloadKind::Coded);
    tag.WriteToStream(be);
}

void TFlashSound::FillStreamHead(swf::TSWFSoundStreamHead& head, double frameRate) {
    // The head names the little-endian PCM code in place of SoundFormatPCM; every other format
    // passes as it is.
    const uint8_t format = SoundFormat == SoundFormatPCM ? SoundFormatPCMLittleEndian : SoundFormat;
    head.StreamSoundCompression = format;
    head.StreamSoundRate = RateCode;
    head.StreamSoundSize = Is16Bit;
    head.StreamSoundType = IsStereo;
    head.PlaybackSoundRate = RateCode;
    head.PlaybackSoundSize = Is16Bit;
    head.PlaybackSoundType = IsStereo;
    head.LatencySeek = 0;

    uint32_t perFrame = 0;
    if (HasData()) {
        // Example: 44100 Hz at 24 fps gives 1837.5, cut to 1837 samples per block. A frame rate of
        // 0 gives 0, which fails the range check.
        const double samples = frameRate > 0 ? SampleRate / frameRate : 0;
        if (samples < MinSamplesPerBlock || samples > MaxSamplesPerBlock)
            throw swf::ESWFError(FFileName + ": a movie of " + std::to_string(frameRate) +
                                 " frames per second cannot stream this sound");
        perFrame = uint32_t(samples);
    }
    // Without data the count is 0, yet the stream state below is still reset.
    head.StreamSoundSampleCount = uint16_t(perFrame);

    FStreamStarted = true;
    FReadPos = 0;
    FSamplesPerBlock = perFrame;
    FBlocks = 0;
    FSamplesWritten = 0;
    FFramesWritten = 0;
    FSeek = 0;
    // One sample frame fewer than the movie frame lasts, except 8-bit mono.
    const uint32_t channels = IsStereo ? 2 : 1;
    const uint32_t sampleBytes = Is16Bit ? 2 : 1;
    // Example with 3675 samples: 16-bit stereo 14700 - 2 - 2 = 14696 bytes; 16-bit mono or 8-bit
    // stereo 7350 - 2 = 7348; 8-bit mono 3675.
    FBytesPerBlock = perFrame * channels * sampleBytes - (channels - 1) * 2 - (sampleBytes - 1) * 2;
}

void TFlashSound::WriteStreamBlock(swf::TBitsEngine& be) {
    assert(FStreamStarted && "FillStreamHead starts the stream");
    // The assert checks only in debug builds; this check keeps release builds from writing a block
    // before the head.
    if (!HasData() || !FStreamStarted)
        return;
    if (IsPCM())
        WritePCMBlock(be);
    else if (IsMP3())
        WriteMP3Block(be);
}

// The header always declares the full block size; what the data lacks is made up by wrapping when
// looping or by silence otherwise. Example: DataSize 1000, block 300, FReadPos 900: 100 bytes are
// copied; looping copies 200 more from 0 and leaves FReadPos 200, otherwise 200 silent bytes
// follow and FReadPos 1000 makes the next call write nothing.
void TFlashSound::WritePCMBlock(swf::TBitsEngine& be) {
    if (FReadPos >= DataSize)
        return;
    const uint32_t size = FBytesPerBlock;
    const uint64_t available = std::min<uint64_t>(size, DataSize - FReadPos);
    swf::WriteSoundStreamBlockHeader(be, size);
    CopyData(be, FReadPos, available);
    FReadPos += available;
    uint64_t missing = size - available;
    if (Loop) {
        // A sound shorter than a block wraps more than once.
        while (missing > 0) {
            const uint64_t part = std::min<uint64_t>(missing, DataSize);
            CopyData(be, 0, part);
            FReadPos = part;
            missing -= part;
        }
        // Ending a wrap exactly on the end would otherwise trip the early return at the top of the
        // next call, even while looping.
        if (FReadPos == DataSize)
            FReadPos = 0;
    } else if (missing > 0) {
        // Silence: 8-bit samples are unsigned, centred on 128.
        constexpr uint8_t Silence8Bit = 0x80;
        FBuffer.assign(size_t(missing), Is16Bit ? 0 : Silence8Bit);
        be.WriteBytes(FBuffer);
    }
}

// Whole MPEG frames are written so that the samples sent keep pace with blocks times samples per
// block; FSeek carries how far they lag, and the header's seek tells the player that lag.
void TFlashSound::WriteMP3Block(swf::TBitsEngine& be) {
    const uint32_t frameCount = FrameCount;
    assert(frameCount > 0 && "an MP3 sound with data has a frame");
    if (!Loop && FFramesWritten >= frameCount)
        return;
    const int64_t samplesPerFrame = SamplesPerFrame;
    const int64_t perBlock = FSamplesPerBlock;
    // Example: 3675 samples per block, 1152 per frame, FSeek 0: (0 + 3675) / 1152 = 3 frames, 3456
    // samples; afterwards FSeek = 3675 - 3456 = 219.
    int64_t frames = std::abs(FSeek) > samplesPerFrame ? 0 : (FSeek + perBlock) / samplesPerFrame;
    ++FBlocks;
    int64_t seek = 0;
    // The first block always has seek 0; later ones report the lag before this block's frames.
    if (FBlocks > 1) {
        seek = int64_t(FBlocks - 1) * perBlock - int64_t(FSamplesWritten);
        // A lag of more than one frame gives up for this block: no frames and seek 0.
        if (std::abs(seek) > samplesPerFrame) {
            frames = 0;
            seek = 0;
        }
    }
    // The end of a sound that does not loop carries the frames it has, not
    // zero bytes in place of frames.
    if (!Loop)
        frames = std::min<int64_t>(frames, frameCount - FFramesWritten);

    const std::vector<uint32_t>& offsets = FData->FrameOffsets;
    // Calls visit(offset, size) for the runs of whole frames the block holds,
    // wrapping to the first frame; returns the frame index after them.
    const auto walk = [&](auto&& visit) {
        // Example: 5 frames, FFramesWritten 4, 3 frames wanted: a run of 1 from frame 4, then a
        // wrap and a run of 2 from frame 0; returns 2.
        uint32_t at = FFramesWritten;
        for (int64_t left = frames; left > 0;) {
            if (at == frameCount)
                at = 0;
            const auto run = uint32_t(std::min<int64_t>(left, frameCount - at));
            visit(offsets[at], offsets[at + run] - offsets[at]);
            at += run;
            left -= run;
        }
        return at;
    };

    if (frames == 0) {
        swf::WriteEmptyMP3StreamBlock(be);
    } else {
        uint64_t bytes = 0;
        // A first pass sums the run sizes for the header and a second copies the same runs, so
        // header and payload agree.
        walk([&](uint32_t, uint32_t size) { bytes += size; });
        assert(bytes <= std::numeric_limits<uint32_t>::max() - swf::MP3StreamBlockPrefixSize &&
               "a block holds a few frames");
        swf::WriteMP3StreamBlockHeader(be, uint16_t(frames * samplesPerFrame), int16_t(seek),
                                       uint32_t(bytes));
        FFramesWritten = walk([&](uint32_t offset, uint32_t size) { CopyData(be, offset, size); });
    }
    // FSamplesWritten and FSeek advance even for an empty block, so the next block's frame count
    // makes up the gap.
    FSamplesWritten += uint64_t(frames * samplesPerFrame);
    FSeek = int64_t(FBlocks) * perBlock - int64_t(FSamplesWritten);
    // A looping stream that has just sent its last frame starts again at frame 0.
    if (Loop && FFramesWritten == frameCount)
        FFramesWritten = 0;
}

} // namespace flash
