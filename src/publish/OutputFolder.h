#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace publish {

// The folder an output is written into, made when missing before anything is
// written; the folders it made go again (while empty) unless kept, so a
// failed output leaves no folder behind. Throws swf::ESWFError when the
// folder cannot be made.
class TOutputFolder {
public:
    explicit TOutputFolder(const std::string& folder);
    ~TOutputFolder();
    TOutputFolder(const TOutputFolder&) = delete;
    TOutputFolder& operator=(const TOutputFolder&) = delete;

    // The output is complete: the folders stay.
    void Keep();

private:
    void Remove();

    std::vector<std::filesystem::path> Made; // deepest first
};

} // namespace publish
