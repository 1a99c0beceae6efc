#pragma once

#include "PictureImport.h"
#include "Progress.h"
#include "model/SlideShow.h"

#include <QImage>
#include <QPainter>
#include <QSize>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace flash {
class TFlashImage;
}

namespace generator {

// The pictures of the stage pass are decoded and encoded away from the movie,
// on worker threads; only the hand-over to their image characters, in list
// order, is left for the thread that builds the movie. Nothing here touches a
// movie, so a build is the same byte for byte on any number of threads.

// The stage area of the show's pictures, never larger than the stage.
TFitArea FitAreaOf(const model::TSlideShow& show, model::TImageStyle style);

// Tiles the picture over the stage from its top-left corner; the last column
// and row are cut off at the stage's edge.
void TilePicture(QPainter& painter, const QImage& picture, QSize stage);

// The tiled background: a 24-bit BMP file of the stage in the background
// colour with the picture drawn in a grid from the top-left corner, one
// more column and row than fit whole. No data when the picture fails or the
// stage is too large for a bitmap.
TPreparedImage PrepareTiledBackground(const model::TSlideShow& show,
                                      std::string_view projectFileName);

// Runs a list of preparations on up to the given number of threads, taking
// them in list order; Take(i) waits for preparation i. With one thread (or
// one task) each runs on the caller's thread inside its Take. Preparations
// not yet started when the runner is destroyed are dropped. Once the given
// progress reports a cancel, no preparation starts any more and Take throws
// the cancelled error. Workers run at most a few preparations ahead of the
// last one taken, so a long list never holds all its pictures at once.
class TPreparationRunner {
public:
    using TTask = std::function<TPreparedImage()>;

    TPreparationRunner(std::vector<TTask> tasks, unsigned threads,
                       const TProgress* progress = nullptr);
    ~TPreparationRunner();
    TPreparationRunner(const TPreparationRunner&) = delete;
    TPreparationRunner& operator=(const TPreparationRunner&) = delete;

    size_t Size() const { return Tasks.size(); }
    // Each preparation is taken once; rethrows what the preparation threw.
    TPreparedImage Take(size_t index);

    // The threads a count of 0 stands for: one per core.
    static unsigned ThreadsFor(unsigned requested);

private:
    void Work();
    // The next preparation a worker may start, or none when it should stop.
    std::optional<size_t> NextToStart();

    std::vector<TTask> Tasks;
    const TProgress* Progress;
    // How many preparations may run or wait ahead of the last one taken.
    size_t Window = 0;
    std::mutex Mutex;
    std::condition_variable Room;
    size_t Started = 0;
    // One past the highest index taken so far.
    size_t TakenEnd = 0;
    bool Stopping = false;
    std::vector<std::promise<TPreparedImage>> Promises;
    std::vector<std::future<TPreparedImage>> Futures;
    std::vector<bool> Taken;
    std::vector<std::jthread> Workers;
};

} // namespace generator
