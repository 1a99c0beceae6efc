#pragma once

#include "model/ShowState.h"
#include "project/ProjectFormat.h"
#include "project/ProjectResult.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace project {

// Larger files are refused before they are read into memory.
inline constexpr size_t MaxProjectFileSize = size_t{256} << 20;

// Writes data to a temporary file in the target's folder that replaces the
// target only once complete.
TProjectResult WriteWholeFile(const std::string& fileName, std::span<const uint8_t> data);
// Reads a regular file of at most maxSize bytes; what names it in the error.
TProjectResult ReadWholeFile(const std::string& fileName, const char* what, size_t maxSize,
                             std::vector<uint8_t>& data);

// Writes the project to a temporary file in the target's folder that replaces
// the target only once complete, so a failed save leaves the old file as it
// was. A target that is one of the show's pictures or sounds is refused
// before anything is written. On success clears Modified and sets
// ProjectFileName.
TProjectResult WriteProject(model::TShowState& state, const std::string& fileName);

// Sets ProjectFileName first, then reads the file into state (see
// ReadProjectData for what a failed read leaves behind).
TProjectResult ReadProject(model::TShowState& state, const std::string& fileName);

// Reads the file and hands its records to the visitor one by one (see
// VisitProjectData), only once all of them read: a damaged file hands on
// nothing. Errors name the file.
TProjectResult VisitProject(const std::string& fileName, IProjectVisitor& visitor);

// Whether the show holds a stored path in the relative form, which the
// project's new folder may not resolve.
bool HasRelativePaths(const model::TShowState& state);

} // namespace project
