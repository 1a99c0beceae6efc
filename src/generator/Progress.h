#pragma once

#include "swf/SWFError.h"

#include <set>
#include <string>
#include <vector>

namespace generator {

// Reports the progress of a long operation (the movie build, the navigator
// pictures). The GUI shows it as its progress window, the command line as a
// bar on a terminal; a build without a reporter uses TNoProgress.
class TProgress {
public:
    virtual ~TProgress() = default;
    virtual void ProgressShow(const std::string& caption, int minimum, int maximum,
                              int position) = 0;
    virtual void ProgressPosition(int position) = 0;
    // Nothing happens when nothing is shown.
    virtual void ProgressClose() = 0;
    // Asked between pieces of work (pictures, slides, blocks of the
    // compressed stream); once true, the work stops by throwing
    // swf::ESWFError of kind TErrorKind::Cancelled and writes no file.
    // Called from worker threads too, so it must be thread-safe.
    virtual bool ProgressCancelled() const { return false; }
};

// Stops the work under way once the user cancelled.
inline void CheckCancelled(const TProgress& progress) {
    if (progress.ProgressCancelled())
        throw swf::ESWFError("The build was cancelled", swf::TErrorKind::Cancelled);
}

class TNoProgress final : public TProgress {
public:
    void ProgressShow(const std::string&, int, int, int) override {}
    void ProgressPosition(int) override {}
    void ProgressClose() override {}
};

// Files a build skipped (missing, unreadable, undecodable), each with the
// reason, for the caller to report. Message is the whole line for the user and
// names the file: the readers name the file in what they throw, and a
// warning made where the file is known names it there.
struct TBuildWarning {
    std::string FileName;
    std::string Message;
};

// How many files the warnings say were left out, each counted once.
inline int SkippedFiles(const std::vector<TBuildWarning>& warnings) {
    std::set<std::string> files;
    for (const TBuildWarning& warning : warnings)
        if (!warning.FileName.empty())
            files.insert(warning.FileName);
    return int(files.size());
}

} // namespace generator
