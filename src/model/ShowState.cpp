/*
 * Keeps a show's slides as owned heap objects and marks the show modified on each slide added or
 * removed. Copy duplicates every slide, so the copy shares no slide object with the original.
 */
#include "model/ShowState.h"

#include "model/Paths.h"

#include <cassert>

namespace model {

void TShowState::Reset() {
    // Modified, the file name and the slides are left as they are.
    SlideShow = TSlideShow{};
}

TSlideImage& TShowState::NewSlide() {
    Slides.push_back(std::make_unique<TSlideImage>());
    Modified = true;
    return *Slides.back();
}

void TShowState::DisposeSlide(size_t index) {
    assert(index < Slides.size() && "dispose of a slide that is not in the list");
    Slides.erase(Slides.begin() + static_cast<std::ptrdiff_t>(index));
    Modified = true;
}

void TShowState::DisposeAllSlides() {
    // Each removal goes through DisposeSlide, so an empty list leaves Modified as it was.
    while (!Slides.empty())
        DisposeSlide(Slides.size() - 1);
}

TShowState TShowState::Copy() const {
    TShowState copy;
    copy.SlideShow = SlideShow;
    copy.Modified = Modified;
    copy.ProjectFileName = ProjectFileName;
    for (const auto& slide : Slides)
        copy.Slides.push_back(std::make_unique<TSlideImage>(*slide));
    return copy;
}

std::string TShowState::ResolvePath(std::string_view storedPath) const {
    return model::ResolvePath(storedPath, ProjectFileName);
}

} // namespace model
