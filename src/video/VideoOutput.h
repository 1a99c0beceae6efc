#pragma once

// The show as a video file: built as for every output, played once through
// by our player frame by frame, with the sound its mixer makes, and encoded
// (H.264 and AAC in MP4, VP9 and Opus in WebM).

#include "generator/BuildMovie.h"
#include "generator/Progress.h"
#include "model/ShowState.h"
#include "player/PlayerMovie.h"
#include "publish/PublishFiles.h"

#include <optional>
#include <string>
#include <vector>

namespace video {

enum class TVideoFormat { MP4, WebM };

// The sides a chosen video size may take: the smallest picture the encoders
// take, and the largest stage our player draws.
inline constexpr int MinVideoSide = 2;
inline constexpr int MaxVideoSide = player::TPlayerLimits{}.MaxStageSide;
// The largest frame: what the highest levels of H.264 and VP9 define (139,264
// blocks of 16 x 16 pixels, 8192 x 4352). The encoders hold dozens of frames
// at once; a frame of 8192 x 8192 took them to 6 GB.
inline constexpr int64_t MaxVideoPixels = int64_t(139264) * 16 * 16;
enum class TVideoQuality { Low, Medium, High };

struct TVideoSettings {
    // The picture size; 0 by 0 takes the stage's. Otherwise the stage is
    // scaled into it keeping its proportions, and the bars are the show's
    // background colour. Odd sizes are made even, as the encoders need.
    int Width = 0;
    int Height = 0;
    TVideoQuality Quality = TVideoQuality::Medium;
    // The navigator cannot be clicked in a video; leaving it out is offered.
    bool Navigator = true;
};

// What the file name's extension (.mp4, .webm, any case) asks for.
std::optional<TVideoFormat> VideoFormatOf(const std::string& fileName);

// What the video output writes.
publish::TPublishFiles VideoFiles(const std::string& targetFileName);

struct TVideoResult {
    // False when the slides could not be composed: no file was written.
    bool Written = false;
    int Frames = 0;
    int Width = 0;
    int Height = 0;
    // Files the build skipped, and sounds or frames the player could not
    // play or draw in full.
    std::vector<generator::TBuildWarning> Warnings;
};

// The frames of one pass through the show: every slide's transition and
// hold, the last slide's hold ending it (not the way back to the first).
int VideoFrameCount(const model::TShowState& state);

// Builds the show and writes it as a video to targetFileName, in the format
// its extension names, through a temporary file renamed over the target once
// complete. Progress: the build's, then "Create Video" over the frames;
// ProgressCancelled is asked between frames and stops the work by throwing
// swf::ESWFError of kind Cancelled. Failures (a show without slides, the
// encoder, the disk) throw swf::ESWFError naming the file; no file is left
// behind.
TVideoResult WriteVideo(const std::string& targetFileName, const model::TShowState& state,
                        const TVideoSettings& settings, generator::TProgress& progress,
                        const generator::TBuildOptions& buildOptions = {});

} // namespace video
