// parvane-cli new OUT.pvs [--stage WxH] [--force] [PICTURE...]: a project with the
// default show and one default slide per picture, in argument order.
#include "Cli.h"
#include "model/ShowState.h"
#include "project/ProjectFile.h"

#include <charconv>
#include <filesystem>

namespace cli {

// The array length is fixed by NewOptionCount in Cli.h, so adding an option means raising that
// count too.
const std::array<TOption, NewOptionCount> NewOptions{{
    {"--stage", "WxH", "the stage size in pixels (default 480x360)"},
    {"--force", "", "replace OUT.pvs when it exists"},
}};

namespace {

// "1920x1080": two positive whole numbers.
void SetStage(model::TSlideShow& show, const std::string& text) {
    // from_chars rejects a sign, spaces and trailing text, and the end check catches a partial
    // parse. value < 1 refuses 0 and negatives, and a number beyond int32 fails as out of range.
    auto parse = [&](std::string_view part) {
        int32_t value = 0;
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (ec != std::errc() || end != part.data() + part.size() || value < 1)
            throw EUsageError("--stage takes WIDTHxHEIGHT in pixels, not '" + text + "'");
        return value;
    };
    // The split is at the first lower-case 'x' only. "1920x1080x2" fails because "1080x2" has
    // trailing text, and "1920X1080" fails for want of an 'x'.
    size_t x = text.find('x');
    if (x == std::string::npos)
        throw EUsageError("--stage takes WIDTHxHEIGHT in pixels, not '" + text + "'");
    // The width is stored before the height is parsed. A bad height still throws, so the command
    // fails and the show is not written.
    show.MovieWidth = parse(std::string_view(text).substr(0, x));
    show.MovieHeight = parse(std::string_view(text).substr(x + 1));
}

} // namespace

int RunNew(const TArguments& args) {
    // OUT.pvs must be present, and any number of pictures may follow it.
    args.ExpectPositionals(1, AnyCount, "OUT.pvs");
    const std::string& out = args.Positionals.front();
    if (out.empty())
        throw EUsageError("empty project file name");
    std::error_code error;
    // symlink_status does not follow links, so a dangling link at OUT.pvs also counts as existing
    // and needs --force.
    if (!args.Has("--force") &&
        std::filesystem::symlink_status(out, error).type() != std::filesystem::file_type::not_found)
        throw ECommandError(out + ": the file exists; give --force to replace it");

    model::TShowState state;
    // Reset gives the default show. The optional --stage then overrides only the movie's width and
    // height.
    state.Reset();
    if (auto stage = args.Value("--stage"))
        SetStage(state.SlideShow, *stage);
    // Starting at 1 skips OUT.pvs. Each further positional becomes a new slide, in argument order.
    for (size_t i = 1; i < args.Positionals.size(); ++i) {
        const std::string& picture = args.Positionals[i];
        if (picture.empty())
            throw EUsageError("empty picture name");
        // Stored absolute, so the project opens from anywhere.
        state.NewSlide().ImageFile = std::filesystem::absolute(picture).lexically_normal();
    }
    if (auto written = project::WriteProject(state, out); !written)
        throw ECommandError(written.Message);
    return ExitSuccess;
}

} // namespace cli
