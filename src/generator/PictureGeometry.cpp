/*
 * Fits slide pictures and text into the stage area left by the show's margins and gives their
 * stage rectangles. FitPicture scales a size to the area, keeping its aspect ratio.
 * StyledPictureSize chooses fitting, enlarging or stretching by image style, and PictureRect
 * centres the result in the area, shifted back by a pivot. TextRect measures the text through the
 * shared font service and places it by alignment and layout, inside the show margins plus an extra
 * margin. Positions are summed in 64 bits and saturated to the 32-bit range.
 */
#include "PictureGeometry.h"

#include "flash/FlashFont.h"
#include "flash/FlashImage.h"
#include "flash/FontService.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace generator {

namespace {

constexpr int32_t OpaqueAlpha = 255;
constexpr int32_t FullPercent = 100;

// Record values come from project files unchecked: sums of them are taken in
// 64 bits and held at the ends of the 32-bit range.
int32_t Saturated(int64_t value) {
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

// The quotients are taken in extended precision, divide first, so that a
// size lands on the same whole pixel as the show's other renderers.
int32_t ScaledSide(int32_t target, int32_t from, int32_t side) {
    // Example: target 300, from 600, side 800 gives 300 / 600 * 800 = 400. Truncation drops any
    // fraction toward zero.
    long double value = std::trunc(static_cast<long double>(target) / from * side);
    return int32_t(std::clamp<long double>(value, std::numeric_limits<int32_t>::min(),
                                           std::numeric_limits<int32_t>::max()));
}

} // namespace

// A size with a zero or negative side is left unchanged.
void FitPicture(int32_t areaWidth, int32_t areaHeight, bool enlarge, int32_t& width,
                int32_t& height) {
    const int32_t w0 = width;
    const int32_t h0 = height;
    if (w0 <= 0 || h0 <= 0)
        return;
    const bool fitsWide = w0 <= areaWidth;
    const bool fitsHigh = h0 <= areaHeight;
    if (fitsWide && fitsHigh && !enlarge)
        return;
    // Only too high: the height becomes the area's and the width scales by the same ratio. Area
    // 400×300 and picture 200×600 give 100×300.
    if (fitsWide && !fitsHigh) {
        width = ScaledSide(areaHeight, h0, w0);
        height = areaHeight;
        return;
    }
    if (!fitsWide && fitsHigh) {
        width = areaWidth;
        height = ScaledSide(areaWidth, w0, h0);
        return;
    }
    // Too large both ways, or enlarging: fit by height first, then fit by width if the scaled
    // width overflows. Area 400×300 and picture 200×100 enlarged give width 600, which is too
    // wide, so the result is 400×200.
    width = ScaledSide(areaHeight, h0, w0);
    height = areaHeight;
    if (width <= areaWidth)
        return;
    width = areaWidth;
    height = ScaledSide(areaWidth, w0, h0);
}

TPictureSize StyledPictureSize(model::TImageStyle style, std::optional<TPictureSize> picture,
                               int32_t areaWidth, int32_t areaHeight) {
    // Without a picture the whole area is used.
    if (!picture)
        return {areaWidth, areaHeight};
    TPictureSize size = *picture;
    switch (style) {
    case model::TImageStyle::FitSize:
        FitPicture(areaWidth, areaHeight, false, size.Width, size.Height);
        break;
    case model::TImageStyle::EnlargeFit:
        FitPicture(areaWidth, areaHeight, true, size.Width, size.Height);
        break;
    // Stretch ignores the aspect ratio.
    case model::TImageStyle::Stretch:
        size = {areaWidth, areaHeight};
        break;
    }
    return size;
}

swf::TWinRect PictureRect(const model::TSlideShow& show, model::TImageStyle style,
                          std::optional<TPictureSize> picture, int32_t pivotX, int32_t pivotY) {
    const int64_t areaWidth = int64_t(show.MovieWidth) - show.LeftMargin - show.RightMargin;
    const int64_t areaHeight = int64_t(show.MovieHeight) - show.TopMargin - show.BottomMargin;
    const TPictureSize size =
        StyledPictureSize(style, picture, Saturated(areaWidth), Saturated(areaHeight));
    // Example: area 400 wide, size 100, left margin 10, pivot 0 gives left = 150 + 10 = 160.
    // Halving an odd leftover truncates.
    const int64_t left = (areaWidth - size.Width) / 2 + show.LeftMargin - pivotX;
    const int64_t top = (areaHeight - size.Height) / 2 + show.TopMargin - pivotY;
    return {Saturated(left), Saturated(top), Saturated(left + size.Width),
            Saturated(top + size.Height)};
}

swf::TWinRect PictureRect(const model::TSlideShow& show, const TSlidePicture& slide, int32_t pivotX,
                          int32_t pivotY) {
    std::optional<TPictureSize> picture;
    // A slide without an image character is sized as if it had no picture, so it takes the whole
    // area.
    if (slide.SlideFlashImage)
        picture = TPictureSize{slide.SlideFlashImage->Width(), slide.SlideFlashImage->Height()};
    return PictureRect(show, slide.Slide.ImageStyle, picture, pivotX, pivotY);
}

swf::TWinRect TextRect(const model::TSlideShow& show, model::TTextAlign align,
                       model::TTextLayout layout, int32_t margin, std::string_view text,
                       const model::TFontValue& font) {
    // The extra margin is added to each of the show's margins.
    const int64_t left = int64_t(show.LeftMargin) + margin;
    const int64_t top = int64_t(show.TopMargin) + margin;
    const int64_t right = int64_t(show.RightMargin) + margin;
    const int64_t bottom = int64_t(show.BottomMargin) + margin;
    const int64_t areaWidth = show.MovieWidth - left - right;
    const int64_t areaHeight = show.MovieHeight - top - bottom;

    const flash::TFontRequest request{font.Name, (font.Style & model::FontStyleBold) != 0,
                                      (font.Style & model::FontStyleItalic) != 0};
    const flash::TTextExtent extent = flash::TFontService::Shared().TextExtent(
        request, flash::TFontService::PixelHeightForPoints(font.Size),
        flash::Utf8ToCodePoints(text));

    // Left alignment keeps x at the left margin. Right alignment puts the text's right edge
    // against the right margin.
    int64_t x = left;
    if (align == model::TTextAlign::Center)
        x = (areaWidth - extent.Width) / 2 + left;
    else if (align == model::TTextAlign::Right)
        x = show.MovieWidth - extent.Width - right;
    int64_t y = top;
    if (layout == model::TTextLayout::Center)
        y = (areaHeight - extent.Height) / 2 + top;
    else if (layout == model::TTextLayout::Bottom)
        y = show.MovieHeight - extent.Height - bottom;
    return {Saturated(x), Saturated(y), Saturated(x + extent.Width), Saturated(y + extent.Height)};
}

// Example: 50 percent gives 50 * 255 / 100 = 127. Percents below 0 give 0, and those above 100
// give 255.
int32_t PercentToAlpha(int32_t percent) {
    return int32_t(
        std::clamp<int64_t>(int64_t(percent) * OpaqueAlpha / FullPercent, 0, OpaqueAlpha));
}

} // namespace generator
