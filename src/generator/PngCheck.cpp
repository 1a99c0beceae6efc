/*
 * Checks a PNG file held in memory for the faults libpng would stop on, and returns a short
 * message naming the first one, or nothing. PngDamage walks the chunks that follow the signature.
 * For each chunk it checks the length, that the type is made of letters, that the chunk fits in
 * the file, and the CRC when the chunk is critical. It hands the IHDR body to IhdrDamage, wants
 * PLTE before IDAT in a palette image, and collects the IDAT bodies as spans into the file. At
 * IEND, PlanRows turns IHDR into the exact row layout the image needs. ImageDataDamage then
 * inflates the IDAT spans into a fixed buffer, checks every filter byte against that layout, and
 * keeps no pixels.
 */
#include "PngCheck.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>
#include <zlib.h>

namespace generator {

namespace {

// Compared byte for byte with the start of the file before any chunk is read.
constexpr std::array<uint8_t, 8> Signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t LengthBytes = 4;
constexpr size_t TypeBytes = 4;
constexpr size_t CrcBytes = 4;
// A length above this is refused before the body is bounds-checked, which keeps later length
// arithmetic well inside 64 bits.
constexpr uint32_t MaxChunkLength = 0x7FFFFFFF;
// The IHDR body holds width and height (4 bytes each), then bit depth, colour type, compression,
// filter and interlace (1 byte each), 13 bytes in all.
constexpr uint32_t IhdrLength = 13;
// libpng's default limit on either side of an image.
constexpr uint32_t MaxSide = 1000000;
// The only colour type whose image data cannot be read without a PLTE chunk.
constexpr uint8_t PaletteColorType = 3;
// The bit depths each colour type allows, as bits 1, 2, 4, 8 and 16.
constexpr std::array<std::pair<uint8_t, uint32_t>, 5> AllowedDepths{{
    {0, 1 | 2 | 4 | 8 | 16}, // grey
    {2, 8 | 16},             // RGB
    {3, 1 | 2 | 4 | 8},      // palette
    {4, 8 | 16},             // grey and alpha
    {6, 8 | 16},             // RGBA
}};

// Reads big-endian, as PNG stores its numbers. The caller makes sure that at + 3 lies within data.
uint32_t ReadU32(std::span<const uint8_t> data, size_t at) {
    return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 |
           uint32_t(data[at + 3]);
}

// Chunk type bytes must be ASCII letters; a digit or any other byte makes the chunk invalid.
bool IsLetter(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The header's fields, as libpng checks them.
std::optional<std::string> IhdrDamage(std::span<const uint8_t> body) {
    if (body.size() != IhdrLength)
        return "IHDR has the wrong length";
    // Reading these four fields is safe only after the length check above.
    const uint32_t width = ReadU32(body, 0);
    const uint32_t height = ReadU32(body, 4);
    const uint8_t depth = body[8];
    const uint8_t colorType = body[9];
    if (width == 0 || height == 0 || width > MaxSide || height > MaxSide)
        return "the image size " + std::to_string(width) + " x " + std::to_string(height) +
               " is invalid";
    // A depth passes only when it is a power of two no larger than 16 and its bit is set in the
    // mask for its colour type. RGB at depth 4 fails because the mask 8|16 lacks bit 4. Grey at
    // depth 3 shares bits with its mask, so it is the power-of-two test (3 & 2 is not 0) that
    // turns it away.
    bool allowed = false;
    for (const auto& [type, depths] : AllowedDepths)
        allowed = allowed || (type == colorType && depth <= 16 && (depths & depth) != 0 &&
                              (depth & (depth - 1)) == 0);
    if (!allowed)
        return "colour type " + std::to_string(colorType) + " with bit depth " +
               std::to_string(depth) + " is invalid";
    // Compression and filter method must both be 0, and the interlace method 0 (none) or 1
    // (Adam7); PlanRows relies on this.
    if (body[10] != 0 || body[11] != 0 || body[12] > 1)
        return "IHDR names an unknown compression, filter or interlace method";
    return std::nullopt;
}

// The rows the image data holds, each a filter byte and its pixels: one run
// of rows, or the seven passes of an interlaced image.
struct TRowPlan {
    // One run of rows in the inflated stream. Every row starts with a filter byte.
    struct TPass {
        uint32_t Rows = 0;
        uint64_t RowBytes = 0; // with the filter byte
    };
    std::vector<TPass> Passes;
    // The exact number of bytes the inflated stream must hold. It is summed in 64 bits, because
    // sides of up to a million pixels at up to 64 bits per pixel overflow 32 bits.
    uint64_t Total() const {
        uint64_t total = 0;
        for (const TPass& pass : Passes)
            total += uint64_t(pass.Rows) * pass.RowBytes;
        return total;
    }
};

// Samples per pixel. Grey and palette (types 0 and 3) have one sample; IhdrDamage has already
// refused any other colour type.
uint8_t Channels(uint8_t colorType) {
    switch (colorType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

TRowPlan PlanRows(std::span<const uint8_t> ihdr) {
    const uint32_t width = ReadU32(ihdr, 0);
    const uint32_t height = ReadU32(ihdr, 4);
    // 16-bit RGBA gives 16 × 4 = 64 bits per pixel. A palette image at depth 4 gives 4.
    const uint64_t bitsPerPixel = uint64_t(ihdr[8]) * Channels(ihdr[9]);
    const auto rowBytes = [bitsPerPixel](uint32_t pixels) {
        // Rounds up to whole bytes and adds the filter byte. Ten 1-bit grey pixels give 1 + (10 +
        // 7) / 8 = 3.
        return 1 + (uint64_t(pixels) * bitsPerPixel + 7) / 8;
    };
    TRowPlan plan;
    // Not interlaced: every row is the full width, in a single pass.
    if (ihdr[12] == 0) {
        plan.Passes.push_back({height, rowBytes(width)});
        return plan;
    }
    // Adam7: where each pass starts and how far apart its pixels lie.
    constexpr std::array<std::array<uint32_t, 4>, 7> Adam7{{
        {0, 0, 8, 8},
        {4, 0, 8, 8},
        {0, 4, 4, 8},
        {2, 0, 4, 4},
        {0, 2, 2, 4},
        {1, 0, 2, 2},
        {0, 1, 1, 2},
    }};
    for (const auto& [x0, y0, dx, dy] : Adam7) {
        // Counts the pixels of a pass, rounding up from the start offset. With width 10, the
        // second pass (x0 4, dx 8) has (10 - 4 + 7) / 8 = 1 column. A pass that is empty in either
        // direction is left out, since it stores no rows and no filter bytes.
        const uint32_t columns = width > x0 ? (width - x0 + dx - 1) / dx : 0;
        const uint32_t rows = height > y0 ? (height - y0 + dy - 1) / dy : 0;
        if (columns > 0 && rows > 0)
            plan.Passes.push_back({rows, rowBytes(columns)});
    }
    return plan;
}

// Inflates the image data as libpng will, without keeping it: a stream that
// is broken, ends early or runs on, or a row with an unknown filter, would
// make libpng print its own error.
std::optional<std::string> ImageDataDamage(std::span<const std::span<const uint8_t>> chunks,
                                           const TRowPlan& plan) {
    // PNG defines the filter types 0 to 4.
    constexpr uint8_t MaxFilter = 4;
    constexpr size_t BufferBytes = 64 * 1024;
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return "not enough memory to check the image data";
    // One 64 KiB buffer is reused for every inflate call, so memory use does not grow with the
    // image.
    std::array<uint8_t, BufferBytes> buffer{};
    const uint64_t expected = plan.Total();
    uint64_t produced = 0;
    // Where the next filter byte lies.
    size_t pass = 0;
    uint32_t row = 0;
    // The offset of the next filter byte within the whole inflated stream. pass and row say which
    // row that byte belongs to.
    uint64_t nextRow = 0;
    std::optional<std::string> damage;
    int result = Z_OK;
    for (const std::span<const uint8_t> chunk : chunks) {
        // zlib's next_in is not const; inflate only reads through it.
        stream.next_in = const_cast<Bytef*>(chunk.data());
        stream.avail_in = uInt(chunk.size());
        // Keeps feeding this chunk until it is used up. A deflate stream may end in one IDAT and
        // carry on in the next.
        while (!damage && stream.avail_in > 0 && result != Z_STREAM_END) {
            stream.next_out = buffer.data();
            stream.avail_out = uInt(buffer.size());
            result = inflate(&stream, Z_NO_FLUSH);
            // Z_BUF_ERROR only means no progress was possible. It is not taken as damage; a stream
            // that stops short is caught by the end check after the loop.
            if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR) {
                damage = std::string("the image data is damaged (") +
                         (stream.msg ? stream.msg : "zlib error") + ")";
                break;
            }
            const uint64_t got = buffer.size() - stream.avail_out;
            // Checked before the filter bytes are scanned, so the scan below never indexes past
            // the bytes the image can hold.
            if (produced + got > expected) {
                damage = "the image data holds more than the image";
                break;
            }
            // Visits each filter byte that falls in this buffer, at index nextRow - produced. With
            // 3-byte rows the filter bytes lie at stream offsets 0, 3, 6 and so on.
            while (pass < plan.Passes.size() && nextRow < produced + got) {
                if (buffer[size_t(nextRow - produced)] > MaxFilter) {
                    damage = "a row of the image data has an unknown filter";
                    break;
                }
                nextRow += plan.Passes[pass].RowBytes;
                if (++row == plan.Passes[pass].Rows) {
                    ++pass;
                    row = 0;
                }
            }
            produced += got;
        }
        // Once the stream has ended, later IDAT chunks and any bytes left in this chunk are not
        // inflated.
        if (damage || result == Z_STREAM_END)
            break;
    }
    // Runs on every path after a successful inflateInit, including damage found mid-stream, so
    // zlib's state is always freed.
    inflateEnd(&stream);
    if (damage)
        return damage;
    // Either the deflate stream never reached its end, or it ended with fewer bytes than the row
    // plan needs.
    if (result != Z_STREAM_END || produced != expected)
        return "the image data ends before the image";
    return std::nullopt;
}

} // namespace

std::optional<std::string> PngDamage(std::span<const uint8_t> file) {
    if (file.size() < Signature.size() ||
        !std::equal(Signature.begin(), Signature.end(), file.begin()))
        return "not a PNG file";
    // at only ever moves past chunks that were fully bounds-checked, so at <= file.size() holds
    // and the subtractions below cannot wrap.
    size_t at = Signature.size();
    bool header = false, palette = false;
    uint8_t colorType = 0;
    std::span<const uint8_t> ihdr;
    std::vector<std::span<const uint8_t>> imageData;
    for (;;) {
        if (file.size() - at < LengthBytes + TypeBytes)
            return "the file is cut short";
        const uint32_t length = ReadU32(file, at);
        const std::span<const uint8_t> type = file.subspan(at + LengthBytes, TypeBytes);
        const std::string name(type.begin(), type.end());
        if (length > MaxChunkLength)
            return "chunk " + name + " is too long";
        for (const uint8_t c : type) {
            if (!IsLetter(c))
                return "invalid chunk type";
        }
        // The body and its CRC must fit in what remains. The length is widened to 64 bits so that
        // adding CrcBytes cannot wrap.
        if (file.size() - at - LengthBytes - TypeBytes < uint64_t(length) + CrcBytes)
            return "the file is cut short in chunk " + name;
        const std::span<const uint8_t> body = file.subspan(at + LengthBytes + TypeBytes, length);
        const uint32_t stored = ReadU32(file, at + LengthBytes + TypeBytes + length);
        // The CRC covers the type and body, not the length field, and starts from zlib's initial
        // value.
        const auto crc =
            uint32_t(::crc32(::crc32(0, type.data(), TypeBytes), body.data(), uInt(body.size())));
        // libpng drops an ancillary chunk with a bad CRC and goes on.
        const bool critical = (type[0] & 0x20) == 0;
        if (critical && crc != stored)
            return "chunk " + name + " is damaged (CRC error)";
        // Moves on before the chunk is interpreted, so every branch below continues with the next
        // chunk.
        at += LengthBytes + TypeBytes + length + CrcBytes;

        // The first chunk must be IHDR. After it, any chunk other than PLTE, IDAT and IEND passes
        // only the generic checks above.
        if (!header) {
            if (name != "IHDR")
                return "the file does not start with IHDR";
            if (auto damage = IhdrDamage(body))
                return damage;
            header = true;
            // Safe because IhdrDamage has confirmed the body is 13 bytes long.
            colorType = body[9];
            ihdr = body;
        } else if (name == "PLTE") {
            // Only whether a PLTE came before IDAT is recorded; its contents are not checked.
            palette = true;
        } else if (name == "IDAT") {
            if (colorType == PaletteColorType && !palette)
                return "a palette image without PLTE";
            // Keeps a span into file, so file must outlive the call to ImageDataDamage below.
            imageData.push_back(body);
        } else if (name == "IEND") {
            if (imageData.empty())
                return "the file holds no image data";
            // Stops at the first IEND; anything after it is not read.
            return ImageDataDamage(imageData, PlanRows(ihdr));
        }
    }
}

} // namespace generator
