#pragma once

// A progress reporter that writes down every call, for tests of the long
// operations that report progress.

#include "generator/Progress.h"

#include <string>
#include <vector>

namespace generator {

class TRecordingProgress final : public TProgress {
public:
    void ProgressShow(const std::string& caption, int minimum, int maximum, int position) override {
        Calls.push_back("Show " + caption + " " + std::to_string(minimum) + ".." +
                        std::to_string(maximum) + " at " + std::to_string(position));
    }
    void ProgressPosition(int position) override {
        Calls.push_back("Position " + std::to_string(position));
    }
    void ProgressClose() override { Calls.emplace_back("Close"); }

    std::vector<std::string> Calls;
};

} // namespace generator
