#pragma once

#include "model/SlideShow.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace model {

// The show as a whole: the show record, the slide list in movie order, and
// the project's file name and modified flag.
struct TShowState {
    TSlideShow SlideShow;
    std::vector<std::unique_ptr<TSlideImage>> Slides;
    // Set by every change of the show or the slide list; cleared when the
    // project is saved, opened or started anew.
    bool Modified = false;
    // Empty for a project that was never saved.
    std::string ProjectFileName;

    // A show of its own with the same values, for work that goes on while
    // this one changes.
    TShowState Copy() const;
    // Every show field back to its default; the slide list stays.
    void Reset();
    // Appends a slide with the defaults and returns it.
    TSlideImage& NewSlide();
    void DisposeSlide(size_t index);
    // Disposes every slide, the last first.
    void DisposeAllSlides();
    // ResolvePath against this project's file name.
    std::string ResolvePath(std::string_view storedPath) const;
};

} // namespace model
