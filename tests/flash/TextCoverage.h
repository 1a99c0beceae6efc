#pragma once

// Reading the font service's coverage pictures, to tell full ink from the
// paper between strokes when checking drawn text.

#include "flash/FontService.h"

#include <cassert>
#include <cstddef>

namespace textcoverage {

// The coverage at (x, y); none outside the picture.
inline int CoverageAt(const flash::TTextPicture& picture, int x, int y) {
    if (x < 0 || y < 0 || x >= picture.Width || y >= picture.Height)
        return 0;
    const size_t at = size_t(y) * size_t(picture.Stride) + size_t(x);
    assert(at < picture.Bytes.size() && "coverage picture smaller than its size says");
    return int(picture.Bytes[at]);
}

// Whether every pixel of the square of radius r round (x, y) has this
// coverage.
inline bool CoverageAllAround(const flash::TTextPicture& picture, int x, int y, int r, int value) {
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if (CoverageAt(picture, x + dx, y + dy) != value)
                return false;
    return true;
}

} // namespace textcoverage
