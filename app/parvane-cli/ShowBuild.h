#pragma once

#include "Cli.h"
#include "flash/FlashMovie.h"
#include "generator/BuildMovie.h"
#include "generator/Progress.h"
#include "model/ShowState.h"
#include "publish/PublishFiles.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace cli {

// The options of every command that builds a show's movie.
inline constexpr TOption FitPicturesOption{
    "--fit-pictures", "", "reduce pictures larger than the stage to the stage's size"};
inline constexpr TOption QuietOption{"-q", "", "show no progress bar"};

// Reads projectFile into state; throws ECommandError when it cannot.
void ReadShow(const std::string& projectFile, model::TShowState& state);

// A bar on a terminal unless -q; nothing when stderr is redirected.
std::unique_ptr<generator::TProgress> BuildProgress(const TArguments& args);

// What --fit-pictures asks of the build.
generator::TBuildOptions MovieOptions(const TArguments& args);

// "warning: " and the message on stderr.
void PrintWarning(const std::string& message);
// Each file a build skipped, as a warning on stderr.
void PrintBuildWarnings(const std::vector<generator::TBuildWarning>& warnings);
// The count of files a build left out, when there were any.
void PrintSkippedFiles(int count);

// The absolute, normalised form of a path the user gave, for the report.
std::string WrittenPath(const std::string& path);

// "Movie written to <file> (<frames> frames, <size> bytes)" on stdout.
void PrintMovieWritten(const std::string& fileName, uint16_t frameCount);

} // namespace cli
