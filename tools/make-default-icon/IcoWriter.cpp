/*
 * Builds the bytes of a Windows icon file in memory: a 6-byte directory header, one 16-byte entry
 * per image, then each image's bitmap payload in the same order. Every integer goes out
 * little-endian through PutU8, PutU16 and PutU32. Each payload is a 40-byte bitmap header, the
 * 32-bit pixels bottom-up, and a 1-bit mask of the fully transparent pixels. All entries precede
 * all payloads, so each entry's offset is firstOffset plus the size of the payloads gathered
 * before it.
 */
#include "IcoWriter.h"

#include <QColor>
#include <cassert>
#include <cstdint>
#include <limits>

namespace icon {

namespace {

// In the icon directory, type 1 marks an icon file; 2 would mark a cursor.
constexpr uint16_t IconResourceType = 1;
constexpr int IconDirSize = 6;
constexpr int IconDirEntrySize = 16;
constexpr int BitmapInfoHeaderSize = 40;
constexpr uint16_t Planes = 1;
constexpr uint16_t BitsPerPixel = 32;
constexpr int BytesPerPixel = BitsPerPixel / 8;
// Uncompressed pixels.
constexpr uint32_t BiRgb = 0;
// Mask rows, like every BMP row, are padded to whole 32-bit words.
constexpr int MaskWordBits = 32;
constexpr int MaskWordBytes = MaskWordBits / 8;
constexpr int BitsPerByte = 8;
constexpr int HighBit = 0x80;

void PutU8(QByteArray& out, uint8_t value) {
    out.append(static_cast<char>(value));
}

// Low byte first: 0x0120 is written as 0x20, 0x01.
void PutU16(QByteArray& out, uint16_t value) {
    PutU8(out, static_cast<uint8_t>(value & 0xFF));
    PutU8(out, static_cast<uint8_t>(value >> 8));
}

void PutU32(QByteArray& out, uint32_t value) {
    PutU16(out, static_cast<uint16_t>(value & 0xFFFF));
    PutU16(out, static_cast<uint16_t>(value >> 16));
}

// 256 does not fit the entry's size byte and is written as 0.
uint8_t EntrySizeByte(int size) {
    // For example, 48 gives 48 and 256 gives 0.
    return size == MaxIconSize ? 0 : static_cast<uint8_t>(size);
}

int MaskRowBytes(int width) {
    // Rounds up to whole 32-bit words: width 16 or 32 gives 4 bytes, width 48 gives 8.
    return (width + MaskWordBits - 1) / MaskWordBits * MaskWordBytes;
}

QByteArray BitmapPayload(const QImage& source) {
    // ARGB32 holds straight alpha, so premultiplied sources are unpremultiplied here and the
    // colour bytes match the straight alpha the format expects.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int width = image.width();
    const int height = image.height();
    // Four bytes per pixel keep the colour rows word-aligned, so they need no padding; a 16-pixel
    // image takes 1024 bytes.
    const int colorBytes = width * height * BytesPerPixel;
    const int maskBytes = MaskRowBytes(width) * height;

    QByteArray out;
    out.reserve(BitmapInfoHeaderSize + colorBytes + maskBytes);
    PutU32(out, BitmapInfoHeaderSize);
    PutU32(out, static_cast<uint32_t>(width));
    // The height counts the colour rows and the mask rows together.
    PutU32(out, static_cast<uint32_t>(2 * height));
    PutU16(out, Planes);
    PutU16(out, BitsPerPixel);
    PutU32(out, BiRgb);
    // The size of the pixel data after the header, colour and mask together.
    PutU32(out, static_cast<uint32_t>(colorBytes + maskBytes));
    PutU32(out, 0); // horizontal resolution
    PutU32(out, 0); // vertical resolution
    PutU32(out, 0); // colours used
    PutU32(out, 0); // important colours

    // Rows run bottom-up; each pixel is blue, green, red, alpha.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = image.pixel(x, y);
            PutU8(out, static_cast<uint8_t>(qBlue(pixel)));
            PutU8(out, static_cast<uint8_t>(qGreen(pixel)));
            PutU8(out, static_cast<uint8_t>(qRed(pixel)));
            PutU8(out, static_cast<uint8_t>(qAlpha(pixel)));
        }
    }
    // A mask bit is 1 where alpha is 0, with the leftmost pixel in the high bit; x = 9 sets byte 1
    // to 0x80 >> 1 = 0x40.
    for (int y = height - 1; y >= 0; --y) {
        QByteArray row(MaskRowBytes(width), '\0');
        for (int x = 0; x < width; ++x) {
            if (qAlpha(image.pixel(x, y)) == 0)
                row[x / BitsPerByte] =
                    static_cast<char>(row[x / BitsPerByte] | (HighBit >> (x % BitsPerByte)));
        }
        out.append(row);
    }
    return out;
}

} // namespace

QByteArray WriteIco(std::span<const QImage> images) {
    // These checks run only in builds without NDEBUG; the image count has to fit the 16-bit count
    // field.
    assert(!images.empty() && "an icon file holds at least one image");
    assert(images.size() <= std::numeric_limits<uint16_t>::max() && "too many icon images");

    QByteArray out;
    PutU16(out, 0); // reserved
    PutU16(out, IconResourceType);
    PutU16(out, static_cast<uint16_t>(images.size()));

    QByteArray payloads;
    // The payloads start after the whole directory: three images give 6 + 3 × 16 = 54.
    const int firstOffset = IconDirSize + IconDirEntrySize * static_cast<int>(images.size());
    for (const QImage& image : images) {
        assert(image.width() >= MinIconSize && image.width() <= MaxIconSize &&
               image.height() >= MinIconSize && image.height() <= MaxIconSize &&
               "icon images are 1 to 256 pixels wide and high");
        const QByteArray payload = BitmapPayload(image);
        PutU8(out, EntrySizeByte(image.width()));
        PutU8(out, EntrySizeByte(image.height()));
        PutU8(out, 0); // no palette
        PutU8(out, 0); // reserved
        PutU16(out, Planes);
        PutU16(out, BitsPerPixel);
        PutU32(out, static_cast<uint32_t>(payload.size()));
        // With 16, 32 and 48 pixels the first payload sits at 54; the 16-pixel one is 40 + 1024 +
        // 64 = 1128 bytes, so the next starts at 1182.
        PutU32(out, static_cast<uint32_t>(firstOffset + payloads.size()));
        payloads.append(payload);
    }
    // Payloads go after the last entry, in entry order, which is what the offsets assumed.
    out.append(payloads);
    return out;
}

} // namespace icon
