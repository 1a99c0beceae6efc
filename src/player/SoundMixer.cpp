/*
 * Mixes a track's event voices and its stream sound into clipped 16-bit stereo, all under one
 * mutex so that the GUI thread's frame calls and the output thread's Mix never see half-updated
 * state. FrameEntered either starts the frame's events and keeps the stream in step (played) or
 * drops the voices and moves the stream (jumped). Halt silences everything until the next played
 * frame. Mix adds the stream and every voice into a 32-bit accumulator, advances their positions,
 * drops voices whose loops are spent and clips the sum. SetTrack resets all playing state, and
 * frame calls do nothing until it has given a track.
 */
#include "player/SoundMixer.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace player {

// Voices and the stream position belong to the old track, so they are dropped with it. Running
// goes false, so Mix writes only zeros until a frame is played.
void TSoundMixer::SetTrack(std::shared_ptr<const TSoundTrack> track) {
    std::lock_guard guard(Lock);
    Track = std::move(track);
    Voices.clear();
    Running = false;
    StreamSounding = false;
    StreamPos = 0;
}

void TSoundMixer::SetLatency(int64_t frames) {
    std::lock_guard guard(Lock);
    // Latency is the upper end of SeekStream's in-step window, so it is floored at zero.
    Latency = std::max<int64_t>(0, frames);
}

void TSoundMixer::FrameEntered(int frame, bool played) {
    std::lock_guard guard(Lock);
    // With no track, or a frame outside the track, nothing changes.
    if (!Track || frame < 0 || frame >= Track->FrameCount)
        return;
    // A jump stops the event sounds and moves the stream unconditionally, but leaves Running as it
    // was.
    if (!played) {
        Voices.clear();
        SeekStream(frame, false);
        return;
    }
    Running = true;
    for (const TSoundEvent& event : Track->FrameEvents[size_t(frame)])
        StartEvent(event);
    SeekStream(frame, true);
}

void TSoundMixer::Halt() {
    std::lock_guard guard(Lock);
    Voices.clear();
    Running = false;
}

// A frame with no known stream start (-1, or past the end of FrameStart) silences the stream.
// While playing on, a stream that lies within one frame behind to Latency plus one frame ahead of
// the target is left alone. For example, with a frame length of 2000 and Latency 4000, any drift
// from -2000 to 6000 is kept; outside that range the stream jumps to the target.
void TSoundMixer::SeekStream(int frame, bool keepIfInStep) {
    const std::vector<int64_t>& starts = Track->Stream.FrameStart;
    if (size_t(frame) >= starts.size() || starts[size_t(frame)] < 0) {
        StreamSounding = false;
        return;
    }
    const int64_t target = starts[size_t(frame)];
    if (keepIfInStep && StreamSounding) {
        // The stream is ahead by what the output holds; timers wobble by up
        // to a frame either way.
        const auto slack = int64_t(Track->FrameLength());
        const int64_t drift = StreamPos - target;
        if (drift >= -slack && drift <= Latency + slack)
            return;
    }
    StreamPos = target;
    StreamSounding = true;
}

// A stop event removes every voice of its sound. Unknown ids are ignored, and so is a NoMultiple
// event while its sound already plays. In and out points are clamped to the sound's length, and a
// negative out point means the end. For example, a 1000-frame sound with InPoint 1200 gets begin
// 1000 and end 1000, so nothing starts.
void TSoundMixer::StartEvent(const TSoundEvent& event) {
    if (event.Stop) {
        StopEvents(event.SoundId);
        return;
    }
    const auto found = Track->Sounds.find(event.SoundId);
    if (found == Track->Sounds.end())
        return;
    if (event.NoMultiple && EventCountLocked(event.SoundId) > 0)
        return;
    const std::shared_ptr<const TDecodedSound>& sound = found->second;
    const int64_t length = sound->Frames();
    const int64_t begin = std::min(event.InPoint, length);
    const int64_t end = event.OutPoint < 0 ? length : std::min(event.OutPoint, length);
    if (end <= begin)
        return;
    // Each voice starts at its in point, and every loop wraps back there. A loop count below 1
    // plays once.
    Voices.push_back({event.SoundId, sound, begin, end, begin, std::max(1, event.Loops)});
}

void TSoundMixer::StopEvents(uint16_t soundId) {
    std::erase_if(Voices, [soundId](const TVoice& v) { return v.SoundId == soundId; });
}

// The caller must already hold Lock; the public EventCount overload takes it first.
int TSoundMixer::EventCountLocked(uint16_t soundId) const {
    return int(std::ranges::count(Voices, soundId, &TVoice::SoundId));
}

// Sum lives across calls, so its storage is reused once it has grown.
void TSoundMixer::Mix(int16_t* out, int frames) {
    assert(frames >= 0 && "a frame count is not negative");
    const size_t count = size_t(frames) * SoundOutputChannels;
    std::lock_guard guard(Lock);
    Sum.assign(count, 0);
    // When no frame has been played since the last halt, out receives all zeros.
    if (Running) {
        if (StreamSounding) {
            const std::vector<int16_t>& stream = Track->Stream.Sound.Samples;
            const int64_t total = Track->Stream.Sound.Frames();
            // The stream's range is clamped to its decoded frames, so positions before zero or
            // past the end add silence. StreamPos still advances by the full frames.
            const int64_t from = std::clamp<int64_t>(StreamPos, 0, total);
            const int64_t to = std::clamp<int64_t>(StreamPos + frames, 0, total);
            for (int64_t p = from; p < to; ++p)
                for (int c = 0; c < SoundOutputChannels; ++c)
                    Sum[size_t((p - StreamPos) * SoundOutputChannels + c)] +=
                        stream[size_t(p * SoundOutputChannels + c)];
            StreamPos += frames;
        }
        for (TVoice& v : Voices) {
            // Each voice fills up to frames of output, wrapping to Begin at End and spending one
            // loop per wrap. For example, with Begin 0, End 100, Position 90, frames 50 and
            // LoopsLeft 2, it adds 10 frames, wraps with LoopsLeft 1, then adds 40 more.
            for (int64_t i = 0; i < frames && v.LoopsLeft > 0;) {
                const int64_t n = std::min<int64_t>(frames - i, v.End - v.Position);
                const int16_t* from = v.Sound->Samples.data() + v.Position * SoundOutputChannels;
                int32_t* to = Sum.data() + i * SoundOutputChannels;
                for (int64_t k = 0; k < n * SoundOutputChannels; ++k)
                    to[k] += from[k];
                i += n;
                v.Position += n;
                if (v.Position >= v.End) {
                    --v.LoopsLeft;
                    v.Position = v.Begin;
                }
            }
        }
        // Voices whose loops ran out during this call are removed only after every voice has been
        // summed.
        std::erase_if(Voices, [](const TVoice& v) { return v.LoopsLeft <= 0; });
    }
    // Overlapping sounds can exceed 16 bits in the 32-bit sum, so each value is clipped rather
    // than wrapped.
    for (size_t i = 0; i < count; ++i)
        out[i] = int16_t(std::clamp<int32_t>(Sum[i], std::numeric_limits<int16_t>::min(),
                                             std::numeric_limits<int16_t>::max()));
}

int TSoundMixer::EventCount() const {
    std::lock_guard guard(Lock);
    return int(Voices.size());
}

int TSoundMixer::EventCount(uint16_t soundId) const {
    std::lock_guard guard(Lock);
    return EventCountLocked(soundId);
}

bool TSoundMixer::StreamRunning() const {
    std::lock_guard guard(Lock);
    // The stream counts as running only while a frame has been played since the last halt.
    return Running && StreamSounding;
}

int64_t TSoundMixer::StreamPosition() const {
    std::lock_guard guard(Lock);
    return StreamPos;
}

} // namespace player
