#pragma once

#include "SWFFile.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace swf {

// Describes a movie as JSON lines: the header, then one line per tag with its
// code, name, length and decoded fields. Unknown tags get code and length.
// A tag that does not decode throws ESWFError naming it and its offset, after
// the lines before it have been handed out.
void DumpMovie(const TSWFFile& file, const std::function<void(const std::string&)>& line);

// DumpMovie for a file as stored, read as a stream: the body is inflated as
// it is read, at most one tag body is held at a time, and a tag without a
// class is passed over unread. A tag with a class whose body is longer than
// maxTagLength is refused with ESWFError.
void DumpMovieFile(std::span<const uint8_t> data,
                   const std::function<void(const std::string&)>& line, size_t maxTagLength);

std::string DescribeHeader(const TSWFFile& file);

} // namespace swf
