/*
 * Decodes a BMP file image held in memory into uncompressed bottom-up pixel rows, a palette and
 * channel masks. LoadFromBuffer runs ReadHeader, ReadMasks, ReadPalette and ReadPixels in that
 * order, passing paletteStart along so masks after a 40-byte header push the palette back. Any of
 * them can throw before a member is changed, so a failed load keeps the previous picture.
 * CompactPalette and DeriveLosslessParams then reshape a loaded picture for the lossless image
 * tag, renumbering pixel indices so that used palette entries come first.
 */
#include "flash/BMPReader.h"

#include "swf/SWFError.h"
#include "swf/Streams.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>

namespace flash {

namespace {

// The file header is 14 bytes: the signature, a 32-bit file size at 2 and the pixel data offset at
// 10; the info header's size field follows at 14.
constexpr size_t FileHeaderSize = 14;
constexpr size_t FileSizeOffset = 2;
constexpr size_t PixelOffsetOffset = 10;
constexpr size_t HeaderSizeFieldSize = 4;
constexpr uint8_t Signature[2] = {'B', 'M'};

// The only info header sizes ReadHeader accepts; any other size is refused.
constexpr uint32_t CoreHeaderSize = 12;
constexpr uint32_t InfoHeaderSize = 40;
constexpr uint32_t V4HeaderSize = 108;
constexpr uint32_t V5HeaderSize = 124;

// Field offsets inside the info header (40 bytes and its V4/V5 extensions).
constexpr size_t InfoWidth = 4;
constexpr size_t InfoHeight = 8;
constexpr size_t InfoBitCount = 14;
constexpr size_t InfoCompression = 16;
constexpr size_t InfoColorsUsed = 32;
constexpr size_t V4RedMask = 40;
constexpr size_t V4AlphaMask = 52;
// Field offsets inside the core header.
constexpr size_t CoreWidth = 4;
constexpr size_t CoreHeight = 6;
constexpr size_t CoreBitCount = 10;

// Masks after a 40-byte header are three 4-byte words; core palette entries take 3 bytes, all
// others 4.
constexpr size_t MaskCount = 3;
constexpr size_t MaskSize = 4;
constexpr size_t CoreEntrySize = 3;
constexpr size_t InfoEntrySize = 4;

// Masks assumed without BIBITFIELDS: 5-5-5 for 16 bits and 8-8-8 for 32 bits, with no alpha.
constexpr uint32_t Default16RedMask = 0x7C00;
constexpr uint32_t Default16GreenMask = 0x03E0;
constexpr uint32_t Default16BlueMask = 0x001F;
constexpr uint32_t Default32RedMask = 0x00FF0000;
constexpr uint32_t Default32GreenMask = 0x0000FF00;
constexpr uint32_t Default32BlueMask = 0x000000FF;

// RLE escape codes (second byte after a zero count).
constexpr uint8_t RLEEndOfLine = 0;
constexpr uint8_t RLEEndOfBitmap = 1;
constexpr uint8_t RLEDelta = 2;

// A file may be about twice its pixel memory when RLE runs are all short.
constexpr size_t FileSizeFactor = 2;
// Extra bytes for headers and palette on top of the doubled pixel memory, used by LoadFromFile.
constexpr size_t FileHeaderAllowance = 64 * 1024;

// Little-endian reads; callers check lengths first and the assert only guards that.
uint16_t Get16(std::span<const uint8_t> data, size_t offset) {
    assert(offset + 2 <= data.size() && "BMP field read past the checked header");
    return static_cast<uint16_t>(data[offset] | data[offset + 1] << 8);
}

uint32_t Get32(std::span<const uint8_t> data, size_t offset) {
    assert(offset + 4 <= data.size() && "BMP field read past the checked header");
    return uint32_t(data[offset]) | uint32_t(data[offset + 1]) << 8 |
           uint32_t(data[offset + 2]) << 16 | uint32_t(data[offset + 3]) << 24;
}

const char* CompressionName(uint32_t compression) {
    switch (compression) {
    case BIRLE8:
        return "RLE8";
    case BIRLE4:
        return "RLE4";
    case BIBITFIELDS:
        return "BI_BITFIELDS";
    default:
        return "BI_RGB";
    }
}

[[noreturn]] void Fail(const std::string& name, const std::string& what,
                       swf::TErrorKind kind = swf::TErrorKind::Format) {
    throw swf::ESWFError(name + ": " + what, kind);
}

// The layout the pixels are decoded into.
struct TGeometry {
    uint32_t Width;
    uint32_t Height;
    int Bits;
    // Bytes per row, rounded up to a multiple of 4 as BMP rows are.
    size_t Stride;
};

// Writes one palette index into a packed row, leftmost pixel in the high bits, keeping the rest of
// the byte: at 1 bit x = 3 sets bit 4 of byte 0; at 4 bits an even x takes the high nibble.
void PutIndex(const TGeometry& g, std::span<uint8_t> row, uint32_t x, uint8_t index) {
    assert(x < g.Width && "pixel outside the row");
    switch (g.Bits) {
    case 1: {
        const unsigned shift = 7 - x % 8;
        row[x / 8] = static_cast<uint8_t>((row[x / 8] & ~(1u << shift)) | (index & 1u) << shift);
        break;
    }
    case 4: {
        const unsigned shift = x % 2 == 0 ? 4 : 0;
        row[x / 2] =
            static_cast<uint8_t>((row[x / 2] & ~(0xFu << shift)) | (index & 0xFu) << shift);
        break;
    }
    default:
        assert(g.Bits == 8 && "colour index in a picture without palette");
        row[x] = index;
    }
}

// Reads index x of a packed row with the same bit order PutIndex writes.
uint8_t GetIndex(int bits, std::span<const uint8_t> row, uint32_t x) {
    switch (bits) {
    case 1:
        return (row[x / 8] >> (7 - x % 8)) & 1u;
    case 4:
        return x % 2 == 0 ? row[x / 2] >> 4 : row[x / 2] & 0xFu;
    default:
        assert(bits == 8 && "colour index in a picture without palette");
        return row[x];
    }
}

// Decodes RLE8 or RLE4 data into zeroed bottom-up rows. Rows count from the
// bottom; pixels past the row end or above the top row are dropped, so
// nothing outside the pixel memory is written whatever the data says.
void DecodeRLE(const TGeometry& g, std::span<const uint8_t> data, std::vector<uint8_t>& pixels) {
    const bool fourBit = g.Bits == 4;
    uint32_t x = 0;
    uint32_t y = 0;
    // put drops pixels past the row end, while the run still consumes its data.
    auto put = [&](uint8_t index) {
        if (x < g.Width) {
            PutIndex(g, std::span(pixels).subspan(y * g.Stride, g.Stride), x, index);
            ++x;
        }
    };
    size_t pos = 0;
    // Stops when every row is filled or fewer than two bytes remain; pos never passes data.size(),
    // so the subtraction does not wrap.
    while (y < g.Height && data.size() - pos >= 2) {
        const uint8_t count = data[pos];
        const uint8_t value = data[pos + 1];
        pos += 2;
        // Encoded run of count pixels; RLE4 alternates the high and low nibble, so count 3 with
        // value 0x12 gives 1, 2, 1.
        if (count > 0) {
            for (unsigned i = 0; i < count && x < g.Width; ++i)
                put(fourBit ? (i % 2 == 0 ? value >> 4 : value & 0xF) : value);
            continue;
        }
        switch (value) {
        case RLEEndOfLine:
            x = 0;
            ++y;
            break;
        case RLEEndOfBitmap:
            return;
        case RLEDelta:
            // A delta without its two offset bytes ends decoding.
            if (data.size() - pos < 2)
                return;
            // Saturate so that long chains of deltas cannot wrap around.
            x = std::min<uint32_t>(g.Width, x + data[pos]);
            // y reaching Height ends the loop at its next test.
            y = std::min<uint32_t>(g.Height, y + data[pos + 1]);
            pos += 2;
            break;
        default: {
            // Absolute run of value pixels (3 or more, since 0 to 2 are escapes); RLE4 packs two
            // per byte, so 5 pixels take 3 bytes plus 1 pad byte.
            const size_t length = value;
            const size_t bytes = fourBit ? (length + 1) / 2 : length;
            const size_t available = std::min(bytes, data.size() - pos);
            for (size_t i = 0; i < length && x < g.Width; ++i) {
                const size_t byte = fourBit ? i / 2 : i;
                if (byte >= available)
                    break;
                const uint8_t b = data[pos + byte];
                put(fourBit ? (i % 2 == 0 ? b >> 4 : b & 0xF) : b);
            }
            // Data cut short inside an absolute run ends decoding after the pixels that were
            // there.
            if (available < bytes)
                return;
            // Absolute runs are padded to a 16-bit boundary.
            pos += bytes + bytes % 2;
            // The pad byte may lie past the end; clamping keeps pos within the data.
            pos = std::min(pos, data.size());
        }
        }
    }
}

// The file and info headers: what the picture is and where its parts are.
struct THeader {
    uint32_t FileSize = 0;
    uint32_t PixelOffset = 0;
    uint32_t HeaderSize = 0;
    bool Core = false; // the 12-byte header of the first version
    uint32_t Compression = BIRGB;
    uint32_t ColorsUsed = 0;
    bool TopDown = false;
    TGeometry Geometry{};
    std::span<const uint8_t> Fields; // the info header's bytes
};

// Every later field read lies inside data because the header size is checked against the buffer
// before the info fields are read.
THeader ReadHeader(std::span<const uint8_t> data, const std::string& name, size_t maxPixelBytes) {
    if (data.size() < FileHeaderSize + HeaderSizeFieldSize)
        Fail(name, "the file header is truncated (" + std::to_string(data.size()) + " bytes)");
    if (data[0] != Signature[0] || data[1] != Signature[1])
        Fail(name, "not a BMP file (no BM signature)");
    THeader h;
    h.FileSize = Get32(data, FileSizeOffset);
    h.PixelOffset = Get32(data, PixelOffsetOffset);
    h.HeaderSize = Get32(data, FileHeaderSize);
    if (h.HeaderSize != CoreHeaderSize && h.HeaderSize != InfoHeaderSize &&
        h.HeaderSize != V4HeaderSize && h.HeaderSize != V5HeaderSize)
        Fail(name, "info header size " + std::to_string(h.HeaderSize) + " is not supported");
    // data.size() is at least 18 here, so the subtraction does not wrap.
    if (data.size() - FileHeaderSize < h.HeaderSize)
        Fail(name, "the " + std::to_string(h.HeaderSize) + "-byte info header is truncated");
    h.Fields = data.subspan(FileHeaderSize, h.HeaderSize);
    h.Core = h.HeaderSize == CoreHeaderSize;

    // Core headers hold unsigned 16-bit sizes and info headers signed 32-bit ones; widening to
    // int64_t lets a height of INT32_MIN be negated without overflow.
    int64_t width = 0;
    int64_t height = 0;
    int bits = 0;
    if (h.Core) {
        width = Get16(h.Fields, CoreWidth);
        height = Get16(h.Fields, CoreHeight);
        bits = Get16(h.Fields, CoreBitCount);
    } else {
        width = static_cast<int32_t>(Get32(h.Fields, InfoWidth));
        height = static_cast<int32_t>(Get32(h.Fields, InfoHeight));
        bits = Get16(h.Fields, InfoBitCount);
        h.Compression = Get32(h.Fields, InfoCompression);
        h.ColorsUsed = Get32(h.Fields, InfoColorsUsed);
    }
    // A negative height means the rows are stored top first; ReadPixels flips them.
    h.TopDown = height < 0;
    height = h.TopDown ? -height : height;
    const std::string size = std::to_string(width) + " x " + std::to_string(height);
    if (width <= 0 || height == 0)
        Fail(name, "the picture size " + size + " is empty");
    if (width > TBMPReader::MaxDimension || height > TBMPReader::MaxDimension)
        Fail(name,
             "the picture size " + size + " exceeds the largest bitmap of " +
                 std::to_string(TBMPReader::MaxDimension) + " x " +
                 std::to_string(TBMPReader::MaxDimension) + " pixels",
             swf::TErrorKind::Limit);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        Fail(name, std::to_string(bits) + " bits per pixel are not supported");
    if (h.Compression > BIBITFIELDS)
        Fail(name, "compression code " + std::to_string(h.Compression) + " is not supported");
    // RLE8 needs 8 bits, RLE4 4 bits and BIBITFIELDS 16 or 32; a core header leaves Compression at
    // BIRGB.
    if ((h.Compression == BIRLE8 && bits != 8) || (h.Compression == BIRLE4 && bits != 4) ||
        (h.Compression == BIBITFIELDS && bits != 16 && bits != 32))
        Fail(name, std::string("compression ") + CompressionName(h.Compression) + " does not fit " +
                       std::to_string(bits) + " bits per pixel");

    // Stride rounds the row's bits up to 32: width 10 at 24 bits is 240 bits, (240 + 31) / 32 * 4
    // = 32 bytes.
    h.Geometry = {static_cast<uint32_t>(width), static_cast<uint32_t>(height), bits,
                  static_cast<size_t>((uint64_t(width) * bits + 31) / 32 * 4)};
    // Computed in 64 bits: 65535 x 65535 at 32 bits needs about 17e9 bytes, so the limit is
    // checked before any allocation.
    const uint64_t pixelBytes = uint64_t(h.Geometry.Stride) * h.Geometry.Height;
    if (pixelBytes > maxPixelBytes)
        Fail(name,
             "the picture size " + size + " at " + std::to_string(bits) + " bits per pixel needs " +
                 std::to_string(pixelBytes) + " bytes, more than the limit of " +
                 std::to_string(maxPixelBytes),
             swf::TErrorKind::Limit);
    return h;
}

// The channel masks of 16- and 32-bit pictures; advances paletteStart past
// masks stored after a 40-byte header.
TBMPMasks ReadMasks(std::span<const uint8_t> data, const THeader& h, const std::string& name,
                    size_t& paletteStart) {
    if (h.Compression == BIBITFIELDS) {
        TBMPMasks masks;
        std::span<const uint8_t> fields;
        if (h.HeaderSize == InfoHeaderSize) {
            // The masks follow a 40-byte header.
            if (data.size() - paletteStart < MaskCount * MaskSize)
                Fail(name, "the channel masks are truncated");
            fields = data.subspan(paletteStart, MaskCount * MaskSize);
            paletteStart += MaskCount * MaskSize;
        } else {
            // V4 and V5 headers carry the masks at offsets 40, 44 and 48 and alpha at 52, all
            // inside the checked header.
            fields = h.Fields.subspan(V4RedMask);
            masks.Alpha = Get32(h.Fields, V4AlphaMask);
        }
        masks.Red = Get32(fields, 0);
        masks.Green = Get32(fields, MaskSize);
        masks.Blue = Get32(fields, 2 * MaskSize);
        return masks;
    }
    // Without BIBITFIELDS the default masks apply; 24-bit and palette pictures get all-zero masks.
    if (h.Geometry.Bits == 16)
        return {Default16RedMask, Default16GreenMask, Default16BlueMask, 0};
    if (h.Geometry.Bits == 32)
        return {Default32RedMask, Default32GreenMask, Default32BlueMask, 0};
    return {};
}

struct TPalette {
    // All 256 entries exist; those past Read stay zero, which is black.
    std::array<TRGBQuad, TBMPReader::MaxPaletteEntries> Entries{};
    uint32_t Read = 0; // entries the file gave
};

// The colour table of pictures of up to 8 bits; empty for deeper ones.
TPalette ReadPalette(std::span<const uint8_t> data, const THeader& h, const std::string& name,
                     size_t paletteStart) {
    TPalette palette;
    if (h.Geometry.Bits > 8)
        return palette;
    // 2, 16 or 256 entries for 1, 4 or 8 bits.
    const uint32_t capacity = 1u << h.Geometry.Bits;
    const size_t entrySize = h.Core ? CoreEntrySize : InfoEntrySize;
    uint32_t entries = 0;
    if (h.Core) {
        entries = capacity;
        // Some writers give fewer entries and let the pixel offset say so.
        if (h.PixelOffset > paletteStart && h.PixelOffset < paletteStart + capacity * entrySize)
            entries = static_cast<uint32_t>((h.PixelOffset - paletteStart) / entrySize);
    } else {
        // ColorsUsed 0 means a full table; larger values are capped at capacity, so the 256-entry
        // array is never exceeded.
        entries = h.ColorsUsed == 0 ? capacity : std::min(h.ColorsUsed, capacity);
    }
    // Checked by division so a large entry count cannot overflow a product; a palette start past
    // the data also fails.
    if (paletteStart > data.size() || (data.size() - paletteStart) / entrySize < entries)
        Fail(name, "the palette of " + std::to_string(entries) + " entries is truncated");
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t* e = data.data() + paletteStart + i * entrySize;
        palette.Entries[i] = {e[0], e[1], e[2], h.Core ? uint8_t(0) : e[3]};
    }
    palette.Read = entries;
    return palette;
}

// The pixel rows, uncompressed and bottom row first whatever the file holds.
std::vector<uint8_t> ReadPixels(std::span<const uint8_t> data, const THeader& h) {
    const TGeometry& g = h.Geometry;
    std::vector<uint8_t> pixels(g.Stride * g.Height, 0);
    // A pixel offset at or past the end gives no data and an all-zero picture.
    const auto stored =
        h.PixelOffset < data.size() ? data.subspan(h.PixelOffset) : std::span<const uint8_t>();
    if (h.Compression == BIRLE8 || h.Compression == BIRLE4) {
        // The file size field bounds the RLE data when it is plausible.
        size_t length = stored.size();
        // File size 1000 with pixel offset 118 limits the RLE data to 882 bytes even if the buffer
        // is longer.
        if (h.FileSize > h.PixelOffset)
            length = std::min<size_t>(length, h.FileSize - h.PixelOffset);
        DecodeRLE(g, stored.first(length), pixels);
    } else {
        // Data shorter than the picture leaves the rest zero.
        std::copy_n(stored.begin(), std::min(stored.size(), pixels.size()), pixels.begin());
    }
    if (h.TopDown) {
        // Swaps rows pairwise from the ends inward; the middle row of an odd height stays put.
        for (uint32_t top = 0, bottom = g.Height - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(pixels.begin() + top * g.Stride, pixels.begin() + (top + 1) * g.Stride,
                             pixels.begin() + bottom * g.Stride);
    }
    return pixels;
}

} // namespace

// 0x03E0 has highest bit 9 and lowest 5, giving 5; gaps inside a mask are counted too.
int MaskBitCount(uint32_t mask) {
    if (mask == 0)
        return 0;
    const int highest = 31 - std::countl_zero(mask);
    const int lowest = std::countr_zero(mask);
    return highest - lowest + 1;
}

void TBMPReader::LoadFromBuffer(std::span<const uint8_t> data, std::string_view source) {
    const std::string name =
        source.empty() ? std::string("BMP image") : "BMP image \"" + std::string(source) + "\"";
    const THeader h = ReadHeader(data, name, MaxPixelBytes);
    // The palette starts right after the info header; ReadMasks may move it past 12 bytes of
    // masks.
    size_t paletteStart = FileHeaderSize + h.HeaderSize;
    const TBMPMasks masks = ReadMasks(data, h, name, paletteStart);
    const TPalette palette = ReadPalette(data, h, name, paletteStart);
    std::vector<uint8_t> pixels = ReadPixels(data, h);

    // Members are assigned only after every read has succeeded.
    FWidth = h.Geometry.Width;
    FHeight = h.Geometry.Height;
    FBitCount = h.Geometry.Bits;
    FCompression = h.Compression;
    FTopDown = h.TopDown;
    FStride = h.Geometry.Stride;
    FPalette = palette.Entries;
    FPaletteEntriesRead = palette.Read;
    FMasks = masks;
    FPixels = std::move(pixels);
}

void TBMPReader::LoadFromFile(const std::string& fileName) {
    // When MaxPixelBytes * 2 plus the allowance would exceed SIZE_MAX, SIZE_MAX is used instead of
    // the product.
    const size_t maxFileSize = MaxPixelBytes > (SIZE_MAX - FileHeaderAllowance) / FileSizeFactor
                                   ? SIZE_MAX
                                   : MaxPixelBytes * FileSizeFactor + FileHeaderAllowance;
    const std::vector<uint8_t> data = swf::ReadWholeFile(fileName, maxFileSize);
    LoadFromBuffer(data, fileName);
}

size_t TBMPReader::RowPadding() const {
    // Bytes each row holds beyond its pixels: width 10 at 24 bits gives 32 - 30 = 2.
    return FStride - (size_t(FWidth) * FBitCount + 7) / 8;
}

std::span<const TRGBQuad> TBMPReader::Palette() const {
    if (FBitCount == 0 || FBitCount > 8)
        return {};
    // Always 2^bits entries, however many the file gave.
    return std::span(FPalette).first(size_t(1) << FBitCount);
}

std::span<const uint8_t> TBMPReader::ScanLine(uint32_t row) const {
    assert(row < FHeight && "row outside the picture");
    return std::span(FPixels).subspan(row * FStride, FStride);
}

std::span<const uint8_t> TBMPReader::RowFromTop(uint32_t y) const {
    assert(y < FHeight && "row outside the picture");
    // Row 0 from the top is the last row in memory, since rows are held bottom first.
    return ScanLine(FHeight - 1 - y);
}

uint8_t TBMPReader::ColorIndex(std::span<const uint8_t> row, uint32_t x) const {
    assert(x < FWidth && row.size() >= FStride && "pixel outside the row");
    return GetIndex(FBitCount, row, x);
}

uint32_t TBMPReader::CompactPalette() {
    if (FBitCount == 0 || FBitCount > 8)
        return 0;
    const uint32_t capacity = 1u << FBitCount;
    std::array<bool, MaxPaletteEntries> used{};
    uint32_t count = 0;
    // Marks the indices in use, stopping once all capacity entries are seen; when every entry is
    // used nothing changes.
    for (uint32_t y = 0; y < FHeight && count < capacity; ++y) {
        const auto row = ScanLine(y);
        for (uint32_t x = 0; x < FWidth; ++x) {
            const uint8_t index = GetIndex(FBitCount, row, x);
            if (used[index])
                continue;
            used[index] = true;
            if (++count == capacity)
                break;
        }
    }
    if (count == capacity)
        return count;

    // Used entries first in their order, then the unused ones.
    std::array<uint8_t, MaxPaletteEntries> newIndex{};
    std::array<TRGBQuad, MaxPaletteEntries> palette{};
    uint32_t next = 0;
    bool identity = true;
    // Pass 0 places used entries and pass 1 the rest, each in index order: with 0 and 3 used of 4,
    // 0 stays 0, 3 becomes 1, 1 becomes 2 and 2 becomes 3.
    for (int pass = 0; pass < 2; ++pass) {
        for (uint32_t i = 0; i < capacity; ++i) {
            if (used[i] != (pass == 0))
                continue;
            // identity stays true only when no entry moves, as with 0 and 1 used of 4; then
            // palette and pixels are left alone.
            identity = identity && next == i;
            newIndex[i] = static_cast<uint8_t>(next);
            palette[next++] = FPalette[i];
        }
    }
    if (identity)
        return count;
    FPalette = palette;
    const TGeometry g{FWidth, FHeight, FBitCount, FStride};
    // Each pixel's index is replaced in place through newIndex; row padding is not touched.
    for (uint32_t y = 0; y < FHeight; ++y) {
        const auto row = std::span(FPixels).subspan(y * FStride, FStride);
        for (uint32_t x = 0; x < FWidth; ++x)
            PutIndex(g, row, x, newIndex[GetIndex(FBitCount, row, x)]);
    }
    return count;
}

TLosslessParams DeriveLosslessParams(TBMPReader& reader) {
    assert(reader.Loaded() && "lossless parameters of an empty reader");
    TLosslessParams p;
    // Width and height fit 16 bits because ReadHeader refuses anything above MaxDimension.
    p.Width = static_cast<uint16_t>(reader.Width());
    p.Height = static_cast<uint16_t>(reader.Height());
    switch (reader.BitCount()) {
    case 1:
    case 4:
    case 8:
        p.Format = LosslessColorMapped;
        // Colour-mapped rows are padded to a multiple of 4 pixels: width 10 gives 12.
        p.RowWidth = (reader.Width() + 3) / 4 * 4;
        // Compacting first lets ColorCount cover only the entries in use, which now come first.
        p.ColorCount = static_cast<uint16_t>(reader.CompactPalette());
        break;
    case 16:
        p.Format = LosslessRGB15;
        // RGB15 rows are padded to an even pixel count: width 7 gives 8.
        p.RowWidth = (reader.Width() + 1) / 2 * 2;
        break;
    case 24:
        p.Format = LosslessRGB24;
        p.RowWidth = reader.Width();
        break;
    case 32:
        p.Format = LosslessARGB32;
        p.RowWidth = reader.Width();
        p.HasAlpha = true;
        break;
    default:
        assert(false && "the reader accepted an unsupported bit count");
    }
    return p;
}

} // namespace flash
