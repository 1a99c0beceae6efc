/*
 * Helpers shared by the commands that build a show's movie: they read the project, pick how
 * progress is shown, turn options into build settings and print the warnings and the closing
 * report. A project that cannot be read becomes an ECommandError, while the report falls back
 * quietly when a path or size cannot be found.
 */
#include "ShowBuild.h"

#include "TerminalProgress.h"
#include "generator/BuildMovie.h"
#include "project/ProjectFile.h"
#include "publish/Publish.h"
#include "swf/SWFError.h"
#include "swf/Streams.h"

#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace cli {

void PrintWarning(const std::string& message) {
    std::cerr << ProgramName << ": warning: " << message << '\n';
}

void PrintBuildWarnings(const std::vector<generator::TBuildWarning>& warnings) {
    for (const generator::TBuildWarning& warning : warnings)
        PrintWarning(warning.Message);
}

void PrintSkippedFiles(int count) {
    if (count <= 0)
        return;
    // Last, under the line that says what was written, where it is seen.
    PrintWarning((count == 1 ? std::string("1 file") : std::to_string(count) + " files") +
                 " left out, as said above");
}

void ReadShow(const std::string& projectFile, model::TShowState& state) {
    if (auto read = project::ReadProject(state, projectFile); !read)
        throw ECommandError(read.Message);
}

std::unique_ptr<generator::TProgress> BuildProgress(const TArguments& args) {
    // The bar is for a person watching; redirected output stays clean.
    if (!args.Has(QuietOption.Name) && ::isatty(STDERR_FILENO) == 1)
        return std::make_unique<TTerminalProgress>(stderr);
    return std::make_unique<TCliProgress>();
}

generator::TBuildOptions MovieOptions(const TArguments& args) {
    generator::TBuildOptions options;
    options.FitPictures = args.Has(FitPicturesOption.Name);
    return options;
}

std::string WrittenPath(const std::string& path) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // When the path cannot be made absolute, it is reported as the user gave it.
    return error ? path : absolute.lexically_normal().string();
}

void PrintMovieWritten(const std::string& fileName, uint16_t frameCount) {
    std::error_code sizeError;
    const uintmax_t size = std::filesystem::file_size(fileName, sizeError);
    // A size that cannot be read shows as 0 bytes instead of failing the command.
    std::cout << "Movie written to " << WrittenPath(fileName) << " (" << frameCount << " frames, "
              << (sizeError ? 0 : size) << " bytes)\n";
}

} // namespace cli
