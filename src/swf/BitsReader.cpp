/*
 * Reads the same layouts back from a byte span: Pos is the next byte and Accumulator holds the
 * Pending bits (0 to 8) not yet consumed of the last byte loaded. Word, dword, string, byte run
 * and record reads drop pending bits to align first; ReadByte reads unaligned when bits are
 * pending. Every read checks the remaining bytes and throws ESWFError with the file offset instead
 * of reading past the end.
 */
#include "BitsReader.h"

#include "SWFError.h"

#include <bit>
#include <cassert>

namespace swf {

void TBitsReader::Fail(const std::string& what) const {
    throw ESWFError(what + " at offset " + std::to_string(FileOffset()));
}

void TBitsReader::Require(size_t count, const char* what) const {
    if (count > Remaining())
        Fail(std::string("unexpected end of data reading ") + what);
}

void TBitsReader::RequireItems(uint64_t count, size_t itemSize, const char* what) const {
    // Dividing the remainder avoids overflowing count times itemSize. With 10 bytes left and
    // itemSize 4, a count of 2 passes and 3 throws; itemSize 0 never throws.
    if (itemSize != 0 && count > Remaining() / itemSize)
        Fail(std::string("count ") + std::to_string(count) + " of " + what + " exceeds the data");
}

uint32_t TBitsReader::ReadUBits(int n) {
    assert(n >= 0 && n <= 32 && "a bit field has 0 to 32 bits");
    uint64_t value = 0;
    // Takes bits from the top of the unconsumed part of the current byte, loading the next byte
    // when it is used up, so a field may span several bytes.
    for (int left = n; left > 0;) {
        if (Pending == 0) {
            Require(1, "bit field");
            Accumulator = Data[Pos++];
            Pending = 8;
        }
        int take = left < Pending ? left : Pending;
        // Example: byte 0b10110010 with 5 bits pending and 3 wanted: shift by 2 and mask 0b111
        // gives 0b100, leaving 2 pending.
        uint32_t bits = uint32_t(Accumulator >> (Pending - take)) & ((1u << take) - 1);
        value = value << take | bits;
        Pending -= take;
        left -= take;
    }
    return uint32_t(value);
}

int32_t TBitsReader::ReadSBits(int n) {
    uint32_t v = ReadUBits(n);
    // A zero-width field reads 0; a 32-bit one already fills the result.
    if (n == 0 || n == 32)
        return int32_t(v);
    uint32_t sign = 1u << (n - 1);
    // Sign extension by flipping and subtracting the top bit: n = 4, v = 0b1110 gives (6 - 8) =
    // -2, while v = 0b0110 stays 6.
    return int32_t((v ^ sign) - sign);
}

uint8_t TBitsReader::ReadByte() {
    if (Pending > 0)
        return uint8_t(ReadUBits(8));
    Require(1, "byte");
    return Data[Pos++];
}

uint16_t TBitsReader::ReadWord() {
    AlignBits();
    Require(2, "word");
    uint16_t w = uint16_t(Data[Pos] | Data[Pos + 1] << 8);
    Pos += 2;
    return w;
}

uint32_t TBitsReader::ReadDWord() {
    AlignBits();
    Require(4, "dword");
    uint32_t d = uint32_t(Data[Pos]) | uint32_t(Data[Pos + 1]) << 8 |
                 uint32_t(Data[Pos + 2]) << 16 | uint32_t(Data[Pos + 3]) << 24;
    Pos += 4;
    return d;
}

uint32_t TBitsReader::ReadRGB() {
    Require(3, "RGB");
    uint32_t c = MakeSWFRGBA(Data[Pos], Data[Pos + 1], Data[Pos + 2], 0);
    Pos += 3;
    return c;
}

uint32_t TBitsReader::ReadRGBA() {
    Require(4, "RGBA");
    uint32_t c = MakeSWFRGBA(Data[Pos], Data[Pos + 1], Data[Pos + 2], Data[Pos + 3]);
    Pos += 4;
    return c;
}

float TBitsReader::ReadSingle() {
    return std::bit_cast<float>(ReadDWord());
}

std::string TBitsReader::ReadString() {
    AlignBits();
    size_t end = Pos;
    // Scans for the terminating zero; without one the read fails, and Pos ends past the zero
    // otherwise.
    while (end < Data.size() && Data[end] != 0)
        ++end;
    if (end >= Data.size())
        Fail("unterminated string");
    std::string s(reinterpret_cast<const char*>(Data.data() + Pos), end - Pos);
    Pos = end + 1;
    return s;
}

std::span<const uint8_t> TBitsReader::ReadBytes(size_t count) {
    AlignBits();
    Require(count, "bytes");
    // The returned span views Data itself, so it stays valid only as long as the data it reads.
    auto bytes = Data.subspan(Pos, count);
    Pos += count;
    return bytes;
}

TRectRec TBitsReader::ReadRect() {
    AlignBits();
    // The 5-bit count allows fields of 0 to 31 bits.
    int nbits = int(ReadUBits(5));
    TRectRec r;
    r.Xmin = ReadSBits(nbits);
    r.Xmax = ReadSBits(nbits);
    r.Ymin = ReadSBits(nbits);
    r.Ymax = ReadSBits(nbits);
    AlignBits();
    return r;
}

TMatrixRec TBitsReader::ReadMatrix() {
    AlignBits();
    TMatrixRec m;
    m.HasScale = ReadBit();
    if (m.HasScale) {
        int n = int(ReadUBits(5));
        m.ScaleX = ReadSBits(n);
        m.ScaleY = ReadSBits(n);
    }
    m.HasRotate = ReadBit();
    if (m.HasRotate) {
        int n = int(ReadUBits(5));
        m.RotateSkew0 = ReadSBits(n);
        m.RotateSkew1 = ReadSBits(n);
    }
    int n = int(ReadUBits(5));
    m.TranslateX = ReadSBits(n);
    m.TranslateY = ReadSBits(n);
    AlignBits();
    return m;
}

TColorTransformRec TBitsReader::ReadColorTransform(bool withAlpha) {
    AlignBits();
    TColorTransformRec c;
    c.HasAdd = ReadBit();
    c.HasMult = ReadBit();
    // Whether alpha is present comes from the caller, not from the data.
    c.HasAlpha = withAlpha;
    if (c.HasAdd || c.HasMult) {
        int n = int(ReadUBits(4));
        auto readGroup = [&](int16_t& r, int16_t& g, int16_t& b, int16_t& a) {
            r = int16_t(ReadSBits(n));
            g = int16_t(ReadSBits(n));
            b = int16_t(ReadSBits(n));
            if (withAlpha)
                a = int16_t(ReadSBits(n));
        };
        if (c.HasMult)
            readGroup(c.MultR, c.MultG, c.MultB, c.MultA);
        if (c.HasAdd)
            readGroup(c.AddR, c.AddG, c.AddB, c.AddA);
    }
    AlignBits();
    return c;
}

} // namespace swf
