#pragma once

// The navigator pictures the design view draws, made from the small decodes
// of the thumbnail cache and kept per slide until what they show changes.
// Only the items the selected slide's navigator shows are drawn.

#include "generator/NavPreview.h"
#include "gui/document/ShowDocument.h"

#include <unordered_map>

namespace gui {

class TThumbnailCache;

class TNavPreviewCache {
public:
    explicit TNavPreviewCache(TThumbnailCache& thumbnails) : Thumbnails(thumbnails) {}

    // What DrawDesignView needs for the selected slide (-1: none).
    generator::TNavPreviews Previews(const TShowDocument& document, int selected);

private:
    struct TSlideEntry {
        int Index = -1;
        model::TSlideShow Show;
        std::string ImageFile;
        model::TImageStyle ImageStyle{};
        bool PictureReady = false;
        generator::TSlideNavPictures Pictures;
    };

    TThumbnailCache& Thumbnails;
    std::optional<model::TSlideShow> GlyphShow;
    std::array<QImage, 8> Glyphs;
    std::unordered_map<TSlideId, TSlideEntry> Slides;
};

} // namespace gui
