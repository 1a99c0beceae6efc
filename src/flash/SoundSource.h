#pragma once

#include "WaveReader.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace flash {

// SWF sound format codes.
constexpr uint8_t SoundFormatPCM = 0; // as the WAV file holds it
constexpr uint8_t SoundFormatMP3 = 2;
constexpr uint8_t SoundFormatPCMLittleEndian = 3;

// The SWF sample rates, by rate code.
constexpr uint32_t SWFRate5k = 5512;
constexpr uint32_t SWFRate11k = 11025;
constexpr uint32_t SWFRate22k = 22050;
constexpr uint32_t SWFRate44k = 44100;

// The rate code of a rate a movie plays as it is (5500 to 5512 Hz count as
// 5.5 kHz), or -1.
int SWFRateCode(uint32_t sampleRate);
// The SWF rate nearest to sampleRate; MP3 has no 5.5 kHz rate.
uint32_t NearestSWFRate(uint32_t sampleRate, bool forMP3);

enum class TSoundHandling {
    Carry,       // the file's data goes into the movie as it is
    DecodeToPCM, // decoded and resampled to 16-bit little-endian PCM
    ReencodeMP3, // decoded, resampled and encoded again as MP3
};

struct TSoundPlan {
    TSoundHandling Handling = TSoundHandling::Carry;
    uint32_t TargetRate = 0;
    uint8_t RateCode = 0;
};

// How an analysed sound reaches a movie: PCM of 8 or 16 bits, mono or
// stereo, and MPEG layer 3 at a rate a movie plays are carried; everything
// else is converted. Throws ESWFError for a file that is not a sound file.
TSoundPlan PlanSound(const TWaveReader& reader, const std::string& fileName);

struct TSoundLoadOptions {
    static constexpr double OneHour = 3600;
    static constexpr uint64_t TwoGiB = uint64_t(2) << 30;
    // Bounds of a converted sound, and of the data a carried sound may have.
    double MaxDecodedSeconds = OneHour;
    uint64_t MaxBytes = TwoGiB;
};

// A sound ready for a movie, in the terms of the sound tags.
struct TSoundSource {
    uint8_t SoundFormat = SoundFormatPCM;
    uint8_t RateCode = 0;
    uint32_t SampleRate = 0;
    bool Is16Bit = false;
    bool IsStereo = false;
    // Samples per channel.
    uint32_t SampleCount = 0;
    // MP3 only. BytesPerFrame is the first frame's length; frames may differ
    // by their padding byte, so FrameOffsets gives the start of every frame
    // in the sound data and, last, the end of the last frame. FrameCount is
    // the analysis' count for a carried file and the exact count for a
    // converted sound.
    uint32_t SamplesPerFrame = 0;
    uint32_t BytesPerFrame = 0;
    uint32_t FrameCount = 0;
    std::vector<uint32_t> FrameOffsets;
    // The sound data lies in FileName at DataOffset, or, when FileName is
    // empty, in Data.
    std::string FileName;
    uint64_t DataOffset = 0;
    uint32_t DataSize = 0;
    std::vector<uint8_t> Data;
    bool Converted = false;

    bool InMemory() const { return FileName.empty(); }
};

// Analyses the sound file and converts it once when a movie cannot carry it
// as it is. Throws ESWFError naming the file when it cannot be used; the
// caller skips such a sound like a missing file.
TSoundSource LoadSoundSource(const std::string& fileName, const TSoundLoadOptions& options = {});
// The same for a file held in memory (name gives the extension); a carried
// sound's data is copied to Data.
TSoundSource LoadSoundSource(std::span<const uint8_t> data, const std::string& name,
                             const TSoundLoadOptions& options = {});

} // namespace flash
