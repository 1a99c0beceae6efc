// parvane-cli new OUT.pvs [PICTURE...]: a project with the default show and
// one default slide per picture, in argument order.
#include "Cli.h"
#include "model/ShowState.h"
#include "project/ProjectFile.h"

#include <filesystem>

namespace cli {

int RunNew(const TArguments& args) {
    args.ExpectPositionals(1, AnyCount, "OUT.pvs");
    const std::string& out = args.Positionals.front();
    if (out.empty())
        throw EUsageError("empty project file name");

    model::TShowState state;
    state.Reset();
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
