/*
 * Builds BMP files byte by byte for the reader's and the image's tests. A test fills a TBMPFile,
 * often with pixel bytes from Rows and Pack sized by StrideOf and a palette from GreyRamp, then
 * calls Build. Build writes the 14-byte file header, then the info header, any separate masks, the
 * palette and the pixels, all little-endian through Put16 and Put32. FileSize and PixelOffset
 * default to the computed values, but a test can set them to make the header disagree with the
 * contents.
 */
#pragma once

// BMP files written field by field from the format, for the reader's and the
// image's tests.

#include "flash/BMPReader.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

namespace bmpfixture {

using Bytes = std::vector<uint8_t>;
using flash::TRGBQuad;

// Writes the low byte first, so 0x1234 becomes 34 then 12.
inline void Put16(Bytes& out, uint16_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

inline void Put32(Bytes& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(v >> shift));
}

// A BMP file written field by field from the format.
struct TBMPFile {
    uint32_t HeaderSize = 40;
    int32_t Width = 1;
    int32_t Height = 1;
    uint16_t Bits = 24;
    uint32_t Compression = 0;
    uint32_t ColorsUsed = 0;
    std::vector<TRGBQuad> Palette;
    std::vector<uint32_t> Masks; // red, green, blue and, in V4/V5 headers, alpha
    Bytes Pixels;
    std::optional<uint32_t> FileSize;
    std::optional<uint32_t> PixelOffset;

    Bytes Build() const {
        Bytes header;
        Put32(header, HeaderSize);
        // A 12-byte header has 16-bit width and height and no compression fields; every other size
        // uses the 32-bit layout.
        if (HeaderSize == 12) {
            Put16(header, uint16_t(Width));
            Put16(header, uint16_t(Height));
            Put16(header, 1);
            Put16(header, Bits);
        } else {
            Put32(header, uint32_t(Width));
            Put32(header, uint32_t(Height));
            Put16(header, 1);
            Put16(header, Bits);
            Put32(header, Compression);
            Put32(header, uint32_t(Pixels.size()));
            Put32(header, 2835);
            Put32(header, 2835);
            Put32(header, ColorsUsed);
            Put32(header, 0);
            // Headers of 108 bytes or more hold four masks inside the header, and any mask not
            // given is written as zero.
            if (HeaderSize >= 108) {
                for (size_t i = 0; i < 4; ++i)
                    Put32(header, i < Masks.size() ? Masks[i] : 0);
            }
            // Pads with zeros or cuts back to exactly HeaderSize bytes.
            header.resize(HeaderSize, 0);
        }
        Bytes masks;
        // With a 40-byte header and compression 3, the masks follow the header as their own bytes
        // instead.
        if (HeaderSize == 40 && Compression == 3) {
            for (uint32_t m : Masks)
                Put32(masks, m);
        }
        Bytes palette;
        for (const TRGBQuad& e : Palette) {
            palette.insert(palette.end(), {e.Blue, e.Green, e.Red});
            // Palette entries are three bytes, with no reserved byte, only under a 12-byte header.
            if (HeaderSize != 12)
                palette.push_back(e.Reserved);
        }
        // For example, a 40-byte header, no masks and a two-entry palette give 14 + 40 + 0 + 8 =
        // 62.
        const uint32_t offset = uint32_t(14 + header.size() + masks.size() + palette.size());
        Bytes file = {'B', 'M'};
        Put32(file, FileSize.value_or(uint32_t(offset + Pixels.size())));
        Put32(file, 0);
        Put32(file, PixelOffset.value_or(offset));
        for (const Bytes* part :
             std::initializer_list<const Bytes*>{&header, &masks, &palette, &Pixels})
            file.insert(file.end(), part->begin(), part->end());
        return file;
    }
};

// Rows given bottom first, each padded to stride.
inline Bytes Rows(const std::vector<Bytes>& rows, size_t stride, uint8_t pad = 0) {
    Bytes out;
    // Each row is a copy, so resizing leaves the caller's rows alone; rows longer than stride are
    // cut.
    for (Bytes row : rows) {
        row.resize(stride, pad);
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

// Packs palette indices the way 1-, 4- and 8-bit rows hold them.
inline Bytes Pack(const Bytes& indices, int bits) {
    Bytes out((indices.size() * bits + 7) / 8, 0);
    for (size_t x = 0; x < indices.size(); ++x) {
        const size_t bit = x * bits;
        // The first pixel takes the high bits: with 4 bits, indices {1, 2} give the byte 0x12.
        out[bit / 8] |= uint8_t(indices[x] << (8 - bits - bit % 8));
    }
    return out;
}

inline size_t StrideOf(int width, int bits) {
    // Rounds each row up to whole 4-byte words: a width of 3 at 24 bits is 72 bits, and (72 + 31)
    // / 32 * 4 = 12.
    return size_t((width * bits + 31) / 32 * 4);
}

inline std::vector<TRGBQuad> GreyRamp(int count) {
    std::vector<TRGBQuad> palette;
    for (int i = 0; i < count; ++i)
        palette.push_back({uint8_t(i), uint8_t(255 - i), uint8_t(i / 2), 0});
    return palette;
}

} // namespace bmpfixture
