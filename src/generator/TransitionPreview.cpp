/*
 * Builds the transition dialog's preview movies. The constructor loads the slide's bitmap and,
 * when there is one, the previous slide's bitmap on a second thread, then encodes each into a
 * prepared image. Build later wraps those same prepared images in a fresh movie for each effect
 * id, so picking another effect decodes and encodes nothing again. Bitmaps and Prepared hold the
 * slide at index 0 and the previous slide at index 1. Build only reads the members.
 */
#include "TransitionPreview.h"

#include "BuildMovie.h"
#include "SlideThumbnail.h"
#include "TransitionEffects.h"
#include "flash/FlashImage.h"
#include "model/Paths.h"
#include "swf/SWFError.h"

#include <QPainter>
#include <algorithm>
#include <cassert>
#include <functional>
#include <future>

namespace generator {
namespace {

// Positions in Bitmaps and Prepared. The constructor pushes the slide's load first and the
// previous slide's second, so index 1 exists only when Previous is set.
enum TBitmapIndex : size_t { SlideBitmapIndex, PreviousBitmapIndex };

// The prepared picture as an image character of the movie; null when there
// is nothing to hand over.
const flash::TFlashImage* AddPreparedImage(flash::TFlashMovie& movie,
                                           const TPreparedImage& prepared) {
    // Each call adds a new image character, so every movie Build makes gets its own characters,
    // built from the prepared data kept by the preview.
    flash::TFlashImage& image = movie.AddImage();
    // Warnings from handing the image over are dropped here. Problems with loading the file were
    // already gathered into LoadWarnings by the constructor.
    std::vector<TBuildWarning> unused;
    return ApplyPreparedImage(image, prepared, unused) ? &image : nullptr;
}

} // namespace

QImage TransitionBitmap(const model::TSlideImage& slide, std::string_view projectFileName,
                        QSize size, std::vector<TBuildWarning>* warnings) {
    // The bitmap is filled white first, so an empty path, an empty size or a failed load each
    // return a plain white bitmap of the requested size.
    QImage bitmap(size, QImage::Format_RGB32);
    bitmap.fill(Qt::white);
    if (slide.ImageFile.empty() || size.isEmpty())
        return bitmap;
    // The picture is stretched over the bitmap, so it is decoded only as large
    // as the bitmap in each direction.
    const std::string path = model::ResolvePath(slide.ImageFile, projectFileName);
    const TThumbnailPicture picture = LoadReducedPicture(path, [size](QSize) { return size; });
    if (picture.Image.isNull()) {
        // A failure that gives no message adds no warning, and a null warnings pointer collects
        // nothing.
        if (warnings && !picture.Error.empty())
            warnings->push_back({path, picture.Error});
        return bitmap;
    }
    QPainter painter(&bitmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawing into the whole rect stretches the picture to the bitmap's size whatever its aspect
    // ratio. The smooth transform keeps the scaled picture from looking blocky.
    painter.drawImage(bitmap.rect(), picture.Image);
    return bitmap;
}

TTransitionPreview::TTransitionPreview(const model::TSlideShow& show,
                                       const model::TSlideImage& slide,
                                       const model::TSlideImage* previous,
                                       std::string_view projectFileName, QSize bitmapSize)
    : Show(show), Slide(slide) {
    if (previous)
        Previous = *previous;
    // Large photos take a while to decode: the two pictures load side by side.
    struct TLoaded {
        QImage Bitmap;
        TPreparedImage Prepared;
        std::vector<TBuildWarning> Warnings;
    };
    // projectFileName is captured by reference. The second thread's use of it ends at other.get()
    // below, before the constructor returns.
    const auto load = [&projectFileName, bitmapSize](const model::TSlideImage& from) {
        TLoaded loaded;
        loaded.Bitmap = TransitionBitmap(from, projectFileName, bitmapSize, &loaded.Warnings);
        loaded.Prepared = PrepareGraphic(loaded.Bitmap);
        return loaded;
    };
    std::future<TLoaded> other;
    // std::cref hands the previous slide to the task by reference. It is read while this thread
    // loads the current slide.
    if (previous)
        other = std::async(std::launch::async, load, std::cref(*previous));
    std::vector<TLoaded> all;
    // Pushed first, so the slide's own result lands at SlideBitmapIndex.
    all.push_back(load(slide));
    // get() waits for the second load. The future is invalid when there is no previous slide,
    // which leaves all with one entry.
    if (other.valid())
        all.push_back(other.get());
    for (TLoaded& loaded : all) {
        Bitmaps.push_back(std::move(loaded.Bitmap));
        Prepared.push_back(std::move(loaded.Prepared));
        LoadWarnings.insert(LoadWarnings.end(), loaded.Warnings.begin(), loaded.Warnings.end());
    }
}

const QImage* TTransitionPreview::PreviousBitmap() const {
    return Previous ? &Bitmaps[PreviousBitmapIndex] : nullptr;
}

std::unique_ptr<flash::TFlashMovie> TTransitionPreview::Build(int32_t effectId) const {
    // There is at least one hold frame, so the movie ends on the picture at rest even with an
    // IntervalFrames of 0. For example, TransitionFrames 12 and IntervalFrames 0 give 12 + 1 = 13
    // frames. The sum is taken in 64 bits.
    const int64_t hold = std::max<int32_t>(Slide.IntervalFrames, 1);
    const int64_t frames = std::max<int32_t>(Slide.TransitionFrames, 0) + hold;
    if (frames > MaxMovieFrames)
        throw swf::ESWFError("Transition preview: the slide takes " + std::to_string(frames) +
                             " frames, more than the " + std::to_string(MaxMovieFrames) +
                             " frames of a movie");
    std::unique_ptr<flash::TFlashMovie> movie = NewShowMovie(Show);
    // The builder reads the effect from the slide.
    model::TSlideImage slide = Slide;
    slide.TransitionEffect = effectId;
    const TSlidePicture incoming{slide, AddPreparedImage(*movie, Prepared[SlideBitmapIndex])};
    std::optional<TSlidePicture> outgoing;
    if (Previous)
        outgoing.emplace(
            TSlidePicture{*Previous, AddPreparedImage(*movie, Prepared[PreviousBitmapIndex])});
    AddTransition(*movie, Show, incoming, outgoing ? &*outgoing : nullptr);
    assert(hold <= MaxMovieFrames && "the frames were checked");
    // The cast to 16 bits relies on the frame check above, which covered the hold as part of
    // frames.
    movie->ShowFrame(uint16_t(hold));
    movie->MakeStream();
    return movie;
}

} // namespace generator
