/*
 * Tests how TFlashMovie writes fonts and texts. AddFont and AddText gather each text's characters
 * into its font, and writing emits a DefineFont2 with a sorted code table and glyph shapes, then a
 * DefineText whose records index into that table. Shapes are checked point for point against the
 * outlines TFontService gives, and advances and baselines against its metrics scaled by EmToTwips.
 * Further tests cover matrices for far positions, records split for long text, charsets mapped to
 * language codes and encodings, code points beyond 16 bits, and UTF-8 conversion.
 */
#include "WrittenMovie.h"
#include "flash/FlashFont.h"
#include "flash/FlashMovie.h"
#include "flash/FontService.h"
#include "swf/SWFFonts.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace flash {
namespace {

using namespace writtenmovie;
using Point = std::pair<int64_t, int64_t>;

// SWF tag codes as they appear in the written file.
constexpr uint16_t DefineText = 11, DefineText2 = 33, DefineFont2 = 48, End = 0;
const swf::TWinRect TextRect{10, 20, 200, 60}; // twips (200, 400)-(4000, 1200)

// The height goes in negated; for 24 pixels, HelloInA24PixelFont checks a font size of 480 twips.
TLogFont Font(const char* name, int32_t heightPixels, uint8_t charset = AnsiCharset) {
    return TLogFont{name, -heightPixels, false, false, charset};
}

// Appends p unless it repeats the last point.
void AddPoint(std::vector<Point>& points, Point p) {
    // Dropping repeats lets a Close that returns to a point already reached, or a style change
    // that does not move the pen, compare equal in both lists.
    if (points.empty() || points.back() != p)
        points.push_back(p);
}

// The on-curve points of the service's outline, Y turned downwards.
std::vector<Point> OutlinePoints(const TGlyphOutline& outline) {
    std::vector<Point> points;
    Point start;
    for (const TGlyphPenCommand& c : outline.Commands) {
        switch (c.Kind) {
        case TGlyphPenKind::MoveTo:
            // SWF shapes have Y growing downward, so the service's Y is negated.
            start = {c.X, -c.Y};
            AddPoint(points, start);
            break;
        case TGlyphPenKind::LineTo:
        // Only a curve's end point lies on the curve; its control point is left out here and in
        // RecordPoints.
        case TGlyphPenKind::CurveTo:
            AddPoint(points, {c.X, -c.Y});
            break;
        case TGlyphPenKind::Close:
            // Close returns to the contour's start, which AddPoint drops when the last edge
            // already ended there.
            AddPoint(points, start);
            break;
        }
    }
    return points;
}

// The on-curve points the glyph's records reach.
std::vector<Point> RecordPoints(const swf::TSWFShapeRecordList& records) {
    std::vector<Point> points;
    Point pen{0, 0};
    for (const auto& record : records) {
        switch (record->RecordKind()) {
        case swf::TShapeRecordKind::StyleChange: {
            const auto& s = static_cast<const swf::TSWFStyleChangeRecord&>(*record);
            // A move in a style change is absolute from the glyph origin, not a delta from the
            // pen.
            if (s.StateMoveTo)
                pen = {s.MoveDeltaX, s.MoveDeltaY};
            break;
        }
        case swf::TShapeRecordKind::StraightEdge: {
            const auto& e = static_cast<const swf::TSWFStraightEdgeRecord&>(*record);
            pen = {pen.first + e.DeltaX, pen.second + e.DeltaY};
            break;
        }
        case swf::TShapeRecordKind::CurvedEdge: {
            const auto& c = static_cast<const swf::TSWFCurvedEdgeRecord&>(*record);
            // A curved edge's anchor lies at control delta plus anchor delta from the pen.
            pen = {pen.first + c.ControlDeltaX + c.AnchorDeltaX,
                   pen.second + c.ControlDeltaY + c.AnchorDeltaY};
            break;
        }
        case swf::TShapeRecordKind::End:
            // End adds no point; continue skips the AddPoint after the switch.
            continue;
        }
        // A style change without a move adds the current pen again, which AddPoint drops.
        AddPoint(points, pen);
    }
    return points;
}

size_t EdgeCount(const swf::TSWFShapeRecordList& records) {
    // Only straight and curved edges draw, so a glyph with a count of 0 is empty.
    return size_t(std::count_if(records.begin(), records.end(), [](const auto& r) {
        return r->RecordKind() == swf::TShapeRecordKind::StraightEdge ||
               r->RecordKind() == swf::TShapeRecordKind::CurvedEdge;
    }));
}

// Em units at a text height in twips, rounded half to even.
int32_t EmToTwips(int32_t units, int32_t height) {
    // std::nearbyint follows the current rounding mode, round half to even by default.
    return int32_t(std::nearbyint(units * double(height) / FontEmSize));
}

std::vector<uint16_t> GlyphIndices(const swf::TSWFTextRecord& record) {
    std::vector<uint16_t> indices;
    for (const auto& entry : record.GlyphEntries)
        indices.push_back(entry.GlyphIndex);
    return indices;
}

TEST(FlashText, HelloInA24PixelFont) {
    auto movie = PixelMovie();
    TFlashFont& font = movie->AddFont(Font("Arial", 24), true);
    const uint32_t color = swf::MakeSWFRGBA(0x10, 0x20, 0x30, 255);
    TFlashText& text = movie->AddText(U"Hello", color, font, TextRect);
    EXPECT_TRUE(font.UsedByText());
    // 24 pixels at 20 twips each.
    EXPECT_EQ(font.Size(), 480);
    EXPECT_EQ(text.TextHeight(), 480);
    swf::TSWFFile file = Written(*movie);
    ASSERT_EQ(Codes(file), (std::vector<uint16_t>{DefineFont2, DefineText, End}));

    auto fontTag = ReadTag<swf::TSWFDefineFont2>(file, 0);
    ASSERT_TRUE(fontTag);
    EXPECT_EQ(fontTag->FontId, 1);
    EXPECT_EQ(fontTag->FontName, "Arial");
    // Wide codes are written even for ANSI text.
    EXPECT_TRUE(fontTag->FontFlagsWideCodes);
    EXPECT_TRUE(fontTag->FontFlagsANSI);
    EXPECT_FALSE(fontTag->FontFlagsShiftJIS || fontTag->FontFlagsBold || fontTag->FontFlagsItalic ||
                 fontTag->FontFlagsHasLayout);
    EXPECT_EQ(fontTag->LanguageCode, 0);
    // Each distinct character appears once, sorted by code: 'H' (72) comes before 'e', 'l' and
    // 'o'.
    EXPECT_EQ(fontTag->CodeTable, (std::vector<uint16_t>{'H', 'e', 'l', 'o'}));
    ASSERT_EQ(fontTag->GlyphCount(), 4u);
    const TFontRequest arial{"Arial", false, false};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(char(fontTag->CodeTable[i]));
        TGlyphOutline outline = TFontService::Shared().Glyph(arial, fontTag->CodeTable[i]);
        // Each glyph's on-curve points match the service's outline for the same code.
        EXPECT_EQ(RecordPoints(fontTag->Glyph(i)), OutlinePoints(outline));
    }

    auto textTag = ReadTag<swf::TSWFDefineText>(file, 1);
    ASSERT_TRUE(textTag);
    // The font takes id 1 and the text id 2.
    EXPECT_EQ(textTag->TextId, 2);
    // TRectRec order is Xmin, Xmax, Ymin, Ymax, each one the pixel rect times 20.
    EXPECT_EQ(textTag->TextBounds.Rec(), (swf::TRectRec{200, 4000, 400, 1200}));
    ASSERT_EQ(textTag->TextRecords.size(), 1u);
    const swf::TSWFTextRecord& record = *textTag->TextRecords[0];
    EXPECT_EQ(record.FontId(), 1);
    EXPECT_EQ(record.TextHeight(), 480);
    EXPECT_EQ(record.TextColor().RGBA(), color);
    EXPECT_EQ(record.XOffset(), 200);
    int32_t ascent = TFontService::Shared().Metrics(arial).Ascent;
    // The baseline is the rect's top plus the ascent scaled to 480 twips.
    EXPECT_EQ(record.YOffset(), 400 + EmToTwips(ascent, 480));
    // Indices point into the code table, so both l's share index 2.
    EXPECT_EQ(GlyphIndices(record), (std::vector<uint16_t>{0, 1, 2, 2, 3}));
    const char32_t hello[] = U"Hello";
    for (size_t i = 0; i < 5; ++i) {
        int32_t advance = TFontService::Shared().Glyph(arial, hello[i]).Advance;
        // Each advance is the glyph's em advance scaled to the text height.
        EXPECT_EQ(record.GlyphEntries[i].GlyphAdvance, EmToTwips(advance, 480)) << i;
    }
}

// A record's offsets hold 16 bits (1638 pixels): a text further out on a
// wide or tall stage is moved along that axis by its matrix, while one that
// fits is written as it always was.
TEST(FlashText, TextBeyondTheRecordsReachIsMovedByItsMatrix) {
    constexpr int32_t Height = 240; // twips, a 12-pixel font
    const int32_t ascent =
        EmToTwips(TFontService::Shared().Metrics({"Arial", false, false}).Ascent, Height);
    struct TCase {
        const char* Name;
        swf::TWinRect Rect; // pixels
        int32_t MoveX, MoveY;
    };
    // The reach is 32767 twips. 1858 pixels = 37160 twips lies right of it, so the matrix takes
    // all of it and the x offset is 0; -1700 pixels = -34000 lies below -32768. Vertically, the
    // matrix takes the top plus the ascent, so YOffset becomes 0.
    const TCase cases[] = {
        {"fits", {10, 20, 200, 60}, 0, 0},
        {"right of the reach", {1858, 20, 1900, 60}, 37160, 0},
        {"below the reach", {10, 1880, 200, 1910}, 0, 37600 + ascent},
        {"far out both ways", {3000, 2000, 3100, 2040}, 60000, 40000 + ascent},
        {"left of the reach", {-1700, 20, 10, 60}, -34000, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto movie = PixelMovie();
        TFlashFont& font = movie->AddFont(Font("Arial", 12), true);
        movie->AddText(U"Hi", 0xFF000000, font, c.Rect);
        swf::TSWFFile file = Written(*movie);
        auto textTag = ReadTag<swf::TSWFDefineText>(file, 1);
        ASSERT_TRUE(textTag);
        // The bounds keep the text's place on the stage; only the record offsets are relative to
        // the matrix.
        EXPECT_EQ(textTag->TextBounds.Rec(), (swf::TRectRec{c.Rect.Left * 20, c.Rect.Right * 20,
                                                            c.Rect.Top * 20, c.Rect.Bottom * 20}));
        const swf::TMatrixRec& matrix = textTag->TextMatrix.GetRec();
        // The matrix only translates.
        EXPECT_FALSE(matrix.HasScale || matrix.HasRotate);
        EXPECT_EQ(matrix.TranslateX, c.MoveX);
        EXPECT_EQ(matrix.TranslateY, c.MoveY);
        const swf::TSWFTextRecord& record = *textTag->TextRecords.at(0);
        // A record may omit its XOffset, and a reader then starts at 0.
        const int32_t x = record.HasXOffset() ? record.XOffset() : 0;
        ASSERT_TRUE(record.HasYOffset());
        // The first glyph lands at the bounds' left edge, on the baseline.
        EXPECT_EQ(matrix.TranslateX + x, c.Rect.Left * 20);
        EXPECT_EQ(matrix.TranslateY + record.YOffset(), c.Rect.Top * 20 + ascent);
    }
}

TEST(FlashText, TextsShareTheFontsCharacters) {
    // A version 5 movie: wide characters need version 6.
    TFlashMovie movie(0, 0, 4000, 4000, 12, true);
    TFlashFont& font = movie.AddFont(Font("Arial", 12), true);
    movie.AddText(U"Hello", 0xFF000000, font, TextRect);
    // The version rises at AddText, before any writing.
    EXPECT_EQ(movie.Version(), 6);
    TFlashText& second = movie.AddText(U"Help", 0xFF000000, font, TextRect);
    second.LetterSpacing = 7;
    swf::TSWFFile file = Written(movie);
    auto fontTag = ReadTag<swf::TSWFDefineFont2>(file, 0);
    ASSERT_TRUE(fontTag);
    // The second text adds only 'p' (112), which sorts after 'o' (111), so the existing characters
    // keep their indices.
    EXPECT_EQ(fontTag->CodeTable, (std::vector<uint16_t>{'H', 'e', 'l', 'o', 'p'}));
    auto textTag = ReadTag<swf::TSWFDefineText>(file, 2);
    ASSERT_TRUE(textTag);
    const swf::TSWFTextRecord& record = *textTag->TextRecords.at(0);
    // 'H', 'e' and 'l' reuse 0 to 2, and 'p' takes 4.
    EXPECT_EQ(GlyphIndices(record), (std::vector<uint16_t>{0, 1, 2, 4}));
    int32_t advance =
        TFontService::Shared().Glyph(TFontRequest{"Arial", false, false}, U'p').Advance;
    // LetterSpacing adds 7 twips to the advance; 240 twips is the 12-pixel height.
    EXPECT_EQ(record.GlyphEntries[3].GlyphAdvance, EmToTwips(advance, 240) + 7);
}

TEST(FlashText, SpaceHasAnEmptyGlyphAndAnAdvance) {
    auto movie = PixelMovie();
    TFlashFont& font = movie->AddFont(Font("Arial", 24), false);
    movie->AddText(U"a b", 0xFF000000, font, TextRect);
    swf::TSWFFile file = Written(*movie);
    auto fontTag = ReadTag<swf::TSWFDefineFont2>(file, 0);
    ASSERT_TRUE(fontTag);
    // The space (32) sorts first.
    ASSERT_EQ(fontTag->CodeTable, (std::vector<uint16_t>{' ', 'a', 'b'}));
    // The space glyph has no edges, while a letter's glyph has some.
    EXPECT_EQ(EdgeCount(fontTag->Glyph(0)), 0u);
    EXPECT_GT(EdgeCount(fontTag->Glyph(1)), 0u);
    auto textTag = ReadTag<swf::TSWFDefineText>(file, 1);
    ASSERT_TRUE(textTag);
    const swf::TSWFTextRecord& record = *textTag->TextRecords.at(0);
    EXPECT_EQ(GlyphIndices(record), (std::vector<uint16_t>{1, 0, 2}));
    // The empty glyph still gives the space a positive advance.
    EXPECT_GT(record.GlyphEntries[1].GlyphAdvance, 0);
}

TEST(FlashText, AlphaChoosesTheTag) {
    // Full alpha writes DefineText, and any other alpha, 0 included, writes DefineText2; the color
    // reads back unchanged either way.
    const std::pair<uint8_t, uint16_t> cases[] = {
        {255, DefineText}, {128, DefineText2}, {0, DefineText2}};
    for (auto [alpha, code] : cases) {
        SCOPED_TRACE(int(alpha));
        auto movie = PixelMovie();
        TFlashFont& font = movie->AddFont(Font("Arial", 24), true);
        const uint32_t color = swf::MakeSWFRGBA(1, 2, 3, alpha);
        TFlashText& text = movie->AddText(U"x", color, font, TextRect);
        // MinVersion is 3 whichever tag is chosen.
        EXPECT_EQ(text.MinVersion(), 3);
        swf::TSWFFile file = Written(*movie);
        ASSERT_EQ(file.Tags.at(1).Code, code);
        // ReadTag reads DefineText2 into the same class.
        auto textTag = ReadTag<swf::TSWFDefineText>(file, 1);
        ASSERT_TRUE(textTag);
        EXPECT_EQ(textTag->TextRecords.at(0)->TextColor().RGBA(), color);
    }
}

TEST(FlashText, EmptyTextWritesNoTag) {
    auto movie = PixelMovie();
    TFlashFont& font = movie->AddFont(Font("Arial", 24), true);
    TFlashText& text = movie->AddText(U"", 0xFF000000, font, TextRect);
    // The empty text still takes character id 2 but writes no tag.
    EXPECT_EQ(text.CharacterId(), 2);
    swf::TSWFFile file = Written(*movie);
    ASSERT_EQ(Codes(file), (std::vector<uint16_t>{DefineFont2, End}));
    auto fontTag = ReadTag<swf::TSWFDefineFont2>(file, 0);
    ASSERT_TRUE(fontTag);
    // No text put characters into the font, so it has no glyphs and does not go wide.
    EXPECT_EQ(fontTag->GlyphCount(), 0u);
    EXPECT_FALSE(font.WideMode());
}

TEST(FlashFont, CharsetsSetLanguageAndEncoding) {
    struct Case {
        uint8_t Charset;
        uint8_t Language;
        TFontEncoding Encoding;
    };
    // Each case starts from the encoding the one before left.
    const Case cases[] = {
        {AnsiCharset, 0, TFontEncoding::ANSI},
        {DefaultCharset, 0, TFontEncoding::Unicode},
        {HangulCharset, 3, TFontEncoding::Unicode},
        {SymbolCharset, 0, TFontEncoding::ANSI},
        {GB2312Charset, 4, TFontEncoding::ANSI},
        {ShiftJisCharset, 2, TFontEncoding::ShiftJIS},
        {ChineseBig5Charset, 5, TFontEncoding::ShiftJIS},
        {204, 64, TFontEncoding::Unicode},
    };
    // One font carries through all rows: the GB2312 row expects the ANSI encoding of the Symbol
    // row before it, and the Big5 row the ShiftJIS of the row before it.
    TFlashFont font("Arial", false, false, 480, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Charset));
        font.SetCharset(c.Charset);
        EXPECT_EQ(font.LanguageCode(), c.Language);
        EXPECT_EQ(font.Encoding(), c.Encoding);
    }
}

TEST(FlashFont, OtherScriptsGetTheirGlyphs) {
    struct Case {
        const char* Name;
        const char* Face;
        uint8_t Charset;
        std::u32string Text;
        uint8_t Language;
        bool ShiftJIS;
    };
    const Case cases[] = {
        {"Cyrillic", "DejaVu Sans", 204, U"Привет", 64, false},
        {"Japanese", "VL Gothic", ShiftJisCharset, U"日本語の日本", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The face must resolve to itself, so a fallback family fails here rather than in the
        // glyph checks.
        ASSERT_EQ(TFontService::Shared().Describe(TFontRequest{c.Face, false, false}).Family,
                  c.Face);
        auto movie = PixelMovie();
        TFlashFont& font = movie->AddFont(Font(c.Face, 20, c.Charset), true);
        movie->AddText(c.Text, 0xFF000000, font, TextRect);
        swf::TSWFFile file = Written(*movie);
        auto fontTag = ReadTag<swf::TSWFDefineFont2>(file, 0);
        ASSERT_TRUE(fontTag);
        EXPECT_EQ(fontTag->LanguageCode, c.Language);
        EXPECT_EQ(fontTag->FontFlagsShiftJIS, c.ShiftJIS);
        // These charsets clear the ANSI flag, and only ShiftJisCharset sets the ShiftJIS one.
        EXPECT_FALSE(fontTag->FontFlagsANSI);
        EXPECT_TRUE(fontTag->FontFlagsWideCodes);
        std::u32string codes = c.Text;
        std::sort(codes.begin(), codes.end());
        codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
        // The code table is the text's distinct code points in sorted order.
        EXPECT_EQ(fontTag->CodeTable, std::vector<uint16_t>(codes.begin(), codes.end()));
        for (size_t i = 0; i < fontTag->GlyphCount(); ++i)
            EXPECT_GT(EdgeCount(fontTag->Glyph(i)), 3u) << i;
    }
}

TEST(FlashFont, CodesBeyond16BitsAreWrittenAsTheReplacementCharacter) {
    auto movie = PixelMovie();
    TFlashFont& font = movie->AddFont(Font("DejaVu Sans", 20), true);
    // U+1F600 needs more than 16 bits.
    movie->AddText(U"a\U0001F600", 0xFF000000, font, TextRect);
    swf::TSWFFile file = Written(*movie);
    auto fontTag = ReadTag<swf::TSWFDefineFont2>(file, 0);
    ASSERT_TRUE(fontTag);
    // It becomes 0xFFFD, which sorts after 'a'.
    EXPECT_EQ(fontTag->CodeTable, (std::vector<uint16_t>{'a', 0xFFFD}));
    auto textTag = ReadTag<swf::TSWFDefineText>(file, 1);
    ASSERT_TRUE(textTag);
    EXPECT_EQ(GlyphIndices(*textTag->TextRecords.at(0)), (std::vector<uint16_t>{0, 1}));
}

TEST(FlashText, TextOver255CharactersIsWrittenCompletely) {
    auto movie = PixelMovie();
    // A small font keeps the line's offsets within 16 bits.
    TFlashFont& font = movie->AddFont(Font("Arial", 2), true);
    std::u32string longText;
    // 600 characters cycling from 'a' to 'j', so glyph i has index i % 10.
    for (int i = 0; i < 600; ++i)
        longText += char32_t(U'a' + i % 10);
    movie->AddText(longText, 0xFF000000, font, TextRect);
    swf::TSWFFile file = Written(*movie);
    auto textTag = ReadTag<swf::TSWFDefineText>(file, 1);
    ASSERT_TRUE(textTag);
    std::vector<uint16_t> indices;
    // The text is split across several records, and joined together their glyphs give the full
    // text in order.
    for (const auto& record : textTag->TextRecords) {
        auto part = GlyphIndices(*record);
        indices.insert(indices.end(), part.begin(), part.end());
    }
    ASSERT_EQ(indices.size(), 600u);
    for (size_t i = 0; i < indices.size(); ++i)
        ASSERT_EQ(indices[i], i % 10) << i;
    // Each later part starts where the one before ended.
    ASSERT_GE(textTag->TextRecords.size(), 3u);
    // The first record starts at the rect's left edge, 200 twips; adding its advances gives the
    // second record's XOffset.
    int64_t x = 200;
    for (const auto& entry : textTag->TextRecords[0]->GlyphEntries)
        x += entry.GlyphAdvance;
    EXPECT_EQ(textTag->TextRecords[1]->XOffset(), x);
}

// A line longer than the 16-bit offsets reach: a later part whose start lies
// beyond it says no XOffset, and the pen, carried on as readers do, puts
// every glyph where its advances say.
TEST(FlashText, LongLineBeyondTheOffsetsReachIsWrittenCompletely) {
    auto movie = PixelMovie();
    TFlashFont& font = movie->AddFont(Font("Arial", 24), true);
    const std::u32string line(600, U'm');
    movie->AddText(line, 0xFF000000, font, TextRect);
    swf::TSWFFile file = Written(*movie);
    auto textTag = ReadTag<swf::TSWFDefineText>(file, 1);
    ASSERT_TRUE(textTag);
    const int32_t advance =
        EmToTwips(TFontService::Shared().Glyph({"Arial", false, false}, U'm').Advance, 480);
    // At 480 twips, 255 advances of 'm' plus the 200-twip start exceed 32767, so the second record
    // cannot state where it starts.
    ASSERT_GT(int64_t(advance) * 255 + 200, 32767) << "the second part must start beyond";
    int64_t pen = 0;
    size_t glyphs = 0, unsaid = 0;
    for (const auto& record : textTag->TextRecords) {
        // As a reader does it: a stated XOffset sets the pen, and otherwise the pen carries on
        // from the last glyph.
        if (record->HasXOffset())
            pen = record->XOffset();
        else
            ++unsaid;
        for (const auto& entry : record->GlyphEntries) {
            // Glyph n sits at 200 + n * advance, whichever record it falls in.
            ASSERT_EQ(pen, 200 + int64_t(glyphs) * advance) << glyphs;
            pen += entry.GlyphAdvance;
            ++glyphs;
        }
    }
    EXPECT_EQ(glyphs, line.size());
    // Only the first record states an XOffset.
    EXPECT_EQ(unsaid, textTag->TextRecords.size() - 1);
}

TEST(FlashText, AnsiCodePageIsUtf8) {
    // Valid UTF-8 is decoded as UTF-8.
    EXPECT_EQ(Utf8ToCodePoints("Gr\xC3\xBC\xC3\x9F"
                               "e"),
              U"Grüße");
    // Not UTF-8: Windows-1252.
    EXPECT_EQ(Utf8ToCodePoints("\xE9t\xE9 \x80"), U"été €");
    // Encoding back to UTF-8 uses one to four bytes per code point.
    EXPECT_EQ(CodePointsToUtf8(U"a\u00FC\u20AC\U0001F600"),
              "a\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80");
    // A lone surrogate and a value above U+10FFFF each become U+FFFD.
    EXPECT_EQ(CodePointsToUtf8(std::u32string{char32_t(0xD800), char32_t(0x110000)}),
              "\xEF\xBF\xBD\xEF\xBF\xBD");

    auto movie = PixelMovie();
    TFlashFont& font = movie->AddFont(Font("Arial", 24), true);
    // The char overload decodes its text as UTF-8.
    TFlashText& text = movie->AddText("Gr\xC3\xBC\xC3\x9F"
                                      "e",
                                      0xFF000000, font, TextRect);
    EXPECT_EQ(text.Text(), U"Grüße");
    // AnsiText keeps the bytes as they were given.
    EXPECT_EQ(text.AnsiText(), "Gr\xC3\xBC\xC3\x9F"
                               "e");
    // The ANSI pass adds nothing the wide pass did not.
    EXPECT_EQ(font.Chars().size(), 5u);
}

} // namespace
} // namespace flash
