/*
 * Writes and reads the bitmap tags. JPEG tags keep their data either unwrapped, with WriteJPEGData
 * adding the start and end markers on output and UnwrapJPEGData removing them on input, or
 * verbatim when the payload matches neither wrapped form. DefineBitsJPEG3 renders its JPEG payload
 * into a memory stream first, so the length can be written ahead of it. Lossless tags are built
 * from a source pixel layout into the format's row layout, padded and with premultiplied alpha,
 * then compressed with libdeflate; they are inflated with zlib and checked against the size their
 * header fields imply. Every data object has a byte vector and an optional write callback; when
 * the callback is set it replaces the bytes on output, and the bytes' length is left out of the
 * descriptions.
 */
#include "SWFBitmaps.h"

#include "SWFError.h"
#include "Streams.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <libdeflate.h>
#include <memory>
#include <string>
#include <zlib.h>

namespace swf {

namespace {

// The JPEG start-of-image and end-of-image markers; WriteJPEGData wraps the data with them and
// UnwrapJPEGData recognises exactly the two forms it produces.
constexpr std::array<uint8_t, 2> JPEGStartOfImage = {0xFF, 0xD8};
constexpr std::array<uint8_t, 2> JPEGEndOfImage = {0xFF, 0xD9};

// The most inflate output taken per call; the buffer is smaller when the whole expected image plus
// one byte is smaller.
constexpr size_t InflateChunk = 64 * 1024;

constexpr uint8_t OpaqueAlpha = 0xFF;
// Colour-mapped and 15-bit rows are padded to a multiple of this; 32-bit rows always are one
// already.
constexpr size_t RowAlignment = 4;
// Colour table entries take three bytes without alpha and four with it.
constexpr size_t RGBEntrySize = 3;
constexpr size_t RGBAEntrySize = 4;
constexpr size_t PixelBytes15 = 2;
constexpr size_t PixelBytes32 = 4;
// Only the assert in BuildLosslessData reads this, so builds without asserts would otherwise warn
// that it is unused.
[[maybe_unused]] constexpr size_t MaxColorTableEntries = 256;

// False whenever data is shorter than the prefix, so an empty span never matches a non-empty
// prefix.
bool StartsWith(std::span<const uint8_t> data, std::span<const uint8_t> prefix) {
    return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
}

bool EndsWith(std::span<const uint8_t> data, std::span<const uint8_t> suffix) {
    return data.size() >= suffix.size() &&
           std::equal(suffix.begin(), suffix.end(), data.end() - std::ptrdiff_t(suffix.size()));
}

// Rounds n up to the next multiple, which must not be 0: RoundUp(5, 4) is (5 + 3) / 4 * 4 = 8, and
// RoundUp(8, 4) stays 8.
constexpr uint64_t RoundUp(uint64_t n, uint64_t multiple) {
    return (n + multiple - 1) / multiple * multiple;
}

// Runs a caller-supplied payload writer; the assert checks that it ended on a byte boundary, since
// the writes that follow it are whole bytes.
void CallWriter(const TDataWriteEvent& write, TBitsEngine& be) {
    write(be);
    assert(be.PendingBits() == 0 && "a payload writer leaves the engine byte-aligned");
}

// Bits per source pixel; BuildLosslessData derives the source row length and the 24/32-bit pixel
// size from it.
int SourceBitsPerPixel(TSourcePixels layout) {
    switch (layout) {
    case TSourcePixels::Index1:
        return 1;
    case TSourcePixels::Index4:
        return 4;
    case TSourcePixels::Index8:
        return 8;
    case TSourcePixels::RGB555:
        return 16;
    case TSourcePixels::BGR24:
        return 24;
    case TSourcePixels::BGRA32:
        return 32;
    }
    assert(false && "unknown source layout");
    return 0;
}

// Index x of a row of packed indices, most significant bits first.
uint8_t IndexAt(std::span<const uint8_t> row, size_t x, int bits) {
    // Only correct for 1, 4 and 8 bits, where an index never spans two bytes. For 4 bits and x =
    // 3: bit = 12, shift = 8 - 4 - 4 = 0, so it is the low nibble of byte 1. For 1 bit and x = 0
    // the shift is 7, the top bit.
    size_t bit = x * size_t(bits);
    int shift = 8 - bits - int(bit % 8);
    return uint8_t(row[bit / 8] >> shift & ((1u << bits) - 1));
}

void PadRow(std::vector<uint8_t>& out, size_t rowStart, uint64_t rowBytes) {
    // Grows the row just written to rowBytes with zero bytes; a row already that long is left as
    // it is.
    out.resize(rowStart + rowBytes, 0);
}

// A straight colour channel multiplied by its alpha, rounded to nearest.
uint8_t Premultiply(uint8_t channel, uint8_t alpha) {
    // Adding 127 before dividing by 255 rounds. Channel 200 with alpha 128 gives (25600 + 127) /
    // 255 = 100, alpha 255 leaves the channel unchanged, and alpha 0 gives 0.
    return uint8_t((unsigned(channel) * alpha + OpaqueAlpha / 2) / OpaqueAlpha);
}

} // namespace

// --- TSWFDataObject ----------------------------------------------------------------

void TSWFDataObject::Assign(const TBasedSWFObject& source) {
    TSWFObject::Assign(source);
    // The source must be of this class; the static_cast does not check it.
    const auto& s = static_cast<const TSWFDataObject&>(source);
    Data = s.Data;
    OnDataWrite = s.OnDataWrite;
}

void TSWFDataObject::WriteData(TBitsEngine& be) {
    // A write callback takes precedence over Data, which is then ignored.
    if (OnDataWrite) {
        CallWriter(OnDataWrite, be);
        return;
    }
    be.WriteBytes(Data);
}

bool TSWFDataObject::SameData(const TSWFDataObject& other) const {
    // The write callbacks take no part in the comparison.
    return TagCode() == other.TagCode() && Data == other.Data;
}

void TSWFDataObject::DescribeDataLength(TJsonWriter& out, std::string_view key) const {
    // With a callback, Data does not say what will be written, so no length is given.
    if (!OnDataWrite)
        out.Field(key, uint64_t(Data.size()));
}

void TSWFImageTag::Assign(const TBasedSWFObject& source) {
    TSWFDataObject::Assign(source);
    CharacterId = static_cast<const TSWFImageTag&>(source).CharacterId;
}

// --- JPEG ----------------------------------------------------------------------------

void WriteJPEGData(TBitsEngine& be, std::span<const uint8_t> data) {
    // A payload that already begins with a start marker gets an end marker and a start marker
    // before it. Any other payload is surrounded by start and end markers. Example: FF D8 ...
    // becomes FF D9 FF D8 FF D8 ..., and AB becomes FF D8 AB FF D9. Both forms add four bytes.
    if (StartsWith(data, JPEGStartOfImage)) {
        be.WriteBytes(JPEGEndOfImage);
        be.WriteBytes(JPEGStartOfImage);
        be.WriteBytes(data);
        return;
    }
    be.WriteBytes(JPEGStartOfImage);
    be.WriteBytes(data);
    be.WriteBytes(JPEGEndOfImage);
}

// Returns true and the inner data only for the two forms WriteJPEGData produces; on false, data is
// left untouched.
bool UnwrapJPEGData(std::span<const uint8_t> payload, std::vector<uint8_t>& data) {
    // Anything shorter cannot hold both added markers.
    if (payload.size() < JPEGWrapSize)
        return false;
    if (StartsWith(payload, JPEGEndOfImage)) {
        auto rest = payload.subspan(JPEGEndOfImage.size());
        if (!StartsWith(rest, JPEGStartOfImage))
            return false;
        auto file = rest.subspan(JPEGStartOfImage.size());
        // This form is only produced for data that itself begins with a start marker, so anything
        // else is not treated as unwrappable.
        if (!StartsWith(file, JPEGStartOfImage))
            return false;
        data.assign(file.begin(), file.end());
        return true;
    }
    if (!StartsWith(payload, JPEGStartOfImage) || !EndsWith(payload, JPEGEndOfImage))
        return false;
    auto inner = payload.subspan(JPEGStartOfImage.size(), payload.size() - JPEGWrapSize);
    // Data beginning with a start marker would have been written in the first form, so treating it
    // as wrapped here would not write back the same bytes.
    if (StartsWith(inner, JPEGStartOfImage))
        return false;
    data.assign(inner.begin(), inner.end());
    return true;
}

void TSWFDefineBits::Assign(const TBasedSWFObject& source) {
    TSWFImageTag::Assign(source);
    DataVerbatim = static_cast<const TSWFDefineBits&>(source).DataVerbatim;
}

void TSWFDefineBits::WriteJPEGPayload(TBitsEngine& be) {
    if (OnDataWrite) {
        CallWriter(OnDataWrite, be);
        return;
    }
    if (DataVerbatim) {
        be.WriteBytes(Data);
        return;
    }
    WriteJPEGData(be, Data);
}

void TSWFDefineBits::SetJPEGPayload(std::span<const uint8_t> payload) {
    // When the payload cannot be unwrapped, it is stored whole and written back byte for byte.
    DataVerbatim = !UnwrapJPEGData(payload, Data);
    if (DataVerbatim)
        Data.assign(payload.begin(), payload.end());
}

size_t TSWFDefineBits::JPEGDataLength() const {
    // The number of bytes WriteJPEGPayload writes when no callback is set.
    return DataVerbatim ? Data.size() : Data.size() + JPEGWrapSize;
}

void TSWFDefineBits::WriteTagBody(TBitsEngine& be) {
    be.WriteWord(CharacterId);
    WriteJPEGPayload(be);
}

void TSWFDefineBits::ReadFromStream(TBitsReader& reader) {
    CharacterId = reader.ReadWord();
    // Everything after the character id is JPEG payload.
    SetJPEGPayload(reader.ReadBytes(reader.Remaining()));
}

void TSWFDefineBits::Describe(TJsonWriter& out) const {
    out.Field("CharacterId", CharacterId);
    if (!OnDataWrite)
        out.Field("JPEGDataLength", uint64_t(JPEGDataLength()));
}

bool TSWFDefineBits::operator==(const TSWFDefineBits& other) const {
    // The verbatim flag is compared too, so a wrapped and a verbatim tag with the same Data
    // differ.
    return SameData(other) && CharacterId == other.CharacterId &&
           DataVerbatim == other.DataVerbatim;
}

void TSWFDefineBitsJPEG3::Assign(const TBasedSWFObject& source) {
    TSWFDefineBitsJPEG2::Assign(source);
    const auto& s = static_cast<const TSWFDefineBitsJPEG3&>(source);
    AlphaData = s.AlphaData;
    OnAlphaDataWrite = s.OnAlphaDataWrite;
}

void TSWFDefineBitsJPEG3::WriteTagBody(TBitsEngine& be) {
    be.WriteWord(CharacterId);
    // AlphaDataOffset is the JPEG data's length, known once it is written.
    TMemoryStream jpeg;
    {
        // The inner engine's scope ends before the stream's size and bytes are used.
        TBitsEngine jpegEngine(jpeg);
        WriteJPEGPayload(jpegEngine);
    }
    // AlphaDataOffset is a 32-bit field.
    if (jpeg.Size() > UINT32_MAX)
        throw ESWFError("The JPEG data of DefineBitsJPEG3 is larger than 4 GiB");
    be.WriteDWord(uint32_t(jpeg.Size()));
    be.WriteBytes(jpeg.Data);
    if (OnAlphaDataWrite) {
        CallWriter(OnAlphaDataWrite, be);
        return;
    }
    be.WriteBytes(AlphaData);
}

void TSWFDefineBitsJPEG3::ReadFromStream(TBitsReader& reader) {
    CharacterId = reader.ReadWord();
    uint32_t alphaDataOffset = reader.ReadDWord();
    // An offset equal to the remaining length is allowed and leaves the alpha data empty.
    if (alphaDataOffset > reader.Remaining())
        reader.Fail("DefineBitsJPEG3 AlphaDataOffset " + std::to_string(alphaDataOffset) +
                    " exceeds the data");
    SetJPEGPayload(reader.ReadBytes(alphaDataOffset));
    auto alpha = reader.ReadBytes(reader.Remaining());
    AlphaData.assign(alpha.begin(), alpha.end());
}

void TSWFDefineBitsJPEG3::Describe(TJsonWriter& out) const {
    TSWFDefineBits::Describe(out);
    if (!OnAlphaDataWrite)
        out.Field("BitmapAlphaDataLength", uint64_t(AlphaData.size()));
}

bool TSWFDefineBitsJPEG3::operator==(const TSWFDefineBitsJPEG3& other) const {
    return TSWFDefineBits::operator==(other) && AlphaData == other.AlphaData;
}

// --- lossless -----------------------------------------------------------------------

void TSWFDefineBitsLossless::Assign(const TBasedSWFObject& source) {
    TSWFImageTag::Assign(source);
    const auto& s = static_cast<const TSWFDefineBitsLossless&>(source);
    BitmapColorTableSize = s.BitmapColorTableSize;
    BitmapFormat = s.BitmapFormat;
    BitmapHeight = s.BitmapHeight;
    BitmapWidth = s.BitmapWidth;
}

void TSWFDefineBitsLossless::WriteTagBody(TBitsEngine& be) {
    be.WriteWord(CharacterId);
    be.WriteByte(BitmapFormat);
    be.WriteWord(BitmapWidth);
    be.WriteWord(BitmapHeight);
    // The colour table size byte exists only in the colour-mapped format, matching ReadFromStream.
    if (BitmapFormat == uint8_t(TBitmapFormat::ColorMapped8))
        be.WriteByte(BitmapColorTableSize);
    WriteData(be);
}

void TSWFDefineBitsLossless::ReadFromStream(TBitsReader& reader) {
    CharacterId = reader.ReadWord();
    BitmapFormat = reader.ReadByte();
    BitmapWidth = reader.ReadWord();
    BitmapHeight = reader.ReadWord();
    // Reset so that a value from an earlier read does not remain for formats without the byte.
    BitmapColorTableSize = 0;
    if (BitmapFormat == uint8_t(TBitmapFormat::ColorMapped8))
        BitmapColorTableSize = reader.ReadByte();
    auto data = reader.ReadBytes(reader.Remaining());
    Data.assign(data.begin(), data.end());
}

void TSWFDefineBitsLossless::Describe(TJsonWriter& out) const {
    out.Field("CharacterId", CharacterId)
        .Field("BitmapFormat", unsigned(BitmapFormat))
        .Field("BitmapWidth", BitmapWidth)
        .Field("BitmapHeight", BitmapHeight);
    if (BitmapFormat == uint8_t(TBitmapFormat::ColorMapped8))
        out.Field("BitmapColorTableSize", unsigned(BitmapColorTableSize));
    DescribeDataLength(out, "ZlibBitmapDataLength");
}

bool TSWFDefineBitsLossless::operator==(const TSWFDefineBitsLossless& other) const {
    return SameData(other) && CharacterId == other.CharacterId &&
           BitmapColorTableSize == other.BitmapColorTableSize &&
           BitmapFormat == other.BitmapFormat && BitmapHeight == other.BitmapHeight &&
           BitmapWidth == other.BitmapWidth;
}

std::vector<uint8_t> TSWFDefineBitsLossless::InflateData() const {
    return InflateLosslessData(Data, BitmapFormat, BitmapWidth, BitmapHeight, BitmapColorTableSize,
                               HasAlpha());
}

// Every index layout becomes the 8-bit colour-mapped format, each index widened to one byte; 24-
// and 32-bit layouts both become RGB32.
TBitmapFormat LosslessFormatOf(TSourcePixels layout) {
    switch (layout) {
    case TSourcePixels::Index1:
    case TSourcePixels::Index4:
    case TSourcePixels::Index8:
        return TBitmapFormat::ColorMapped8;
    case TSourcePixels::RGB555:
        return TBitmapFormat::RGB15;
    case TSourcePixels::BGR24:
    case TSourcePixels::BGRA32:
        return TBitmapFormat::RGB32;
    }
    assert(false && "unknown source layout");
    return TBitmapFormat::RGB32;
}

// RGB15 is defined only without alpha; format codes outside the three known ones are not defined.
bool LosslessFormatDefined(uint8_t format, bool hasAlpha) {
    switch (TBitmapFormat(format)) {
    case TBitmapFormat::ColorMapped8:
    case TBitmapFormat::RGB32:
        return true;
    case TBitmapFormat::RGB15:
        return !hasAlpha;
    }
    return false;
}

// For width 5: colour-mapped rows take RoundUp(5, 4) = 8 bytes, RGB15 rows take RoundUp(10, 4) =
// 12, and RGB32 rows take 20. An unknown format gives 0.
uint64_t LosslessRowBytes(uint8_t format, uint16_t width) {
    switch (TBitmapFormat(format)) {
    case TBitmapFormat::ColorMapped8:
        return RoundUp(width, RowAlignment);
    case TBitmapFormat::RGB15:
        return RoundUp(uint64_t(width) * PixelBytes15, RowAlignment);
    case TBitmapFormat::RGB32:
        return uint64_t(width) * PixelBytes32;
    }
    return 0;
}

// The table size is stored as the entry count minus one. Example: colour-mapped, 5 by 2, table
// size 15, no alpha gives 16 * 3 + 8 * 2 = 64 bytes. An undefined format gives 0.
uint64_t LosslessDataSize(uint8_t format, uint16_t width, uint16_t height, uint8_t colorTableSize,
                          bool hasAlpha) {
    if (!LosslessFormatDefined(format, hasAlpha))
        return 0;
    uint64_t pixels = LosslessRowBytes(format, width) * height;
    if (format != uint8_t(TBitmapFormat::ColorMapped8))
        return pixels;
    return (uint64_t(colorTableSize) + 1) * (hasAlpha ? RGBAEntrySize : RGBEntrySize) + pixels;
}

// Colour table entries hold red in the low byte, then green and blue, with alpha in the top byte.
// The output is the table followed by rows top first, each padded to the format's row length. The
// preconditions are checked only by asserts.
std::vector<uint8_t> BuildLosslessData(const TBitmapSource& source,
                                       std::span<const uint32_t> colorTable, bool hasAlpha) {
    auto format = LosslessFormatOf(source.Layout);
    assert(LosslessFormatDefined(uint8_t(format), hasAlpha) &&
           "DefineBitsLossless2 has no 15-bit format");
    int bits = SourceBitsPerPixel(source.Layout);
    // The packed length of one source row: for Index4 and width 5, (20 + 7) / 8 = 3 bytes.
    size_t sourceRowBytes = (size_t(source.Width) * size_t(bits) + 7) / 8;
    assert(source.Stride >= sourceRowBytes && "the stride holds a row");
    assert((source.Height == 0 ||
            source.Pixels.size() >= source.Stride * (source.Height - 1u) + sourceRowBytes) &&
           "the pixels hold every row");
    bool colorMapped = format == TBitmapFormat::ColorMapped8;
    assert((!colorMapped || (!colorTable.empty() && colorTable.size() <= MaxColorTableEntries)) &&
           "a colour-mapped bitmap has 1 to 256 colours");

    uint64_t rowBytes = LosslessRowBytes(uint8_t(format), source.Width);
    std::vector<uint8_t> out;
    // The table size passed here is the entry count minus one. For the other formats it is
    // ignored, so 0 is passed.
    out.reserve(LosslessDataSize(uint8_t(format), source.Width, source.Height,
                                 uint8_t(colorMapped ? colorTable.size() - 1 : 0), hasAlpha));
    if (colorMapped) {
        for (uint32_t color : colorTable) {
            const uint8_t r = uint8_t(color), g = uint8_t(color >> 8), b = uint8_t(color >> 16);
            if (!hasAlpha) {
                out.insert(out.end(), {r, g, b});
                continue;
            }
            const uint8_t a = uint8_t(color >> 24);
            out.insert(out.end(), {Premultiply(r, a), Premultiply(g, a), Premultiply(b, a), a});
        }
    }
    for (size_t y = 0; y < source.Height; ++y) {
        // Bottom-up sources keep the last image row first in memory: with Height 3, output row 0
        // comes from memory row 2.
        size_t memoryRow = source.BottomUp ? source.Height - 1 - y : y;
        auto row = source.Pixels.subspan(memoryRow * source.Stride, sourceRowBytes);
        size_t rowStart = out.size();
        for (size_t x = 0; x < source.Width; ++x) {
            switch (source.Layout) {
            case TSourcePixels::Index1:
            case TSourcePixels::Index4:
            case TSourcePixels::Index8:
                out.push_back(IndexAt(row, x, bits));
                break;
            case TSourcePixels::RGB555:
                // Stored little-endian, written big-endian.
                out.insert(out.end(), {row[2 * x + 1], row[2 * x]});
                break;
            case TSourcePixels::BGR24:
            case TSourcePixels::BGRA32: {
                size_t bytes = size_t(bits) / 8;
                const uint8_t* p = row.data() + x * bytes;
                uint8_t alpha = source.Layout == TSourcePixels::BGRA32 ? p[3] : OpaqueAlpha;
                // Without alpha the first byte is always 0xFF and any source alpha is dropped.
                // With alpha it is the source alpha, and the colour channels are premultiplied by
                // it.
                if (!hasAlpha)
                    out.insert(out.end(), {OpaqueAlpha, p[2], p[1], p[0]});
                else
                    out.insert(out.end(), {alpha, Premultiply(p[2], alpha),
                                           Premultiply(p[1], alpha), Premultiply(p[0], alpha)});
                break;
            }
            }
        }
        // Brings colour-mapped and 15-bit rows up to their padded length.
        PadRow(out, rowStart, rowBytes);
    }
    return out;
}

std::vector<uint8_t> ZlibCompress(std::span<const uint8_t> data) {
    // Builds the error thrown when the compressor cannot be allocated, reported as a limit error.
    auto fail = [&] {
        return ESWFError("Cannot compress " + std::to_string(data.size()) +
                             " bytes of bitmap data: not enough memory",
                         TErrorKind::Limit);
    };
    // The unique_ptr frees the compressor on every exit.
    const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(ZlibPackLevel), libdeflate_free_compressor);
    if (!compressor)
        throw fail();
    std::vector<uint8_t> out(libdeflate_zlib_compress_bound(compressor.get(), data.size()));
    // The bound leaves room for any input, so only a fault could fill it.
    const size_t size = libdeflate_zlib_compress(compressor.get(), data.data(), data.size(),
                                                 out.data(), out.size());
    assert(size > 0 && "the compress bound holds any input");
    out.resize(size);
    return out;
}

void InflateLosslessStream(std::span<const uint8_t> zlibData, uint8_t format, uint16_t width,
                           uint16_t height, uint8_t colorTableSize, bool hasAlpha,
                           const std::function<void(std::span<const uint8_t>)>& take) {
    std::string what = std::string(TagName(uint16_t(hasAlpha ? TTagCode::DefineBitsLossless2
                                                             : TTagCode::DefineBitsLossless))) +
                       " bitmap data";
    if (!LosslessFormatDefined(format, hasAlpha))
        throw ESWFError(what + ": BitmapFormat " + std::to_string(format) + " is not defined");
    uint64_t expected = LosslessDataSize(format, width, height, colorTableSize, hasAlpha);
    std::string image = std::to_string(width) + "x" + std::to_string(height) + " format " +
                        std::to_string(format) + " (" + std::to_string(expected) + " bytes)";
    // Rejects, before any inflating, an image larger than the compressed data could expand to at
    // the MaxDeflateRatio ratio.
    if (expected > uint64_t(zlibData.size()) * MaxDeflateRatio)
        throw ESWFError(what + " of " + std::to_string(zlibData.size()) + " bytes cannot hold a " +
                        image + " image");

    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw ESWFError("Cannot start the decompressor");
    // Ends the zlib stream on every exit, thrown errors included.
    struct TEnd {
        z_stream& Z;
        ~TEnd() { inflateEnd(&Z); }
    } end{z};
    z.next_in = const_cast<Bytef*>(zlibData.data());
    // The input count is capped to what zlib's uInt field can hold.
    z.avail_in = uInt(std::min<size_t>(zlibData.size(), UINT32_MAX));
    // One byte of room beyond the layout tells an overlong stream.
    const uint64_t limit = expected + 1;
    // Example: an expected size of 64 gives a limit of 65 and a 65-byte buffer instead of a 64 KiB
    // one.
    std::vector<uint8_t> chunk(size_t(std::min<uint64_t>(InflateChunk, limit)));
    uint64_t produced = 0;
    for (;;) {
        // Room never exceeds what is left up to the limit, and it is at least 1 because produced
        // never passes expected here. A stream longer than expected therefore yields exactly one
        // extra byte and is rejected just below.
        const size_t room = size_t(std::min<uint64_t>(chunk.size(), limit - produced));
        z.next_out = chunk.data();
        z.avail_out = uInt(room);
        const int rc = inflate(&z, Z_NO_FLUSH);
        const size_t n = room - z.avail_out;
        produced += n;
        if (produced > expected)
            throw ESWFError(what + " inflates to more than a " + image);
        // The buffer is reused on the next call, so take must copy what it keeps.
        take(std::span(chunk).first(n));
        if (rc == Z_STREAM_END) {
            // A stream that ends early is rejected as well as one that runs long.
            if (produced != expected)
                throw ESWFError(what + " inflates to " + std::to_string(produced) +
                                " bytes, not a " + image);
            return;
        }
        // No input left while more output is expected means the data was cut short.
        if (rc == Z_BUF_ERROR && z.avail_in == 0)
            throw ESWFError(what + " is truncated after " + std::to_string(produced) + " bytes");
        // Any other zlib error is reported with zlib's message when it gives one, and the number
        // of input bytes consumed.
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            throw ESWFError(what + " does not inflate (" + (z.msg ? z.msg : "invalid data") +
                            ") at byte " + std::to_string(z.total_in));
    }
}

std::vector<uint8_t> InflateLosslessData(std::span<const uint8_t> zlibData, uint8_t format,
                                         uint16_t width, uint16_t height, uint8_t colorTableSize,
                                         bool hasAlpha) {
    // Collects every chunk into one vector; when inflating throws, nothing is returned.
    std::vector<uint8_t> out;
    InflateLosslessStream(zlibData, format, width, height, colorTableSize, hasAlpha,
                          [&out](std::span<const uint8_t> bytes) {
                              out.insert(out.end(), bytes.begin(), bytes.end());
                          });
    return out;
}

} // namespace swf
