// parvane-cli build PROJECT.pvs -o MOVIE.swf: publishes a project as a movie.
// Skipped files are warnings on stderr; the movie's place and size go to
// stdout.
#include "Cli.h"
#include "ShowBuild.h"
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

    model::TShowState state;
    const auto movie =
        BuildShow(args.Positionals.front(), args, state, publish::MovieFiles(*movieFile));
    try {
        movie->SaveToFile(*movieFile);
    } catch (const swf::ESWFError& e) {
        throw ECommandError(e.what());
    }
    PrintMovieWritten(*movieFile, movie->FrameCount());
    return ExitSuccess;
}

} // namespace cli
