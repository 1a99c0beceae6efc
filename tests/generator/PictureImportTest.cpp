/*
 * Tests the picture import path from a file on disk to a Flash image. LoadPicture decodes a file
 * into a TPicture with its format, size, alpha and EXIF orientation. Import wraps LoadFlashImage,
 * which puts the picture into a movie's image either as JPEG bytes or as lossless ARGB data; the
 * movie is then written and parsed back so tests can check the exact bytes. Small writers build
 * GIF, BMP, EMF and WMF files byte by byte to control every pixel, and Qt saves the other formats
 * into each test's temporary folder. Further tests cover turning JPEGs upright, reducing JPEGs to
 * a slide's area, rendering metafiles through a helper process under limits, and the problems
 * PictureProblem reports.
 */
#include "generator/PictureImport.h"

#include "GuiApplication.h"
#include "ImageDiff.h"
#include "NoisyImage.h"
#include "PictureFixtures.h"
#include "flash/FlashImage.h"
#include "flash/FlashMovie.h"
#include "flash/JPEGInfo.h"
#include "generator/JPEGOrientation.h"
#include "generator/MetafileImport.h"
#include "model/ProgramFolders.h"
#include "swf/SWFBitmaps.h"
#include "swf/SWFError.h"
#include "swf/SWFFile.h"
#include "swf/SWFTagFactory.h"
#include "swf/Streams.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace generator {
namespace {

using namespace picturefixtures;
using TDataKind = flash::TFlashImage::TDataKind;

// Tag codes that WrittenJPEG and WrittenARGB look for in the written SWF.
constexpr uint16_t DefineBitsJPEG2 = 21;
constexpr uint16_t DefineBitsLossless2 = 36;
// WrittenJPEG expects these four bytes between the character id and the JPEG data, and strips
// them.
const Bytes JPEGPrefix = {0xFF, 0xD9, 0xFF, 0xD8};

// QRgb values with alpha in the top byte, so every one of these is fully opaque.
constexpr QRgb Red = 0xFFFF0000;
constexpr QRgb Green = 0xFF00FF00;
constexpr QRgb Blue = 0xFF0000FF;
constexpr QRgb Yellow = 0xFFFFFF00;
constexpr QRgb Black = 0xFF000000;
constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb Magenta = 0xFFFF00FF;
constexpr QRgb Cyan = 0xFF00FFFF;

// --- little writers ---------------------------------------------------------------

// A GIF89a with a four-colour table; pixels are indices, and index
// transparent is transparent. LZW codes stay 3 bits wide: a clear code
// precedes every second pixel, so the code table never grows past 6.
Bytes MakeGIF(uint16_t width, uint16_t height, const Bytes& pixels,
              const std::array<QRgb, 4>& palette, uint8_t transparent) {
    // Logical screen width and height follow the signature, little-endian.
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(out, width);
    Put16(out, height);
    out.insert(out.end(), {0x91, 0, 0}); // global table of 4 entries
    for (QRgb c : palette)
        out.insert(out.end(), {uint8_t(qRed(c)), uint8_t(qGreen(c)), uint8_t(qBlue(c))});
    // Graphic control extension: flag 0x01 turns transparency on, and the byte after the two delay
    // bytes names the transparent index.
    out.insert(out.end(), {0x21, 0xF9, 4, 0x01, 0, 0, transparent, 0});
    // Image descriptor at 0, 0 covering the whole picture; the trailing 0 means no local colour
    // table.
    out.push_back(0x2C);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, width);
    Put16(out, height);
    out.push_back(0);
    // A minimum code size of 2 makes the clear code 4 and the end code 5, with codes starting 3
    // bits wide.
    const uint8_t minCodeSize = 2;
    const uint32_t clear = 4, end = 5, codeBits = 3;
    Bytes lzw;
    uint32_t acc = 0, bits = 0;
    // Packs each code least significant bit first into acc and moves out whole bytes. Example:
    // clear (4) then index 1 leave acc = 4 | 1 << 3 = 12 with 6 bits pending.
    auto putCode = [&](uint32_t code) {
        acc |= code << bits;
        bits += codeBits;
        while (bits >= 8) {
            lzw.push_back(uint8_t(acc));
            acc >>= 8;
            bits -= 8;
        }
    };
    // Example: pixels 0, 1, 2, 3 are coded clear, 0, 1, clear, 2, 3, and then end.
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (i % 2 == 0)
            putCode(clear);
        putCode(pixels[i]);
    }
    putCode(end);
    // Flushes the last partial byte; its unused high bits are zero.
    if (bits > 0)
        lzw.push_back(uint8_t(acc));
    out.push_back(minCodeSize);
    // GIF image data goes in sub-blocks of at most 255 bytes, each preceded by its length.
    for (size_t at = 0; at < lzw.size(); at += 255) {
        const size_t n = std::min<size_t>(255, lzw.size() - at);
        out.push_back(uint8_t(n));
        out.insert(out.end(), lzw.begin() + long(at), lzw.begin() + long(at + n));
    }
    // A zero-length sub-block ends the image data, and 0x3B ends the file.
    out.insert(out.end(), {0, 0x3B});
    return out;
}

// An uncompressed 32-bit BMP (40-byte header, rows bottom-up) from
// straight ARGB pixels, alpha in the fourth byte.
Bytes MakeBMP32(const QImage& argb) {
    const uint32_t w = uint32_t(argb.width()), h = uint32_t(argb.height());
    // 14 bytes of file header and 40 of info header put the pixels at offset 54; 32-bit rows need
    // no padding.
    const uint32_t dataBytes = w * h * 4, offset = 14 + 40;
    Bytes out = {'B', 'M'};
    Put32(out, offset + dataBytes);
    Put32(out, 0);
    Put32(out, offset);
    // Info header size, width and a positive height, which makes the rows run bottom-up.
    for (uint32_t v : {40u, w, h})
        Put32(out, v);
    // One plane and 32 bits per pixel.
    Put16(out, 1);
    Put16(out, 32);
    // Compression 0 (none) and the pixel byte count, then resolution and palette counts left at 0.
    for (uint32_t v : {0u, dataBytes, 0u, 0u, 0u, 0u})
        Put32(out, v);
    // y runs from h - 1 down to 0, so the picture's bottom row is stored first.
    for (uint32_t y = h; y-- > 0;) {
        for (uint32_t x = 0; x < w; ++x) {
            const QRgb p = argb.pixel(int(x), int(y));
            // Stored as B, G, R, A, so the fourth byte carries the alpha that LoadPicture is
            // tested on.
            out.insert(out.end(), {uint8_t(qBlue(p)), uint8_t(qGreen(p)), uint8_t(qRed(p)),
                                   uint8_t(qAlpha(p))});
        }
    }
    return out;
}

// An EMF of size x size device units holding a rectangle filled with the
// colour value fill (0x00BBGGRR) and drawn without a pen.
Bytes MakeEMF(int32_t width, int32_t height, std::array<int32_t, 4> rect, uint32_t fill) {
    const uint32_t kHeaderBytes = 88;
    Bytes records;
    // Each record is its type, its size in bytes (8 plus 4 per parameter) and its parameters.
    auto record = [&](uint32_t type, std::initializer_list<uint32_t> params) {
        Put32(records, type);
        Put32(records, uint32_t(8 + 4 * params.size()));
        for (uint32_t p : params)
            Put32(records, p);
    };
    record(39, {1, 0 /*BS_SOLID*/, fill, 0}); // EMR_CREATEBRUSHINDIRECT
    record(37, {1});                          // EMR_SELECTOBJECT
    record(37, {0x80000008});                 // EMR_SELECTOBJECT NULL_PEN
    record(43, {uint32_t(rect[0]), uint32_t(rect[1]), uint32_t(rect[2]),
                uint32_t(rect[3])}); // EMR_RECTANGLE
    record(14, {0, 16, 20});         // EMR_EOF
    // The header plus the five records above.
    const uint32_t recordCount = 6;
    Bytes out;
    Put32(out, 1); // EMR_HEADER
    Put32(out, kHeaderBytes);
    for (int32_t v : {0, 0, width - 1, height - 1})
        Put32(out, uint32_t(v)); // bounds, inclusive
    for (int32_t v : {0, 0, width * 26, height * 26})
        Put32(out, uint32_t(v)); // frame in 0.01 mm
    Put32(out, 0x464D4520);
    Put32(out, 0x10000);
    // Size of the whole file in bytes.
    Put32(out, uint32_t(kHeaderBytes + records.size()));
    Put32(out, recordCount);
    Put16(out, 2); // handles
    Put16(out, 0);
    for (uint32_t v : {0u, 0u, 0u, 1024u, 768u, 271u, 203u})
        Put32(out, v);
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

// A placeable WMF of width x height units at 96 units to the inch with the
// same rectangle.
Bytes MakeWMF(int16_t width, int16_t height, std::array<int16_t, 4> rect, uint32_t fill) {
    Bytes records;
    // Record size in 16-bit words: 2 for the size and 1 for the function, plus one per parameter.
    auto record = [&](uint16_t function, std::initializer_list<uint16_t> params) {
        Put32(records, uint32_t(3 + params.size()));
        Put16(records, function);
        for (uint16_t p : params)
            Put16(records, p);
    };
    record(0x020B, {0, 0});                                       // META_SETWINDOWORG
    record(0x020C, {uint16_t(height), uint16_t(width)});          // META_SETWINDOWEXT
    // Brush style 0, then the 32-bit colour split into its low and high words.
    record(0x02FC, {0, uint16_t(fill), uint16_t(fill >> 16), 0}); // META_CREATEBRUSHINDIRECT
    record(0x012D, {0});                                          // META_SELECTOBJECT
    record(0x02FA, {5 /*PS_NULL*/, 0, 0, 0, 0});                  // META_CREATEPENINDIRECT
    // Selects object 1, the null pen just created.
    record(0x012D, {1});
    record(0x041B, {uint16_t(rect[3]), uint16_t(rect[2]), uint16_t(rect[1]),
                    uint16_t(rect[0])}); // META_RECTANGLE: bottom, right, top, left
    record(0x0000, {});                  // META_EOF
    Bytes out;
    Put32(out, 0x9AC6CDD7);
    // Handle 0, then a bounding box from 0, 0 to width, height, then the units per inch.
    for (uint16_t v :
         {uint16_t(0), uint16_t(0), uint16_t(0), uint16_t(width), uint16_t(height), uint16_t(96)})
        Put16(out, v);
    Put32(out, 0);
    uint16_t checksum = 0;
    // The checksum is the XOR of the ten 16-bit words before it.
    for (size_t i = 0; i < 20; i += 2)
        checksum ^= uint16_t(out[i] | out[i + 1] << 8);
    Put16(out, checksum);
    // Standard header of 9 words: type, header size, version, file size in words (header plus
    // records), 2 objects, a largest record of 8 words (the pen) and no parameters.
    const uint32_t headerWords = 9;
    Put16(out, 1);
    Put16(out, uint16_t(headerWords));
    Put16(out, 0x0300);
    Put32(out, uint32_t(headerWords + records.size() / 2));
    Put16(out, 2);
    Put32(out, 8);
    Put16(out, 0);
    out.insert(out.end(), records.begin(), records.end());
    return out;
}

// cols x rows blocks of side pixels, each of its own colour.
constexpr std::array<QRgb, 15> BlockColors = {
    Red,        Green,      Blue,       Yellow,     Magenta,    Cyan,       Black,     White,
    0xFF808080, 0xFF800000, 0xFF008000, 0xFF000080, 0xFF808000, 0xFF800080, 0xFF008080};

// The block at row r, column c takes BlockColors[r * cols + c], so cols * rows must stay within
// the 15 colours; 5 x 3 is the most used.
QImage Blocks(int cols, int rows, int side) {
    QImage image(cols * side, rows * side, QImage::Format_RGB32);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x)
                    image.setPixel(c * side + x, r * side + y, BlockColors[size_t(r * cols + c)]);
    return image;
}

// Whether two pictures agree at every block centre, within the JPEG's error.
::testing::AssertionResult SameBlocks(const QImage& actual, const QImage& expected, int side) {
    // Only block centres are compared, per colour channel, and alpha is ignored. JPEG blurs the
    // block edges, and the tolerance allows for its error in the centres.
    constexpr int Tolerance = 48;
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure()
               << "size " << actual.width() << "x" << actual.height() << ", expected "
               << expected.width() << "x" << expected.height();
    for (int y = side / 2; y < expected.height(); y += side) {
        for (int x = side / 2; x < expected.width(); x += side) {
            const QRgb a = actual.pixel(x, y), e = expected.pixel(x, y);
            if (std::abs(qRed(a) - qRed(e)) > Tolerance ||
                std::abs(qGreen(a) - qGreen(e)) > Tolerance ||
                std::abs(qBlue(a) - qBlue(e)) > Tolerance)
                return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                                     << std::hex << a << ", expected " << e;
        }
    }
    return ::testing::AssertionSuccess();
}

QImage DecodeJPEG(const Bytes& jpeg, bool applyOrientation) {
    // Wraps the bytes in a QBuffer so Qt decodes from memory; setAutoTransform decides whether the
    // EXIF orientation is applied.
    QByteArray data(reinterpret_cast<const char*>(jpeg.data()), qsizetype(jpeg.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(applyOrientation);
    return reader.read();
}

QImage DecodeAsStored(const Bytes& jpeg) {
    // The pixels as stored, with any orientation tag ignored, so a file turned upright can be
    // judged by its data alone.
    return DecodeJPEG(jpeg, false);
}

// --- movies ---------------------------------------------------------------------------

struct TImported {
    // Image points into Movie, which owns it, so the struct must keep Movie alive as long as Image
    // is used.
    std::unique_ptr<flash::TFlashMovie> Movie;
    flash::TFlashImage* Image = nullptr;
    bool Loaded = false;
    std::vector<TBuildWarning> Warnings;
};

// Makes a 480 x 360 movie in pixel units with one image and loads the stored path into it. The
// path is resolved against projectFileName, and warnings are collected.
TImported Import(const std::string& storedPath, const std::string& projectFileName = {}) {
    TImported out;
    out.Movie = std::make_unique<flash::TFlashMovie>(0, 0, 480 * 20, 360 * 20, 30, false);
    out.Movie->SetPixelUnits(true);
    out.Image = &out.Movie->AddImage();
    out.Loaded = LoadFlashImage(*out.Image, storedPath, projectFileName, &out.Warnings);
    return out;
}

swf::TSWFFile Written(flash::TFlashMovie& movie) {
    // Builds the stream, saves it to memory and parses it back, so the tests see the tags as a
    // reader would.
    movie.MakeStream();
    swf::TMemoryStream out;
    movie.SaveToStream(out);
    return swf::ReadSWFFile(out.Data);
}

// Returns the first tag with the code. A missing tag records a failure and gives null, which the
// callers turn into empty bytes.
const swf::TRawTag* FindTag(const swf::TSWFFile& file, uint16_t code) {
    for (const auto& tag : file.Tags)
        if (tag.Code == code)
            return &tag;
    ADD_FAILURE() << "no tag " << code;
    return nullptr;
}

// The A, R, G, B pixels of the movie's one lossless bitmap.
Bytes WrittenARGB(flash::TFlashMovie& movie) {
    // The decompressed data holds four bytes per pixel, row by row, in A, R, G, B order, as ARGBAt
    // reads them.
    const swf::TSWFFile file = Written(movie);
    const auto* tag = FindTag(file, DefineBitsLossless2);
    if (!tag)
        return {};
    auto object = swf::ReadTagObject(file, *tag);
    auto* lossless = dynamic_cast<swf::TSWFDefineBitsLossless*>(object.get());
    return lossless ? lossless->InflateData() : Bytes{};
}

// The JPEG bytes of the movie's one JPEG bitmap, after its FF D9 FF D8.
Bytes WrittenJPEG(flash::TFlashMovie& movie) {
    constexpr size_t CharacterIdBytes = 2;
    const swf::TSWFFile file = Written(movie);
    const auto* tag = FindTag(file, DefineBitsJPEG2);
    if (!tag)
        return {};
    // The tag body starts with the two-byte character id, then JPEGPrefix, then the JPEG itself.
    const auto body = file.Body(*tag);
    const Bytes all(body.begin() + long(CharacterIdBytes), body.end());
    EXPECT_TRUE(std::equal(JPEGPrefix.begin(), JPEGPrefix.end(), all.begin()));
    return Bytes(all.begin() + long(JPEGPrefix.size()), all.end());
}

std::array<uint8_t, 4> ARGBAt(const Bytes& argb, int width, int x, int y) {
    // Example: pixel (1, 0) in a picture 4 wide starts at byte 4. at() throws on a short buffer
    // instead of reading past it.
    const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 4;
    return {argb.at(at), argb.at(at + 1), argb.at(at + 2), argb.at(at + 3)};
}

// --- fixture ----------------------------------------------------------------------------

class PictureImportTest : public ::testing::Test {
protected:
    // Creates the application once for the suite, before any test saves or loads a picture.
    static void SetUpTestSuite() { EnsureGuiApplication(); }

    // Each test gets its own temporary folder, removed with the fixture, so file names can repeat
    // across tests.
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }

    std::string Path(const std::string& name) const {
        return Dir.filePath(QString::fromStdString(name)).toStdString();
    }
    // Returns the path, so cases can be written and listed in one expression.
    std::string Write(const std::string& name, const Bytes& data) const {
        QFile file(QString::fromStdString(Path(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(data.data()), qint64(data.size()));
        return Path(name);
    }
    std::string Save(const std::string& name, const QImage& image, const char* format) const {
        EXPECT_TRUE(image.save(QString::fromStdString(Path(name)), format)) << name;
        return Path(name);
    }
    // At the best quality, which is lossless where the format has it.
    std::string SaveLossless(const std::string& name, const QImage& image,
                             const char* format) const {
        constexpr int Best = 100;
        EXPECT_TRUE(image.save(QString::fromStdString(Path(name)), format, Best)) << name;
        return Path(name);
    }

    // The written movie holds a baseline JPEG, whatever the file was.
    void ExpectTurnedJPEGUpright(bool progressive);

    QTemporaryDir Dir;
};

// A 4 x 2 picture: opaque red, half-transparent green, transparent, opaque
// black; second row blue, white, yellow, magenta.
QImage AlphaPicture() {
    // The second pixel, 0x8000FF00, is green at alpha 128; the third is fully transparent.
    QImage image(4, 2, QImage::Format_ARGB32);
    const std::array<QRgb, 8> pixels = {Red,  0x8000FF00, 0x00000000, Black,
                                        Blue, White,      Yellow,     Magenta};
    for (int i = 0; i < 8; ++i)
        image.setPixel(i % 4, i / 4, pixels[size_t(i)]);
    return image;
}

TEST_F(PictureImportTest, EachFormatLoadsWithItsSizeAndTheAlphaOfItsDecoder) {
    const QImage alpha = AlphaPicture();
    // With index 2 transparent in the palette, the first row reads red, green, transparent, white.
    const Bytes gifPixels = {0, 1, 2, 3, 3, 2, 1, 0};
    const std::array<QRgb, 4> gifPalette = {Red, Green, Blue, White};

    struct TCase {
        std::string File;
        TPictureFormat Format;
        QSize Size;
        // alpha expected at (x, 0) for x = 0..3
        std::array<int, 4> Alpha;
        uint16_t Bits = 0;
    };
    // GIF has no partial alpha, so the half-transparent green is opaque. The 24-bit BMP and the
    // JPEG have no alpha at all. Only BMPs report BitsPerPixel, and the mixed-case JPEG extension
    // shows the extension is matched without regard to case.
    const std::vector<TCase> cases = {
        {Save("a.png", alpha, "PNG"), TPictureFormat::PNG, {4, 2}, {255, 128, 0, 255}},
        {Write("a.gif", MakeGIF(4, 2, gifPixels, gifPalette, 2)),
         TPictureFormat::GIF,
         {4, 2},
         {255, 255, 0, 255}},
        {Save("a.ico", alpha, "ICO"), TPictureFormat::ICO, {4, 2}, {255, 128, 0, 255}},
        {Write("a32.bmp", MakeBMP32(alpha)), TPictureFormat::BMP, {4, 2}, {255, 128, 0, 255}, 32},
        {Save("a24.bmp", alpha.convertToFormat(QImage::Format_RGB888), "BMP"),
         TPictureFormat::BMP,
         {4, 2},
         {255, 255, 255, 255},
         24},
        {Save("a.JPeG", Blocks(3, 2, 16), "JPEG"),
         TPictureFormat::JPEG,
         {48, 32},
         {255, 255, 255, 255}},
        {SaveLossless("a.webp", alpha, "WEBP"), TPictureFormat::WEBP, {4, 2}, {255, 128, 0, 255}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        EXPECT_EQ(PictureProblem(c.File), std::nullopt);
        TPicture picture;
        ASSERT_TRUE(LoadPicture(picture, c.File, {}));
        EXPECT_EQ(picture.Format, c.Format);
        EXPECT_EQ(picture.Image.size(), c.Size);
        EXPECT_EQ(picture.BitsPerPixel, c.Bits);
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(qAlpha(picture.Image.pixel(x, 0)), c.Alpha[size_t(x)]) << "x = " << x;
    }

    // A 32-bit BMP whose fourth bytes are all zero leaves them unused.
    QImage unused = alpha;
    // Alpha 0 in every pixel: the loader treats the fourth byte as unused and returns the pixels
    // opaque.
    unused.fill(0x00336699);
    TPicture picture;
    ASSERT_TRUE(LoadPicture(picture, Write("zero.bmp", MakeBMP32(unused)), {}));
    EXPECT_EQ(picture.Image.pixel(0, 0), 0xFF336699);
}

TEST_F(PictureImportTest, JPEGAndBitmapFilesGoInAsFilesOtherPicturesAsARGB) {
    const QImage alpha = AlphaPicture();
    struct TCase {
        std::string File;
        TDataKind Kind;
        bool HasAlpha;
    };
    // A JPEG stays a file and a 24-bit BMP stays a bitmap. Every picture with alpha, including the
    // 32-bit BMP, becomes LosslessARGB32 data. The 2 x 1 GIF has index 1 transparent.
    const std::vector<TCase> cases = {
        {Save("p.jpg", Blocks(3, 2, 16), "JPEG"), TDataKind::JPEGFile, false},
        {Save("p24.bmp", alpha.convertToFormat(QImage::Format_RGB888), "BMP"), TDataKind::Bitmap,
         false},
        {Save("p.png", alpha, "PNG"), TDataKind::LosslessData, true},
        {Write("p.gif", MakeGIF(2, 1, {0, 1}, {Red, Blue, Black, Black}, 1)),
         TDataKind::LosslessData, true},
        {Save("p.ico", alpha, "ICO"), TDataKind::LosslessData, true},
        {Write("p32.bmp", MakeBMP32(alpha)), TDataKind::LosslessData, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        TImported imported = Import(c.File);
        ASSERT_TRUE(imported.Loaded);
        EXPECT_TRUE(imported.Warnings.empty());
        EXPECT_EQ(imported.Image->DataKind(), c.Kind);
        EXPECT_EQ(imported.Image->HasAlpha(), c.HasAlpha);
        if (c.Kind == TDataKind::LosslessData) {
            EXPECT_EQ(imported.Image->Format(), flash::LosslessARGB32);
        }
    }
}

TEST_F(PictureImportTest, AJPEGFileIsWrittenAsItsOwnBytes) {
    const std::string file = Save("photo.jpg", Blocks(3, 2, 16), "JPEG");
    TImported imported = Import(file);
    ASSERT_TRUE(imported.Loaded);
    EXPECT_EQ(imported.Image->Width(), 48);
    EXPECT_EQ(imported.Image->Height(), 32);
    QFile in(QString::fromStdString(file));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray original = in.readAll();
    // The JPEG is written without re-encoding, so the tag holds exactly the file's bytes.
    EXPECT_EQ(WrittenJPEG(*imported.Movie), Bytes(original.begin(), original.end()));
}

TEST_F(PictureImportTest, ARGBDataKeepsAlphaAndClearsTransparentPixels) {
    // PNG keeps partial alpha, stored premultiplied (green 255 at alpha 128 is
    // 128); a transparent pixel is four zeros; opaque black stays opaque black.
    TImported png = Import(Save("alpha.png", AlphaPicture(), "PNG"));
    ASSERT_TRUE(png.Loaded);
    const Bytes argb = WrittenARGB(*png.Movie);
    using A = std::array<uint8_t, 4>;
    EXPECT_EQ(ARGBAt(argb, 4, 0, 0), (A{255, 255, 0, 0}));
    EXPECT_EQ(ARGBAt(argb, 4, 1, 0), (A{128, 0, 128, 0}));
    EXPECT_EQ(ARGBAt(argb, 4, 2, 0), (A{0, 0, 0, 0}));
    EXPECT_EQ(ARGBAt(argb, 4, 3, 0), (A{255, 0, 0, 0}));
    EXPECT_EQ(ARGBAt(argb, 4, 3, 1), (A{255, 255, 0, 255}));

    // GIF: alpha 0 exactly on the transparent index.
    TImported gif =
        Import(Write("t.gif", MakeGIF(4, 1, {0, 1, 2, 1}, {Red, Blue, Green, White}, 1)));
    ASSERT_TRUE(gif.Loaded);
    const Bytes gifARGB = WrittenARGB(*gif.Movie);
    EXPECT_EQ(ARGBAt(gifARGB, 4, 0, 0), (A{255, 255, 0, 0}));
    EXPECT_EQ(ARGBAt(gifARGB, 4, 1, 0), (A{0, 0, 0, 0}));
    EXPECT_EQ(ARGBAt(gifARGB, 4, 2, 0), (A{255, 0, 255, 0}));
    EXPECT_EQ(ARGBAt(gifARGB, 4, 3, 0), (A{0, 0, 0, 0}));
}

TEST_F(PictureImportTest, GraphicToAlphaPngGivesStraightAlpha) {
    // A null image and one of zero width both give a null result.
    EXPECT_TRUE(GraphicToAlphaPng(QImage()).isNull());
    EXPECT_TRUE(GraphicToAlphaPng(QImage(0, 5, QImage::Format_RGB32)).isNull());

    QImage opaque(2, 1, QImage::Format_RGB32);
    opaque.fill(0xFF102030);
    const QImage fromOpaque = GraphicToAlphaPng(opaque);
    EXPECT_EQ(fromOpaque.format(), QImage::Format_ARGB32);
    EXPECT_EQ(fromOpaque.pixel(1, 0), 0xFF102030);

    // A premultiplied pixel must come back as straight colour; the rounding of premultiplying
    // allows a difference of up to 2.
    QImage premultiplied(1, 1, QImage::Format_ARGB32_Premultiplied);
    premultiplied.fill(QColor(200, 100, 50, 128));
    const QRgb straight = GraphicToAlphaPng(premultiplied).pixel(0, 0);
    EXPECT_EQ(qAlpha(straight), 128);
    EXPECT_NEAR(qRed(straight), 200, 2);
    EXPECT_NEAR(qGreen(straight), 100, 2);

    flash::TFlashImage image;
    // Fails on a null image and leaves the target without data.
    EXPECT_FALSE(GraphicToFlashImage(QImage(), image));
    EXPECT_EQ(image.DataKind(), TDataKind::None);
}

TEST_F(PictureImportTest, KeyedBitmapMakesExactlyTheKeyColourTransparent) {
    QImage bitmap(3, 1, QImage::Format_RGB32);
    bitmap.setPixel(0, 0, Magenta);
    bitmap.setPixel(1, 0, 0xFFFE00FF); // one step off the key
    bitmap.setPixel(2, 0, Black);
    flash::TFlashMovie movie(0, 0, 480 * 20, 360 * 20, 30, false);
    flash::TFlashImage& image = movie.AddImage();
    ASSERT_TRUE(KeyedBitmapToFlashImage(bitmap, image, model::ColorMagenta));
    EXPECT_TRUE(image.HasAlpha());
    const Bytes argb = WrittenARGB(movie);
    using A = std::array<uint8_t, 4>;
    // Only the exact key turns fully transparent, as four zero bytes; the colour one red step off
    // keeps full alpha.
    EXPECT_EQ(ARGBAt(argb, 3, 0, 0), (A{0, 0, 0, 0}));
    EXPECT_EQ(ARGBAt(argb, 3, 1, 0), (A{255, 254, 0, 255}));
    EXPECT_EQ(ARGBAt(argb, 3, 2, 0), (A{255, 0, 0, 0}));

    flash::TFlashImage empty;
    EXPECT_FALSE(KeyedBitmapToFlashImage(QImage(), empty, model::ColorMagenta));
}

// --- JPEG orientation -------------------------------------------------------------------

// The picture as a viewer shows a file stored with orientation 6: turned a
// quarter clockwise.
QImage TurnedClockwise(const QImage& stored) {
    // Output pixel (x, y) takes stored (y, h - 1 - x), so the stored bottom-left becomes the
    // top-left and width and height swap.
    QImage out(stored.height(), stored.width(), stored.format());
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.setPixel(x, y, stored.pixel(y, stored.height() - 1 - x));
    return out;
}

TEST_F(PictureImportTest, AJPEGStoredTurnedComesInUpright) {
    // Runs the same checks for both a baseline and a progressive encode.
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        ExpectTurnedJPEGUpright(progressive);
    }
}

void PictureImportTest::ExpectTurnedJPEGUpright(bool progressive) {
    const QImage stored = Blocks(3, 2, 16);
    const Bytes jpeg = EncodeJPEG(stored, progressive);
    // Guards that the fixture encoder produced the requested kind before the import is judged.
    ASSERT_EQ(flash::IsProgressiveJPEG(jpeg), progressive);
    const std::string file = Write("turned.jpg", WithExif(jpeg, ExifSegment(6, true)));
    const QImage upright = TurnedClockwise(stored);

    TPicture picture;
    ASSERT_TRUE(LoadPicture(picture, file, {}));
    // LoadPicture reports the tag's value but returns the pixels already turned.
    EXPECT_EQ(picture.Orientation, 6);
    EXPECT_TRUE(SameBlocks(picture.Image, upright, 16));

    TImported imported = Import(file);
    ASSERT_TRUE(imported.Loaded);
    // The import re-encodes into memory with the sides swapped (48 x 32 stored, 32 x 48 upright).
    // The written JPEG's orientation reads upright, and its stored pixels already show the turned
    // picture.
    EXPECT_TRUE(imported.Image->IsJPEG());
    EXPECT_EQ(imported.Image->DataKind(), TDataKind::JPEGMemory);
    EXPECT_EQ(imported.Image->Width(), 32);
    EXPECT_EQ(imported.Image->Height(), 48);
    const Bytes written = WrittenJPEG(*imported.Movie);
    EXPECT_EQ(ReadExifOrientation(written).Value, OrientationUpright);
    EXPECT_TRUE(SameBlocks(DecodeAsStored(written), upright, 16));
}

TEST_F(PictureImportTest, EveryOrientationTurnsAsTheDecoderShowsIt) {
    struct TCase {
        QImage Stored;
        int Side;
        bool Lossless; // whole MCU blocks turn without decoding
    };
    const std::vector<TCase> cases = {{Blocks(3, 2, 16), 16, true}, {Blocks(5, 3, 8), 8, false}};
    for (const TCase& c : cases) {
        // Every orientation from 2 to OrientationLast, in both little-endian (II) and big-endian
        // (MM) EXIF, with Qt's own oriented decode as the reference.
        for (uint16_t value = 2; value <= OrientationLast; ++value) {
            for (bool bigEndian : {false, true}) {
                SCOPED_TRACE(::testing::Message()
                             << c.Stored.width() << "x" << c.Stored.height() << " orientation "
                             << value << (bigEndian ? " MM" : " II"));
                const Bytes jpeg = WithExif(EncodeJPEG(c.Stored), ExifSegment(value, bigEndian));
                const TExifOrientation orientation = ReadExifOrientation(jpeg);
                ASSERT_EQ(orientation.Value, value);
                // Qt's reader applies the orientation on its own.
                const QImage shown = DecodeJPEG(jpeg, true);
                // SwapsSides must agree with whether Qt's shown picture swapped width and height.
                EXPECT_EQ(SwapsSides(value),
                          shown.width() == c.Stored.height() && shown.width() != c.Stored.width());
                // The callback hands UprightJPEG the shown picture on request; "test" is the name
                // it is given.
                const TUprightJPEG upright = UprightJPEG(
                    jpeg, orientation, [&] { return shown; }, "test");
                // Only the transpose keeps every block whole whatever the size.
                EXPECT_EQ(upright.Lossless, c.Lossless || value == 5);
                EXPECT_EQ(ReadExifOrientation(upright.Data).Value, OrientationUpright);
                EXPECT_TRUE(SameBlocks(DecodeAsStored(upright.Data), shown, c.Side));
            }
        }
    }
}

TEST_F(PictureImportTest, UnreadableExifDataMeansUpright) {
    const Bytes jpeg = EncodeJPEG(Blocks(1, 1, 8));
    Bytes wrongType = ExifSegment(6, false);
    // Skips the marker and length (2 + 2), the Exif header (6), the TIFF header (8), the entry
    // count (2) and the tag (2), reaching the type field of the first entry.
    wrongType[2 + 2 + 6 + 8 + 2 + 2] = 4; // LONG, not SHORT
    Bytes truncated = ExifSegment(6, false);
    truncated.resize(truncated.size() - 10);
    // The segment length (big-endian, excluding the marker) is rewritten to the shortened size, so
    // only the IFD inside is cut short.
    truncated[2] = 0;
    truncated[3] = uint8_t(truncated.size() - 2);
    Bytes lengthPastEnd = ExifSegment(6, true);
    // A high length byte of 0xFF makes the segment claim more bytes than the file holds.
    lengthPastEnd[2] = 0xFF;

    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"no EXIF", jpeg},
        {"value 9", WithExif(jpeg, ExifSegment(9, true))},
        {"value 0", WithExif(jpeg, ExifSegment(0, false))},
        {"type LONG", WithExif(jpeg, wrongType)},
        {"IFD cut short", WithExif(jpeg, truncated)},
        {"segment longer than the file", WithExif(jpeg, lengthPastEnd)},
        {"not a JPEG", Bytes{'G', 'I', 'F', '8'}},
        {"empty", Bytes{}},
    };
    for (const auto& [name, data] : cases)
        EXPECT_EQ(ReadExifOrientation(data).Value, OrientationUpright) << name;
}

// --- pictures reduced to their slide ----------------------------------------------------------

// A photo with fine detail: cells of 8 pixels lighter and darker over a
// photo-like picture, which a too coarse decode or a blocky resample loses.
QImage DetailedPhoto(int width, int height) {
    // Adds plus or minus 40 in an 8-pixel checker pattern over PhotoLike, clamped to 0..255.
    constexpr int Cell = 8;
    constexpr int Step = 40;
    QImage image = PhotoLike(width, height);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int shift = (x / Cell + y / Cell) % 2 == 0 ? Step : -Step;
            auto at = [shift](int v) { return std::clamp(v + shift, 0, 255); };
            line[x] = qRgb(at(qRed(line[x])), at(qGreen(line[x])), at(qBlue(line[x])));
        }
    }
    return image;
}

// Whatever DCT scale the decode takes and however the file is turned, the
// reduced picture is the upright picture smoothly reduced to the size its
// slide shows it at, as a JPEG; every case reuses the thread's decode memory
// at another size.
TEST_F(PictureImportTest, AReducedJPEGIsTheWholePictureSmoothlyReduced) {
    // Above the JPEG's error at quality 90 (about 3); a decode one scale too
    // coarse or a nearest-pixel resample of the cells differs by 7 to 30.
    constexpr double MaxMeanDifference = 5;
    const QImage stored = DetailedPhoto(640, 480);
    struct TCase {
        uint16_t Orientation;
        TFitArea Area;
        TPictureSize Reduced;
    };
    using model::TImageStyle;
    // From 640 x 480: 400 x 400 gives 400 x 300, and 150 x 150 gives 150 x 112.5, truncated to
    // 112. Even Stretch keeps the aspect ratio within its area (70 x 50 gives 66 x 50).
    // Orientation 6 first turns the picture to 480 x 640, so 300 x 300 gives 225 x 300.
    const std::vector<TCase> cases = {
        {1, {TImageStyle::FitSize, 400, 400}, {400, 300}},    // the whole decode
        {1, {TImageStyle::FitSize, 300, 300}, {300, 225}},    // 1/2
        {1, {TImageStyle::EnlargeFit, 150, 150}, {150, 112}}, // 1/4
        {1, {TImageStyle::Stretch, 70, 50}, {66, 50}},        // 1/8
        {6, {TImageStyle::FitSize, 300, 300}, {225, 300}},
        {8, {TImageStyle::Stretch, 300, 150}, {112, 150}},
        {3, {TImageStyle::FitSize, 150, 150}, {150, 112}},
        {5, {TImageStyle::FitSize, 400, 400}, {300, 400}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "orientation " << c.Orientation << " to "
                                          << c.Reduced.Width << "x" << c.Reduced.Height);
        // Even orientations get big-endian EXIF and odd ones little-endian, so both byte orders
        // are exercised.
        const Bytes file = c.Orientation == OrientationUpright
                               ? EncodeJPEG(stored, false, 95)
                               : WithExif(EncodeJPEG(stored, false, 95),
                                          ExifSegment(c.Orientation, c.Orientation % 2 == 0));
        const std::string path = Write("photo.jpg", file);
        const TPreparedImage prepared = PrepareFlashImage(path, "", c.Area);
        EXPECT_TRUE(prepared.Warnings.empty());
        ASSERT_EQ(prepared.Kind, TPreparedImage::TKind::JPEGData);
        EXPECT_EQ((TPictureSize{prepared.Width, prepared.Height}), c.Reduced);
        EXPECT_EQ(ReadExifOrientation(prepared.Data).Value, OrientationUpright);

        // The reference is the upright picture smoothly scaled by Qt to the same size.
        const QImage reference = TurnUpright(stored, c.Orientation)
                                     .scaled(c.Reduced.Width, c.Reduced.Height,
                                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        const QImage reduced = DecodeAsStored(prepared.Data);
        ASSERT_EQ(reduced.size(), reference.size());
        EXPECT_LE(difftest::MeanDifference(reduced, reference).Largest(), MaxMeanDifference);
    }
}

// --- metafiles ----------------------------------------------------------------------------

TEST_F(PictureImportTest, MetafilesAreDrawnThroughTheHelperWithTransparentSurroundings) {
    // A red rectangle from 10, 10 to 30, 20 on a 40 x 30 frame.
    constexpr uint32_t RedValue = 0x0000FF; // 0x00BBGGRR
    const std::vector<std::string> files = {
        Write("rect.emf", MakeEMF(40, 30, {10, 10, 30, 20}, RedValue)),
        Write("rect.wmf", MakeWMF(40, 30, {10, 10, 30, 20}, RedValue)),
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        TPicture picture;
        std::vector<TBuildWarning> warnings;
        ASSERT_TRUE(LoadPicture(picture, file, {}, &warnings))
            << (warnings.empty() ? "" : warnings[0].Message);
        // The converters round the frame differently; it is about 40 x 30.
        EXPECT_NEAR(picture.Image.width(), 40, 1);
        EXPECT_NEAR(picture.Image.height(), 30, 1);
        // The centre of the rectangle is opaque red, and points outside the rectangle, near the
        // corners, are transparent.
        EXPECT_EQ(picture.Image.pixel(20, 15), Red);
        EXPECT_EQ(qAlpha(picture.Image.pixel(3, 3)), 0);
        EXPECT_EQ(qAlpha(picture.Image.pixel(35, 26)), 0);

        TImported imported = Import(file);
        ASSERT_TRUE(imported.Loaded);
        EXPECT_EQ(imported.Image->DataKind(), TDataKind::LosslessData);
        EXPECT_TRUE(imported.Image->HasAlpha());
    }
}

TEST_F(PictureImportTest, DamagedMetafilesGiveAnErrorNamingTheFile) {
    Bytes hugeRecord = MakeEMF(40, 30, {0, 0, 40, 30}, 0);
    // Bytes 4 to 7 after the 88-byte header are the first record's size. These two bytes make it
    // far larger than the file.
    hugeRecord[88 + 4] = 0xF0;
    hugeRecord[88 + 7] = 0xFF;
    Bytes wmfGarbage = MakeWMF(40, 30, {0, 0, 40, 30}, 0);
    // Keeps the 22-byte placeable header and the 18-byte standard header, then fills the records
    // with 0xFF bytes.
    wmfGarbage.resize(40);
    wmfGarbage.insert(wmfGarbage.end(), 64, 0xFF);
    const std::vector<std::string> files = {
        Write("huge-record.emf", hugeRecord),
        Write("no-header.emf", Bytes(60, 0)),
        Write("garbage.wmf", wmfGarbage),
        Write("cut.wmf", Bytes(wmfGarbage.begin(), wmfGarbage.begin() + 30)),
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        TPicture picture;
        std::vector<TBuildWarning> warnings;
        // Each failure leaves the picture empty and gives exactly one warning, which carries the
        // file name and quotes it in the message.
        EXPECT_FALSE(LoadPicture(picture, file, {}, &warnings));
        EXPECT_TRUE(picture.Empty());
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].FileName, file);
        EXPECT_NE(warnings[0].Message.find("Picture \"" + file + "\""), std::string::npos)
            << warnings[0].Message;
    }
}

// Points the helper folder at another for the duration of a scope; an empty
// name leaves the folder beside the program.
class THelperOverride {
public:
    // Saves the current value, if any, so the destructor can restore it, or unset the variable if
    // there was none.
    explicit THelperOverride(const std::string& folder) {
        if (const char* old = std::getenv(model::LibexecDirVariable))
            Old = old;
        if (folder.empty())
            unsetenv(model::LibexecDirVariable);
        else
            setenv(model::LibexecDirVariable, folder.c_str(), 1);
    }
    ~THelperOverride() {
        if (Old)
            setenv(model::LibexecDirVariable, Old->c_str(), 1);
        else
            unsetenv(model::LibexecDirVariable);
    }
    // Copying is deleted so two objects never restore the same variable.
    THelperOverride(const THelperOverride&) = delete;
    THelperOverride& operator=(const THelperOverride&) = delete;

private:
    std::optional<std::string> Old;
};

TEST_F(PictureImportTest, AHelperThatCrashesHangsOrMisbehavesBecomesAnError) {
    const std::string metafile = Write("any.emf", MakeEMF(4, 4, {0, 0, 4, 4}, 0));
    TMetafileLimits limits;
    limits.MaxSvgBytes = 1 << 16;
    constexpr int ShortTimeoutMs = 500;
    // Time enough for a program to start on a loaded machine, for the cases
    // that are not about the time limit.
    constexpr int StartTimeoutMs = 30000;
    struct TCase {
        const char* Script;
        const char* Message;
        int TimeoutMs = StartTimeoutMs;
    };
    // "kill -SEGV $$" signals the shell itself. "exec" makes sleep the helper's own process. The
    // helper's error output appears in the message. 200000 bytes pass the 65536-byte limit set in
    // MaxSvgBytes.
    const std::vector<TCase> cases = {
        {"kill -SEGV $$", "crashed"},
        {"exec sleep 20", "did not finish within 500 ms", ShortTimeoutMs},
        {"echo 'parvane-metafile: broken' >&2; exit 1", "failed (parvane-metafile: broken)"},
        {"echo 'no svg here'", "cannot be drawn"},
        {"head -c 200000 /dev/zero", "wrote more than 65536 bytes"},
        // The address-space limit stops a helper that grows without end.
        {"exec python3 -c 'x = bytearray(2 << 30)'", "failed"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Script);
        // A stand-in under the helper's own name, in a folder of its own.
        ASSERT_TRUE(QDir(Dir.path()).mkpath("helpers"));
        // Writing empty data creates the file and gives its path; the script is written into it
        // next.
        const std::string script = Write(std::string("helpers/") + MetafileHelperName, {});
        QFile file(QString::fromStdString(script));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("#!/bin/sh\n") + c.Script + "\n");
        file.close();
        // Owner read, write and execute, so the script can run as a program.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The override lasts until the end of this iteration, after which the variable is
        // restored.
        THelperOverride helper(Path("helpers"));
        limits.TimeoutMs = c.TimeoutMs;
        try {
            RenderMetafile(metafile, TMetafileKind::EMF, limits);
            ADD_FAILURE() << "no error";
        } catch (const swf::ESWFError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find(metafile), std::string::npos) << message;
            EXPECT_NE(message.find(c.Message), std::string::npos) << message;
        }
    }

    // A folder that holds no helper is also an error.
    THelperOverride missing(Path("no-helpers"));
    EXPECT_THROW(RenderMetafile(metafile, TMetafileKind::EMF, limits), swf::ESWFError);
}

TEST_F(PictureImportTest, TheHelperIsFoundBesideTheProgram) {
    // With the variable unset, the helper is looked up beside the program and must exist in the
    // build.
    THelperOverride none("");
    const std::filesystem::path helper = MetafileHelperPath();
    EXPECT_EQ(helper.filename(), MetafileHelperName);
    EXPECT_EQ(helper.parent_path().filename(), "parvane");
    EXPECT_TRUE(std::filesystem::exists(helper)) << helper;
}

// --- files that are missing or wrong -------------------------------------------------------

TEST_F(PictureImportTest, MissingFilesFailSilentlyUnreadableOnesWithAWarning) {
    std::vector<TBuildWarning> warnings;
    TPicture picture;
    // A missing file and an empty path both fail with no warning.
    EXPECT_FALSE(LoadPicture(picture, Path("missing.png"), {}, &warnings));
    EXPECT_FALSE(LoadPicture(picture, "", {}, &warnings));
    EXPECT_TRUE(warnings.empty());

    TImported missing = Import(Path("missing.jpg"));
    EXPECT_FALSE(missing.Loaded);
    EXPECT_TRUE(missing.Warnings.empty());
    EXPECT_EQ(missing.Image->DataKind(), TDataKind::None);

    // Damaged, misnamed (the extension picks the decoder) or of no known format.
    const Bytes png = [&] {
        QFile in(QString::fromStdString(Save("real.png", AlphaPicture(), "PNG")));
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray data = in.readAll();
        return Bytes(data.begin(), data.end());
    }();
    // A truncated PNG, a PNG under a .jpg name and plain text; each must fail with one warning
    // that names the file.
    const std::vector<std::string> bad = {
        Write("damaged.png", Bytes(png.begin(), png.begin() + 20)),
        Write("png-named.jpg", png),
        Write("notes.txt", {'h', 'i'}),
    };
    for (const std::string& file : bad) {
        SCOPED_TRACE(file);
        TImported imported = Import(file);
        EXPECT_FALSE(imported.Loaded);
        EXPECT_EQ(imported.Image->DataKind(), TDataKind::None);
        ASSERT_EQ(imported.Warnings.size(), 1u);
        EXPECT_EQ(imported.Warnings[0].FileName, file);
        EXPECT_NE(imported.Warnings[0].Message.find(file), std::string::npos);
    }
}

// Files turned away before they become slides, each with its reason, and
// whole ones taken, a JPEG with a long trailer after its end included.
TEST_F(PictureImportTest, PictureProblemsAreFoundWithoutDecoding) {
    const Bytes png = [&] {
        QFile in(QString::fromStdString(Save("whole.png", AlphaPicture(), "PNG")));
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray data = in.readAll();
        return Bytes(data.begin(), data.end());
    }();
    const Bytes jpeg = [&] {
        QFile in(QString::fromStdString(Save("whole.jpg", NoisyImage(400, 300), "JPEG")));
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        const QByteArray data = in.readAll();
        return Bytes(data.begin(), data.end());
    }();
    Bytes trailer = jpeg;
    // Appends 200 KiB of filler after the JPEG's end, which must still be accepted.
    trailer.insert(trailer.end(), size_t(200) << 10, 0x55);
    // Makes a folder named like a picture, for the "not a file" case.
    QDir(QString::fromStdString(Path("folder.jpg"))).mkpath(".");
    const struct {
        std::string File;
        std::string Problem; // empty: none
    } cases[] = {
        {Path("whole.png"), ""},
        {Path("whole.jpg"), ""},
        {Write("trailer.jpg", trailer), ""},
        {Write("notes.txt", {'h', 'i'}), "not a picture"},
        {Write("fake.jpg", {'h', 'i', '\n'}), "not a picture"},
        {Write("png-named.jpg", png), "not a JPEG picture"},
        {Write("cut.jpg",
               Bytes(jpeg.begin(), jpeg.begin() + Bytes::difference_type(jpeg.size() / 2))),
         "damaged JPEG: the file ends before the picture does"},
        {Write("header-only.jpg", Bytes(jpeg.begin(), jpeg.begin() + 200)), "damaged JPEG"},
        {Write("cut.png", Bytes(png.begin(), png.end() - 20)), "damaged PNG"},
        {Path("missing.jpg"), "no such file"},
        {Path("folder.jpg"), "not a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const std::optional<std::string> problem = PictureProblem(c.File);
        if (c.Problem.empty()) {
            EXPECT_EQ(problem, std::nullopt);
            continue;
        }
        ASSERT_TRUE(problem);
        // rfind at position 0 checks that the problem starts with the expected text; more detail
        // may follow.
        EXPECT_EQ(problem->rfind(c.Problem, 0), 0u) << *problem;
    }
}

TEST_F(PictureImportTest, StoredPathsResolveAgainstTheProjectFolder) {
    Save("beside.png", AlphaPicture(), "PNG");
    TPicture picture;
    // A stored path starting with a backslash is resolved against the project file's folder; the
    // project file itself is never written.
    EXPECT_TRUE(LoadPicture(picture, "\\beside.png", Path("show.pvs")));
    EXPECT_EQ(picture.FileName, Path("beside.png"));
    EXPECT_TRUE(Import("\\beside.png", Path("show.pvs")).Loaded);
}

} // namespace
} // namespace generator
