/*
 * Checks the slide geometry helpers against hand-worked numbers. FitPicture resizes a width and
 * height in place to fit an area. PictureRect places a styled picture inside the stage margins and
 * shifts it by a pivot. TextRect positions measured text by alignment and layout, and
 * PercentToAlpha maps a percentage to an 8-bit alpha. Each test runs a table of rows through one
 * function and streams the row's inputs on a mismatch, so a failure names its case.
 */
#include "generator/PictureGeometry.h"

#include "flash/FlashImage.h"
#include "flash/FlashMovie.h"
#include "flash/FontService.h"
#include "swf/SWFError.h"

#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using generator::FitPicture;
using generator::PictureRect;
using generator::TPictureSize;
using model::TImageStyle;
using swf::TWinRect;

// One FitPicture row: the area, whether the picture may grow past its own size, the size passed
// in, and the size FitPicture must leave in its two in/out arguments.
struct TFitCase {
    int32_t AreaWidth, AreaHeight;
    bool Enlarge;
    int32_t Width, Height;
    int32_t FitWidth, FitHeight;
};

// Worked row: 1024 x 768 into 478 x 358 is limited by the height, so the width becomes 1024 * 358
// / 768 = 477.33, truncated to 477. Rows with a zero or negative side expect the size back
// untouched, even with enlarging on.
TEST(FitPicture, FitsKeepingTheAspectRatioAndTruncates) {
    const std::vector<TFitCase> cases{
        {400, 300, false, 200, 100, 200, 100}, // fits: stays
        {400, 300, true, 200, 100, 400, 200},  // 600 is too wide: the width rule
        {400, 300, true, 100, 200, 150, 300},  // the height rule suffices
        {400, 300, false, 1000, 1000, 300, 300},
        {478, 358, false, 1024, 768, 477, 358}, // 477.33
        {400, 300, false, 100, 600, 50, 300},   // too high only
        {100, 100, false, 300, 200, 100, 66},   // too wide only: 66.67
        {400, 300, false, 400, 300, 400, 300},  // exactly the area
        // Extended precision, divide first: double arithmetic gives 124 and 15.
        {400, 100, false, 145, 116, 125, 100},
        {400, 100, false, 21, 140, 14, 100},
        // No area: nothing to fit.
        {400, 300, true, 0, 100, 0, 100},
        {400, 300, true, 100, -1, 100, -1},
    };
    for (const TFitCase& c : cases) {
        // FitPicture writes through its last two arguments, so copies are passed and the row stays
        // intact for the failure message.
        int32_t w = c.Width, h = c.Height;
        FitPicture(c.AreaWidth, c.AreaHeight, c.Enlarge, w, h);
        EXPECT_EQ((TPictureSize{w, h}), (TPictureSize{c.FitWidth, c.FitHeight}))
            << c.Width << " x " << c.Height << " into " << c.AreaWidth << " x " << c.AreaHeight
            << (c.Enlarge ? " enlarged" : "");
    }
}

TEST(FitPicture, AQuotientBeyondTheIntegerRangeStillTakesTheWidthRule) {
    // The height rule gives twice the largest integer, which exceeds the width.
    int32_t w = 2, h = 1;
    // A 2 x 1 picture in an area of 2 by the largest int32 height: scaling to the height would
    // make the width about twice the largest int32, beyond the area's 2. The width rule must still
    // be chosen, leaving 2 x 1.
    FitPicture(2, std::numeric_limits<int32_t>::max(), true, w, h);
    EXPECT_EQ((TPictureSize{w, h}), (TPictureSize{2, 1}));
}

// One PictureRect row: the style, the picture size (or none when no size is known), the pivot that
// is subtracted from the result, and the expected rectangle as left, top, right, bottom.
struct TRectCase {
    TImageStyle Style;
    std::optional<TPictureSize> Picture;
    int32_t PivotX, PivotY;
    TWinRect Expected;
};

// Worked row: FitSize leaves 101 x 51 as it is in the 478 x 358 area. The spare 377 and 307 halve
// down to 188 and 153, and adding the margin of 1 gives a left top of 189, 154. EnlargeFit grows
// 100 x 50 to 478 x 239, so the top is (358 - 239) / 2 + 1 = 60.
TEST(PictureRect, CentresTheStyledPictureInTheStageLessMargins) {
    const model::TSlideShow show; // 480 x 360, margins of 1: an area of 478 x 358
    const std::vector<TRectCase> cases{
        {TImageStyle::Stretch, TPictureSize{20, 10}, 0, 0, {1, 1, 479, 359}},
        {TImageStyle::FitSize, std::nullopt, 0, 0, {1, 1, 479, 359}},
        // Odd leftovers put the smaller half on the left and top.
        {TImageStyle::FitSize, TPictureSize{101, 51}, 0, 0, {189, 154, 290, 205}},
        {TImageStyle::FitSize, TPictureSize{1024, 768}, 0, 0, {1, 1, 478, 359}},
        {TImageStyle::EnlargeFit, TPictureSize{100, 50}, 0, 0, {1, 60, 479, 299}},
        // A style without a name keeps the picture's own size.
        {TImageStyle(7), TPictureSize{1000, 10}, 0, 0, {-260, 175, 740, 185}},
        // The pivot moves the rectangle by minus itself.
        {TImageStyle::Stretch, std::nullopt, 480, 180, {-479, -179, -1, 179}},
    };
    for (const TRectCase& c : cases)
        EXPECT_EQ(PictureRect(show, c.Style, c.Picture, c.PivotX, c.PivotY), c.Expected)
            << "style " << int(c.Style) << " pivot " << c.PivotX << ", " << c.PivotY;
}

// The picture's size is read from the flash image passed with the slide. A 101 x 51 image gives
// the same rectangle as the FitSize row above. A null image falls back to the whole area between
// the margins.
TEST(PictureRect, TakesTheSizeOfTheSlidesImageCharacter) {
    auto movie = std::make_unique<flash::TFlashMovie>(0, 0, 480 * 20, 360 * 20, 30, true);
    flash::TFlashImage& image = movie->AddImage();
    const std::vector<uint8_t> noData;
    // Only the stated size of 101 x 51 matters here; no pixel data is given.
    image.LoadRawData(noData, true, 101, 51, 0, 0, false);
    model::TSlideShow show;
    model::TSlideImage slide;
    slide.ImageStyle = TImageStyle::FitSize;
    EXPECT_EQ(PictureRect(show, {slide, &image}, 0, 0), (TWinRect{189, 154, 290, 205}));
    EXPECT_EQ(PictureRect(show, {slide, nullptr}, 0, 0), (TWinRect{1, 1, 479, 359}));
}

// The expected positions come from the font service's own measurement, so this test checks
// placement and not font metrics. Unknown align and layout values (9) fall back to left and top.
TEST(TextRect, AlignsTheTextExtentInsideTheWidenedMargins) {
    const model::TSlideShow show; // 480 x 360, margins of 1
    const model::TFontValue font; // Arial 9 points bold
    const std::string text = "Sunset over the bay";
    const flash::TTextExtent extent = flash::TFontService::Shared().TextExtent(
        {font.Name, true, false}, flash::TFontService::PixelHeightForPoints(font.Size),
        U"Sunset over the bay");
    ASSERT_GT(extent.Width, 0);
    ASSERT_GT(extent.Height, 0);
    const int32_t tw = extent.Width, th = extent.Height;
    const int32_t margin = 10; // text area from 11 to 469 by 11 to 349
    struct TCase {
        model::TTextAlign Align;
        model::TTextLayout Layout;
        int32_t X, Y;
    };
    using model::TTextAlign, model::TTextLayout;
    const std::vector<TCase> cases{
        {TTextAlign::Left, TTextLayout::Top, 11, 11},
        {TTextAlign::Center, TTextLayout::Center, (458 - tw) / 2 + 11, (338 - th) / 2 + 11},
        {TTextAlign::Right, TTextLayout::Bottom, 469 - tw, 349 - th},
        {TTextAlign(9), TTextLayout(9), 11, 11},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(generator::TextRect(show, c.Align, c.Layout, margin, text, font),
                  (TWinRect{c.X, c.Y, c.X + tw, c.Y + th}))
            << int(c.Align) << ", " << int(c.Layout);

    // Empty text measures no width but keeps the line height, so right alignment puts both
    // horizontal edges at 469.
    EXPECT_EQ(generator::TextRect(show, TTextAlign::Right, TTextLayout::Top, margin, "", font),
              (TWinRect{469, 11, 469, 11 + th}));
}

// A zero font size cannot be turned into a measurable extent, and TextRect reports this by
// throwing ESWFError instead of returning a rectangle.
TEST(TextRect, AFontSizeThatCannotBeMeasuredIsAnError) {
    model::TFontValue font;
    font.Size = 0;
    EXPECT_THROW(
        generator::TextRect({}, model::TTextAlign::Left, model::TTextLayout::Top, 0, "a", font),
        swf::ESWFError);
}

// Worked rows: 50% is 255 * 50 / 100 = 127.5, truncated to 127, and 1% is 2.55, truncated to 2.
// Values above 100 clamp to 255 and negatives to 0. This includes the int32 extremes, whose
// product with 255 does not fit in int32.
TEST(PercentToAlpha, ScalesTruncatesAndClamps) {
    const std::vector<std::pair<int32_t, int32_t>> cases{
        {50, 127},
        {100, 255},
        {150, 255},
        {-5, 0},
        {0, 0},
        {1, 2},
        {std::numeric_limits<int32_t>::max(), 255},
        {std::numeric_limits<int32_t>::min(), 0},
    };
    for (auto [percent, alpha] : cases)
        EXPECT_EQ(generator::PercentToAlpha(percent), alpha) << percent << "%";
}

} // namespace
