#pragma once

// The transition dialog's preview: a small movie with just one slide's
// transition from the slide before it, made from two bitmaps of the preview's
// size. The bitmaps are loaded and encoded once per dialog; every effect the
// user picks is then only a new movie around the same image data.

#include "PictureImport.h"
#include "flash/FlashMovie.h"
#include "model/SlideShow.h"

#include <QImage>
#include <QSize>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace generator {

// The slide's picture stretched over a white bitmap of the given size; white
// alone when the slide has no picture or it fails to load (the reason then
// goes to warnings).
QImage TransitionBitmap(const model::TSlideImage& slide, std::string_view projectFileName,
                        QSize size, std::vector<TBuildWarning>* warnings = nullptr);

class TTransitionPreview {
public:
    // Loads the bitmaps of the slide and of the previous slide (none for the
    // first slide) and encodes them for their image characters.
    TTransitionPreview(const model::TSlideShow& show, const model::TSlideImage& slide,
                       const model::TSlideImage* previous, std::string_view projectFileName,
                       QSize bitmapSize);

    const QImage& SlideBitmap() const { return Bitmaps.front(); }
    // Null for the first slide.
    const QImage* PreviousBitmap() const;
    const std::vector<TBuildWarning>& Warnings() const { return LoadWarnings; }

    // The movie of the slide entering with effectId: the show's stage and
    // frame rate, the slide's TransitionFrames frames of the transition, then
    // its IntervalFrames frames at rest; no actions. Its stream is made.
    // Throws swf::ESWFError when the frames do not fit a movie. Safe to call
    // from several threads at once.
    std::unique_ptr<flash::TFlashMovie> Build(int32_t effectId) const;

private:
    model::TSlideShow Show;
    model::TSlideImage Slide;
    std::optional<model::TSlideImage> Previous;
    // The slide's first, the previous slide's second.
    std::vector<QImage> Bitmaps;
    std::vector<TPreparedImage> Prepared;
    std::vector<TBuildWarning> LoadWarnings;
};

} // namespace generator
