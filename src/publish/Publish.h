#pragma once

// The outputs as whole jobs: check the files, build the show's movie straight
// into the output's file (never whole in memory), write the rest of the output
// and collect what was written and what was skipped. The window and the
// command line both publish through these, so they write the same files for
// the same show and settings.

#include "flash/FlashMovie.h"
#include "generator/BuildMovie.h"
#include "generator/Progress.h"
#include "model/ShowState.h"
#include "publish/AutoRunOutput.h"
#include "publish/ExeOutput.h"
#include "publish/HtmlOutput.h"
#include "publish/PublishFiles.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace publish {

// Why a build gave no movie, naming the project when it has a file.
std::string NotComposedMessage(const model::TShowState& state);

// Refuses, before anything is built, a show our player cannot play: a stage
// larger than it shows. The outputs it plays (the executable, the AutoRun
// program, the video, the preview) call it. Throws swf::ESWFError of kind
// Limit.
void CheckPlayable(const model::TShowState& state);

// What one output wrote; the fields of other outputs stay empty.
struct TPublishResult {
    // The movie file (movie, HTML and HTML AutoRun outputs); the frames of
    // the movie of every output.
    std::string Movie;
    uint16_t FrameCount = 0;
    // The HTML output's page, web player and offline folders.
    THtmlOutputFiles Html;
    // The movie plays in the web player of a page (HTML and HTML AutoRun
    // outputs with the web player), which loads it whole before it starts.
    bool WebPlayer = false;
    std::string Executable;
    // The AutoRun outputs: the folder and the names written into it.
    std::string Folder;
    std::vector<std::string> FolderFiles;
    // Skipped pictures and sounds, a missing icon, a launcher or icon that
    // could not be copied: in the order they came up.
    std::vector<std::string> Warnings;
    // The pictures and sounds among them, each file once.
    int SkippedFiles = 0;
};

// Each call checks, builds and writes its output, and throws swf::ESWFError
// (EExecutableError for the executable's files) when the show cannot be
// built or the output written; the message is the user's. A failure or a
// cancel leaves no file of the output behind, no folder the call made, and
// the previous output as it was.
TPublishResult PublishMovie(const model::TShowState& state, const std::string& fileName,
                            generator::TProgress& progress,
                            const generator::TBuildOptions& options = {});
// The page's folder is made when missing.
TPublishResult PublishHtml(const model::TShowState& state, const std::string& fileName,
                           const THtmlSettings& settings, generator::TProgress& progress,
                           const generator::TBuildOptions& options = {});
TPublishResult PublishExecutable(const model::TShowState& state, const std::string& fileName,
                                 const TExeSettings& settings, generator::TProgress& progress,
                                 const generator::TBuildOptions& options = {});

// Where the AutoRun files go: a folder of the user's (made when missing), or
// the staging folder that the disc writer burns (RunDiscWriter), emptied of
// the previous show first.
enum class TAutoRunTarget { Folder, Burn };

// folder is ignored for TAutoRunTarget::Burn.
TPublishResult PublishAutoRun(const model::TShowState& state, TAutoRunTarget target,
                              const std::string& folder, const TAutoRunSettings& settings,
                              generator::TProgress& progress,
                              const generator::TBuildOptions& options = {});

// The folder PublishAutoRun writes for the target.
std::string AutoRunFolder(TAutoRunTarget target, const std::string& folder);

// A web player movie larger than this (200 MB) keeps a browser loading for
// long; reduced pictures make it smaller.
inline constexpr uintmax_t LargeWebPlayerMovieBytes = 200'000'000;

// The size of the movie that a published page plays in the web player when
// it is larger than limit and its pictures were not reduced to the stage
// (options.FitPictures off); none otherwise.
std::optional<uintmax_t> LargeWebPlayerMovie(const TPublishResult& result,
                                             const generator::TBuildOptions& options,
                                             uintmax_t limit = LargeWebPlayerMovieBytes);

// Bytes in whole megabytes (10^6 bytes, as a size is told), rounded.
uintmax_t WholeMegabytes(uintmax_t bytes);

} // namespace publish
