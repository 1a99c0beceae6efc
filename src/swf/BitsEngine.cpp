/*
 * Packs values onto a stream through a bit accumulator: Accumulator holds the Pending bits (0 to
 * 7) of a byte not yet complete, and WriteBits adds bits most significant first, writing each byte
 * as soon as it fills. Word and dword writers pad to a byte boundary first and then write
 * little-endian; WriteByte and WriteBytes write straight through only when no bits are pending.
 * The record writers pick a field width from their values, write it as a count, then the fields,
 * and pad.
 */
#include "BitsEngine.h"

#include "SWFError.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>
#include <string>

namespace swf {

void TBitsEngine::WriteBits(uint32_t value, int n) {
    assert(n >= 0 && n <= 32 && "a bit field has 0 to 32 bits");
    if (n == 0)
        return;
    // Bits above n are dropped: value 0x1FF with n = 4 gives 0xF. For n = 32 the whole value is
    // taken, since shifting a 32-bit one by 32 is undefined.
    uint64_t v = n == 32 ? value : value & ((uint32_t(1) << n) - 1);
    int total = Pending + n;
    // No byte completes: with 3 bits pending, 2 more are shifted in and Pending becomes 5.
    if (total < 8) {
        Accumulator = uint8_t(Accumulator << n | v);
        Pending = total;
        return;
    }
    int full = total / 8;
    int rest = total % 8;
    // At most 7 pending bits plus 32 new ones: the completed bytes fit in 40
    // bits, so the arithmetic is done in 64.
    uint64_t out;
    if (rest > 0) {
        // The pending bits sit above as many new bits as complete the last byte. Example:
        // Accumulator 0b101 (3 pending) and v = 0b1100110 (n = 7): total 10, one full byte
        // 0b10111001 is written, and the low 2 bits 0b10 stay pending.
        out = (uint64_t(Accumulator) << (n - rest)) + (v >> rest);
        Accumulator = uint8_t(v & ((1u << rest) - 1));
        Pending = rest;
    } else {
        out = (uint64_t(Accumulator) << n) + v;
        Accumulator = 0;
        Pending = 0;
    }
    uint8_t bytes[5];
    // Completed bytes go out most significant first; at most five, as the comment above bounds.
    for (int i = 0; i < full; ++i)
        bytes[i] = uint8_t(out >> (8 * (full - 1 - i)));
    Stream.Write(bytes, size_t(full));
}

void TBitsEngine::FlushBits(bool pad) {
    // Padding appends zero bits up to the byte boundary; with pad false the pending bits are
    // simply dropped.
    if (Pending > 0 && pad)
        WriteBits(0, 8 - Pending);
    Accumulator = 0;
    Pending = 0;
}

void TBitsEngine::WriteByte(uint8_t b) {
    // While bits are pending the byte is written as an 8-bit field, straddling two bytes.
    if (Pending > 0)
        WriteBits(b, 8);
    else
        Emit(b);
}

void TBitsEngine::WriteWord(uint16_t w) {
    FlushBits(true);
    uint8_t bytes[2] = {uint8_t(w), uint8_t(w >> 8)};
    Stream.Write(bytes, 2);
}

void TBitsEngine::WriteDWord(uint32_t d) {
    FlushBits(true);
    uint8_t bytes[4] = {uint8_t(d), uint8_t(d >> 8), uint8_t(d >> 16), uint8_t(d >> 24)};
    Stream.Write(bytes, 4);
}

void TBitsEngine::WriteRGB(uint32_t packed) {
    uint8_t bytes[3] = {uint8_t(packed), uint8_t(packed >> 8), uint8_t(packed >> 16)};
    Stream.Write(bytes, 3);
}

void TBitsEngine::WriteRGBA(uint32_t packed) {
    uint8_t bytes[4] = {uint8_t(packed), uint8_t(packed >> 8), uint8_t(packed >> 16),
                        uint8_t(packed >> 24)};
    Stream.Write(bytes, 4);
}

void TBitsEngine::WriteSingle(float x) {
    // The float's IEEE bit pattern goes out as a little-endian dword, aligned first.
    WriteDWord(std::bit_cast<uint32_t>(x));
}

void TBitsEngine::WriteString(std::string_view s, bool terminate, bool utf8) {
    std::string converted;
    if (utf8) {
        // s is pointed at the converted copy, which lives until the write below is done.
        converted = AnsiToUtf8(s);
        s = converted;
    }
    WriteBytes(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()), terminate);
}

void TBitsEngine::WriteBytes(std::span<const uint8_t> bytes, bool terminate) {
    // Aligned bytes go to the stream in one write; otherwise each goes bit by bit through
    // WriteByte.
    if (Pending == 0)
        Stream.Write(bytes);
    else
        for (uint8_t b : bytes)
            WriteByte(b);
    if (terminate)
        WriteByte(0);
}

// With width 5, counts 0 to 31 pass and 32 throws.
void TBitsEngine::WriteBitCount(int count, int width, const char* what) {
    // A count the field cannot hold would be cut and the record misread.
    if (count >= 1 << width)
        throw ESWFError(std::string(what) + ": a value needs " + std::to_string(count) +
                            " bits, more than the record's " + std::to_string(width) +
                            "-bit count allows",
                        TErrorKind::Limit);
    WriteBits(uint32_t(count), width);
}

void TBitsEngine::WriteRect(const TRectRec& rect) {
    // One width, from SignedBitsCountOf, serves all four fields.
    int nbits = SignedBitsCountOf(rect.Xmin, rect.Xmax, rect.Ymin, rect.Ymax);
    WriteBitCount(nbits, RectMatrixCountBits, "Rectangle");
    // A negative value is cast to its two's complement and WriteBits keeps its low nbits bits.
    WriteBits(uint32_t(rect.Xmin), nbits);
    WriteBits(uint32_t(rect.Xmax), nbits);
    WriteBits(uint32_t(rect.Ymin), nbits);
    WriteBits(uint32_t(rect.Ymax), nbits);
    FlushBits(true);
}

void TBitsEngine::WriteMatrix(const TMatrixRec& m) {
    // Scale and rotation are each a flag bit, then, when set, a count and two fields; translation
    // is always written with its own count.
    WriteBit(m.HasScale);
    if (m.HasScale) {
        int n = SignedBitsCountOf(m.ScaleX, m.ScaleY);
        WriteBitCount(n, RectMatrixCountBits, "Matrix scale");
        WriteBits(uint32_t(m.ScaleX), n);
        WriteBits(uint32_t(m.ScaleY), n);
    }
    WriteBit(m.HasRotate);
    if (m.HasRotate) {
        int n = SignedBitsCountOf(m.RotateSkew0, m.RotateSkew1);
        WriteBitCount(n, RectMatrixCountBits, "Matrix rotation");
        WriteBits(uint32_t(m.RotateSkew0), n);
        WriteBits(uint32_t(m.RotateSkew1), n);
    }
    int n = SignedBitsCountOf(m.TranslateX, m.TranslateY);
    WriteBitCount(n, RectMatrixCountBits, "Matrix translation");
    WriteBits(uint32_t(m.TranslateX), n);
    WriteBits(uint32_t(m.TranslateY), n);
    FlushBits(true);
}

void TBitsEngine::WriteColorTransform(const TColorTransformRec& c) {
    int nAdd = 0, nMult = 0;
    if (c.HasAdd)
        nAdd = c.HasAlpha ? SignedBitsCountOf(c.AddR, c.AddG, c.AddB, c.AddA)
                          : SignedBitsCountOf(c.AddR, c.AddG, c.AddB);
    if (c.HasMult)
        nMult = c.HasAlpha ? SignedBitsCountOf(c.MultR, c.MultG, c.MultB, c.MultA)
                           : SignedBitsCountOf(c.MultR, c.MultG, c.MultB);
    // Both groups share one width, the larger of the two they would need.
    int n = std::max(nAdd, nMult);
    WriteBit(c.HasAdd);
    WriteBit(c.HasMult);
    if (c.HasAdd || c.HasMult) {
        WriteBits(uint32_t(n), 4);
        auto writeGroup = [&](int16_t r, int16_t g, int16_t b, int16_t a) {
            WriteBits(uint32_t(int32_t(r)), n);
            WriteBits(uint32_t(int32_t(g)), n);
            WriteBits(uint32_t(int32_t(b)), n);
            if (c.HasAlpha)
                WriteBits(uint32_t(int32_t(a)), n);
        };
        // The multiply group precedes the add group, the order ReadColorTransform reads them in.
        if (c.HasMult)
            writeGroup(c.MultR, c.MultG, c.MultB, c.MultA);
        if (c.HasAdd)
            writeGroup(c.AddR, c.AddG, c.AddB, c.AddA);
    }
    FlushBits(true);
}

} // namespace swf
