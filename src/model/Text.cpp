/*
 * Converts stored text bytes to UTF-8. Text that already validates as UTF-8 is kept; anything else
 * is decoded byte by byte as Windows-1252. The validator walks lead and continuation bytes and
 * rejects truncated, overlong, surrogate and out-of-range sequences.
 */
#include "model/Text.h"

#include <array>
#include <cassert>
#include <cstdint>

namespace model {

namespace {

constexpr char32_t MaxCodePoint = 0x10FFFF;
constexpr char32_t SurrogateFirst = 0xD800;
constexpr char32_t SurrogateLast = 0xDFFF;

// Windows-1252 characters 0x80 to 0x9F; the five unassigned bytes map to the
// C1 control of the same value, as Windows does.
constexpr std::array<char16_t, 32> Cp1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
// The table index is the byte minus this value, so byte 0x80 reads entry 0.
constexpr uint8_t Cp1252HighFirst = 0x80;

// Characters of the Basic Multilingual Plane only, all Windows-1252 needs.
void AppendUtf8(std::string& out, char32_t c) {
    assert(c < 0x10000 && "a Windows-1252 character lies in the Basic Multilingual Plane");
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

bool IsValidUtf8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        auto lead = static_cast<uint8_t>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        size_t extra = 0;
        char32_t c = 0;
        char32_t least = 0; // smallest code point of this length, against overlong forms
        if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            c = lead & 0x1F;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            c = lead & 0x0F;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            c = lead & 0x07;
            least = 0x10000;
        } else {
            return false;
        }
        // Compares against the bytes left after the lead, so a sequence cut off at the end fails
        // without reading past it.
        if (extra > bytes.size() - i - 1)
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            auto next = static_cast<uint8_t>(bytes[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds 6 bits: E2 82 AC builds 2, then 0x82, then 0x20AC.
            c = c << 6 | (next & 0x3F);
        }
        // C0 80 decodes to 0 but needs at least 0x80, so that overlong form is refused.
        if (c < least || c > MaxCodePoint || (c >= SurrogateFirst && c <= SurrogateLast))
            return false;
        i += extra + 1;
    }
    return true;
}

std::string Windows1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        auto b = static_cast<uint8_t>(ch);
        // Bytes below 0x80 and from 0xA0 up keep their value as the code point; only 0x80 to 0x9F
        // go through the table.
        bool high = b >= Cp1252HighFirst && b < Cp1252HighFirst + Cp1252High.size();
        AppendUtf8(out, high ? Cp1252High[b - Cp1252HighFirst] : char32_t(b));
    }
    return out;
}

std::string StoredTextToUtf8(std::string_view bytes) {
    // Windows-1252 text that happens to validate as UTF-8 is kept as it is.
    if (IsValidUtf8(bytes))
        return std::string(bytes);
    return Windows1252ToUtf8(bytes);
}

} // namespace model
