#pragma once

#include "generator/Progress.h"

#include <cstdio>
#include <string>

namespace cli {

// The progress of a command's work, shown nowhere; the work stops once a
// signal asks it to (Ctrl+C, SIGTERM).
class TCliProgress : public generator::TProgress {
public:
    void ProgressShow(const std::string&, int, int, int) override {}
    void ProgressPosition(int) override {}
    void ProgressClose() override {}
    bool ProgressCancelled() const override;
};

// The build's progress as one line on a terminal, "Create Movie [###   ] 3/6",
// redrawn in place with a carriage return and wiped when the build ends.
class TTerminalProgress final : public TCliProgress {
public:
    explicit TTerminalProgress(std::FILE* out) : Out(out) {}
    // Wipes the line also when a build fails half-way, so the error message
    // starts on a clean line.
    ~TTerminalProgress() override;
    TTerminalProgress(const TTerminalProgress&) = delete;
    TTerminalProgress& operator=(const TTerminalProgress&) = delete;

    void ProgressShow(const std::string& caption, int minimum, int maximum, int position) override;
    void ProgressPosition(int position) override;
    void ProgressClose() override;

private:
    void Draw();

    std::FILE* Out;
    std::string Caption;
    int Minimum = 0;
    int Maximum = 0;
    int Position = 0;
    bool Shown = false;
    // What the terminal shows now, so an unchanged line is not redrawn.
    std::string Line;
};

} // namespace cli
