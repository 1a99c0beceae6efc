// parvane-cli build PROJECT.pvs -o MOVIE.swf: publishes a project as a movie.
// Skipped files are warnings on stderr; the movie's place and size go to
// stdout.
#include "Cli.h"
#include "ShowBuild.h"
#include "generator/BuildMovie.h"
#include "swf/SWFError.h"

namespace cli {

const std::array<TOption, BuildOptionCount> BuildOptions{{
    {"-o", "MOVIE.swf", "the movie to write; an old one is replaced once the new one is whole"},
    FitPicturesOption,
    QuietOption,
}};

int RunBuild(const TArguments& args) {
    args.ExpectPositionals(1, 1, "PROJECT.pvs");
    const std::optional<std::string> movieFile = args.Value("-o");
    if (!movieFile)
        throw EUsageError("missing -o MOVIE.swf");
    if (movieFile->empty())
        throw EUsageError("empty movie file name");

    const std::string& projectFile = args.Positionals.front();
    model::TShowState state;
    ReadShow(projectFile, state);
    generator::TMovieFileResult result;
    try {
        publish::CheckPublishFiles(state, publish::MovieFiles(*movieFile));
        // Streamed into the file: a show of any length builds in bounded
        // memory.
        result =
            generator::BuildMovieFile(state, *BuildProgress(args), MovieOptions(args), *movieFile);
    } catch (const swf::ESWFError& e) {
        // Its message names the file or record.
        throw ECommandError(e.what());
    }
    PrintBuildWarnings(result.Warnings);
    if (!result.Written)
        throw ECommandError(projectFile + ": the slides could not be composed");
    PrintMovieWritten(*movieFile, result.FrameCount);
    PrintSkippedFiles(generator::SkippedFiles(result.Warnings));
    return ExitSuccess;
}

} // namespace cli
