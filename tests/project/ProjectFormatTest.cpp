/*
 * Checks the in-memory project format against bytes built by hand. WriteProjectData must produce
 * exactly the default and sample layouts. ReadProjectData must recover every field and ignore
 * header words and trailing bytes. It must refuse damaged or cut input with a message naming the
 * field and its offset. A failed read keeps what it read up to the error and leaves Modified
 * alone. VisitProjectData, which hands the show and then each slide to a visitor, must agree with
 * a read on success and on failure.
 */
#include "project/ProjectFormat.h"

#include "ProjectBytes.h"

#include <climits>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace model;
using namespace project;
using namespace project::testdata;

// 142 bytes of show fields plus the 4-byte slide count, as traced in DefaultShow.
constexpr size_t DefaultShowSize = 146;
constexpr size_t DefaultSlideSize = 123; // plus the bytes of ImageFile

Bytes Write(const TShowState& state) {
    Bytes out;
    TProjectResult result = WriteProjectData(state, out);
    // A failure is reported, but the partial output is still returned for comparison.
    EXPECT_TRUE(result) << result.Message;
    return out;
}

void ExpectSameShow(const TShowState& actual, const TShowState& expected) {
    EXPECT_EQ(actual.SlideShow, expected.SlideShow);
    ASSERT_EQ(actual.Slides.size(), expected.Slides.size());
    for (size_t i = 0; i < actual.Slides.size(); ++i)
        EXPECT_EQ(*actual.Slides[i], *expected.Slides[i]) << "slide " << i + 1;
}

TEST(ProjectFormat, DefaultShowIsTheDocumented146Bytes) {
    TShowState state;
    state.Reset();
    Bytes data = Write(state);
    ASSERT_EQ(data.size(), DefaultShowSize);
    // Spelled out apart from TBytes, so an error shared by TBytes and the writer would still show.
    const Bytes start{
        0x00, 0x00, 0x00, 0x00, 0xE0, 0x01, 0x00, 0x00, 0x68, 0x01, 0x00, 0x00,
        0x1E, 0x00, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00,
    };
    EXPECT_EQ(Bytes(data.begin(), data.begin() + static_cast<long>(start.size())), start);
    EXPECT_EQ(data, DefaultShow().Data);
}

TEST(ProjectFormat, DefaultSlideTakes123BytesPlusItsImageFile) {
    // Image file lengths of 0, 1 and 40 show that only that string changes the record's size.
    for (size_t length : {0, 1, 40}) {
        TShowState state;
        state.NewSlide().ImageFile = std::string(length, 'x');
        Bytes data = Write(state);
        EXPECT_EQ(data.size(), DefaultShowSize + DefaultSlideSize + length);
        TBytes expected = DefaultShow(1);
        AppendDefaultSlide(expected, std::string(length, 'x'));
        EXPECT_EQ(data, expected.Data) << "ImageFile of " << length << " bytes";
    }
    // A slide with every string empty: the least a stored slide can take.
    EXPECT_EQ(MinStoredSlideSize(), DefaultSlideSize - std::string_view("ArialArial_self").size());
}

TEST(ProjectFormat, EveryFieldIsWrittenInItsPlace) {
    EXPECT_EQ(Write(SampleState()), SampleBytes());
}

TEST(ProjectFormat, EveryFieldIsReadFromItsPlace) {
    TShowState state;
    state.NewSlide().ImageFile = "/old.jpg";
    // A character set stored before the read shows that the read leaves it alone.
    state.SlideShow.NavFont.Charset = 128;
    state.Modified = true;
    state.ProjectFileName = "/shows/trip.pvs";

    TProjectResult result = ReadProjectData(state, SampleBytes());
    ASSERT_TRUE(result) << result.Message;
    EXPECT_FALSE(state.Modified);
    // The read keeps the project's name; only the show and its slides are replaced.
    EXPECT_EQ(state.ProjectFileName, "/shows/trip.pvs");
    // The character set is not stored, so the show's font keeps its own.
    EXPECT_EQ(state.SlideShow.NavFont.Charset, 128);
    state.SlideShow.NavFont.Charset = 0;
    ExpectSameShow(state, SampleState());
}

TEST(ProjectFormat, HeaderWordsAreIgnoredAndAnyNonZeroBoolIsTrue) {
    TSampleFile sample = SampleFile();
    Bytes data = sample.Data;
    // The header words at the file start and before each slide are overwritten with 0xEE, and the
    // read must still match.
    for (size_t at : {size_t{0}, sample.FirstSlide, sample.SecondSlide})
        data[at] = 0xEE;
    // Loop's byte follows AutoPlay's at 16; a value of 2 must read as true.
    data[17] = 2; // Loop
    // Three extra bytes after the last slide must be ignored.
    data.insert(data.end(), {1, 2, 3});

    TShowState state;
    TProjectResult result = ReadProjectData(state, data);
    ASSERT_TRUE(result) << result.Message;
    ExpectSameShow(state, SampleState());
}

struct TDamagedCase {
    const char* Name;
    Bytes Data;
    std::string Message;
};

// Works on a copy and overwrites four bytes little-endian; a negative int arrives here as its
// 32-bit two's complement, so -1 is written as FF FF FF FF.
Bytes WithInt32At(Bytes data, size_t offset, uint32_t value) {
    for (size_t i = 0; i < 4; ++i)
        data[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    return data;
}

std::vector<TDamagedCase> DamagedCases() {
    std::vector<TDamagedCase> cases;
    cases.push_back({"Empty", {}, "project file ends early reading header word at offset 0"});
    Bytes defaults = DefaultShow().Data;
    cases.push_back({"EndsInMovieHeight", Bytes(defaults.begin(), defaults.begin() + 10),
                     "project file ends early reading MovieHeight at offset 8"});
    cases.push_back({"EndsInNavFontSize", Bytes(defaults.begin(), defaults.begin() + 123),
                     "project file ends early reading NavFont size at offset 121"});
    cases.push_back({"EndsBeforeSlideCount", Bytes(defaults.begin(), defaults.begin() + 142),
                     "project file ends early reading slide count at offset 142"});
    // INT32_MAX is set against 116 bytes: 146, minus the 26 bytes before the field, minus the
    // field's own 4.
    cases.push_back({"HugeFrameImageFileLength", WithInt32At(defaults, 26, INT32_MAX),
                     "string length 2147483647 of FrameImageFile at offset 26 exceeds the 116 "
                     "bytes that remain"});
    cases.push_back({"NegativeBackImageFileLength", WithInt32At(defaults, 58, -1),
                     "string length -1 of BackImageFile at offset 58 is invalid"});
    cases.push_back(
        {"NegativeSlideCount", DefaultShow(-1).Data, "slide count -1 at offset 142 is invalid"});
    // A count of 2147483647 with no bytes after it fails the size check before any slide is read.
    cases.push_back({"HugeSlideCount", DefaultShow(INT32_MAX).Data,
                     "slide count 2147483647 at offset 142 exceeds what the remaining 0 bytes "
                     "can hold"});

    TBytes oneSlideShort = DefaultShow(2);
    AppendDefaultSlide(oneSlideShort, "/a");
    // Two slides need at least 2 × MinStoredSlideSize = 216 bytes, but one default slide with "/a"
    // takes only 125.
    cases.push_back({"SlideCountLargerThanTheSlides", oneSlideShort.Data,
                     "slide count 2 at offset 142 exceeds what the remaining 125 bytes can hold"});

    TBytes negative = DefaultShow(1);
    // Header word 0 at 146, then length -5 at 150; the word after it is only filler.
    negative.I32(0).I32(-5).I32(0);
    // Padded to exactly one minimal slide, 146 + 108 bytes, so the slide count passes and the
    // error comes from the length.
    negative.Data.resize(DefaultShowSize + MinStoredSlideSize());
    cases.push_back({"NegativeImageFileLength", negative.Data,
                     "string length -5 of ImageFile of slide 1 at offset 150 is invalid"});

    // Slide 2 ends where its FootText should begin; its long ImageFile keeps
    // the slide count plausible.
    TBytes cut = DefaultShow(2);
    AppendDefaultSlide(cut, "/a");
    // The 41-byte image makes slide 2 take 113 bytes. With slide 1's 125 that is 238, above the
    // 216 that the count needs; "/a" would give only 199.
    cut.I32(0).Str("/" + std::string(40, 'b')).I32(2).I32(30).I32(20).I32(1).Byte(0).Byte(0);
    // Stops after the title's alignment, layout, margin and alpha, so FootText's length is the
    // next read, at the very end of the data.
    cut.I32(0).Str("").Str("").Font("Arial", 0, 9, 1).I32(1).I32(0).I32(10).I32(50);
    cases.push_back({"EndsBeforeFootTextOfSlide2", cut.Data,
                     "project file ends early reading FootText of slide 2 at offset " +
                         std::to_string(cut.Data.size())});
    return cases;
}

TEST(ProjectFormat, DamagedFilesFailWithAClearMessage) {
    for (const TDamagedCase& c : DamagedCases()) {
        TShowState state;
        TProjectResult result = ReadProjectData(state, c.Data);
        EXPECT_FALSE(result) << c.Name;
        EXPECT_EQ(result.Message, c.Message) << c.Name;
    }
}

TEST(ProjectFormat, EveryTruncationFailsAndKeepsWhatWasRead) {
    const TSampleFile file = SampleFile();
    const Bytes& whole = file.Data;
    const TShowState sample = SampleState();
    // Every proper prefix of the sample, from empty to one byte short.
    for (size_t size = 0; size < whole.size(); ++size) {
        TShowState state;
        state.Modified = true;
        // std::span(whole).first(size) views the prefix without copying it.
        TProjectResult result = ReadProjectData(state, std::span(whole).first(size));
        ASSERT_FALSE(result) << "cut at " << size;
        EXPECT_FALSE(result.Message.empty());
        EXPECT_TRUE(state.Modified) << "cut at " << size;
        // Once the slide count has been read, the show record has already been assigned in full.
        if (size >= file.FirstSlide) {
            EXPECT_EQ(state.SlideShow, sample.SlideShow) << "cut at " << size;
        }
        // Enough bytes for the slide count to pass: slide 1 stays whole.
        if (size >= file.SecondSlide + MinStoredSlideSize()) {
            ASSERT_EQ(state.Slides.size(), 2u) << "cut at " << size;
            EXPECT_EQ(*state.Slides[0], *sample.Slides[0]) << "cut at " << size;
        }
    }
}

TEST(ProjectFormat, AFailedReadKeepsTheFieldsBeforeTheError) {
    TShowState state;
    state.NewSlide();
    // BackImageFile's length sits at 68 rather than 58, because the sample's FrameImageFile is 10
    // bytes long rather than empty.
    Bytes data = WithInt32At(SampleBytes(), 58 + 10, -1); // BackImageFile length
    TProjectResult result = ReadProjectData(state, data);
    ASSERT_FALSE(result);
    EXPECT_EQ(state.SlideShow.MovieWidth, 640);
    EXPECT_EQ(state.SlideShow.FrameImageFile, "\\frame.png");
    EXPECT_EQ(state.SlideShow.BackColor, 0xC0FFEEu);
    // Fields after the error keep a fresh state's defaults, and the slide that was already there
    // is not cleared.
    EXPECT_EQ(state.SlideShow.BackImageFile, "");
    EXPECT_EQ(state.SlideShow.BackSoundLoop, true);
    EXPECT_EQ(state.Slides.size(), 1u);
}

// Records handed on one by one are those a read keeps, and a damaged file
// fails with the same message.
TEST(ProjectFormat, VisitingHandsOnWhatAReadKeeps) {
    // Rebuilds a show from the visitor calls so it can be compared with a read.
    struct TCollect : IProjectVisitor {
        TShowState State;
        // Stays -1 if Show is never called.
        int32_t Count = -1;
        void Show(const TSlideShow& show, int32_t count) override {
            State.SlideShow = show;
            Count = count;
        }
        // Each slide is appended in the order it is visited.
        void Slide(const TSlideImage& slide) override { State.NewSlide() = slide; }
    };
    TCollect collect;
    ASSERT_TRUE(VisitProjectData(SampleBytes(), collect));
    const TShowState sample = SampleState();
    EXPECT_EQ(collect.Count, int32_t(sample.Slides.size()));
    ExpectSameShow(collect.State, sample);

    for (const TDamagedCase& c : DamagedCases()) {
        TCollect damaged;
        const TProjectResult result = VisitProjectData(c.Data, damaged);
        EXPECT_FALSE(result) << c.Name;
        EXPECT_EQ(result.Message, c.Message) << c.Name;
    }
}

} // namespace
