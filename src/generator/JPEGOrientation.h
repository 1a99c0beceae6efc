#pragma once

#include <QImage>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

namespace generator {

// EXIF orientation values 1 to 8; 1 is upright.
inline constexpr uint16_t OrientationUpright = 1;
inline constexpr uint16_t OrientationLast = 8;
// Pictures that cannot be turned without decoding are encoded again at this
// quality.
inline constexpr int UprightQuality = 95;

struct TExifOrientation {
    uint16_t Value = OrientationUpright;
    // Offset of the tag's value in the file, and its byte order; 0 when the
    // file has no orientation tag.
    size_t ValueOffset = 0;
    bool BigEndian = false;
};

// The orientation tag of the first EXIF segment before the first scan. Never
// throws: data without a readable tag, or with a value outside 1 to 8, is
// upright.
TExifOrientation ReadExifOrientation(std::span<const uint8_t> data);

// Whether the orientation turns the picture by a quarter, so that its upright
// width is the stored height.
bool SwapsSides(uint16_t orientation);

// A decoded picture stored with the orientation, turned upright the way
// the image readers turn it.
QImage TurnUpright(const QImage& stored, uint16_t orientation);

// TurboJPEG's chroma subsampling (TJSAMP_*) of a picture stored with the
// subsampling and orientation, once it is upright: quarter turns swap 4:2:2
// and 4:4:0. A value the codec does not know is 4:2:0.
int UprightSubsampling(int subsampling, uint16_t orientation);

// The picture as a baseline JPEG with the subsampling and quality; alpha is
// left out. Throws swf::ESWFError naming source.
std::vector<uint8_t> CompressJPEG(const QImage& picture, int subsampling, int quality,
                                  std::string_view source);

struct TUprightJPEG {
    std::vector<uint8_t> Data;
    // Transformed without decoding; false when it was encoded again.
    bool Lossless = false;
};

// The JPEG turned upright: transformed block by block when every MCU allows
// it exactly, else what upright gives (the decoded picture already turned;
// asked for only then) encoded at UprightQuality. The EXIF orientation of the
// result reads 1. Throws swf::ESWFError naming source.
TUprightJPEG UprightJPEG(std::span<const uint8_t> data, const TExifOrientation& orientation,
                         const std::function<QImage()>& upright, std::string_view source);

} // namespace generator
