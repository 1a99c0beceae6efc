// The icon file writer: the directory and bitmap headers as the ICO format
// lays them out, the AND mask, a read back through Qt's ICO reader, and the
// committed Default.ico.
#include "IcoWriter.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <vector>

namespace {

// These are the byte sizes of the file header (reserved, type and count, 2 bytes each), of each
// directory entry and of the bitmap header.
constexpr int DirSize = 6;
constexpr int EntrySize = 16;
constexpr int BitmapHeaderSize = 40;
constexpr int BitsPerPixel = 32;

// Holds one directory entry as read. Width and Height are already mapped from 0 to
// icon::MaxIconSize. Bytes is the length of that image's data, and Offset is where it starts,
// counted from the file's start.
struct TEntry {
    int Width = 0;
    int Height = 0;
    int Planes = 0;
    int BitCount = 0;
    uint32_t Bytes = 0;
    uint32_t Offset = 0;
};

// Builds the value from the last byte down, so bytes 28 00 00 00 give 40. A read past the end
// records a non-fatal failure and returns 0, so the caller goes on without indexing out of range.
uint32_t ReadLE(const QByteArray& bytes, qsizetype at, int length) {
    EXPECT_LE(at + length, bytes.size()) << "read past the end at " << at;
    if (at + length > bytes.size())
        return 0;
    uint32_t value = 0;
    for (int i = length - 1; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// The directory of an icon file, with the entry's 0 size read as 256.
std::vector<TEntry> ReadDirectory(const QByteArray& bytes) {
    EXPECT_EQ(ReadLE(bytes, 0, 2), 0u) << "reserved";
    EXPECT_EQ(ReadLE(bytes, 2, 2), 1u) << "resource type icon";
    // The entry count is not bounded here; a count beyond the data only ends up in ReadLE's
    // failure path.
    const uint32_t count = ReadLE(bytes, 4, 2);
    std::vector<TEntry> entries;
    for (uint32_t i = 0; i < count; ++i) {
        const qsizetype at = DirSize + EntrySize * static_cast<qsizetype>(i);
        TEntry e;
        e.Width = static_cast<int>(ReadLE(bytes, at, 1));
        e.Height = static_cast<int>(ReadLE(bytes, at + 1, 1));
        e.Width = e.Width == 0 ? icon::MaxIconSize : e.Width;
        e.Height = e.Height == 0 ? icon::MaxIconSize : e.Height;
        EXPECT_EQ(ReadLE(bytes, at + 2, 1), 0u) << "palette size";
        EXPECT_EQ(ReadLE(bytes, at + 3, 1), 0u) << "reserved";
        e.Planes = static_cast<int>(ReadLE(bytes, at + 4, 2));
        e.BitCount = static_cast<int>(ReadLE(bytes, at + 6, 2));
        e.Bytes = ReadLE(bytes, at + 8, 4);
        e.Offset = ReadLE(bytes, at + 12, 4);
        entries.push_back(e);
    }
    return entries;
}

// Gives the bytes in one mask row: one bit per pixel, padded to a multiple of 4 bytes. Width 5
// gives 36/32*4 = 4, width 33 gives 64/32*4 = 8, and width 256 gives 287/32*4 = 32.
int MaskRowBytes(int width) {
    return (width + 31) / 32 * 4;
}

// A picture with every kind of pixel: opaque, half transparent and clear.
QImage Pattern(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Alpha cycles along the diagonals: (x+y)%3 of 0 is clear, 1 is half (128) and 2 is
            // opaque. Any image with three or more diagonals therefore holds all three kinds,
            // while a 1x1 image is just one clear pixel.
            const int alpha = (x + y) % 3 == 0 ? 0 : (x + y) % 3 == 1 ? 128 : 255;
            image.setPixel(x, y, qRgba(x * 7 % 256, y * 13 % 256, (x ^ y) % 256, alpha));
        }
    return image;
}

// Qt's reader goes through premultiplied alpha, which rounds the colour of
// half-transparent pixels; compared premultiplied, they may differ by one.
constexpr int PremultipliedTolerance = 1;

// Both images are converted to premultiplied ARGB32, and then each of the four 8-bit channels
// (shifts 0, 8, 16 and 24, alpha last) is compared within the tolerance. Images of different sizes
// never match.
bool SamePixels(const QImage& a, const QImage& b) {
    const QImage left = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (left.size() != right.size())
        return false;
    for (int y = 0; y < left.height(); ++y)
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y);
            const QRgb q = right.pixel(x, y);
            for (int shift : {0, 8, 16, 24})
                if (std::abs(static_cast<int>((p >> shift) & 0xFF) -
                             static_cast<int>((q >> shift) & 0xFF)) > PremultipliedTolerance)
                    return false;
        }
    return true;
}

// Each image takes 40 + w*h*4 + MaskRowBytes(w)*h bytes. For 1x1 that is 40+4+4 = 48, and for 5x3
// it is 40+60+12 = 112. The first image starts at 6+16*6 = 102, so the second starts at 150.
TEST(IcoWriter, LaysOutEveryImageAsA32BitBitmapWithItsMask) {
    // Odd widths pad the mask rows; 256 is written as 0 in the entry.
    const std::vector<QSize> sizes = {{1, 1}, {5, 3}, {16, 16}, {33, 2}, {48, 48}, {256, 256}};
    std::vector<QImage> images;
    for (const QSize& size : sizes)
        images.push_back(Pattern(size.width(), size.height()));
    const QByteArray bytes = icon::WriteIco(images);

    const std::vector<TEntry> entries = ReadDirectory(bytes);
    ASSERT_EQ(entries.size(), sizes.size());
    // Entry 5 is the 256x256 image, and its raw width byte, at offset 6+16*5, must hold 0.
    EXPECT_EQ(static_cast<uint8_t>(bytes[DirSize + EntrySize * 5]), 0) << "256 pixels wide";
    uint32_t expectedOffset = DirSize + EntrySize * static_cast<uint32_t>(sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE(i);
        const TEntry& e = entries[i];
        const int w = sizes[i].width();
        const int h = sizes[i].height();
        EXPECT_EQ(e.Width, w);
        EXPECT_EQ(e.Height, h);
        EXPECT_EQ(e.Planes, 1);
        EXPECT_EQ(e.BitCount, BitsPerPixel);
        EXPECT_EQ(e.Offset, expectedOffset);
        const uint32_t pixelBytes = static_cast<uint32_t>(w * h * 4);
        const uint32_t maskBytes = static_cast<uint32_t>(MaskRowBytes(w) * h);
        EXPECT_EQ(e.Bytes, BitmapHeaderSize + pixelBytes + maskBytes);
        expectedOffset += e.Bytes;

        const qsizetype at = e.Offset;
        EXPECT_EQ(ReadLE(bytes, at, 4), static_cast<uint32_t>(BitmapHeaderSize));
        EXPECT_EQ(ReadLE(bytes, at + 4, 4), static_cast<uint32_t>(w));
        // In an icon bitmap, the height field counts the colour rows and the mask rows together,
        // so it is twice the image height.
        EXPECT_EQ(ReadLE(bytes, at + 8, 4), static_cast<uint32_t>(2 * h)) << "colour and mask rows";
        EXPECT_EQ(ReadLE(bytes, at + 12, 2), 1u);
        EXPECT_EQ(ReadLE(bytes, at + 14, 2), static_cast<uint32_t>(BitsPerPixel));
        EXPECT_EQ(ReadLE(bytes, at + 16, 4), 0u) << "uncompressed";

        // Colour rows run bottom-up, each pixel blue, green, red, alpha.
        const qsizetype colors = at + BitmapHeaderSize;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const QRgb pixel = images[i].pixel(x, y);
                // Row h-1-y puts the top image row last. A pixel read as a little-endian 32-bit
                // value from its B, G, R, A bytes equals the QRgb 0xAARRGGBB value, so it is
                // compared directly.
                const qsizetype p = colors + (static_cast<qsizetype>(h - 1 - y) * w + x) * 4;
                ASSERT_EQ(ReadLE(bytes, p, 4), pixel) << x << ',' << y;
            }

        // The mask bit is set exactly where alpha is 0; its rows run bottom-up too.
        const qsizetype mask = at + BitmapHeaderSize + pixelBytes;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const qsizetype row = mask + static_cast<qsizetype>(MaskRowBytes(w)) * (h - 1 - y);
                // Pixel x sits in byte x/8 of its row, most significant bit first: x = 9 is byte 1
                // with mask 0x40.
                const bool set = (ReadLE(bytes, row + x / 8, 1) & (0x80u >> (x % 8))) != 0;
                ASSERT_EQ(set, qAlpha(images[i].pixel(x, y)) == 0) << x << ',' << y;
            }
    }
    // The running offset after the last image must equal the file size.
    EXPECT_EQ(static_cast<uint32_t>(bytes.size()), expectedOffset)
        << "nothing after the last image";
}

TEST(IcoWriter, ReadsBackThroughQtsIcoReader) {
    // The 7x9 image gives odd widths and heights, and the 256x256 image exercises the 0-means-256
    // entry, both on Qt's side.
    const std::vector<QImage> images = {Pattern(16, 16), Pattern(7, 9), Pattern(256, 256)};
    QByteArray bytes = icon::WriteIco(images);
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "ico");
    ASSERT_TRUE(reader.canRead()) << reader.errorString().toStdString();
    ASSERT_EQ(reader.imageCount(), static_cast<int>(images.size()));
    for (size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(reader.jumpToImage(static_cast<int>(i)));
        const QImage read = reader.read();
        ASSERT_FALSE(read.isNull()) << reader.errorString().toStdString();
        EXPECT_TRUE(SamePixels(read, images[i]));
    }
}

TEST(DefaultIcon, Holds16_32And48PixelImagesIn32Bits) {
    QFile file(PARVANE_DEFAULT_ICON);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();

    const std::vector<TEntry> entries = ReadDirectory(bytes);
    const std::vector<int> sizes = {16, 32, 48};
    ASSERT_EQ(entries.size(), sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        EXPECT_EQ(entries[i].Width, sizes[i]);
        EXPECT_EQ(entries[i].Height, sizes[i]);
        EXPECT_EQ(entries[i].BitCount, BitsPerPixel);
        // The sum is taken in 64 bits, so a large Offset plus Bytes cannot wrap and pass by
        // accident.
        EXPECT_LE(uint64_t{entries[i].Offset} + entries[i].Bytes,
                  static_cast<uint64_t>(bytes.size()));
    }

    QBuffer buffer(&bytes);
    QImageReader reader(&buffer, "ico");
    ASSERT_EQ(reader.imageCount(), static_cast<int>(sizes.size()));
    for (size_t i = 0; i < sizes.size(); ++i) {
        ASSERT_TRUE(reader.jumpToImage(static_cast<int>(i)));
        const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(sizes[i], sizes[i]));
        // A round disc: clear corners, a painted body.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        // At a quarter of the width and half the height (4,8 for the 16-pixel image), the point
        // lies inside the disc.
        EXPECT_EQ(qAlpha(image.pixel(sizes[i] / 4, sizes[i] / 2)), 255);
    }
}

} // namespace
