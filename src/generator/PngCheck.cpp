#include "PngCheck.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <zlib.h>

namespace generator {

namespace {

constexpr std::array<uint8_t, 8> Signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t LengthBytes = 4;
constexpr size_t TypeBytes = 4;
constexpr size_t CrcBytes = 4;
constexpr uint32_t MaxChunkLength = 0x7FFFFFFF;
constexpr uint32_t IhdrLength = 13;
// libpng's default limit on either side of an image.
constexpr uint32_t MaxSide = 1000000;
constexpr uint8_t PaletteColorType = 3;
// The bit depths each colour type allows, as bits 1, 2, 4, 8 and 16.
constexpr std::array<std::pair<uint8_t, uint32_t>, 5> AllowedDepths{{
    {0, 1 | 2 | 4 | 8 | 16}, // grey
    {2, 8 | 16},             // RGB
    {3, 1 | 2 | 4 | 8},      // palette
    {4, 8 | 16},             // grey and alpha
    {6, 8 | 16},             // RGBA
}};

uint32_t ReadU32(std::span<const uint8_t> data, size_t at) {
    return uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 | uint32_t(data[at + 2]) << 8 |
           uint32_t(data[at + 3]);
}

bool IsLetter(uint8_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The header's fields, as libpng checks them.
std::optional<std::string> IhdrDamage(std::span<const uint8_t> body) {
    if (body.size() != IhdrLength)
        return "IHDR has the wrong length";
    const uint32_t width = ReadU32(body, 0);
    const uint32_t height = ReadU32(body, 4);
    const uint8_t depth = body[8];
    const uint8_t colorType = body[9];
    if (width == 0 || height == 0 || width > MaxSide || height > MaxSide)
        return "the image size " + std::to_string(width) + " x " + std::to_string(height) +
               " is invalid";
    bool allowed = false;
    for (const auto& [type, depths] : AllowedDepths)
        allowed = allowed || (type == colorType && depth <= 16 && (depths & depth) != 0 &&
                              (depth & (depth - 1)) == 0);
    if (!allowed)
        return "colour type " + std::to_string(colorType) + " with bit depth " +
               std::to_string(depth) + " is invalid";
    if (body[10] != 0 || body[11] != 0 || body[12] > 1)
        return "IHDR names an unknown compression, filter or interlace method";
    return std::nullopt;
}

} // namespace

std::optional<std::string> PngDamage(std::span<const uint8_t> file) {
    if (file.size() < Signature.size() ||
        !std::equal(Signature.begin(), Signature.end(), file.begin()))
        return "not a PNG file";
    size_t at = Signature.size();
    bool header = false, palette = false, data = false;
    uint8_t colorType = 0;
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
        if (file.size() - at - LengthBytes - TypeBytes < uint64_t(length) + CrcBytes)
            return "the file is cut short in chunk " + name;
        const std::span<const uint8_t> body = file.subspan(at + LengthBytes + TypeBytes, length);
        const uint32_t stored = ReadU32(file, at + LengthBytes + TypeBytes + length);
        const auto crc =
            uint32_t(::crc32(::crc32(0, type.data(), TypeBytes), body.data(), uInt(body.size())));
        // libpng drops an ancillary chunk with a bad CRC and goes on.
        const bool critical = (type[0] & 0x20) == 0;
        if (critical && crc != stored)
            return "chunk " + name + " is damaged (CRC error)";
        at += LengthBytes + TypeBytes + length + CrcBytes;

        if (!header) {
            if (name != "IHDR")
                return "the file does not start with IHDR";
            if (auto damage = IhdrDamage(body))
                return damage;
            header = true;
            colorType = body[9];
        } else if (name == "PLTE") {
            palette = true;
        } else if (name == "IDAT") {
            if (colorType == PaletteColorType && !palette)
                return "a palette image without PLTE";
            data = true;
        } else if (name == "IEND") {
            return data ? std::nullopt : std::optional<std::string>("the file holds no image data");
        }
    }
}

} // namespace generator
