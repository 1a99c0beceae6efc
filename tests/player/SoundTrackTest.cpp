/*
 * Checks how a movie's sounds are loaded into a track. Event sounds are decoded and resampled to
 * the output rate, and StartSound options are kept on the frame that holds them. The stream sound
 * is built from its blocks, with a sample position for every movie frame. ADPCM codes decode to
 * known values, and damaged, unsupported or over-limit sounds stay silent with exactly one
 * warning. Movies are written either through the object layer from generated WAV and MP3 files, or
 * tag by tag with RawMovie. Output is compared as interleaved stereo at SoundOutputRate, so a mono
 * input appears on both channels.
 */
#include "player/SoundTrack.h"

#include "SoundTestSupport.h"
#include "swf/BitsEngine.h"
#include "swf/SWFError.h"
#include "swf/Streams.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>

namespace player {
namespace {

using namespace soundtest;
using fixtures::Amplitude;
using fixtures::EncodeMP3;
using fixtures::MakeWav;
using fixtures::Tone;
using fixtures::ToneHz;

// A double, so that OutRate / c.Rate is not an integer division.
constexpr double OutRate = SoundOutputRate;

// Samples that differ from frame to frame and between the channels.
std::vector<int16_t> Ramp(size_t frames, unsigned channels) {
    std::vector<int16_t> pcm(frames * channels);
    for (size_t i = 0; i < frames; ++i)
        for (unsigned c = 0; c < channels; ++c)
            pcm[i * channels + c] = int16_t((int(i) * 97 + int(c) * 5000) % 30000 - 15000);
    return pcm;
}

// --- event sounds ----------------------------------------------------------------

TEST(SoundTrackTest, PCMEventSoundsDecodeToTheSamplesPutIn) {
    struct TCase {
        uint32_t Rate;
        uint16_t Bits;
        uint16_t Channels;
    };
    // One case for each of the four rates a sound can have.
    const TCase cases[] = {{44100, 16, 2}, {22050, 16, 1}, {11025, 8, 2}, {5512, 8, 1}};
    constexpr size_t Frames = 700;
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Rate << " Hz " << c.Bits << " bit");
        // The values each input sample stands for at 16 bits.
        std::vector<int> in;
        Bytes data;
        if (c.Bits == 16) {
            const std::vector<int16_t> pcm = Ramp(Frames, c.Channels);
            data = fixtures::ToBytes(pcm);
            in.assign(pcm.begin(), pcm.end());
        } else {
            for (size_t i = 0; i < Frames * c.Channels; ++i) {
                data.push_back(uint8_t(i * 7 % 256));
                // 8-bit WAV samples are unsigned around 128 and are widened by 256. For example,
                // byte 7 stands for (7 - 128) * 256 = -30976.
                in.push_back((int(data.back()) - 128) * 256);
            }
        }
        const TSoundFile file("event.wav", MakeWav({1, c.Channels, c.Rate, c.Bits, data}));
        const TSoundTrack track = LoadSoundTrack(*EventSoundMovie(file.Path, 3));
        EXPECT_TRUE(track.Warnings.empty());
        ASSERT_EQ(track.FrameCount, 3);
        ASSERT_EQ(track.FrameEvents[0].size(), 1u);
        EXPECT_EQ(track.FrameEvents[0][0].SoundId, 1);
        EXPECT_TRUE(track.FrameEvents[1].empty());
        ASSERT_TRUE(track.Sounds.contains(1));
        const TDecodedSound& sound = *track.Sounds.at(1);

        // Each input frame spans step output frames: 1 at 44100 Hz, 2 at 22050 Hz and 4 at 11025
        // Hz.
        const int step = int(std::lround(OutRate / c.Rate)); // 5512 is 5512.5 Hz: 8
        ASSERT_EQ(sound.Frames(), int64_t(Frames) * step);
        for (size_t i = 0; i < Frames; ++i)
            for (int ch = 0; ch < 2; ++ch) {
                // ch % Channels reads the single channel of a mono input for both output channels.
                const int a = in[i * c.Channels + size_t(ch) % c.Channels];
                // The last frame is paired with itself, so its in-between values must equal it
                // exactly.
                const int b =
                    in[std::min(i + 1, Frames - 1) * c.Channels + size_t(ch) % c.Channels];
                // The input samples exactly; between them, values between the two.
                ASSERT_EQ(sound.Samples[i * step * 2 + size_t(ch)], a) << "frame " << i;
                // Only bounds are checked between input samples, so the interpolation may round in
                // any way that stays between the two neighbours.
                for (int k = 1; k < step; ++k) {
                    const int v = sound.Samples[(i * step + size_t(k)) * 2 + size_t(ch)];
                    ASSERT_GE(v, std::min(a, b)) << "frame " << i << "+" << k;
                    ASSERT_LE(v, std::max(a, b)) << "frame " << i << "+" << k;
                }
            }
    }
}

TEST(SoundTrackTest, MP3EventSoundKeepsItsPitchAndLength) {
    struct TCase {
        uint32_t Rate;
        unsigned Channels;
    };
    for (const TCase c : {TCase{44100, 2}, TCase{22050, 1}}) {
        SCOPED_TRACE(c.Rate);
        // One second of tone at the case's rate, encoded at 128 kbit/s.
        const Bytes mp3 = EncodeMP3(Tone(c.Rate, c.Rate, c.Channels), c.Rate, c.Channels, 128);
        const TSoundFile file("event.mp3", mp3);
        const TMovie movie = EventSoundMovie(file.Path);
        const auto define = writtenmovie::ReadTag<swf::TSWFDefineSound>(movie.File, 0);
        ASSERT_TRUE(define);
        // Format 2 is MP3, the format that makes DefineSoundTag write a seek word.
        ASSERT_EQ(define->SoundFormat, 2);
        const TSoundTrack track = LoadSoundTrack(*movie);
        EXPECT_TRUE(track.Warnings.empty());
        const TDecodedSound& sound = *track.Sounds.at(1);
        // Every MPEG frame's samples, at the output rate.
        EXPECT_EQ(sound.Frames(), int64_t(define->SoundSampleCount) * SoundOutputRate / c.Rate);
        for (int ch = 0; ch < 2; ++ch) {
            // Half a second of samples, starting 10000 frames in, well away from the start and the
            // end of the sound.
            const std::vector<double> middle = Channel(sound.Samples, ch, 10000, 22050);
            EXPECT_NEAR(ToneAmplitude(middle, ToneHz, OutRate), Amplitude, Amplitude * 0.1);
            // Played at the wrong rate the tone would sit an octave away.
            EXPECT_LT(ToneAmplitude(middle, ToneHz * 2, OutRate), Amplitude * 0.05);
            EXPECT_LT(ToneAmplitude(middle, ToneHz / 2, OutRate), Amplitude * 0.05);
        }
    }
}

// The body a tag object writes.
Bytes BodyOf(swf::TSWFObject& tag) {
    swf::TMemoryStream out;
    swf::TBitsEngine be(out);
    tag.WriteTagBody(be);
    // FlushBits runs before Data is read, so any bits the engine still holds are written out.
    be.FlushBits();
    return out.Data;
}

TEST(SoundTrackTest, StartSoundOptionsAndFramesAreKept) {
    swf::TSWFStartSound options;
    options.SoundId = 7;
    options.SyncNoMultiple = true;
    options.SetInPoint(100);
    options.SetOutPoint(900);
    options.SetLoopCount(3);
    swf::TSWFStartSound stop;
    stop.SoundId = 7;
    stop.SyncStop = true;
    // The options land on frame 1 and the stop on frame 2, because each ShowFrame closes a frame.
    // The StartSound after the last ShowFrame belongs to no frame.
    const TMovie movie = RawMovie({
        DefineSoundTag(7, 3, 3, true, false, 4, Bytes(8, 0x10)),
        ShowFrameTag(),
        {StartSoundCode, BodyOf(options)},
        ShowFrameTag(),
        {StartSoundCode, BodyOf(stop)},
        ShowFrameTag(),
        StartSoundTag(7), // after the last frame: never played
    });
    const TSoundTrack track = LoadSoundTrack(*movie);
    EXPECT_TRUE(track.Warnings.empty());
    // Three ShowFrame tags give three frames. The trailing StartSound adds none.
    ASSERT_EQ(track.FrameCount, 3);
    EXPECT_TRUE(track.FrameEvents[0].empty());
    ASSERT_EQ(track.FrameEvents[1].size(), 1u);
    const TSoundEvent& e = track.FrameEvents[1][0];
    EXPECT_EQ(e.SoundId, 7);
    EXPECT_TRUE(e.NoMultiple);
    EXPECT_FALSE(e.Stop);
    EXPECT_EQ(e.Loops, 3);
    EXPECT_EQ(e.InPoint, 100);
    EXPECT_EQ(e.OutPoint, 900);
    ASSERT_EQ(track.FrameEvents[2].size(), 1u);
    EXPECT_TRUE(track.FrameEvents[2][0].Stop);
    // A StartSound without an out point gives -1.
    EXPECT_EQ(track.FrameEvents[2][0].OutPoint, -1);
}

// --- stream sound ------------------------------------------------------------------

TEST(SoundTrackTest, PCMStreamPlaysItsBlocksAndMapsEveryFrame) {
    struct TCase {
        uint32_t Rate;
        uint16_t Bits;
        uint16_t Channels;
        float FrameRate;
        int BlockFrames; // sample frames a block holds
    };
    // A block is one frame's worth at the movie rate: 44100 / 30 = 1470 and 11025 / 25 = 441.
    const TCase cases[] = {
        {44100, 16, 2, 30, 1469}, // a block holds one sample frame fewer than 1470
        {11025, 8, 1, 25, 441},
    };
    constexpr uint16_t Frames = 8;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Rate);
        // Truncating gives 1 at 44100 Hz and 4 at 11025 Hz.
        const int step = int(OutRate / c.Rate);
        // Three and a half blocks' worth.
        const size_t inFrames = size_t(c.BlockFrames) * 7 / 2;
        Bytes data;
        std::vector<int> in;
        if (c.Bits == 16) {
            const std::vector<int16_t> pcm = Ramp(inFrames, c.Channels);
            data = fixtures::ToBytes(pcm);
            in.assign(pcm.begin(), pcm.end());
        } else {
            for (size_t i = 0; i < inFrames; ++i) {
                // Bytes run from 20 to 219 and never wrap past 255.
                data.push_back(uint8_t(i % 200 + 20));
                in.push_back((data.back() - 128) * 256);
            }
        }
        const TSoundFile file("stream.wav", MakeWav({1, c.Channels, c.Rate, c.Bits, data}));
        const TSoundTrack track = LoadSoundTrack(*StreamSoundMovie(file.Path, c.FrameRate, Frames));
        EXPECT_TRUE(track.Warnings.empty());
        // Four blocks, the last filled up with silence.
        const TDecodedSound& stream = track.Stream.Sound;
        // Three and a half blocks round up to four, and each input frame spans step output frames.
        ASSERT_EQ(stream.Frames(), int64_t(4) * c.BlockFrames * step);
        for (size_t i = 0; i < inFrames; ++i)
            ASSERT_EQ(stream.Samples[i * size_t(step) * 2], in[i * c.Channels]) << i;
        if (c.Bits == 16) {
            EXPECT_EQ(stream.Samples.back(), 0);
        }

        ASSERT_EQ(track.Stream.FrameStart.size(), size_t(Frames));
        // 1470 output frames per movie frame at 30 fps, and 1764 at 25 fps.
        const auto frameLength = int64_t(OutRate / c.FrameRate);
        for (int f = 0; f < Frames; ++f) {
            // Each block's frame begins where the blocks before it end; after
            // the last one the frames go on at the frame rate.
            const int64_t expected =
                f <= 3 ? int64_t(f) * c.BlockFrames * step
                       : 3 * int64_t(c.BlockFrames) * step + (f - 3) * frameLength;
            EXPECT_EQ(track.Stream.FrameStart[size_t(f)], expected) << "frame " << f;
        }
    }
}

TEST(SoundTrackTest, MP3StreamSeeksToEachFrameWithinOneMPEGFrame) {
    struct TCase {
        uint32_t Rate;
        float FrameRate;
        int SamplesPerMPEGFrame;
    };
    for (const TCase c : {TCase{44100, 30, 1152}, TCase{22050, 12, 576}, TCase{44100, 60, 1152}}) {
        SCOPED_TRACE(testing::Message() << c.Rate << " Hz at " << c.FrameRate << " fps");
        const TSoundFile file("stream.mp3", EncodeMP3(Tone(c.Rate, c.Rate, 2), c.Rate, 2, 128));
        // For example, 30 fps gives 45 frames, while the sound lasts one second.
        const auto frames = uint16_t(c.FrameRate * 3 / 2); // 1.5 s of movie, 1 s of sound
        const TMovie movie = StreamSoundMovie(file.Path, c.FrameRate, frames);
        const TSoundTrack track = LoadSoundTrack(*movie);
        EXPECT_TRUE(track.Warnings.empty());
        // 1 at 44100 Hz and 2 at 22050 Hz.
        const int64_t scale = SoundOutputRate / c.Rate;
        // All the samples the blocks announce, at the output rate; and the
        // frames whose block carries MPEG frames.
        int64_t announced = 0;
        std::vector<bool> carries(frames, false);
        int frame = 0;
        for (const swf::TRawTag& tag : movie.File.Tags) {
            // Counting ShowFrame tags before a block gives the frame the block belongs to.
            frame += tag.Code == ShowFrameCode;
            if (tag.Code == SoundStreamBlockCode) {
                // A block's body begins with its sample count as a little-endian 16-bit value.
                const int samples = movie.File.Body(tag)[0] | movie.File.Body(tag)[1] << 8;
                announced += samples;
                carries.at(size_t(frame)) = samples > 0;
            }
        }
        EXPECT_EQ(track.Stream.Sound.Frames(), announced * scale);
        const auto head = writtenmovie::ReadTag<swf::TSWFSoundStreamHead2>(movie.File, 0);
        ASSERT_TRUE(head);
        // One MPEG frame at the output rate: 1152 at 44100 Hz, and 576 * 2 = 1152 at 22050 Hz.
        const int64_t tolerance = c.SamplesPerMPEGFrame * scale;
        ASSERT_EQ(track.Stream.FrameStart.size(), frames);
        for (int f = 0; f < frames; ++f) {
            const int64_t start = track.Stream.FrameStart[size_t(f)];
            // Every frame must lie within one MPEG frame of its nominal time, f * OutRate /
            // FrameRate.
            EXPECT_LE(std::abs(start - int64_t(f * OutRate / c.FrameRate)), tolerance)
                << "frame " << f;
            // A block's seek puts its frame exactly on the stream's samples per frame.
            if (carries[size_t(f)]) {
                EXPECT_EQ(start, f * head->StreamSoundSampleCount * scale) << "frame " << f;
            }
        }
        // The tone at its pitch.
        const std::vector<double> middle = Channel(track.Stream.Sound.Samples, 0, 10000, 22050);
        EXPECT_NEAR(ToneAmplitude(middle, ToneHz, OutRate), Amplitude, Amplitude * 0.1);
    }
}

// Two seconds of movie at 30 fps with half a second of sound, so the loop must repeat the sound to
// fill the movie.
TEST(SoundTrackTest, LoopingMP3StreamRunsOnThroughTheMovie) {
    const TSoundFile file("loop.mp3", EncodeMP3(Tone(44100, 22050, 2), 44100, 2, 128));
    constexpr uint16_t Frames = 60; // 2 s of movie, 0.5 s of sound
    const TSoundTrack track = LoadSoundTrack(*StreamSoundMovie(file.Path, 30, Frames, true));
    EXPECT_TRUE(track.Warnings.empty());
    // About two seconds at the output rate, within one MPEG frame of 1152 samples.
    EXPECT_NEAR(double(track.Stream.Sound.Frames()), 2 * OutRate, 1152);
    for (int f = 0; f < Frames; ++f)
        EXPECT_LE(std::abs(track.Stream.FrameStart[size_t(f)] - f * 1470), 1152) << f;
}

// --- ADPCM -------------------------------------------------------------------------

// Bits, most significant first.
class TBitPacker {
public:
    void Put(uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            // A new zero byte is added each time the bit count reaches a byte boundary, and bits
            // are then set from the top down. For example, Used = 3 sets 0x80 >> 3 = 0x10.
            if (Used % 8 == 0)
                Data.push_back(0);
            if (value >> i & 1)
                Data.back() |= uint8_t(0x80 >> Used % 8);
            ++Used;
        }
    }
    Bytes Data;

private:
    // The total number of bits written across all calls to Put.
    size_t Used = 0;
};

TEST(SoundTrackTest, ADPCMDecodesKnownCodes) {
    struct TCase {
        const char* Name;
        int CodeBits;
        bool Stereo;
        std::vector<std::pair<int, int>> Heads; // first sample and step index per channel
        std::vector<uint32_t> Codes;
        std::vector<int16_t> Expected; // stereo frames
    };
    const TCase cases[] = {
        // step 7: code 0111 adds 7 + 3 + 1 + 0 = 11 and moves to index 8 (step 16);
        // code 1000 subtracts 16 / 8 = 2 and moves back to index 7.
        {"4-bit mono", 4, false, {{1000, 0}}, {0x7, 0x8}, {1000, 1000, 1011, 1011, 1009, 1009}},
        // Left +11, right -11: codes alternate by channel.
        {"4-bit stereo", 4, true, {{100, 0}, {-100, 0}}, {0x7, 0xF}, {100, -100, 111, -111}},
        // 2-bit code 01: 7 + 3 = 10, index +2 (step 9); then code 11: -(9 + 4) = -13.
        {"2-bit mono", 2, false, {{0, 0}}, {0x1, 0x3}, {0, 0, 10, 10, -3, -3}},
        // 5-bit 01111 at index 63 (step 3024): 32000 + 5859 clips at the top.
        {"5-bit mono clips", 5, false, {{32000, 63}}, {0xF}, {32000, 32000, 32767, 32767}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TBitPacker bits;
        // The first two bits hold the code size minus 2, so 4-bit codes write 2.
        bits.Put(uint32_t(c.CodeBits - 2), 2);
        // Each channel's header is a 16-bit first sample followed by a 6-bit step index, written
        // in channel order.
        for (auto [sample, index] : c.Heads) {
            // The cast keeps a negative sample's two's-complement bits in 16 bits.
            bits.Put(uint16_t(sample), 16);
            bits.Put(uint32_t(index), 6);
        }
        for (uint32_t code : c.Codes)
            bits.Put(code, c.CodeBits);
        // The last byte's padding may look like more codes; the sample count cuts them.
        const auto frames = int64_t(c.Expected.size() / 2);
        // As the expected values show, mono output is doubled onto both channels.
        EXPECT_EQ(DecodeADPCM(bits.Data, c.Stereo, frames), c.Expected);
    }
}

TEST(SoundTrackTest, ADPCMStartsANewPacketEvery4096Samples) {
    // Zero codes at step 7 change nothing, so the first packet holds its
    // first sample throughout; the second begins with its own.
    TBitPacker bits;
    bits.Put(2, 2); // 4-bit codes
    bits.Put(uint16_t(1234), 16);
    bits.Put(0, 6);
    // The header sample counts as the packet's first sample, so 4095 codes fill the packet of
    // 4096.
    for (int i = 1; i < 4096; ++i)
        bits.Put(0, 4);
    // The second packet starts with its own header: sample -500 at step index 10.
    bits.Put(uint16_t(-500), 16);
    bits.Put(10, 6);
    bits.Put(0, 4);
    // As an event sound in a movie: 11 kHz mono, 4098 samples.
    const TMovie movie =
        RawMovie({DefineSoundTag(3, 1, 1, true, false, 4098, bits.Data), ShowFrameTag()});
    const TSoundTrack track = LoadSoundTrack(*movie);
    EXPECT_TRUE(track.Warnings.empty());
    const TDecodedSound& sound = *track.Sounds.at(3);
    // 11 kHz becomes 44.1 kHz, so each of the 4098 samples spans 4 output frames.
    ASSERT_EQ(sound.Frames(), 4098 * 4);
    // The output index is the input sample * 4 * 2: four output frames per sample, two channels
    // per frame, left channel first.
    EXPECT_EQ(sound.Samples[4095 * 4 * 2], 1234);
    EXPECT_EQ(sound.Samples[4096 * 4 * 2], -500);
    EXPECT_EQ(sound.Samples[4097 * 4 * 2], -500 + 2); // step 19 / 8
}

// --- damaged and unsupported data ------------------------------------------------

TEST(SoundTrackTest, DamagedSoundsStaySilentWithAWarning) {
    const Bytes mp3 = EncodeMP3(Tone(44100, 4410, 2), 44100, 2, 128);
    Bytes mp3Block = {0x80, 0x04, 0, 0};                             // 1152 samples, seek 0
    mp3Block.insert(mp3Block.end(), mp3.begin(), mp3.begin() + 200); // part of a frame
    struct TCase {
        const char* Name;
        std::vector<TTag> Tags;
        const char* Warning;
        // True only when the track should still have sound despite the warning.
        bool StreamSounds = false;
    };
    const TCase cases[] = {
        {"MP3 event sound of noise",
         {DefineSoundTag(1, 2, 3, true, true, 1000, Bytes(500, 0x55)), StartSoundTag(1),
          ShowFrameTag()},
         "sound 1: MP3"},
        {"DefineSound cut short", {{DefineSoundCode, {1, 0, 0x3F}}, ShowFrameTag()}, "sound tag"},
        {"Nellymoser",
         {DefineSoundTag(2, 6, 3, true, false, 10, Bytes(64, 1)), ShowFrameTag()},
         "sound 2: sound format 6"},
        {"stream block without its sample count",
         {StreamHeadTag(2, 3, true, true, 1470), {SoundStreamBlockCode, {0x80}}, ShowFrameTag()},
         "stream block of frame 0"},
        {"MP3 stream of one broken frame",
         {StreamHeadTag(2, 3, true, true, 1470), {SoundStreamBlockCode, mp3Block}, ShowFrameTag()},
         "stream sound: MP3"},
        {"Nellymoser stream",
         {StreamHeadTag(6, 3, true, false, 1470),
          {SoundStreamBlockCode, Bytes(64, 1)},
          ShowFrameTag()},
         "stream sound: sound format 6"},
        {"head cut short", {{SoundStreamHead2Code, {0x0F}}, ShowFrameTag()}, "sound tag"},
        {"second stream head",
         {StreamHeadTag(3, 3, true, false, 10),
          StreamHeadTag(3, 3, true, false, 10),
          {SoundStreamBlockCode, Bytes(20, 1)},
          ShowFrameTag()},
         "a second stream head",
         true},
        {"out point before in point",
         {DefineSoundTag(1, 3, 3, true, false, 0, {}),
          {StartSoundCode, {1, 0, 0x03, 50, 0, 0, 0, 10, 0, 0, 0}},
          ShowFrameTag()},
         "sound 1: its out point"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TSoundTrack track = LoadSoundTrack(*RawMovie(c.Tags));
        // Each case gives exactly one warning, matched as a substring. Every defined sound must
        // decode to zero frames.
        ASSERT_EQ(track.Warnings.size(), 1u);
        EXPECT_NE(track.Warnings[0].find(c.Warning), std::string::npos) << track.Warnings[0];
        EXPECT_EQ(track.HasSound(), c.StreamSounds);
        for (const auto& [id, sound] : track.Sounds)
            EXPECT_EQ(sound->Frames(), 0) << "sound " << id;
    }
}

TEST(SoundTrackTest, PartialSampleFramesAreDropped) {
    // 16-bit stereo: 4 bytes a frame; 10 bytes hold two.
    const TSoundTrack track = LoadSoundTrack(
        *RawMovie({DefineSoundTag(1, 3, 3, true, true, 3, Bytes(10, 0x01)), ShowFrameTag()}));
    EXPECT_TRUE(track.Warnings.empty());
    // Two whole frames survive, each a pair of samples made of bytes 0x01 0x01. The third declared
    // frame has only 2 of its 4 bytes, so it is dropped. No resampling happens, so the result is
    // four samples.
    EXPECT_EQ(track.Sounds.at(1)->Samples, std::vector<int16_t>(4, 0x0101));
}

TEST(SoundTrackTest, SoundsOverTheLimitStaySilent) {
    const TSoundFile wav("long.wav", MakeWav({1, 2, 44100, 16, fixtures::ToBytes(Ramp(44100, 2))}));
    const TSoundFile mp3("long.mp3", EncodeMP3(Tone(22050, 22050, 1), 22050, 1, 64));
    for (const std::string& path : {wav.Path, mp3.Path}) {
        SCOPED_TRACE(path);
        auto movie = Movie(12);
        // The same file serves as the event sound and as the stream, so both need about one second
        // at the output rate.
        movie->StartSound(movie->AddSound(path));
        movie->ShowFrame(12);
        movie->BackgroundSound().LoadFromFile(path);
        const TMovie file = Played(*movie);
        // Room for the event sound (one second) but not for the stream as well.
        const TSoundTrack track = LoadSoundTrack(*file, {SoundOutputRate * 3 / 2});
        ASSERT_EQ(track.Warnings.size(), 1u);
        EXPECT_NE(track.Warnings[0].find("stream sound: "), std::string::npos) << track.Warnings[0];
        // One second and the encoder's few frames of padding.
        EXPECT_GE(track.Sounds.at(1)->Frames(), SoundOutputRate);
        EXPECT_LE(track.Sounds.at(1)->Frames(), SoundOutputRate * 11 / 10);
        EXPECT_EQ(track.Stream.Sound.Frames(), 0);
        EXPECT_TRUE(track.Stream.FrameStart.empty());
        // Without a limit, both sounds load and no warning is given.
        const TSoundTrack all = LoadSoundTrack(*file);
        EXPECT_TRUE(all.Warnings.empty());
        EXPECT_GT(all.Stream.Sound.Frames(), 0);
    }
}

TEST(SoundTrackTest, ResampleKeepsLengthAndEnds) {
    // 3 frames at 22050 Hz: 6 at 44.1 kHz; 4 frames at 48 kHz: 4 at 44.1 kHz (rounded up).
    const std::vector<int16_t> in = {0, 0, 100, -100, 200, -200};
    // Doubling from 22050 Hz puts a midpoint between neighbours. The last input frame is repeated,
    // because it has no next frame to move towards.
    EXPECT_EQ(Resample(in, 22050 * RateScale),
              (std::vector<int16_t>{0, 0, 50, -50, 100, -100, 150, -150, 200, -200, 200, -200}));
    const std::vector<int16_t> in48 = {0, 0, 480, 480, 960, 960, 1440, 1440};
    const std::vector<int16_t> out = Resample(in48, 48000 * RateScale);
    ASSERT_EQ(out.size(), 8u);
    EXPECT_EQ(out[2], 522); // 480 * 48000 / 44100, truncated
    // A zero rate throws instead of dividing by zero.
    EXPECT_THROW(Resample(in, 0), swf::ESWFError);
}

} // namespace
} // namespace player
