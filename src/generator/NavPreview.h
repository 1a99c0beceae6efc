#pragma once

#include "Progress.h"
#include "SlideThumbnail.h"
#include "model/ShowState.h"

#include <QImage>
#include <array>
#include <vector>

namespace generator {

// The design view shows the navigator as the movie will, without building a
// movie: from pictures drawn by the movie's own navigator drawing and held
// ready beside the show.

// A slide item's two pictures: as every other slide's item shows it
// (translucent as the navigator) and as the shown slide's own item
// (brighter).
struct TSlideNavPictures {
    QImage NavItemNormal;
    QImage NavItemHighlight;
};

// What the design view draws for the navigator.
struct TNavPreviews {
    // Per glyph kind 0 to 7, translucent as the navigator.
    std::array<QImage, 8> Glyphs;
    // By slide index.
    std::vector<TSlideNavPictures> Slides;
};

// A slide's two pictures, of the item kind the navigator style shows (a
// thumbnail with its number for a style that shows no slide items). Safe to
// call from a worker thread. picture is the slide's picture decoded ahead
// (possibly reduced: fitted by its original size), so that a photo is not
// decoded twice; without one the slide's file is loaded here. Throws
// swf::ESWFError as DrawNavPng does.
TSlideNavPictures BuildSlideNavPictures(const model::TShowState& state, int index,
                                        const TThumbnailPicture& picture,
                                        std::vector<TBuildWarning>* warnings = nullptr);
// The same with a picture at its full size, or none.
TSlideNavPictures BuildSlideNavPictures(const model::TShowState& state, int index,
                                        const QImage* picture = nullptr,
                                        std::vector<TBuildWarning>* warnings = nullptr);

// Every slide's pictures and the eight glyphs, with the progress "Create
// Thumbnails". The slides' pictures are decoded no larger than the navigator
// shows them.
TNavPreviews NavigatorPreviewPass(const model::TShowState& state, TProgress& progress,
                                  std::vector<TBuildWarning>* warnings = nullptr);

} // namespace generator
