#pragma once

#include "SWFTools.h"
#include "Streams.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace swf {

// Lays bit fields, little-endian integers, strings, colours and the primitive
// records onto a byte stream. Bit fields are written most significant bit
// first; every record writer ends with a padding flush.
class TBitsEngine {
public:
    explicit TBitsEngine(TStream& stream) : Stream(stream) {}
    TBitsEngine(const TBitsEngine&) = delete;
    TBitsEngine& operator=(const TBitsEngine&) = delete;

    TStream& Target() { return Stream; }
    int PendingBits() const { return Pending; }

    void WriteBits(uint32_t value, int n);
    void WriteBit(bool flag) { WriteBits(flag ? 1 : 0, 1); }
    void FlushBits(bool pad = true);
    // Unaligned while bits are pending: the byte is then split over two bytes.
    void WriteByte(uint8_t b);
    void WriteWord(uint16_t w);
    void WriteDWord(uint32_t d);
    // Colours go straight to the stream; callers use them on a byte boundary.
    void WriteRGB(uint32_t packed);
    void WriteRGBA(uint32_t packed);
    void WriteFixed(double x) { WriteDWord(static_cast<uint32_t>(FloatToFixed(x))); }
    void WriteSingle(float x);
    void WriteString(std::string_view s, bool terminate = true, bool utf8 = false);
    void WriteBytes(std::span<const uint8_t> bytes, bool terminate = false);

    void WriteRect(const TRectRec& rect);
    void WriteRect(const TWinRect& rect) { WriteRect(NormalizeRect(rect, false)); }
    void WriteMatrix(const TMatrixRec& matrix);
    void WriteColorTransform(const TColorTransformRec& cxform);

private:
    // The width of the bit count in front of a rectangle's or matrix's fields.
    static constexpr int RectMatrixCountBits = 5;
    // Writes a bit count; one the field cannot hold throws ESWFError (Limit).
    void WriteBitCount(int count, int width, const char* what);
    void Emit(uint8_t b) { Stream.Write(&b, 1); }

    TStream& Stream;
    uint8_t Accumulator = 0;
    int Pending = 0;
};

} // namespace swf
