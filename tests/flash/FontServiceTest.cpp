/*
 * Tests two things. The first is how contour points in 26.6 fixed point are turned into pen
 * commands: moves, straight lines, quadratic curves and closes. The second is what the shared font
 * service gives back: matched faces, glyph outlines and advances on its em, metrics, pixel
 * heights, text extents, and coverage and ARGB pictures. The point helpers, ExpectWellFormed,
 * TopRight and GlyphCentres hold the checks that many tests share. Every FontService test goes
 * through TFontService::Shared(), so the expected numbers depend on the faces installed on the
 * machine.
 */
#include "flash/FontService.h"

#include "swf/SWFError.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace flash;

namespace {

using Cmd = TGlyphPenCommand;
using Commands = std::vector<TGlyphPenCommand>;

// Point scales by 64, so one outline unit is 64 input steps: On(0.5, 1.5) stores (32, 96).
constexpr double F26Dot6 = 64.0;

// llround rounds halves away from zero, but every test coordinate is a multiple of 1/64, so the
// product is already whole and stored exactly.
TOutlinePoint Point(double x, double y, TOutlinePointKind kind) {
    return {std::llround(x * F26Dot6), std::llround(y * F26Dot6), kind};
}
TOutlinePoint On(double x, double y) {
    return Point(x, y, TOutlinePointKind::OnCurve);
}
TOutlinePoint Conic(double x, double y) {
    return Point(x, y, TOutlinePointKind::Conic);
}
TOutlinePoint Cubic(double x, double y) {
    return Point(x, y, TOutlinePointKind::Cubic);
}

// Fields are name, bold, italic, in the order the trace in the face-matching test reads them.
const TFontRequest Arial{"Arial", false, false};

// ---- outline conversion -----------------------------------------------------

struct ConversionCase {
    const char* Name;
    std::vector<TOutlineContour> Contours;
    Commands Expected;
};

TEST(ConvertGlyphOutline, FollowsTheQuadraticOutlineBufferRules) {
    // Coordinates come out in input units. Points that are not the last of a spline run round half
    // to even. A run of conic controls gets an implied on-curve midpoint between neighbours. A
    // contour of only controls starts at the midpoint of its last and first points: (0, 10) and
    // (0, 0) give (0, 5). A one-point contour still emits MoveTo and Close, while an empty contour
    // emits nothing.
    const ConversionCase cases[] = {
        {"lines",
         {{On(0, 0), On(0, 10), On(10, 10)}},
         {Cmd::MoveTo(0, 0), Cmd::LineTo(0, 10), Cmd::LineTo(10, 10), Cmd::Close()}},
        {"points round half to even",
         {{On(0.5, 1.5), On(2.5, -0.5), On(-1.5, 3.25)}},
         {Cmd::MoveTo(0, 2), Cmd::LineTo(2, 0), Cmd::LineTo(-2, 3), Cmd::Close()}},
        // Inner anchor: midpoint (2.5, 3.5) rounds half to even; the run's
        // last point (5.5, -2.5) is cut down to (5, -3).
        {"spline run",
         {{On(0, 0), Conic(1.5, 2.5), Conic(3.5, 4.5), On(5.5, -2.5)}},
         {Cmd::MoveTo(0, 0), Cmd::CurveTo(2, 2, 2, 4), Cmd::CurveTo(4, 4, 5, -3), Cmd::Close()}},
        {"spline run ends at the start",
         {{On(0, 0), On(10, 0), Conic(10, 10)}},
         {Cmd::MoveTo(0, 0), Cmd::LineTo(10, 0), Cmd::CurveTo(10, 10, 0, 0), Cmd::Close()}},
        {"starts at the first on-curve point",
         {{Conic(10, 10), On(0, 0), On(10, 0)}},
         {Cmd::MoveTo(0, 0), Cmd::LineTo(10, 0), Cmd::CurveTo(10, 10, 0, 0), Cmd::Close()}},
        {"only control points start between the last and the first",
         {{Conic(0, 0), Conic(10, 0), Conic(10, 10), Conic(0, 10)}},
         {Cmd::MoveTo(0, 5), Cmd::CurveTo(0, 0, 5, 0), Cmd::CurveTo(10, 0, 10, 5),
          Cmd::CurveTo(10, 10, 5, 10), Cmd::CurveTo(0, 10, 0, 5), Cmd::Close()}},
        {"each contour closes",
         {{On(1, 1)}, {}, {On(0, 0), On(1, 0)}},
         {Cmd::MoveTo(1, 1), Cmd::Close(), Cmd::MoveTo(0, 0), Cmd::LineTo(1, 0), Cmd::Close()}},
        {"no contours", {}, {}},
    };
    // The case name is added to the failure message so a failing row can be identified.
    for (const auto& c : cases)
        EXPECT_EQ(ConvertGlyphOutline(c.Contours), c.Expected) << c.Name;
}

// A lone cubic control between two on-curve points, and a run that mixes conic and cubic controls,
// must both throw rather than produce commands.
TEST(ConvertGlyphOutline, RejectsMalformedRuns) {
    const std::vector<TOutlineContour> cases[] = {
        {{On(0, 0), Cubic(1, 1), On(2, 2)}},
        {{On(0, 0), Conic(1, 1), Cubic(2, 2), Cubic(3, 3), On(4, 4)}},
    };
    for (const auto& contours : cases)
        EXPECT_THROW(ConvertGlyphOutline(contours), swf::ESWFError);
}

struct Vec {
    double X, Y;
};

// Bernstein form of a cubic Bézier: t = 0 gives p[0] and t = 1 gives p[3].
Vec CubicAt(const Vec (&p)[4], double t) {
    double u = 1 - t;
    return {
        u * u * u * p[0].X + 3 * u * u * t * p[1].X + 3 * u * t * t * p[2].X + t * t * t * p[3].X,
        u * u * u * p[0].Y + 3 * u * u * t * p[1].Y + 3 * u * t * t * p[2].Y + t * t * t * p[3].Y};
}

// Every quadratic piece stays within about one unit of the cubic it replaces.
TEST(ConvertGlyphOutline, ApproximatesCubicsWithQuadratics) {
    // An S-free quarter bend from (0, 0) to (1000, 1000). The converter must split it into several
    // quadratics, and the final piece must end exactly on the cubic's end point.
    const Vec cubic[4] = {{0, 0}, {0, 552}, {448, 1000}, {1000, 1000}};
    Commands commands =
        ConvertGlyphOutline({{On(cubic[0].X, cubic[0].Y), Cubic(cubic[1].X, cubic[1].Y),
                              Cubic(cubic[2].X, cubic[2].Y), On(cubic[3].X, cubic[3].Y)}});
    // At least MoveTo, two curve pieces and Close.
    ASSERT_GE(commands.size(), 4u);
    EXPECT_EQ(commands.front(), Cmd::MoveTo(0, 0));
    EXPECT_EQ(commands.back(), Cmd::Close());
    Commands pieces(commands.begin() + 1, commands.end() - 1);
    EXPECT_GT(pieces.size(), 1u);
    // The upper bound catches a runaway subdivision.
    EXPECT_LT(pieces.size(), 16u);
    EXPECT_EQ(pieces.back().X, 1000);
    EXPECT_EQ(pieces.back().Y, 1000);

    // The control polygon is 552 + 633.6 + 552 = 1737.6 long, so 4000 samples lie less than 0.44
    // apart. The nearest sample is then within about 0.22 of the true curve, which is why the 1.2
    // limit still means about one unit.
    constexpr int Samples = 4000;
    std::vector<Vec> dense;
    for (int i = 0; i <= Samples; ++i)
        dense.push_back(CubicAt(cubic, double(i) / Samples));
    auto distance = [&](Vec v) {
        double best = 1e9;
        for (const Vec& d : dense)
            best = std::min(best, std::hypot(d.X - v.X, d.Y - v.Y));
        return best;
    };
    // Each quadratic starts where the previous command ended, beginning at the MoveTo point (0,
    // 0).
    Vec pen{0, 0};
    for (const auto& piece : pieces) {
        ASSERT_EQ(piece.Kind, TGlyphPenKind::CurveTo);
        for (int i = 0; i <= 16; ++i) {
            double t = i / 16.0, u = 1 - t;
            Vec v{u * u * pen.X + 2 * u * t * piece.ControlX + t * t * piece.X,
                  u * u * pen.Y + 2 * u * t * piece.ControlY + t * t * piece.Y};
            EXPECT_LT(distance(v), 1.2) << "at " << v.X << ", " << v.Y;
        }
        // Advance the pen to this piece's end point so the next piece is evaluated from it.
        pen = {double(piece.X), double(piece.Y)};
    }
}

// ---- the installed fonts ----------------------------------------------------

struct FaceCase {
    TFontRequest Request;
    const char* Family;
    const char* Style;
    // Compared only as the tail of the returned path, after a "/".
    const char* FileName;
    // Set when the face has no italic of its own and the service slants the upright face instead.
    bool SyntheticItalic;
};

// Every request that has a matching style file gets that file and no synthetic slant. Cantarell
// italic has only a regular file, so it reports SyntheticItalic. No case expects synthetic bold.
TEST(FontService, MatchesFacesWithTheDesktopSubstitution) {
    const FaceCase cases[] = {
        {{"Arial", false, false},
         "Liberation Sans",
         "Regular",
         "LiberationSans-Regular.ttf",
         false},
        {{"Arial", true, false}, "Liberation Sans", "Bold", "LiberationSans-Bold.ttf", false},
        {{"Arial", false, true}, "Liberation Sans", "Italic", "LiberationSans-Italic.ttf", false},
        {{"Arial", true, true},
         "Liberation Sans",
         "Bold Italic",
         "LiberationSans-BoldItalic.ttf",
         false},
        {{"Times New Roman", false, false},
         "Liberation Serif",
         "Regular",
         "LiberationSerif-Regular.ttf",
         false},
        {{"Cantarell", false, true}, "Cantarell", "Regular", "Cantarell-Regular.otf", true},
    };
    for (const auto& c : cases) {
        TFontDescription d = TFontService::Shared().Describe(c.Request);
        SCOPED_TRACE(c.Request.Name + (c.Request.Bold ? " bold" : "") +
                     (c.Request.Italic ? " italic" : ""));
        EXPECT_EQ(d.Family, c.Family);
        EXPECT_EQ(d.Style, c.Style);
        // Prefixing "/" stops a longer file name with the same ending from matching.
        EXPECT_TRUE(d.File.ends_with(std::string("/") + c.FileName)) << d.File;
        EXPECT_EQ(d.SyntheticItalic, c.SyntheticItalic);
        EXPECT_FALSE(d.SyntheticBold);
    }
}

// Liberation Sans "l" is the box x 138..318, y 0..1484 of a 2048-unit em,
// 455 units wide.
TEST(FontService, GlyphOfAStemIsItsBoxOnTheEm) {
    // The service halves the face's 2048 units onto its em: 138 → 69, 318 → 159 and 1484 → 742.
    // The stem is a single rectangle.
    TGlyphOutline l = TFontService::Shared().Glyph(Arial, U'l');
    EXPECT_EQ(l.Commands, (Commands{Cmd::MoveTo(69, 0), Cmd::LineTo(69, 742), Cmd::LineTo(159, 742),
                                    Cmd::LineTo(159, 0), Cmd::Close()}));
    EXPECT_EQ(l.Advance, 228); // 227.5 rounds up
}

// Liberation Sans "o" begins on-curve at (1053, 542) of 2048 units, then
// controls (1053, 258), (803, -20) and the on-curve point (565, -20).
TEST(FontService, GlyphSplinesTakeTheBufferRounding) {
    // Each coordinate is halved. 1053 / 2 = 526.5 goes to even, giving 526, and 542 / 2 gives 271.
    // The implied midpoint of the controls (1053, 258) and (803, -20) is (928, 119), which halves
    // to (464, 59.5) and rounds to even as 60. Only the run's last on-curve point is cut down
    // instead of rounded.
    TGlyphOutline o = TFontService::Shared().Glyph(Arial, U'o');
    ASSERT_GE(o.Commands.size(), 3u);
    EXPECT_EQ(o.Commands[0], Cmd::MoveTo(526, 271));            // 526.5 to even
    EXPECT_EQ(o.Commands[1], Cmd::CurveTo(526, 129, 464, 60));  // midpoint (464, 59.5)
    EXPECT_EQ(o.Commands[2], Cmd::CurveTo(402, -10, 282, -10)); // 401.5 to even; 282.5 cut
    // Two closes: the outer contour and the inner ring.
    EXPECT_EQ(std::count(o.Commands.begin(), o.Commands.end(), Cmd::Close()), 2);
}

// Checks the shape every drawn glyph must have. It starts with MoveTo and ends with Close. Every
// later MoveTo follows a Close. All coordinates, controls included, lie within −1 to 2 ems. The
// advance is positive. The ASSERT returns only from this helper, not from the calling test.
void ExpectWellFormed(const TGlyphOutline& glyph) {
    ASSERT_FALSE(glyph.Commands.empty());
    EXPECT_EQ(glyph.Commands.front().Kind, TGlyphPenKind::MoveTo);
    EXPECT_EQ(glyph.Commands.back(), Cmd::Close());
    for (size_t i = 1; i < glyph.Commands.size(); ++i) {
        const auto& c = glyph.Commands[i];
        if (c.Kind == TGlyphPenKind::MoveTo) {
            EXPECT_EQ(glyph.Commands[i - 1], Cmd::Close());
        }
        for (int32_t v : {c.X, c.Y, c.ControlX, c.ControlY}) {
            EXPECT_GE(v, -FontEmSize);
            EXPECT_LE(v, 2 * FontEmSize);
        }
    }
    EXPECT_GT(glyph.Advance, 0);
}

TEST(FontService, LettersHaveClosedOutlinesAndAdvances) {
    for (char32_t code : std::u32string(U"Helo")) {
        SCOPED_TRACE(char(code));
        ExpectWellFormed(TFontService::Shared().Glyph(Arial, code));
    }
}

TEST(FontService, SpaceHasNoOutlineButItsAdvance) {
    TGlyphOutline space = TFontService::Shared().Glyph(Arial, U' ');
    EXPECT_TRUE(space.Commands.empty());
    // 569 / 2 = 284.5 becomes 285, so advances round halves up, unlike outline points, which round
    // half to even.
    EXPECT_EQ(space.Advance, 285); // 569 of 2048 units
}

// Liberation Sans: usWinAscent 1854, usWinDescent 434 on a 2048-unit em.
TEST(FontService, MetricsComeFromTheWindowsAscentAndDescent) {
    // Bold must not change the metrics.
    for (bool bold : {false, true}) {
        TFontTextMetrics m = TFontService::Shared().Metrics({"Arial", bold, false});
        // 1854 / 2 = 927 and 434 / 2 = 217. InternalLeading is 927 + 217 − 1024 = 120.
        EXPECT_EQ(m.Ascent, 927);
        EXPECT_EQ(m.Descent, 217);
        EXPECT_EQ(m.InternalLeading, 120);
    }
}

// The rightmost point at the glyph's top, and the top's height.
std::pair<int32_t, int32_t> TopRight(const TGlyphOutline& glyph) {
    // Only command end points are inspected, not control points. A new, higher Y resets right, so
    // only points at the final top compete for the rightmost X.
    int32_t top = INT32_MIN, right = INT32_MIN;
    for (const auto& c : glyph.Commands) {
        if (c.Kind == TGlyphPenKind::Close)
            continue;
        if (c.Y > top)
            right = INT32_MIN;
        top = std::max(top, c.Y);
        if (c.Y == top)
            right = std::max(right, c.X);
    }
    return {right, top};
}

// The face is read from an .otf file. Its cubic outlines must arrive as quadratic CurveTo pieces
// that are as well formed as a TrueType face's.
TEST(FontService, CubicFontsGiveQuadraticOutlines) {
    TFontRequest cantarell{"Cantarell", false, false};
    ASSERT_TRUE(TFontService::Shared().Describe(cantarell).File.ends_with(".otf"));
    for (char32_t code : std::u32string(U"Helo")) {
        SCOPED_TRACE(char(code));
        ExpectWellFormed(TFontService::Shared().Glyph(cantarell, code));
    }
    TGlyphOutline o = TFontService::Shared().Glyph(cantarell, U'o');
    // A round letter converted from cubics needs several quadratic pieces per quarter: at least 8
    // in all.
    EXPECT_GE(std::count_if(o.Commands.begin(), o.Commands.end(),
                            [](const auto& c) { return c.Kind == TGlyphPenKind::CurveTo; }),
              8);

    // The face has no italic: the desktop's oblique (x += 0.2 y) leans the
    // top of the stem to the right.
    auto [uprightX, top] = TopRight(TFontService::Shared().Glyph(cantarell, U'l'));
    auto [leaningX, leaningTop] =
        TopRight(TFontService::Shared().Glyph({"Cantarell", false, true}, U'l'));
    // The slant moves points sideways only, so the top stays at the same height.
    EXPECT_EQ(leaningTop, top);
    // At the top, x shifts by 0.2 × top. Rounding of the two outlines allows 2 units of slack.
    EXPECT_NEAR(leaningX - uprightX, 0.2 * top, 2.0);
}

TEST(FontService, NonLatinCharactersFromFontsThatHaveThem) {
    struct Case {
        TFontRequest Font;
        char32_t Code;
    };
    const Case cases[] = {
        {{"DejaVu Sans", false, false}, U'Ж'},
        {{"VL Gothic", false, false}, U'あ'},
        {{"VL Gothic", false, false}, U'日'},
    };
    // A code point no test face is expected to have; its glyph serves as each face's missing
    // glyph.
    constexpr char32_t Unassigned = 0x10FFFD;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Font.Name + " " + std::to_string(unsigned(c.Code)));
        TGlyphOutline glyph = TFontService::Shared().Glyph(c.Font, c.Code);
        ExpectWellFormed(glyph);
        // A glyph different from the one for Unassigned shows the face really had the character.
        EXPECT_NE(glyph.Commands, TFontService::Shared().Glyph(c.Font, Unassigned).Commands);
    }
    // A face without the character gives its missing glyph, as Windows does.
    EXPECT_EQ(TFontService::Shared().Glyph(Arial, U'あ').Commands,
              TFontService::Shared().Glyph(Arial, Unassigned).Commands);
}

TEST(FontService, PixelHeightForPointsRoundsAsMulDiv) {
    // Every case fits points × 4/3 rounded to nearest with the sign kept: 9 → 12, 10 → 13.33 → 13,
    // 11 → 14.67 → 15, and −11 → −15.
    const std::pair<int32_t, int32_t> cases[] = {{9, 12}, {10, 13},  {11, 15},  {12, 16},
                                                 {0, 0},  {-9, -12}, {-11, -15}};
    for (auto [points, pixels] : cases)
        EXPECT_EQ(TFontService::PixelHeightForPoints(points), pixels) << points;
}

// Liberation Sans advances H 1479, e 1139, l 455, o 1139 of 2048 units; at
// 12 pixels 8.67, 6.67, 2.67, 6.67 round to 9, 7, 3, 7. Ascent 10.86 and
// descent 2.54 round to 11 and 3.
TEST(FontService, TextExtentAtNinePoints) {
    // 9 points → 12 pixels.
    int32_t pixels = TFontService::PixelHeightForPoints(9);
    TTextExtent hello = TFontService::Shared().TextExtent(Arial, pixels, U"Hello");
    // Advances 9 + 7 + 3 + 3 + 7 = 29.
    EXPECT_EQ(hello.Width, 29);
    // Rounded ascent 11 plus rounded descent 3.
    EXPECT_EQ(hello.Height, 14);
    TTextExtent empty = TFontService::Shared().TextExtent(Arial, pixels, U"");
    EXPECT_EQ(empty.Width, 0);
    // An empty string has no width but keeps the line height.
    EXPECT_EQ(empty.Height, 14);
}

TEST(FontService, RejectsSizesOutOfRange) {
    // Zero, negative and very large pixel sizes throw from both the extent and the drawing calls.
    for (int32_t pixels : {0, -12, 100000}) {
        EXPECT_THROW(TFontService::Shared().TextExtent(Arial, pixels, U"Hello"), swf::ESWFError);
        EXPECT_THROW(TFontService::Shared().DrawCoverage(Arial, pixels, U"Hello"), swf::ESWFError);
    }
    std::u32string wide(200, U'W');
    // A picture 200 glyphs wide at 8000 pixels is refused by DrawCoverage.
    EXPECT_THROW(TFontService::Shared().DrawCoverage(Arial, 8000, wide), swf::ESWFError);
}

TEST(FontService, CoveragePictureOfHello) {
    // At 12 pixels the picture has exactly the text extent: 29 × 14, one coverage byte per pixel,
    // with rows packed without padding.
    TTextPicture picture = TFontService::Shared().DrawCoverage(Arial, 12, U"Hello");
    ASSERT_EQ(picture.Format, TTextPictureFormat::Coverage8);
    ASSERT_EQ(picture.Width, 29);
    ASSERT_EQ(picture.Height, 14);
    ASSERT_EQ(picture.Stride, 29);
    ASSERT_EQ(picture.Bytes.size(), 29u * 14u);
    auto at = [&](int x, int y) { return int(picture.Bytes[size_t(y * picture.Stride + x)]); };
    // The H's left stem covers column 1 from the cap height (8.3 pixels) down
    // to the baseline, 11 rows from the top.
    for (int y = 3; y < 11; ++y)
        EXPECT_GE(at(1, y), 230) << y;
    // Nothing hangs below the baseline but the faint overshoot of e and o.
    for (int x = 0; x < picture.Width; ++x) {
        // Row 11 is the first row below the baseline. Only slight overshoot ink is allowed there.
        EXPECT_LT(at(x, 11), 64) << x;
        EXPECT_EQ(at(x, 12), 0) << x;
        EXPECT_EQ(at(x, 13), 0) << x;
    }
    // Total coverage must exceed 40 fully inked pixels, so a nearly blank picture fails.
    int ink = 0;
    for (uint8_t b : picture.Bytes)
        ink += b;
    EXPECT_GT(ink, 255 * 40);
}

// The ink centre of each glyph of a row of glyphs standing apart, left to right.
std::vector<double> GlyphCentres(const TTextPicture& picture) {
    // Splits the picture into runs of inked columns and returns each run's coverage-weighted mean
    // column. Glyphs must be separated by at least one blank column.
    std::vector<double> centres;
    double weighted = 0, total = 0;
    // The loop runs one column past the edge, where the column sum stays 0. This flushes a glyph
    // that touches the right border.
    for (int x = 0; x <= picture.Width; ++x) {
        double column = 0;
        for (int y = 0; x < picture.Width && y < picture.Height; ++y)
            column += picture.Bytes[size_t(y * picture.Stride + x)];
        if (column > 0) {
            weighted += column * x;
            total += column;
        } else if (total > 0) {
            centres.push_back(weighted / total);
            weighted = total = 0;
        }
    }
    return centres;
}

// Liberation Sans l advances 455 of 2048 units, 228 of the 1024-unit em: at
// 40 pixels a whole-pixel pen moves 9 pixels a glyph, the movie's static text
// 228 / 1024 x 800 = 178 twips (8.9 pixels).
TEST(FontService, MovieAdvancesFollowTheStaticTextsTwips) {
    // Twelve narrow stems that stand apart at 40 pixels, so GlyphCentres finds one centre per
    // glyph.
    const std::u32string text(12, U'l');
    ASSERT_EQ(TFontService::Shared().Glyph(Arial, U'l').Advance, 228);
    const TTextPicture whole = TFontService::Shared().DrawCoverage(Arial, 40, text);
    const TTextPicture movie =
        TFontService::Shared().DrawCoverage(Arial, 40, text, TTextAdvances::MovieTwips);
    // 12 × 9 = 108.
    EXPECT_EQ(whole.Width, 108);
    // The pen ends at 106.8 pixels: the picture keeps the extent's width.
    EXPECT_EQ(movie.Width, 108);
    EXPECT_EQ(movie.Height, whole.Height);
    const std::vector<double> wholeCentres = GlyphCentres(whole);
    const std::vector<double> movieCentres = GlyphCentres(movie);
    ASSERT_EQ(wholeCentres.size(), text.size());
    ASSERT_EQ(movieCentres.size(), text.size());
    for (size_t k = 0; k < text.size(); ++k) {
        // Whole-pixel advances: centres exactly 9 pixels apart.
        EXPECT_NEAR(wholeCentres[k] - wholeCentres[0], 9.0 * double(k), 0.05) << k;
        // Twip advances: 178 / 20 = 8.9 pixels apart. The wider tolerance allows for sub-pixel
        // placement.
        EXPECT_NEAR(movieCentres[k] - movieCentres[0], 8.9 * double(k), 0.15) << k;
    }
    // Wider where the movie's pen runs past the whole pixels: at 10 pixels l
    // advances 2.22 pixels, 2 whole ones, in the movie 228 / 1024 x 200 = 45
    // twips.
    const std::u32string ls(20, U'l');
    // 20 × 2 whole pixels = 40.
    EXPECT_EQ(TFontService::Shared().TextExtent(Arial, 10, ls).Width, 40);
    // 20 × 45 twips = 900 twips = 45 pixels, wider than the extent.
    EXPECT_EQ(TFontService::Shared().DrawCoverage(Arial, 10, ls, TTextAdvances::MovieTwips).Width,
              45);
}

TEST(FontService, ColouredPictureScalesCoverageByAlpha) {
    // Packed so that the low byte is 0x10, then 0x20, then 0x30, with alpha 128 in the top byte.
    constexpr uint32_t Color = 0x10 | 0x20 << 8 | 0x30 << 16 | 128u << 24;
    TTextPicture coverage = TFontService::Shared().DrawCoverage(Arial, 16, U"Hello");
    TTextPicture argb = TFontService::Shared().DrawARGB(Arial, 16, U"Hello", Color);
    ASSERT_EQ(argb.Format, TTextPictureFormat::ARGB32);
    ASSERT_EQ(argb.Width, coverage.Width);
    ASSERT_EQ(argb.Height, coverage.Height);
    ASSERT_EQ(argb.Stride, coverage.Width * 4);
    ASSERT_EQ(argb.Bytes.size(), coverage.Bytes.size() * 4);
    bool sawFull = false;
    for (size_t i = 0; i < coverage.Bytes.size(); ++i) {
        uint32_t pixel = 0;
        // memcpy reads the four bytes in host order, matching how Color was packed.
        std::memcpy(&pixel, &argb.Bytes[i * 4], sizeof pixel);
        uint32_t alpha = pixel >> 24;
        // Alpha is coverage scaled by the colour's alpha: coverage 255 gives 128 and coverage 0
        // gives 0, within half a step.
        EXPECT_NEAR(double(alpha), coverage.Bytes[i] * 128.0 / 255.0, 0.5) << i;
        if (alpha != 0) {
            // The colour channels keep their full values wherever any coverage exists; they are
            // not scaled by alpha.
            EXPECT_EQ(pixel & 0xFFFFFF, 0x102030u) << i;
        }
        // At least one fully covered pixel must reach the colour's whole alpha of 128.
        sawFull = sawFull || alpha == 128;
    }
    EXPECT_TRUE(sawFull);
}

} // namespace
