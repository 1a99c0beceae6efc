// parvane-cli build PROJECT.pvs -o MOVIE.swf: publishes a project as a movie.
// Skipped files are warnings on stderr; the movie's place and size go to
// stdout.
#include "Cli.h"
#include "TerminalProgress.h"
#include "generator/BuildMovie.h"
#include "project/ProjectFile.h"
#include "swf/SWFError.h"

#include <filesystem>
#include <iostream>
#include <memory>
#include <unistd.h>

namespace cli {

const std::array<TOption, BuildOptionCount> BuildOptions{{
    {"-o", "MOVIE.swf", "the movie to write; an old one is replaced once the new one is whole"},
    {"--fit-pictures", "", "reduce pictures larger than the stage to the stage's size"},
    {"-q", "", "show no progress bar"},
}};

namespace {

void PrintWarning(const generator::TBuildWarning& warning) {
    std::cerr << ProgramName << ": warning: ";
    // Most reasons name the file already.
    if (warning.Message.find(warning.FileName) == std::string::npos)
        std::cerr << warning.FileName << ": ";
    std::cerr << warning.Message << '\n';
}

generator::TBuildResult Build(const model::TShowState& state, const TArguments& args) {
    generator::TBuildOptions options;
    options.FitPictures = args.Has("--fit-pictures");
    // The bar is for a person watching; redirected output stays clean.
    if (!args.Has("-q") && ::isatty(STDERR_FILENO) == 1) {
        TTerminalProgress progress(stderr);
        return generator::BuildMovie(state, progress, options);
    }
    generator::TNoProgress progress;
    return generator::BuildMovie(state, progress, options);
}

} // namespace

int RunBuild(const TArguments& args) {
    args.ExpectPositionals(1, 1, "PROJECT.pvs");
    const std::optional<std::string> movieFile = args.Value("-o");
    if (!movieFile)
        throw EUsageError("missing -o MOVIE.swf");
    if (movieFile->empty())
        throw EUsageError("empty movie file name");
    const std::string& projectFile = args.Positionals.front();

    model::TShowState state;
    if (auto read = project::ReadProject(state, projectFile); !read)
        throw ECommandError(read.Message);

    try {
        generator::TBuildResult result = Build(state, args);
        for (const generator::TBuildWarning& warning : result.Warnings)
            PrintWarning(warning);
        if (!result.Movie)
            throw ECommandError(projectFile + ": the slides could not be composed");
        result.Movie->SaveToFile(*movieFile);

        std::error_code pathError;
        const std::filesystem::path written = std::filesystem::absolute(*movieFile, pathError);
        std::error_code sizeError;
        const uintmax_t size = std::filesystem::file_size(*movieFile, sizeError);
        std::cout << "Movie written to "
                  << (pathError ? *movieFile : written.lexically_normal().string()) << " ("
                  << result.Movie->FrameCount() << " frames, " << (sizeError ? 0 : size)
                  << " bytes)\n";
    } catch (const swf::ESWFError& e) {
        // Its message names the file or record.
        throw ECommandError(e.what());
    }
    return ExitSuccess;
}

} // namespace cli
