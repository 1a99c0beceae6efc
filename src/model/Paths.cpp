/*
 * Resolves stored paths: one starting with a backslash is a file name taken to lie in the project
 * file's folder, and any other is returned unchanged.
 */
#include "model/Paths.h"

namespace model {

namespace {

constexpr char RelativeMark = '\\';
constexpr char Separator = '/';

} // namespace

bool IsRelativePath(std::string_view storedPath) {
    return !storedPath.empty() && storedPath.front() == RelativeMark;
}

std::string ResolvePath(std::string_view storedPath, std::string_view projectFileName) {
    if (!IsRelativePath(storedPath) || projectFileName.empty())
        return std::string(storedPath);
    std::string_view name = storedPath.substr(1);
    size_t slash = projectFileName.rfind(Separator);
    // A project named without a folder lives in the working folder.
    if (slash == std::string_view::npos)
        return std::string(name);
    // Keeps the slash: stored \a.jpg with project /shows/p.prj gives /shows/a.jpg.
    std::string resolved(projectFileName.substr(0, slash + 1));
    resolved += name;
    return resolved;
}

} // namespace model
