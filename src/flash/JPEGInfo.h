#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace flash {

// Progressive pictures are encoded again at this quality.
inline constexpr int RecodeQuality = 90;
// Decoded pictures larger than this (width x height x components) are refused.
inline constexpr size_t DefaultMaxJPEGPixelBytes = size_t(1) << 30;

struct TJPEGSize {
    uint16_t Width = 0;
    uint16_t Height = 0;
    bool Found() const { return Width != 0 && Height != 0; }
};

// The size in the first baseline or extended sequential frame header. Never
// throws: data that is not a JPEG, or whose markers end or break before such
// a frame, gives a size that is not Found().
TJPEGSize ScanJPEGHeader(std::span<const uint8_t> data);

// Where the data of the first scan begins, after its header; nothing when
// the markers end or break before one.
std::optional<size_t> JPEGFirstScanOffset(std::span<const uint8_t> data);
// Whether bytes from a scan's data on hold the end-of-image marker. Coded
// data never holds one, so the scans of a file cut short end without it.
bool HoldsJPEGEnd(std::span<const uint8_t> scanData);

// Whether the codec reads the data as a progressive JPEG; false for data it
// cannot read.
bool IsProgressiveJPEG(std::span<const uint8_t> data);

struct TRecodedJPEG {
    std::vector<uint8_t> Data; // a baseline JPEG
    uint16_t Width = 0;
    uint16_t Height = 0;
};

// Decodes a progressive JPEG and encodes the picture again as a baseline JPEG
// at RecodeQuality. Returns nothing when the codec does not read the data as
// progressive. Throws swf::ESWFError naming source when the picture is too
// large or the codec fails on it.
std::optional<TRecodedJPEG> RecodeProgressiveJPEG(std::span<const uint8_t> data,
                                                  std::string_view source = {},
                                                  size_t maxPixelBytes = DefaultMaxJPEGPixelBytes);

// What the image object keeps of a JPEG file: its size, and the re-encoded
// bytes when it was progressive and convertProgressive is set. Without
// Recoded the file itself is referenced, with whatever size was found.
struct TJPEGInfo {
    uint16_t Width = 0;
    uint16_t Height = 0;
    std::optional<std::vector<uint8_t>> Recoded;
};

TJPEGInfo ReadJPEGInfo(std::span<const uint8_t> data, bool convertProgressive,
                       std::string_view source = {},
                       size_t maxPixelBytes = DefaultMaxJPEGPixelBytes);
TJPEGInfo ReadJPEGFileInfo(const std::string& fileName, bool convertProgressive);

} // namespace flash
