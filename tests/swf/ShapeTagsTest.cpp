/*
 * Checks shape record encoding bit by bit against hand-built vectors, then whole DefineShape,
 * DefineShape2, DefineShape3 and DefineShape4 bodies through the shared round-trip helper. Later
 * tests cover field limits, hostile bodies, borrowed lists, Assign, Describe and the factory. Each
 * record case writes its records through TBitsEngine, flushes to whole bytes and compares them
 * with Expected. It then reads those bytes back and compares the result with ReadBack when one is
 * given, because the writer normalises some records: it adds an end record, drops inner end
 * records and zero-length edges, and drops style flags that index no style. Records are lists of
 * unique_ptr, so the tables hold functions that build a fresh list for each use.
 */
#include "ShapeTestData.h"
#include "TagRoundTrip.h"
#include "TestData.h"
#include "swf/SWFError.h"
#include "swf/SWFShapes.h"
#include "swf/SWFTagFactory.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <typeinfo>

namespace swf {
namespace {

using testdata::Bytes;
using testdata::Change;
using testdata::Curve;
using testdata::Edge;
using testdata::End;
using testdata::Records;
using testdata::WriteBody;

// Opaque red in MakeSWFRGBA's (r, g, b, a) order. RGB fills write it as FF 00 00.
constexpr uint32_t Red = MakeSWFRGBA(0xFF, 0, 0, 0xFF);

// --- shape records -----------------------------------------------------------------

struct ShapeRecordsCase {
    std::string Name;
    // Index widths in bits for fill styles and then line styles. {1, 0} allows FillStyle indices
    // 0..1 and no line index.
    TShapeBits Bits;
    // Shape or Glyph. Only the writer takes it; ReadShapeRecords reads both forms the same way.
    TShapeForm Form;
    // A builder rather than a list, because a list of unique_ptr cannot be copied into a table and
    // is built again for writing and for comparing.
    std::function<TSWFShapeRecordList()> Written;
    // What reading the bytes gives; empty when that is Written itself.
    std::function<TSWFShapeRecordList()> ReadBack;
    Bytes Expected;
};
// gtest prints a parameter with this function, so failures show the case name and not the raw
// bytes.
void PrintTo(const ShapeRecordsCase& c, std::ostream* os) {
    *os << c.Name;
}

// Selects fill 1, moves to the origin and draws one 200-twip edge. The record case, OneFillShape2
// and the borrowed-list test all share it.
auto FillAndMove() {
    return Records(Change([](TSWFStyleChangeRecord& r) {
                       r.SetFillStyle0(1);
                       r.SetMoveTo(0, 0);
                   }),
                   Edge(200, 0), End());
}

// clang-format off
const std::vector<ShapeRecordsCase> ShapeRecordsCases = {
    // 0 0 0 0 1 1, move nbits 0, FillStyle0 1 in one bit; edge 1 1, nbits - 2 = 7,
    // 0 0, 200 in 9 bits; end.
    {"FillAndMoveToOrigin",
     {1, 0},
     TShapeForm::Shape,
     FillAndMove,
     {},
     {0x0C, 0x1D, 0xC6, 0x40, 0x00}},
    // No style flag: the move flag is written as 1 although it was clear.
    {"MoveOnlyForcesMoveFlag",
     {1, 1},
     TShapeForm::Shape,
     [] { return Records(Change([](TSWFStyleChangeRecord&) {})); },
     [] { return Records(Change([](TSWFStyleChangeRecord& r) { r.SetMoveTo(0, 0); }), End()); },
     {0x04, 0x00, 0x00}},
    // Empty arrays: all three style flags go, the move stays (nbits 6, 20, -20).
    {"StyleFlagsDroppedWithoutStyles",
     {0, 0},
     TShapeForm::Shape,
     [] {
         return Records(Change([](TSWFStyleChangeRecord& r) {
             r.SetFillStyle0(1);
             r.SetFillStyle1(1);
             r.SetLineStyle(1);
             r.SetMoveTo(20, -20);
         }));
     },
     [] { return Records(Change([](TSWFStyleChangeRecord& r) { r.SetMoveTo(20, -20); }), End()); },
     {0x04, 0xCA, 0x58, 0x00}},
    // One fill, no lines: 0 0 0 1 0 0, FillStyle1 1, end.
    {"LineFlagDroppedWithoutLineStyles",
     {1, 0},
     TShapeForm::Shape,
     [] {
         return Records(Change([](TSWFStyleChangeRecord& r) {
             r.SetFillStyle1(1);
             r.SetLineStyle(1);
         }));
     },
     [] { return Records(Change([](TSWFStyleChangeRecord& r) { r.SetFillStyle1(1); }), End()); },
     {0x12, 0x00}},
    // 1 1, nbits - 2 = 4, 0, vertical 1, -20 as 101100.
    {"VerticalEdgeMinus20",
     {0, 0},
     TShapeForm::Shape,
     [] { return Records(Edge(0, -20), End()); },
     {},
     {0xD1, 0xB0, 0x00}},
    // 1 1, nbits - 2 = 2, general 1, 3 as 0011, -4 as 1100.
    {"GeneralEdge",
     {0, 0},
     TShapeForm::Shape,
     [] { return Records(Edge(3, -4), End()); },
     {},
     {0xCA, 0x78, 0x00}},
    {"ZeroLengthEdgesWriteNothing",
     {0, 0},
     TShapeForm::Shape,
     [] { return Records(Edge(0, 0), Curve(0, 0, 0, 0)); },
     [] { return Records(End()); },
     {0x00}},
    {"EmptyListIsOneEndRecord",
     {0, 0},
     TShapeForm::Shape,
     [] { return Records(); },
     [] { return Records(End()); },
     {0x00}},
    // 1 0, nbits - 2 = 3, control (10, 0), anchor (0, 10) in 5 bits each.
    {"CurvedEdge",
     {0, 0},
     TShapeForm::Shape,
     [] { return Records(Curve(10, 0, 0, 10), End()); },
     {},
     {0x8D, 0x40, 0x02, 0x80}},
    {"EndRecordInsideIsSkipped",
     {0, 0},
     TShapeForm::Shape,
     [] { return Records(Edge(0, -20), End(), Edge(0, -20)); },
     [] { return Records(Edge(0, -20), Edge(0, -20), End()); },
     {0xD1, 0xB3, 0x46, 0xC0, 0x00}},
    // 0 1 0 0 0 1 and a move of nbits 0, padded; one RGB fill, no lines; new
    // widths 1 and 0; then 0 0 0 0 1 0 with FillStyle0 1 in the new one bit.
    {"NewStylesSwitchIndexWidths",
     {0, 0},
     TShapeForm::Shape,
     [] {
         return Records(Change([](TSWFStyleChangeRecord& r) {
                            r.SetMoveTo(0, 0);
                            r.NewFillStyles().push_back(std::make_unique<TSWFColorFill>(Red));
                        }),
                        Change([](TSWFStyleChangeRecord& r) { r.SetFillStyle0(1); }), End());
     },
     {},
     {0x44, 0x00, 0x01, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x10, 0x0A, 0x00}},
    // The first glyph record only moves: it is written selecting FillStyle1 = 1
    // and LineStyle with no bits.
    {"GlyphFirstRecordSelectsFillStyle1",
     {1, 0},
     TShapeForm::Glyph,
     [] {
         return Records(Change([](TSWFStyleChangeRecord& r) { r.SetMoveTo(5, -3); }), Edge(0, -20));
     },
     testdata::GlyphOutline,
     {0x34, 0x8B, 0xBD, 0x1B, 0x00}},
};
// clang-format on

class ShapeRecordsVectors : public testing::TestWithParam<ShapeRecordsCase> {};

// Writes first, then reads the expected bytes rather than the written ones, so a case whose
// writing fails still tests the reader.
TEST_P(ShapeRecordsVectors, WriteAndReadBack) {
    const auto& c = GetParam();
    TMemoryStream out;
    TBitsEngine be(out);
    // Each call to Written builds a new list. The same builder is called again below for the
    // comparison when ReadBack is empty.
    WriteShapeRecords(be, c.Written(), c.Bits, TStyleFormat{}, c.Form);
    // FlushBits(true) pads the last partial byte with zero bits, so Expected is always a whole
    // number of bytes.
    be.FlushBits(true);
    EXPECT_EQ(out.Data, c.Expected);

    TBitsReader reader(c.Expected);
    auto read = ReadShapeRecords(reader, c.Bits, TStyleFormat{});
    EXPECT_TRUE(EqualLists(read, c.ReadBack ? c.ReadBack() : c.Written()));
    // After aligning past the padding, nothing may be left over. This catches a reader that stops
    // before the last byte and a vector with extra bytes.
    reader.AlignBits();
    EXPECT_EQ(reader.Remaining(), 0u);
}
// gtest builds test names from Name, so each name must contain only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Vectors, ShapeRecordsVectors, testing::ValuesIn(ShapeRecordsCases),
                         [](const auto& info) { return info.param.Name; });

// --- shape tags ----------------------------------------------------------------------

struct ShapeTagCase {
    std::string Name;
    // The tag code used for reading: 2, 22, 32 or 83.
    uint16_t Code;
    std::function<std::unique_ptr<TSWFDefineShape>()> Make;
    Bytes Expected;
};
void PrintTo(const ShapeTagCase& c, std::ostream* os) {
    *os << c.Name;
}

// Builds a DefineShape3 object without alpha, which the code-22 case writes as DefineShape2 with
// RGB colours.
std::unique_ptr<TSWFDefineShape> OneFillShape2(uint32_t color) {
    auto shape = std::make_unique<TSWFDefineShape3>(false);
    shape->ShapeId = 1;
    shape->ShapeBounds = MakeSWFRect({0, 200, 0, 0});
    shape->FillStyles().push_back(std::make_unique<TSWFColorFill>(color));
    shape->Records() = FillAndMove();
    return shape;
}

// id; RECT nbits 9 (0, 200, 0, 0); one RGB fill; no lines; widths 1 and 0;
// the records of FillAndMoveToOrigin.
const Bytes OneFillShape2Bytes = {0x01, 0x00, 0x48, 0x01, 0x90, 0x00, 0x00, 0x00, 0x01, 0x00,
                                  0xFF, 0x00, 0x00, 0x00, 0x10, 0x0C, 0x1D, 0xC6, 0x40, 0x00};

// A DefineShape3 with alpha: a bitmap fill of id 3, and a half-transparent blue line whose colour
// is written as RGBA.
std::unique_ptr<TSWFDefineShape> ImageFillShape3() {
    auto shape = std::make_unique<TSWFDefineShape3>();
    shape->ShapeId = 2;
    shape->ShapeBounds = MakeSWFRect({-20, 20, -20, 20});
    auto fill = std::make_unique<TSWFImageFill>();
    fill->BitmapId = 3;
    // Uses the third entry of the shared matrix table, which the vector's comment calls
    // ScaleOneTranslate.
    fill->Matrix.SetRec(testdata::MatrixCases[2].Matrix);
    shape->FillStyles().push_back(std::move(fill));
    shape->LineStyles().push_back(
        std::make_unique<TSWFLineStyle>(20, MakeSWFRGBA(0, 0, 0xFF, 0x80)));
    shape->Records() = Records(Change([](TSWFStyleChangeRecord& r) {
                                   r.SetFillStyle1(1);
                                   r.SetLineStyle(1);
                                   r.SetMoveTo(-20, -20);
                               }),
                               Edge(40, 0), Edge(0, 40), End());
    return shape;
}

// Uses every DefineShape4 feature that the vector encodes: edge bounds, the scaling-strokes flag,
// a linear and a focal gradient, and a LINESTYLE2 with a miter limit. The shape itself has no
// edges.
std::unique_ptr<TSWFDefineShape> GradientShape4() {
    auto shape = std::make_unique<TSWFDefineShape4>();
    shape->ShapeId = 1;
    shape->EdgeBounds = MakeSWFRect({1, 2, 3, 4});
    shape->UsesScalingStrokes = true;
    auto linear = std::make_unique<TSWFGradientFill>();
    linear->SpreadMode = 1;
    linear->GradientRecords = {{0, Red}, {255, MakeSWFRGBA(0, 0, 0xFF, 0xFF)}};
    shape->FillStyles().push_back(std::move(linear));
    auto focal = std::make_unique<TSWFFocalGradientFill>();
    focal->GradientRecords = {{128, MakeSWFRGBA(0, 0xFF, 0, 0xFF)}};
    focal->SetFocalPoint(0.5);
    shape->FillStyles().push_back(std::move(focal));
    auto line = std::make_unique<TSWFLineStyle2>();
    line->Width = 40;
    line->StartCapStyle = TSWFLineStyle2::NoCap;
    line->JoinStyle = TSWFLineStyle2::MiterJoin;
    line->NoHScaleFlag = true;
    line->NoClose = true;
    line->EndCapStyle = TSWFLineStyle2::SquareCap;
    // A miter limit of 3.0 in 8.8 fixed point is 0x0300, written low byte first as 00 03 just
    // before the colour.
    line->SetMiterLimitFactor(3.0);
    line->Color.SetRGBA(MakeSWFRGBA(0x11, 0x22, 0x33, 0x44));
    shape->LineStyles().push_back(std::move(line));
    shape->Records() = Records(End());
    return shape;
}

// clang-format off
const std::vector<ShapeTagCase> ShapeTagCases = {
    {"DefineShape2OneFill", 22, [] { return OneFillShape2(Red); }, OneFillShape2Bytes},
    // RECT nbits 6; bitmap fill 0x41, id 3, the ScaleOneTranslate matrix; one
    // RGBA line of 20 twips; widths 1 and 1; style change 0 0 1 1 0 1 moving to
    // (-20, -20) in 6 bits with both indices 1; edges (40, 0) and (0, 40) in 7 bits.
    {"DefineShape3ImageFillAndLine",
     32,
     ImageFillShape3,
     {0x02, 0x00, 0x35, 0x8A, 0x58, 0xA0, 0x01, 0x41, 0x03, 0x00, 0xC9, 0x00, 0x00, 0x40, 0x00,
      0x08, 0x64, 0xD8, 0x01, 0x14, 0x00, 0x00, 0x00, 0xFF, 0x80, 0x11, 0x34, 0xD6, 0x59, 0xEA,
      0x28, 0xD5, 0x50, 0x00}},
    {"DefineShapeEmpty",
     2,
     [] {
         // Seven bytes: id 7, a one-byte RECT with a bit count of 0, fill count 0, line count 0,
         // widths 0 and 0, and the end record.
         auto shape = std::make_unique<TSWFDefineShape>();
         shape->ShapeId = 7;
         shape->Records() = Records(End());
         return std::unique_ptr<TSWFDefineShape>(std::move(shape));
     },
     {0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
    // Empty bounds; edge bounds (1, 2, 3, 4) in 4 bits; UsesScalingStrokes; a
    // linear gradient (spread 1, two records) and a focal one (focal point 0.5 =
    // 0x0080); a
    // LINESTYLE2 of 40 twips: caps 01 and 10, miter join 10 with limit 3.0,
    // NoHScale and NoClose; widths 2 and 1; an end record.
    {"DefineShape4GradientsAndLineStyle2",
     83,
     GradientShape4,
     {0x01, 0x00, 0x00, 0x20, 0x91, 0xA0, 0x01, 0x02, 0x10, 0x00, 0x42, 0x00, 0xFF, 0x00, 0x00,
      0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x13, 0x00, 0x01, 0x80, 0x00, 0xFF, 0x00, 0xFF, 0x80,
      0x00, 0x01, 0x28, 0x00, 0x64, 0x06, 0x00, 0x03, 0x11, 0x22, 0x33, 0x44, 0x21, 0x00}},
};
// clang-format on

class ShapeTagVectors : public testing::TestWithParam<ShapeTagCase> {};

TEST_P(ShapeTagVectors, RoundTrip) {
    // BodyCase compares the read tag with the made one through SameTag, so differences in fields
    // and in style lists both count.
    const auto& c = GetParam();
    auto roundTrip =
        testdata::BodyCase(c.Name, c.Code, c.Make, testdata::SameTag<TSWFDefineShape>, c.Expected);
    // Assign keeps the copy's own id (see AssignCopiesDeeplyIntoListsOfItsOwn).
    roundTrip.AssignLeaves = [](TSWFObject& copy, const TSWFObject& source) {
        // Copies the id by hand, because Assign leaves the copy's id as it was.
        static_cast<TSWFDefineShape&>(copy).ShapeId =
            static_cast<const TSWFDefineShape&>(source).ShapeId;
    };
    testdata::ExpectRoundTrip(roundTrip);
}

// A body that is complete is the only valid one. Each proper prefix, from 0 bytes to one byte
// short, must throw ESWFError.
TEST_P(ShapeTagVectors, EveryTruncationIsAnError) {
    const auto& c = GetParam();
    for (size_t length = 0; length < c.Expected.size(); ++length) {
        Bytes prefix(c.Expected.begin(), c.Expected.begin() + std::ptrdiff_t(length));
        EXPECT_THROW(testdata::ReadBody(c.Code, prefix), ESWFError) << length;
    }
}
INSTANTIATE_TEST_SUITE_P(Vectors, ShapeTagVectors, testing::ValuesIn(ShapeTagCases),
                         [](const auto& info) { return info.param.Name; });

TEST(ShapeTags, RGBDropsTheAlphaOfATranslucentFill) {
    // With a fill alpha of 0x80, the bytes still equal those of opaque red, because an RGB fill
    // writes only three colour bytes.
    EXPECT_EQ(WriteBody(*OneFillShape2(MakeSWFRGBA(0xFF, 0, 0, 0x80))), OneFillShape2Bytes);
}

// The count byte 0xFF is an escape that introduces a 16-bit count. 300 = 0x012C gives FF 2C 01.
// Each RGB colour fill is 4 bytes, a type byte and three colour bytes, so the total is 3 + 1200.
TEST(ShapeTags, LargeStyleCountsTakeTheExtendedForm) {
    TSWFFillStyleList fills;
    for (int i = 0; i < 300; ++i)
        fills.push_back(std::make_unique<TSWFColorFill>(Red));
    TMemoryStream out;
    TBitsEngine be(out);
    WriteFillStyles(be, fills, TStyleFormat{});
    ASSERT_EQ(out.Data.size(), 3u + 300 * 4);
    EXPECT_EQ(Bytes(out.Data.begin(), out.Data.begin() + 3), Bytes({0xFF, 0x2C, 0x01}));
    TBitsReader reader(out.Data);
    EXPECT_TRUE(EqualLists(ReadFillStyles(reader, TStyleFormat{}), fills));

    // 254 still fits the single byte; 255 would read as the escape byte.
    for (auto [count, prefix] : {std::pair{254, Bytes{0xFE}}, {255, Bytes{0xFF, 0xFF, 0x00}}}) {
        // fills is reused from above, so it is cleared before each count.
        fills.clear();
        for (int i = 0; i < count; ++i)
            fills.push_back(std::make_unique<TSWFColorFill>(Red));
        TMemoryStream counted;
        TBitsEngine countedEngine(counted);
        WriteFillStyles(countedEngine, fills, TStyleFormat{});
        EXPECT_EQ(Bytes(counted.Data.begin(), counted.Data.begin() + std::ptrdiff_t(prefix.size())),
                  prefix);
        EXPECT_EQ(counted.Data.size(), prefix.size() + size_t(count) * 4);
    }
}

TEST(ShapeTags, ValuesThatDoNotFitTheirFieldsAreRefused) {
    struct Case {
        const char* Name;
        std::function<TSWFShapeRecordList()> Records;
        TShapeBits Bits;
        const char* Message;
    };
    std::vector<Case> cases = {
        // 65536 needs 18 bits; the edge field holds 17.
        {"LongStraightEdge", [] { return Records(Edge(65536, 0)); }, {}, "StraightEdgeRecord"},
        {"LongCurvedEdge", [] { return Records(Curve(1, 1, 0, -65537)); }, {}, "CurvedEdgeRecord"},
        {"IndexBeyondWidth",
         [] { return Records(Change([](TSWFStyleChangeRecord& r) { r.SetFillStyle0(2); })); },
         {1, 0},
         "FillStyle0 2"},
        {"MoveOf32Bits",
         [] {
             // INT32_MIN needs all 32 bits, more than the move's 5-bit bit count can give, which
             // tops out at 31.
             return Records(Change([](TSWFStyleChangeRecord& r) { r.SetMoveTo(INT32_MIN, 0); }));
         },
         {},
         "move"},
    };
    for (const auto& c : cases) {
        TMemoryStream out;
        TBitsEngine be(out);
        try {
            WriteShapeRecords(be, c.Records(), c.Bits, TStyleFormat{}, TShapeForm::Shape);
            ADD_FAILURE() << c.Name << " was written";
        } catch (const ESWFError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos)
                << c.Name << ": " << e.what();
        }
    }
    // 65535 needs 17 bits, the most an edge holds.
    TMemoryStream out;
    TBitsEngine be(out);
    // Both Bits and format are left at their defaults here. No style change is written, so the
    // widths play no part.
    EXPECT_NO_THROW(WriteShapeRecords(be, Records(Edge(65535, -65535)), {}, {}, TShapeForm::Shape));

    TSWFGradientFill gradient;
    // The gradient count field is 4 bits wide and holds at most 15 records, so 16 must be refused.
    gradient.GradientRecords.resize(16);
    EXPECT_THROW(gradient.WriteToStream(be, TStyleFormat{}), ESWFError);
}

TEST(ShapeTags, HostileBodiesFailWithTheRecordNamed) {
    struct Case {
        const char* Name;
        uint16_t Code;
        Bytes Body;
        const char* Message;
    };
    // Each body starts with shape id 1 and a RECT of bit count 0 in one zero byte. In
    // LineCountBeyondData, zero fills are followed by the escape FF and the word 0x0100, which
    // claim 256 line styles. In GradientCountBeyondData, the last byte asks for 15 gradient
    // records that are not there.
    std::vector<Case> cases = {
        // Refused before anything is allocated for the 65535 styles.
        {"FillCountBeyondData",
         32,
         {0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF},
         "count 65535 of FillStyles"},
        {"UnknownFillType",
         32,
         {0x01, 0x00, 0x00, 0x01, 0x05, 0x00, 0x00, 0x00},
         "FillStyleType 5"},
        {"GradientCountBeyondData",
         32,
         {0x01, 0x00, 0x00, 0x01, 0x10, 0x00, 0x0F},
         "GradientRecords"},
        {"LineCountBeyondData", 22, {0x01, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x01}, "LineStyles"},
        // A vertical edge, then the data ends before an end record.
        {"NoEndRecord", 32, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD1, 0xB0}, "ShapeRecords"},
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

TEST(ShapeTags, RandomBodiesEitherReadOrFailCleanly) {
    // A fixed seed makes every run read the same bodies, so a failure can be repeated.
    std::mt19937 random(20240601);
    for (uint16_t code : {2, 22, 32, 83}) {
        for (int i = 0; i < 3000; ++i) {
            // Each body is 0 to 47 random bytes. Any exception other than ESWFError, or a crash,
            // fails the test.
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

TEST(ShapeTags, BorrowedListsAreWrittenAndLeftAsTheyWere) {
    // The shape builder keeps its own lists and hands them to a tag it frees.
    TSWFFillStyleList fills;
    fills.push_back(std::make_unique<TSWFColorFill>(MakeSWFRGBA(0xFF, 0, 0, 0x80)));
    TSWFLineStyleList lines;
    TSWFShapeRecordList records = FillAndMove();
    {
        TSWFDefineShape3 tag(false);
        tag.ShapeId = 1;
        tag.ShapeBounds = MakeSWFRect({0, 200, 0, 0});
        // The tag uses the caller's lists without owning them. Leaving the scope destroys the tag
        // but none of the lists.
        tag.BorrowLists(fills, lines, records);
        EXPECT_FALSE(tag.OwnsLists());
        // The fill alpha of 0x80 is dropped on output without changing the borrowed fill, as the
        // check on alpha below shows.
        EXPECT_EQ(WriteBody(tag), OneFillShape2Bytes);
    }
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(static_cast<TSWFColorFill&>(*fills[0]).Color.A(), 0x80);
    // The records still compare equal after writing, so writing leaves them as they were.
    EXPECT_TRUE(EqualLists(records, FillAndMove()));
}

TEST(ShapeTags, AssignCopiesDeeplyIntoListsOfItsOwn) {
    auto source = ImageFillShape3();
    TSWFDefineShape3 copy;
    copy.ShapeId = 9;
    // Assign fills the copy with lists of its own, unlike BorrowLists, as OwnsLists shows.
    copy.Assign(*source);
    EXPECT_TRUE(copy.OwnsLists());
    // The id is the movie's to give; everything else is copied.
    EXPECT_EQ(copy.ShapeId, 9);
    copy.ShapeId = source->ShapeId;
    EXPECT_TRUE(copy == *source);
    // Changing the source after Assign leaves the copy's fill and records alone, so the copy is
    // deep. The copy has 4 records: a style change, two edges and the end.
    static_cast<TSWFImageFill&>(*source->FillStyles()[0]).BitmapId = 4;
    source->Records().clear();
    EXPECT_EQ(static_cast<TSWFImageFill&>(*copy.FillStyles()[0]).BitmapId, 3);
    EXPECT_EQ(copy.Records().size(), 4u);

    auto shape4 = GradientShape4();
    TSWFDefineShape4 copy4;
    copy4.Assign(*shape4);
    copy4.ShapeId = shape4->ShapeId;
    EXPECT_TRUE(copy4 == *shape4);
    // UsesScalingStrokes takes part in ==, so one flag is enough to make the tags differ.
    copy4.UsesScalingStrokes = false;
    EXPECT_FALSE(copy4 == *shape4);
}

// The fields the vectors leave at what a new object holds; the id stays the
// copy's own, so the sources keep the blank's.
TEST(ShapeTags, AssignCopiesEveryField) {
    auto shape4 = GradientShape4();
    auto& flags = static_cast<TSWFDefineShape4&>(*shape4);
    // Ids are set to the blank's 0 because Assign keeps the copy's id. The three flags are all set
    // so that a field Assign misses would still differ from a new object.
    flags.ShapeId = 0;
    flags.UsesFillWindingRule = flags.UsesNonScalingStrokes = flags.UsesScalingStrokes = true;
    testdata::ExpectAssignCopiesAll(*shape4, std::make_unique<TSWFDefineShape4>(),
                                    testdata::SameTag<TSWFDefineShape>);

    auto rgb = ImageFillShape3();
    rgb->ShapeId = 0;
    // The code and alpha are switched to DefineShape2 without alpha, so both differ from a new
    // DefineShape3 and must be copied.
    static_cast<TSWFDefineShape3&>(*rgb).SetTagCode(TTagCode::DefineShape2);
    rgb->HasAlpha = false;
    testdata::ExpectAssignCopiesAll(*rgb, std::make_unique<TSWFDefineShape3>(),
                                    testdata::SameTag<TSWFDefineShape>);
}

TEST(ShapeTags, DescribeSummarisesStylesAndRecords) {
    TJsonWriter out;
    out.BeginObject();
    OneFillShape2(Red)->Describe(out);
    out.EndObject();
    // The colour is shown as #RRGGBB. The records appear as counts by kind plus the style changes,
    // which list only the fields that are set.
    EXPECT_EQ(out.Text(), R"({"ShapeId":1,"ShapeBounds":{"Xmin":0,"Xmax":200,"Ymin":0,"Ymax":0},)"
                          R"("FillStyles":[{"FillStyleType":0,"Color":"#FF0000"}],"LineStyles":[],)"
                          R"("ShapeRecords":{"StyleChangeRecords":1,"StraightEdgeRecords":1,)"
                          R"("CurvedEdgeRecords":0,"StyleChanges":[{"MoveDeltaX":0,"MoveDeltaY":0,)"
                          R"("FillStyle0":1}]}})");
}

TEST(ShapeTags, FactoryMakesEachShapeTagWithItsVersionAndColours) {
    struct Case {
        uint16_t Code;
        const std::type_info& Class;
        int MinVersion;
        bool HasAlpha;
    };
    for (const auto& c : std::initializer_list<Case>{
             {2, typeid(TSWFDefineShape), 1, false},
             {22, typeid(TSWFDefineShape3), 3, false},
             {32, typeid(TSWFDefineShape3), 3, true},
             {83, typeid(TSWFDefineShape4), 8, true},
         }) {
        // Version 6 is enough for every code in the table, including DefineShape4's minimum of 8.
        auto tag = CreateTagObject(c.Code, 6);
        ASSERT_NE(tag, nullptr) << c.Code;
        EXPECT_EQ(typeid(*tag), c.Class) << c.Code;
        EXPECT_EQ(tag->TagCode(), c.Code);
        EXPECT_EQ(tag->MinVersion(), c.MinVersion) << c.Code;
        EXPECT_EQ(static_cast<TSWFDefineShape&>(*tag).HasAlpha, c.HasAlpha) << c.Code;
    }
    // DefineMorphShape has no class, so the factory returns null.
    EXPECT_EQ(CreateTagObject(uint16_t(TTagCode::DefineMorphShape), 6), nullptr);
    // A shape written as DefineShape2 still needs version 3.
    TSWFDefineShape3 shape;
    shape.SetTagCode(TTagCode::DefineShape2);
    EXPECT_EQ(shape.TagCode(), 22);
    EXPECT_EQ(shape.MinVersion(), 3);
}

} // namespace
} // namespace swf
