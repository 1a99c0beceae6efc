#pragma once

#include <string>
#include <string_view>

namespace model {

// Where the installed program keeps its files, for every layer that needs
// them. Environment variables move them, so tests and a build tree without
// an install prefix can point elsewhere.
inline constexpr const char* DataDirVariable = "PARVANE_DATA_DIR";
inline constexpr const char* LibexecDirVariable = "PARVANE_LIBEXEC_DIR";

// The read-only resources: share/parvane beside the executable's bin folder,
// so the build tree works like the install tree.
std::string DataFolder();
std::string DataFile(std::string_view name);
// The helper programs: libexec/parvane beside the executable's bin folder.
std::string LibexecFolder();
std::string LibexecFile(std::string_view name);

} // namespace model
