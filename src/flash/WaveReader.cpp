/*
 * Analyses a sound file chosen by its extension. A .mp3 file is taken whole as MPEG audio, while a
 * .wav file is walked chunk by chunk for its "fmt " and "data" chunks before its format fields are
 * decoded. MPEG data inside a WAV, recognised by its format tag, goes to the same TakeMPEG step
 * over the data chunk alone. Results stay in the reader's public fields, and any other extension
 * leaves them at their defaults, SampleRate 0 included.
 */
#include "WaveReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace flash {

namespace {

constexpr size_t RIFFHeaderSize = 12;
constexpr size_t ChunkHeaderSize = 8;
constexpr size_t FourCCSize = 4;
// Only this much of the "fmt " chunk is read, which is enough for the extensible layout.
constexpr size_t MaxFmtBytes = 256;
// A WAV file has a handful of chunks; the walk gives up well before a
// crafted file of tiny chunks could make it slow.
constexpr size_t MaxChunks = 65536;

// Offsets in the "fmt " data.
constexpr size_t FmtChannelsAt = 2;
constexpr size_t FmtRateAt = 4;
constexpr size_t FmtBlockAlignAt = 12;
constexpr size_t FmtBitsAt = 14;
constexpr size_t FmtBasicSize = 16;
constexpr size_t FmtSubFormatAt = 24;
constexpr size_t FmtExtensibleSize = 40;
constexpr uint32_t BitsPerByte = 8;
// An MPEG sound decodes to 16-bit samples.
constexpr uint16_t MPEGBitsPerSample = 16;

uint16_t Little16(const uint8_t* p) {
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t Little32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

// Returns the last extension with its dot, upper-cased in ASCII, or an empty string when the last
// dot lies in a directory name; for example, "a.wav" gives ".WAV" and "dir.x/sound" gives nothing.
std::string UpperExtension(const std::string& fileName) {
    const size_t dot = fileName.find_last_of('.');
    const size_t slash = fileName.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = fileName.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c); });
    return ext;
}

TWaveReader::TWaveReader(const std::string& fileName) {
    TFileAudioInput input(fileName);
    Analyse(input, fileName);
}

TWaveReader::TWaveReader(TAudioInput& input, const std::string& name) {
    Analyse(input, name);
}

void TWaveReader::Analyse(TAudioInput& input, const std::string& name) {
    const std::string ext = UpperExtension(name);
    if (ext == ".MP3") {
        FormatTag = MP3FileTag;
        DataOffset = 0;
        DataSize = input.Size();
        TakeMPEG(input);
    } else if (ext == ".WAV") {
        ReadWave(input);
    } else {
        return;
    }
    // MPEG analysis sets Duration itself; for PCM it follows from the sample count, so 44100
    // samples at 22050 Hz last 2 s.
    if (Duration == 0 && SampleRate != 0)
        Duration = double(SampleCount) / SampleRate;
}

void TWaveReader::ReadWave(TAudioInput& input) {
    ReadChunks(input);
    ReadFormat(input);
    if (FormatTag == MPEGTag || FormatTag == MPEGLayer3Tag) {
        TAudioInputRange data(input, DataOffset, DataSize);
        TakeMPEG(data);
        return;
    }
    if (Channels == 0)
        input.Fail("the WAV format has no channels");
    if (BitsPerSample == 0)
        input.Fail("the WAV format has 0 bits per sample");
    if (SampleRate < MinSampleRate || SampleRate > MaxSampleRate)
        input.Fail("the WAV format has an unusable sample rate of " + std::to_string(SampleRate) +
                   " Hz");
    // Samples per channel from the data size; for example, 1000 bytes of 16-bit stereo give 250.
    SampleCount = DataSize * BitsPerByte / (uint64_t(BitsPerSample) * Channels);
}

void TWaveReader::ReadChunks(TAudioInput& input) {
    const std::vector<uint8_t> head = input.Read(0, RIFFHeaderSize);
    if (head.size() < RIFFHeaderSize || std::memcmp(head.data(), "RIFF", FourCCSize) != 0 ||
        std::memcmp(&head[ChunkHeaderSize], "WAVE", FourCCSize) != 0)
        input.Fail("not a RIFF WAVE file");
    // The RIFF size is often wrong in files written while recording; the
    // chunks are walked up to the end of the file instead.
    const uint64_t end = input.Size();
    bool fmtFound = false;
    bool dataFound = false;
    uint64_t pos = RIFFHeaderSize;
    // The walk stops once both chunks are found, at the end of the file, or at a chunk header that
    // would not fit.
    for (size_t chunks = 0; pos + ChunkHeaderSize <= end && !(fmtFound && dataFound); ++chunks) {
        if (chunks == MaxChunks)
            input.Fail("more than " + std::to_string(MaxChunks) + " RIFF chunks");
        const std::vector<uint8_t> header = input.Read(pos, ChunkHeaderSize);
        if (header.size() < ChunkHeaderSize)
            break;
        const uint64_t start = pos + ChunkHeaderSize;
        const uint64_t remaining = end - start;
        uint64_t size = Little32(&header[FourCCSize]);
        // Only the first "fmt " chunk and the first "data" chunk count; later ones are skipped
        // like any other chunk.
        if (std::memcmp(header.data(), "fmt ", FourCCSize) == 0 && !fmtFound) {
            if (size > remaining)
                input.Fail("the \"fmt \" chunk runs past the end of the file");
            fmtFound = true;
            FmtOffset = start;
            FmtSize = size;
        } else if (std::memcmp(header.data(), "data", FourCCSize) == 0 && !dataFound) {
            // A truncated file keeps the samples it has.
            size = std::min(size, remaining);
            dataFound = true;
            DataOffset = start;
            DataSize = size;
        } else if (size > remaining) {
            break;
        }
        // RIFF pads odd-sized chunks to an even length; for example, a 5-byte chunk is followed by
        // the next header 6 bytes after its start.
        pos = start + size + (size & 1);
    }
    if (!fmtFound)
        input.Fail("no \"fmt \" chunk in the WAV file");
    if (!dataFound)
        input.Fail("no \"data\" chunk in the WAV file");
}

void TWaveReader::ReadFormat(TAudioInput& input) {
    FmtData = input.Read(FmtOffset, size_t(std::min<uint64_t>(FmtSize, MaxFmtBytes)));
    if (FmtData.size() < sizeof(uint16_t))
        input.Fail("the \"fmt \" chunk is too short");
    FormatTag = Little16(FmtData.data());
    // For MPEG, the remaining fields come from the frames in TakeMPEG, so only the tag is needed
    // here.
    if (FormatTag == MPEGTag || FormatTag == MPEGLayer3Tag)
        return;
    if (FmtData.size() < FmtBasicSize)
        input.Fail("the \"fmt \" chunk is too short");
    Channels = Little16(&FmtData[FmtChannelsAt]);
    SampleRate = Little32(&FmtData[FmtRateAt]);
    BlockAlign = Little16(&FmtData[FmtBlockAlignAt]);
    BitsPerSample = Little16(&FmtData[FmtBitsAt]);
    // The subformat tag is read only when the chunk holds the full 40-byte extensible layout.
    if (FormatTag == ExtensibleTag && FmtData.size() >= FmtExtensibleSize)
        SubFormatTag = Little16(&FmtData[FmtSubFormatAt]);
}

void TWaveReader::TakeMPEG(TAudioInput& data) {
    const TMPEGaudio mpeg(data);
    if (!mpeg.FrameFound)
        data.Fail("no MPEG audio frame found");
    MPEGHeader = mpeg.Header;
    Channels = mpeg.Header.IsMono() ? 1 : 2;
    SampleRate = mpeg.Header.SampleRate();
    BitsPerSample = MPEGBitsPerSample;
    Bitrate = mpeg.Header.Bitrate();
    Duration = mpeg.Duration;
    SampleCount = uint64_t(std::llround(SampleRate * Duration));
    SamplesPerFrame = mpeg.Header.SamplesPerFrame();
    BytesPerFrame = mpeg.FrameLength;
    FrameCount = mpeg.FrameCount;
    // The frame count is capped by how many first-frame-length frames fit in the data; for
    // example, 10000 bytes of 417-byte frames allow 23.
    if (FrameCount > data.Size() / BytesPerFrame)
        FrameCount = data.Size() / BytesPerFrame;
    FirstFrameOffset = mpeg.FirstFrameOffset();
    VBRFound = mpeg.VBRFound;
    VBRBytes = mpeg.VBRBytes;
}

} // namespace flash
