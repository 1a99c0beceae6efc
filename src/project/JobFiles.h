#pragma once

#include "model/ShowState.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace project {

// A file a job reads or writes, and what it is to the job ("the project",
// "the picture of slide 2"), for messages.
struct TJobFile {
    std::string Path;
    std::string Role;
    // An output folder that is replaced whole: every file inside it counts
    // as written.
    bool Folder = false;
};

// The pictures and sounds the show names (each slide's picture and sound,
// the frame and background pictures, the background sound), resolved against
// the project's file name. Named files count whether or not the show's
// styles use them: overwriting any of them loses the user's file.
std::vector<TJobFile> ShowMediaFiles(const model::TShowState& state);

// What building the show's movie reads: the project file, when it has one,
// and the show's media files.
std::vector<TJobFile> BuildInputFiles(const model::TShowState& state);

// Whether two paths name one file: the same device and inode once links are
// followed. A path that does not exist names no file.
bool SameFile(const std::string& a, const std::string& b);

// The first output that is one of the inputs, or that holds one when it is a
// folder replaced whole, as a one-line message naming both; nothing when
// every output is safe to write. Outputs that do not exist yet are safe.
std::optional<std::string> OutputOverInput(std::span<const TJobFile> outputs,
                                           std::span<const TJobFile> inputs);

} // namespace project
