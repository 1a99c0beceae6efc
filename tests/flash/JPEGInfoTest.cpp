/*
 * Tests the JPEG helpers: size scanning of baseline frames, progressive detection, recoding of
 * progressive pictures into baseline, the combined ReadJPEGInfo, and how truncated, damaged or
 * oversized input is reported. Encode makes 37 × 21 pictures with libjpeg. Decode reads them back,
 * so results are compared with what the codec itself sees.
 */
#include "flash/JPEGInfo.h"

#include "swf/SWFError.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int Width = 37;
constexpr int Height = 21;

// A small picture with a gradient, encoded in memory by the codec itself.
Bytes Encode(int components, bool progressive) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = Width;
    c.image_height = Height;
    c.input_components = components;
    // One component is encoded as greyscale, any other count as RGB.
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 75, TRUE);
    if (progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(size_t(Width) * components);
    while (c.next_scanline < c.image_height) {
        for (size_t i = 0; i < row.size(); ++i)
            row[i] = JSAMPLE((i * 7 + c.next_scanline * 11) % 256);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    jpeg_destroy_compress(&c);
    return out;
}

struct TDecoded {
    unsigned Width = 0;
    unsigned Height = 0;
    int Components = 0;
    bool Progressive = false;
    unsigned FirstLumaQuant = 0;
    Bytes Pixels;
};

// Reads the header first, because progressive_mode and the quantisation tables are known by then.
// It then decodes every scanline into one packed buffer.
TDecoded Decode(const Bytes& data) {
    jpeg_decompress_struct d{};
    jpeg_error_mgr err{};
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, data.data(), data.size());
    jpeg_read_header(&d, TRUE);
    TDecoded out;
    out.Progressive = d.progressive_mode;
    // First entry of table 0, the luminance table under the codec's defaults.
    out.FirstLumaQuant = d.quant_tbl_ptrs[0]->quantval[0];
    jpeg_start_decompress(&d);
    out.Width = d.output_width;
    out.Height = d.output_height;
    out.Components = d.output_components;
    out.Pixels.resize(size_t(out.Width) * out.Height * out.Components);
    while (d.output_scanline < d.output_height) {
        JSAMPROW row = out.Pixels.data() + size_t(d.output_scanline) * out.Width * out.Components;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return out;
}

// The scanner reports a size only for sequential frames. A progressive picture gives no size,
// which is what IsProgressiveJPEG separates out.
TEST(JPEGInfo, HeaderScanFindsBaselineSizeOnly) {
    const Bytes baseline = Encode(3, false);
    const Bytes progressive = Encode(3, true);

    const flash::TJPEGSize size = flash::ScanJPEGHeader(baseline);
    EXPECT_TRUE(size.Found());
    EXPECT_EQ(size.Width, Width);
    EXPECT_EQ(size.Height, Height);
    EXPECT_FALSE(flash::ScanJPEGHeader(progressive).Found());

    EXPECT_FALSE(flash::IsProgressiveJPEG(baseline));
    EXPECT_TRUE(flash::IsProgressiveJPEG(progressive));
    // Non-JPEG and empty input are simply not progressive; neither throws.
    EXPECT_FALSE(flash::IsProgressiveJPEG(Bytes{'n', 'o', 't'}));
    EXPECT_FALSE(flash::IsProgressiveJPEG(Bytes{}));
}

TEST(JPEGInfo, HeaderScanFollowsMarkerRules) {
    // Frame header after the marker code: length, precision, height 21, width 37.
    const Bytes sof = {0x00, 0x11, 0x08, 0x00, 0x15, 0x00, 0x25};
    auto join = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const Bytes soi = {0xFF, 0xD8};
    struct Case {
        const char* Name;
        Bytes Data;
        uint16_t Width;
        uint16_t Height;
    };
    // Standalone codes 0x01 and 0xD0–0xD7 carry no length. The APP1 segment's length of 11 covers
    // itself and the nine bytes after it, so the frame header hidden inside, with 0x99 sizes, is
    // skipped. The progressive SOF2 is skipped the same way, leaving the later frame's height 7
    // and width 5. Any byte other than 0xFF where a marker should start, a length under 2 or past
    // the end, or a cut frame header stops the scan with 0 × 0.
    const Case cases[] = {
        {"empty", {}, 0, 0},
        {"no start of image", join({{0xFF, 0xD9, 0xFF, 0xC0}, sof}), 0, 0},
        {"start of image only", soi, 0, 0},
        {"baseline frame", join({soi, {0xFF, 0xC0}, sof}), 37, 21},
        {"extended sequential frame", join({soi, {0xFF, 0xC1}, sof}), 37, 21},
        {"fill bytes before the code", join({soi, {0xFF, 0xFF, 0xFF, 0xC0}, sof}), 37, 21},
        {"codes without length", join({soi, {0xFF, 0x01, 0xFF, 0xD0, 0xFF, 0xD7, 0xFF, 0xC0}, sof}),
         37, 21},
        {"segment skipped by its length",
         join({soi,
               {0xFF, 0xE1, 0x00, 0x0B, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x99, 0x00, 0x99},
               {0xFF, 0xC0},
               sof}),
         37, 21},
        {"progressive frame skipped as a segment",
         join({soi,
               {0xFF, 0xC2, 0x00, 0x0B, 0x08, 0x00, 0x15, 0x00, 0x25, 0x01, 0x01, 0x11, 0x00},
               {0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x07, 0x00, 0x05}}),
         5, 7},
        {"no marker where one should start", join({soi, {0x00, 0xFF, 0xC0}, sof}), 0, 0},
        {"segment length past the end", join({soi, {0xFF, 0xE0, 0xFF, 0xFF, 0x00}}), 0, 0},
        {"segment length short of itself", join({soi, {0xFF, 0xE0, 0x00, 0x00, 0xFF, 0xC0}, sof}),
         0, 0},
        {"length cut off", join({soi, {0xFF, 0xE0, 0x00}}), 0, 0},
        {"truncated frame header", join({soi, {0xFF, 0xC0}, Bytes(sof.begin(), sof.end() - 1)}), 0,
         0},
        {"ends in fill bytes", join({soi, {0xFF, 0xFF, 0xFF}}), 0, 0},
        {"zero width", join({soi, {0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x15, 0x00, 0x00}}), 0, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const flash::TJPEGSize size = flash::ScanJPEGHeader(c.Data);
        EXPECT_EQ(size.Width, c.Width);
        EXPECT_EQ(size.Height, c.Height);
        // Found needs both dimensions nonzero: the zero-width case keeps its height of 21 but is
        // not found.
        EXPECT_EQ(size.Found(), c.Width != 0 && c.Height != 0);
    }
}

TEST(JPEGInfo, RecodesProgressiveAsBaselineAtQuality90) {
    // Quality 90 scales the standard luminance table's first value 16 to 3.
    constexpr unsigned Quality90FirstLumaQuant = 3;
    for (int components : {3, 1}) {
        SCOPED_TRACE(components);
        const Bytes progressive = Encode(components, true);
        // The name given here appears in error messages.
        const auto recoded = flash::RecodeProgressiveJPEG(progressive, "p.jpg");
        ASSERT_TRUE(recoded.has_value());
        EXPECT_EQ(recoded->Width, Width);
        EXPECT_EQ(recoded->Height, Height);

        // The recoded data must itself pass the baseline size scan.
        const flash::TJPEGSize size = flash::ScanJPEGHeader(recoded->Data);
        EXPECT_EQ(size.Width, Width);
        EXPECT_EQ(size.Height, Height);
        const TDecoded decoded = Decode(recoded->Data);
        EXPECT_FALSE(decoded.Progressive);
        EXPECT_EQ(decoded.Components, components);
        EXPECT_EQ(decoded.FirstLumaQuant, Quality90FirstLumaQuant);

        const TDecoded original = Decode(progressive);
        ASSERT_EQ(decoded.Pixels.size(), original.Pixels.size());
        long difference = 0;
        for (size_t i = 0; i < original.Pixels.size(); ++i)
            difference += std::abs(int(decoded.Pixels[i]) - int(original.Pixels[i]));
        // Mean absolute error per sample below 4 levels between the original decode and the
        // recoded one.
        EXPECT_LT(double(difference) / double(original.Pixels.size()), 4.0);
    }
    // Baseline input, and input cut right after the start marker, give no result rather than an
    // error.
    EXPECT_FALSE(flash::RecodeProgressiveJPEG(Encode(3, false)).has_value());
    EXPECT_FALSE(flash::RecodeProgressiveJPEG(Bytes{0xFF, 0xD8, 0xFF}).has_value());
}

TEST(JPEGInfo, ReadJPEGInfoReferencesOrRecodes) {
    const Bytes baseline = Encode(3, false);
    const Bytes progressive = Encode(3, true);
    // The first 20 bytes: the start of image and the header before any frame.
    const Bytes headerOnly(baseline.begin(), baseline.begin() + 20);
    struct Case {
        const char* Name;
        const Bytes& Data;
        bool Convert;
        uint16_t Width;
        uint16_t Height;
        bool Recoded;
    };
    const Bytes garbage = {'G', 'I', 'F', '8', '9', 'a'};
    // With conversion off, a progressive picture reports no size and no recoded data.
    const Case cases[] = {
        {"baseline", baseline, true, Width, Height, false},
        {"progressive kept", progressive, false, 0, 0, false},
        {"progressive converted", progressive, true, Width, Height, true},
        {"not a JPEG", garbage, true, 0, 0, false},
        {"cut before the frame", headerOnly, true, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const flash::TJPEGInfo info = flash::ReadJPEGInfo(c.Data, c.Convert);
        EXPECT_EQ(info.Width, c.Width);
        EXPECT_EQ(info.Height, c.Height);
        EXPECT_EQ(info.Recoded.has_value(), c.Recoded);
    }
}

TEST(JPEGInfo, DamagedProgressiveDataStopsCleanly) {
    const Bytes progressive = Encode(3, true);
    // Every truncation either converts what is there or reports an error.
    for (size_t length = 0; length < progressive.size(); length += 7) {
        SCOPED_TRACE(length);
        const Bytes cut(progressive.begin(), progressive.begin() + long(length));
        try {
            if (const auto recoded = flash::RecodeProgressiveJPEG(cut)) {
                EXPECT_EQ(flash::ScanJPEGHeader(recoded->Data).Width, Width);
            }
        } catch (const swf::ESWFError& e) {
            EXPECT_EQ(std::string(e.what()).rfind("JPEG image: ", 0), 0u) << e.what();
        }
    }

    // A Huffman table of a later scan whose code counts exceed 256 entries.
    Bytes damaged = progressive;
    const Bytes sos = {0xFF, 0xDA};
    const Bytes dht = {0xFF, 0xC4};
    auto firstScan = std::search(damaged.begin(), damaged.end(), sos.begin(), sos.end());
    auto laterTable = std::search(firstScan, damaged.end(), dht.begin(), dht.end());
    ASSERT_NE(laterTable, damaged.end());
    // The +5 skips the marker, the two length bytes and the class/id byte, landing on the 16 code
    // counts. Setting each to 255 declares 4080 codes.
    std::fill_n(laterTable + 5, 16, 0xFF);
    try {
        (void)flash::RecodeProgressiveJPEG(damaged, "damaged.jpg");
        ADD_FAILURE() << "accepted";
    } catch (const swf::ESWFError& e) {
        // With a name, the error quotes it and says the progressive picture could not be
        // converted.
        EXPECT_EQ(std::string(e.what()).rfind(
                      "JPEG image \"damaged.jpg\": cannot convert the progressive picture (", 0),
                  0u)
            << e.what();
    }
}

TEST(JPEGInfo, RecodeRefusesPicturesOverTheLimit) {
    const Bytes progressive = Encode(3, true);
    try {
        (void)flash::RecodeProgressiveJPEG(progressive, "big.jpg", Width * Height * 3 - 1);
        ADD_FAILURE() << "accepted";
    } catch (const swf::ESWFError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("JPEG image \"big.jpg\": the picture size 37 x 21 "
                                              "is too large",
                                              0),
                  0u)
            << e.what();
    }
    // A limit equal to the decoded size is accepted.
    EXPECT_TRUE(flash::RecodeProgressiveJPEG(progressive, "big.jpg", Width * Height * 3));
}

} // namespace
