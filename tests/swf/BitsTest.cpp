/*
 * Checks the bit writer and bit reader against hand-worked byte strings. Bits are packed most
 * significant first, while words, dwords, 16.16 fixed values and floats come out little-endian.
 * `Written` runs a lambda against a fresh `TBitsEngine` over a `TMemoryStream` and returns the
 * bytes it produced. The parameterised suites write each rectangle, matrix and colour transform
 * from `TestData.h`, compare the bytes, then read them back and require every byte to be consumed.
 * The reader tests also require every overrun to raise `ESWFError` naming an offset.
 */
#include "TestData.h"
#include "swf/BitsEngine.h"
#include "swf/BitsReader.h"
#include "swf/SWFError.h"

#include <cstdint>
#include <functional>
#include <gtest/gtest.h>

namespace swf {
namespace {

using testdata::Bytes;

// The result is copied out while the engine is still alive, so any bits still pending when the
// lambda returns are missing from it. Lambdas that stop mid-byte therefore end with
// FlushBits(true).
template <typename F> Bytes Written(F&& write) {
    TMemoryStream out;
    TBitsEngine be(out);
    write(be);
    return out.Data;
}

// 101 followed by 1111111 fills one byte, 10111111 = 0xBF, and leaves the two ones pending.
// Padding with zeros turns them into 11000000 = 0xC0.
TEST(BitsEngine, BitsAccumulateMostSignificantFirst) {
    TMemoryStream out;
    TBitsEngine be(out);
    be.WriteBits(0b101, 3);
    be.WriteBits(0x7F, 7);
    EXPECT_EQ(out.Data, Bytes({0xBF}));
    EXPECT_EQ(be.PendingBits(), 2);
    be.FlushBits(true);
    EXPECT_EQ(out.Data, Bytes({0xBF, 0xC0}));
    EXPECT_EQ(be.PendingBits(), 0);
}

TEST(BitsEngine, WritesWholeAndEdgeWidths) {
    EXPECT_EQ(Written([](TBitsEngine& be) { be.WriteBits(0xDEADBEEF, 32); }),
              Bytes({0xDE, 0xAD, 0xBE, 0xEF}));
    // 32 bits on top of 7 pending still come out in order.
    EXPECT_EQ(Written([](TBitsEngine& be) {
                  // Seven ones plus the top bit of 0x80000001 make 0xFF. Three zero bytes follow,
                  // then six zeros, the final one and a pad bit: 00000010 = 0x02.
                  be.WriteBits(0x7F, 7);
                  be.WriteBits(0x80000001, 32);
                  be.FlushBits(true);
              }),
              Bytes({0xFF, 0x00, 0x00, 0x00, 0x02}));
    // A width of 0 writes nothing, whatever the value.
    EXPECT_EQ(Written([](TBitsEngine& be) { be.WriteBits(0xFFFFFFFF, 0); }), Bytes{});
    // Negative values contribute their low bits.
    EXPECT_EQ(Written([](TBitsEngine& be) {
                  // -20 is ...11101100, whose low six bits are 101100. Padded to a byte that is
                  // 10110000 = 0xB0.
                  be.WriteBits(uint32_t(-20), 6);
                  be.FlushBits(true);
              }),
              Bytes({0xB0}));
}

// The three pending bits are thrown away rather than padded, so only the whole byte written after
// them reaches the stream.
TEST(BitsEngine, FlushWithoutPadDropsPendingBits) {
    EXPECT_EQ(Written([](TBitsEngine& be) {
                  be.WriteBits(0b111, 3);
                  be.FlushBits(false);
                  be.WriteByte(0x12);
              }),
              Bytes({0x12}));
}

TEST(BitsEngine, ByteStaysUnalignedButWordFlushesFirst) {
    EXPECT_EQ(Written([](TBitsEngine& be) {
                  be.WriteBits(0b101, 3);
                  // WriteByte goes through the bit buffer: 101 then 01000001 gives 10101000 =
                  // 0xA8, and the trailing 001 is padded to 0x20.
                  be.WriteByte(0x41);
                  be.FlushBits(true);
              }),
              Bytes({0xA8, 0x20}));
    EXPECT_EQ(Written([](TBitsEngine& be) {
                  be.WriteBits(0b101, 3);
                  // WriteWord first pads the three pending bits to 0xA0, then writes 0x1234 low
                  // byte first.
                  be.WriteWord(0x1234);
              }),
              Bytes({0xA0, 0x34, 0x12}));
    EXPECT_EQ(Written([](TBitsEngine& be) { be.WriteDWord(0x12345678); }),
              Bytes({0x78, 0x56, 0x34, 0x12}));
}

TEST(BitsEngine, ColoursStringsAndNumbers) {
    EXPECT_EQ(Written([](TBitsEngine& be) { be.WriteRGB(MakeSWFRGBA(1, 2, 3, 4)); }),
              Bytes({1, 2, 3}));
    EXPECT_EQ(Written([](TBitsEngine& be) { be.WriteRGBA(MakeSWFRGBA(1, 2, 3, 4)); }),
              Bytes({1, 2, 3, 4}));
    EXPECT_EQ(Written([](TBitsEngine& be) { be.WriteString("ab", true); }), Bytes({'a', 'b', 0}));
    EXPECT_EQ(Written([](TBitsEngine& be) { be.WriteString("ab", false); }), Bytes({'a', 'b'}));
    // "é" in Windows-1252 becomes its two UTF-8 bytes; valid UTF-8 stays as it is.
    EXPECT_EQ(Written([](TBitsEngine& be) { be.WriteString("\xE9", true, true); }),
              Bytes({0xC3, 0xA9, 0}));
    EXPECT_EQ(Written([](TBitsEngine& be) { be.WriteString("\xC3\xA9", false, true); }),
              Bytes({0xC3, 0xA9}));
    // 1.5 in 16.16 is 0x00018000, stored low byte first.
    EXPECT_EQ(Written([](TBitsEngine& be) { be.WriteFixed(1.5); }), Bytes({0, 0x80, 1, 0}));
    // 1.0f has the IEEE bit pattern 0x3F800000, also stored low byte first.
    EXPECT_EQ(Written([](TBitsEngine& be) { be.WriteSingle(1.0f); }), Bytes({0, 0, 0x80, 0x3F}));
}

class RectVectors : public testing::TestWithParam<testdata::RectCase> {};
TEST_P(RectVectors, WriteAndReadBack) {
    const auto& c = GetParam();
    EXPECT_EQ(Written([&](TBitsEngine& be) { be.WriteRect(c.Rect); }), c.Expected);
    TBitsReader reader(c.Expected);
    EXPECT_EQ(reader.ReadRect(), c.Rect);
    EXPECT_EQ(reader.Remaining(), 0u);
}
INSTANTIATE_TEST_SUITE_P(Vectors, RectVectors, testing::ValuesIn(testdata::RectCases),
                         [](const auto& info) { return info.param.Name; });

class MatrixVectors : public testing::TestWithParam<testdata::MatrixCase> {};
TEST_P(MatrixVectors, WriteAndReadBack) {
    const auto& c = GetParam();
    EXPECT_EQ(Written([&](TBitsEngine& be) { be.WriteMatrix(c.Matrix); }), c.Expected);
    TBitsReader reader(c.Expected);
    EXPECT_EQ(reader.ReadMatrix(), c.Matrix);
    EXPECT_EQ(reader.Remaining(), 0u);
}
INSTANTIATE_TEST_SUITE_P(Vectors, MatrixVectors, testing::ValuesIn(testdata::MatrixCases),
                         [](const auto& info) { return info.param.Name; });

class CxformVectors : public testing::TestWithParam<testdata::CxformCase> {};
TEST_P(CxformVectors, WriteAndReadBack) {
    const auto& c = GetParam();
    EXPECT_EQ(Written([&](TBitsEngine& be) { be.WriteColorTransform(c.Cxform); }), c.Expected);
    TBitsReader reader(c.Expected);
    // The bytes do not say whether alpha terms are present, so the reader is told through the
    // case's HasAlpha.
    EXPECT_EQ(reader.ReadColorTransform(c.Cxform.HasAlpha), c.Cxform);
    EXPECT_EQ(reader.Remaining(), 0u);
}
INSTANTIATE_TEST_SUITE_P(Vectors, CxformVectors, testing::ValuesIn(testdata::CxformCases),
                         [](const auto& info) { return info.param.Name; });

// A rectangle's or matrix's bit count is a 5-bit field: a value needing 32
// bits is refused instead of having its count cut to 0.
TEST(BitsEngine, RectanglesAndMatricesRefuseValuesBeyondTheirBitCount) {
    // 2^30 - 1 needs 31 bits with its sign, the most a 5-bit count can give, and so does its
    // negative. 2^30 and INT32_MIN both need 32.
    constexpr int32_t Largest = (1 << 30) - 1;
    struct TCase {
        int32_t Value;
        bool Fits;
    };
    for (const TCase c : {TCase{Largest, true}, TCase{-Largest, true}, TCase{Largest + 1, false},
                          TCase{INT32_MIN, false}}) {
        SCOPED_TRACE(c.Value);
        const TRectRec rect{0, c.Value, 0, 1};
        TMatrixRec matrix;
        matrix.TranslateX = c.Value;
        // Scale is switched on so the scale field also has to carry the oversized value.
        matrix.HasScale = true;
        matrix.ScaleX = c.Value;
        if (!c.Fits) {
            for (const auto& write : std::vector<std::function<void(TBitsEngine&)>>{
                     [&](TBitsEngine& be) { be.WriteRect(rect); },
                     [&](TBitsEngine& be) { be.WriteMatrix(matrix); }}) {
                try {
                    Written(write);
                    ADD_FAILURE() << "written";
                } catch (const ESWFError& error) {
                    EXPECT_EQ(error.Kind(), TErrorKind::Limit);
                }
            }
            // Refused values have no bytes to read back.
            continue;
        }
        const Bytes rectBytes = Written([&](TBitsEngine& be) { be.WriteRect(rect); });
        EXPECT_EQ(TBitsReader(rectBytes).ReadRect(), rect);
        const Bytes matrixBytes = Written([&](TBitsEngine& be) { be.WriteMatrix(matrix); });
        EXPECT_EQ(TBitsReader(matrixBytes).ReadMatrix(), matrix);
    }
}

// These bytes are the writer's output from the unaligned-byte test followed by a word, a string
// and 0xFF. AlignBits skips the five pad bits left after 0x41. 1111 reads as -1 when signed and 15
// when unsigned.
TEST(BitsReader, MirrorsTheWriter) {
    Bytes bytes = {0xA8, 0x20, 0x34, 0x12, 'h', 'i', 0, 0xFF};
    TBitsReader reader(bytes);
    EXPECT_EQ(reader.ReadUBits(3), 0b101u);
    EXPECT_EQ(reader.ReadByte(), 0x41);
    reader.AlignBits();
    EXPECT_EQ(reader.ReadWord(), 0x1234);
    EXPECT_EQ(reader.ReadString(), "hi");
    EXPECT_EQ(reader.ReadSBits(4), -1);
    EXPECT_EQ(reader.ReadUBits(4), 0xFu);
    EXPECT_TRUE(reader.AtEnd());
}

TEST(BitsReader, ReportsEveryOverrunWithItsOffset) {
    Bytes bytes = {0x01, 0x02, 'x'};
    struct Case {
        const char* Name;
        std::function<void(TBitsReader&)> Read;
    };
    std::vector<Case> cases = {
        {"dword", [](TBitsReader& r) { r.ReadDWord(); }},
        {"bits", [](TBitsReader& r) { r.ReadUBits(25); }},
        {"unterminated string", [](TBitsReader& r) { r.ReadString(); }},
        {"bytes", [](TBitsReader& r) { r.ReadBytes(4); }},
        {"rgba", [](TBitsReader& r) { r.ReadRGBA(); }},
        {"items", [](TBitsReader& r) { r.RequireItems(2, 2, "entries"); }},
    };
    for (const auto& c : cases) {
        TBitsReader reader(bytes, 100);
        try {
            c.Read(reader);
            ADD_FAILURE() << c.Name << " did not fail";
        } catch (const ESWFError& e) {
            // Each read overruns the three bytes: the dword, the 4-byte read and RGBA need four,
            // and 25 bits exceed 24. The string has no zero byte. The check is a substring search,
            // so "at offset 10" matches any offset from 100 to 109.
            EXPECT_NE(std::string(e.what()).find("at offset 10"), std::string::npos)
                << c.Name << ": " << e.what();
        }
    }
}

} // namespace
} // namespace swf
