#pragma once

#include "SWFObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace swf {

// Writes a tag's payload into its body while the body is being written, so
// that large payloads are streamed from their owner rather than copied into
// the tag. The callback leaves the engine byte-aligned.
using TDataWriteEvent = std::function<void(TBitsEngine& be)>;

// The base of tags with a payload: a stored buffer, or a callback that
// writes it. With a callback installed the stored buffer is not written.
class TSWFDataObject : public TSWFObject {
public:
    using TSWFObject::TSWFObject;

    size_t DataSize() const { return Data.size(); }
    void Assign(const TBasedSWFObject& source) override;

    std::vector<uint8_t> Data;
    TDataWriteEvent OnDataWrite;

protected:
    // The callback when installed, else the stored buffer.
    void WriteData(TBitsEngine& be);
    bool SameData(const TSWFDataObject& other) const;
    // The stored length under key; nothing when a callback supplies the payload.
    void DescribeDataLength(TJsonWriter& out, std::string_view key) const;
};

// A bitmap character.
class TSWFImageTag : public TSWFDataObject {
public:
    using TSWFDataObject::TSWFDataObject;

    void Assign(const TBasedSWFObject& source) override;

    uint16_t CharacterId = 0;
};

// --- JPEG ----------------------------------------------------------------------------

// A stored JPEG buffer that begins with SOI is written behind an EOI/SOI pair
// (the form old players expect); any other buffer is wrapped in SOI ... EOI.
void WriteJPEGData(TBitsEngine& be, std::span<const uint8_t> data);
// The inverse of WriteJPEGData: the stored buffer that writes payload, or
// false when no stored buffer writes exactly these bytes.
bool UnwrapJPEGData(std::span<const uint8_t> payload, std::vector<uint8_t>& data);
// The bytes WriteJPEGData adds to a buffer, in either form.
constexpr size_t JPEGWrapSize = 4;

// DefineBits: character id and JPEG data; its encoding tables live in a
// JPEGTables tag of the movie.
class TSWFDefineBits : public TSWFImageTag {
public:
    TSWFDefineBits() : TSWFImageTag(TTagCode::DefineBits) {}

    void Assign(const TBasedSWFObject& source) override;
    void WriteTagBody(TBitsEngine& be) override;
    void ReadFromStream(TBitsReader& reader) override;
    void Describe(TJsonWriter& out) const override;
    bool operator==(const TSWFDefineBits& other) const;

    // The length of the JPEG data in the body, when it comes from Data.
    size_t JPEGDataLength() const;

protected:
    explicit TSWFDefineBits(TTagCode code) : TSWFImageTag(code) {}
    void WriteJPEGPayload(TBitsEngine& be);
    void SetJPEGPayload(std::span<const uint8_t> payload);

private:
    // Set by the reader for JPEG data that no stored buffer writes (another
    // producer's layout): Data then holds the payload and is written as it is.
    bool DataVerbatim = false;
};

class TSWFDefineBitsJPEG2 : public TSWFDefineBits {
public:
    TSWFDefineBitsJPEG2() : TSWFDefineBits(TTagCode::DefineBitsJPEG2) {}
    int MinVersion() const override { return 2; }

protected:
    using TSWFDefineBits::TSWFDefineBits;
};

// DefineBitsJPEG3: the JPEG data, its length as AlphaDataOffset in front of
// it, then the zlib-compressed alpha plane (one byte per pixel).
class TSWFDefineBitsJPEG3 final : public TSWFDefineBitsJPEG2 {
public:
    TSWFDefineBitsJPEG3() : TSWFDefineBitsJPEG2(TTagCode::DefineBitsJPEG3) {}
    int MinVersion() const override { return 3; }

    void Assign(const TBasedSWFObject& source) override;
    void WriteTagBody(TBitsEngine& be) override;
    void ReadFromStream(TBitsReader& reader) override;
    void Describe(TJsonWriter& out) const override;
    bool operator==(const TSWFDefineBitsJPEG3& other) const;

    std::vector<uint8_t> AlphaData;
    TDataWriteEvent OnAlphaDataWrite;
};

// --- lossless -----------------------------------------------------------------------

// The BitmapFormat codes.
enum class TBitmapFormat : uint8_t {
    ColorMapped8 = 3,
    RGB15 = 4,
    RGB32 = 5,
};

// DefineBitsLossless and, with alpha, DefineBitsLossless2. Data is the zlib
// stream of the pixel layout (BuildLosslessData).
class TSWFDefineBitsLossless : public TSWFImageTag {
public:
    TSWFDefineBitsLossless() : TSWFImageTag(TTagCode::DefineBitsLossless) {}
    int MinVersion() const override { return 2; }

    bool HasAlpha() const { return TagCode() == uint16_t(TTagCode::DefineBitsLossless2); }
    void Assign(const TBasedSWFObject& source) override;
    void WriteTagBody(TBitsEngine& be) override;
    void ReadFromStream(TBitsReader& reader) override;
    void Describe(TJsonWriter& out) const override;
    bool operator==(const TSWFDefineBitsLossless& other) const;

    // The uncompressed pixel layout of the stored Data, checked against the header.
    std::vector<uint8_t> InflateData() const;

    uint8_t BitmapColorTableSize = 0; // entries - 1, format 3 only
    uint8_t BitmapFormat = 0;
    uint16_t BitmapHeight = 0;
    uint16_t BitmapWidth = 0;

protected:
    explicit TSWFDefineBitsLossless(TTagCode code) : TSWFImageTag(code) {}
};

class TSWFDefineBitsLossless2 final : public TSWFDefineBitsLossless {
public:
    TSWFDefineBitsLossless2() : TSWFDefineBitsLossless(TTagCode::DefineBitsLossless2) {}
    int MinVersion() const override { return 3; }
};

// How a source image lays out its pixels in memory.
enum class TSourcePixels : uint8_t {
    Index1, // colour-table indices, 8 to a byte, most significant first
    Index4, // 2 to a byte, most significant first
    Index8, // one byte each
    RGB555, // 16-bit little-endian words, a reserved top bit then 5 bits each R, G, B
    BGR24,  // B, G, R bytes
    BGRA32, // B, G, R, A bytes (straight, not premultiplied alpha)
};

// A source image: Height rows of Width pixels, Stride bytes apart. BottomUp
// rows are stored bottom row first, as in BMP files.
struct TBitmapSource {
    std::span<const uint8_t> Pixels;
    size_t Stride = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    TSourcePixels Layout = TSourcePixels::BGR24;
    bool BottomUp = false;
};

// Format 3 for indexed sources, 4 for 15-bit, 5 for 24- and 32-bit.
TBitmapFormat LosslessFormatOf(TSourcePixels layout);
// Formats 3 and 5 for both tags, 4 only without alpha.
bool LosslessFormatDefined(uint8_t format, bool hasAlpha);
// Bytes per row of the uncompressed layout: a multiple of 4.
uint64_t LosslessRowBytes(uint8_t format, uint16_t width);
// Bytes of the uncompressed layout; 0 for a format that is not defined.
uint64_t LosslessDataSize(uint8_t format, uint16_t width, uint16_t height, uint8_t colorTableSize,
                          bool hasAlpha);

// The uncompressed pixel layout of a lossless bitmap, rows from the top:
// format 3: the colour table (R, G, B and, with alpha, A; colorTable holds
// packed colours) then one index byte per pixel, each row padded with zeros
// to a multiple of 4 bytes; format 4: big-endian 16-bit pixels, rows padded
// to an even pixel count; format 5: 0xFF, R, G, B per pixel, or with alpha
// A, R, G, B. With alpha (DefineBitsLossless2) the colours are stored
// premultiplied, as players read them: the straight source colours and
// table entries are multiplied by their alpha and rounded, so a pixel of
// alpha 0 is all zeros.
std::vector<uint8_t> BuildLosslessData(const TBitmapSource& source,
                                       std::span<const uint32_t> colorTable, bool hasAlpha);

// zlib stream (RFC 1950). libdeflate packs it rather than zlib, since
// packing pixels is most of the work of a show of lossless pictures: its
// level 9 runs two to three times as fast as zlib's default level 6 and
// comes within half a per cent of its size (smaller for opaque photos).
constexpr int ZlibPackLevel = 9;
std::vector<uint8_t> ZlibCompress(std::span<const uint8_t> data);
// Inflates a lossless payload, handing it to take a piece at a time, so
// that no copy of the whole layout need be held. It must inflate to exactly
// the header's layout size (checked as the pieces come, the last check after
// all of them), and a size the compressed bytes cannot reach is refused
// before inflating.
void InflateLosslessStream(std::span<const uint8_t> zlibData, uint8_t format, uint16_t width,
                           uint16_t height, uint8_t colorTableSize, bool hasAlpha,
                           const std::function<void(std::span<const uint8_t>)>& take);
// The same into one buffer, which grows only as the data produces it.
std::vector<uint8_t> InflateLosslessData(std::span<const uint8_t> zlibData, uint8_t format,
                                         uint16_t width, uint16_t height, uint8_t colorTableSize,
                                         bool hasAlpha);

} // namespace swf
