#pragma once

#include "model/ShowState.h"
#include "project/JobFiles.h"
#include "swf/Streams.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace publish {

// What one output writes and what it reads besides the show's own files.
struct TPublishFiles {
    std::vector<project::TJobFile> Written;
    std::vector<project::TJobFile> Read;
};

// Writes a movie into an output's open file, from its position on, as the
// output comes to it; the output then writes what follows and commits. A
// writer that throws (no movie, a cancelled build) leaves the output's files
// as they were.
using TMovieWriter = std::function<void(swf::TSafeFileStream& file)>;

// The writer of a movie already made; the bytes must outlive the writer.
TMovieWriter MovieBytesWriter(std::span<const uint8_t> movie);

// The plain movie output.
TPublishFiles MovieFiles(const std::string& movieFileName);

// Throws swf::ESWFError with a one-line message naming both files when a
// file the output writes is one that building the show or the output reads
// (project, pictures, sounds, player stub, ...) or is another file it
// writes, or when a file is to be written where a folder, a block device or a
// socket is (a folder in place of anything else). Called before anything is
// built or written, so a refused output leaves every file as it was.
void CheckPublishFiles(const model::TShowState& state, const TPublishFiles& files);

} // namespace publish
