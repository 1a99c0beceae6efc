#pragma once

#include <string>
#include <utility>

namespace project {

// The outcome of a project operation: success, or a failure with one line
// that says what went wrong.
struct TProjectResult {
    bool Ok = true;
    std::string Message;

    static TProjectResult Success() { return {}; }
    static TProjectResult Failure(std::string message) { return {false, std::move(message)}; }

    explicit operator bool() const { return Ok; }
};

} // namespace project
