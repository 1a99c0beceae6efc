#pragma once

#include "SWFFile.h"

#include <functional>
#include <string>

namespace swf {

// Describes a movie as JSON lines: the header, then one line per tag with its
// code, name, length and decoded fields. Unknown tags get code and length.
// A tag that does not decode throws ESWFError naming it and its offset, after
// the lines before it have been handed out.
void DumpMovie(const TSWFFile& file, const std::function<void(const std::string&)>& line);

std::string DescribeHeader(const TSWFFile& file);

} // namespace swf
