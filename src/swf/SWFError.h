#pragma once

#include <stdexcept>
#include <string>

namespace swf {

// The one exception family of the SWF library and the object layer. The
// message names the record, tag or file that failed.
class ESWFError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace swf
