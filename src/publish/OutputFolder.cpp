/*
 * Makes an output's folder together with any missing folders above it, listing the ones it made so
 * the destructor can take them away again; Keep empties that list once the output is complete, and
 * a failure to make the folder undoes at once and throws.
 */
#include "publish/OutputFolder.h"

#include "project/ProgramFolders.h"
#include "swf/SWFError.h"

#include <system_error>

namespace publish {

namespace fs = std::filesystem;

TOutputFolder::TOutputFolder(const std::string& folder) {
    if (folder.empty())
        return;
    fs::path path = fs::path(folder).lexically_normal();
    if (!path.has_filename())
        path = path.parent_path();
    std::error_code ignored;
    // Walks upwards while folders are missing, deepest first: for "out/a/b" where only "out"
    // exists, Made is out/a/b then out/a, so removing in order empties out/a before removing it.
    for (; !path.empty() && !fs::exists(path, ignored); path = path.parent_path())
        Made.push_back(path);
    if (!project::EnsureFolder(folder)) {
        Remove();
        throw swf::ESWFError("Cannot create the folder \"" + folder + "\"",
                             swf::TErrorKind::OutputFile);
    }
}

TOutputFolder::~TOutputFolder() {
    Remove();
}

void TOutputFolder::Keep() {
    Made.clear();
}

// A folder something was put in meanwhile stays.
void TOutputFolder::Remove() {
    std::error_code ignored;
    for (const fs::path& path : Made)
        fs::remove(path, ignored);
    Made.clear();
}

} // namespace publish
