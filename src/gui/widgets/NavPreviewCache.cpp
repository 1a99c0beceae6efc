/*
 * Builds the previews for the selected slide's navigator from two caches. The glyph images are
 * drawn again only when the show settings differ from the last ones used. The pictures of each
 * slide are kept by slide id and drawn again when the slide's index, the show, its image file or
 * style, or the readiness of its thumbnail decode changes. Slots of slides the navigator does not
 * target stay empty in the result.
 */
#include "gui/widgets/NavPreviewCache.h"

#include "generator/Navigator.h"
#include "gui/widgets/ThumbnailCache.h"

namespace gui {

generator::TNavPreviews TNavPreviewCache::Previews(const TShowDocument& document, int selected) {
    const model::TShowState& state = document.State();
    const model::TSlideShow& show = state.SlideShow;
    generator::TNavPreviews previews;
    // There is one slot per slide even when nothing is selected, so callers can index the result
    // by slide.
    previews.Slides.resize(size_t(document.SlideCount()));
    // An out-of-range selection, -1 included, returns empty slots and no glyphs.
    if (selected < 0 || selected >= document.SlideCount())
        return previews;

    // GlyphShow starts empty, so the first call always draws the glyphs.
    if (GlyphShow != show) {
        // The glyphs depend on the show alone: a pass over a show without
        // slides draws just them.
        model::TShowState glyphState;
        glyphState.SlideShow = show;
        generator::TNoProgress quiet;
        Glyphs = generator::NavigatorPreviewPass(glyphState, quiet).Glyphs;
        GlyphShow = show;
    }
    previews.Glyphs = Glyphs;

    for (const generator::TNavItem& item :
         generator::NavigatorItems(show, document.SlideCount(), selected)) {
        // Buttons carry no slide picture. Targets outside the slide range are skipped rather than
        // indexed.
        if (generator::IsNavButton(item.Kind) || item.Target < 0 ||
            item.Target >= document.SlideCount())
            continue;
        const int index = item.Target;
        const model::TSlideImage& slide = document.Slide(index);
        // Null while the thumbnail cache has not decoded this file yet.
        const generator::TThumbnailPicture* picture =
            Thumbnails.Picture(state.ResolvePath(slide.ImageFile));
        // operator[] makes a default entry for a new id. Its Index of -1 fails the check below, so
        // that entry is built at once.
        TSlideEntry& entry = Slides[document.SlideIdAt(index)];
        if (entry.Index != index || entry.Show != show || entry.ImageFile != slide.ImageFile ||
            entry.ImageStyle != slide.ImageStyle || entry.PictureReady != (picture != nullptr)) {
            // Until its decode arrives a slide's item shows its plate alone.
            entry = {index,
                     show,
                     slide.ImageFile,
                     slide.ImageStyle,
                     picture != nullptr,
                     generator::BuildSlideNavPictures(
                         state, index, picture ? *picture : generator::TThumbnailPicture{})};
        }
        previews.Slides[size_t(index)] = entry.Pictures;
    }
    return previews;
}

} // namespace gui
