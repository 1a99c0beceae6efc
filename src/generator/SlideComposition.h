#pragma once

#include "StageLayers.h"
#include "model/SlideShow.h"

#include <cstdint>

namespace flash {
class TFlashMovie;
}

namespace generator {

// Depths of a slide's texts, above its picture.
inline constexpr uint16_t FootTextDepth = 3;
inline constexpr uint16_t TitleTextDepth = 4;

// Writes what of slide index stays still into the frame under construction:
// its sound (started here, never stopped), its navigator after clearing every
// navigator depth, and its title and foot texts at depths 4 and 3. An empty
// text is not placed; its depth is cleared all the same. A sound file that is
// missing or cannot be used is skipped with a warning. Errors of the object
// layer and the font service propagate. Always true.
bool ComposeSlide(flash::TFlashMovie& movie, TMovieBuild& build, const model::TSlideImage& slide,
                  int32_t index);

} // namespace generator
