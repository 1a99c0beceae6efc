/*
 * Exercises TBMPReader by building BMP files in memory with the fixture's TBMPFile, loading them
 * through LoadFromBuffer or LoadFromFile, and checking geometry, palettes, channel masks, decoded
 * pixels and the parameters DeriveLosslessParams derives. Whatever the header's row order, the
 * reader's pixel buffer holds the bottom row first, so ScanLine(0) is the bottom row. RLE files
 * are checked against an uncompressed twin built from the same expected indices, so the decoder
 * must produce the plain reader's exact buffer, padding included. Refused input must throw
 * swf::ESWFError whose message starts with "BMP image: ", and a failed load must leave the
 * previously loaded picture in place.
 */
#include "flash/BMPReader.h"

#include "BMPFixture.h"
#include "swf/SWFError.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace bmpfixture;
using flash::TBMPReader;
using flash::TRGBQuad;

// Asks the reader to unpack each x of stored row `row`, so expectations stay one index per pixel
// even for packed 1- and 4-bit rows; row 0 is the bottom row.
Bytes Indices(const TBMPReader& reader, uint32_t row) {
    Bytes out;
    for (uint32_t x = 0; x < reader.Width(); ++x)
        out.push_back(reader.ColorIndex(reader.ScanLine(row), x));
    return out;
}

// Returns a fresh reader per call; LoadFromBuffer throws swf::ESWFError on input it refuses, which
// fails the calling test.
TBMPReader Load(const Bytes& file) {
    TBMPReader reader;
    reader.LoadFromBuffer(file);
    return reader;
}

TEST(BMPReader, Reads24BitRowsBottomUpAndTopDown) {
    const Bytes bottom = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    const Bytes top = {10, 11, 12, 13, 14, 15, 16, 17, 18};
    for (bool topDown : {false, true}) {
        SCOPED_TRACE(topDown ? "top-down" : "bottom-up");
        TBMPFile f;
        f.Width = 3;
        // A negative height marks a top-down file; the reader still reports Height() 2 and sets
        // TopDown().
        f.Height = topDown ? -2 : 2;
        // Rows are given in file order, so a top-down file lists the top row first; 3 pixels of 3
        // bytes are 9 bytes, padded to the 12-byte stride.
        f.Pixels = Rows(topDown ? std::vector{top, bottom} : std::vector{bottom, top}, 12);
        TBMPReader reader = Load(f.Build());

        EXPECT_EQ(reader.Width(), 3u);
        EXPECT_EQ(reader.Height(), 2u);
        EXPECT_EQ(reader.TopDown(), topDown);
        EXPECT_EQ(reader.Stride(), 12u);
        // Stride 12 minus the 9 pixel bytes leaves 3 padding bytes per row.
        EXPECT_EQ(reader.RowPadding(), 3u);
        // Both file orders give the same buffer, bottom row first, so one expectation covers both
        // cases.
        EXPECT_EQ(Bytes(reader.Pixels().begin(), reader.Pixels().end()), Rows({bottom, top}, 12));
        // RowFromTop and RowFromBottom hide the orientation; only the first 9 bytes are compared
        // because the rest is padding.
        const auto first = reader.RowFromTop(0);
        EXPECT_EQ(Bytes(first.begin(), first.begin() + 9), top);
        const auto last = reader.RowFromBottom(0);
        EXPECT_EQ(Bytes(last.begin(), last.begin() + 9), bottom);

        const flash::TLosslessParams p = flash::DeriveLosslessParams(reader);
        EXPECT_EQ(p.Format, flash::LosslessRGB24);
        EXPECT_EQ(p.RowWidth, 3u);
        // Direct-colour formats have no colour table, so ColorCount is 0.
        EXPECT_EQ(p.ColorCount, 0);
        EXPECT_FALSE(p.HasAlpha);
    }
}

TEST(BMPReader, LosslessParamsByBitCount) {
    struct Case {
        uint16_t Bits;
        uint8_t Format;
        uint32_t RowWidth;
        bool HasAlpha;
    };
    // Expected RowWidth at width 5 matches a pixel count padded so the row fills a multiple of 4
    // bytes: one-byte indices 5 to 8, two-byte RGB15 pixels 5 to 6 (12 bytes), and 5 for the 24-
    // and 32-bit formats.
    const Case cases[] = {
        {1, flash::LosslessColorMapped, 8, false}, {4, flash::LosslessColorMapped, 8, false},
        {8, flash::LosslessColorMapped, 8, false}, {16, flash::LosslessRGB15, 6, false},
        {24, flash::LosslessRGB24, 5, false},      {32, flash::LosslessARGB32, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Bits);
        TBMPFile f;
        f.Width = 5;
        f.Bits = c.Bits;
        // Only palette formats get a palette, and then a full one of 1 << Bits entries.
        if (c.Bits <= 8)
            f.Palette = GreyRamp(1 << c.Bits);
        // All-zero pixels mean every pixel uses entry 0, so compaction leaves one colour.
        f.Pixels = Bytes(StrideOf(5, c.Bits), 0);
        TBMPReader reader = Load(f.Build());
        const flash::TLosslessParams p = flash::DeriveLosslessParams(reader);
        EXPECT_EQ(p.Width, 5);
        EXPECT_EQ(p.Height, 1);
        EXPECT_EQ(p.Format, c.Format);
        EXPECT_EQ(p.RowWidth, c.RowWidth);
        EXPECT_EQ(p.HasAlpha, c.HasAlpha);
        EXPECT_EQ(p.ColorCount, c.Bits <= 8 ? 1 : 0); // every pixel is index 0
    }
}

TEST(BMPReader, CompactsEightBitPaletteToUsedEntries) {
    TBMPFile f;
    f.Width = 3;
    f.Height = 2;
    f.Bits = 8;
    f.Palette = GreyRamp(256);
    // Padding bytes are not pixels: 0xAA must not count as a used entry.
    f.Pixels = Rows({{7, 200, 7}, {200, 200, 7}}, 4, 0xAA);
    TBMPReader reader = Load(f.Build());

    // DeriveLosslessParams compacts the reader's palette in place: used entries 7 and 200 become 0
    // and 1, and the indices in the pixel buffer are rewritten to match.
    const flash::TLosslessParams p = flash::DeriveLosslessParams(reader);
    EXPECT_EQ(p.Format, flash::LosslessColorMapped);
    // 3 one-byte indices padded to a multiple of 4 give 4.
    EXPECT_EQ(p.RowWidth, 4u);
    EXPECT_EQ(p.ColorCount, 2);
    EXPECT_EQ(reader.Palette()[0], f.Palette[7]);
    EXPECT_EQ(reader.Palette()[1], f.Palette[200]);
    EXPECT_EQ(Indices(reader, 0), (Bytes{0, 1, 0}));
    EXPECT_EQ(Indices(reader, 1), (Bytes{1, 1, 0}));
    // A second compaction finds the same two entries and returns 2 without renumbering again.
    EXPECT_EQ(reader.CompactPalette(), 2u) << "compaction is idempotent";
    EXPECT_EQ(Indices(reader, 1), (Bytes{1, 1, 0}));
}

TEST(BMPReader, CompactsPackedPalettes) {
    struct Case {
        const char* Name;
        uint16_t Bits;
        Bytes Pixels;        // one row of indices
        uint32_t FileColors; // palette entries in the file
        uint32_t Count;
        Bytes Renumbered;
        Bytes OldOrder; // old index of each used entry, in new order
    };
    // Used entries keep ascending order of their old index, not order of first appearance: pixels
    // 1, 0, ... still give old order {0, 1}, and {5, 1, 5} gives {1, 5}.
    const Case cases[] = {
        {"4-bit width 5", 4, {3, 9, 3, 15, 9}, 16, 3, {0, 1, 0, 2, 1}, {3, 9, 15}},
        {"4-bit all used stops early",
         4,
         {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 5},
         16,
         16,
         {15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 5},
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"1-bit one entry", 1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 2, 1, Bytes(10, 0), {1}},
        {"1-bit both entries",
         1,
         {1, 0, 0, 1, 1, 0, 1, 0, 1},
         2,
         2,
         {1, 0, 0, 1, 1, 0, 1, 0, 1},
         {0, 1}},
        // Index 5 lies beyond the two entries the file gives: it is black.
        {"8-bit index past file palette", 8, {5, 1, 5}, 2, 2, {1, 0, 1}, {1, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TBMPFile f;
        f.Width = int32_t(c.Pixels.size());
        f.Bits = c.Bits;
        // The file's palette length is set with ColorsUsed; the reader still sizes Palette() to 1
        // << Bits and reports how many entries it read.
        f.ColorsUsed = c.FileColors;
        f.Palette = GreyRamp(int(c.FileColors));
        // Pack squeezes the indices into Bits-wide fields, and the row is padded to the stride.
        f.Pixels = Rows({Pack(c.Pixels, c.Bits)}, StrideOf(f.Width, c.Bits));
        TBMPReader reader = Load(f.Build());
        ASSERT_EQ(reader.Palette().size(), size_t(1) << c.Bits);
        EXPECT_EQ(reader.PaletteEntriesRead(), c.FileColors);
        EXPECT_EQ(Indices(reader, 0), c.Pixels);

        EXPECT_EQ(reader.CompactPalette(), c.Count);
        EXPECT_EQ(Indices(reader, 0), c.Renumbered);
        for (size_t i = 0; i < c.OldOrder.size(); ++i) {
            const TRGBQuad expected =
                c.OldOrder[i] < c.FileColors ? f.Palette[c.OldOrder[i]] : TRGBQuad{};
            EXPECT_EQ(reader.Palette()[i], expected) << "entry " << i;
        }
    }
}

// One RLE case: the compressed bytes and the indices they must decode to.
struct RLECase {
    const char* Name;
    uint32_t Width;
    uint32_t Height;
    Bytes Data;
    std::vector<Bytes> Rows; // expected indices, bottom row first
};

// Decodes each case and checks it against its uncompressed twin.
void CheckRLE(int bits, const std::vector<RLECase>& cases,
              std::optional<uint32_t> fileSize = std::nullopt) {
    for (const RLECase& c : cases) {
        SCOPED_TRACE(c.Name);
        TBMPFile rle;
        rle.Width = int32_t(c.Width);
        rle.Height = int32_t(c.Height);
        rle.Bits = uint16_t(bits);
        rle.Compression = bits == 8 ? flash::BIRLE8 : flash::BIRLE4;
        rle.Palette = GreyRamp(1 << bits);
        rle.Pixels = c.Data;
        rle.FileSize = fileSize;
        // The twin copies size, palette and bits, switches to BI_RGB and drops the size override
        // so Build writes its own size field.
        TBMPFile twin = rle;
        twin.Compression = flash::BIRGB;
        twin.FileSize.reset();
        std::vector<Bytes> packed;
        for (const Bytes& row : c.Rows)
            packed.push_back(Pack(row, bits));
        // The expected rows, packed and padded to the stride, form the exact buffer the RLE
        // decoder must leave, padding bytes zero.
        twin.Pixels = Rows(packed, StrideOf(rle.Width, bits));

        const TBMPReader decoded = Load(rle.Build());
        const TBMPReader plain = Load(twin.Build());
        EXPECT_EQ(decoded.Compression(), rle.Compression);
        // Checked against both the built bytes and the plain reader's buffer, so RLE and
        // uncompressed loads agree.
        EXPECT_EQ(Bytes(decoded.Pixels().begin(), decoded.Pixels().end()), twin.Pixels);
        EXPECT_EQ(Bytes(decoded.Pixels().begin(), decoded.Pixels().end()),
                  Bytes(plain.Pixels().begin(), plain.Pixels().end()));
    }
}

// Beyond plain runs, the cases cover clipping at the row end, data running past the top row, a
// delta leaving the bitmap, a truncated absolute run and missing end codes; pixels never written
// read as index 0.
TEST(BMPReader, DecodesRLE8LikeItsUncompressedTwin) {
    // Bytes come in pairs: a nonzero count repeats the next byte; 0,0 ends the line, 0,1 ends the
    // bitmap, 0,2 moves right and up by the next two bytes, and 0,n copies n bytes padded to even
    // length. The first case gives 3×5, 1×6, line end, 2×7, 2×8, end: rows {5,5,5,6} and
    // {7,7,8,8}.
    CheckRLE(
        8, {
               {"runs and end of line",
                4,
                2,
                {3, 5, 1, 6, 0, 0, 2, 7, 2, 8, 0, 1},
                {{5, 5, 5, 6}, {7, 7, 8, 8}}},
               {"odd absolute run is padded", 4, 1, {0, 3, 1, 2, 3, 0, 1, 9, 0, 1}, {{1, 2, 3, 9}}},
               {"delta",
                4,
                3,
                {1, 1, 0, 2, 2, 1, 1, 2, 0, 1},
                {{1, 0, 0, 0}, {0, 0, 0, 2}, {0, 0, 0, 0}}},
               {"run clipped at row end", 3, 2, {5, 4, 0, 0, 1, 5, 0, 1}, {{4, 4, 4}, {5, 0, 0}}},
               {"absolute run clipped at row end", 2, 1, {0, 4, 1, 2, 3, 4, 1, 9, 0, 1}, {{1, 2}}},
               {"rows above the top ignored", 2, 1, {2, 1, 0, 0, 2, 2, 0, 0, 2, 3}, {{1, 1}}},
               {"delta beyond the bitmap", 2, 2, {0, 2, 255, 255, 2, 5, 0, 1}, {{0, 0}, {0, 0}}},
               {"truncated absolute run", 3, 1, {2, 4, 0, 3, 1}, {{4, 4, 1}}},
               {"no end of bitmap", 3, 2, {2, 4, 0}, {{4, 4, 0}, {0, 0, 0}}},
           });
    // The file size field ends the data after the first run.
    CheckRLE(8, {{"file size field ends the data", 2, 1, {1, 3, 1, 4, 0, 1}, {{3, 0}}}},
             14 + 40 + 256 * 4 + 2);
}

// In RLE4 a run alternates the byte's two nibbles, so 5 of 0x12 gives 1,2,1,2,1; absolute run 0,5
// holds five nibbles in 3 bytes plus one pad byte to reach 16 bits, and its fifth nibble falls
// past width 4.
TEST(BMPReader, DecodesRLE4LikeItsUncompressedTwin) {
    CheckRLE(
        4,
        {
            {"run alternates nibbles", 5, 1, {5, 0x12, 0, 1}, {{1, 2, 1, 2, 1}}},
            {"absolute runs padded to 16 bits",
             4,
             2,
             {0, 3, 0x34, 0x50, 1, 0x70, 0, 0, 0, 5, 0x12, 0x34, 0x50, 0, 0, 1},
             {{3, 4, 5, 7}, {1, 2, 3, 4}}},
            {"delta then run clipped", 3, 2, {0, 2, 1, 1, 4, 0xAB, 0, 1}, {{0, 0, 0}, {0, 10, 11}}},
        });
}

TEST(BMPReader, ReadsChannelMasks) {
    struct Case {
        const char* Name;
        uint32_t HeaderSize;
        uint16_t Bits;
        uint32_t Compression;
        std::vector<uint32_t> FileMasks;
        flash::TBMPMasks Expected;
        std::array<int, 3> ChannelBits;
    };
    // BI_RGB gets default masks, 5-5-5 for 16 bits and 8-8-8 for 32; a 40-byte header with
    // BI_BITFIELDS reads three masks and leaves alpha 0, while 108- and 124-byte headers also
    // carry an alpha mask.
    const Case cases[] = {
        {"16-bit default", 40, 16, flash::BIRGB, {}, {0x7C00, 0x03E0, 0x001F, 0}, {5, 5, 5}},
        {"16-bit 5-6-5",
         40,
         16,
         flash::BIBITFIELDS,
         {0xF800, 0x07E0, 0x001F},
         {0xF800, 0x07E0, 0x001F, 0},
         {5, 6, 5}},
        {"16-bit V4 4-4-4-4",
         108,
         16,
         flash::BIBITFIELDS,
         {0x0F00, 0x00F0, 0x000F, 0xF000},
         {0x0F00, 0x00F0, 0x000F, 0xF000},
         {4, 4, 4}},
        {"32-bit default", 40, 32, flash::BIRGB, {}, {0xFF0000, 0xFF00, 0xFF, 0}, {8, 8, 8}},
        {"32-bit V5 swapped",
         124,
         32,
         flash::BIBITFIELDS,
         {0xFF00, 0xFF0000, 0xFF000000, 0xFF},
         {0xFF00, 0xFF0000, 0xFF000000, 0xFF},
         {8, 8, 8}},
        {"32-bit 10-10-10",
         40,
         32,
         flash::BIBITFIELDS,
         {0x3FF00000, 0x000FFC00, 0x3FF},
         {0x3FF00000, 0x000FFC00, 0x3FF, 0},
         {10, 10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TBMPFile f;
        f.HeaderSize = c.HeaderSize;
        f.Width = 3;
        f.Bits = c.Bits;
        f.Compression = c.Compression;
        f.Masks = c.FileMasks;
        // Distinct byte values make the later buffer comparison show that no pixel is converted.
        for (int i = 0; i < int(StrideOf(3, c.Bits)); ++i)
            f.Pixels.push_back(uint8_t(0x10 + i));
        TBMPReader reader = Load(f.Build());
        const flash::TBMPMasks& m = reader.Masks();
        EXPECT_EQ(m.Red, c.Expected.Red);
        EXPECT_EQ(m.Green, c.Expected.Green);
        EXPECT_EQ(m.Blue, c.Expected.Blue);
        EXPECT_EQ(m.Alpha, c.Expected.Alpha);
        EXPECT_EQ(flash::MaskBitCount(m.Red), c.ChannelBits[0]);
        EXPECT_EQ(flash::MaskBitCount(m.Green), c.ChannelBits[1]);
        EXPECT_EQ(flash::MaskBitCount(m.Blue), c.ChannelBits[2]);
        EXPECT_TRUE(reader.Palette().empty());
        // Stored values are kept as they are.
        EXPECT_EQ(Bytes(reader.Pixels().begin(), reader.Pixels().end()), f.Pixels);
    }
    // MaskBitCount measures the span from the lowest to the highest set bit: 0x0F0F spans bits 0
    // to 11, giving 12.
    EXPECT_EQ(flash::MaskBitCount(0), 0);
    EXPECT_EQ(flash::MaskBitCount(0x0F0F), 12) << "a gap counts as bits";
    EXPECT_EQ(flash::MaskBitCount(0x80000000u), 1);
}

TEST(BMPReader, ReadsEveryHeaderLayout) {
    const Bytes bottom = {2, 0};
    const Bytes top = {1, 3};
    for (uint32_t headerSize : {12u, 40u, 108u, 124u}) {
        SCOPED_TRACE(headerSize);
        TBMPFile f;
        f.HeaderSize = headerSize;
        f.Width = 2;
        f.Height = 2;
        f.Bits = 8;
        f.ColorsUsed = 4;
        // A core header gives no count: the pixel offset after four entries does.
        f.Palette = {{10, 20, 30, 0}, {40, 50, 60, 0}, {70, 80, 90, 0}, {1, 2, 3, 0}};
        f.Pixels = Rows({bottom, top}, 4);
        TBMPReader reader = Load(f.Build());
        EXPECT_EQ(reader.Width(), 2u);
        EXPECT_EQ(reader.Height(), 2u);
        EXPECT_EQ(reader.BitCount(), 8);
        // Every layout reads the four entries, including the 12-byte core header, whose count
        // comes from the pixel offset.
        EXPECT_EQ(reader.PaletteEntriesRead(), 4u);
        for (size_t i = 0; i < f.Palette.size(); ++i)
            EXPECT_EQ(reader.Palette()[i], f.Palette[i]) << "entry " << i;
        // ScanLine(0) is the bottom row, which the file stores first.
        EXPECT_EQ(Indices(reader, 0), bottom);
        EXPECT_EQ(Indices(reader, 1), top);
    }
}

TEST(BMPReader, CoreHeaderWidensFullPalette) {
    TBMPFile f;
    f.HeaderSize = 12;
    f.Width = 3;
    f.Bits = 4;
    f.Palette = GreyRamp(16);
    // A distinct last entry shows the reader reaches entry 15 and fills its fourth byte with 0.
    f.Palette[15] = {0xFF, 0xEE, 0xDD, 0};
    // Three 4-bit indices take 2 bytes, padded to a 4-byte row.
    f.Pixels = Rows({Pack({15, 0, 1}, 4)}, 4);
    TBMPReader reader = Load(f.Build());
    EXPECT_EQ(reader.PaletteEntriesRead(), 16u);
    EXPECT_EQ(reader.Palette()[15], (TRGBQuad{0xFF, 0xEE, 0xDD, 0}));
    EXPECT_EQ(Indices(reader, 0), (Bytes{15, 0, 1}));
}

TEST(BMPReader, MissingPixelDataReadsAsZero) {
    struct Case {
        const char* Name;
        Bytes Pixels;
        std::optional<uint32_t> Offset;
        Bytes Expected;
    };
    // Width 2 at 24 bits gives an 8-byte stride, so two rows need 16 bytes; the 5 given are kept
    // and the rest read as zero, and an offset past the end yields all zeros without an error.
    const Case cases[] = {
        {"half a row",
         {1, 2, 3, 4, 5},
         std::nullopt,
         {1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"offset past the end", {1, 2, 3}, 5000, Bytes(16, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TBMPFile f;
        f.Width = 2;
        f.Height = 2;
        f.Pixels = c.Pixels;
        f.PixelOffset = c.Offset;
        TBMPReader reader = Load(f.Build());
        EXPECT_EQ(Bytes(reader.Pixels().begin(), reader.Pixels().end()), c.Expected);
    }
}

TEST(BMPReader, RejectsWhatItCannotRead) {
    // Builds a valid 2 × 2 24-bit file, then lets the case alter it before Build.
    auto file = [](auto change) {
        TBMPFile f;
        f.Width = 2;
        f.Height = 2;
        f.Pixels = Bytes(16, 0);
        change(f);
        return f.Build();
    };
    // Overwrites bytes in a copy, for damage that TBMPFile cannot express.
    auto patched = [](Bytes b, size_t offset, Bytes with) {
        std::copy(with.begin(), with.end(), b.begin() + long(offset));
        return b;
    };
    const Bytes valid = file([](TBMPFile&) {});
    struct Case {
        const char* Name;
        Bytes Data;
        std::string Message;
    };
    // Each message is a prefix: only the start of e.what() after "BMP image: " is compared.
    const Case cases[] = {
        {"short file", Bytes(valid.begin(), valid.begin() + 17),
         "the file header is truncated (17 bytes)"},
        {"no signature", patched(valid, 0, {'X', 'Y'}), "not a BMP file (no BM signature)"},
        {"header size 64", file([](TBMPFile& f) { f.HeaderSize = 64; }),
         "info header size 64 is not supported"},
        {"header size 56", file([](TBMPFile& f) { f.HeaderSize = 56; }),
         "info header size 56 is not supported"},
        {"truncated header", Bytes(valid.begin(), valid.begin() + 40),
         "the 40-byte info header is truncated"},
        {"JPEG inside", file([](TBMPFile& f) { f.Compression = 4; }),
         "compression code 4 is not supported"},
        {"alpha bit fields", file([](TBMPFile& f) { f.Compression = 6; }),
         "compression code 6 is not supported"},
        {"2 bits", file([](TBMPFile& f) { f.Bits = 2; }), "2 bits per pixel are not supported"},
        {"0 bits", file([](TBMPFile& f) { f.Bits = 0; }), "0 bits per pixel are not supported"},
        {"RLE8 at 4 bits", file([](TBMPFile& f) {
             f.Bits = 4;
             f.Compression = 1;
         }),
         "compression RLE8 does not fit 4 bits per pixel"},
        {"bit fields at 24 bits", file([](TBMPFile& f) { f.Compression = 3; }),
         "compression BI_BITFIELDS does not fit 24 bits per pixel"},
        {"zero width", file([](TBMPFile& f) { f.Width = 0; }), "the picture size 0 x 2 is empty"},
        {"negative width", file([](TBMPFile& f) { f.Width = -3; }),
         "the picture size -3 x 2 is empty"},
        {"zero height", file([](TBMPFile& f) { f.Height = 0; }), "the picture size 2 x 0 is empty"},
        {"too wide", file([](TBMPFile& f) { f.Width = 65536; }),
         "the picture size 65536 x 2 exceeds the largest bitmap of 65535 x 65535 pixels"},
        {"too high top-down", file([](TBMPFile& f) { f.Height = -70000; }),
         "the picture size 2 x 70000 exceeds"},
        {"pixel memory over 1 GiB", file([](TBMPFile& f) {
             // The size passes the 65535 limit, but 65535 × 4 bytes × 65535 rows = 17179344900
             // bytes exceeds the default limit of 1073741824.
             f.Width = 65535;
             f.Height = 65535;
             f.Bits = 32;
         }),
         "the picture size 65535 x 65535 at 32 bits per pixel needs 17179344900 bytes, more than "
         "the limit of 1073741824"},
        {"palette past the end", file([](TBMPFile& f) {
             // The reader expects 256 entries, the message shows, but 10 are written and nothing
             // follows.
             f.Bits = 8;
             f.Palette = GreyRamp(10);
             f.Pixels.clear();
         }),
         "the palette of 256 entries is truncated"},
        {"masks past the end", file([](TBMPFile& f) {
             // BI_BITFIELDS at 16 bits needs three masks; one is given and no bytes follow it.
             f.Bits = 16;
             f.Compression = 3;
             f.Masks = {0x7C00};
             f.Pixels.clear();
         }),
         "the channel masks are truncated"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Loading the valid file first gives the failed load something to keep.
        TBMPReader reader;
        reader.LoadFromBuffer(valid);
        try {
            reader.LoadFromBuffer(c.Data);
            ADD_FAILURE() << "accepted";
        } catch (const swf::ESWFError& e) {
            // rfind with position 0 only matches at the start, so this is a starts-with check.
            EXPECT_EQ(std::string(e.what()).rfind("BMP image: " + c.Message, 0), 0u) << e.what();
        }
        EXPECT_EQ(reader.Width(), 2u) << "a failed load keeps the previous picture";
        EXPECT_EQ(reader.BitCount(), 24);
    }
}

// 100 × 100 at 24 bits has a 300-byte stride and needs 30000 bytes; 1000 is refused and exactly
// 30000 is accepted, so the limit is inclusive.
TEST(BMPReader, PixelLimitIsAdjustable) {
    TBMPFile f;
    f.Width = 100;
    f.Height = 100;
    TBMPReader reader;
    reader.MaxPixelBytes = 1000;
    EXPECT_THROW(reader.LoadFromBuffer(f.Build()), swf::ESWFError);
    reader.MaxPixelBytes = 30000;
    reader.LoadFromBuffer(f.Build());
    EXPECT_EQ(reader.Pixels().size(), 30000u);
}

TEST(BMPReader, LoadsFilesAndNamesThemInErrors) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("parvane-bmp-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto write = [&](const char* name, const Bytes& data) {
        const std::string path = (dir / name).string();
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the reader opens it.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        return path;
    };
    TBMPFile good;
    good.Width = 2;
    // 2 pixels of 3 bytes pad to an 8-byte row.
    good.Pixels = Bytes(8, 0x42);
    const std::string goodPath = write("good.bmp", good.Build());
    TBMPFile bad = good;
    // 7 bits is not a supported depth, so the load must fail after the file was read.
    bad.Bits = 7;
    const std::string badPath = write("bad.bmp", bad.Build());

    TBMPReader reader;
    reader.LoadFromFile(goodPath);
    EXPECT_EQ(reader.Width(), 2u);
    EXPECT_EQ(reader.ScanLine(0)[0], 0x42);
    try {
        reader.LoadFromFile(badPath);
        ADD_FAILURE() << "accepted";
    } catch (const swf::ESWFError& e) {
        // Loading from a file puts the quoted path into the message in place of the plain "BMP
        // image:" prefix.
        EXPECT_EQ(std::string(e.what()),
                  "BMP image \"" + badPath + "\": 7 bits per pixel are not supported");
    }
    try {
        reader.LoadFromFile((dir / "missing.bmp").string());
        ADD_FAILURE() << "accepted";
    } catch (const swf::ESWFError& e) {
        // A file that cannot be opened must still be named in the error.
        EXPECT_NE(std::string(e.what()).find("missing.bmp"), std::string::npos) << e.what();
    }
    std::filesystem::remove_all(dir);
}

} // namespace
