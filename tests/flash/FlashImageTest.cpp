/*
 * Exercises TFlashImage inside a TFlashMovie: images come from JPEG or BMP files, BMP buffers or
 * raw data, the movie is saved with MakeStream and SaveToStream, and the SWF is read back with
 * swf::ReadSWFFile to check tag codes and bodies. JPEG files are copied byte for byte when the
 * movie is written, or recoded in memory when progressive; BMPs go through TBMPReader into the
 * lossless layout, which the image keeps as LosslessData after the first save. Refused input
 * throws swf::ESWFError and leaves the image and the movie as they were. A last test, skipped
 * without ffmpeg, has an outside decoder read the written bitmaps.
 */
#include "flash/FlashImage.h"

#include "BMPFixture.h"
#include "JPEGFixture.h"
#include "flash/FlashMovie.h"
#include "flash/JPEGInfo.h"
#include "swf/SWFBitmaps.h"
#include "swf/SWFError.h"
#include "swf/SWFFile.h"
#include "swf/SWFTagFactory.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace flash {
namespace {

using namespace bmpfixture;
using jpegfixture::EncodeJPEG;
using TDataKind = TFlashImage::TDataKind;

// Tag codes expected in the written movies; End closes the tag list.
constexpr uint16_t End = 0, DefineBitsLossless = 20, DefineBitsJPEG2 = 21, DefineBitsLossless2 = 36;
// Every DefineBitsJPEG2 body written here holds these bytes after the two-byte character id, ahead
// of the JPEG data.
const Bytes JPEGPrefix = {0xFF, 0xD9, 0xFF, 0xD8};

// Each test starts from this movie in pixel units, version 6, with compression on.
std::unique_ptr<TFlashMovie> PixelMovie() {
    auto movie = std::make_unique<TFlashMovie>(0, 0, 480 * 20, 360 * 20, 30, false);
    movie->SetPixelUnits(true);
    movie->SetVersion(6);
    movie->SetCompressed(true);
    return movie;
}

// MakeStream builds the tags and must run before SaveToStream; it is also where file-backed JPEG
// images read their file.
Bytes Saved(TFlashMovie& movie) {
    movie.MakeStream();
    swf::TMemoryStream out;
    movie.SaveToStream(out);
    return out.Data;
}

swf::TSWFFile Written(TFlashMovie& movie) {
    return swf::ReadSWFFile(Saved(movie));
}

std::vector<uint16_t> Codes(const swf::TSWFFile& file) {
    std::vector<uint16_t> codes;
    for (const auto& tag : file.Tags)
        codes.push_back(tag.Code);
    return codes;
}

// Copies the bytes of one tag's body so tests can compare them.
Bytes Body(const swf::TSWFFile& file, size_t index) {
    const auto body = file.Body(file.Tags.at(index));
    return Bytes(body.begin(), body.end());
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The lossless tag of a movie holding one image, read back.
std::unique_ptr<swf::TSWFDefineBitsLossless> LosslessTag(const swf::TSWFFile& file) {
    // ReadTagObject returns an owning pointer; ownership is released only once the cast has
    // succeeded, and a failed cast leaves the object to be deleted.
    auto object = swf::ReadTagObject(file, file.Tags.at(0));
    auto* tag = dynamic_cast<swf::TSWFDefineBitsLossless*>(object.get());
    if (!tag) {
        ADD_FAILURE() << "tag " << file.Tags.at(0).Code << " is not a lossless bitmap";
        return nullptr;
    }
    object.release();
    return std::unique_ptr<swf::TSWFDefineBitsLossless>(tag);
}

// A smooth RGB picture, so that JPEG keeps it close.
Bytes Gradient(int width, int height) {
    // Channels stay within a byte for widths and heights up to 25: at 16, red runs 40 to 160,
    // green 200 down to 80.
    Bytes rgb;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            rgb.insert(rgb.end(),
                       {uint8_t(40 + x * 8), uint8_t(200 - y * 8), uint8_t(100 + x * 4)});
    }
    return rgb;
}

// A temporary folder of files per test.
class FlashImageTest : public ::testing::Test {
protected:
    // The process id and test name give every test its own directory, so files never leak between
    // tests.
    void SetUp() override {
        Dir = std::filesystem::temp_directory_path() /
              ("parvane-image-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(Dir);
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }

    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is loaded.
    std::string Write(const std::string& name, const Bytes& data) const {
        const std::string path = (Dir / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        return path;
    }

    std::filesystem::path Dir;
};

// One 24-bit pixel per entry, B, G, R as BMP files store them.
TBMPFile OneRow24(const Bytes& bgr) {
    TBMPFile f;
    // Three bytes per pixel, one row; Height keeps the fixture's value.
    f.Width = int32_t(bgr.size() / 3);
    f.Pixels = Rows({bgr}, StrideOf(f.Width, 24));
    return f;
}

TEST_F(FlashImageTest, JPEGFilesAreReferencedOrRecoded) {
    const Bytes baseline = EncodeJPEG(Gradient(5, 3), 5, 3, false);
    const Bytes progressive = EncodeJPEG(Gradient(7, 5), 7, 5, true);
    const Bytes notJPEG = {'n', 'o', 't', ' ', 'a', ' ', 'J', 'P', 'E', 'G'};
    struct Case {
        const char* Name;
        const Bytes& File;
        bool ConvertProgressive;
        TDataKind Kind;
        uint16_t Width;
        uint16_t Height;
    };
    // A baseline file is kept and its size read from its header; a progressive one is decoded and
    // recoded into memory; with conversion off, or when no size is found, the file is still kept
    // and the size reads 0 × 0.
    const Case cases[] = {
        {"baseline", baseline, true, TDataKind::JPEGFile, 5, 3},
        {"progressive", progressive, true, TDataKind::JPEGMemory, 7, 5},
        {"progressive kept", progressive, false, TDataKind::JPEGFile, 0, 0},
        {"no size found", notJPEG, true, TDataKind::JPEGFile, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case rewrites the same path, so the movie reads the current case's bytes.
        const std::string path = Write("photo.jpg", c.File);
        auto movie = PixelMovie();
        TFlashImage& image = movie->AddImage();
        image.ConvertProgressive = c.ConvertProgressive;
        image.LoadFromFile(path);
        EXPECT_TRUE(image.IsJPEG());
        EXPECT_FALSE(image.HasAlpha());
        EXPECT_EQ(image.MinVersion(), 2);
        EXPECT_EQ(image.FileName(), path);
        EXPECT_EQ(image.DataKind(), c.Kind);
        EXPECT_EQ(image.Width(), c.Width);
        EXPECT_EQ(image.Height(), c.Height);

        const swf::TSWFFile file = Written(*movie);
        ASSERT_EQ(Codes(file), (std::vector<uint16_t>{DefineBitsJPEG2, End}));
        const Bytes body = Body(file, 0);
        ASSERT_GT(body.size(), 2 + JPEGPrefix.size());
        // Body layout: character id 1 as two little-endian bytes, the prefix, then the JPEG data.
        EXPECT_EQ(Bytes(body.begin(), body.begin() + 6), Concat({{0x01, 0x00}, JPEGPrefix}));
        const Bytes jpeg(body.begin() + 6, body.end());
        if (c.Kind == TDataKind::JPEGFile) {
            EXPECT_EQ(jpeg, c.File);
        } else {
            // A baseline picture of the decoded size, at the recoding quality.
            EXPECT_NE(jpeg, c.File);
            // The recoded picture must be baseline and keep the decoded size.
            const TJPEGSize size = ScanJPEGHeader(jpeg);
            EXPECT_EQ(size.Width, c.Width);
            EXPECT_EQ(size.Height, c.Height);
            EXPECT_FALSE(IsProgressiveJPEG(jpeg));
        }
    }
}

TEST_F(FlashImageTest, JPEGFileIsReadWhenTheMovieIsWritten) {
    const std::string path = Write("photo.jpg", EncodeJPEG(Gradient(5, 3), 5, 3, false));
    auto movie = PixelMovie();
    movie->AddImage(path);
    // A lower quality gives different bytes, showing the written movie takes the file as it is at
    // save time.
    const Bytes replaced = EncodeJPEG(Gradient(5, 3), 5, 3, false, 30);
    Write("photo.jpg", replaced);
    const swf::TSWFFile file = Written(*movie);
    EXPECT_EQ(Body(file, 0), Concat({{0x01, 0x00}, JPEGPrefix, replaced}));

    // With the file gone, the next MakeStream must fail and name the path.
    std::filesystem::remove(path);
    try {
        movie->MakeStream();
        ADD_FAILURE() << "wrote a missing file";
    } catch (const swf::ESWFError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
}

TEST_F(FlashImageTest, DispatchesOnTheExtensionInAnyCase) {
    const Bytes jpeg = EncodeJPEG(Gradient(5, 3), 5, 3, false);
    const Bytes bmp = OneRow24({1, 2, 3, 4, 5, 6}).Build();
    struct Case {
        const char* Name;
        const Bytes& Data;
        bool IsJPEG;
    };
    // Dispatch ignores the case of the extension.
    for (const Case& c : {Case{"a.jpg", jpeg, true}, Case{"b.JPG", jpeg, true},
                          Case{"c.JpEg", jpeg, true}, Case{"d.Bmp", bmp, false}}) {
        SCOPED_TRACE(c.Name);
        auto movie = PixelMovie();
        const std::string path = Write(c.Name, c.Data);
        TFlashImage& image = movie->AddImage(path);
        EXPECT_EQ(image.IsJPEG(), c.IsJPEG);
        EXPECT_EQ(image.FileName(), path);
        EXPECT_EQ(image.CharacterId(), 1);
        // The BMP is 6 bytes of BGR, so 2 pixels wide.
        EXPECT_EQ(image.Width(), c.IsJPEG ? 5 : 2);
    }

    // Other types are refused before anything is read; the image keeps what it had.
    const std::string bmpPath = Write("kept.bmp", bmp);
    struct Refused {
        std::string Name;
        const char* Message;
    };
    // The format named is the last extension in upper case: "f.tar.gif" gives GIF, and a name
    // whose last component has no dot gives an empty format even though a folder above ends in
    // .jpg.
    const Refused refused[] = {
        {"e.png", "Image format \"PNG\" not supported!"},
        {"f.tar.gif", "Image format \"GIF\" not supported!"},
        {"dir.jpg/noext", "Image format \"\" not supported!"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.Name);
        auto movie = PixelMovie();
        try {
            movie->AddImage((Dir / r.Name).string());
            ADD_FAILURE() << "accepted";
        } catch (const swf::ESWFError& e) {
            EXPECT_STREQ(e.what(), r.Message);
        }
        // A refused file adds nothing to the movie, and the next image still gets id 1.
        EXPECT_TRUE(movie->ObjectList().empty());
        EXPECT_EQ(movie->AddImage().CharacterId(), 1) << "the refused image took no id";

        TFlashImage& image = movie->AddImage(bmpPath);
        // Loading a refused type into an existing image throws and keeps its file name, kind and
        // size.
        EXPECT_THROW(image.LoadFromFile((Dir / r.Name).string()), swf::ESWFError);
        EXPECT_EQ(image.FileName(), bmpPath);
        EXPECT_EQ(image.DataKind(), TDataKind::Bitmap);
        EXPECT_EQ(image.Width(), 2);
    }

    // Files that cannot be read fail with their path, and the movie stays empty.
    for (const char* missing : {"missing.jpg", "missing.bmp"}) {
        SCOPED_TRACE(missing);
        auto movie = PixelMovie();
        const std::string path = (Dir / missing).string();
        try {
            movie->AddImage(path);
            ADD_FAILURE() << "accepted";
        } catch (const swf::ESWFError& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
        EXPECT_TRUE(movie->ObjectList().empty());
    }
}

// The written BMP cases: the expected bytes are the lossless layout, rows
// from the top.
struct LosslessCase {
    const char* Name;
    TBMPFile Bmp;
    // BitmapFormat, by contrast, is the value in the tag, which is 5 for both 24-bit and ARGB
    // images.
    uint8_t Format; // the image's: 1 is ARGB
    uint32_t RowWidth;
    uint16_t ColorCount;
    bool HasAlpha;
    uint8_t BitmapFormat;
    Bytes Inflated;
};

std::vector<LosslessCase> LosslessCases() {
    std::vector<LosslessCase> cases;
    {
        TBMPFile f;
        f.Width = 3;
        f.Height = 2;
        f.Pixels = Rows({{1, 2, 3, 4, 5, 6, 7, 8, 9}, {10, 11, 12, 13, 14, 15, 16, 17, 18}}, 12);
        // Rows come top first, each pixel as 0xFF then R, G, B, reversing the BMP's B, G, R: the
        // top pixel 10, 11, 12 becomes 0xFF, 12, 11, 10.
        cases.push_back(
            {"24-bit width 3", f, 5, 3, 0, false, 5, {0xFF, 12, 11, 10, 0xFF, 15, 14, 13,
                                                      0xFF, 18, 17, 16, 0xFF, 3,  2,  1,
                                                      0xFF, 6,  5,  4,  0xFF, 9,  8,  7}});
    }
    // GreyRamp entry i is R i/2, G 255-i, B i.
    const Bytes eightBit = {3, 248, 7, 100, 55, 200, 1, 1, 0, 0, 0, 1, 0, 0};
    {
        TBMPFile f;
        f.Width = 3;
        f.Height = 2;
        f.Bits = 8;
        f.Palette = GreyRamp(256);
        f.Pixels = Rows({{7, 200, 7}, {200, 200, 7}}, 4, 0xAA);
        // Expected bytes: two 3-byte entries, 7 as 3, 248, 7 and 200 as 100, 55, 200, then the top
        // row {200, 200, 7} as indices 1, 1, 0 and the bottom row {7, 200, 7} as 0, 1, 0, each
        // padded with 0 to 4 bytes.
        cases.push_back({"8-bit entries 7 and 200", f, 3, 4, 2, false, 3, eightBit});
        f.Compression = BIRLE8;
        // Runs 1×7, 1×200, 1×7, line end, 2×200, 1×7, end: the same two rows as the plain file.
        f.Pixels = {1, 7, 1, 200, 1, 7, 0, 0, 2, 200, 1, 7, 0, 1};
        cases.push_back({"RLE8 twin", f, 3, 4, 2, false, 3, eightBit});
    }
    {
        TBMPFile f;
        f.Width = 5;
        f.Bits = 4;
        f.Palette = GreyRamp(16);
        // Used entries 0, 3 and 9 become 0, 1, 2; entry 9 is R 4, G 246, B 9; pixels 9, 3, 9, 3, 0
        // become 2, 1, 2, 1, 0, padded to 8.
        f.Pixels = Rows({Pack({9, 3, 9, 3, 0}, 4)}, 4);
        cases.push_back({"4-bit width 5",
                         f,
                         3,
                         8,
                         3,
                         false,
                         3,
                         {0, 255, 0, 1, 252, 3, 4, 246, 9, 2, 1, 2, 1, 0, 0, 0, 0}});
    }
    {
        TBMPFile f;
        f.Width = 3;
        f.Bits = 16;
        // Little-endian values 0x7C00, 0x03E0 and 0x001F are pure red, green and blue; each is
        // written big-endian, and the padding is written as 0, not 0xAA.
        f.Pixels = {0x00, 0x7C, 0xE0, 0x03, 0x1F, 0x00, 0xAA, 0xAA};
        cases.push_back(
            {"16-bit 5-5-5", f, 4, 4, 0, false, 4, {0x7C, 0x00, 0x03, 0xE0, 0x00, 0x1F, 0, 0}});
        f.Compression = BIBITFIELDS;
        f.Masks = {0xF800, 0x07E0, 0x001F};
        // Full red and full 6-bit green map to full 5-bit values, 0x7C00 and 0x03E0; blue 16 stays
        // 0x0010.
        f.Pixels = {0x00, 0xF8, 0xE0, 0x07, 0x10, 0x00, 0xAA, 0xAA};
        cases.push_back({"16-bit 5-6-5 becomes 5-5-5",
                         f,
                         4,
                         4,
                         0,
                         false,
                         4,
                         {0x7C, 0x00, 0x03, 0xE0, 0x00, 0x10, 0, 0}});
    }
    {
        TBMPFile f;
        f.Width = 2;
        f.Bits = 32;
        f.Pixels = {10, 20, 30, 128, 40, 50, 60, 0};
        // Stored premultiplied, c * 128 / 255 rounded: R 30 (15.06) 15, G 20
        // (10.04) 10, B 10 (5.02) 5; alpha 0 is all zeros.
        cases.push_back({"32-bit with alpha", f, 1, 2, 0, true, 5, {128, 15, 10, 5, 0, 0, 0, 0}});
        // Every alpha byte 0 is read as no alpha at all, so the pixels come out opaque.
        f.Pixels = {10, 20, 30, 0, 40, 50, 60, 0};
        cases.push_back({"32-bit without alpha is opaque",
                         f,
                         5,
                         2,
                         0,
                         false,
                         5,
                         {0xFF, 30, 20, 10, 0xFF, 60, 50, 40}});
        f.HeaderSize = 108;
        f.Compression = BIBITFIELDS;
        // Reading each pixel as a little-endian word, red is the low byte: 30, 20, 10, 255 gives R
        // 30, G 20, B 10, A 255, and the second pixel, alpha 0, is all zeros.
        f.Masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
        f.Pixels = {30, 20, 10, 255, 60, 50, 40, 0};
        cases.push_back(
            {"32-bit R G B A masks", f, 1, 2, 0, true, 5, {255, 30, 20, 10, 0, 0, 0, 0}});
    }
    return cases;
}

TEST(FlashImage, BMPsBecomeLosslessData) {
    for (const LosslessCase& c : LosslessCases()) {
        SCOPED_TRACE(c.Name);
        auto movie = PixelMovie();
        TFlashImage& image = movie->AddImage();
        image.LoadFromBitmapStream(c.Bmp.Build());
        EXPECT_FALSE(image.IsJPEG());
        EXPECT_EQ(image.DataKind(), TDataKind::Bitmap);
        EXPECT_EQ(image.Width(), c.Bmp.Width);
        EXPECT_EQ(image.Height(), c.Bmp.Height);
        EXPECT_EQ(image.Format(), c.Format);
        EXPECT_EQ(image.RowWidth(), c.RowWidth);
        EXPECT_EQ(image.ColorCount(), c.ColorCount);
        EXPECT_EQ(image.HasAlpha(), c.HasAlpha);
        // Alpha needs DefineBitsLossless2 and so version 3.
        EXPECT_EQ(image.MinVersion(), c.HasAlpha ? 3 : 2);

        const Bytes first = Saved(*movie);
        const swf::TSWFFile file = swf::ReadSWFFile(first);
        ASSERT_EQ(Codes(file), (std::vector<uint16_t>{
                                   c.HasAlpha ? DefineBitsLossless2 : DefineBitsLossless, End}));
        auto tag = LosslessTag(file);
        ASSERT_TRUE(tag);
        EXPECT_EQ(tag->CharacterId, 1);
        EXPECT_EQ(tag->BitmapFormat, c.BitmapFormat);
        EXPECT_EQ(tag->BitmapWidth, c.Bmp.Width);
        EXPECT_EQ(tag->BitmapHeight, c.Bmp.Height);
        // The tag stores the colour count minus 1.
        EXPECT_EQ(tag->BitmapColorTableSize, c.ColorCount == 0 ? 0 : c.ColorCount - 1);
        EXPECT_EQ(tag->InflateData(), c.Inflated);

        // The pixels became finished data; writing again gives the same movie.
        EXPECT_EQ(image.DataKind(), TDataKind::LosslessData);
        EXPECT_EQ(Saved(*movie), first);
    }
}

TEST(FlashImage, RawDataIsWrittenUnchanged) {
    // These bytes are never inflated here; they must reach the tag unchanged.
    const Bytes data = {0x78, 0x9C, 1, 2, 3, 4, 5};
    struct Case {
        const char* Name;
        bool IsJPEG;
        uint32_t Width;
        uint32_t Height;
        uint8_t Format;
        uint16_t ColorCount;
        bool HasAlpha;
        uint16_t Code;
        Bytes Header; // after the character id
    };
    // Header after the id: format byte, width and height as little-endian 16-bit values (300 is
    // 0x2C, 0x01), and for colour-mapped data the colour count minus 1.
    const Case cases[] = {
        {"ARGB", false, 300, 2, 1, 0, true, DefineBitsLossless2, {5, 0x2C, 0x01, 2, 0}},
        {"colour-mapped",
         false,
         65535,
         1,
         3,
         2,
         false,
         DefineBitsLossless,
         {3, 0xFF, 0xFF, 1, 0, 1}},
        {"24-bit", false, 1, 65535, 5, 0, false, DefineBitsLossless, {5, 1, 0, 0xFF, 0xFF}},
        {"JPEG", true, 9, 8, 0, 0, false, DefineBitsJPEG2, JPEGPrefix},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto movie = PixelMovie();
        TFlashImage& image = movie->AddImage();
        // The BMP is loaded first so LoadRawData must replace it.
        image.LoadFromBitmapStream(OneRow24({1, 2, 3}).Build());
        image.LoadRawData(data, c.IsJPEG, c.Width, c.Height, c.Format, c.ColorCount, c.HasAlpha);
        EXPECT_EQ(image.IsJPEG(), c.IsJPEG);
        EXPECT_EQ(image.DataKind(), c.IsJPEG ? TDataKind::JPEGMemory : TDataKind::LosslessData);
        EXPECT_EQ(image.Width(), c.Width);
        EXPECT_EQ(image.Height(), c.Height);
        EXPECT_EQ(image.HasAlpha(), c.HasAlpha);
        EXPECT_EQ(image.ColorCount(), c.ColorCount);
        // Raw lossless data takes RowWidth from Width, with no padding applied.
        EXPECT_EQ(image.RowWidth(), c.IsJPEG ? 0 : c.Width);
        const swf::TSWFFile file = Written(*movie);
        ASSERT_EQ(Codes(file), (std::vector<uint16_t>{c.Code, End}));
        EXPECT_EQ(Body(file, 0), Concat({{0x01, 0x00}, c.Header, data}));
    }
}

TEST(FlashImage, RefusesWhatNoBitmapCharacterCanDescribe) {
    struct Case {
        const char* Name;
        bool IsJPEG;
        uint32_t Width;
        uint32_t Height;
        uint8_t Format;
        uint16_t ColorCount;
        bool HasAlpha;
        const char* Message;
    };
    const Case cases[] = {
        {"too wide", false, 65536, 1, 1, 0, true,
         "Lossless bitmap data: the picture size 65536 x 1 exceeds the largest bitmap of 65535 x "
         "65535 pixels"},
        {"too high JPEG", true, 1, 70000, 0, 0, false,
         "JPEG data: the picture size 1 x 70000 exceeds the largest bitmap of 65535 x 65535 "
         "pixels"},
        {"15-bit with alpha", false, 1, 1, 4, 0, true,
         "Lossless bitmap data: format 4 with alpha is not defined"},
        {"unknown format", false, 1, 1, 2, 0, false,
         "Lossless bitmap data: format 2 is not defined"},
        {"no colours", false, 1, 1, 3, 0, false,
         "Lossless bitmap data: 0 colour table entries, not 1 to 256"},
        {"too many colours", false, 1, 1, 3, 257, false,
         "Lossless bitmap data: 257 colour table entries, not 1 to 256"},
    };
    TFlashImage image;
    // A known state, width 7 and format 5, that each refused call must leave in place.
    image.LoadRawData(Bytes{1, 2, 3}, false, 7, 6, 5, 0, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            image.LoadRawData(Bytes{9}, c.IsJPEG, c.Width, c.Height, c.Format, c.ColorCount,
                              c.HasAlpha);
            ADD_FAILURE() << "accepted";
        } catch (const swf::ESWFError& e) {
            EXPECT_STREQ(e.what(), c.Message);
        }
        EXPECT_EQ(image.Width(), 7);
        EXPECT_EQ(image.Format(), 5);
    }

    // A BMP too wide for a bitmap character is refused, and the raw data loaded earlier stays.
    TBMPFile wide = OneRow24({1, 2, 3});
    wide.Width = 65536;
    try {
        image.LoadFromBitmapStream(wide.Build(), "wide.bmp");
        ADD_FAILURE() << "accepted";
    } catch (const swf::ESWFError& e) {
        EXPECT_NE(std::string(e.what()).find("exceeds the largest bitmap"), std::string::npos)
            << e.what();
    }
    EXPECT_EQ(image.DataKind(), TDataKind::LosslessData);
}

TEST(FlashImage, EmptyImageIsWrittenAsAnEmptyLosslessBitmap) {
    auto movie = PixelMovie();
    TFlashImage& image = movie->AddImage();
    EXPECT_EQ(image.DataKind(), TDataKind::None);
    // Progressive JPEGs are recoded unless this is turned off.
    EXPECT_TRUE(image.ConvertProgressive);
    EXPECT_EQ(image.MinVersion(), 2);
    const swf::TSWFFile file = Written(*movie);
    ASSERT_EQ(Codes(file), (std::vector<uint16_t>{DefineBitsLossless, End}));
    // Id, format 0, 0 x 0, then the zlib stream of nothing: header (its
    // level flags say "maximum"), an empty stored block, Adler-32 of nothing.
    EXPECT_EQ(Body(file, 0), (Bytes{0x01, 0x00, 0, 0, 0, 0, 0, 0x78, 0xDA, 0x01, 0x00, 0x00, 0xFF,
                                    0xFF, 0x00, 0x00, 0x00, 0x01}));
}

// The shell exits 0 only when it finds ffmpeg on the path.
bool HaveFFmpeg() {
    return std::system("command -v ffmpeg >/dev/null 2>&1") == 0;
}

// The first picture of a movie's video stream as RGBA rows, decoded by ffmpeg;
// empty when ffmpeg fails.
Bytes DecodeWithFFmpeg(const std::filesystem::path& movie, int stream) {
    // The output is written next to the movie, one file per stream number.
    const std::filesystem::path out =
        movie.parent_path() / (movie.stem().string() + "-" + std::to_string(stream) + ".rgba");
    // Single quotes keep paths with spaces whole; only the first frame of video stream `stream` is
    // decoded, as raw RGBA.
    const std::string command = "ffmpeg -nostdin -v error -i '" + movie.string() +
                                "' -map 0:v:" + std::to_string(stream) +
                                " -frames:v 1 -f rawvideo -pix_fmt rgba -y '" + out.string() + "'";
    if (std::system(command.c_str()) != 0)
        return {};
    std::ifstream in(out, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ffmpeg reads DefineBitsJPEG2 as one MJPEG stream and the lossless tags as
// one raw video stream whose size and pixel format the first lossless tag
// fixes; so each movie holds the JPEG and one lossless bitmap. Format 4 is
// left out: ffmpeg 5.1 reads its 16-bit pixels in host (little-endian) order,
// not the big-endian order of the format.
TEST_F(FlashImageTest, FFmpegDecodesTheWrittenBitmaps) {
    if (!HaveFFmpeg())
        GTEST_SKIP() << "ffmpeg is not installed";
    constexpr int Side = 16;
    // JPEG keeps a smooth picture this close at quality 95.
    constexpr int JPEGTolerance = 12;
    constexpr uint8_t Opaque = 0xFF;
    const Bytes rgb = Gradient(Side, Side);
    const std::string jpegPath = Write("photo.jpg", EncodeJPEG(rgb, Side, Side, false, 95));

    struct Picture {
        const char* Name;
        Bytes Bmp;
        Bytes Rgba; // rows from the top
    };
    std::vector<Picture> pictures;
    {
        TBMPFile f;
        // ffmpeg reads colour-mapped rows without their padding to 4 bytes,
        // so the width needs none.
        f.Width = 4;
        f.Height = 2;
        f.Bits = 8;
        f.Compression = BIRLE8;
        f.Palette = GreyRamp(256);
        // Runs 7, 200, 7, 200 fill the bottom row, line end, then 2×200 and 2×7 the top row; the
        // expected RGBA lists the top row first.
        f.Pixels = {1, 7, 1, 200, 1, 7, 1, 200, 0, 0, 2, 200, 2, 7, 0, 1};
        // GreyRamp entry i is R i/2, G 255-i, B i.
        const Bytes e7 = {3, 248, 7, Opaque};
        const Bytes e200 = {100, 55, 200, Opaque};
        pictures.push_back({"rle8", f.Build(), Concat({e200, e200, e7, e7, e7, e200, e7, e200})});
    }
    {
        TBMPFile f;
        f.Width = 2;
        f.Height = 2;
        f.Bits = 32;
        f.Pixels = {10, 20, 30, 255, 40, 50, 60, 0, 70, 80, 90, 128, 100, 110, 120, 1};
        // ffmpeg hands on the stored colours as they are, premultiplied:
        // c * a / 255 rounded, so R 90 at alpha 128 (45.2) is 45, G 80 (40.2)
        // 40, B 70 (35.1) 35, and at alpha 1 every colour rounds to 0.
        pictures.push_back(
            {"argb", f.Build(), {45, 40, 35, 128, 0, 0, 0, 1, 30, 20, 10, 255, 0, 0, 0, 0}});
    }

    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.Name);
        auto movie = PixelMovie();
        // ffmpeg 5.1 finds no tags in a compressed movie this small.
        movie->SetCompressed(false);
        // The JPEG is added first, so it becomes video stream 0 and the lossless bitmap stream 1.
        movie->AddImage(jpegPath);
        movie->AddImage().LoadFromBitmapStream(p.Bmp);
        // Showing a frame puts the bitmaps into a frame for ffmpeg to decode.
        movie->ShowFrame();
        movie->MakeStream();
        const std::filesystem::path path = Dir / (std::string(p.Name) + ".swf");
        movie->SaveToFile(path.string());

        // The lossless bitmap must come back exactly.
        EXPECT_EQ(DecodeWithFFmpeg(path, 1), p.Rgba);
        const Bytes jpeg = DecodeWithFFmpeg(path, 0);
        ASSERT_EQ(jpeg.size(), size_t(Side) * Side * 4);
        int worst = 0;
        // Tracks the worst colour difference over all pixels, while alpha must stay opaque.
        for (size_t i = 0; i < size_t(Side) * Side; ++i) {
            for (size_t c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(jpeg[i * 4 + c]) - int(rgb[i * 3 + c])));
            EXPECT_EQ(jpeg[i * 4 + 3], Opaque);
        }
        EXPECT_LE(worst, JPEGTolerance);
    }
}

} // namespace
} // namespace flash
