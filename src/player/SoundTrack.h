#pragma once

// The sound of a movie, decoded once when it is loaded: its event sounds by
// character id, the StartSound tags of each frame, and the stream sound with
// the sample each frame begins at. Everything is interleaved stereo 16-bit
// at the output rate, so the mixer only adds samples.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace player {

class TPlayerMovie;

constexpr int SoundOutputRate = 44100;
constexpr int SoundOutputChannels = 2;

// What the sound loader refuses to take on from outside data.
struct TSoundLimits {
    static constexpr int64_t HalfAnHour = int64_t(SoundOutputRate) * 60 * 30;
    // Sample frames of all decoded sounds and the stream together.
    int64_t MaxDecodedFrames = HalfAnHour;
};

// Interleaved stereo samples at SoundOutputRate.
struct TDecodedSound {
    std::vector<int16_t> Samples;
    int64_t Frames() const { return int64_t(Samples.size() / SoundOutputChannels); }
};

// One StartSound tag. In and out points are in 44.1 kHz samples, which is the
// output rate, so they index TDecodedSound frames directly.
struct TSoundEvent {
    uint16_t SoundId = 0;
    bool Stop = false;
    bool NoMultiple = false;
    int Loops = 1; // plays at least once
    int64_t InPoint = 0;
    int64_t OutPoint = -1; // -1: to the end
};

struct TSoundStream {
    TDecodedSound Sound;
    // For every frame: the stream sample the frame begins at, or -1 while
    // the stream has not begun. Frames after the stream's last block carry
    // on at the frame rate, past the end of the sound.
    std::vector<int64_t> FrameStart;
};

struct TSoundTrack {
    int FrameCount = 0;
    double FrameRate = 0;
    std::map<uint16_t, std::shared_ptr<const TDecodedSound>> Sounds;
    std::vector<std::vector<TSoundEvent>> FrameEvents; // by frame
    TSoundStream Stream;
    // What could not be played, one line each; the rest of the track plays.
    std::vector<std::string> Warnings;

    bool HasSound() const;
    // Output samples per frame period.
    double FrameLength() const;
};

// Reads the movie's sound tags once and decodes its sounds. Damaged or
// unsupported sounds (and those over the limit) become silent with a
// warning; nothing in the sound data makes this throw.
TSoundTrack LoadSoundTrack(const TPlayerMovie& movie, const TSoundLimits& limits = {});

// --- decoders, shared by event sounds and the stream ------------------------------

// The SWF layout of a PCM or ADPCM sound.
struct TSoundLayout {
    uint8_t Format = 0;
    uint8_t RateCode = 0;
    bool Is16Bit = false;
    bool IsStereo = false;
};

// Sample frames at the sound's own rate, stereo. Throw swf::ESWFError on
// data that cannot be decoded.
std::vector<int16_t> DecodePCM(std::span<const uint8_t> data, const TSoundLayout& layout);
// ADPCM stops after maxFrames: the padding of the last byte may look like
// more samples, so the sound's sample count bounds it.
std::vector<int16_t> DecodeADPCM(std::span<const uint8_t> data, bool stereo, int64_t maxFrames);

// MPEG audio as a whole, decoded to stereo at its own rate, which is returned
// in rate. maxFrames bounds the result.
std::vector<int16_t> DecodeMP3(std::span<const uint8_t> data, int64_t maxFrames, long& rate);

// Stereo samples at rate (Hz times RateScale, so 5512.5 Hz is exact) to the
// output rate, by linear interpolation.
constexpr int64_t RateScale = 2;
std::vector<int16_t> Resample(std::span<const int16_t> stereo, int64_t scaledRate);
// The scaled rate of a SWF rate code (0 to 3).
int64_t ScaledRateOfCode(uint8_t rateCode);

} // namespace player
