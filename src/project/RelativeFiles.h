#pragma once

#include "model/ShowState.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace project {

// The relative form of a stored path: a backslash and the part after the
// last '/', '\' or ':'. Empty paths and paths already in that form stay; a
// path ending in a separator has no file name and becomes empty.
std::string MakeRelativePath(std::string_view path);

// Create Relative Files: every picture and sound path of the slides and the
// show in its relative form. Sets Modified when a path changed; returns how
// many did.
size_t CreateRelativeFiles(model::TShowState& state);

} // namespace project
