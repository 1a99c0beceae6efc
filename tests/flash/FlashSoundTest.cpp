/*
 * Tests how TFlashMovie writes sounds. A background sound becomes a SoundStreamHead2 followed by
 * SoundStreamBlocks placed before ShowFrames, and an added sound becomes a DefineSound that a
 * StartSound names by character id. Each test loads WAV or MP3 data from a temporary file made by
 * the fixtures, writes the movie with Written, and reads the tags back through TSWFFile and
 * ReadTag. Blocks and CountFrames take block bodies and MPEG frames apart, so lengths, sample
 * counts and seek values can be checked byte for byte. The failure tests check that unusable input
 * yields an empty sound, and that errors raised while writing carry the file's path.
 */
#include "flash/FlashSound.h"

#include "SoundFixtures.h"
#include "WrittenMovie.h"
#include "flash/FlashMovie.h"
#include "flash/MPEGaudio.h"
#include "swf/SWFError.h"
#include "swf/SWFFile.h"
#include "swf/SWFSounds.h"
#include "swf/SWFTagFactory.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace flash {
namespace {

using writtenmovie::Codes;
using writtenmovie::ReadTag;
using writtenmovie::Written;

using namespace fixtures;

// SWF tag codes as they appear in the written file; each test compares Codes(file) with vectors
// built from these.
constexpr uint16_t End = 0, ShowFrame = 1, DefineSound = 14, StartSound = 15, SoundStreamBlock = 19,
                   SoundStreamHead2 = 45;
// A tag header's low six bits hold a short length, and all six set marks a long header with a
// 32-bit length after it, so a body of 63 bytes or more needs the long form.
constexpr uint8_t LongLength = 0x3F;

// A 320 by 240 pixel stage in twips, at 20 per pixel; the frame rate sets how many samples each
// stream block must carry.
std::unique_ptr<TFlashMovie> Movie(float frameRate) {
    return std::make_unique<TFlashMovie>(0, 0, 320 * 20, 240 * 20, frameRate, false);
}

// One SoundStreamBlock as written: its body and whether its header used the long length form.
struct TBlock {
    Bytes Body;
    bool LongHeader = false;
};

std::vector<TBlock> Blocks(const swf::TSWFFile& file) {
    std::vector<TBlock> blocks;
    for (const auto& tag : file.Tags)
        if (tag.Code == SoundStreamBlock) {
            auto body = file.Body(tag);
            // The 16-bit code-and-length word is little-endian, so its first byte holds the six
            // length bits; all six set means the long form.
            blocks.push_back({Bytes(body.begin(), body.end()),
                              (file.Bytes[tag.HeaderOffset] & LongLength) == LongLength});
        }
    return blocks;
}

// The tag codes of a movie whose stream sound has blocks before its first
// `blocks` of `frames` ShowFrames.
std::vector<uint16_t> StreamCodes(size_t blocks, size_t frames) {
    // For example, StreamCodes(2, 3) gives SoundStreamHead2, block, ShowFrame, block, ShowFrame,
    // ShowFrame, End.
    std::vector<uint16_t> codes = {SoundStreamHead2};
    for (size_t i = 0; i < frames; ++i) {
        if (i < blocks)
            codes.push_back(SoundStreamBlock);
        codes.push_back(ShowFrame);
    }
    codes.push_back(End);
    return codes;
}

// Bytes that show where in the data a block's bytes came from.
Bytes Pattern(size_t size) {
    // Values run from 1 to 251 and repeat every 251 bytes, so a byte's value depends on its offset
    // and a 0 byte never appears in the pattern itself.
    Bytes b(size);
    for (size_t i = 0; i < size; ++i)
        b[i] = uint8_t(i % 251 + 1);
    return b;
}

uint16_t Word(const Bytes& b, size_t at) {
    // Little-endian 16-bit read, the byte order of SWF fields such as a stream block's sample
    // count and seek.
    return uint16_t(b[at] | b[at + 1] << 8);
}

// One second of a tone as LAME makes it: 44.1 kHz frames are 417 or 418
// bytes long, so a fixed frame length would drift.
Bytes ToneMP3(uint32_t rate, size_t seconds = 1) {
    // Tone gets rate * seconds sample frames in two channels, so the MP3 is stereo at the
    // requested rate.
    return EncodeMP3(Tone(rate, rate * seconds, 2), rate, 2, 128);
}

// The MPEG frames in an MP3 block's data, counted by their headers.
size_t CountFrames(const Bytes& data) {
    size_t frames = 0;
    // Each step jumps by the frame length its header gives; the walk ends once fewer bytes than a
    // header remain, so a shorter tail goes uncounted.
    for (size_t at = 0; at + TMPEGHeader::Size <= data.size(); ++frames) {
        EXPECT_TRUE(TMPEGHeader::IsValid(&data[at])) << "at " << at;
        // An invalid header makes the count 0, which also fails the caller's frame-count check
        // instead of walking on from a wrong offset.
        if (!TMPEGHeader::IsValid(&data[at]))
            return 0;
        at += TMPEGHeader::Parse(&data[at]).FrameLength();
    }
    return frames;
}

// --- stream sound ------------------------------------------------------------------

TEST(FlashSoundTest, PCMStreamBlocksHoldOneFrameAndEndZeroFilled) {
    // One row per WAV layout, with the stream head fields and block size the writer must produce
    // for it.
    struct TCase {
        uint32_t Rate;
        uint16_t Bits;
        uint16_t Channels;
        float FrameRate;
        // The SWF rate code: 0 to 3 for 5.5, 11, 22 and 44 kHz.
        uint8_t RateCode;
        // Rate over frame rate, rounded down: 44100 / 30 = 1470, 22050 / 12 = 1837.5 gives 1837,
        // and 5512 / 100 gives 55.
        uint16_t SamplesPerFrame;
        // Body bytes per block: 5876 is 1469 stereo 16-bit frames, 3672 is 1836 mono 16-bit
        // frames, and the 8-bit mono rows take one byte per sample.
        uint32_t BlockSize;
    };
    const TCase cases[] = {
        {44100, 16, 2, 30, 3, 1470, 5876}, // one sample frame fewer than 1470
        {11025, 8, 1, 25, 1, 441, 441},
        {22050, 16, 1, 12, 2, 1837, 3672},
        {5512, 8, 1, 100, 0, 55, 55}, // short header
    };
    constexpr size_t Frames = 6;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Rate);
        // Bytes per sample frame: 4 for 16-bit stereo, 1 for 8-bit mono.
        const size_t sampleBytes = size_t(c.Bits / 8 * c.Channels);
        // Three and a half blocks of whole sample frames.
        const Bytes data = Pattern((c.BlockSize * 7 / 2) / sampleBytes * sampleBytes);
        const std::string path =
            WriteFile("stream.wav", MakeWav({1, c.Channels, c.Rate, c.Bits, data}));
        auto movie = Movie(c.FrameRate);
        movie->ShowFrame(Frames);
        TFlashSound& sound = movie->BackgroundSound();
        sound.LoadFromFile(path);
        // Loop defaults to true, and a looping stream would wrap to fill all six frames instead of
        // stopping after four blocks.
        sound.Loop = false;
        const swf::TSWFFile file = Written(*movie);

        // Four blocks for six frames: once the data runs out, the remaining ShowFrames get no
        // block.
        ASSERT_EQ(Codes(file), StreamCodes(4, Frames));
        const auto head = ReadTag<swf::TSWFSoundStreamHead2>(file, 0);
        // Compression 3 is uncompressed little-endian PCM; the playback fields repeat the stream's
        // rate, size and channels.
        EXPECT_EQ(head->StreamSoundCompression, 3);
        EXPECT_EQ(head->StreamSoundRate, c.RateCode);
        EXPECT_EQ(head->StreamSoundSize, c.Bits == 16);
        EXPECT_EQ(head->StreamSoundType, c.Channels == 2);
        EXPECT_EQ(head->PlaybackSoundRate, c.RateCode);
        EXPECT_EQ(head->PlaybackSoundSize, c.Bits == 16);
        EXPECT_EQ(head->PlaybackSoundType, c.Channels == 2);
        EXPECT_EQ(head->StreamSoundSampleCount, c.SamplesPerFrame);

        // The tail is silence: 0 for signed 16-bit samples, 128 for unsigned 8-bit ones.
        Bytes expected = data;
        // Four whole blocks: the data's last block is padded with silence up to BlockSize.
        expected.resize(4 * c.BlockSize, c.Bits == 16 ? 0 : 0x80);
        Bytes streamed;
        for (const TBlock& block : Blocks(file)) {
            EXPECT_EQ(block.Body.size(), c.BlockSize);
            // Bodies over 62 bytes need the long header, so only the 5512 Hz row, at 55 bytes,
            // keeps the short one.
            EXPECT_EQ(block.LongHeader, c.BlockSize > 62);
            streamed.insert(streamed.end(), block.Body.begin(), block.Body.end());
        }
        EXPECT_EQ(streamed, expected);
        std::remove(path.c_str());
    }
}

// A looping PCM stream goes back to the start of its data within a block, with no gap or padding
// at the seam.
TEST(FlashSoundTest, LoopingPCMStreamWrapsInsideABlock) {
    // 11025 Hz 8-bit mono at 25 fps: 441-byte blocks.
    for (const size_t size : {1000, 100}) { // the short one wraps several times per block
        SCOPED_TRACE(size);
        const Bytes data = Pattern(size);
        const std::string path = WriteFile("loop.wav", MakeWav({1, 1, 11025, 8, data}));
        auto movie = Movie(25);
        movie->ShowFrame(5);
        TFlashSound& sound = movie->BackgroundSound();
        // A background sound loops unless told otherwise.
        EXPECT_TRUE(sound.Loop);
        sound.LoadFromFile(path);
        const swf::TSWFFile file = Written(*movie);
        // Looping fills every frame, so each of the five frames has a block.
        ASSERT_EQ(Codes(file), StreamCodes(5, 5));
        Bytes streamed;
        for (const TBlock& block : Blocks(file))
            streamed.insert(streamed.end(), block.Body.begin(), block.Body.end());
        ASSERT_EQ(streamed.size(), 5 * 441u);
        for (size_t i = 0; i < streamed.size(); ++i)
            ASSERT_EQ(streamed[i], data[i % size]) << "byte " << i;
        // A second build starts the stream again.
        const Bytes body = movie->BodyStream().Data;
        // body holds a copy of the first build, so an equal result shows the rebuild reads the
        // sound from its start rather than going on from where the first build stopped.
        movie->MakeStream();
        EXPECT_EQ(movie->BodyStream().Data, body);
        std::remove(path.c_str());
    }
}

TEST(FlashSoundTest, MP3StreamBlocksStepByWholeFrames) {
    const Bytes mp3 = ToneMP3(44100);
    const std::string path = WriteFile("stream.mp3", mp3);
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop);
        constexpr uint16_t Frames = 45; // 1.5 s of movie for 1 s of sound
        auto movie = Movie(30);
        movie->ShowFrame(Frames);
        // Set to 1 first; the check after writing shows that an MP3 stream raises it to 4.
        movie->SetVersion(1);
        TFlashSound& sound = movie->BackgroundSound();
        sound.LoadFromFile(path);
        sound.Loop = loop;
        const uint32_t frames = sound.FrameCount;
        // FrameOffsets holds one entry more than FrameCount, the end of the last frame.
        ASSERT_EQ(frames, sound.FrameOffsets().size() - 1);
        // With no ID3 tag, the sound's data is the whole file.
        ASSERT_EQ(sound.DataSize, mp3.size());
        const swf::TSWFFile file = Written(*movie);
        EXPECT_EQ(movie->Version(), 4);

        const auto head = ReadTag<swf::TSWFSoundStreamHead2>(file, 0);
        // Compression 2 is MP3; 1470 samples per movie frame is 44100 / 30.
        EXPECT_EQ(head->StreamSoundCompression, 2);
        EXPECT_EQ(head->StreamSoundRate, 3);
        EXPECT_TRUE(head->StreamSoundSize);
        EXPECT_TRUE(head->StreamSoundType);
        EXPECT_EQ(head->StreamSoundSampleCount, 1470);
        EXPECT_EQ(head->LatencySeek, 0);

        const std::vector<TBlock> blocks = Blocks(file);
        // Seek is the movie's sample position minus the samples already sent: 1470 - 1152 = 318,
        // 2940 - 2304 = 636, 4410 - 3456 = 954. Block 3 sends two frames, bringing the total to
        // 5760, so block 4's seek is 5880 - 5760 = 120.
        const std::pair<uint16_t, int16_t> start[] = {
            {1152, 0}, {1152, 318}, {1152, 636}, {2304, 954}};
        ASSERT_GE(blocks.size(), 4u);
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(Word(blocks[i].Body, 0), start[i].first) << "block " << i;
            EXPECT_EQ(int16_t(Word(blocks[i].Body, 2)), start[i].second) << "block " << i;
        }
        Bytes streamed;
        uint64_t samples = 0;
        for (size_t i = 0; i < blocks.size(); ++i) {
            SCOPED_TRACE(i);
            const Bytes& body = blocks[i].Body;
            ASSERT_GE(body.size(), 4u);
            // Every MP3 block of this sound is larger than 62 bytes, so each one uses the long
            // header.
            EXPECT_TRUE(blocks[i].LongHeader);
            const Bytes data(body.begin() + 4, body.end());
            const uint16_t count = Word(body, 0);
            const auto seek = int16_t(Word(body, 2));
            // The count word is 1152 samples for each MPEG frame the block holds.
            EXPECT_EQ(count, CountFrames(data) * 1152);
            // Sending whole frames, the writer must keep the sent samples within one frame of the
            // movie's position, so the seek stays in [0, 1152).
            EXPECT_EQ(seek, int64_t(i) * 1470 - int64_t(samples));
            EXPECT_TRUE(seek >= 0 && seek < 1152);
            samples += count;
            streamed.insert(streamed.end(), data.begin(), data.end());
        }
        if (loop) {
            // Every frame gets a block, and the frames run on from the start.
            EXPECT_EQ(Codes(file), StreamCodes(Frames, Frames));
            // Looping sends more than the file holds, starting again from byte 0 each time the
            // data ends.
            ASSERT_GT(streamed.size(), mp3.size());
            for (size_t i = 0; i < streamed.size(); ++i)
                ASSERT_EQ(streamed[i], mp3[i % mp3.size()]) << "byte " << i;
        } else {
            // The frames once, the last block with those left; then no blocks.
            EXPECT_EQ(samples, uint64_t(frames) * 1152);
            // Without looping, the blocks joined give back the file exactly once.
            EXPECT_EQ(streamed, mp3);
            EXPECT_EQ(Codes(file), StreamCodes(blocks.size(), Frames));
            // One second of sound covers fewer than the 45 movie frames.
            EXPECT_LT(blocks.size(), Frames);
        }
    }
    std::remove(path.c_str());
}

TEST(FlashSoundTest, ID3TagStaysOutOfTheMovie) {
    const Bytes frames = ToneMP3(44100);
    // A 4096-byte ID3 tag ahead of the MPEG frames; both loaded sounds must start at the first
    // frame.
    Bytes file = ID3Tag(4096);
    file.insert(file.end(), frames.begin(), frames.end());
    const std::string path = WriteFile("tagged.mp3", file);
    auto movie = Movie(30);
    // The same file serves as an event sound and as the background stream.
    TFlashSound& event = movie->AddSound(path);
    movie->StartSound(event);
    movie->ShowFrame(2);
    movie->BackgroundSound().LoadFromFile(path);
    // DataOffset skips the tag, and DataSize counts only the frames after it.
    EXPECT_EQ(event.DataOffset, 4096u);
    EXPECT_EQ(event.DataSize, frames.size());
    const swf::TSWFFile swf = Written(*movie);
    // The stream head comes first even though the background sound was loaded last, and the event
    // sound's DefineSound and StartSound precede the first block.
    ASSERT_EQ(Codes(swf),
              (std::vector<uint16_t>{SoundStreamHead2, DefineSound, StartSound, SoundStreamBlock,
                                     ShowFrame, SoundStreamBlock, ShowFrame, End}));

    const auto define = ReadTag<swf::TSWFDefineSound>(swf, 1);
    EXPECT_EQ(define->SoundId, 1);
    EXPECT_EQ(define->SoundFormat, 2);
    EXPECT_EQ(define->SoundRate, 3);
    EXPECT_TRUE(define->SoundSize);
    EXPECT_TRUE(define->SoundType);
    EXPECT_EQ(define->SeekSamples, 0);
    EXPECT_EQ(define->SoundSampleCount, event.FrameCount * 1152);
    EXPECT_EQ(define->Data, frames);
    const auto body = swf.Body(swf.Tags[1]);
    // The format byte packs format << 4, rate << 2, size << 1 and type: 2 << 4 | 3 << 2 | 1 << 1 |
    // 1 = 0x2F.
    EXPECT_EQ(body[2], 0x2F); // MP3, 44 kHz, 16-bit, stereo

    // The first block carries exactly the first MPEG frame, counted from the data offset, so no
    // tag byte enters the stream.
    const Bytes block = Blocks(swf).at(0).Body;
    EXPECT_EQ(Bytes(block.begin() + 4, block.end()),
              Bytes(frames.begin(), frames.begin() + event.FrameOffsets()[1]));
    std::remove(path.c_str());
}

TEST(FlashSoundTest, MP3AtAnotherRateIsStreamedAtItsNewRate) {
    auto movie = Movie(30);
    movie->ShowFrame(3);
    const std::string path = WriteFile("48k.mp3", ToneMP3(48000));
    TFlashSound& sound = movie->BackgroundSound();
    sound.LoadFromFile(path);
    std::remove(path.c_str()); // a converted sound holds its data
    // 48 kHz is not among the SWF sound rates, so loading converts the sound to 44100 Hz.
    EXPECT_EQ(sound.SampleRate, 44100u);
    const swf::TSWFFile file = Written(*movie);
    const auto head = ReadTag<swf::TSWFSoundStreamHead2>(file, 0);
    EXPECT_EQ(head->StreamSoundCompression, 2);
    EXPECT_EQ(head->StreamSoundRate, 3);
    EXPECT_EQ(head->StreamSoundSampleCount, 1470);
    const std::vector<TBlock> blocks = Blocks(file);
    // Three frames with the default loop give three blocks.
    ASSERT_EQ(blocks.size(), 3u);
    const Bytes data(blocks[0].Body.begin() + 4, blocks[0].Body.end());
    ASSERT_EQ(CountFrames(data), 1u);
    // The block's frame is read back at the new rate from its own MPEG header.
    EXPECT_EQ(TMPEGHeader::Parse(data.data()).SampleRate(), 44100u);
}

// --- event sound -------------------------------------------------------------------

TEST(FlashSoundTest, DefineSoundCarriesTheSamples) {
    struct TCase {
        const char* Name;
        TWavFormat Wav;
        // Format, rate code, size and channel bits, packed as in the ID3 test: 0x0A = 2 << 2 | 1
        // << 1, 0x05 = 1 << 2 | 1, 0x3A = 3 << 4 | 2 << 2 | 1 << 1.
        uint8_t FormatByte;
        // Expected sample frames: 300 mono samples, or 600 bytes of 8-bit stereo read as 300
        // frames; the converted row does not check this.
        uint32_t Samples;
        bool Converted;
    };
    const Bytes pcm16 = ToBytes(Tone(22050, 300, 1));
    const Bytes pcm8 = Pattern(600);
    const TCase cases[] = {
        // PCM 0, 22 kHz, 16-bit, mono.
        {"22k16mono.wav", {1, 1, 22050, 16, pcm16}, 0x0A, 300, false},
        // PCM 0, 11 kHz, 8-bit, stereo.
        {"11k8stereo.wav", {1, 2, 11025, 8, pcm8}, 0x05, 300, false},
        // Converted to little-endian PCM 3 at 22 kHz, 16-bit, mono.
        {"32k.wav", {1, 1, 32000, 16, ToBytes(Tone(32000, 3200, 1))}, 0x3A, 0, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = WriteFile(c.Name, MakeWav(c.Wav));
        auto movie = Movie(12);
        TFlashSound& sound = movie->AddSound(path);
        movie->ShowFrame();
        EXPECT_EQ(sound.LoadError, "");
        const swf::TSWFFile file = Written(*movie);
        std::remove(path.c_str());
        ASSERT_EQ(Codes(file), (std::vector<uint16_t>{DefineSound, ShowFrame, End}));
        const auto body = file.Body(file.Tags[0]);
        // Body layout: sound id word, format byte, a 32-bit sample count at offset 3, then the
        // data from offset 7.
        ASSERT_GE(body.size(), 7u);
        EXPECT_EQ(Word(Bytes(body.begin(), body.end()), 0), 1);
        EXPECT_EQ(body[2], c.FormatByte);
        const Bytes data(body.begin() + 7, body.end());
        if (!c.Converted) {
            // Only the low 16 bits of the count are read, which is enough for 300.
            EXPECT_EQ(Word(Bytes(body.begin(), body.end()), 3), c.Samples);
            EXPECT_EQ(data, c.Wav.Data);
            // Format 0 PCM needs only version 1, while the converted format 3 below raises
            // MinVersion to 4.
            EXPECT_EQ(sound.MinVersion(), 1);
        } else {
            // 3200 samples at 32 kHz are about 2205 at 22050 Hz.
            EXPECT_NEAR(double(sound.SampleCount), 2205, 2);
            // 16-bit mono: two bytes per sample.
            EXPECT_EQ(data.size(), sound.SampleCount * 2);
            EXPECT_EQ(sound.MinVersion(), 4);
        }
    }
}

TEST(FlashSoundTest, StartSoundNamesTheSound) {
    auto movie = std::make_unique<TFlashMovie>(0, 0, 100, 100, 12, false);
    // The button takes character id 1, so the sound gets 2.
    movie->AddButton(false, true);
    // An empty path still makes a sound character for StartSound to name.
    TFlashSound& sound = movie->AddSound("");
    movie->StartSound(sound);
    const swf::TSWFFile file = Written(*movie);
    ASSERT_EQ(file.Tags.size(), 4u);
    const auto body = file.Body(file.Tags[2]);
    // Sound id 2 as a little-endian word, then a SoundInfo flags byte of 0 with every flag clear.
    EXPECT_EQ(Bytes(body.begin(), body.end()), Bytes({0x02, 0x00, 0x00}));
}

// --- failures ----------------------------------------------------------------------

TEST(FlashSoundTest, UnusableFileGivesAnEmptySoundAndAWarning) {
    // Never created, unlike garbage, whose 100 bytes of 'x' form neither a WAV nor an MP3.
    const std::string missing = TempPath("missing.wav");
    const std::string garbage = WriteFile("garbage.wav", Bytes(100, 'x'));
    for (const std::string& path : {missing, garbage}) {
        SCOPED_TRACE(path);
        auto movie = Movie(12);
        TFlashSound& sound = movie->AddSound(path);
        movie->ShowFrame(2);
        // A failed load still takes a character id and is still written.
        EXPECT_EQ(sound.CharacterId(), 1);
        EXPECT_FALSE(sound.HasData());
        EXPECT_NE(sound.LoadError.find(path), std::string::npos) << sound.LoadError;
        EXPECT_EQ(sound.SampleRate, 0u);
        EXPECT_EQ(sound.SampleCount, 0u);
        // A background sound that fails to load throws and writes no stream.
        EXPECT_THROW(movie->BackgroundSound().LoadFromFile(path), swf::ESWFError);
        // The failed load leaves the background sound in place but empty, so no SoundStreamHead2
        // or block appears in the file.
        EXPECT_TRUE(movie->HasBackgroundSound());
        EXPECT_FALSE(movie->BackgroundSound().HasData());
        const swf::TSWFFile file = Written(*movie);
        ASSERT_EQ(Codes(file), (std::vector<uint16_t>{DefineSound, ShowFrame, ShowFrame, End}));
        const auto body = file.Body(file.Tags[0]);
        // Id 1, a zero format byte, a zero sample count and no data.
        EXPECT_EQ(Bytes(body.begin(), body.end()), Bytes({0x01, 0x00, 0x00, 0, 0, 0, 0}));
    }
    // Only the garbage file exists to remove.
    std::remove(garbage.c_str());
}

TEST(FlashSoundTest, BackgroundSoundBelongsToTheMovie) {
    auto movie = Movie(12);
    movie->ShowFrame();
    // BackgroundSound creates the sound on its first call; before that the movie has none.
    EXPECT_FALSE(movie->HasBackgroundSound());
    TFlashSound& sound = movie->BackgroundSound();
    EXPECT_EQ(&movie->BackgroundSound(), &sound);
    // With id 0, the background sound takes no character id, which leaves NextCharacterId at 1,
    // and it is not added to ObjectList.
    EXPECT_EQ(sound.CharacterId(), 0);
    EXPECT_TRUE(sound.Loop);
    EXPECT_EQ(movie->ObjectList().size(), 1u); // the ShowFrame
    EXPECT_EQ(movie->NextCharacterId(), 1);
}

TEST(FlashSoundTest, ErrorsAtWriteTimeNameTheFile) {
    // 176400 bytes, one second of 44.1 kHz 16-bit stereo.
    const Bytes data = Pattern(44100 * 4);
    const std::string path = WriteFile("shrinks.wav", MakeWav({1, 2, 44100, 16, data}));
    {
        // Half a frame per second needs more samples per block than a block holds.
        auto movie = Movie(0.5f);
        movie->ShowFrame();
        // At 0.5 frames per second, each frame needs 44100 / 0.5 = 88200 sample frames; the load
        // passes, and building the stream raises the error.
        movie->BackgroundSound().LoadFromFile(path);
        try {
            movie->MakeStream();
            ADD_FAILURE() << "no error";
        } catch (const swf::ESWFError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
    {
        auto movie = Movie(30);
        TFlashSound& sound = movie->AddSound(path);
        ASSERT_TRUE(sound.HasData());
        // The load succeeded before the cut, so the failure at MakeStream comes from reading the
        // file again while writing, and its message must name the path.
        std::filesystem::resize_file(path, 1000);
        try {
            movie->MakeStream();
            ADD_FAILURE() << "no error";
        } catch (const swf::ESWFError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
    std::remove(path.c_str());
}

} // namespace
} // namespace flash
