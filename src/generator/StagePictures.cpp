/*
 * Prepares stage pictures away from the movie: fit areas, a tiled background rendered into an
 * in-memory BMP, and a runner that executes the preparation list on worker threads.
 * TPreparationRunner gives each task a promise and future. Workers claim indexes in ascending
 * order through NextToStart, which blocks while Started is a Window or more past TakenEnd; Take
 * moves TakenEnd forward and wakes them. Mutex guards Started, TakenEnd and Stopping, and each
 * index is claimed by one worker only. With at most one worker, no thread is started and tasks run
 * inside Take.
 */
#include "StagePictures.h"

#include "flash/BMPReader.h"
#include "swf/SWFTools.h"

#include <QBrush>
#include <QBuffer>
#include <QByteArray>
#include <QPainter>
#include <algorithm>
#include <cassert>

namespace generator {
namespace {

constexpr uint32_t MaxBitmapSide = flash::TBMPReader::MaxDimension;
// The tiled background is one stage-sized 24-bit bitmap; stages whose bitmap
// would take more memory than this get the colour alone.
constexpr uint64_t MaxTiledBitmapBytes = uint64_t(256) << 20;
// Format_RGB888 stores three bytes per pixel.
constexpr uint64_t TiledBytesPerPixel = 3;
// Enough to keep every worker busy while the movie takes the pictures in
// order, few enough to bound the pictures held at once.
constexpr size_t PreparationsAheadPerWorker = 2;

std::string SizeText(int64_t width, int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

} // namespace

// Each side is the stage minus both margins, taken in 64 bits and clamped to 0 to the stage size.
// Width 800 with margins 20 and 30 gives 750; margins adding up past the stage give 0.
TFitArea FitAreaOf(const model::TSlideShow& show, model::TImageStyle style) {
    auto side = [](int32_t stage, int32_t before, int32_t after) {
        const int64_t area = int64_t(stage) - before - after;
        return int32_t(std::clamp<int64_t>(area, 0, std::max<int32_t>(stage, 0)));
    };
    return {style, side(show.MovieWidth, show.LeftMargin, show.RightMargin),
            side(show.MovieHeight, show.TopMargin, show.BottomMargin)};
}

void TilePicture(QPainter& painter, const QImage& picture, QSize stage) {
    // A texture brush repeats the picture from the top-left corner.
    painter.fillRect(QRect(QPoint(0, 0), stage), QBrush(picture));
}

TPreparedImage PrepareTiledBackground(const model::TSlideShow& show,
                                      std::string_view projectFileName) {
    // The decoded picture is moved out, so the result carries only the BMP data and not the source
    // image.
    TPreparedImage out = PreparePicture(show.BackImageFile, projectFileName);
    const TPicture picture = std::move(out.Picture);
    out.Picture = {};
    if (!out.Decoded)
        return out;
    const int32_t width = show.MovieWidth;
    const int32_t height = show.MovieHeight;
    // 1920 x 1080 needs 6,220,800 bytes and passes. 10000 x 10000 needs 300,000,000, which is
    // above the 268,435,456 allowed, so it gets the warning.
    if (width <= 0 || height <= 0 || uint32_t(width) > MaxBitmapSide ||
        uint32_t(height) > MaxBitmapSide ||
        uint64_t(width) * uint64_t(height) * TiledBytesPerPixel > MaxTiledBitmapBytes) {
        out.Warnings.push_back(
            {out.FileName, "Picture \"" + out.FileName + "\": a tiled background of " +
                               SizeText(width, height) + " pixels is too large"});
        return out;
    }
    QImage bitmap(width, height, QImage::Format_RGB888);
    if (bitmap.isNull()) {
        out.Warnings.push_back(
            {out.FileName, "Picture \"" + out.FileName + "\": not enough memory to tile"});
        return out;
    }
    const swf::TSWFRGBRec back = swf::ColorToSWFRGB(show.BackColor);
    // Filling with the back colour first means transparent parts of the picture show that colour.
    bitmap.fill(QColor(back.R, back.G, back.B));
    {
        QPainter painter(&bitmap);
        TilePicture(painter, picture.Image, QSize(width, height));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!bitmap.save(&buffer, "BMP")) {
        out.Warnings.push_back(
            {out.FileName, "Picture \"" + out.FileName + "\": cannot write the tiled bitmap"});
        return out;
    }
    out.Data.assign(bytes.begin(), bytes.end());
    out.Width = uint16_t(width);
    out.Height = uint16_t(height);
    // A kind other than None is what AddBackground checks before it adds the tiled image.
    out.Kind = TPreparedImage::TKind::BitmapFile;
    return out;
}

TPreparationRunner::TPreparationRunner(std::vector<TTask> tasks, unsigned threads,
                                       const TProgress* progress)
    : Tasks(std::move(tasks)), Progress(progress), Promises(Tasks.size()),
      Taken(Tasks.size(), false) {
    Futures.reserve(Promises.size());
    for (auto& promise : Promises)
        Futures.push_back(promise.get_future());
    // With threads 0 on 8 cores and 50 tasks, this gives 8 workers and a Window of 16. With one
    // task, there are no workers.
    const size_t workers = std::min<size_t>(ThreadsFor(threads), Tasks.size());
    if (workers <= 1)
        return;
    Window = PreparationsAheadPerWorker * workers;
    Workers.reserve(workers);
    for (size_t i = 0; i < workers; ++i)
        Workers.emplace_back([this] { Work(); });
}

// Stopping is set under the lock and every waiter is woken, so workers blocked in NextToStart
// return none; clearing the jthreads joins them.
TPreparationRunner::~TPreparationRunner() {
    {
        const std::lock_guard lock(Mutex);
        Stopping = true;
    }
    Room.notify_all();
    // Waits for the preparations under way before the lists go.
    Workers.clear();
}

unsigned TPreparationRunner::ThreadsFor(unsigned requested) {
    // hardware_concurrency may report 0; it is then treated as one core.
    const unsigned cores = std::max(std::thread::hardware_concurrency(), 1U);
    return requested == 0 ? cores : std::min(requested, cores);
}

std::optional<size_t> TPreparationRunner::NextToStart() {
    std::unique_lock lock(Mutex);
    Room.wait(lock, [this] {
        // With Window 4 and nothing taken, workers start indexes 0 to 3 and then wait until
        // Take(0) raises TakenEnd to 1.
        return Stopping || Started >= Tasks.size() || Started < TakenEnd + Window;
    });
    if (Stopping || Started >= Tasks.size())
        return std::nullopt;
    return Started++;
}

void TPreparationRunner::Work() {
    while (const std::optional<size_t> index = NextToStart()) {
        try {
            // The rest are settled at once, so that no Take waits for them.
            if (Progress)
                CheckCancelled(*Progress);
            // Exceptions, including a cancel, are stored in the promise and rethrown by Take
            // through get().
            Promises[*index].set_value(Tasks[*index]());
        } catch (...) {
            Promises[*index].set_exception(std::current_exception());
        }
    }
}

TPreparedImage TPreparationRunner::Take(size_t index) {
    assert(index < Tasks.size() && !Taken[index] && "each preparation is taken once");
    Taken[index] = true;
    if (Progress)
        CheckCancelled(*Progress);
    if (Workers.empty())
        return Tasks[index]();
    {
        // Preparation index is within the window from here on.
        const std::lock_guard lock(Mutex);
        // std::max keeps TakenEnd from moving back if indexes are taken out of order.
        TakenEnd = std::max(TakenEnd, index + 1);
    }
    Room.notify_all();
    TPreparedImage prepared = Futures[index].get();
    // What it held is no longer needed.
    Tasks[index] = nullptr;
    return prepared;
}

} // namespace generator
