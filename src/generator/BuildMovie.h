#pragma once

#include "Progress.h"
#include "flash/FlashMovie.h"
#include "model/ShowState.h"
#include "swf/Streams.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace generator {

// A movie counts its frames in 16 bits.
inline constexpr int64_t MaxMovieFrames = std::numeric_limits<uint16_t>::max();

struct TBuildOptions {
    // Reduce every picture larger than the stage (after fitting it the way
    // its slide shows it, keeping proportions) to that size before it is
    // embedded; JPEGs are then encoded again at quality 90.
    bool FitPictures = false;
    // Worker threads that decode and encode the pictures and compress the
    // movie's coded data; 0 takes one per core, 1 does everything on the
    // calling thread. The movie is the same
    // byte for byte whatever the count.
    unsigned Threads = 0;
};

// What a build returns: the movie, its stream made, or none when slide
// composition failed; and the files it skipped.
struct TBuildResult {
    std::unique_ptr<flash::TFlashMovie> Movie;
    std::vector<TBuildWarning> Warnings;
};

// Turns the show into one movie (stage, every slide with its transition and
// hold, the end-of-slide actions, the tail back to the first slide) and makes
// its SWF stream. Errors of the object layer or the file system propagate;
// a cancel reported by the progress stops the build with the error of kind
// swf::TErrorKind::Cancelled.
TBuildResult BuildMovie(const model::TShowState& state, TProgress& progress,
                        const TBuildOptions& options = {});

// What a build into a file returns: whether the file was written (not when
// slide composition failed), its frame count and the files it skipped.
struct TMovieFileResult {
    bool Written = false;
    uint16_t FrameCount = 0;
    std::vector<TBuildWarning> Warnings;
};

// Builds the show as BuildMovie does and writes it to the file, which is
// replaced only once the new movie is complete: a failed or cancelled build
// leaves the previous file untouched and no temporary file behind.
TMovieFileResult BuildMovieFile(const model::TShowState& state, TProgress& progress,
                                const TBuildOptions& options, const std::string& fileName);
// The same into an open file from its position on, for an output that holds
// the movie among its own bytes; the caller commits the file.
TMovieFileResult BuildMovieFile(const model::TShowState& state, TProgress& progress,
                                const TBuildOptions& options, swf::TSafeFileStream& file);

// An empty movie of the show's stage and frame rate: pixel units, version 6,
// compressed. Throws swf::ESWFError for a stage out of a movie's range.
std::unique_ptr<flash::TFlashMovie> NewShowMovie(const model::TSlideShow& show);

// The frames one pass through the slides takes: each slide's transition and
// its hold, which shows one frame at least.
int64_t ShowFrames(const model::TShowState& state);

// The first hold frame of slide index (frames count from 1); 0 outside the
// slide list.
int SlideFrameNumber(const model::TShowState& state, int index);
// SlideFrameNumber of every slide, in list order. Numbers beyond the 32-bit
// range are held at its top.
std::vector<int> SlideFrameNumbers(const model::TShowState& state);

} // namespace generator
