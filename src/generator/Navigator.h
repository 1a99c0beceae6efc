#pragma once

#include "PictureGeometry.h"
#include "Progress.h"
#include "model/ShowState.h"
#include "model/SlideShow.h"
#include "swf/SWFTools.h"

#include <QImage>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace flash {
class TFlashImage;
class TFlashMovie;
} // namespace flash

namespace generator {

// The row or column of buttons and slide items laid over the stage. Every
// slide carries its own copy: the current slide's item is highlighted, buttons
// that lead nowhere are dimmed, and the rest jump to a slide or play or stop.

// The pictures of the navigator: the eight glyph buttons, then the slide items.
enum class TNavKind : int32_t {
    First,
    Last,
    Rewind,
    FastForward,
    Previous,
    Next,
    Play,
    Pause,
    Number,
    Thumbnail,
    ThumbnailAndNumber,
};

inline constexpr int32_t NavButtonKindCount = 8;
// The navigator's items lie at this depth and above, one per position.
inline constexpr uint16_t NavFirstDepth = 65000;

// Whether the kind is one of the eight glyph buttons.
constexpr bool IsNavButton(TNavKind kind) {
    return int32_t(kind) >= 0 && int32_t(kind) < NavButtonKindCount;
}

// The picture the stage pass renders for each slide's item: a thumbnail, a
// number or both by the navigator style; none when the style shows no slide
// items.
std::optional<TNavKind> NavSlideImageKind(model::TNavigatorStyle style);

// One item of a slide's navigator, in order of position.
struct TNavItem {
    // A glyph button, or Thumbnail for every slide item.
    TNavKind Kind = TNavKind::Thumbnail;
    // The slide it jumps to; unused by play and pause.
    int32_t Target = 0;
    // Clickable: an enabled button, or the item of a slide other than the
    // current one.
    bool Enabled = false;

    bool operator==(const TNavItem&) const = default;
};

// Whether a glyph button leads anywhere from slide cur of slideCount.
bool NavButtonEnabled(TNavKind kind, int32_t cur, int32_t slideCount);

// The items of slide cur's navigator: the left buttons, the window of slide
// items around cur, the right buttons. Empty when the style shows neither.
std::vector<TNavItem> NavigatorItems(const model::TSlideShow& show, int32_t slideCount,
                                     int32_t cur);

// Where item p of n lies on the stage, by NavigatorAlign.
swf::TWinRect NavItemRect(const model::TSlideShow& show, int32_t n, int32_t p);

// A slide's picture decoded ahead of drawing, possibly reduced: it is fitted
// by its original (upright, full) size, as the movie fits the picture file.
// A null image stands for a picture that did not load.
struct TDecodedPicture {
    const QImage& Image;
    TPictureSize OriginalSize;
};

// Draws a navigator picture of NavWidth × NavHeight pixels (ARGB32, straight
// alpha): the plate in the back and border colours, whose area is the alpha,
// and on it the kind's glyph, or the slide's thumbnail and number. The slide
// index matters for the slide item kinds only; a thumbnail shows picture when
// one is given, else the slide's file loaded here. A size without area gives a
// null picture. A thumbnail whose file cannot be read adds a warning and
// leaves the plate. Throws swf::ESWFError for a size too large to draw and
// for a number font the font service cannot draw.
QImage DrawNavPng(const model::TShowState& state, int32_t index, TNavKind kind,
                  std::vector<TBuildWarning>* warnings = nullptr,
                  const TDecodedPicture* picture = nullptr);

// Adds the deltas to the red, green, blue and alpha of every pixel, clamped
// to 0 to 255.
void AdjustPng(QImage& png, int32_t dR, int32_t dG, int32_t dB, int32_t dA);

// DrawNavPng into the image character as lossless data with alpha. A picture
// without area leaves the character empty.
void RenderNavImage(flash::TFlashImage& image, const model::TShowState& state, int32_t index,
                    TNavKind kind, std::vector<TBuildWarning>* warnings = nullptr,
                    const TDecodedPicture* picture = nullptr);

// Whether a slide item of the kind shows the slide's picture.
bool ShowsThumbnail(TNavKind kind);

// One slide as the navigator of a build sees it.
struct TNavSlide {
    // The slide's item picture in the movie, null when it has none.
    const flash::TFlashImage* NavFlashImage = nullptr;
    // The slide's first hold frame, the target of every jump to it.
    int32_t SlideFrameNumber = 0;
};

// What the navigator reads of the build under way. The image characters are
// the movie's and stale once it is freed.
struct TNavBuild {
    const model::TSlideShow& Show;
    // One per glyph kind; a null one leaves its buttons unfilled.
    std::array<const flash::TFlashImage*, NavButtonKindCount> NavButtonImages{};
    // In list order.
    std::vector<TNavSlide> Slides;
};

// Creates, fills and places item p of n at depth NavFirstDepth + p: a button
// with its brighter over and darker down states and its release action when
// the item is clickable from slide cur, else a plain shape, dimmed for a
// button and brightened for the current slide's item. A slide item is any
// kind beyond the glyph buttons; target is the slide it shows or jumps to.
void AddNavItem(flash::TFlashMovie& movie, const TNavBuild& build, int32_t n, int32_t p,
                TNavKind kind, int32_t target, int32_t cur);

// Writes every item of slide cur's navigator into the frame under
// construction. Items that would lie beyond the last depth are left out.
void PlaceNavigator(flash::TFlashMovie& movie, const TNavBuild& build, int32_t cur);

} // namespace generator
