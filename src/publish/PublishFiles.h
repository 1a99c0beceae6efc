#pragma once

#include "model/ShowState.h"
#include "project/JobFiles.h"

#include <string>
#include <vector>

namespace publish {

// What one output writes and what it reads besides the show's own files.
struct TPublishFiles {
    std::vector<project::TJobFile> Written;
    std::vector<project::TJobFile> Read;
};

// The plain movie output.
TPublishFiles MovieFiles(const std::string& movieFileName);

// Throws swf::ESWFError with a one-line message naming both files when a
// file the output writes is one that building the show or the output reads
// (project, pictures, sounds, player stub, ...) or is another file it
// writes. Called before anything is built or written, so a refused output
// leaves every file as it was.
void CheckPublishFiles(const model::TShowState& state, const TPublishFiles& files);

} // namespace publish
