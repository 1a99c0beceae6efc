#pragma once

// Movies with sound for the player's sound tests: made by the object layer
// from generated WAV and MP3 files, or tag by tag for damaged data; and a
// measure of a tone in decoded samples.

#include "../flash/SoundFixtures.h"
#include "../flash/WrittenMovie.h"
#include "flash/FlashMovie.h"
#include "flash/FlashSound.h"
#include "player/PlayerMovie.h"
#include "player/SoundTrack.h"
#include "swf/SWFFile.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace soundtest {

using fixtures::Bytes;

// A written movie: its tags, and the movie as the player loads it.
struct TMovie {
    swf::TSWFFile File;
    std::shared_ptr<const player::TPlayerMovie> Movie;
    const player::TPlayerMovie& operator*() const { return *Movie; }
};

inline TMovie Played(swf::TSWFFile file) {
    auto movie = player::LoadMovie(file.Bytes);
    return {std::move(file), std::move(movie)};
}

inline TMovie Played(flash::TFlashMovie& movie) {
    return Played(writtenmovie::Written(movie));
}

inline std::unique_ptr<flash::TFlashMovie> Movie(float frameRate) {
    return std::make_unique<flash::TFlashMovie>(0, 0, 320 * 20, 240 * 20, frameRate, false);
}

// A sound file that is removed again when the test ends.
class TSoundFile {
public:
    TSoundFile(const std::string& name, const Bytes& bytes)
        : Path(fixtures::WriteFile(name, bytes)) {}
    ~TSoundFile() { std::remove(Path.c_str()); }
    TSoundFile(const TSoundFile&) = delete;
    TSoundFile& operator=(const TSoundFile&) = delete;
    const std::string Path;
};

// A movie of `frames` frames whose first frame starts the event sound made
// from the file.
inline TMovie EventSoundMovie(const std::string& path, uint16_t frames = 1) {
    auto movie = Movie(12);
    flash::TFlashSound& sound = movie->AddSound(path);
    EXPECT_EQ(sound.LoadError, "");
    movie->StartSound(sound);
    movie->ShowFrame(frames);
    return Played(*movie);
}

// A movie of `frames` frames with the file as its stream sound.
inline TMovie StreamSoundMovie(const std::string& path, float frameRate, uint16_t frames,
                               bool loop = false) {
    auto movie = Movie(frameRate);
    movie->ShowFrame(frames);
    flash::TFlashSound& sound = movie->BackgroundSound();
    sound.LoadFromFile(path);
    sound.Loop = loop;
    return Played(*movie);
}

// One channel of interleaved stereo samples.
inline std::vector<double> Channel(const std::vector<int16_t>& stereo, int channel, size_t from = 0,
                                   size_t count = SIZE_MAX) {
    std::vector<double> out;
    for (size_t i = from; i < stereo.size() / 2 && out.size() < count; ++i)
        out.push_back(stereo[i * 2 + size_t(channel)]);
    return out;
}

// The amplitude of the hz component of samples at rate (a single-bin DFT).
inline double ToneAmplitude(const std::vector<double>& samples, double hz, double rate) {
    double re = 0, im = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const double phase = 2 * std::numbers::pi * hz * double(i) / rate;
        re += samples[i] * std::cos(phase);
        im += samples[i] * std::sin(phase);
    }
    return 2 * std::hypot(re, im) / double(samples.size());
}

// --- movies made tag by tag ------------------------------------------------------

struct TTag {
    uint16_t Code;
    Bytes Body;
};

// An uncompressed version 6 movie of one pixel at 12 fps of the tags, an End
// added.
inline TMovie RawMovie(const std::vector<TTag>& tags, uint16_t frameCount = 1) {
    constexpr uint8_t LongLength = 0x3F;
    constexpr uint16_t TwelveFps = 12 << 8;
    // The frame rectangle 0 to 20 twips each way: 6 bits a field.
    Bytes body = {0x30, 0x0A, 0x00, 0xA0};
    fixtures::Put16(body, TwelveFps);
    fixtures::Put16(body, frameCount);
    std::vector<TTag> all = tags;
    all.push_back({0, {}});
    for (const TTag& tag : all) {
        if (tag.Body.size() < LongLength) {
            fixtures::Put16(body, uint32_t(tag.Code << 6 | tag.Body.size()));
        } else {
            fixtures::Put16(body, uint32_t(tag.Code << 6 | LongLength));
            fixtures::Put32(body, uint32_t(tag.Body.size()));
        }
        body.insert(body.end(), tag.Body.begin(), tag.Body.end());
    }
    Bytes file = {'F', 'W', 'S', 6};
    fixtures::Put32(file, uint32_t(body.size() + 8));
    file.insert(file.end(), body.begin(), body.end());
    return Played(swf::ReadSWFFile(file));
}

constexpr uint16_t ShowFrameCode = 1, DefineSoundCode = 14, StartSoundCode = 15,
                   SoundStreamBlockCode = 19, SoundStreamHead2Code = 45;

// DefineSound of id with the format byte and sample count; MP3 gets a seek word.
inline TTag DefineSoundTag(uint16_t id, uint8_t format, uint8_t rate, bool is16, bool stereo,
                           uint32_t samples, const Bytes& data) {
    Bytes b;
    fixtures::Put16(b, id);
    b.push_back(uint8_t(format << 4 | rate << 2 | (is16 ? 2 : 0) | (stereo ? 1 : 0)));
    fixtures::Put32(b, samples);
    if (format == 2)
        fixtures::Put16(b, 0);
    b.insert(b.end(), data.begin(), data.end());
    return {DefineSoundCode, b};
}

inline TTag StartSoundTag(uint16_t id) {
    return {StartSoundCode, {uint8_t(id), uint8_t(id >> 8), 0}};
}

inline TTag StreamHeadTag(uint8_t format, uint8_t rate, bool is16, bool stereo,
                          uint16_t samplesPerFrame) {
    const uint8_t layout = uint8_t(rate << 2 | (is16 ? 2 : 0) | (stereo ? 1 : 0));
    Bytes b = {layout, uint8_t(format << 4 | layout)};
    fixtures::Put16(b, samplesPerFrame);
    if (format == 2)
        fixtures::Put16(b, 0);
    return {SoundStreamHead2Code, b};
}

inline TTag ShowFrameTag() {
    return {ShowFrameCode, {}};
}

} // namespace soundtest
