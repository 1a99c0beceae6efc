#pragma once

// Mixes a movie's event sounds and stream sound for the frames the player
// enters. It knows no device: the output pulls samples with Mix from its own
// thread while the player calls FrameEntered and Halt from the GUI thread.

#include "player/SoundTrack.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace player {

class TSoundMixer {
public:
    // Silent until a track is set.
    void SetTrack(std::shared_ptr<const TSoundTrack> track);

    // A frame was entered by playing (the frame's event sounds start and the
    // stream keeps in step) or by a jump (event sounds stop, the stream moves
    // to the frame).
    void FrameEntered(int frame, bool played);
    // Playing stopped: all sound stops until a frame is played again.
    void Halt();

    // Adds everything that sounds into out: frames stereo sample frames,
    // clipped to 16 bits.
    void Mix(int16_t* out, int frames);

    // Sample frames the output has taken but not yet played: the stream may
    // run that far ahead of the frames without being pulled back.
    void SetLatency(int64_t frames);

    // For the player and tests: what sounds now.
    int EventCount() const;
    int EventCount(uint16_t soundId) const;
    bool StreamRunning() const;
    int64_t StreamPosition() const;

private:
    struct TVoice {
        uint16_t SoundId = 0;
        std::shared_ptr<const TDecodedSound> Sound;
        int64_t Position = 0; // in the sound
        int64_t End = 0;      // the out point, or the sound's end
        int64_t Begin = 0;    // the in point, where each loop starts
        int LoopsLeft = 0;
    };

    void StartEvent(const TSoundEvent& event);
    void StopEvents(uint16_t soundId);
    void SeekStream(int frame, bool keepIfInStep);
    int EventCountLocked(uint16_t soundId) const;

    mutable std::mutex Lock;
    std::shared_ptr<const TSoundTrack> Track;
    std::vector<TVoice> Voices;
    bool Running = false;        // a frame was played since the last halt
    bool StreamSounding = false; // the stream has begun at the current frame
    int64_t StreamPos = 0;
    int64_t Latency = 0;
    std::vector<int32_t> Sum; // Mix's accumulator, kept to avoid allocating on the audio thread
};

} // namespace player
