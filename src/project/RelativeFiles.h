#pragma once

#include "model/ShowState.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace project {

// The relative form of a stored path: a backslash and the part after the
// last '/', '\' or ':'. Empty paths and paths already in that form stay; a
// path ending in a separator has no file name and becomes empty.
std::string MakeRelativePath(std::string_view path);

// What Create Relative Files changed and what it left.
struct TRelativeFiles {
    size_t Changed = 0;
    // Paths of files that are there but whose relative form would name
    // another file or none (a file outside the project's folder, a name
    // holding ':' or '\'): kept as they were.
    std::vector<std::string> Kept;
};

// Create Relative Files: every picture and sound path of the slides and the
// show in its relative form, where that form still names the same file. A
// file that is there is checked against the project's folder and its own
// name (after the last '/'); a path that names no file here (one stored on
// Windows, say) or a project not yet saved takes the relative form
// unchecked. Sets Modified when a path changed.
TRelativeFiles CreateRelativeFiles(model::TShowState& state);

} // namespace project
