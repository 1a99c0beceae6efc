#pragma once

// Byte vectors written from the SWF format, shared by the writer and the
// reader tests: each record is written and must give the bytes, and the bytes
// are read and must give the record.

#include "swf/SWFTools.h"

#include <cstdint>
#include <string>
#include <vector>

namespace swf::testdata {

using Bytes = std::vector<uint8_t>;

struct RectCase {
    std::string Name;
    TRectRec Rect;
    Bytes Expected;
};

inline const std::vector<RectCase> RectCases = {
    {"Zero", {0, 0, 0, 0}, {0x00}},
    // nbits 15: 11000 needs 14 bits plus the sign.
    {"Stage550x400", {0, 11000, 0, 8000}, {0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00}},
    // nbits 2: 00010, then -1 as 11 and 1 as 01, twice.
    {"MinusOneToOne", {-1, 1, -1, 1}, {0x16, 0xE8}},
};

struct MatrixCase {
    std::string Name;
    TMatrixRec Matrix;
    Bytes Expected;
};

inline const std::vector<MatrixCase> MatrixCases = {
    {"Identity", {}, {0x00}},
    // flags 0 0, count 6, -20 as 101100, 0 as 000000.
    {"TranslateXMinus20", {false, false, 0, 0, 0, 0, -20, 0}, {0x0D, 0x60, 0x00}},
    // scale 1.0 (18 bits), no rotation, translate 100, -40 (8 bits).
    {"ScaleOneTranslate",
     {true, false, 65536, 65536, 0, 0, 100, -40},
     {0xC9, 0x00, 0x00, 0x40, 0x00, 0x08, 0x64, 0xD8}},
    // A scale flag with both scales 0 writes a zero count and no values.
    {"ZeroScale", {true, false, 0, 0, 0, 0, 0, 0}, {0x80, 0x00}},
};

struct CxformCase {
    std::string Name;
    TColorTransformRec Cxform;
    Bytes Expected;
};

inline TColorTransformRec AlphaAdd(int16_t a) {
    TColorTransformRec c;
    c.HasAdd = true;
    c.HasAlpha = true;
    c.AddA = a;
    return c;
}

inline TColorTransformRec HalfGreyAdd() {
    TColorTransformRec c;
    c.HasAdd = c.HasMult = true;
    c.MultR = c.MultG = c.MultB = 128;
    c.AddR = 10;
    c.AddG = -10;
    return c;
}

inline const std::vector<CxformCase> CxformCases = {
    {"Empty", {}, {0x00}},
    // HasAdd 1, HasMult 0, count 9, r g b 0, alpha -128.
    {"AlphaAddMinus128", AlphaAdd(-128), {0xA4, 0x00, 0x00, 0x00, 0x60, 0x00}},
    // Both groups without alpha, count 9 (128 needs 8 bits + sign), mult first.
    {"MultAndAdd", HalfGreyAdd(), {0xE5, 0x00, 0x80, 0x40, 0x02, 0xBE, 0xC0, 0x00}},
};

} // namespace swf::testdata
