#pragma once

#include "SWFTools.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace swf {

// The engine's readers: the mirror of TBitsEngine over a byte buffer. Every
// read is checked against the end of the buffer; running past it throws
// ESWFError naming what was being read and the offset.
class TBitsReader {
public:
    // base: the offset of data[0] in the file, used in error messages.
    explicit TBitsReader(std::span<const uint8_t> data, size_t base = 0) : Data(data), Base(base) {}

    size_t Position() const { return Pos; }
    size_t Remaining() const { return Data.size() - Pos; }
    size_t FileOffset() const { return Base + Pos; }
    bool AtEnd() const { return Pos >= Data.size() && Pending == 0; }

    uint32_t ReadUBits(int n);
    int32_t ReadSBits(int n);
    bool ReadBit() { return ReadUBits(1) != 0; }
    // Drops pending bits, the mirror of a padding flush.
    void AlignBits() { Pending = 0; }
    uint8_t ReadByte();
    uint16_t ReadWord();
    uint32_t ReadDWord();
    uint32_t ReadRGB();
    uint32_t ReadRGBA();
    double ReadFixed() { return FixedToFloat(int32_t(ReadDWord())); }
    float ReadSingle();
    // A zero-terminated string; the terminator must lie inside the buffer.
    std::string ReadString();
    std::span<const uint8_t> ReadBytes(size_t count);
    // Checks that count items of at least itemSize bytes each can still follow.
    void RequireItems(uint64_t count, size_t itemSize, const char* what) const;

    TRectRec ReadRect();
    TMatrixRec ReadMatrix();
    TColorTransformRec ReadColorTransform(bool withAlpha);

    [[noreturn]] void Fail(const std::string& what) const;

private:
    void Require(size_t count, const char* what) const;

    std::span<const uint8_t> Data;
    size_t Base;
    size_t Pos = 0;
    uint8_t Accumulator = 0;
    int Pending = 0;
};

} // namespace swf
