/*
 * Checks how the font and text definition tags (DefineFont, DefineFont2, DefineText, DefineText2,
 * DefineEditText) are written and read, both against hand-built body bytes and against bad input.
 * Each FontTagCase builds a tag with Make. The parameterised suite hands that tag, its expected
 * body and its read-back object to the round-trip helper, then feeds every shorter prefix of the
 * body to the reader and expects ESWFError unless that length is listed as complete. The plain
 * tests cover offset widening at 65536, splitting text records over 255 glyphs, refusing values
 * too big for their fields, hostile and random bodies, Assign, Describe and the tag factory.
 */
#include "ShapeTestData.h"
#include "TagRoundTrip.h"
#include "TestData.h"
#include "swf/SWFError.h"
#include "swf/SWFFonts.h"
#include "swf/SWFTagFactory.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <typeinfo>

namespace swf {
namespace {

using testdata::Bytes;
using testdata::Change;
using testdata::Edge;
using testdata::End;
using testdata::Records;
using testdata::WriteBody;

// One vector of the parameterised suite: Code is the tag code given to the reader, Version is the
// SWF version used for the round trip and for every truncated read, and Make builds the object
// whose written body must equal Expected byte for byte.
struct FontTagCase {
    std::string Name;
    uint16_t Code;
    uint8_t Version;
    std::function<std::unique_ptr<TSWFObject>()> Make;
    // What reading the bytes gives; empty when that is Make itself.
    std::function<std::unique_ptr<TSWFObject>()> ReadBack;
    Bytes Expected;
    // Shorter bodies that are complete tags of their own.
    std::set<size_t> CompletePrefixes = {};
};
// Lets gtest print a failing parameter by its case name instead of dumping the struct.
void PrintTo(const FontTagCase& c, std::ostream* os) {
    *os << c.Name;
}

// Builds a glyph-less DefineFont2 with the given id and name; version 6 is the default, and from
// that version the name is written as UTF-8, while the version 5 vector keeps it single-byte.
std::unique_ptr<TSWFDefineFont2> Font2(uint16_t id, std::string name, uint8_t version = 6) {
    auto font = std::make_unique<TSWFDefineFont2>(version);
    font->FontId = id;
    font->FontName = std::move(name);
    return font;
}

// The argument lets one function serve as both Make (true) and ReadBack (false) of the first
// vector: what comes back has the ANSI flag exactly where layout was not kept.
std::unique_ptr<TSWFObject> FontWithoutGlyphs(bool layoutRequested) {
    auto font = Font2(1, "Arial");
    font->FontFlagsHasLayout = layoutRequested;
    font->FontFlagsANSI = !layoutRequested;
    return font;
}

// One glyph with every layout table holding one entry (code, advance, bounds, kerning pair), so
// each per-glyph table length matches the glyph count; it is also the base of FontTagCases[3], the
// Assign tests and Describe.
std::unique_ptr<TSWFDefineFont2> FontWithLayout() {
    auto font = Font2(2, "A");
    font->FontFlagsHasLayout = true;
    font->FontFlagsWideCodes = true;
    font->FontFlagsBold = true;
    font->LanguageCode = 1;
    // AddGlyph appends a glyph and returns its record list, which is filled here by assignment.
    font->AddGlyph() = testdata::GlyphOutline();
    font->CodeTable = {'A'};
    font->FontAscent = 900;
    font->FontDescent = 200;
    font->AdvanceTable = {500};
    font->BoundsTable.resize(1);
    font->KerningTable = {{'A', 'V', -30}};
    return font;
}

// Two glyphs of only an end record with codes below 256, so each code fits in one byte; the empty
// name gives a zero length byte.
std::unique_ptr<TSWFObject> FontWithNarrowCodes() {
    auto font = Font2(4, "");
    font->FontFlagsANSI = true;
    font->AddGlyph() = Records(End());
    font->AddGlyph() = Records(End());
    font->CodeTable = {' ', 'A'};
    return font;
}

// Builds a DefineText, or a DefineText2 when text2 is set, behind the base pointer; glyphBits and
// advanceBits fix the width of every glyph index and advance in its records, and a value that does
// not fit is refused on write.
std::unique_ptr<TSWFDefineText> Text(bool text2, uint16_t id, uint8_t glyphBits,
                                     uint8_t advanceBits) {
    std::unique_ptr<TSWFDefineText> text;
    if (text2)
        text = std::make_unique<TSWFDefineText2>();
    else
        text = std::make_unique<TSWFDefineText>();
    text->TextId = id;
    text->GlyphBits = glyphBits;
    text->AdvanceBits = advanceBits;
    return text;
}

std::unique_ptr<TSWFDefineText> TextWithAllStyles() {
    // No glyph entries follow, so GlyphBits and AdvanceBits of 0 are enough; the one record sets
    // every style at once (font, colour, both offsets, height).
    auto text = Text(false, 1, 0, 0);
    // The four values are Xmin, Xmax, Ymin and Ymax in that order, as the Describe test shows.
    text->TextBounds = MakeSWFRect({20, 40, 60, 80});
    auto rec = std::make_unique<TSWFTextRecord>();
    rec->SetFontId(1);
    rec->TextColor().SetRGBA(MakeSWFRGBA(0x10, 0x20, 0x30, 0xFF));
    rec->SetXOffset(-40);
    rec->SetYOffset(300);
    rec->SetTextHeight(480);
    text->TextRecords.push_back(std::move(rec));
    return text;
}

// clang-format off
const std::vector<FontTagCase> FontTagCases = {
    // Without glyphs the ANSI flag is written and the layout is not; the one
    // offset entry (the code table's) is 2.
    {"DefineFont2WithoutGlyphs",
     48,
     6,
     [] { return FontWithoutGlyphs(true); },
     [] { return FontWithoutGlyphs(false); },
     {0x01, 0x00, 0x10, 0x00, 0x05, 'A', 'r', 'i', 'a', 'l', 0x00, 0x00, 0x02, 0x00},
     {12}},
    // From version 6 the name is UTF-8 and its length counts the UTF-8 bytes.
    {"DefineFont2NameAsUTF8",
     48,
     6,
     [] { return Font2(1, "Caf\xE9"); },
     [] {
         // Reading gives the converted name and the ANSI flag (the 0x10 flags byte also seen in
         // the first vector), neither of which Make set.
         auto font = Font2(1, "Caf\xC3\xA9");
         font->FontFlagsANSI = true;
         return font;
     },
     {0x01, 0x00, 0x10, 0x00, 0x05, 'C', 'a', 'f', 0xC3, 0xA9, 0x00, 0x00, 0x02, 0x00},
     {12}},
    {"DefineFont2NameBeforeVersion6",
     48,
     5,
     [] {
         // Before version 6 the name bytes are written as they are, so the length is 4 and
         // ReadBack is empty: the object reads back unchanged.
         auto font = Font2(1, "Caf\xE9", 5);
         font->FontFlagsANSI = true;
         return font;
     },
     {},
     {0x01, 0x00, 0x10, 0x00, 0x04, 'C', 'a', 'f', 0xE9, 0x00, 0x00, 0x02, 0x00},
     {11}},
    // Flags 1000 0101 (layout, wide codes, bold), language 1, name "A"; offsets
    // 4 and 10; the glyph; code 'A' as a word; ascent 900, descent 200, leading
    // 0; advance 500; the empty bounds RECT 00; one kerning pair A V -30.
    {"DefineFont2OneGlyphWithLayout",
     48,
     6,
     FontWithLayout,
     {},
     {0x02, 0x00, 0x85, 0x01, 0x01, 'A', 0x01, 0x00, 0x04, 0x00, 0x0A, 0x00, 0x10,
      0x34, 0x8B, 0xBD, 0x1B, 0x00, 'A', 0x00, 0x84, 0x03, 0xC8, 0x00, 0x00, 0x00,
      0xF4, 0x01, 0x00, 0x01, 0x00, 'A', 0x00, 'V',  0x00, 0xE2, 0xFF}},
    // Two glyphs of only an end record; one-byte codes; an empty name.
    {"DefineFont2NarrowCodes",
     48,
     6,
     FontWithNarrowCodes,
     {},
     {0x04, 0x00, 0x10, 0x00, 0x00, 0x02, 0x00, 0x06, 0x00, 0x08, 0x00, 0x0A, 0x00, 0x10, 0x00,
      0x10, 0x00, ' ', 'A'}},
    {"DefineFont",
     10,
     6,
     [] {
         // DefineFont has just the id, the offset table and the glyphs; with one glyph, the single
         // offset 2 is the table's own size.
         auto font = std::make_unique<TSWFDefineFont>();
         font->FontId = 3;
         font->AddGlyph() = testdata::GlyphOutline();
         return font;
     },
     {},
     {0x03, 0x00, 0x02, 0x00, 0x10, 0x34, 0x8B, 0xBD, 0x1B, 0x00},
     // The id alone is a font without glyphs; a table whose glyph is empty too.
     {2, 4}},
    // Matrix TranslateXMinus20; GlyphBits 2, AdvanceBits 9; a record without
    // style changes (0x80) of three entries: 1 200, 2 -100, 3 255 in 33 bits.
    {"DefineTextThreeGlyphsIn33Bits",
     11,
     6,
     [] {
         auto text = Text(false, 5, 2, 9);
         // MatrixCases[1] is the shared matrix the comment above calls TranslateXMinus20.
         text->TextMatrix.SetRec(testdata::MatrixCases[1].Matrix);
         auto rec = std::make_unique<TSWFTextRecord>();
         // Entries are {advance, index}; 255 is the largest advance that 9 signed bits hold, and
         // the 33 bits pad out to five bytes before the closing 0x00.
         rec->GlyphEntries = {{200, 1}, {-100, 2}, {255, 3}};
         text->TextRecords.push_back(std::move(rec));
         return text;
     },
     {},
     {0x05, 0x00, 0x00, 0x0D, 0x60, 0x00, 0x02, 0x09, 0x80, 0x03, 0x59, 0x16, 0x73, 0x7F, 0x80,
      0x00}},
    // Bounds (20, 40, 60, 80) in 8 bits; flags 0x8F; font 1, RGB colour,
    // XOffset -40, YOffset 300, height 480, no glyphs.
    {"DefineTextRecordWithAllStyles",
     11,
     6,
     TextWithAllStyles,
     {},
     {0x01, 0x00, 0x40, 0xA1, 0x41, 0xE2, 0x80, 0x00, 0x00, 0x00, 0x8F, 0x01, 0x00, 0x10, 0x20,
      0x30, 0xD8, 0xFF, 0x2C, 0x01, 0xE0, 0x01, 0x00, 0x00}},
    // Flags 0x84 and an RGBA colour; one entry 0 10 in 1 + 5 bits.
    {"DefineText2TranslucentColour",
     33,
     6,
     [] {
         // GlyphBits 1 holds index 0 and AdvanceBits 5 holds 10 (signed range -16..15), so the
         // entry takes 6 bits.
         auto text = Text(true, 6, 1, 5);
         auto rec = std::make_unique<TSWFTextRecord>();
         rec->TextColor().SetRGBA(MakeSWFRGBA(0x10, 0x20, 0x30, 0x80));
         rec->GlyphEntries = {{10, 0}};
         text->TextRecords.push_back(std::move(rec));
         return text;
     },
     {},
     {0x06, 0x00, 0x00, 0x00, 0x01, 0x05, 0x84, 0x10, 0x20, 0x30, 0x80, 0x01, 0x28, 0x00}},
    // Flags 1000 1101 and 0010 0010 (text, read-only, colour, font; layout,
    // HTML); font 2 of 240; black; align 1, leading -2; "v"; "é" as UTF-8.
    {"DefineEditText",
     37,
     6,
     [] {
         auto edit = std::make_unique<TSWFDefineEditText>();
         edit->CharacterId = 9;
         // Each of these flags has its field set below; InitialText is already UTF-8 and appears
         // byte for byte at the end of the body.
         edit->HasText = edit->ReadOnly = edit->HasTextColor = edit->HasFont = true;
         edit->HasLayout = edit->HTML = true;
         edit->FontId = 2;
         edit->FontHeight = 240;
         edit->TextColor = MakeSWFRGBA(0, 0, 0, 0xFF);
         edit->Align = 1;
         edit->Leading = -2;
         edit->VariableName = "v";
         edit->InitialText = "\xC3\xA9";
         return edit;
     },
     {},
     {0x09, 0x00, 0x00, 0x8D, 0x22, 0x02, 0x00, 0xF0, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x01,
      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFE, 0xFF, 'v',  0x00, 0xC3, 0xA9, 0x00}},
};
// clang-format on

class FontTagVectors : public testing::TestWithParam<FontTagCase> {};

TEST_P(FontTagVectors, RoundTrip) {
    const auto& c = GetParam();
    // SameTag is instantiated for the three base classes the cases' tags derive from, so
    // DefineFont2 and DefineText2 objects are compared through them.
    testdata::ExpectRoundTrip(
        testdata::BodyCase(c.Name, c.Code, c.Make,
                           testdata::SameTag<TSWFDefineFont, TSWFDefineText, TSWFDefineEditText>,
                           c.Expected, c.ReadBack, c.Version));
}

// The fields the vectors leave at their defaults.
TEST(FontTags, AssignCopiesEveryField) {
    // 5 differs from the default version 6 given by Font2, so a skipped SWFVersion copy would
    // show.
    constexpr uint8_t OtherVersion = 5;
    // Starting from the layout font and raising the flags and leading that the vectors leave at
    // their defaults makes each such field differ from a fresh target.
    auto font = FontWithLayout();
    font->FontLeading = 40;
    font->FontFlagsItalic = font->FontFlagsShiftJIS = font->FontFlagsSmallText = true;
    font->FontFlagsWideOffsets = true;
    font->SWFVersion = OtherVersion;

    auto text = Text(false, 7, 1, 1);
    text->HasAlpha = true;

    auto edit = std::make_unique<TSWFDefineEditText>(OtherVersion);
    edit->CharacterId = 9;
    edit->Bounds = MakeSWFRect({-20, 400, 10, 200});
    edit->HasText = edit->WordWrap = edit->Multiline = edit->Password = edit->ReadOnly = true;
    edit->HasTextColor = edit->HasMaxLength = edit->HasFont = edit->HasFontClass = true;
    edit->AutoSize = edit->HasLayout = edit->NoSelect = edit->Border = edit->WasStatic = true;
    edit->HTML = edit->UseOutlines = true;
    edit->FontId = 2;
    edit->FontClass = "Serif";
    edit->FontHeight = 240;
    edit->TextColor = MakeSWFRGBA(1, 2, 3, 4);
    edit->MaxLength = 12;
    edit->Align = 2;
    edit->LeftMargin = 5;
    edit->RightMargin = 6;
    edit->Indent = 7;
    edit->Leading = -3;
    edit->VariableName = "v";
    edit->InitialText = "w";

    const auto equal = testdata::SameTag<TSWFDefineFont, TSWFDefineText, TSWFDefineEditText>;
    // Each target is newly made, so any field that Assign leaves out keeps its default and the
    // comparison fails.
    testdata::ExpectAssignCopiesAll(*font, std::make_unique<TSWFDefineFont2>(), equal);
    testdata::ExpectAssignCopiesAll(*text, std::make_unique<TSWFDefineText>(), equal);
    testdata::ExpectAssignCopiesAll(*edit, std::make_unique<TSWFDefineEditText>(), equal);
}

TEST_P(FontTagVectors, EveryTruncationIsAnError) {
    const auto& c = GetParam();
    // Lengths run from 0 to one byte short of the full body; each must throw unless it is listed
    // as a complete tag, and the failing length is streamed into the message.
    for (size_t length = 0; length < c.Expected.size(); ++length) {
        if (c.CompletePrefixes.count(length))
            continue;
        Bytes prefix(c.Expected.begin(), c.Expected.begin() + std::ptrdiff_t(length));
        EXPECT_THROW(testdata::ReadBody(c.Code, prefix, c.Version), ESWFError) << length;
    }
}
// Instances are named after the cases, so case names must be unique and contain only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Vectors, FontTagVectors, testing::ValuesIn(FontTagCases),
                         [](const auto& info) { return info.param.Name; });

// A glyph of k horizontal edges of 100 twips, 16 bits each: with its header
// byte, style change (7 bits) and end record it takes 2k + 3 bytes.
TSWFShapeRecordList LongGlyph(int edges) {
    TSWFShapeRecordList records = Records(Change([](TSWFStyleChangeRecord& r) {
        r.SetLineStyle(0);
        r.SetFillStyle1(1);
    }));
    for (int i = 0; i < edges; ++i)
        records.push_back(Edge(100, 0));
    records.push_back(End());
    return records;
}

TEST(FontTags, OffsetsWidenWhenTheCodeTableOffsetReaches65536) {
    // One glyph of 65531 bytes after a 4-byte table: the code table offset is
    // 65535, still 16 bits.
    auto narrow = Font2(1, "");
    // 32764 edges give 2 * 32764 + 3 = 65531 bytes.
    narrow->AddGlyph() = LongGlyph(32764);
    narrow->CodeTable = {'a'};
    Bytes body = WriteBody(*narrow);
    // id, flags, language, name length, NumGlyphs, then the offsets.
    EXPECT_EQ(body[2], 0x00);
    // With a two-entry table the glyph starts at 4 and the code table at 4 + 65531 = 65535, the
    // largest 16-bit value, written FF FF.
    EXPECT_EQ(Bytes(body.begin() + 7, body.begin() + 11), Bytes({0x04, 0x00, 0xFF, 0xFF}));
    // Nothing changed on write, so the object equals what is read back as it stands.
    EXPECT_TRUE(*narrow == static_cast<TSWFDefineFont&>(*testdata::ReadBody(48, body)));

    // Glyphs of 65527 and 3 bytes after a 6-byte table reach 65536: the table
    // takes 32-bit offsets 12, 65539 and 65542 and the flag is written.
    auto wide = Font2(1, "");
    // 2 * 32762 + 3 = 65527 bytes, then a 3-byte glyph of only the style change and the end
    // record.
    wide->AddGlyph() = LongGlyph(32762);
    wide->AddGlyph() = LongGlyph(0);
    wide->CodeTable = {'a', 'b'};
    body = WriteBody(*wide);
    // 0x08 is the wide offsets flag named above.
    EXPECT_EQ(body[2], 0x08);
    // With 16-bit entries the table would be 6 bytes and the code table would sit at 6 + 65527 + 3
    // = 65536; in 32 bits the table is 12 bytes, giving 12, 12 + 65527 = 65539 and 65539 + 3 =
    // 65542.
    EXPECT_EQ(Bytes(body.begin() + 7, body.begin() + 19),
              Bytes({0x0C, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0x00, 0x06, 0x00, 0x01, 0x00}));
    // Widening happens only in the written body; the object's flag stays false, so it is set
    // before comparing with what the reader returns.
    EXPECT_FALSE(wide->FontFlagsWideOffsets);
    auto read = testdata::ReadBody(48, body);
    wide->FontFlagsWideOffsets = true;
    EXPECT_TRUE(*wide == static_cast<TSWFDefineFont&>(*read));
}

TEST(TextTags, RecordsOfMoreThan255GlyphsAreSplit) {
    auto text = Text(false, 1, 2, 5);
    auto rec = std::make_unique<TSWFTextRecord>();
    rec->SetFontId(1);
    rec->SetTextHeight(240);
    rec->SetXOffset(100);
    for (int i = 0; i < 300; ++i)
        rec->GlyphEntries.push_back({10, uint16_t(i % 4)});
    text->TextRecords.push_back(std::move(rec));
    Bytes body = WriteBody(*text);
    // The first part: 8 bytes of style and count, 255 entries of 7 bits in 224
    // bytes; the second starts at 6 + 232 with XOffset 100 + 255 * 10 = 2650.
    ASSERT_GT(body.size(), 242u);
    EXPECT_EQ(body[6], 0x89);
    // The first part's glyph count, 255, is the last of its 8 style and count bytes, at 6 + 7.
    EXPECT_EQ(body[13], 0xFF);
    // 255 * 7 = 1785 bits round up to 224 bytes, so the second part begins at 6 + 8 + 224 = 238;
    // 2650 appears as 5A 0A, and the count 0x2D is 300 - 255 = 45.
    EXPECT_EQ(Bytes(body.begin() + 238, body.begin() + 242), Bytes({0x81, 0x5A, 0x0A, 0x2D}));

    auto read = testdata::ReadBody(11, body);
    const auto& records = static_cast<TSWFDefineText&>(*read).TextRecords;
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]->GlyphEntries.size(), 255u);
    // Only the first part repeats the source record's font; the second has no font and an XOffset
    // of its own.
    EXPECT_TRUE(records[0]->HasFont());
    EXPECT_EQ(records[1]->GlyphEntries.size(), 45u);
    EXPECT_FALSE(records[1]->HasFont());
    EXPECT_EQ(records[1]->XOffset(), 2650);
    // The second part starts with glyph number 255, whose index is 255 % 4 = 3.
    EXPECT_EQ(records[1]->GlyphEntries[0], (TSWFGlyphEntry{10, 255 % 4}));

    // A record without XOffset continues where the one before ended: 50 + 2 *
    // 10, then 255 advances of 1. Exactly 255 glyphs stay one record.
    auto text2 = Text(false, 1, 1, 5);
    // The first record ends at 50 + 2 * 10 = 70.
    auto first = std::make_unique<TSWFTextRecord>();
    first->SetXOffset(50);
    first->GlyphEntries.assign(2, {10, 0});
    auto second = std::make_unique<TSWFTextRecord>();
    // 256 glyphs split into 255 and 1; the new part starts at 70 + 255 * 1 = 325.
    second->GlyphEntries.assign(256, {1, 1});
    auto third = std::make_unique<TSWFTextRecord>();
    third->GlyphEntries.assign(255, {1, 0});
    text2->TextRecords.push_back(std::move(first));
    text2->TextRecords.push_back(std::move(second));
    text2->TextRecords.push_back(std::move(third));
    read = testdata::ReadBody(11, WriteBody(*text2));
    const auto& parts = static_cast<TSWFDefineText&>(*read).TextRecords;
    ASSERT_EQ(parts.size(), 4u);
    // The first part of a record that had no XOffset still has none.
    EXPECT_FALSE(parts[1]->HasXOffset());
    EXPECT_EQ(parts[2]->XOffset(), 325);
    EXPECT_EQ(parts[2]->GlyphEntries.size(), 1u);
    // Exactly 255 glyphs stay whole, and a record without its own XOffset keeps none.
    EXPECT_EQ(parts[3]->GlyphEntries.size(), 255u);
    EXPECT_FALSE(parts[3]->HasXOffset());
}

TEST(FontTags, ValuesThatDoNotFitTheirFieldsAreRefused) {
    struct Case {
        const char* Name;
        std::function<std::unique_ptr<TSWFObject>()> Make;
        const char* Message;
    };
    // Each case must fail on write with an ESWFError whose message contains the named field or
    // value.
    std::vector<Case> cases = {
        {"GlyphsWithoutCodes",
         [] {
             auto font = Font2(1, "");
             // A glyph with an empty code table fails because the glyph and code counts must
             // match.
             font->AddGlyph();
             return std::unique_ptr<TSWFObject>(std::move(font));
         },
         "1 glyphs for 0 codes"},
        {"NameOf256Bytes", [] { return Font2(1, std::string(256, 'x')); }, "FontName"},
        {"NarrowCodeAbove255",
         [] {
             auto font = Font2(1, "");
             font->AddGlyph();
             // 300 needs two bytes, which only wide codes allow.
             font->CodeTable = {300};
             return std::unique_ptr<TSWFObject>(std::move(font));
         },
         "FontFlagsWideCodes"},
        // The second glyph would start at 4 + 65533, beyond 16-bit offsets.
        {"DefineFontBeyond16BitOffsets",
         [] {
             auto font = std::make_unique<TSWFDefineFont>();
             // 2 * 32765 + 3 = 65533 bytes after a 4-byte table puts the second glyph at 65537;
             // DefineFont refuses this rather than widening as DefineFont2 does.
             font->AddGlyph() = LongGlyph(32765);
             font->AddGlyph();
             return std::unique_ptr<TSWFObject>(std::move(font));
         },
         "16 bits"},
        {"GlyphBitsTooSmall",
         [] {
             auto text = Text(false, 1, 2, 8);
             text->TextRecords.push_back(std::make_unique<TSWFTextRecord>());
             // Index 4 needs 3 unsigned bits, and 2 bits hold at most 3.
             text->TextRecords[0]->GlyphEntries = {{0, 4}};
             return std::unique_ptr<TSWFObject>(std::move(text));
         },
         "GlyphBits 2"},
        {"AdvanceBitsTooSmall",
         [] {
             auto text = Text(false, 1, 8, 8);
             text->TextRecords.push_back(std::make_unique<TSWFTextRecord>());
             // 8 signed bits hold -128 to 127, one short of -129.
             text->TextRecords[0]->GlyphEntries = {{-129, 0}};
             return std::unique_ptr<TSWFObject>(std::move(text));
         },
         "AdvanceBits 8"},
        {"XOffsetBeyond16Bits",
         [] {
             auto text = Text(false, 1, 0, 0);
             text->TextRecords.push_back(std::make_unique<TSWFTextRecord>());
             // 40000 is beyond 32767, the largest signed 16-bit value.
             text->TextRecords[0]->SetXOffset(40000);
             return std::unique_ptr<TSWFObject>(std::move(text));
         },
         "XOffset 40000"},
    };
    for (const auto& c : cases) {
        auto tag = c.Make();
        try {
            WriteBody(*tag);
            // This line runs only when nothing was thrown; an exception of another type is not
            // caught here, so gtest reports it as a failure.
            ADD_FAILURE() << c.Name << " was written";
        } catch (const ESWFError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos)
                << c.Name << ": " << e.what();
        }
    }
}

TEST(FontTags, HostileBodiesFailWithTheRecordNamed) {
    // FontTagCases[3] is the layout vector; with wide codes its last 6 bytes are the one kerning
    // pair (two codes and the adjustment, 2 bytes each).
    Bytes kerningBeyondData = FontTagCases[3].Expected;
    // The kerning count becomes 65535 and its records are gone.
    kerningBeyondData.resize(kerningBeyondData.size() - 6);
    // After the cut, the last two bytes are the kerning count, set here to FF FF.
    kerningBeyondData.end()[-2] = 0xFF;
    kerningBeyondData.end()[-1] = 0xFF;
    struct Case {
        const char* Name;
        uint16_t Code;
        Bytes Body;
        const char* Message;
    };
    // Each body breaks one rule of its tag, and the error message must contain the record or rule
    // named in the case; DefineFontOddFirstOffset's first offset 3 is not a whole number of 2-byte
    // entries.
    std::vector<Case> cases = {
        {"NumGlyphsBeyondData",
         48,
         {0x01, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x02, 0x00},
         "OffsetTable"},
        {"GlyphOffsetsOutOfOrder",
         48,
         {0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x04, 0x00, 0x02, 0x00, 0x10, 0x00, 0x41},
         "out of order"},
        {"CodeTableOffsetBeyondData",
         48,
         {0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x04, 0x00, 0xFF, 0x00, 0x10, 0x00, 0x41},
         "GlyphShapeTable"},
        // A glyph of one byte: the header, and no end record before its span ends.
        {"GlyphRecordsBeyondTheirSpan",
         48,
         {0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x04, 0x00, 0x05, 0x00, 0x10, 0x41},
         "GlyphShapeTable"},
        {"KerningCountBeyondData", 48, kerningBeyondData, "FontKerningTable"},
        {"DefineFontOddFirstOffset", 10, {0x01, 0x00, 0x03, 0x00}, "table size"},
        {"GlyphBitsBeyond32", 11, {0x01, 0x00, 0x00, 0x00, 0x28, 0x00, 0x00}, "beyond 32"},
        {"TextRecordTypeZero",
         11,
         {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x00},
         "TextRecordType"},
    };
    for (const auto& c : cases) {
        try {
            testdata::ReadBody(c.Code, c.Body);
            ADD_FAILURE() << c.Name << " was read";
        } catch (const ESWFError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos)
                << c.Name << ": " << e.what();
        }
    }
}

TEST(FontTags, RandomBodiesEitherReadOrFailCleanly) {
    // A fixed seed makes every run see the same bodies.
    std::mt19937 random(20240602);
    // Each of the five tag codes gets 3000 bodies of 0 to 47 random bytes; reading may succeed or
    // throw ESWFError, while any other exception or a crash fails the test.
    for (uint16_t code : {10, 48, 11, 33, 37}) {
        for (int i = 0; i < 3000; ++i) {
            Bytes body(random() % 48);
            for (auto& b : body)
                b = uint8_t(random());
            try {
                testdata::ReadBody(code, body);
            } catch (const ESWFError&) {
            }
        }
    }
}

TEST(FontTags, GlyphsKeptByTheCallerAreWrittenUnchangedAndAssignCopiesThem) {
    // The font object keeps its glyph records; the tag only refers to them.
    TSWFShapeRecordList kept =
        Records(Change([](TSWFStyleChangeRecord& r) { r.SetMoveTo(5, -3); }), Edge(0, -20));
    TSWFDefineFont2 font;
    // kept must outlive the write below, since the tag only refers to it.
    font.AddGlyphRef(kept);
    font.CodeTable = {'A'};
    Bytes body = WriteBody(font);
    // The code table is one byte ('A' fits narrow codes), so the 6 bytes before the last one are
    // the glyph: its 0x10 header and the outline bits.
    Bytes glyph(body.end() - 7, body.end() - 1);
    EXPECT_EQ(glyph[0], 0x10);
    EXPECT_EQ(Bytes(glyph.begin() + 1, glyph.end()), testdata::GlyphOutlineBits);
    // Writing leaves the caller's records untouched: the style change still has StateFillStyle1
    // unset.
    EXPECT_FALSE(static_cast<TSWFStyleChangeRecord&>(*kept[0]).StateFillStyle1);

    auto source = FontWithLayout();
    TSWFDefineFont2 copy;
    // Assign makes a deep copy: adding a glyph to the source and clearing its kerning table
    // afterwards leave the copy with one of each.
    copy.Assign(*source);
    EXPECT_TRUE(copy == *source);
    source->AddGlyph();
    source->KerningTable.clear();
    EXPECT_EQ(copy.GlyphCount(), 1u);
    EXPECT_EQ(copy.KerningTable.size(), 1u);

    auto text = TextWithAllStyles();
    TSWFDefineText textCopy;
    // Text records are copied too, not shared: changing the source's YOffset leaves the copy at
    // 300.
    textCopy.Assign(*text);
    EXPECT_TRUE(textCopy == *text);
    text->TextRecords[0]->SetYOffset(0);
    EXPECT_EQ(textCopy.TextRecords[0]->YOffset(), 300);
}

TEST(FontTags, DescribeUsesTheFormatNames) {
    TJsonWriter font;
    font.BeginObject();
    // Keys follow the format's field names and order; NumGlyphs and KerningCount are derived from
    // the tables, and each glyph is summarised by counts of its record kinds.
    FontWithLayout()->Describe(font);
    font.EndObject();
    EXPECT_EQ(font.Text(),
              R"({"FontId":2,"FontFlagsHasLayout":true,"FontFlagsShiftJIS":false,)"
              R"("FontFlagsSmallText":false,"FontFlagsANSI":false,"FontFlagsWideOffsets":false,)"
              R"("FontFlagsWideCodes":true,"FontFlagsItalic":false,"FontFlagsBold":true,)"
              R"("LanguageCode":1,"FontName":"A","NumGlyphs":1,"CodeTable":[65],)"
              R"("GlyphShapeTable":[{"StyleChangeRecords":1,"StraightEdgeRecords":1,)"
              R"("CurvedEdgeRecords":0}],"FontAscent":900,"FontDescent":200,"FontLeading":0,)"
              R"("FontAdvanceTable":[500],"FontBoundsTable":[{"Xmin":0,"Xmax":0,"Ymin":0,)"
              R"("Ymax":0}],"KerningCount":1,"FontKerningTable":[{"FontKerningCode1":65,)"
              R"("FontKerningCode2":86,"FontKerningAdjustment":-30}]})");

    TJsonWriter text;
    text.BeginObject();
    // TextId is written under the format name CharacterId, and a DefineText colour is written as
    // #RRGGBB with no alpha.
    TextWithAllStyles()->Describe(text);
    text.EndObject();
    EXPECT_EQ(text.Text(),
              R"({"CharacterId":1,"TextBounds":{"Xmin":20,"Xmax":40,"Ymin":60,"Ymax":80},)"
              R"("TextMatrix":{"HasScale":false,"HasRotate":false,"TranslateX":0,)"
              R"("TranslateY":0},"GlyphBits":0,"AdvanceBits":0,"TextRecords":[{"FontId":1,)"
              R"("TextColor":"#102030","XOffset":-40,"YOffset":300,"TextHeight":480,)"
              R"("GlyphEntries":[]}]})");
}

TEST(FontTags, FactoryMakesEachTagWithItsVersion) {
    struct Case {
        uint16_t Code;
        const std::type_info& Class;
        int MinVersion;
    };
    for (const auto& c : std::initializer_list<Case>{
             {10, typeid(TSWFDefineFont), 1},
             {48, typeid(TSWFDefineFont2), 3},
             {11, typeid(TSWFDefineText), 1},
             {33, typeid(TSWFDefineText2), 3},
             {37, typeid(TSWFDefineEditText), 4},
         }) {
        // Every tag is made at version 5, which is at or above each MinVersion listed.
        auto tag = CreateTagObject(c.Code, 5);
        ASSERT_NE(tag, nullptr) << c.Code;
        EXPECT_EQ(typeid(*tag), c.Class) << c.Code;
        EXPECT_EQ(tag->TagCode(), c.Code);
        EXPECT_EQ(tag->MinVersion(), c.MinVersion) << c.Code;
    }
    // The factory makes no object for DefineFontInfo and returns null.
    EXPECT_EQ(CreateTagObject(uint16_t(TTagCode::DefineFontInfo), 6), nullptr);
    // The version given to the factory is stored on the new DefineFont2.
    EXPECT_EQ(static_cast<TSWFDefineFont2&>(*CreateTagObject(48, 5)).SWFVersion, 5);
    // A DefineText2 from the factory starts with HasAlpha set.
    EXPECT_TRUE(static_cast<TSWFDefineText2&>(*CreateTagObject(33, 6)).HasAlpha);
    TSWFDefineEditText html;
    html.HTML = true;
    // Setting HTML raises DefineEditText's MinVersion from 4 to 6.
    EXPECT_EQ(html.MinVersion(), 6);
}

} // namespace
} // namespace swf
