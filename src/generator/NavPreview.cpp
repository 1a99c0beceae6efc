/*
 * Builds the design view's navigator pictures with the same DrawNavPng that draws the movie's
 * navigator. Each slide gets a translucent normal item and a brightened highlight item, and each
 * glyph kind gets one translucent picture. NavigatorPreviewPass loads each slide's picture no
 * larger than the navigator item and passes it to BuildSlideNavPictures, which wraps it as a
 * TDecodedPicture for SlidePictures. The pass shows progress, checks for cancellation before each
 * slide, and closes the progress also when a drawing throws.
 */
#include "NavPreview.h"

#include "Navigator.h"
#include "PictureGeometry.h"

#include <cassert>
#include <memory>
#include <optional>
#include <tuple>

namespace generator {
namespace {

static_assert(std::tuple_size_v<decltype(TNavPreviews::Glyphs)> == NavButtonKindCount,
              "one preview per glyph kind");

// Adding the navigator's alpha minus this full value leaves the plate at the navigator's alpha.
constexpr int32_t OpaqueAlpha = 255;
// The shown slide's own item is this much brighter in red, green and blue.
constexpr int32_t HighlightAdd = 64;

// The item kind the previews show: the style's, or a thumbnail with its
// number when the style shows no slide items.
TNavKind PreviewKind(model::TNavigatorStyle style) {
    return NavSlideImageKind(style).value_or(TNavKind::ThumbnailAndNumber);
}

// As translucent as the navigator.
void Translucent(QImage& png, const model::TSlideShow& show) {
    // For example, with a navigator alpha of 128, every alpha drops by 127. The plate goes from
    // 255 to 128, and pixels outside it stay at 0 after clamping.
    AdjustPng(png, 0, 0, 0, PercentToAlpha(show.NavAlpha) - OpaqueAlpha);
}

TSlideNavPictures SlidePictures(const model::TShowState& state, int index,
                                const TDecodedPicture* picture,
                                std::vector<TBuildWarning>* warnings) {
    assert(index >= 0 && size_t(index) < state.Slides.size() && "a slide of the list");
    const TNavKind kind = PreviewKind(state.SlideShow.NavigatorStyle);
    TSlideNavPictures pictures;
    // The highlight copy is taken before Translucent, so it keeps the plate's full alpha, as the
    // movie shows the current slide's item opaque and brighter. AdjustPng writes through scanLine,
    // which detaches the shared copy first.
    pictures.NavItemNormal = DrawNavPng(state, index, kind, warnings, picture);
    pictures.NavItemHighlight = pictures.NavItemNormal;
    Translucent(pictures.NavItemNormal, state.SlideShow);
    AdjustPng(pictures.NavItemHighlight, HighlightAdd, HighlightAdd, HighlightAdd, 0);
    return pictures;
}

} // namespace

TSlideNavPictures BuildSlideNavPictures(const model::TShowState& state, int index,
                                        const TThumbnailPicture& picture,
                                        std::vector<TBuildWarning>* warnings) {
    // OriginalSize lets the styled fit use the photo's real proportions, though the decoded image
    // may be reduced.
    const TDecodedPicture decoded{picture.Image,
                                  {picture.OriginalSize.width(), picture.OriginalSize.height()}};
    TSlideNavPictures pictures = SlidePictures(state, index, &decoded, warnings);
    // The file was read by the caller; its failure is reported here, as a
    // file read for the drawing would be.
    if (warnings && picture.Exists && !picture.Error.empty())
        warnings->push_back(
            {state.ResolvePath(state.Slides[size_t(index)]->ImageFile), picture.Error});
    return pictures;
}

TSlideNavPictures BuildSlideNavPictures(const model::TShowState& state, int index,
                                        const QImage* picture,
                                        std::vector<TBuildWarning>* warnings) {
    // Without a picture, DrawThumbnail loads the slide's file itself.
    if (!picture)
        return SlidePictures(state, index, nullptr, warnings);
    // A full-size picture is its own original size.
    const TDecodedPicture decoded{*picture, {picture->width(), picture->height()}};
    return SlidePictures(state, index, &decoded, warnings);
}

TNavPreviews NavigatorPreviewPass(const model::TShowState& state, TProgress& progress,
                                  std::vector<TBuildWarning>* warnings) {
    const model::TSlideShow& show = state.SlideShow;
    const auto count = int(state.Slides.size());
    const TNavKind kind = PreviewKind(show.NavigatorStyle);
    const QSize bound(show.NavWidth, show.NavHeight);
    TNavPreviews previews;
    previews.Slides.reserve(state.Slides.size());
    progress.ProgressShow("Create Thumbnails", 0, count, 0);
    // Closed also when a drawing throws.
    const std::unique_ptr<TProgress, void (*)(TProgress*)> shown(
        &progress, [](TProgress* shownProgress) { shownProgress->ProgressClose(); });
    for (int i = 0; i < count; ++i) {
        progress.ProgressPosition(i);
        CheckCancelled(progress);
        // When no thumbnail is shown or the navigator has no area, no file is read.
        if (!ShowsThumbnail(kind) || bound.isEmpty()) {
            previews.Slides.push_back(BuildSlideNavPictures(state, i, nullptr, warnings));
            continue;
        }
        const TThumbnailPicture picture =
            LoadThumbnailPicture(state.ResolvePath(state.Slides[size_t(i)]->ImageFile), bound);
        previews.Slides.push_back(BuildSlideNavPictures(state, i, picture, warnings));
    }
    // Glyphs are drawn with slide index 0, which DrawNavPng accepts even without slides, and they
    // get no highlight copy. Indices 0 to 7 are taken as TNavKind values.
    for (int32_t glyph = 0; glyph < NavButtonKindCount; ++glyph) {
        QImage& png = previews.Glyphs[size_t(glyph)];
        png = DrawNavPng(state, 0, TNavKind(glyph), warnings);
        Translucent(png, show);
    }
    return previews;
}

} // namespace generator
