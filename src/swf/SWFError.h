#pragma once

#include <stdexcept>
#include <string>

namespace swf {

// What failed, for callers that act on the kind of a failure (a cancelled
// build is no error to report; a limit is the input's fault, not ours).
enum class TErrorKind {
    Format,     // data that breaks the file format or the object rules
    InputFile,  // a file to read is missing, unreadable or not a regular file
    OutputFile, // a file or folder to write cannot be written
    Limit,      // the input is valid but larger than this program handles
    Cancelled,  // the user stopped the work
};

// The one exception family of the SWF library and the object layer. The
// message names the record, tag or file that failed.
class ESWFError : public std::runtime_error {
public:
    explicit ESWFError(const std::string& message, TErrorKind kind = TErrorKind::Format)
        : std::runtime_error(message), FKind(kind) {}
    explicit ESWFError(const char* message, TErrorKind kind = TErrorKind::Format)
        : std::runtime_error(message), FKind(kind) {}

    TErrorKind Kind() const { return FKind; }

    // The same failure named from further out: "where: message", of the same kind.
    ESWFError Within(const std::string& where) const {
        return ESWFError(where + ": " + what(), FKind);
    }

private:
    TErrorKind FKind;
};

} // namespace swf
