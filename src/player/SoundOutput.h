#pragma once

// The sound device end of the player: an audio sink that pulls from a mixer,
// and TPlayerSound, which owns a movie's sound from track to device so that
// the player's callbacks wire to it one line each.

#include "player/SoundMixer.h"
#include "player/SoundTrack.h"

#include <QAudioDevice>
#include <memory>

namespace player {

class TSoundOutput {
public:
    // Said once per process, on the first output that cannot sound.
    static constexpr const char* NoDeviceMessage = "No audio output device: playing without sound.";

    // Plays the mixer on the default output device.
    explicit TSoundOutput(TSoundMixer& mixer);
    // Plays on device; a null device makes a silent output.
    TSoundOutput(TSoundMixer& mixer, const QAudioDevice& device);
    ~TSoundOutput();
    TSoundOutput(const TSoundOutput&) = delete;
    TSoundOutput& operator=(const TSoundOutput&) = delete;

    // No device, or it failed: the movie plays on without sound.
    bool Silent() const;

private:
    struct TImpl;
    std::unique_ptr<TImpl> D;
};

class TPlayerSound {
public:
    // Opens the default output device when a movie with sound is set.
    explicit TPlayerSound(const TSoundLimits& limits = {});
    // Opens device instead (a null device: silent).
    TPlayerSound(const QAudioDevice& device, const TSoundLimits& limits = {});
    ~TPlayerSound();
    TPlayerSound(const TPlayerSound&) = delete;
    TPlayerSound& operator=(const TPlayerSound&) = delete;

    // Decodes the movie's sound; what cannot be played is reported with
    // qWarning and stays silent.
    void SetMovie(const TPlayerMovie& movie);
    void FrameEntered(int frame, bool played);
    void Halted();

    const TSoundTrack* Track() const { return T.get(); }
    const TSoundMixer& Mixer() const { return M; }
    // Nothing reaches a device: no sound in the movie, or no device.
    bool Silent() const;

private:
    TSoundLimits Limits;
    QAudioDevice Device;
    bool DefaultDevice = true;
    TSoundMixer M;
    std::shared_ptr<const TSoundTrack> T;
    std::unique_ptr<TSoundOutput> Output; // opened with the first movie that has sound
};

} // namespace player
