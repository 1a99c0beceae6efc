/*
 * Tests the navigator from layout to movie. NavItemRect places the items along a stage edge, and
 * NavigatorItems chooses which buttons and slide items appear, where they lead and whether they
 * are enabled. DrawNavPng, AdjustPng and RenderNavImage draw, tint and store the item pictures.
 * PlaceNavigator puts buttons and shapes into a movie. The movie tests build a navigator into a
 * PixelMovie, write it, read the tags back through ReadBack, and check depths, colour transforms,
 * button actions and bitmap fills. Colours are set in the records' 0x00BBGGRR layout and compared
 * as Qt RGB, with the back, border and font colours each a different primary.
 */
#include "generator/Navigator.h"

#include "../flash/WrittenMovie.h"
#include "flash/FlashImage.h"
#include "flash/FlashMovie.h"
#include "flash/FontService.h"
#include "generator/PictureGeometry.h"
#include "swf/SWFActions.h"
#include "swf/SWFBitmaps.h"
#include "swf/SWFButtons.h"
#include "swf/SWFDisplayList.h"
#include "swf/SWFError.h"
#include "swf/SWFShapes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace generator {
namespace {

using model::TNavigatorAlign;
using model::TNavigatorButtons;
using model::TNavigatorStyle;
using K = TNavKind;

// Converts the pixel rects of NavItemRect to the twips that shape bounds are read back in.
constexpr int Twips = swf::TwipsPerPixel;

// Colours in the records' 0x00BBGGRR layout and as Qt reads them back.
constexpr model::TColor BackBlue = 0xFF0000;
constexpr model::TColor BorderGreen = 0x00FF00;
constexpr model::TColor FontRed = 0x0000FF;
constexpr QRgb Blue = qRgb(0, 0, 255);
constexpr QRgb Green = qRgb(0, 255, 0);
constexpr QRgb Red = qRgb(255, 0, 0);

// --- positions and items ----------------------------------------------------------

TEST(NavItemRect, DefaultShowByAlign) {
    // N is the item count and P the item's position, counted from 0.
    struct TCase {
        TNavigatorAlign Align;
        int32_t N, P;
        swf::TWinRect Expected;
    };
    // 480 x 360 stage, items 20 x 20, 2 apart, 5 from the edges.
    const TCase cases[] = {
        {TNavigatorAlign::BottomRight, 4, 0, {389, 335, 409, 355}},
        {TNavigatorAlign::BottomRight, 4, 3, {455, 335, 475, 355}},
        {TNavigatorAlign::BottomLeft, 2, 1, {27, 335, 47, 355}},
        {TNavigatorAlign::BottomCenter, 5, 4, {274, 335, 294, 355}},
        {TNavigatorAlign::TopLeft, 4, 2, {49, 5, 69, 25}},
        {TNavigatorAlign::TopCenter, 3, 0, {208, 5, 228, 25}},
        {TNavigatorAlign::TopRight, 1, 0, {455, 5, 475, 25}},
        {TNavigatorAlign::LeftTop, 3, 1, {5, 27, 25, 47}},
        {TNavigatorAlign::LeftCenter, 4, 0, {5, 137, 25, 157}},
        {TNavigatorAlign::LeftBottom, 4, 3, {5, 335, 25, 355}},
        {TNavigatorAlign::RightTop, 2, 1, {455, 27, 475, 47}},
        {TNavigatorAlign::RightCenter, 5, 2, {455, 170, 475, 190}},
        {TNavigatorAlign::RightBottom, 1, 0, {455, 335, 475, 355}},
        {TNavigatorAlign(12), 4, 3, {0, 0, 20, 20}},
    };
    // Items run along the chosen edge, item P starting 22 P pixels after the first. BottomRight
    // with N = 4: the row is 4 x 20 + 3 x 2 = 86 long and ends at 475, so it starts at 389, and
    // item 3 starts at 389 + 66 = 455. A centred row starts at (edge - row) / 2, so BottomCenter
    // with N = 5 starts at (480 - 108) / 2 = 186 and RightCenter at (360 - 108) / 2 = 126. An
    // unnamed align value puts the item at the origin.
    for (const TCase& c : cases) {
        model::TSlideShow show;
        show.NavigatorAlign = c.Align;
        EXPECT_EQ(NavItemRect(show, c.N, c.P), c.Expected)
            << model::EnumName(c.Align) << " " << c.N << " " << c.P;
    }
}

TEST(NavItemRect, CentringTruncatesTowardZero) {
    model::TSlideShow show;
    show.NavigatorAlign = TNavigatorAlign::TopCenter;
    // A 51 pixel stage is narrower than the 64 pixel row, so the centred start is negative.
    show.MovieWidth = 51;
    // L = 64: (51 - 64) div 2 = -6, not -7.
    EXPECT_EQ(NavItemRect(show, 3, 0).Left, -6);
}

TEST(NavigatorItems, CountByStyleAndButtons) {
    struct TCase {
        TNavigatorStyle Style;
        TNavigatorButtons Buttons;
        int32_t Slides, Thumbnails;
        size_t Expected;
    };
    // The button sets add items in pairs: PrevNext alone gives 2, one more pair gives 4, two more
    // give 6, and AllButtons gives 8. The slide items number the smaller of NavThumbnails and the
    // slide count. ButtonsAndNumbers with FirstLast and 3 slides gives 4 + 3 = 7, and All with all
    // buttons gives 8 + 5 = 13. A zero or negative thumbnail count shows no slide items.
    const TCase cases[] = {
        {TNavigatorStyle::None, TNavigatorButtons::AllButtons, 10, 5, 0},
        {TNavigatorStyle::ButtonsOnly, TNavigatorButtons::PrevNext, 10, 5, 2},
        {TNavigatorStyle::ButtonsOnly, TNavigatorButtons::FirstLast, 10, 5, 4},
        {TNavigatorStyle::ButtonsOnly, TNavigatorButtons::RewindFastforward, 10, 5, 4},
        {TNavigatorStyle::ButtonsOnly, TNavigatorButtons::PlayPause, 10, 5, 4},
        {TNavigatorStyle::ButtonsOnly, TNavigatorButtons::FirstLastRewindFastforward, 10, 5, 6},
        {TNavigatorStyle::ButtonsOnly, TNavigatorButtons::FirstLastPlayPause, 10, 5, 6},
        {TNavigatorStyle::ButtonsOnly, TNavigatorButtons::RewindFastforwardPlayPause, 10, 5, 6},
        {TNavigatorStyle::ButtonsOnly, TNavigatorButtons::AllButtons, 10, 5, 8},
        {TNavigatorStyle::ThumbnailsOnly, TNavigatorButtons::AllButtons, 10, 5, 5},
        {TNavigatorStyle::NumbersOnly, TNavigatorButtons::AllButtons, 3, 5, 3},
        {TNavigatorStyle::ThumbnailsAndNumbers, TNavigatorButtons::PrevNext, 10, 0, 0},
        {TNavigatorStyle::ButtonsAndThumbnails, TNavigatorButtons::PrevNext, 10, 5, 7},
        {TNavigatorStyle::ButtonsAndNumbers, TNavigatorButtons::FirstLast, 3, 5, 7},
        {TNavigatorStyle::All, TNavigatorButtons::AllButtons, 10, 5, 13},
        // Values without a name show nothing of their own.
        {TNavigatorStyle(8), TNavigatorButtons::AllButtons, 10, 5, 0},
        {TNavigatorStyle::All, TNavigatorButtons(8), 10, 5, 5},
        {TNavigatorStyle::All, TNavigatorButtons::PrevNext, 10, -3, 2},
    };
    for (const TCase& c : cases) {
        model::TSlideShow show;
        show.NavigatorStyle = c.Style;
        show.NavigatorButtons = c.Buttons;
        show.NavThumbnails = c.Thumbnails;
        // Only the number of items is checked here, so the current slide is simply 0.
        EXPECT_EQ(NavigatorItems(show, c.Slides, 0).size(), c.Expected)
            << int(c.Style) << " " << int(c.Buttons) << " " << c.Slides << " " << c.Thumbnails;
    }
}

TEST(NavigatorItems, OrderTargetsAndEnabling) {
    model::TSlideShow show;
    show.NavigatorStyle = TNavigatorStyle::All;
    show.NavigatorButtons = TNavigatorButtons::AllButtons;
    // From slide 3, rewind's 3 - 5 is raised to 0 and fast-forward gives 3 + 5 = 8. Pause and play
    // target the current slide, and only the current slide's own item is disabled.
    show.NavThumbnails = 5;

    // N = 10, cur = 3: slides 1 to 5, rewind and fast-forward by 5.
    EXPECT_EQ(NavigatorItems(show, 10, 3), (std::vector<TNavItem>{{K::First, 0, true},
                                                                  {K::Rewind, 0, true},
                                                                  {K::Previous, 2, true},
                                                                  {K::Pause, 3, true},
                                                                  {K::Thumbnail, 1, true},
                                                                  {K::Thumbnail, 2, true},
                                                                  {K::Thumbnail, 3, false},
                                                                  {K::Thumbnail, 4, true},
                                                                  {K::Thumbnail, 5, true},
                                                                  {K::Play, 3, true},
                                                                  {K::Next, 4, true},
                                                                  {K::FastForward, 8, true},
                                                                  {K::Last, 9, true}}));

    // The first slide: first, rewind and previous lead nowhere.
    auto first = NavigatorItems(show, 10, 0);
    // Indices 0 to 2 are first, rewind and previous. Index 3 is pause, which stays enabled.
    EXPECT_FALSE(first[0].Enabled);
    EXPECT_FALSE(first[1].Enabled);
    EXPECT_FALSE(first[2].Enabled);
    EXPECT_TRUE(first[3].Enabled);
    EXPECT_TRUE(first[12].Enabled);

    // The last slide: next, fast-forward and last lead nowhere.
    auto last = NavigatorItems(show, 10, 9);
    // From slide 9, rewind's 9 - 5 = 4.
    EXPECT_EQ(last[1].Target, 4);
    // Indices 10 to 12 are next, fast-forward and last, which all lead past slide 9.
    EXPECT_FALSE(last[10].Enabled);
    EXPECT_FALSE(last[11].Enabled);
    EXPECT_FALSE(last[12].Enabled);
    EXPECT_TRUE(last[9].Enabled) << "play is always enabled";
}

TEST(NavigatorItems, SlideWindow) {
    model::TSlideShow show;
    show.NavigatorStyle = TNavigatorStyle::ThumbnailsOnly;
    struct TCase {
        int32_t Slides, Thumbnails, Cur, FirstShown, Count;
    };
    // The window starts at Cur - T / 2, then is clamped to 0 and to N - T. With T = 4 and Cur = 5
    // that is 5 - 2 = 3. A window wider than the show shows all N slides.
    const TCase cases[] = {
        {10, 5, 8, 5, 5},                   // 8 - 2 = 6, lowered to N - T = 5
        {10, 5, 4, 2, 5}, {10, 5, 1, 0, 5}, // raised to 0
        {10, 4, 5, 3, 4}, {3, 5, 1, 0, 3},  // T = N
    };
    for (const TCase& c : cases) {
        show.NavThumbnails = c.Thumbnails;
        auto items = NavigatorItems(show, c.Slides, c.Cur);
        ASSERT_EQ(items.size(), size_t(c.Count));
        for (int32_t i = 0; i < c.Count; ++i) {
            EXPECT_EQ(items[size_t(i)].Target, c.FirstShown + i) << c.Cur << " item " << i;
            // Every slide item is enabled except the one for the current slide.
            EXPECT_EQ(items[size_t(i)].Enabled, c.FirstShown + i != c.Cur);
        }
    }
}

// Only styles with slide items yield a kind. None, ButtonsOnly and an unnamed value give none.
TEST(NavSlideImageKind, ByStyle) {
    EXPECT_EQ(NavSlideImageKind(TNavigatorStyle::None), std::nullopt);
    EXPECT_EQ(NavSlideImageKind(TNavigatorStyle::ButtonsOnly), std::nullopt);
    EXPECT_EQ(NavSlideImageKind(TNavigatorStyle::ThumbnailsOnly), K::Thumbnail);
    EXPECT_EQ(NavSlideImageKind(TNavigatorStyle::ButtonsAndThumbnails), K::Thumbnail);
    EXPECT_EQ(NavSlideImageKind(TNavigatorStyle::NumbersOnly), K::Number);
    EXPECT_EQ(NavSlideImageKind(TNavigatorStyle::ButtonsAndNumbers), K::Number);
    EXPECT_EQ(NavSlideImageKind(TNavigatorStyle::ThumbnailsAndNumbers), K::ThumbnailAndNumber);
    EXPECT_EQ(NavSlideImageKind(TNavigatorStyle::All), K::ThumbnailAndNumber);
    EXPECT_EQ(NavSlideImageKind(TNavigatorStyle(9)), std::nullopt);
}

// --- pictures ----------------------------------------------------------------------

model::TShowState ColouredShow() {
    // Back, border and font colours are three different primaries, so a pixel's colour tells
    // plate, border and ink apart.
    model::TShowState state;
    state.SlideShow.NavBackColor = BackBlue;
    state.SlideShow.NavBorderColor = BorderGreen;
    state.SlideShow.NavFont.Color = FontRed;
    return state;
}

// Drops alpha so that pixel colours can be compared whatever their translucency.
QRgb Opaque(QRgb pixel) {
    return qRgb(qRed(pixel), qGreen(pixel), qBlue(pixel));
}

TEST(DrawNavPng, PlateAlphaAndBorder) {
    model::TShowState state = ColouredShow();
    QImage png = DrawNavPng(state, 0, K::Previous);
    ASSERT_EQ(png.size(), QSize(20, 20));
    EXPECT_EQ(png.format(), QImage::Format_ARGB32);
    // The plate covers (0, 0) to (18, 18); GDI leaves the last column and row.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(qAlpha(png.pixel(19, i)), 0) << i;
        EXPECT_EQ(qAlpha(png.pixel(i, 19)), 0) << i;
    }
    for (int y = 0; y < 19; ++y)
        for (int x = 0; x < 19; ++x)
            ASSERT_EQ(qAlpha(png.pixel(x, y)), 255) << x << "," << y;
    // The default border is one pixel wide: the plate's outer ring (0 and 18) is green and the
    // next ring blue.
    EXPECT_EQ(Opaque(png.pixel(0, 0)), Green);
    EXPECT_EQ(Opaque(png.pixel(18, 10)), Green);
    EXPECT_EQ(Opaque(png.pixel(10, 18)), Green);
    EXPECT_EQ(Opaque(png.pixel(1, 1)), Blue);
    EXPECT_EQ(Opaque(png.pixel(17, 17)), Blue);

    // Without a border the plate keeps its area, all in the back colour.
    state.SlideShow.NavBorderWidth = 0;
    png = DrawNavPng(state, 0, K::Previous);
    EXPECT_EQ(png.pixel(0, 0), qRgba(0, 0, 255, 255));
    EXPECT_EQ(png.pixel(18, 18), qRgba(0, 0, 255, 255));
    EXPECT_EQ(qAlpha(png.pixel(19, 5)), 0);

    // A wide border fills its width from the edge.
    state.SlideShow.NavBorderWidth = 3;
    png = DrawNavPng(state, 0, K::Previous);
    // Width 3 makes columns 0 to 2 and 16 to 18 border. The plate's last column is 18, so the
    // right border starts at 18 - 3 + 1 = 16.
    EXPECT_EQ(Opaque(png.pixel(2, 10)), Green);
    EXPECT_EQ(Opaque(png.pixel(3, 10)), Blue);
    EXPECT_EQ(Opaque(png.pixel(16, 10)), Green);
    EXPECT_EQ(Opaque(png.pixel(15, 10)), Blue);
    EXPECT_EQ(qAlpha(png.pixel(19, 10)), 0);
}

TEST(DrawNavPng, RoundedCornersAreTransparent) {
    model::TShowState state = ColouredShow();
    state.SlideShow.NavRound = 10;
    // The corners must be cut whether or not a border is drawn around the rounded plate.
    for (int border : {0, 1}) {
        state.SlideShow.NavBorderWidth = border;
        QImage png = DrawNavPng(state, 0, K::Next);
        EXPECT_EQ(qAlpha(png.pixel(0, 0)), 0) << border;
        EXPECT_EQ(qAlpha(png.pixel(18, 0)), 0) << border;
        EXPECT_EQ(qAlpha(png.pixel(0, 18)), 0) << border;
        EXPECT_EQ(qAlpha(png.pixel(18, 18)), 0) << border;
        // The middles of the edges stay opaque, so only the corners are cut.
        EXPECT_EQ(qAlpha(png.pixel(0, 9)), 255) << border;
        EXPECT_EQ(qAlpha(png.pixel(9, 0)), 255) << border;
    }
}

TEST(DrawNavPng, Glyphs) {
    // Height 20: S = 14, a = 7, b = 3, e = 4, Y0 = 3, Yt = 2, Yb = 16, Yc = 9.
    const model::TShowState state = ColouredShow();
    struct TCase {
        K Kind;
        std::vector<QPoint> Ink;
        std::vector<QPoint> Clear;
    };
    // Ink points must be the font's red. Clear points must not be red, but may be plate, border or
    // transparent.
    const TCase cases[] = {
        // Bar at x 5 to 7, rows 3 to 16; triangle tip at 8, base at 15.
        {K::First, {{5, 3}, {7, 16}, {12, 9}, {14, 4}}, {{4, 9}, {5, 17}, {5, 2}, {16, 9}}},
        // Bar at x 12 to 14; triangle base at 4, tip at 11.
        {K::Last, {{12, 3}, {14, 16}, {5, 9}, {4, 14}}, {{15, 9}, {3, 9}}},
        // Tips at 3 and 10, bases at 10 and 17.
        {K::Rewind, {{5, 9}, {9, 4}, {12, 9}, {16, 14}}, {{2, 9}, {18, 9}}},
        {K::FastForward, {{3, 4}, {8, 9}, {10, 14}, {15, 9}}, {{2, 9}, {18, 9}}},
        // Tip at 6, base at 13.
        {K::Previous, {{8, 9}, {12, 3}, {12, 14}}, {{5, 9}, {14, 9}, {12, 1}}},
        {K::Next, {{6, 3}, {10, 9}, {6, 14}}, {{5, 9}, {14, 9}}},
        // Outline only: the base column is inked, the inside is not.
        {K::Play, {{6, 2}, {6, 9}, {6, 16}, {13, 9}}, {{8, 9}, {10, 9}, {5, 9}}},
        // Two outlines: x 4 to 7 and 11 to 14, rows 3 to 16.
        {K::Pause,
         {{4, 3}, {7, 3}, {4, 16}, {7, 16}, {11, 9}, {14, 9}},
         {{5, 9}, {6, 9}, {12, 9}, {13, 9}, {8, 9}, {4, 17}}},
    };
    for (const TCase& c : cases) {
        QImage png = DrawNavPng(state, 0, c.Kind);
        for (QPoint p : c.Ink)
            EXPECT_EQ(Opaque(png.pixel(p)), Red) << int(c.Kind) << " at " << p.x() << "," << p.y();
        for (QPoint p : c.Clear)
            EXPECT_NE(Opaque(png.pixel(p)), Red) << int(c.Kind) << " at " << p.x() << "," << p.y();
    }
}

// The ink of a picture: pixels that differ from the back colour inside the border.
QRect InkBounds(const QImage& png) {
    QRect bounds;
    for (int y = 1; y < png.height() - 2; ++y)
        for (int x = 1; x < png.width() - 2; ++x)
            if (Opaque(png.pixel(x, y)) != Blue)
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

TEST(DrawNavPng, NumberIsCentredByItsExtent) {
    model::TShowState state = ColouredShow();
    state.SlideShow.NavWidth = 40;
    state.SlideShow.NavHeight = 30;
    state.SlideShow.NavFont.Size = 12;
    // Indices 0 and 11 draw the one-digit "1" and the two-digit "12".
    for (int index : {0, 11}) {
        const std::string digits = std::to_string(index + 1);
        const flash::TTextExtent extent = flash::TFontService::Shared().TextExtent(
            {"Arial", true, false}, flash::TFontService::PixelHeightForPoints(12),
            std::u32string(digits.begin(), digits.end()));
        // The expected box is the text extent centred in the 40 x 30 item with integer division.
        // The ink has to lie within it.
        const QRect box((40 - extent.Width) / 2, (30 - extent.Height) / 2, extent.Width,
                        extent.Height);
        const QRect ink = InkBounds(DrawNavPng(state, index, K::Number));
        ASSERT_FALSE(ink.isEmpty()) << index;
        EXPECT_TRUE(box.contains(ink)) << index;
        // Digits reach from the baseline to about two thirds of the height.
        EXPECT_GE(ink.height(), extent.Height / 2) << index;
    }
}

class NavThumbnail : public ::testing::Test {
protected:
    // The fixture writes two pictures: a 40 x 20 red PNG, and a file that opens with the PNG
    // signature but holds text, so it cannot be decoded. The show gets one slide.
    void SetUp() override {
        ASSERT_TRUE(Folder.isValid());
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(QColor(255, 0, 0));
        ASSERT_TRUE(picture.save(Path("wide.png")));
        QFile damaged(Path("damaged.png"));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("\x89PNG\r\n\x1a\n not a picture");
        damaged.close();
        State = ColouredShow();
        State.NewSlide();
    }
    QString Path(const char* name) const { return QDir(Folder.path()).filePath(name); }
    void SetPicture(const char* name, model::TImageStyle style) {
        State.Slides[0]->ImageFile = Path(name).toStdString();
        State.Slides[0]->ImageStyle = style;
    }

    QTemporaryDir Folder;
    model::TShowState State;
};

TEST_F(NavThumbnail, FittedCentredAndBordered) {
    SetPicture("wide.png", model::TImageStyle::FitSize);
    QImage png = DrawNavPng(State, 0, K::Thumbnail);
    // 40 x 20 fitted into 20 x 20 is 20 x 10 at (0, 5).
    EXPECT_EQ(Opaque(png.pixel(10, 5)), Red);
    EXPECT_EQ(Opaque(png.pixel(10, 14)), Red);
    EXPECT_EQ(Opaque(png.pixel(10, 4)), Blue);
    EXPECT_EQ(Opaque(png.pixel(10, 15)), Blue);
    EXPECT_EQ(Opaque(png.pixel(0, 10)), Green) << "the border is drawn over the picture";
    EXPECT_EQ(qAlpha(png.pixel(19, 10)), 0) << "the picture keeps the plate's alpha";

    // Stretched, the picture fills the whole item, so row 2, outside the fitted band of rows 5 to
    // 14, is red. The border still covers row 0.
    SetPicture("wide.png", model::TImageStyle::Stretch);
    png = DrawNavPng(State, 0, K::Thumbnail);
    EXPECT_EQ(Opaque(png.pixel(10, 2)), Red);
    EXPECT_EQ(Opaque(png.pixel(10, 0)), Green);
}

TEST_F(NavThumbnail, MissingOrDamagedPictureLeavesThePlate) {
    // A number item is the expected result: a thumbnail-and-number item whose picture fails keeps
    // only its number.
    const QImage plate = DrawNavPng(State, 0, K::Number);
    std::vector<TBuildWarning> warnings;
    SetPicture("missing.png", model::TImageStyle::Stretch);
    EXPECT_EQ(DrawNavPng(State, 0, K::ThumbnailAndNumber, &warnings), plate);
    // A missing file is not reported; only a file that exists but fails to decode adds a warning.
    EXPECT_TRUE(warnings.empty());
    SetPicture("damaged.png", model::TImageStyle::Stretch);
    EXPECT_EQ(DrawNavPng(State, 0, K::ThumbnailAndNumber, &warnings), plate);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].FileName.find("damaged.png"), std::string::npos);
    // An index without a slide draws no thumbnail: the plate alone.
    SetPicture("wide.png", model::TImageStyle::Stretch);
    // An unnamed kind value draws neither glyph nor picture, which gives the bare plate to compare
    // with.
    EXPECT_EQ(DrawNavPng(State, 5, K::Thumbnail), DrawNavPng(State, 0, TNavKind(11)));
    EXPECT_NE(DrawNavPng(State, 0, K::Thumbnail), DrawNavPng(State, 0, TNavKind(11)));
}

TEST(DrawNavPng, SizeLimits) {
    model::TShowState state;
    state.SlideShow.NavWidth = 0;
    // A zero or negative width or height gives a null image.
    EXPECT_TRUE(DrawNavPng(state, 0, K::Play).isNull());
    state.SlideShow.NavWidth = 20;
    state.SlideShow.NavHeight = -4;
    EXPECT_TRUE(DrawNavPng(state, 0, K::Play).isNull());
    state.SlideShow.NavHeight = 100000;
    // A very large height throws ESWFError rather than returning an image.
    EXPECT_THROW(DrawNavPng(state, 0, K::Play), swf::ESWFError);
}

TEST(AdjustPng, AddsAndClamps) {
    QImage png(2, 1, QImage::Format_ARGB32);
    png.setPixel(0, 0, qRgba(250, 10, 128, 100));
    png.setPixel(1, 0, qRgba(0, 255, 64, 255));
    // Each channel gets its add, clamped to 0..255. For the first pixel: 250 + 10 = 260 becomes
    // 255, 10 - 20 = -10 becomes 0, 128 + 64 = 192, and 100 - 200 becomes 0. For the second: 0 +
    // 10 = 10, 255 - 20 = 235, 64 + 64 = 128, 255 - 200 = 55.
    AdjustPng(png, 10, -20, 64, -200);
    EXPECT_EQ(png.pixel(0, 0), qRgba(255, 0, 192, 0));
    EXPECT_EQ(png.pixel(1, 0), qRgba(10, 235, 128, 55));

    // Another format is adjusted as ARGB32.
    QImage rgb(1, 1, QImage::Format_RGB32);
    rgb.fill(qRgb(100, 100, 100));
    AdjustPng(rgb, 64, 64, 64, 0);
    // An RGB32 image is converted in place and keeps its full alpha of 255.
    EXPECT_EQ(rgb.format(), QImage::Format_ARGB32);
    EXPECT_EQ(rgb.pixel(0, 0), qRgba(164, 164, 164, 255));
}

// --- the movie ----------------------------------------------------------------------

TEST(RenderNavImage, LosslessWithTheMaskAsAlpha) {
    const model::TShowState state = ColouredShow();
    auto movie = writtenmovie::PixelMovie();
    flash::TFlashImage& image = movie->AddImage();
    RenderNavImage(image, state, 0, K::Next);
    EXPECT_EQ(image.Width(), 20);
    EXPECT_EQ(image.Height(), 20);
    EXPECT_TRUE(image.HasAlpha());
    flash::TFlashImage& empty = movie->AddImage();
    model::TShowState flat = ColouredShow();
    // With a height of 0 nothing is drawn, so that image gets no data.
    flat.SlideShow.NavHeight = 0;
    RenderNavImage(empty, flat, 0, K::Next);
    EXPECT_EQ(empty.DataKind(), flash::TFlashImage::TDataKind::None);

    const swf::TSWFFile file = writtenmovie::Written(*movie);
    auto tag = writtenmovie::ReadTag<swf::TSWFDefineBitsLossless2>(file, 0);
    ASSERT_NE(tag, nullptr);
    ASSERT_EQ(tag->BitmapWidth, 20);
    const std::vector<uint8_t> pixels = tag->InflateData();
    // The inflated bitmap has 4 bytes per pixel in alpha, red, green, blue order, in rows of 20
    // pixels.
    auto argb = [&](int x, int y) {
        const size_t at = (size_t(y) * 20 + size_t(x)) * 4;
        return std::vector<uint8_t>(pixels.begin() + long(at), pixels.begin() + long(at) + 4);
    };
    // (1, 1) is the opaque blue plate, (0, 0) the green border and (10, 9) the red ink of the next
    // glyph. (19, 0) is in the fully transparent last column.
    EXPECT_EQ(argb(1, 1), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(argb(0, 0), (std::vector<uint8_t>{255, 0, 255, 0}));
    EXPECT_EQ(argb(10, 9), (std::vector<uint8_t>{255, 255, 0, 0}));
    EXPECT_EQ(argb(19, 0), (std::vector<uint8_t>{0, 0, 0, 0}));
}

// A navigator written into a movie and read back by the tag readers.
struct TReadMovie {
    // Buttons and shapes are keyed by character id, so a placement's CharacterId finds them.
    // Placements keep the order they were written in.
    std::map<uint16_t, std::unique_ptr<swf::TSWFDefineButton2>> Buttons;
    std::map<uint16_t, std::unique_ptr<swf::TSWFDefineShape>> Shapes;
    std::vector<std::unique_ptr<swf::TSWFPlaceObject2>> Places;
};

TReadMovie ReadBack(flash::TFlashMovie& movie) {
    // Ends the frame, writes the movie and parses every tag again. Only buttons, shapes and
    // placements are kept, and any other tag is freed with its unique_ptr.
    movie.ShowFrame();
    const swf::TSWFFile file = writtenmovie::Written(movie);
    TReadMovie result;
    for (const swf::TRawTag& raw : file.Tags) {
        std::unique_ptr<swf::TSWFObject> tag = swf::ReadTagObject(file, raw);
        if (auto* button = dynamic_cast<swf::TSWFDefineButton2*>(tag.get())) {
            // Ownership moves from the tag pointer to the map. Without release the object would be
            // deleted twice.
            tag.release();
            result.Buttons[button->ButtonId].reset(button);
        } else if (auto* shape = dynamic_cast<swf::TSWFDefineShape*>(tag.get())) {
            tag.release();
            result.Shapes[shape->ShapeId].reset(shape);
        } else if (auto* place = dynamic_cast<swf::TSWFPlaceObject2*>(tag.get())) {
            tag.release();
            result.Places.emplace_back(place);
        }
    }
    return result;
}

// 10 slides of 10 transition and 30 hold frames: slide i holds from 11 + 40 i.
constexpr int32_t SlideCount = 10;
int32_t FrameOf(int32_t slide) {
    // For example, slide 8 holds from frame 11 + 320 = 331.
    return 11 + 40 * slide;
}

class NavMovie : public ::testing::Test {
protected:
    void SetUp() override {
        Show.NavigatorStyle = TNavigatorStyle::All;
        Show.NavigatorButtons = TNavigatorButtons::AllButtons;
        Show.NavThumbnails = 5;
    }
    // The glyph images and the slides' item images, the sixth slide without one.
    TNavBuild Build(flash::TFlashMovie& movie) {
        // Glyph images and slides start empty and are filled below.
        TNavBuild build{Show, {}, {}};
        for (auto& image : build.NavButtonImages)
            image = &movie.AddImage();
        for (int32_t i = 0; i < SlideCount; ++i)
            build.Slides.push_back({i == 6 ? nullptr : &movie.AddImage(), FrameOf(i)});
        return build;
    }
    static const swf::TSWFImageFill* BitmapFill(const swf::TSWFDefineShape& shape) {
        // Returns the fill only when the shape has exactly one fill style and that style is a
        // bitmap fill. Otherwise it returns null.
        if (shape.FillStyles().size() != 1)
            return nullptr;
        return dynamic_cast<const swf::TSWFImageFill*>(shape.FillStyles()[0].get());
    }

    model::TSlideShow Show;
};

// The release actions of a button: a jump's frame and play flag, or the one action.
struct TRelease {
    std::optional<int64_t> Frame;
    bool PlayFlag = false;
    std::optional<uint8_t> Single;
};

TRelease ReleaseOf(const swf::TSWFDefineButton2& button) {
    // Exactly one action list, run on release (OverDownToOverUp), is required. It holds either one
    // action, given back by code, or a push of the frame number followed by GotoFrame2. Anything
    // else fails the test and returns an empty result.
    TRelease release;
    if (button.Actions.size() != 1 ||
        button.Actions[0]->Conditions != swf::ButtonCondition::OverDownToOverUp) {
        ADD_FAILURE() << "one release list expected";
        return release;
    }
    const swf::TSWFActionList& list = *button.Actions[0];
    if (list.Count() == 1) {
        release.Single = list[0].ActionCode();
        return release;
    }
    auto* push = dynamic_cast<const swf::TSWFActionPush*>(&list[0]);
    auto* jump =
        list.Count() == 2 ? dynamic_cast<const swf::TSWFActionGotoFrame2*>(&list[1]) : nullptr;
    if (!push || !jump || push->Values.size() != 1) {
        ADD_FAILURE() << "push and GotoFrame2 expected";
        return release;
    }
    release.Frame = std::get<int64_t>(push->Values[0].Value);
    release.PlayFlag = jump->PlayFlag;
    return release;
}

TEST_F(NavMovie, ButtonsJumpAndTheCurrentSlideIsHighlighted) {
    auto movie = writtenmovie::PixelMovie();
    const TNavBuild build = Build(*movie);
    // The current slide is 8.
    PlaceNavigator(*movie, build, 8);
    TReadMovie read = ReadBack(*movie);

    // first, rewind, previous, pause, slides 5 to 9, play, next, fast-forward, last.
    struct TExpected {
        std::optional<int64_t> Frame;
        std::optional<swf::TActionCode> Single = std::nullopt;
    };
    // From slide 8: rewind goes to 3, and fast-forward's 13 is lowered to the last slide, 9. The
    // window start 8 - 2 = 6 is lowered to 10 - 5 = 5, so slides 5 to 9 show.
    const TExpected expected[] = {
        {FrameOf(0)}, {FrameOf(3)},
        {FrameOf(7)}, {{}, swf::TActionCode::Stop},
        {FrameOf(5)}, {FrameOf(6)},
        {FrameOf(7)}, {}, // slide 8 is plain
        {FrameOf(9)}, {{}, swf::TActionCode::Play},
        {FrameOf(9)}, {FrameOf(9)},
        {FrameOf(9)},
    };
    constexpr size_t ItemCount = std::size(expected);
    ASSERT_EQ(read.Places.size(), ItemCount);
    // Buttons are placed as translucent as the navigator; the test expects the default to give the
    // alpha add of 50 percent.
    const int32_t alphaAdd = PercentToAlpha(50) - 255;
    for (size_t p = 0; p < ItemCount; ++p) {
        SCOPED_TRACE("item " + std::to_string(p));
        const swf::TSWFPlaceObject2& place = *read.Places[p];
        // Items take consecutive depths from 65000 in navigator order.
        EXPECT_EQ(place.Depth(), 65000 + p);
        ASSERT_TRUE(place.HasColorTransform());
        const swf::TSWFColorTransform& placed = *place.FindColorTransform();
        // Item 7 is the current slide, placed as a shape instead of a button. It is brightened by
        // 64 and its alpha raised by 255, so it shows opaque whatever NavAlpha is.
        if (p == 7) {
            ASSERT_EQ(read.Shapes.count(place.CharacterId()), 1u);
            EXPECT_TRUE(placed.HasAdd);
            EXPECT_EQ(placed.AddA, 255);
            EXPECT_EQ(placed.AddR, 64);
            EXPECT_EQ(placed.AddG, 64);
            EXPECT_EQ(placed.AddB, 64);
            continue;
        }
        ASSERT_EQ(read.Buttons.count(place.CharacterId()), 1u);
        EXPECT_EQ(placed.AddA, alphaAdd);
        EXPECT_EQ(placed.AddR, 0);
        const swf::TSWFDefineButton2& button = *read.Buttons[place.CharacterId()];
        const TRelease release = ReleaseOf(button);
        if (expected[p].Single) {
            EXPECT_EQ(release.Single, uint8_t(*expected[p].Single));
        } else {
            EXPECT_EQ(release.Frame, expected[p].Frame);
            // AutoPlay is left on, so each jump also plays; the next test turns it off.
            EXPECT_TRUE(release.PlayFlag);
        }
    }
}

TEST_F(NavMovie, ButtonStatesAndFills) {
    auto movie = writtenmovie::PixelMovie();
    const TNavBuild build = Build(*movie);
    PlaceNavigator(*movie, build, 8);
    const uint16_t firstImage = build.NavButtonImages[0]->CharacterId();
    const uint16_t slide5Image = build.Slides[5].NavFlashImage->CharacterId();
    TReadMovie read = ReadBack(*movie);

    // The "first" button: its shape in three records, filled with glyph image 0.
    const swf::TSWFDefineButton2& button = *read.Buttons.at(read.Places[0]->CharacterId());
    ASSERT_EQ(button.ButtonRecords.size(), 3u);
    struct TState {
        uint8_t States;
        int32_t ColorAdd, AlphaAdd;
    };
    // States use the button state bits (up 1, over 2, down 4, hit 8). The first record serves up
    // and hit (9) with no add. Down (4) adds 32, over (2) adds -32, and both add 255 to alpha so
    // they show opaque.
    const TState states[] = {{9, 0, 0}, {4, 32, 255}, {2, -32, 255}};
    for (size_t r = 0; r < 3; ++r) {
        const swf::TSWFButtonRecord& record = *button.ButtonRecords[r];
        EXPECT_EQ(record.ButtonStates, states[r].States) << r;
        // All three records show the same shape at depth 1 and differ only in their colour
        // transform.
        EXPECT_EQ(record.PlaceDepth, 1) << r;
        EXPECT_EQ(record.CharacterId, button.ButtonRecords[0]->CharacterId) << r;
        ASSERT_NE(record.FindColorTransform(), nullptr) << r;
        const swf::TSWFColorTransform& transform = *record.FindColorTransform();
        EXPECT_EQ(transform.HasAdd, r != 0) << r;
        EXPECT_EQ(transform.AddR, states[r].ColorAdd) << r;
        EXPECT_EQ(transform.AddG, states[r].ColorAdd) << r;
        EXPECT_EQ(transform.AddB, states[r].ColorAdd) << r;
        EXPECT_EQ(transform.AddA, states[r].AlphaAdd) << r;
    }
    const swf::TSWFDefineShape& shape = *read.Shapes.at(button.ButtonRecords[0]->CharacterId);
    // The first of the 13 items. Its shape bounds are its pixel rect in twips.
    const swf::TWinRect rect = NavItemRect(Show, 13, 0);
    EXPECT_EQ(shape.ShapeBounds.Xmin(), rect.Left * Twips);
    EXPECT_EQ(shape.ShapeBounds.Ymax(), rect.Bottom * Twips);
    const swf::TSWFImageFill* fill = BitmapFill(shape);
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->FillStyleType(), swf::TFillStyleType::ClippedBitmap);
    EXPECT_EQ(fill->BitmapId, firstImage);
    // The matrix scale is 16.16 fixed point, so 20 << 16 is a scale of 20, the twips in one pixel.
    EXPECT_EQ(fill->Matrix.Rec.ScaleX, 20 << 16) << "one bitmap pixel per stage pixel";

    // Slide 5's item shows its image; slide 6 has none and stays unfilled.
    auto itemShape = [&](size_t p) -> const swf::TSWFDefineShape& {
        const auto& item = *read.Buttons.at(read.Places[p]->CharacterId());
        return *read.Shapes.at(item.ButtonRecords[0]->CharacterId);
    };
    ASSERT_NE(BitmapFill(itemShape(4)), nullptr);
    EXPECT_EQ(BitmapFill(itemShape(4))->BitmapId, slide5Image);
    EXPECT_TRUE(itemShape(5).FillStyles().empty());
}

TEST_F(NavMovie, FirstSlideDimsAndStopsWithoutAutoPlay) {
    Show.AutoPlay = false;
    Show.NavAlpha = 100;
    auto movie = writtenmovie::PixelMovie();
    const TNavBuild build = Build(*movie);
    // The current slide is 0, AutoPlay is off, and NavAlpha 100 gives buttons an alpha add of 0.
    PlaceNavigator(*movie, build, 0);
    TReadMovie read = ReadBack(*movie);
    ASSERT_EQ(read.Places.size(), 13u);

    // first, rewind and previous lead nowhere: dimmed shapes.
    for (size_t p = 0; p < 3; ++p) {
        ASSERT_EQ(read.Shapes.count(read.Places[p]->CharacterId()), 1u) << p;
        const swf::TSWFColorTransform& transform = *read.Places[p]->FindColorTransform();
        // Disabled items are shapes dimmed by an alpha add of -200, apart from the NavAlpha add,
        // and get no colour add.
        EXPECT_EQ(transform.AddA, -200) << p;
        EXPECT_EQ(transform.AddR, 0) << p;
    }
    // Slide 1's item and "next" jump and stop; buttons are placed fully opaque.
    for (size_t p : {5u, 10u}) {
        const auto& button = *read.Buttons.at(read.Places[p]->CharacterId());
        const TRelease release = ReleaseOf(button);
        EXPECT_EQ(release.Frame, FrameOf(1)) << p;
        EXPECT_FALSE(release.PlayFlag) << p;
        EXPECT_EQ(read.Places[p]->FindColorTransform()->AddA, 0) << p;
    }
    // Place 12 is last, which goes to slide 9.
    EXPECT_EQ(ReleaseOf(*read.Buttons.at(read.Places[12]->CharacterId())).Frame, FrameOf(9));
}

TEST_F(NavMovie, NothingShownWritesNothing) {
    Show.NavigatorStyle = TNavigatorStyle::None;
    auto movie = writtenmovie::PixelMovie();
    const TNavBuild build = Build(*movie);
    // A style of None must add no object at all to the movie.
    const size_t before = movie->ObjectList().size();
    PlaceNavigator(*movie, build, 3);
    EXPECT_EQ(movie->ObjectList().size(), before);
}

TEST_F(NavMovie, ItemsStopAtTheLastDepth) {
    Show.NavigatorStyle = TNavigatorStyle::NumbersOnly;
    // NumbersOnly with 600 slides asks for 600 items, far more than the depths from 65000 to 65535
    // can hold.
    Show.NavThumbnails = 1000;
    auto movie = writtenmovie::PixelMovie();
    TNavBuild build{Show, {}, {}};
    build.Slides.resize(600);
    PlaceNavigator(*movie, build, 0);
    TReadMovie read = ReadBack(*movie);
    // Placing stops at depth 65535, after 65535 - 65000 + 1 = 536 items.
    ASSERT_EQ(read.Places.size(), 536u);
    EXPECT_EQ(read.Places.back()->Depth(), 65535);
}

} // namespace
} // namespace generator
