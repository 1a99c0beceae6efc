#pragma once

#include "model/SlideShow.h"
#include "swf/SWFTools.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace flash {
class TFlashImage;
}

namespace generator {

// Where pictures and texts lie on the stage and how opaque they are. The
// movie and the design view both use these, so they agree to the pixel. All
// results are integer stage pixels.

// A slide as one build sees it: the record and the image character its
// picture became in the movie being built, null when the picture failed to
// load. The character is the movie's and is stale once the movie is freed.
struct TSlidePicture {
    const model::TSlideImage& Slide;
    const flash::TFlashImage* SlideFlashImage = nullptr;
};

struct TPictureSize {
    int32_t Width = 0;
    int32_t Height = 0;

    bool operator==(const TPictureSize&) const = default;
};

// Fits a picture of width × height into the area, keeping its aspect ratio
// and truncating toward zero. Without enlarge a picture that fits already
// keeps its size. A picture without area (a side of 0 or less) is left as it
// is.
void FitPicture(int32_t areaWidth, int32_t areaHeight, bool enlarge, int32_t& width,
                int32_t& height);

// The picture size of a slide in an area by the slide's image style: fitted
// for FitSize and EnlargeFit, the area for Stretch, its own size for a style
// without a name; the area when the slide has no picture.
TPictureSize StyledPictureSize(model::TImageStyle style, std::optional<TPictureSize> picture,
                               int32_t areaWidth, int32_t areaHeight);

// The rectangle of a slide's picture, centred in the stage less the margins
// and moved by minus the pivot; a zero pivot gives its resting place.
swf::TWinRect PictureRect(const model::TSlideShow& show, model::TImageStyle style,
                          std::optional<TPictureSize> picture, int32_t pivotX, int32_t pivotY);
// The same for a slide with the size of its image character.
swf::TWinRect PictureRect(const model::TSlideShow& show, const TSlidePicture& slide, int32_t pivotX,
                          int32_t pivotY);

// The rectangle of a title or foot text: the text's extent in the font,
// aligned inside the stage margins widened by margin. An align or layout
// value without a name counts as Left or Top. Throws swf::ESWFError for a
// font size the font service cannot measure.
swf::TWinRect TextRect(const model::TSlideShow& show, model::TTextAlign align,
                       model::TTextLayout layout, int32_t margin, std::string_view text,
                       const model::TFontValue& font);

// A percentage of opacity as an alpha byte, 0 to 255.
int32_t PercentToAlpha(int32_t percent);

} // namespace generator
