/*
 * Tests a mixer that turns event sounds and one streamed sound into interleaved stereo 16-bit
 * samples, driven by frame entries. The helpers build a ten-frame track whose frame lasts exactly
 * FrameLength output samples, with constant and ramp sounds, and a stream whose sample values give
 * their own position. Each test sets a track, calls FrameEntered with true when the frame was
 * reached by playing and false when by a jump, then pulls samples with Mix and checks values,
 * event counts and the stream position.
 */
#include "player/SoundMixer.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace player {
namespace {

// 441 frames per second: a frame period is 100 output samples.
constexpr int FrameLength = 100;
constexpr int Frames = 10;
constexpr int StreamLength = 1000;
// Long is 1000 for 250 samples, Ramp is the ten samples 0, 10, ... 90, and Loud and LoudNegative
// are plus and minus 30000 for 1000 samples.
constexpr uint16_t Long = 1, Ramp = 2, Loud = 3, LoudNegative = 4;

std::shared_ptr<const TDecodedSound> Constant(int16_t value, int frames) {
    auto s = std::make_shared<TDecodedSound>();
    // Two values per sample, left and right, so both channels carry the same constant.
    s->Samples.assign(size_t(frames) * 2, value);
    return s;
}

// Sample p of the stream is p + 1 on the left and -(p + 1) on the right.
TDecodedSound StreamRamp() {
    TDecodedSound s;
    for (int p = 0; p < StreamLength; ++p) {
        // Opposite signs on the two channels make a swapped or shifted channel show up in any
        // check.
        s.Samples.push_back(int16_t(p + 1));
        s.Samples.push_back(int16_t(-(p + 1)));
    }
    return s;
}

// Event sounds only; frames' events as given.
std::shared_ptr<TSoundTrack> Track(std::vector<std::vector<TSoundEvent>> events = {}) {
    auto t = std::make_shared<TSoundTrack>();
    t->FrameCount = Frames;
    // Dividing the output rate by FrameLength makes one frame last exactly FrameLength output
    // samples.
    t->FrameRate = double(SoundOutputRate) / FrameLength;
    t->FrameEvents = std::move(events);
    // Frames past the given lists get empty event lists, so only the first frames start sounds.
    t->FrameEvents.resize(Frames);
    t->Sounds[Long] = Constant(1000, 250);
    auto ramp = std::make_shared<TDecodedSound>();
    for (int i = 0; i < 10; ++i)
        ramp->Samples.insert(ramp->Samples.end(), 2, int16_t(i * 10));
    t->Sounds[Ramp] = ramp;
    t->Sounds[Loud] = Constant(30000, 1000);
    t->Sounds[LoudNegative] = Constant(-30000, 1000);
    return t;
}

// A stream whose frame f begins at f * FrameLength, from `first` on.
std::shared_ptr<TSoundTrack> StreamTrack(int first = 0) {
    auto t = Track();
    t->Stream.Sound = StreamRamp();
    // -1 marks frames before `first`, where the stream has no sample to start from.
    t->Stream.FrameStart.assign(Frames, -1);
    for (int f = first; f < Frames; ++f)
        t->Stream.FrameStart[size_t(f)] = int64_t(f - first) * FrameLength;
    return t;
}

std::vector<int16_t> Mixed(TSoundMixer& mixer, int frames) {
    // Prefilled with 12345 so any sample the mixer fails to write shows up as a mismatch.
    std::vector<int16_t> out(size_t(frames) * 2, 12345);
    mixer.Mix(out.data(), frames);
    return out;
}

TEST(SoundMixerTest, NoMultipleAndStopRules) {
    TSoundMixer mixer;
    const TSoundEvent start{Long};
    TSoundEvent noMultiple{Long};
    noMultiple.NoMultiple = true;
    TSoundEvent stop{Long};
    stop.Stop = true;
    mixer.SetTrack(Track({{start}, {noMultiple}, {start}, {stop}, {noMultiple}}));

    struct TStep {
        int Playing;
        int16_t Sample;
    };
    // Frame 1's NoMultiple start is skipped while Long plays, frame 2 adds a second copy summing
    // to 2000, frame 3 stops both, and frame 4's NoMultiple starts one because none is playing.
    const TStep steps[] = {{1, 1000}, {1, 1000}, {2, 2000}, {0, 0}, {1, 1000}};
    for (int f = 0; f < 5; ++f) {
        SCOPED_TRACE(f);
        mixer.FrameEntered(f, true);
        EXPECT_EQ(mixer.EventCount(Long), steps[f].Playing);
        const std::vector<int16_t> out = Mixed(mixer, 40);
        EXPECT_EQ(out.front(), steps[f].Sample);
        EXPECT_EQ(out.back(), steps[f].Sample);
    }
    // Each sound ends by itself: 250 samples.
    Mixed(mixer, 250);
    EXPECT_EQ(mixer.EventCount(), 0);
    EXPECT_EQ(Mixed(mixer, 1), std::vector<int16_t>(2, 0));
}

TEST(SoundMixerTest, LoopsRepeatFromTheInPointToTheOutPoint) {
    struct TCase {
        TSoundEvent Event;
        std::vector<int16_t> Left;
    };
    TSoundEvent looped{Ramp};
    looped.Loops = 3;
    looped.InPoint = 2;
    looped.OutPoint = 5;
    TSoundEvent pastTheEnd{Ramp};
    pastTheEnd.Loops = 2;
    pastTheEnd.InPoint = 7;
    pastTheEnd.OutPoint = 500; // the sound's end comes first
    // In point 2 and out point 5 loop the samples 20, 30, 40 three times; from in point 7 the
    // sound ends at sample 10, before the out point, so each loop is 70, 80, 90.
    const TCase cases[] = {
        {looped, {20, 30, 40, 20, 30, 40, 20, 30, 40, 0, 0, 0}},
        {pastTheEnd, {70, 80, 90, 70, 80, 90, 0, 0, 0, 0, 0, 0}},
        {TSoundEvent{Ramp}, {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 0, 0}},
    };
    for (const TCase& c : cases) {
        TSoundMixer mixer;
        mixer.SetTrack(Track({{c.Event}}));
        mixer.FrameEntered(0, true);
        // In pieces, so loops wrap inside one Mix and across two.
        std::vector<int16_t> left;
        // 4 + 1 + 7 = 12 samples, two more than the unlooped ramp, so its trailing silence is
        // checked too.
        for (int piece : {4, 1, 7}) {
            const std::vector<int16_t> out = Mixed(mixer, piece);
            for (size_t i = 0; i < out.size(); i += 2) {
                EXPECT_EQ(out[i], out[i + 1]);
                left.push_back(out[i]);
            }
        }
        EXPECT_EQ(left, c.Left);
        EXPECT_EQ(mixer.EventCount(), 0);
    }
}

TEST(SoundMixerTest, SumsAreClipped) {
    TSoundMixer mixer;
    const TSoundEvent loud{Loud}, negative{LoudNegative};
    mixer.SetTrack(Track({{loud, loud}, {negative, negative, negative}}));
    mixer.FrameEntered(0, true);
    // 2 * 30000 = 60000 is clipped to 32767.
    EXPECT_EQ(Mixed(mixer, 2), std::vector<int16_t>(4, 32767));
    mixer.FrameEntered(1, true); // 2 * 30000 - 3 * 30000
    EXPECT_EQ(Mixed(mixer, 2), std::vector<int16_t>(4, -30000));
    // The jump stops every event and frame 3 starts none, so the output is silent.
    mixer.FrameEntered(2, false);
    mixer.FrameEntered(3, true);
    EXPECT_EQ(Mixed(mixer, 2), std::vector<int16_t>(4, 0));
}

TEST(SoundMixerTest, StreamFollowsPlayedFrames) {
    TSoundMixer mixer;
    mixer.SetTrack(StreamTrack());
    mixer.FrameEntered(0, true);
    EXPECT_TRUE(mixer.StreamRunning());
    for (int f = 1; f < 5; ++f) {
        const std::vector<int16_t> out = Mixed(mixer, FrameLength);
        // Frame f - 1's samples, both channels, without a gap.
        EXPECT_EQ(out[0], (f - 1) * FrameLength + 1);
        EXPECT_EQ(out[1], -((f - 1) * FrameLength + 1));
        EXPECT_EQ(out[size_t(FrameLength - 1) * 2], f * FrameLength);
        mixer.FrameEntered(f, true);
    }
    EXPECT_EQ(mixer.StreamPosition(), 4 * FrameLength);
}

TEST(SoundMixerTest, StreamResyncsOnlyWhenItDriftsMoreThanAFrame) {
    struct TCase {
        const char* Name;
        int Mixed;        // samples pulled after frame 0
        int Latency;      // what the output holds
        int NextFrame;    // then entered by playing
        int64_t Position; // where the stream is then
    };
    // Playing frame f expects the stream at f * 100. Half a frame late (50 against 100) is kept;
    // 100 against 300 or 350 against 100 differ by more than a frame and resync. With 300 samples
    // of latency, 350 counts as 50 heard, which is within a frame, so it stays.
    const TCase cases[] = {
        {"in step", 100, 0, 1, 100},
        {"half a frame late", 50, 0, 1, 50},
        {"timer fell behind by two frames", 100, 0, 3, 300},
        {"ahead by more than a frame", 350, 0, 1, 100},
        {"ahead by the output's buffer", 350, 300, 1, 350},
        {"looped back to the first frame", 950, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TSoundMixer mixer;
        mixer.SetTrack(StreamTrack());
        mixer.SetLatency(c.Latency);
        mixer.FrameEntered(0, true);
        Mixed(mixer, c.Mixed);
        mixer.FrameEntered(c.NextFrame, true);
        EXPECT_EQ(mixer.StreamPosition(), c.Position);
        // The ramp's sample p holds p + 1, so the next left sample shows where the stream stands.
        EXPECT_EQ(Mixed(mixer, 1)[0], c.Position + 1);
    }
}

TEST(SoundMixerTest, JumpStopsEventsAndMovesTheStream) {
    TSoundMixer mixer;
    auto track = StreamTrack();
    track->FrameEvents[0] = {TSoundEvent{Long}};
    track->FrameEvents[6] = {TSoundEvent{Long}};
    mixer.SetTrack(track);
    mixer.FrameEntered(0, true);
    Mixed(mixer, 30);
    // A jump to frame 6 stops all events and moves the stream to 600 without starting frame 6's
    // event.
    mixer.FrameEntered(6, false);
    // The jump target's events do not start; the stream goes on from there.
    EXPECT_EQ(mixer.EventCount(), 0);
    EXPECT_EQ(Mixed(mixer, 1)[0], 6 * FrameLength + 1);
    mixer.FrameEntered(7, true);
    // One sample after 600 the stream is at 601; frame 7 expects 700, a drift of 99, less than a
    // frame, so no resync.
    EXPECT_EQ(mixer.StreamPosition(), 6 * FrameLength + 1);
}

TEST(SoundMixerTest, HaltSilencesUntilAFrameIsPlayed) {
    TSoundMixer mixer;
    auto track = StreamTrack();
    track->FrameEvents[0] = {TSoundEvent{Long}};
    mixer.SetTrack(track);
    mixer.FrameEntered(0, true);
    Mixed(mixer, 150);
    mixer.Halt();
    EXPECT_EQ(mixer.EventCount(), 0);
    EXPECT_FALSE(mixer.StreamRunning());
    EXPECT_EQ(Mixed(mixer, 500), std::vector<int16_t>(1000, 0));
    // A jump while halted moves the stream but plays nothing.
    mixer.FrameEntered(1, false);
    EXPECT_EQ(Mixed(mixer, 10), std::vector<int16_t>(20, 0));
    // The jump set the stream to frame 1's start, and the silent samples mixed while halted did
    // not advance it.
    EXPECT_EQ(mixer.StreamPosition(), FrameLength);
    // Playing on resumes where the stream stood.
    mixer.FrameEntered(2, true);
    EXPECT_TRUE(mixer.StreamRunning());
    EXPECT_EQ(Mixed(mixer, 1)[0], FrameLength + 1);
}

TEST(SoundMixerTest, StreamIsSilentBeforeItBeginsAndAfterItEnds) {
    TSoundMixer mixer;
    mixer.SetTrack(StreamTrack(3));
    mixer.FrameEntered(0, true);
    EXPECT_FALSE(mixer.StreamRunning());
    EXPECT_EQ(Mixed(mixer, FrameLength), std::vector<int16_t>(FrameLength * 2, 0));
    // Frame 3 is the stream's first frame, so it starts at sample 0, whose value is 1.
    mixer.FrameEntered(3, true);
    EXPECT_EQ(Mixed(mixer, 1)[0], 1);
    // Past the stream's end the frames go on in silence.
    mixer.FrameEntered(3, false);
    Mixed(mixer, StreamLength - 1);
    const std::vector<int16_t> out = Mixed(mixer, 2);
    EXPECT_EQ(out, (std::vector<int16_t>{StreamLength, -StreamLength, 0, 0}));
    // Frames outside the movie and a mixer without a track change nothing.
    mixer.FrameEntered(Frames, false);
    mixer.FrameEntered(-1, true);
    TSoundMixer empty;
    empty.FrameEntered(0, true);
    EXPECT_EQ(Mixed(empty, 3), std::vector<int16_t>(6, 0));
}

} // namespace
} // namespace player
