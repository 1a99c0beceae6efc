#include "TerminalProgress.h"

#include "Interrupt.h"

#include <algorithm>
#include <utility>

namespace cli {

namespace {

constexpr int BarWidth = 30;
constexpr char DoneMark = '#';
constexpr char LeftMark = ' ';

} // namespace

bool TCliProgress::ProgressCancelled() const {
    return InterruptSignal() != 0;
}

TTerminalProgress::~TTerminalProgress() {
    ProgressClose();
}

void TTerminalProgress::ProgressShow(const std::string& caption, int minimum, int maximum,
                                     int position) {
    Caption = caption;
    Minimum = minimum;
    Maximum = std::max(minimum, maximum);
    Shown = true;
    ProgressPosition(position);
}

void TTerminalProgress::ProgressPosition(int position) {
    if (!Shown)
        return;
    Position = std::clamp(position, Minimum, Maximum);
    Draw();
}

void TTerminalProgress::ProgressClose() {
    if (!Shown)
        return;
    Shown = false;
    // Spaces over the whole line, then back to its start.
    std::fprintf(Out, "\r%*s\r", static_cast<int>(Line.size()), "");
    std::fflush(Out);
    Line.clear();
}

void TTerminalProgress::Draw() {
    // 64-bit products: positions come from slide counts, which may be large.
    const long long range = static_cast<long long>(Maximum) - Minimum;
    const long long done = static_cast<long long>(Position) - Minimum;
    const int filled = range == 0 ? BarWidth : static_cast<int>(done * BarWidth / range);
    std::string line = Caption + " [" + std::string(filled, DoneMark) +
                       std::string(BarWidth - filled, LeftMark) + "] " + std::to_string(done) +
                       "/" + std::to_string(range);
    if (line == Line)
        return;
    // A shorter line must cover what the longer one left behind.
    const int padding = static_cast<int>(Line.size() > line.size() ? Line.size() - line.size() : 0);
    std::fprintf(Out, "\r%s%*s", line.c_str(), padding, "");
    std::fflush(Out);
    Line = std::move(line);
}

} // namespace cli
