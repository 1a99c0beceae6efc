#pragma once

#include <string>
#include <string_view>

namespace model {

// Whether a stored path is in the relative form, a backslash and a file name.
bool IsRelativePath(std::string_view storedPath);

// The path to open for a stored path: the relative form \name resolves to
// name in the folder of projectFileName; anything else, and every path while
// the project has no file name, is used unchanged.
std::string ResolvePath(std::string_view storedPath, std::string_view projectFileName);

} // namespace model
