#pragma once

// The slide list's operations as steps on the document's undo stack. Each
// returns whether it changed the show; one that changes nothing pushes
// nothing, so the show's modified state stays as it was.

#include "gui/document/ShowDocument.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gui {

// One slide with the defaults per file, appended in the given order, as one step.
bool AddSlides(TShowDocument& document, const std::vector<std::string>& files);
bool DeleteSlide(TShowDocument& document, int index);
bool ClearSlides(TShowDocument& document);
// Nothing when from equals to or either lies outside the list.
bool MoveSlide(TShowDocument& document, int from, int to);
// Every slide a transition drawn uniformly from the whole effect table
// ("None" included), as one step.
bool SetRandomEffects(TShowDocument& document, uint32_t seed);
// A picture of the Back Images strip as the show's background.
bool SetBackImage(TShowDocument& document, const std::string& file, bool stretched);
// A picture of the Frame Images strip as the show's frame.
bool SetFrameImage(TShowDocument& document, const std::string& file);

} // namespace gui
