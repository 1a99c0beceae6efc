#include "generator/ReducedDecode.h"

#include "GuiApplication.h"
#include "ImageDiff.h"
#include "PictureFixtures.h"
#include "generator/JPEGOrientation.h"
#include "generator/PictureImport.h"
#include "generator/SlideThumbnail.h"
#include "swf/SWFError.h"
#include "swf/Streams.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <memory>
#include <png.h>
#include <string>
#include <vector>

namespace generator {
namespace {

using namespace picturefixtures;

// --- writers of pictures row by row, so that tests need not hold them whole ----------------

// Gives row y of a picture as 8-bit RGB or RGBA.
using TRowMaker = std::function<void(int y, std::vector<uint8_t>& row)>;

struct TFileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

void WritePNG(const std::string& path, int width, int height, bool alpha, bool interlaced,
              const TRowMaker& rowAt) {
    std::unique_ptr<FILE, TFileCloser> file(std::fopen(path.c_str(), "wb"));
    ASSERT_TRUE(file);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file.get());
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    std::vector<uint8_t> row(size_t(width) * (alpha ? 4 : 3));
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y) {
            rowAt(y, row);
            png_write_row(png, row.data());
        }
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
}

void WriteJPEG(const std::string& path, int width, int height, const TRowMaker& rowAt,
               const Bytes& exif = {}) {
    std::unique_ptr<FILE, TFileCloser> file(std::fopen(path.c_str(), "wb"));
    ASSERT_TRUE(file);
    jpeg_compress_struct jpeg{};
    jpeg_error_mgr errors{};
    jpeg.err = jpeg_std_error(&errors);
    jpeg_create_compress(&jpeg);
    jpeg_stdio_dest(&jpeg, file.get());
    jpeg.image_width = JDIMENSION(width);
    jpeg.image_height = JDIMENSION(height);
    jpeg.input_components = 3;
    jpeg.in_color_space = JCS_RGB;
    jpeg_set_defaults(&jpeg);
    jpeg_start_compress(&jpeg, TRUE);
    // The segment's marker and length are written by the library.
    constexpr size_t MarkerAndLength = 4;
    if (!exif.empty())
        jpeg_write_marker(&jpeg, JPEG_APP0 + 1, exif.data() + MarkerAndLength,
                          unsigned(exif.size() - MarkerAndLength));
    std::vector<uint8_t> row(size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        rowAt(y, row);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&jpeg, rows, 1);
    }
    jpeg_finish_compress(&jpeg);
    jpeg_destroy_compress(&jpeg);
}

// Four quarters of red, green, blue and white, which survive any reduction.
TRowMaker Quarters(int width, int height, int channels) {
    return [=](int y, std::vector<uint8_t>& row) {
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            const QRgb colour =
                bottom ? (right ? 0xFFFFFFFF : 0xFF0000FF) : (right ? 0xFF00FF00 : 0xFFFF0000);
            uint8_t* pixel = row.data() + size_t(x) * size_t(channels);
            pixel[0] = uint8_t(qRed(colour));
            pixel[1] = uint8_t(qGreen(colour));
            pixel[2] = uint8_t(qBlue(colour));
            if (channels == 4)
                pixel[3] = 255;
        }
    };
}

Bytes Encoded(const QImage& image, const char* format, int quality = -1) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image)) << format;
    return Bytes(data.begin(), data.end());
}

// The colours as they show over black: alpha counts, and colours under
// transparent pixels do not.
QImage OverBlack(const QImage& image) {
    QImage shown(image.size(), QImage::Format_RGB32);
    shown.fill(Qt::black);
    QPainter(&shown).drawImage(0, 0, image);
    return shown;
}

TNeededSize Exactly(QSize size) {
    return [size](QSize) { return size; };
}

class ReducedDecodeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }
    std::string Path(const std::string& name) const {
        return Dir.filePath(QString::fromStdString(name)).toStdString();
    }
    QTemporaryDir Dir;
};

TEST(BoxFactor, IsTheLargestThatStillCoversTheNeededSize) {
    struct TCase {
        QSize Source, Needed;
        int Factor;
    };
    const std::vector<TCase> cases = {
        {{12000, 12000}, {1920, 1080}, 6}, {{16320, 12240}, {20, 20}, 612},
        {{100, 100}, {100, 100}, 1},       {{101, 50}, {50, 50}, 1},
        {{99, 99}, {50, 50}, 1},           {{100, 100}, {0, 0}, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.Source.width() << "x" << c.Source.height());
        const int factor = BoxFactor(c.Source, c.Needed);
        EXPECT_EQ(factor, c.Factor);
        EXPECT_GE((c.Source.width() + factor - 1) / factor, c.Needed.width());
        EXPECT_GE((c.Source.height() + factor - 1) / factor, c.Needed.height());
    }
}

// Blocks of 2 x 2 over 3 x 3 pixels: a transparent red pixel lends no colour
// to its block, and the right and bottom blocks average only what they have.
TEST(BoxReducer, AveragesBlocksWeightedByAlphaAndKeepsTheEdges) {
    const std::vector<QRgb> pixels = {
        0xFF0000FF, 0x00FF0000, 0xFF00FF00, // opaque blue, transparent red, green
        0xFF0000FF, 0x00FF0000, 0x8000FF00, // ..., half-transparent green
        0xFFFFFFFF, 0xFF000000, 0x00000000, // white, black, transparent
    };
    TBoxReducer reducer({3, 3}, 2, true);
    for (int y = 0; y < 3; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < 3; ++x) {
            const QRgb p = pixels[size_t(y * 3 + x)];
            row.insert(row.end(), {uint8_t(qBlue(p)), uint8_t(qGreen(p)), uint8_t(qRed(p)),
                                   uint8_t(qAlpha(p))});
        }
        reducer.AddRow(row.data());
    }
    const QImage reduced = reducer.Take();
    ASSERT_EQ(reduced.size(), QSize(2, 2));
    ASSERT_EQ(reduced.format(), QImage::Format_ARGB32);
    EXPECT_EQ(reduced.pixel(0, 0), 0x800000FFu); // blue, half covered
    EXPECT_EQ(reduced.pixel(1, 0), 0xC000FF00u); // green; alpha (255 + 128) / 2
    EXPECT_EQ(reduced.pixel(0, 1), 0xFF808080u); // white and black
    EXPECT_EQ(reduced.pixel(1, 1), 0x00000000u); // nothing to show
}

// A PNG or WebP read reduced is the whole picture smoothly reduced, and keeps
// its alpha; a PNG of any kind libpng expands.
TEST_F(ReducedDecodeTest, AReducedReadIsTheWholePictureSmoothlyReduced) {
    // A box of the detail and one smooth step keep within a few levels of a
    // smooth reduction of the whole; a nearest-pixel reduction of the noise
    // differs by far more.
    constexpr double MaxMeanDifference = 4;
    const QImage photo = PhotoLike(600, 400);
    QImage withAlpha = photo.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < withAlpha.height(); ++y)
        for (int x = 0; x < withAlpha.width(); ++x)
            withAlpha.setPixel(x, y, (withAlpha.pixel(x, y) & 0xFFFFFF) | uint32_t(y % 256) << 24);
    struct TCase {
        const char* Name;
        QImage Picture;
        const char* Format;
        std::function<std::optional<TReducedPicture>(const std::string&, std::span<const uint8_t>,
                                                     const TNeededSize&)>
            Read;
    };
    const std::vector<TCase> cases = {
        {"RGB PNG", photo, "png", ReadReducedPNG},
        {"RGBA PNG", withAlpha, "png", ReadReducedPNG},
        {"palette PNG", photo.convertToFormat(QImage::Format_Indexed8), "png", ReadReducedPNG},
        {"16-bit grey PNG", photo.convertToFormat(QImage::Format_Grayscale16), "png",
         ReadReducedPNG},
        {"WebP", photo, "webp", ReadReducedWebP},
        {"WebP with alpha", withAlpha, "webp", ReadReducedWebP},
    };
    const QSize size(140, 93);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        constexpr int Lossless = 100;
        const Bytes file = Encoded(c.Picture, c.Format, Lossless);
        const auto reduced = c.Read(c.Name, file, Exactly(size));
        ASSERT_TRUE(reduced);
        EXPECT_EQ(reduced->OriginalSize, c.Picture.size());
        ASSERT_EQ(reduced->Image.size(), size);
        const bool alpha = c.Picture.hasAlphaChannel();
        EXPECT_EQ(reduced->Image.format(), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        const QImage reference =
            c.Picture.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32)
                .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_LE(
            difftest::MeanDifference(OverBlack(reduced->Image), OverBlack(reference)).Largest(),
            MaxMeanDifference);
    }
}

// What the row reader leaves to the image reader, and what it refuses.
TEST_F(ReducedDecodeTest, InterlacedOrUnreducedPNGsGoToTheImageReaderDamageIsRefused) {
    const std::string interlaced = Path("interlaced.png");
    WritePNG(interlaced, 64, 64, false, true, Quarters(64, 64, 3));
    const Bytes interlacedBytes = swf::ReadWholeFile(interlaced, MaxPictureFileBytes);
    EXPECT_FALSE(ReadReducedPNG(interlaced, interlacedBytes, Exactly({16, 16})));
    // It still reads reduced, through the image reader.
    const TThumbnailPicture picture =
        LoadReducedPicture(interlaced, [](QSize) { return QSize(16, 16); });
    ASSERT_EQ(picture.Image.size(), QSize(16, 16)) << picture.Error;
    EXPECT_EQ(picture.Image.pixel(3, 3), 0xFFFF0000u);
    EXPECT_EQ(picture.Image.pixel(12, 12), 0xFFFFFFFFu);

    const Bytes photo = Encoded(PhotoLike(64, 64), "png");
    EXPECT_FALSE(ReadReducedPNG("same.png", photo, Exactly({64, 64})));

    const Bytes cutPNG(photo.begin(), photo.begin() + long(photo.size() / 2));
    try {
        (void)ReadReducedPNG("cut.png", cutPNG, Exactly({16, 16}));
        ADD_FAILURE() << "a cut PNG read";
    } catch (const swf::ESWFError& e) {
        EXPECT_NE(std::string(e.what()).find("\"cut.png\": cannot decode the picture"),
                  std::string::npos)
            << e.what();
    }
    const Bytes webp = Encoded(PhotoLike(64, 64), "webp");
    const Bytes cutWebP(webp.begin(), webp.begin() + long(webp.size() / 2));
    EXPECT_THROW((void)ReadReducedWebP("cut.webp", cutWebP, Exactly({16, 16})), swf::ESWFError);
    EXPECT_THROW((void)ReadReducedWebP("notes.webp", Bytes(64, 'x'), Exactly({16, 16})),
                 swf::ESWFError);
}

// Photos larger than a whole decode may take: read reduced for the stage,
// the slide list and the navigator; at full size a turned JPEG is turned at a
// smaller DCT scale, and a PNG is refused with what to do.
TEST_F(ReducedDecodeTest, PicturesLargerThanAWholeDecodeAreReadReduced) {
    // One pixel over the limit in each direction; quick to write and read.
    constexpr int Side = 8193;
    static_assert(int64_t(Side) * Side > MaxDecodedPixels);
    const std::string png = Path("huge.png");
    WritePNG(png, Side, Side, false, false, Quarters(Side, Side, 3));
    const std::string turned = Path("turned.jpg");
    // Stored lying on its side: taller once upright.
    constexpr int Wide = Side + 800;
    WriteJPEG(turned, Wide, Side, Quarters(Wide, Side, 3), ExifSegment(6, false));

    const TFitArea stage{model::TImageStyle::FitSize, 800, 600};
    const TThumbnailWish wish{model::TImageStyle::FitSize, 40, 40};
    {
        SCOPED_TRACE("PNG fitted to the stage");
        const TPreparedImage prepared = PrepareFlashImage(png, "", stage, wish);
        EXPECT_TRUE(prepared.Warnings.empty()) << prepared.Warnings.front().Message;
        EXPECT_EQ(prepared.Kind, TPreparedImage::TKind::LosslessARGB);
        EXPECT_EQ((TPictureSize{prepared.Width, prepared.Height}), (TPictureSize{600, 600}));
        EXPECT_EQ(prepared.ThumbnailOriginal, (TPictureSize{Side, Side}));
        EXPECT_EQ(prepared.Thumbnail.size(), QSize(40, 40));
    }
    {
        SCOPED_TRACE("PNG at full size");
        const TPreparedImage prepared = PrepareFlashImage(png, "");
        ASSERT_EQ(prepared.Warnings.size(), 1u);
        EXPECT_NE(prepared.Warnings[0].Message.find(
                      "8193 x 8193 pixels is too large; reduce pictures to the stage size"),
                  std::string::npos)
            << prepared.Warnings[0].Message;
        EXPECT_EQ(prepared.Kind, TPreparedImage::TKind::None);
    }
    {
        SCOPED_TRACE("turned JPEG at full size");
        const TPreparedImage prepared = PrepareFlashImage(turned, "", std::nullopt, wish);
        EXPECT_TRUE(prepared.Warnings.empty()) << prepared.Warnings.front().Message;
        ASSERT_EQ(prepared.Kind, TPreparedImage::TKind::JPEGData);
        EXPECT_EQ((TPictureSize{prepared.Width, prepared.Height}),
                  (TPictureSize{(Side + 1) / 2, (Wide + 1) / 2}));
        EXPECT_EQ(ReadExifOrientation(prepared.Data).Value, OrientationUpright);
        // Turned a quarter clockwise: the stored bottom-left blue quarter is now top left.
        const QImage upright = QImage::fromData(prepared.Data.data(), int(prepared.Data.size()));
        EXPECT_LE(qRed(upright.pixel(10, 10)), 16);
        EXPECT_GE(qBlue(upright.pixel(10, 10)), 240);
        // 8193 x 8993, fitted into 40 x 40.
        EXPECT_EQ(prepared.Thumbnail.height(), 40);
        EXPECT_LT(prepared.Thumbnail.width(), 40);
    }
    for (const std::string& path : {png, turned}) {
        SCOPED_TRACE(path + " in the slide list");
        const TThumbnailPicture thumbnail = LoadThumbnailPicture(path, {114, 76});
        EXPECT_TRUE(thumbnail.Error.empty()) << thumbnail.Error;
        EXPECT_FALSE(thumbnail.Image.isNull());
    }
}

} // namespace
} // namespace generator
