#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace flash {

// Lossless format codes as the image object keeps them. 1 (32-bit ARGB) is
// written as format 5 in a tag that carries alpha.
inline constexpr uint8_t LosslessColorMapped = 3;
inline constexpr uint8_t LosslessRGB15 = 4;
inline constexpr uint8_t LosslessRGB24 = 5;
inline constexpr uint8_t LosslessARGB32 = 1;

// BMP compression codes the reader understands.
inline constexpr uint32_t BIRGB = 0;
inline constexpr uint32_t BIRLE8 = 1;
inline constexpr uint32_t BIRLE4 = 2;
inline constexpr uint32_t BIBITFIELDS = 3;

// A palette entry in the order BMP files store it.
struct TRGBQuad {
    uint8_t Blue = 0;
    uint8_t Green = 0;
    uint8_t Red = 0;
    uint8_t Reserved = 0;
    bool operator==(const TRGBQuad&) const = default;
};

// Channel masks of 16- and 32-bit pixels. Alpha is non-zero only when the
// file gives an alpha mask (version 4 and 5 headers with BIBITFIELDS).
struct TBMPMasks {
    uint32_t Red = 0;
    uint32_t Green = 0;
    uint32_t Blue = 0;
    uint32_t Alpha = 0;
};

// Highest set bit - lowest set bit + 1; 0 for an empty mask.
int MaskBitCount(uint32_t mask);

// What the image object writes for a decoded BMP.
struct TLosslessParams {
    uint16_t Width = 0;
    uint16_t Height = 0;
    uint8_t Format = 0;
    uint32_t RowWidth = 0;   // pixels per written row, padding included
    uint16_t ColorCount = 0; // colour table entries (format 3 only)
    bool HasAlpha = false;
};

// One device-independent bitmap decoded from a BMP file image. Pixel rows are
// held uncompressed in BMP order, the bottom row first, each Stride() bytes;
// top-down and RLE files are brought to that layout when loaded.
class TBMPReader {
public:
    static constexpr uint32_t MaxDimension = 65535; // SWF bitmap sizes are 16-bit
    static constexpr size_t DefaultMaxPixelBytes = size_t(1) << 30;
    static constexpr int MaxPaletteEntries = 256;

    // Pictures whose pixel memory would exceed this are refused.
    size_t MaxPixelBytes = DefaultMaxPixelBytes;

    // Reads a complete BMP file image. source names it in error messages.
    // Throws swf::ESWFError; on failure the reader keeps its previous picture.
    void LoadFromBuffer(std::span<const uint8_t> data, std::string_view source = {});
    void LoadFromFile(const std::string& fileName);

    bool Loaded() const { return !FPixels.empty(); }
    uint32_t Width() const { return FWidth; }
    uint32_t Height() const { return FHeight; }
    int BitCount() const { return FBitCount; }
    // As stored in the file; the pixels held are always uncompressed.
    uint32_t Compression() const { return FCompression; }
    bool TopDown() const { return FTopDown; }
    size_t Stride() const { return FStride; }
    size_t RowPadding() const;

    // 2^bits entries for up to 8 bits (entries the file does not give are
    // black), empty for deeper pictures.
    std::span<const TRGBQuad> Palette() const;
    // Palette entries the file gave.
    uint32_t PaletteEntriesRead() const { return FPaletteEntriesRead; }

    const TBMPMasks& Masks() const { return FMasks; }

    // Rows in memory order: 0 is the bottom row of the picture.
    std::span<const uint8_t> ScanLine(uint32_t row) const;
    std::span<const uint8_t> RowFromBottom(uint32_t y) const { return ScanLine(y); }
    std::span<const uint8_t> RowFromTop(uint32_t y) const;
    std::span<const uint8_t> Pixels() const { return FPixels; }

    // Palette index of pixel x of a row of a 1-, 4- or 8-bit picture.
    uint8_t ColorIndex(std::span<const uint8_t> row, uint32_t x) const;

    // Moves the palette entries the pixels use to the front, in their previous
    // order, renumbers the pixels, and returns the number of entries in use.
    // Returns 0 for pictures without a palette.
    uint32_t CompactPalette();

private:
    uint32_t FWidth = 0;
    uint32_t FHeight = 0;
    int FBitCount = 0;
    uint32_t FCompression = BIRGB;
    bool FTopDown = false;
    size_t FStride = 0;
    std::array<TRGBQuad, MaxPaletteEntries> FPalette{};
    uint32_t FPaletteEntriesRead = 0;
    TBMPMasks FMasks;
    std::vector<uint8_t> FPixels;
};

// Format, row width, colour count and alpha for a loaded picture; compacts
// the palette of colour-mapped pictures first.
TLosslessParams DeriveLosslessParams(TBMPReader& reader);

} // namespace flash
