/*
 * Checks shape building: rectangles and their style records, the choice between DefineShape2 and
 * DefineShape3, reuse of equal styles, edge splitting and simplifying, closing and flipping
 * contours, bitmap fill matrices with the reordering they cause, and range errors. Describe
 * flattens a record list into short strings, so a test can compare whole record sequences. Rect
 * builds expected bounds. Most tests use PixelMovie, whose pixel arguments come out multiplied by
 * 20 as twips, and read the written shape back with ReadTag.
 */
#include "flash/FlashShape.h"

#include "WrittenMovie.h"
#include "flash/FlashImage.h"
#include "flash/FlashMovie.h"
#include "swf/SWFError.h"
#include "swf/SWFShapes.h"

#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace flash {
namespace {

using namespace writtenmovie;
using Strings = std::vector<std::string>;

// Tag codes compared against the written file.
constexpr uint16_t DefineBitsLossless = 20, DefineShape2 = 22, DefineShape3 = 32, End = 0;

// One line per record: "style" with what it sets, "line dx dy",
// "curve cx cy ax ay", "end".
Strings Describe(const swf::TSWFShapeRecordList& records) {
    Strings out;
    for (const auto& record : records) {
        switch (record->RecordKind()) {
        case swf::TShapeRecordKind::StyleChange: {
            const auto& s = static_cast<const swf::TSWFStyleChangeRecord&>(*record);
            std::string text = "style";
            // Only the flags that are set get printed, so a bare "style" is a record that neither
            // moves nor selects a style.
            if (s.StateMoveTo)
                text +=
                    " move " + std::to_string(s.MoveDeltaX) + " " + std::to_string(s.MoveDeltaY);
            if (s.StateFillStyle0)
                text += " fill0 " + std::to_string(s.FillStyle0);
            if (s.StateFillStyle1)
                text += " fill1 " + std::to_string(s.FillStyle1);
            if (s.StateLineStyle)
                text += " line " + std::to_string(s.LineStyle);
            out.push_back(text);
            break;
        }
        case swf::TShapeRecordKind::StraightEdge: {
            const auto& e = static_cast<const swf::TSWFStraightEdgeRecord&>(*record);
            out.push_back("line " + std::to_string(e.DeltaX) + " " + std::to_string(e.DeltaY));
            break;
        }
        case swf::TShapeRecordKind::CurvedEdge: {
            const auto& c = static_cast<const swf::TSWFCurvedEdgeRecord&>(*record);
            out.push_back("curve " + std::to_string(c.ControlDeltaX) + " " +
                          std::to_string(c.ControlDeltaY) + " " + std::to_string(c.AnchorDeltaX) +
                          " " + std::to_string(c.AnchorDeltaY));
            break;
        }
        case swf::TShapeRecordKind::End:
            out.push_back("end");
            break;
        }
    }
    return out;
}

// Arguments follow TRectRec's field order: both X bounds first, then both Y bounds.
swf::TRectRec Rect(int32_t xMin, int32_t xMax, int32_t yMin, int32_t yMax) {
    return {xMin, xMax, yMin, yMax};
}

TEST(FlashShape, OpaqueRectangleInPixelsIsDefineShape2) {
    auto movie = PixelMovie();
    TFlashShape& shape = movie->AddRectangle(0, 0, 479, 359);
    shape.SetSolidFill(swf::MakeSWFRGBA(10, 20, 30, 255));
    shape.SetLineStyle(0, swf::MakeSWFRGB(1, 2, 3));
    EXPECT_EQ(shape.MinVersion(), 2);
    swf::TSWFFile file = Written(*movie);
    ASSERT_EQ(Codes(file), (std::vector<uint16_t>{DefineShape2, End}));
    auto tag = ReadTag<swf::TSWFDefineShape>(file, 0);
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->ShapeId, 1);
    EXPECT_FALSE(tag->HasAlpha);
    EXPECT_EQ(tag->ShapeBounds.Rec(), Rect(0, 9580, 0, 7180));
    ASSERT_EQ(tag->FillStyles().size(), 1u);
    EXPECT_EQ(*tag->FillStyles()[0], swf::TSWFColorFill(swf::MakeSWFRGBA(10, 20, 30, 255)));
    ASSERT_EQ(tag->LineStyles().size(), 1u);
    EXPECT_EQ(tag->LineStyles()[0]->Width, 0);
    EXPECT_EQ(tag->LineStyles()[0]->Color.RGBA(), swf::MakeSWFRGBA(1, 2, 3, 255));
    EXPECT_EQ(Describe(tag->Records()),
              (Strings{"style fill1 1 line 1", "line 9580 0", "line 0 7180", "line -9580 0",
                       "line 0 -7180", "end"}));
}

// Drawing starts at the first corner given, (30, 20) pixels or (600, 400) twips, so a move
// precedes the edges. The first edge runs -400 to x 200, and the bounds are sorted to 200..600 by
// 100..400.
TEST(FlashShape, RectangleAwayFromTheOriginMovesFirst) {
    auto movie = PixelMovie();
    // Given the wrong way round: the bounds are normalised, the edges are not.
    TFlashShape& shape = movie->AddRectangle(swf::TWinRect{30, 20, 10, 5});
    shape.SetSolidFill(swf::MakeSWFRGB(0, 0, 0));
    auto tag = ReadTag<swf::TSWFDefineShape>(Written(*movie), 0);
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->ShapeBounds.Rec(), Rect(200, 600, 100, 400));
    EXPECT_EQ(Describe(tag->Records()),
              (Strings{"style move 600 400 fill1 1", "line -400 0", "line 0 -300", "line 400 0",
                       "line 0 300", "end"}));
}

// A fill or line colour with alpha below 255 forces DefineShape3 and version 3; as the case names
// show, alpha is the top byte of these values. Bounds grow by half the line width on each side. A
// 1-pixel line is 20 twips, so the bounds grow by 10. A 3-pixel line grows them by 30, and a
// hairline not at all. The shape (10, 10)-(110, 60) is 200..2200 by 200..1200 twips before
// growing.
TEST(FlashShape, TranslucentColoursAndLineWidthsChooseTagAndBounds) {
    struct Case {
        const char* Name;
        uint32_t Fill;
        uint16_t LineWidth; // pixels
        uint32_t LineColor;
        uint16_t Code;
        int MinVersion;
        int32_t Grow; // twips on each side
    };
    const Case cases[] = {
        {"opaque, hairline", 0xFF0000FF, 0, 0xFF000000, DefineShape2, 2, 0},
        {"fill alpha 0", 0x000000FF, 0, 0xFF000000, DefineShape3, 3, 0},
        {"line alpha 128", 0xFF0000FF, 1, 0x80000000, DefineShape3, 3, 10},
        {"3-pixel line", 0xFF0000FF, 3, 0xFF000000, DefineShape2, 2, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto movie = PixelMovie();
        TFlashShape& shape = movie->AddRectangle(10, 10, 110, 60);
        shape.SetSolidFill(c.Fill);
        shape.SetLineStyle(c.LineWidth, c.LineColor);
        EXPECT_EQ(shape.MinVersion(), c.MinVersion);
        swf::TSWFFile file = Written(*movie);
        ASSERT_EQ(file.Tags.at(0).Code, c.Code);
        auto tag = ReadTag<swf::TSWFDefineShape>(file, 0);
        ASSERT_TRUE(tag);
        EXPECT_EQ(tag->ShapeBounds.Rec(),
                  Rect(200 - c.Grow, 2200 + c.Grow, 200 - c.Grow, 1200 + c.Grow));
        // RGBA colours survive only in DefineShape3.
        EXPECT_EQ(*tag->FillStyles().at(0), swf::TSWFColorFill(c.Fill));
        EXPECT_EQ(tag->LineStyles().at(0)->Color.RGBA(), c.LineColor);
        // Line widths are given in pixels and stored in twips.
        EXPECT_EQ(tag->LineStyles().at(0)->Width, c.LineWidth * 20);
    }
}

// The style setters return an existing equal style instead of adding one. Red, blue and red again
// leave two fills, and the third call returns the first. Line (1, blue), (2, blue), (1, blue)
// likewise leaves two. The initial style record still selects the first fill and the first line
// style.
TEST(FlashShape, EqualStylesSelectTheExistingIndex) {
    auto movie = PixelMovie();
    TFlashShape& shape = movie->AddRectangle(0, 0, 10, 10);
    const uint32_t red = 0xFF0000FF, blue = 0xFFFF0000;
    swf::TSWFFillStyle& first = shape.SetSolidFill(red);
    shape.SetSolidFill(blue);
    EXPECT_EQ(&shape.SetSolidFill(red), &first);
    shape.SetLineStyle(1, blue);
    shape.SetLineStyle(2, blue);
    shape.SetLineStyle(1, blue);
    EXPECT_EQ(shape.FillStyles().size(), 2u);
    EXPECT_EQ(shape.LineStyles().size(), 2u);
    EXPECT_EQ(Describe(shape.Records()).front(), "style fill1 1 line 1");
}

// LineDelta splits a delta longer than 65535 on either axis into equal pieces, enough to bring the
// longer axis within 65535. 131071 needs three, because halves would be 65535.5. The expected
// pieces match rounding each end point k*total/n half to even. For -70001 in thirds that gives
// -23334, -46667, -70001, so the pieces are -23334, -23333, -23334. The pen always ends at the
// full delta.
TEST(FlashEdges, LongLinesSplitIntoPiecesThatAddUp) {
    struct Case {
        const char* Name;
        int32_t Dx, Dy;
        Strings Edges;
    };
    const Case cases[] = {
        {"longest single edge", 65535, -65535, {"line 65535 -65535"}},
        {"just over", 65536, 0, {"line 32768 0", "line 32768 0"}},
        {"70000 twips", 0, 70000, {"line 0 35000", "line 0 35000"}},
        // 35000.5 rounds to the even 35000.
        {"odd length", 70001, 0, {"line 35000 0", "line 35001 0"}},
        // Three pieces for Y; X follows with half-even rounding of thirds.
        {"both axes",
         -70001,
         131071,
         {"line -23334 43690", "line -23333 43691", "line -23334 43690"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        swf::TSWFShapeRecordList records;
        TFlashEdges pen(records);
        pen.LineDelta(c.Dx, c.Dy);
        EXPECT_EQ(Describe(records), c.Edges);
        EXPECT_EQ(pen.PenX(), c.Dx);
        EXPECT_EQ(pen.PenY(), c.Dy);
    }
}

// With the last constructor argument false, coordinates are taken as twips: LineTo(70000, 0)
// splits into two 35000 edges, and a zero delta adds no record.
TEST(FlashEdges, SplitLinesAreWrittenAndReadBack) {
    TFlashMovie movie(0, 0, 4000, 4000, 12, false);
    TFlashShape& shape = movie.AddShape();
    shape.SetSolidFill(0xFF000000);
    shape.Edges().LineTo(70000, 0);
    shape.Edges().LineDelta(0, 0); // nothing
    shape.Edges().EndShape();
    auto tag = ReadTag<swf::TSWFDefineShape>(Written(movie), 0);
    ASSERT_TRUE(tag);
    EXPECT_EQ(Describe(tag->Records()),
              (Strings{"style fill1 1", "line 35000 0", "line 35000 0", "end"}));
}

// CurveTo writes a straight edge when the control point lies on the pen or on the anchor, or all
// three points share an X or a Y. A curve that ends back at the pen writes nothing. Otherwise the
// record holds control minus pen and anchor minus control. For (20, 30) and (40, 10) from (10, 10)
// that is (10, 20) and (20, -20) pixels, or (200, 400) and (400, -400) twips.
TEST(FlashEdges, CurvesThatAreLinesBecomeStraightEdges) {
    struct Case {
        const char* Name;
        int32_t Cx, Cy, Ax, Ay;
        Strings Edges;
    };
    // The pen stands at (10, 10) pixels; the edges are in twips.
    const Case cases[] = {
        {"control at the pen", 10, 10, 30, 40, {"line 400 600"}},
        {"anchor at the control", 30, 40, 30, 40, {"line 400 600"}},
        {"horizontal", 20, 10, 40, 10, {"line 600 0"}},
        {"vertical", 10, 5, 10, 50, {"line 0 800"}},
        {"back to the pen", 50, 50, 10, 10, {}},
        {"a real curve", 20, 30, 40, 10, {"curve 200 400 400 -400"}},
    };
    TFlashMovie movie(0, 0, 100, 100, 12, true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        swf::TSWFShapeRecordList records;
        TFlashEdges pen(records, &movie);
        pen.MoveTo(10, 10);
        // Clearing drops what MoveTo wrote, so only CurveTo's records are compared; the pen keeps
        // its position.
        records.clear();
        pen.CurveTo(c.Cx, c.Cy, c.Ax, c.Ay);
        EXPECT_EQ(Describe(records), c.Edges);
        EXPECT_EQ(pen.PenX(), c.Ax * 20);
        EXPECT_EQ(pen.PenY(), c.Ay * 20);
        EXPECT_FALSE(pen.RawMode());
    }
}

// MoveTo to where the pen already is, before any drawing, still starts a style record but adds no
// move. CloseShape draws back to the contour's start, here (100, 100) to (0, 0), giving -100 -100,
// and adds nothing when the pen is already there. Consecutive MoveTos update one style record.
// DrawRectangle(30, -40) draws width then height from the pen and returns to it, so the following
// CloseShape adds nothing. FlipEdges negates every Y delta, or every X delta, moves included.
TEST(FlashEdges, ContoursCloseAndFlip) {
    swf::TSWFShapeRecordList records;
    TFlashEdges pen(records);
    pen.MoveTo(0, 0); // at the pen before drawing: a style change without a move
    pen.LineTo(100, 0);
    pen.CurveTo(150, 50, 100, 100);
    pen.CloseShape();
    pen.CloseShape(); // already closed
    pen.MoveTo(5, 5);
    pen.MoveTo(10, 20); // reuses the style change
    pen.DrawRectangle(30, -40);
    pen.CloseShape();
    pen.EndShape();
    Strings drawn{
        "style",     "line 100 0", "curve 50 50 -50 50", "line -100 -100", "style move 10 20",
        "line 30 0", "line 0 -40", "line -30 0",         "line 0 40",      "end"};
    EXPECT_EQ(Describe(records), drawn);
    pen.FlipEdges(false, true);
    EXPECT_EQ(Describe(records), (Strings{"style", "line 100 0", "curve 50 -50 -50 -50",
                                          "line -100 100", "style move 10 -20", "line 30 0",
                                          "line 0 40", "line -30 0", "line 0 -40", "end"}));
    pen.FlipEdges(true, false);
    EXPECT_EQ(Describe(records).at(2), "curve -50 -50 50 -50");
    EXPECT_EQ(Describe(records).at(4), "style move -10 -20");
}

// One bitmap fill scenario: fill mode and scale, the bitmap's pixel size, and the fill type and
// matrix expected back.
struct BitmapCase {
    const char* Name;
    TBitmapFillMode Mode;
    float ScaleX, ScaleY;
    uint16_t ImageWidth, ImageHeight;
    swf::TFillStyleType Type;
    swf::TMatrixRec Matrix;
};

// Matrix scales are 16.16 twips per bitmap pixel. Clipped at scale 1 gives 20. Tiled multiplies 20
// by the scales, giving 10 and 40. Fit ignores the scales and uses shape size over bitmap size.
// 20000 / 1 is capped at 16383, while 2000 / 2000 gives 1. The translation is the shape's corner
// less 5 twips. An unknown mode falls back to a clipped fill with a default matrix.
TEST(FlashShape, BitmapFillMatrices) {
    // The shape covers (10, 20)-(1010, 120) pixels: 20000 x 2000 twips from (200, 400).
    const swf::TMatrixRec noMatrix{};
    const BitmapCase cases[] = {
        {"clipped at scale 1",
         TBitmapFillMode::Clipped,
         1,
         1,
         100,
         50,
         swf::TFillStyleType::ClippedBitmap,
         {true, false, 20 << 16, 20 << 16, 0, 0, 195, 395}},
        // 20000 / 100 + 15/4096 = 200 + 240/65536; 2000 / 50 likewise.
        {"fit",
         TBitmapFillMode::Fit,
         3,
         3,
         100,
         50,
         swf::TFillStyleType::ClippedBitmap,
         {true, false, (200 << 16) + 240, (40 << 16) + 240, 0, 0, 195, 395}},
        {"fit to a tiny bitmap is capped",
         TBitmapFillMode::Fit,
         1,
         1,
         1,
         2000,
         swf::TFillStyleType::ClippedBitmap,
         {true, false, 16383 << 16, (1 << 16) + 240, 0, 0, 195, 395}},
        {"tiled",
         TBitmapFillMode::Tiled,
         0.5f,
         2,
         100,
         50,
         swf::TFillStyleType::RepeatingBitmap,
         {true, false, 10 << 16, 40 << 16, 0, 0, 195, 395}},
        {"unknown mode", TBitmapFillMode(3), 1, 1, 100, 50, swf::TFillStyleType::ClippedBitmap,
         noMatrix},
    };
    // Every case reuses these pixel bytes; only the declared width and height change.
    const std::vector<uint8_t> pixels{0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
    for (const BitmapCase& c : cases) {
        SCOPED_TRACE(c.Name);
        auto movie = PixelMovie();
        TFlashShape& shape = movie->AddRectangle(10, 20, 1010, 120);
        TFlashImage& image = movie->AddImage();
        image.LoadRawData(pixels, false, c.ImageWidth, c.ImageHeight, 5, 0, false);
        shape.SetBitmapFill(image, c.Mode, c.ScaleX, c.ScaleY);
        swf::TSWFFile file = Written(*movie);
        // The bitmap is defined before the shape that uses it.
        ASSERT_EQ(Codes(file), (std::vector<uint16_t>{DefineBitsLossless, DefineShape2, End}));
        // The image was added after the shape, so it keeps id 2, but SetBitmapFill moves it ahead
        // of the shape in the object list, and it is written first.
        EXPECT_EQ(movie->ObjectList().at(0).get(), &image);
        auto tag = ReadTag<swf::TSWFDefineShape>(file, 1);
        ASSERT_TRUE(tag);
        ASSERT_EQ(tag->FillStyles().size(), 1u);
        const auto* fill = dynamic_cast<const swf::TSWFImageFill*>(tag->FillStyles()[0].get());
        ASSERT_NE(fill, nullptr);
        EXPECT_EQ(fill->FillStyleType(), c.Type);
        EXPECT_EQ(fill->BitmapId, 2);
        EXPECT_EQ(fill->Matrix.GetRec(), c.Matrix);
    }
}

TEST(FlashShape, BitmapDefinedEarlierStaysInPlace) {
    auto movie = PixelMovie();
    TFlashImage& image = movie->AddImage();
    TFlashShape& other = movie->AddRectangle(0, 0, 5, 5);
    TFlashShape& shape = movie->AddRectangle(0, 0, 10, 10);
    // image already precedes shape, so nothing moves here.
    shape.SetBitmapFill(image, TBitmapFillMode::Clipped);
    TFlashImage& later = movie->AddImage();
    // later comes after other, which uses it, so it is moved directly in front of other.
    other.SetBitmapFill(later, TBitmapFillMode::Clipped);
    // later moved to other's place; other and shape moved back by one.
    ASSERT_EQ(movie->ObjectList().size(), 4u);
    EXPECT_EQ(movie->ObjectList()[0].get(), &image);
    EXPECT_EQ(movie->ObjectList()[1].get(), &later);
    EXPECT_EQ(movie->ObjectList()[2].get(), &other);
    EXPECT_EQ(movie->ObjectList()[3].get(), &shape);
}

// Failed range checks leave no trace. huge pixels times 20 exceeds int32_t, so AddRectangle throws
// and registers nothing. 4000 pixels is 80000 twips, more than a 16-bit width holds, so no line
// style is added. LineTo also throws on the overflowing coordinate.
TEST(FlashShape, ValuesBeyondTheFieldsAreErrors) {
    auto movie = PixelMovie();
    const int32_t huge = std::numeric_limits<int32_t>::max() / 10;
    EXPECT_THROW(movie->AddRectangle(0, 0, huge, 10), swf::ESWFError);
    EXPECT_EQ(movie->ObjectList().size(), 0u); // not registered
    TFlashShape& shape = movie->AddRectangle(0, 0, 10, 10);
    EXPECT_THROW(shape.SetLineStyle(4000, 0xFF000000), swf::ESWFError); // 80000 twips
    EXPECT_THROW(shape.Edges().LineTo(huge, 0), swf::ESWFError);
    EXPECT_TRUE(shape.LineStyles().empty());
}

} // namespace
} // namespace flash
