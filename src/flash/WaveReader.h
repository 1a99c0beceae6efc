#pragma once

#include "AudioInput.h"
#include "MPEGaudio.h"

#include <cstdint>
#include <string>
#include <vector>

namespace flash {

// The sound parameters of a WAV or MP3 file, chosen by the file extension
// (".WAV", ".MP3", compared in upper case); any other extension leaves every
// value 0. A damaged file throws ESWFError naming the file: no RIFF WAVE
// form, a missing or short "fmt " or missing "data" chunk, zero channels or
// bits, an absurd sample rate, or MPEG data without a frame.
class TWaveReader {
public:
    static constexpr uint16_t PCMTag = 1;
    static constexpr uint16_t ADPCMTag = 2;
    static constexpr uint16_t MPEGTag = 80;
    static constexpr uint16_t MPEGLayer3Tag = 85;
    static constexpr uint16_t ExtensibleTag = 0xFFFE;
    // The mark for a plain MP3 file.
    static constexpr uint16_t MP3FileTag = 336;
    static constexpr uint32_t MinSampleRate = 1000;
    static constexpr uint32_t MaxSampleRate = 384000;

    explicit TWaveReader(const std::string& fileName);
    // Analyses input; name gives the extension.
    TWaveReader(TAudioInput& input, const std::string& name);

    uint16_t FormatTag = 0;
    uint16_t Channels = 0;
    uint32_t SampleRate = 0;
    uint16_t BitsPerSample = 0;
    uint16_t BlockAlign = 0;
    // WAVE_FORMAT_EXTENSIBLE: the format tag of the sub-format GUID.
    uint16_t SubFormatTag = 0;
    uint64_t SampleCount = 0;
    uint64_t FmtOffset = 0;
    uint64_t FmtSize = 0;
    uint64_t DataOffset = 0;
    uint64_t DataSize = 0;
    // MPEG data only.
    uint32_t SamplesPerFrame = 0;
    uint32_t BytesPerFrame = 0;
    uint64_t FrameCount = 0;
    uint32_t Bitrate = 0; // kbit/s
    TMPEGHeader MPEGHeader;
    // The first frame, counted from DataOffset.
    uint64_t FirstFrameOffset = 0;
    bool VBRFound = false;
    uint32_t VBRBytes = 0;
    double Duration = 0;
    // The first (at most 256) bytes of the "fmt " chunk.
    std::vector<uint8_t> FmtData;

    bool IsMPEG() const {
        return FormatTag == MP3FileTag || FormatTag == MPEGTag || FormatTag == MPEGLayer3Tag;
    }

private:
    void Analyse(TAudioInput& input, const std::string& name);
    void ReadWave(TAudioInput& input);
    void ReadChunks(TAudioInput& input);
    void ReadFormat(TAudioInput& input);
    // Fills the MPEG values from the analysis of data.
    void TakeMPEG(TAudioInput& data);
};

// The file name's extension in upper case with its dot, or "".
std::string UpperExtension(const std::string& fileName);

} // namespace flash
