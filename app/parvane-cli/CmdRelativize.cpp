// parvane-cli relativize PROJECT.pvs: stores the project's picture and sound
// paths in the relative form and prints how many changed.
#include "Cli.h"
#include "ShowBuild.h"
#include "model/ShowState.h"
#include "project/ProjectFile.h"
#include "project/ProjectLock.h"
#include "project/RelativeFiles.h"

#include <iostream>

namespace cli {

int RunRelativize(const TArguments& args) {
    args.ExpectPositionals(1, 1, "PROJECT.pvs");
    const std::string& fileName = args.Positionals.front();
    project::TProjectResult failure = project::TProjectResult::Success();
    const auto lock = project::TProjectLock::Take(fileName, project::ProjectLockWait, failure);
    if (!lock)
        throw ECommandError(failure.Message);
    model::TShowState state;
    if (auto read = project::ReadProject(state, fileName); !read)
        throw ECommandError(read.Message);

    const project::TRelativeFiles relative = project::CreateRelativeFiles(state);
    // An unchanged project keeps its file as it was.
    if (relative.Changed > 0) {
        if (auto written = project::WriteProject(state, fileName); !written)
            throw ECommandError(written.Message);
    }
    for (const std::string& kept : relative.Kept)
        PrintWarning("\"" + kept + "\" keeps its full path: in the relative form it would not " +
                     "name the same file");
    const size_t changed = relative.Changed;
    std::cout << changed << (changed == 1 ? " path" : " paths") << " made relative\n";
    return ExitSuccess;
}

} // namespace cli
