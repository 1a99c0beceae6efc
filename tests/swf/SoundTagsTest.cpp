/*
 * Round-trip vectors for the sound tags, each built with MakeTagCase from a setter, the full tag
 * bytes including the record header, and the JSON that Describe gives. After these come the
 * framing produced by the stream-block writers, MinVersion for each sound format, the factory's
 * codes, the option flags of StartSound, deep copies by Assign, and failures on cut bodies. The
 * first two bytes of each vector form the tag header: code in the top 10 bits and length in the
 * low 6. For example, 8B 03 is 0x038B, which is code 14 with 11 body bytes.
 */
#include "TagRoundTrip.h"
#include "swf/SWFError.h"
#include "swf/SWFSounds.h"
#include "swf/SWFTagFactory.h"

#include <gtest/gtest.h>

namespace swf {
namespace {

using testdata::Bytes;
using testdata::MakeTagCase;
using testdata::TagCase;

// The sync flags are always described, even when neither is set. This fragment is reused wherever
// a sound info leaves both clear.
const std::string NoSync = R"("SyncStop":false,"SyncNoMultiple":false)";

const std::vector<TagCase> SoundCases = {
    // 22 kHz 16-bit mono PCM: format 0, rate 2, 16-bit, mono is 0000 10 1 0.
    MakeTagCase<TSWFDefineSound>(
        "DefineSoundPCM22k16BitMono",
        [](auto& t) {
            t.SoundId = 1;
            t.SoundRate = 2;
            t.SoundSize = true;
            // The sample count is 32 bits, so 3 is written as 03 00 00 00.
            t.SoundSampleCount = 3;
            t.Data = {1, 2, 3, 4};
        },
        {0x8B, 0x03, 0x01, 0x00, 0x0A, 0x03, 0x00, 0x00, 0x00, 1, 2, 3, 4},
        R"({"SoundId":1,"SoundFormat":0,"SoundRate":2,"SoundSize":1,"SoundType":0,)"
        R"("SoundSampleCount":3,"SoundDataLength":4})"),
    // 44 kHz stereo MP3 with the 16-bit flag is 0010 11 1 1, then the seek word.
    MakeTagCase<TSWFDefineSound>(
        "DefineSoundMP344kStereo",
        [](auto& t) {
            t.SoundId = 2;
            t.SoundFormat = 2;
            t.SoundRate = 3;
            t.SoundSize = true;
            t.SoundType = true;
            t.SoundSampleCount = 1152;
            // SeekSamples is a signed 16-bit field, so -1 is written as FF FF after the count 1152
            // = 0x0480.
            t.SeekSamples = -1;
            t.Data = {0xFF, 0xFB};
        },
        {0x8B, 0x03, 0x02, 0x00, 0x2F, 0x80, 0x04, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFB},
        R"({"SoundId":2,"SoundFormat":2,"SoundRate":3,"SoundSize":1,"SoundType":1,)"
        R"("SoundSampleCount":1152,"SeekSamples":-1,"SoundDataLength":2})"),
    MakeTagCase<TSWFStartSound>(
        "StartSoundNoOptions", [](auto& t) { t.SoundId = 5; }, {0xC3, 0x03, 0x05, 0x00, 0x00},
        R"({"SoundId":5,)" + NoSync + "}"),
    MakeTagCase<TSWFStartSound>(
        "StartSoundNoMultiple",
        [](auto& t) {
            t.SoundId = 1;
            t.SyncNoMultiple = true;
        },
        {0xC3, 0x03, 0x01, 0x00, 0x10}, R"({"SoundId":1,"SyncStop":false,"SyncNoMultiple":true})"),
    // Flags 00 1 0 1 1 1 1, then in point, out point, loops and one envelope point.
    MakeTagCase<TSWFStartSound>(
        "StartSoundAllOptions",
        [](auto& t) {
            t.SoundId = 7;
            t.SyncStop = true;
            // The in and out points are 32-bit words, 00 01 00 00 and 00 02 00 00. Setting each
            // one turns on its flag in 0x2F.
            t.SetInPoint(0x100);
            t.SetOutPoint(0x200);
            t.SetLoopCount(3);
            // Pos44 44100 = 0xAC44 is written as 44 AC 00 00, followed by the 16-bit levels 00 80
            // and 10 00.
            t.AddEnvelope(44100, 0x8000, 0x10);
        },
        {0xD6, 0x03, 0x07, 0x00, 0x2F, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00,
         0x00, 0x03, 0x00, 0x01, 0x44, 0xAC, 0x00, 0x00, 0x00, 0x80, 0x10, 0x00},
        R"({"SoundId":7,"SyncStop":true,"SyncNoMultiple":false,"InPoint":256,"OutPoint":512,)"
        R"("LoopCount":3,"EnvelopeRecords":[{"Pos44":44100,"LeftLevel":32768,"RightLevel":16}]})"),
    // 22 kHz 16-bit stereo PCM at 12 fps: 0000 10 1 1, 0011 10 1 1, 22050 / 12 = 1837.
    MakeTagCase<TSWFSoundStreamHead2>(
        "SoundStreamHead2PCM22k16BitStereo",
        [](auto& t) {
            t.PlaybackSoundRate = t.StreamSoundRate = 2;
            t.PlaybackSoundSize = t.StreamSoundSize = true;
            t.PlaybackSoundType = t.StreamSoundType = true;
            t.StreamSoundCompression = 3;
            // 1837 = 0x072D is written as 2D 07, the last two body bytes.
            t.StreamSoundSampleCount = 1837;
        },
        {0x44, 0x0B, 0x0B, 0x3B, 0x2D, 0x07},
        R"({"PlaybackSoundRate":2,"PlaybackSoundSize":1,"PlaybackSoundType":1,)"
        R"("StreamSoundCompression":3,"StreamSoundRate":2,"StreamSoundSize":1,)"
        R"("StreamSoundType":1,"StreamSoundSampleCount":1837})"),
    // MP3 adds LatencySeek: 0000 11 1 0, 0010 11 1 0, 1470, 100.
    MakeTagCase<TSWFSoundStreamHead>(
        "SoundStreamHeadMP3Latency",
        [](auto& t) {
            t.PlaybackSoundRate = t.StreamSoundRate = 3;
            t.PlaybackSoundSize = t.StreamSoundSize = true;
            t.StreamSoundCompression = 2;
            t.StreamSoundSampleCount = 1470;
            // 1470 = 0x05BE is written as BE 05, and LatencySeek 100 as 64 00.
            t.LatencySeek = 100;
        },
        {0x86, 0x04, 0x0E, 0x2E, 0xBE, 0x05, 0x64, 0x00},
        R"({"PlaybackSoundRate":3,"PlaybackSoundSize":1,"PlaybackSoundType":0,)"
        R"("StreamSoundCompression":2,"StreamSoundRate":3,"StreamSoundSize":1,)"
        R"("StreamSoundType":0,"StreamSoundSampleCount":1470,"LatencySeek":100})"),
    // Only the roll-over slot: button id, 00 00, 09 00 00, 00 00, 00 00.
    MakeTagCase<TSWFDefineButtonSound>(
        "DefineButtonSoundRollOverOnly",
        [](auto& t) {
            t.ButtonId = 3;
            // IdleToOverUp is ButtonSoundChar1. Unused slots are written as a zero word with no
            // sound info after them.
            t.SoundIdleToOverUp().SoundId = 9;
        },
        {0x4B, 0x04, 0x03, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
        R"({"ButtonId":3,"ButtonSoundChar0":0,"ButtonSoundChar1":9,"ButtonSoundInfo1":{)" + NoSync +
            R"(},"ButtonSoundChar2":0,"ButtonSoundChar3":0})"),
    MakeTagCase<TSWFDefineButtonSound>(
        "DefineButtonSoundAllSlots",
        [](auto& t) {
            // Body: id, then for each slot its char word followed by its info. Slot 1 has flags 04
            // (loops) and then loop count 02 00. Slot 2 has flags 0x20 for SyncStop.
            t.ButtonId = 1;
            t.SoundOverUpToIdle().SoundId = 2;
            t.SoundIdleToOverUp().SoundId = 3;
            t.SoundIdleToOverUp().SetLoopCount(2);
            t.SoundOverUpToOverDown().SoundId = 4;
            t.SoundOverUpToOverDown().SyncStop = true;
            t.SoundOverDownToOverUp().SoundId = 5;
        },
        {0x50, 0x04, 0x01, 0x00, 0x02, 0x00, 0x00, 0x03, 0x00, 0x04, 0x02, 0x00, 0x04, 0x00, 0x20,
         0x05, 0x00, 0x00},
        R"({"ButtonId":1,"ButtonSoundChar0":2,"ButtonSoundInfo0":{)" + NoSync +
            R"(},"ButtonSoundChar1":3,"ButtonSoundInfo1":{)" + NoSync +
            R"(,"LoopCount":2},"ButtonSoundChar2":4,"ButtonSoundInfo2":{"SyncStop":true,)"
            R"("SyncNoMultiple":false},"ButtonSoundChar3":5,"ButtonSoundInfo3":{)" +
            NoSync + "}}"),
    // A block of an MP3 stream: 1152 samples, seek 318.
    MakeTagCase<TSWFSoundStreamBlock>(
        "SoundStreamBlockMP3Words",
        [](auto& t) {
            // Describe reads the first two words of the data as the MP3 sample count 0x0480 = 1152
            // and the seek 0x013E = 318. The data length counts all 5 bytes.
            t.Data = {0x80, 0x04, 0x3E, 0x01, 0xAA};
        },
        {0xC5, 0x04, 0x80, 0x04, 0x3E, 0x01, 0xAA},
        R"({"StreamSoundDataLength":5,"MP3SampleCount":1152,"MP3SeekSamples":318})"),
};

class SoundTagVectors : public testing::TestWithParam<TagCase> {};
TEST_P(SoundTagVectors, RoundTrip) {
    testdata::ExpectRoundTrip(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Vectors, SoundTagVectors, testing::ValuesIn(SoundCases),
                         [](const auto& info) { return info.param.Name; });

Bytes Filled(size_t n, uint8_t value) {
    return Bytes(n, value);
}

// a is taken by value so it can be extended and returned without a further copy.
Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Block code 19 puts 0x04C0 into the header word. A length of up to 62 fits the low 6 bits. 63
// fills the field with 0x3F, the marker for the long form, which is followed by a 32-bit length.
TEST(SoundStreamBlock, Framing) {
    struct Case {
        const char* Name;
        std::function<void(TBitsEngine&)> Write;
        Bytes Expected;
    };
    const std::vector<Case> cases = {
        // 19 x 64 + 62 = 0x04FE.
        {"pcm 62 bytes short", [](TBitsEngine& be) { WriteSoundStreamBlock(be, Filled(62, 7)); },
         Concat({0xFE, 0x04}, Filled(62, 7))},
        {"pcm 63 bytes long", [](TBitsEngine& be) { WriteSoundStreamBlock(be, Filled(63, 7)); },
         Concat({0xFF, 0x04, 0x3F, 0x00, 0x00, 0x00}, Filled(63, 7))},
        // Two frames of 1152 samples: 2304 = 0x0900; long form for 10 bytes of frames.
        {"mp3 two frames",
         [](TBitsEngine& be) {
             // 2304 samples = 0x0900 and seek 0. The long-form length 14 counts the two words plus
             // the 10 frame bytes.
             WriteMP3StreamBlockHeader(be, 2304, 0, 10);
             be.WriteBytes(Filled(10, 1));
         },
         Concat({0xFF, 0x04, 0x0E, 0x00, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00}, Filled(10, 1))},
        {"mp3 negative seek",
         [](TBitsEngine& be) {
             // A seek of -5 is written as the signed word FB FF, after 1152 = 0x0480.
             WriteMP3StreamBlockHeader(be, 1152, -5, 1);
             be.WriteByte(0xAB);
         },
         {0xFF, 0x04, 0x05, 0x00, 0x00, 0x00, 0x80, 0x04, 0xFB, 0xFF, 0xAB}},
        {"mp3 slot without frames", WriteEmptyMP3StreamBlock, {0xC4, 0x04, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        TMemoryStream out;
        TBitsEngine be(out);
        c.Write(be);
        EXPECT_EQ(out.Data, c.Expected) << c.Name;
    }
}

TEST(SoundTags, MinVersions) {
    struct Case {
        uint8_t Format;
        int DefineSound, Head, Head2;
    };
    // Each row gives a format code and the minimum version that DefineSound, SoundStreamHead and
    // SoundStreamHead2 report for it. For format 2, the MP3 code of the vectors above, all three
    // report 4. Format 3 raises only DefineSound to 4.
    const std::vector<Case> cases = {
        {0, 1, 1, 3}, {1, 1, 1, 3}, {2, 4, 4, 4}, {3, 4, 1, 3}, {6, 6, 1, 6},
    };
    for (const auto& c : cases) {
        TSWFDefineSound sound;
        sound.SoundFormat = c.Format;
        TSWFSoundStreamHead head;
        head.StreamSoundCompression = c.Format;
        TSWFSoundStreamHead2 head2;
        head2.StreamSoundCompression = c.Format;
        EXPECT_EQ(sound.MinVersion(), c.DefineSound) << int(c.Format);
        EXPECT_EQ(head.MinVersion(), c.Head) << int(c.Format);
        EXPECT_EQ(head2.MinVersion(), c.Head2) << int(c.Format);
    }
    EXPECT_EQ(TSWFStartSound().MinVersion(), 1);
    EXPECT_EQ(TSWFDefineButtonSound().MinVersion(), 2);
}

TEST(SoundTags, FactoryCodes) {
    for (TTagCode code :
         {TTagCode::DefineSound, TTagCode::StartSound, TTagCode::DefineButtonSound,
          TTagCode::SoundStreamHead, TTagCode::SoundStreamBlock, TTagCode::SoundStreamHead2}) {
        auto tag = CreateTagObject(uint16_t(code), 6);
        ASSERT_NE(tag, nullptr) << int(code);
        EXPECT_EQ(tag->TagCode(), uint16_t(code));
    }
    // StartSound2 has no class, so the factory returns null.
    EXPECT_EQ(CreateTagObject(uint16_t(TTagCode::StartSound2), 6), nullptr);
}

TEST(StartSound, PointsAndLoopsSetTheirFlagsOnlyWhenNotZero) {
    TSWFStartSound sound;
    sound.SetInPoint(5);
    sound.SetOutPoint(6);
    sound.SetLoopCount(7);
    EXPECT_TRUE(sound.HasInPoint() && sound.HasOutPoint() && sound.HasLoops());
    // Setting zero clears each flag, so the written tag is back to id 0 and a flags byte of 0.
    sound.SetInPoint(0);
    sound.SetOutPoint(0);
    sound.SetLoopCount(0);
    EXPECT_FALSE(sound.HasInPoint() || sound.HasOutPoint() || sound.HasLoops());
    EXPECT_EQ(testdata::WriteTag(sound), Bytes({0xC3, 0x03, 0x00, 0x00, 0x00}));
}

TEST(SoundTags, AssignCopiesDeeply) {
    TSWFStartSound start;
    start.SoundId = 3;
    start.SetLoopCount(2);
    start.AddEnvelope(1, 2, 3);
    TSWFStartSound startCopy;
    startCopy.Assign(start);
    EXPECT_TRUE(startCopy == start);
    // Changing the source's envelope leaves the copy's alone, so the envelope points were copied
    // and not shared.
    start.Envelope[0]->LeftLevel = 99;
    EXPECT_EQ(startCopy.Envelope[0]->LeftLevel, 2);

    // A used slot without a sound id is not copied; it writes a zero word either way.
    TSWFDefineButtonSound button;
    button.ButtonId = 4;
    button.SoundOverUpToIdle().SoundId = 0;
    button.SoundOverDownToOverUp().SoundId = 8;
    button.SoundOverDownToOverUp().SyncStop = true;
    TSWFDefineButtonSound buttonCopy;
    buttonCopy.SoundIdleToOverUp().SoundId = 5; // replaced by the copy
    buttonCopy.Assign(button);
    EXPECT_TRUE(buttonCopy == button);
    // The source never set IdleToOverUp, so Assign removed the slot the copy had filled before.
    EXPECT_EQ(buttonCopy.FindSound(TButtonSoundSlot::IdleToOverUp), nullptr);
    button.SoundOverDownToOverUp().SoundId = 9;
    EXPECT_EQ(buttonCopy.FindSound(TButtonSoundSlot::OverDownToOverUp)->SoundId, 8);

    int calls = 0;
    TSWFDefineSound sound;
    sound.SoundId = 1;
    // Assign copies the callback as well. Writing the copy calls it exactly once, in place of the
    // data bytes.
    sound.OnDataWrite = [&calls](TBitsEngine& be) {
        ++calls;
        be.WriteByte(0x42);
    };
    TSWFDefineSound soundCopy;
    soundCopy.Assign(sound);
    // 0x0388 is code 14 with a length of 8: id 2, flags 1, sample count 4, and the one byte from
    // the callback.
    EXPECT_EQ(testdata::WriteTag(soundCopy),
              Bytes({0x88, 0x03, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x42}));
    EXPECT_EQ(calls, 1);
}

TEST(SoundTags, MalformedBodiesThrow) {
    struct Case {
        const char* Name;
        TTagCode Code;
        Bytes Body;
        const char* Message;
    };
    // StartSound bodies start with id 01 00 and a flags byte: 0x08 asks for an envelope of 3
    // points with data for one, and 0x01 asks for an in point given only 2 of its 4 bytes. The
    // other cases end just before the seek word, the latency word or a slot's info byte.
    const std::vector<Case> cases = {
        {"envelope count beyond the data",
         TTagCode::StartSound,
         {0x01, 0x00, 0x08, 0x03, 0, 0, 0, 0, 0, 0, 0, 0},
         "SoundEnvelope"},
        {"in point cut", TTagCode::StartSound, {0x01, 0x00, 0x01, 0x00, 0x00}, "dword"},
        {"mp3 seek word cut",
         TTagCode::DefineSound,
         {0x01, 0x00, 0x2F, 0x80, 0x04, 0x00, 0x00, 0xFF},
         "word"},
        {"mp3 latency cut", TTagCode::SoundStreamHead2, {0x0E, 0x2E, 0xBE, 0x05}, "word"},
        {"button slot without sound info",
         TTagCode::DefineButtonSound,
         {0x01, 0x00, 0x09, 0x00},
         "bit field"},
    };
    for (const auto& c : cases) {
        try {
            testdata::ReadBody(uint16_t(c.Code), c.Body);
            ADD_FAILURE() << c.Name << " was read";
        } catch (const ESWFError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos)
                << c.Name << ": " << e.what();
        }
    }
}

} // namespace
} // namespace swf
