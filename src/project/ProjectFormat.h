#pragma once

#include "model/ShowState.h"
#include "project/ProjectResult.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace project {

// The project file is a flat little-endian dump of the show record, the slide
// count and each slide, with no signature, version or padding.

// Fewest bytes a stored slide takes: every string empty.
size_t MinStoredSlideSize();

// The file's bytes for the show and its slides. Fails only for a text too
// long for its int32 length.
TProjectResult WriteProjectData(const model::TShowState& state, std::vector<uint8_t>& out);

// Reads the show and its slides into state. The show fields are read in
// place and the slide list is replaced, so on failure what was read before
// the error stays, as does the failing slide with what it had received.
// Clears Modified on success. Bytes after the last slide are ignored.
TProjectResult ReadProjectData(model::TShowState& state, std::span<const uint8_t> data);

// Takes a project's records one by one as they are read.
class IProjectVisitor {
public:
    virtual ~IProjectVisitor() = default;
    // The show, once the slide count after it is read and checked.
    virtual void Show(const model::TSlideShow& show, int32_t slideCount) = 0;
    // Each slide in turn; the record is used again for the next.
    virtual void Slide(const model::TSlideImage& slide) = 0;
};

// Reads the show and its slides as ReadProjectData does, handing each on
// instead of keeping it, so that memory does not grow with the slides. On
// failure what came before the error has been handed on.
TProjectResult VisitProjectData(std::span<const uint8_t> data, IProjectVisitor& visitor);

} // namespace project
