#pragma once

#include "PictureGeometry.h"
#include "PictureImport.h"
#include "Progress.h"
#include "model/SlideShow.h"

#include <QImage>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <future>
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

// A picture ready for its image character.
struct TPreparedImage {
    enum class TKind : uint8_t {
        None,         // nothing to hand over: missing, unreadable or too large
        JPEGFile,     // the file itself, referenced by the character
        JPEGData,     // JPEG bytes: upright, baseline or reduced
        BitmapFile,   // the bytes of a BMP file the movie's reader takes
        LosslessARGB, // zlib-compressed 32-bit ARGB pixels
    };
    TKind Kind = TKind::None;
    // The file was found and decoded (also when it could not be encoded).
    bool Decoded = false;
    // The path it was read from.
    std::string FileName;
    std::vector<uint8_t> Data;
    uint16_t Width = 0;
    uint16_t Height = 0;
    // A picture to draw, when it was asked for (frame and background pictures).
    TPicture Picture;
    std::vector<TBuildWarning> Warnings;
};

// Where a slide shows its picture: the picture's slide style and the stage
// area less the margins.
struct TFitArea {
    model::TImageStyle Style = model::TImageStyle::Stretch;
    int32_t Width = 0;
    int32_t Height = 0;
};

// The stage area of the show's pictures, never larger than the stage.
TFitArea FitAreaOf(const model::TSlideShow& show, model::TImageStyle style);

// The size to reduce a picture to before it is embedded: the size its slide
// shows it at, keeping proportions; none when the picture is no larger, or
// its style has no name and shows it at its own size.
std::optional<TPictureSize> ReducedPictureSize(const TFitArea& area, TPictureSize picture);

// What LoadFlashImage would put into a character, made without one. With a
// fit area a picture larger than its slide shows it is scaled down first:
// a JPEG is encoded again at kFitJPEGQuality, any other picture becomes
// ARGB data. A file that is named but missing, unreadable or undecodable
// gives a warning and no data.
TPreparedImage PrepareFlashImage(std::string_view storedPath, std::string_view projectFileName,
                                 const std::optional<TFitArea>& fit = {});

// Reads a picture for drawing (LoadPicture), with a warning also for a named
// file that is missing.
TPreparedImage PreparePicture(std::string_view storedPath, std::string_view projectFileName);

// The tiled background: a 24-bit BMP file of the stage in the background
// colour with the picture drawn in a grid from the top-left corner, one
// more column and row than fit whole. No data when the picture fails or the
// stage is too large for a bitmap.
TPreparedImage PrepareTiledBackground(const model::TSlideShow& show,
                                      std::string_view projectFileName);

inline constexpr int kFitJPEGQuality = 90;

// Hands the prepared data to the image. A JPEG file whose reference fails
// now adds a warning. False when there was nothing to hand over.
bool ApplyPreparedImage(flash::TFlashImage& image, const TPreparedImage& prepared,
                        std::vector<TBuildWarning>& warnings);

// Runs a list of preparations on up to the given number of threads, taking
// them in list order; Take(i) waits for preparation i. With one thread (or
// one task) each runs on the caller's thread inside its Take. Preparations
// not yet started when the runner is destroyed are dropped.
class TPreparationRunner {
public:
    using TTask = std::function<TPreparedImage()>;

    TPreparationRunner(std::vector<TTask> tasks, unsigned threads);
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

    std::vector<TTask> Tasks;
    std::vector<std::promise<TPreparedImage>> Promises;
    std::vector<std::future<TPreparedImage>> Futures;
    std::vector<bool> Taken;
    std::atomic<size_t> Next{0};
    std::atomic<bool> Cancelled{false};
    std::vector<std::jthread> Workers;
};

} // namespace generator
