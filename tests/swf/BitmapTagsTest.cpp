/*
 * Checks the bitmap definition tags. Table cases for the JPEG and lossless tags go through the
 * shared round-trip helpers against fixed bytes and JSON descriptions, and further tests cover the
 * factory's codes and versions, JPEG payloads from other producers surviving a read and write,
 * write callbacks, Assign, and malformed bodies. The second half builds lossless pixel payloads
 * from several source layouts, compresses them with zlib, sends them through a tag and back, and
 * inflates them again. It ends by checking that inflation refuses data that does not match the
 * header.
 */
#include "TagRoundTrip.h"
#include "swf/SWFBitmaps.h"
#include "swf/SWFError.h"
#include "swf/SWFTagFactory.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace swf {
namespace {

using testdata::Bytes;
using testdata::MakeTagCase;
using testdata::TagCase;

// The first two bytes of each vector are the short record header, the tag code shifted left six
// bits plus the body length: 0x054B is a length of 11, the 2-byte id plus 9 JPEG bytes.
const std::vector<TagCase> BitmapCases = {
    // A buffer that begins with SOI goes behind EOI, SOI.
    MakeTagCase<TSWFDefineBitsJPEG2>(
        "JPEG2FileBehindEndAndStart",
        [](auto& t) {
            t.CharacterId = 1;
            t.Data = {0xFF, 0xD8, 0xAA, 0xFF, 0xD9};
        },
        {0x4B, 0x05, 0x01, 0x00, 0xFF, 0xD9, 0xFF, 0xD8, 0xFF, 0xD8, 0xAA, 0xFF, 0xD9},
        R"({"CharacterId":1,"JPEGDataLength":9})"),
    // Any other buffer is wrapped in SOI ... EOI.
    MakeTagCase<TSWFDefineBitsJPEG2>(
        "JPEG2OtherBufferWrapped",
        [](auto& t) {
            t.CharacterId = 2;
            t.Data = {0x01, 0x02};
        },
        {0x48, 0x05, 0x02, 0x00, 0xFF, 0xD8, 0x01, 0x02, 0xFF, 0xD9},
        R"({"CharacterId":2,"JPEGDataLength":6})"),
    MakeTagCase<TSWFDefineBits>(
        "DefineBitsSameRule",
        [](auto& t) {
            t.CharacterId = 3;
            t.Data = {0x11, 0x22, 0x33};
        },
        {0x89, 0x01, 0x03, 0x00, 0xFF, 0xD8, 0x11, 0x22, 0x33, 0xFF, 0xD9},
        R"({"CharacterId":3,"JPEGDataLength":7})"),
    // AlphaDataOffset 9: the written JPEG data, not the stored buffer.
    MakeTagCase<TSWFDefineBitsJPEG3>(
        "JPEG3AlphaOffsetIsJPEGLength",
        [](auto& t) {
            // Body length 0x12 = 18: 2 bytes of id, the 4-byte offset, 9 JPEG bytes and 3 alpha
            // bytes.
            t.CharacterId = 4;
            t.Data = {0xFF, 0xD8, 0xAA, 0xFF, 0xD9};
            t.AlphaData = {0x78, 0x01, 0x03};
        },
        {0xD2, 0x08, 0x04, 0x00, 0x09, 0x00, 0x00, 0x00, 0xFF, 0xD9,
         0xFF, 0xD8, 0xFF, 0xD8, 0xAA, 0xFF, 0xD9, 0x78, 0x01, 0x03},
        R"({"CharacterId":4,"JPEGDataLength":9,"BitmapAlphaDataLength":3})"),
    // A 10-byte body still takes the long header.
    MakeTagCase<TSWFDefineBitsLossless>(
        "LosslessLongHeaderForTinyBody",
        [](auto& t) {
            // The body is a 2-byte id, the format byte, 2-byte width and height, and 3 data bytes,
            // 10 in all; the low six bits 0x3F of the header ask for the 32-bit length that
            // follows.
            t.CharacterId = 5;
            t.BitmapFormat = 5;
            t.BitmapWidth = 1;
            t.BitmapHeight = 1;
            t.Data = {0x01, 0x02, 0x03};
        },
        {0x3F, 0x05, 0x0A, 0x00, 0x00, 0x00, 0x05, 0x00, 0x05, 0x01, 0x00, 0x01, 0x00, 0x01, 0x02,
         0x03},
        R"({"CharacterId":5,"BitmapFormat":5,"BitmapWidth":1,"BitmapHeight":1,)"
        R"("ZlibBitmapDataLength":3})"),
    // Only format 3 carries the colour-table size byte.
    MakeTagCase<TSWFDefineBitsLossless2>(
        "Lossless2ColorMapped",
        [](auto& t) {
            // 10 bytes again: the same fields plus the colour-table size byte, with 2 data bytes.
            t.CharacterId = 6;
            t.BitmapFormat = 3;
            t.BitmapWidth = 3;
            t.BitmapHeight = 2;
            t.BitmapColorTableSize = 15;
            t.Data = {0xAA, 0xBB};
        },
        {0x3F, 0x09, 0x0A, 0x00, 0x00, 0x00, 0x06, 0x00, 0x03, 0x03, 0x00, 0x02, 0x00, 0x0F, 0xAA,
         0xBB},
        R"({"CharacterId":6,"BitmapFormat":3,"BitmapWidth":3,"BitmapHeight":2,)"
        R"("BitmapColorTableSize":15,"ZlibBitmapDataLength":2})"),
};

class BitmapTagVectors : public testing::TestWithParam<TagCase> {};
TEST_P(BitmapTagVectors, RoundTrip) {
    testdata::ExpectRoundTrip(GetParam());
}
INSTANTIATE_TEST_SUITE_P(Vectors, BitmapTagVectors, testing::ValuesIn(BitmapCases),
                         [](const auto& info) { return info.param.Name; });

// Each code must create a tag that reports that code and its minimum version.
TEST(BitmapTags, FactoryVersionsAndCodes) {
    struct Case {
        TTagCode Code;
        int MinVersion;
    };
    const std::vector<Case> cases = {{TTagCode::DefineBits, 1},
                                     {TTagCode::DefineBitsJPEG2, 2},
                                     {TTagCode::DefineBitsJPEG3, 3},
                                     {TTagCode::DefineBitsLossless, 2},
                                     {TTagCode::DefineBitsLossless2, 3}};
    for (auto [code, minVersion] : cases) {
        auto tag = CreateTagObject(uint16_t(code), 6);
        ASSERT_NE(tag, nullptr) << int(code);
        EXPECT_EQ(tag->TagCode(), uint16_t(code));
        EXPECT_EQ(tag->MinVersion(), minVersion) << int(code);
    }
    // JPEGTables has no tag object in this factory.
    EXPECT_EQ(CreateTagObject(uint16_t(TTagCode::JPEGTables), 6), nullptr);
}

// JPEG data from other producers is kept so that it writes back unchanged.
TEST(BitmapTags, ForeignJPEGPayloadsWriteBackUnchanged) {
    const std::vector<Bytes> payloads = {
        // tables and image as two SOI ... EOI streams
        {0xFF, 0xD8, 0xFF, 0xDB, 0x01, 0xFF, 0xD9, 0xFF, 0xD8, 0x02, 0xFF, 0xD9},
        // SOI twice: no stored buffer writes it
        {0xFF, 0xD8, 0xFF, 0xD8, 0x01, 0xFF, 0xD9},
        // EOI, SOI not followed by a file
        {0xFF, 0xD9, 0xFF, 0xD8, 0x01},
        {0xFF, 0xD8},
        {},
    };
    for (const Bytes& payload : payloads) {
        // Each body is id 7 followed by the payload. Every body is shorter than 63 bytes, so the
        // written header is two bytes and can be cut off before comparing.
        Bytes body = {0x07, 0x00};
        body.insert(body.end(), payload.begin(), payload.end());
        auto tag = CreateTagObject(uint16_t(TTagCode::DefineBitsJPEG2), 6);
        TBitsReader reader(body);
        tag->ReadFromStream(reader);
        Bytes written = testdata::WriteTag(*tag);
        EXPECT_EQ(Bytes(written.begin() + 2, written.end()), body);
        // The described length is the payload exactly as stored, with no SOI or EOI added.
        EXPECT_EQ(testdata::DescribeTag(*tag),
                  R"({"CharacterId":7,"JPEGDataLength":)" + std::to_string(payload.size()) + "}");
    }
}

TEST(BitmapTags, CallbacksWriteThePayloadOnceAfterTheHeader) {
    int calls = 0;
    TSWFDefineBitsJPEG2 jpeg;
    jpeg.CharacterId = 0x0102;
    jpeg.Data = {0x55}; // ignored while a callback is installed
    // The callback writes in place of Data, so the 0x55 byte never appears in the output.
    jpeg.OnDataWrite = [&calls](TBitsEngine& be) {
        ++calls;
        be.WriteBytes(Bytes{0xFF, 0xD9, 0xFF, 0xD8, 0xFF, 0xD8});
    };
    TSWFDefineBitsJPEG2 copy;
    // Assign copies the callback too, so writing the copy calls it; calls being 1 shows it ran
    // exactly once.
    copy.Assign(jpeg);
    // Header 0x0548 is a length of 8: the id 0x0102 and the 6 bytes from the callback.
    EXPECT_EQ(testdata::WriteTag(copy),
              Bytes({0x48, 0x05, 0x02, 0x01, 0xFF, 0xD9, 0xFF, 0xD8, 0xFF, 0xD8}));
    EXPECT_EQ(calls, 1);
    // Describe cannot know a streamed payload's length.
    EXPECT_EQ(testdata::DescribeTag(copy), R"({"CharacterId":258})");

    TSWFDefineBitsJPEG3 jpeg3;
    jpeg3.CharacterId = 1;
    jpeg3.OnDataWrite = [](TBitsEngine& be) { be.WriteBytes(Bytes{1, 2, 3}); };
    jpeg3.OnAlphaDataWrite = [](TBitsEngine& be) { be.WriteBytes(Bytes{9}); };
    // The offset field holds 3, the count of bytes that OnDataWrite produced; the body is 2 + 4 +
    // 3 + 1 = 10.
    EXPECT_EQ(testdata::WriteTag(jpeg3),
              Bytes({0xCA, 0x08, 0x01, 0x00, 0x03, 0x00, 0x00, 0x00, 1, 2, 3, 9}));
}

TEST(BitmapTags, AssignCopiesStoredBytes) {
    TSWFDefineBitsLossless2 source;
    source.CharacterId = 9;
    source.BitmapFormat = 3;
    source.BitmapWidth = 4;
    source.BitmapHeight = 5;
    source.BitmapColorTableSize = 1;
    source.Data = {1, 2, 3};
    TSWFDefineBitsLossless2 copy;
    copy.Assign(source);
    EXPECT_TRUE(copy == source);
    // Changing the source after Assign leaves the copy's Data as it was.
    source.Data[0] = 0xEE;
    EXPECT_EQ(copy.Data, Bytes({1, 2, 3}));

    TSWFDefineBitsJPEG3 jpeg;
    jpeg.Data = {1};
    jpeg.AlphaData = {2};
    TSWFDefineBitsJPEG3 jpegCopy;
    jpegCopy.Assign(jpeg);
    EXPECT_TRUE(jpegCopy == jpeg);
    jpeg.AlphaData = {3};
    // AlphaData takes part in equality, so changing it makes the two tags differ.
    EXPECT_FALSE(jpegCopy == jpeg);
}

TEST(BitmapTags, MalformedBodiesThrow) {
    struct Case {
        const char* Name;
        TTagCode Code;
        Bytes Body;
    };
    // Each body ends before a field that the reader needs; in the offset case, 0x10 = 16 points
    // past the 2 JPEG bytes that follow.
    const std::vector<Case> cases = {
        {"jpeg without id", TTagCode::DefineBitsJPEG2, {0x01}},
        {"jpeg3 without offset", TTagCode::DefineBitsJPEG3, {0x01, 0x00, 0x02}},
        {"jpeg3 offset past the end",
         TTagCode::DefineBitsJPEG3,
         {0x01, 0x00, 0x10, 0x00, 0x00, 0x00, 0xFF, 0xD8}},
        {"lossless header cut", TTagCode::DefineBitsLossless, {0x01, 0x00, 0x05, 0x01}},
        {"colour-table size missing",
         TTagCode::DefineBitsLossless2,
         {0x01, 0x00, 0x03, 0x01, 0x00, 0x01, 0x00}},
    };
    for (const auto& c : cases)
        EXPECT_THROW(testdata::ReadBody(uint16_t(c.Code), c.Body), ESWFError) << c.Name;
}

// --- lossless payload layouts ------------------------------------------------------------

Bytes Uncompress(const Bytes& zlibData, size_t size) {
    // One spare byte lets an inflation that yields one byte too many show up in the returned size;
    // anything longer fails the Z_OK check.
    Bytes out(size + 1);
    uLongf length = uLongf(out.size());
    EXPECT_EQ(uncompress(out.data(), &length, zlibData.data(), uLong(zlibData.size())), Z_OK);
    out.resize(length);
    return out;
}

// Pixel (x, y) of the 10 x 10 image: B = x, G = y, R = 0x80.
Bytes TenByTenBGR() {
    // 300 bytes, three per pixel with no row padding, matching the 30-byte rows that the
    // TenByTen24Bit case gives.
    Bytes pixels;
    for (uint8_t y = 0; y < 10; ++y)
        for (uint8_t x = 0; x < 10; ++x)
            pixels.insert(pixels.end(), {x, y, 0x80});
    return pixels;
}

// Each output pixel is 4 bytes, 0xFF first and then 0x80, y and x, the colour bytes in reverse of
// the BGR source; 400 bytes in all.
Bytes TenByTenExpected() {
    Bytes out;
    for (uint8_t y = 0; y < 10; ++y)
        for (uint8_t x = 0; x < 10; ++x)
            out.insert(out.end(), {0xFF, 0x80, y, x});
    return out;
}

std::vector<uint32_t> SixteenColours() {
    // Entry i holds the colour (i, 2i, 3i) with alpha 0.
    std::vector<uint32_t> table;
    for (uint8_t i = 0; i < 16; ++i)
        table.push_back(MakeSWFRGBA(i, uint8_t(2 * i), uint8_t(3 * i), 0));
    return table;
}

Bytes ThreeByTwoExpected() {
    // Without alpha, table entries are written as 3 bytes each, before the rows of indices.
    Bytes out;
    for (uint8_t i = 0; i < 16; ++i)
        out.insert(out.end(), {i, uint8_t(2 * i), uint8_t(3 * i)});
    // rows of 3 indices padded to 4 bytes, top row first
    out.insert(out.end(), {1, 2, 3, 0, 4, 5, 15, 0});
    return out;
}

// Format is the lossless BitmapFormat the source layout must map to, and Expected is the
// uncompressed payload that must be built from Pixels; ColorTable is empty for the direct-colour
// layouts.
struct LayoutCase {
    std::string Name;
    Bytes Pixels;
    TBitmapSource Source; // Pixels is set from the field above
    std::vector<uint32_t> ColorTable;
    bool HasAlpha;
    uint8_t Format;
    Bytes Expected;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.Name;
}

// These are defined before LayoutCases because objects at namespace scope in one file are
// initialised in order of declaration, and the table copies them.
const Bytes TenByTenPixels = TenByTenBGR();
const Bytes TenByTenInflated = TenByTenExpected();

// In OneBitWidened the bytes 0b10110000 and 0b01000000 become the ten indices 1,0,1,1,0,0,0,0,0,1
// after two 3-byte table entries, plus two zero bytes; SixteenBitBigEndian pads its 3 pixels of 2
// bytes to 8 bytes.
const std::vector<LayoutCase> LayoutCases = {
    {"TenByTen24Bit",
     TenByTenPixels,
     {{}, 30, 10, 10, TSourcePixels::BGR24, false},
     {},
     false,
     5,
     TenByTenInflated},
    // Stored bottom row first with a 4-byte stride whose padding is not copied.
    {"ThreeByTwo8BitSixteenColours",
     {4, 5, 15, 0xEE, 1, 2, 3, 0xEE},
     {{}, 4, 3, 2, TSourcePixels::Index8, true},
     SixteenColours(),
     false,
     3,
     ThreeByTwoExpected()},
    // 1-bit indices widened, most significant bit first; row padded to 12.
    {"OneBitWidened",
     {0b10110000, 0b01000000},
     {{}, 2, 10, 1, TSourcePixels::Index1, false},
     {MakeSWFRGBA(0, 0, 0, 0), MakeSWFRGBA(0xFF, 0xFF, 0xFF, 0)},
     false,
     3,
     {0, 0, 0, 0xFF, 0xFF, 0xFF, 1, 0, 1, 1, 0, 0, 0, 0, 0, 1, 0, 0}},
    // A 4-bit row of width 5: 5 indices and 3 zero bytes.
    {"FourBitWidthFive",
     {0x12, 0x34, 0x5F},
     {{}, 3, 5, 1, TSourcePixels::Index4, false},
     {0, 0, 0, 0, 0, MakeSWFRGBA(9, 8, 7, 0)},
     false,
     3,
     {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 8, 7, 1, 2, 3, 4, 5, 0, 0, 0}},
    // Little-endian 5-5-5 words written big-endian, padded to 4 pixels.
    {"SixteenBitBigEndian",
     {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00},
     {{}, 6, 3, 1, TSourcePixels::RGB555, false},
     {},
     false,
     4,
     {0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F, 0x00, 0x00}},
    // With alpha the colours are stored premultiplied, c * a / 255 rounded:
    // at alpha 0x80, R 255 gives 128, G 3 (1.51) gives 2, B 1 (0.50) gives 1.
    // Alpha 0 writes zeros whatever the colour; alpha 255 keeps the colour.
    {"PremultipliedAndRounded",
     {10, 20, 30, 0, 1, 3, 255, 0x80, 7, 8, 9, 0xFF},
     {{}, 12, 3, 1, TSourcePixels::BGRA32, false},
     {},
     true,
     5,
     {0, 0, 0, 0, 0x80, 128, 2, 1, 0xFF, 9, 8, 7}},
    {"OpaqueFrom32BitIgnoresAlpha",
     {1, 2, 3, 0},
     {{}, 4, 1, 1, TSourcePixels::BGRA32, false},
     {},
     false,
     5,
     {0xFF, 3, 2, 1}},
    // Table entries are premultiplied too: at alpha 0x40, 255 gives 64,
    // 100 (25.1) gives 25 and 2 (0.50) gives 1.
    {"ColourTableWithAlpha",
     {0},
     {{}, 1, 1, 1, TSourcePixels::Index8, false},
     {MakeSWFRGBA(255, 100, 2, 0x40), MakeSWFRGBA(9, 9, 9, 0), MakeSWFRGBA(7, 8, 9, 0xFF)},
     true,
     3,
     {64, 25, 1, 0x40, 0, 0, 0, 0, 7, 8, 9, 0xFF, 0, 0, 0, 0}},
};

class LosslessLayouts : public testing::TestWithParam<LayoutCase> {};

TEST_P(LosslessLayouts, BuildCompressAndInflate) {
    const auto& c = GetParam();
    TBitmapSource source = c.Source;
    source.Pixels = c.Pixels;
    EXPECT_EQ(uint8_t(LosslessFormatOf(source.Layout)), c.Format);
    // The stored table size is the entry count minus one, so 16 colours give 15; an empty table
    // gives 0.
    uint8_t tableSize = uint8_t(c.ColorTable.empty() ? 0 : c.ColorTable.size() - 1);
    EXPECT_EQ(LosslessDataSize(c.Format, source.Width, source.Height, tableSize, c.HasAlpha),
              c.Expected.size());

    // The same payload is checked three ways: as built, after a zlib round trip, and after passing
    // through a tag.
    Bytes built = BuildLosslessData(source, c.ColorTable, c.HasAlpha);
    EXPECT_EQ(built, c.Expected);
    Bytes compressed = ZlibCompress(built);
    EXPECT_EQ(Uncompress(compressed, c.Expected.size()), c.Expected);

    // Through a tag and back.
    std::unique_ptr<TSWFDefineBitsLossless> tag;
    // Alpha selects DefineBitsLossless2, which is held through the DefineBitsLossless pointer so
    // the same fields can be set.
    if (c.HasAlpha)
        tag = std::make_unique<TSWFDefineBitsLossless2>();
    else
        tag = std::make_unique<TSWFDefineBitsLossless>();
    tag->BitmapFormat = c.Format;
    tag->BitmapWidth = source.Width;
    tag->BitmapHeight = source.Height;
    tag->BitmapColorTableSize = tableSize;
    tag->Data = compressed;
    auto read = testdata::ReadTag(testdata::WriteTag(*tag));
    ASSERT_NE(read, nullptr);
    // InflateData uses the header fields read back from the tag, so this also checks that they
    // survive writing and reading.
    EXPECT_EQ(static_cast<const TSWFDefineBitsLossless&>(*read).InflateData(), c.Expected);
}
INSTANTIATE_TEST_SUITE_P(Layouts, LosslessLayouts, testing::ValuesIn(LayoutCases),
                         [](const auto& info) { return info.param.Name; });

// Each case must throw ESWFError naming DefineBitsLossless and its particular fault. Format 5 at 1
// x 1 needs 4 bytes, so 8 inflated bytes are too many; at 2 x 1 it needs 8, so 4 are too few.
TEST(LosslessData, InflateRefusesDataThatDoesNotFitTheHeader) {
    Bytes full = ZlibCompress(TenByTenInflated);
    // Dropping the last 6 bytes leaves a zlib stream that ends early.
    Bytes cut(full.begin(), full.end() - 6);
    struct Case {
        const char* Name;
        Bytes Data;
        uint8_t Format;
        uint16_t Width, Height;
        bool HasAlpha;
        const char* Message;
    };
    const std::vector<Case> cases = {
        {"truncated", cut, 5, 10, 10, false, "truncated"},
        {"longer than the image", ZlibCompress(Bytes(8, 1)), 5, 1, 1, false, "more than"},
        {"shorter than the image", ZlibCompress(Bytes(4, 1)), 5, 2, 1, false,
         "inflates to 4 bytes"},
        {"not zlib", {0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF}, 5, 1, 1, false, "does not inflate"},
        {"undefined format", full, 7, 10, 10, false, "BitmapFormat 7"},
        {"15-bit with alpha", full, 4, 10, 10, true, "DefineBitsLossless2"},
        // 17 GB claimed by 10 bytes: refused before inflating.
        {"size the data cannot reach", Bytes(10, 0), 5, 65535, 65535, false, "cannot hold"},
    };
    for (const auto& c : cases) {
        try {
            InflateLosslessData(c.Data, c.Format, c.Width, c.Height, 0, c.HasAlpha);
            ADD_FAILURE() << c.Name << " inflated";
        } catch (const ESWFError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos)
                << c.Name << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find("DefineBitsLossless"), std::string::npos)
                << c.Name << ": " << e.what();
        }
    }
}

} // namespace
} // namespace swf
