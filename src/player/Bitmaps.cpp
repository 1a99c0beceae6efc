/*
 * Decodes SWF bitmap data into premultiplied ARGB32 images and prepares them for drawing. JPEG
 * data goes through Qt's image reader, optionally at a reduced scale, with an optional zlib alpha
 * plane. Lossless bitmaps are inflated in chunks and converted row by row straight into the image.
 * ApplyColorTransform recolours an image, and TPlayerMovieData keeps the recoloured results in a
 * recently-used list under a lock. PadEdges repeats the border pixels outward, and UnpaddedView
 * shows the inner picture again without copying.
 */
#include "player/Bitmaps.h"

#include "player/MovieData.h"
#include "swf/SWFBitmaps.h"
#include "swf/SWFError.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <zlib.h>

namespace player {

namespace {

// Four bytes that DecodeJPEG removes from the front of the data before decoding.
constexpr std::array<uint8_t, 4> ErroneousJPEGHeader{0xFF, 0xD9, 0xFF, 0xD8};
constexpr int RGB15ChannelBits = 5;
constexpr int RGB15ChannelMask = 0x1F;
constexpr int ChannelBits = 8;
constexpr double ChannelMax = 255.0;

// Throws for an empty size, and throws with the Limit kind for a size above maxPixels. The product
// is taken in 64 bits, so two int sizes cannot overflow it.
void CheckPixels(int64_t width, int64_t height, int64_t maxPixels, const char* what) {
    if (width <= 0 || height <= 0)
        throw swf::ESWFError(std::string(what) + " has no pixels");
    if (width * height > maxPixels)
        throw swf::ESWFError(std::string(what) + " of " + std::to_string(width) + "x" +
                                 std::to_string(height) + " pixels exceeds the limit of " +
                                 std::to_string(maxPixels),
                             swf::TErrorKind::Limit);
}

// Inflates a zlib stream that must give exactly size bytes.
std::vector<uint8_t> InflateExactly(std::span<const uint8_t> data, size_t size, const char* what) {
    std::vector<uint8_t> out(size + 1); // one byte more tells an overlong stream
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw swf::ESWFError("Cannot start the decompressor");
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(std::min<size_t>(data.size(), UINT32_MAX));
    z.next_out = out.data();
    z.avail_out = uInt(std::min<size_t>(out.size(), UINT32_MAX));
    int rc = inflate(&z, Z_FINISH);
    size_t produced = z.total_out;
    inflateEnd(&z);
    // A stream that ends early, or ends after filling the extra byte, reports its length. A stream
    // that needs even more room stops without Z_STREAM_END and is reported as damaged.
    if (rc != Z_STREAM_END || produced != size)
        throw swf::ESWFError(std::string(what) + ": the zlib data " +
                             (rc == Z_STREAM_END ? "inflates to " + std::to_string(produced) +
                                                       " bytes, not " + std::to_string(size)
                                                 : std::string("is damaged or incomplete")));
    // Drops the spare byte, which the check above proves unused.
    out.resize(size);
    return out;
}

// Widens 5 bits to 8 by repeating the top bits below: 31 gives 248 | 7 = 255, and 16 gives 128 | 4
// = 132.
uint8_t Expand5(int v) {
    return uint8_t(v << (ChannelBits - RGB15ChannelBits) |
                   v >> (2 * RGB15ChannelBits - ChannelBits));
}

// A pixel of premultiplied data. Damaged data may hold a colour above its
// alpha, which no premultiplied pixel can show: it is cut to the alpha.
QRgb Premultiplied(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return qRgba(std::min(r, a), std::min(g, a), std::min(b, a), a);
}

// Qt returns a null image when the pixels cannot be allocated; that becomes a Limit error here.
QImage NewPremultiplied(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        throw swf::ESWFError("Out of memory for a bitmap of " + std::to_string(width) + "x" +
                                 std::to_string(height) + " pixels",
                             swf::TErrorKind::Limit);
    return image;
}

} // namespace

QImage DecodeJPEG(std::span<const uint8_t> jpeg, std::span<const uint8_t> alphaZlib,
                  int64_t maxPixels, QSize* fullSize, int reduction) {
    if (jpeg.size() >= ErroneousJPEGHeader.size() &&
        std::equal(ErroneousJPEGHeader.begin(), ErroneousJPEGHeader.end(), jpeg.begin()))
        jpeg = jpeg.subspan(ErroneousJPEGHeader.size());
    // Wraps the span without copying; the bytes stay valid for the whole call.
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(jpeg.data()), qsizetype(jpeg.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    // Reads only the header, so the size is known before any pixels are decoded.
    QSize size = reader.size();
    if (!size.isValid())
        throw swf::ESWFError("The JPEG data has no readable header");
    if (fullSize)
        *fullSize = size;
    // A photo drawn smaller, or larger than the player holds, is read at a
    // reduced scale, which the JPEG decoder does while it decodes; an alpha
    // plane is not reduced.
    constexpr int MaxDenominator = 8;
    if (fullSize && alphaZlib.empty()) {
        // Starts at the asked reduction and doubles until the reduced size fits, stopping at 8
        // even if it does not. A 6000x4000 picture with maxPixels 4,000,000 skips 1 and 2
        // (3000x2000 is 6,000,000) and takes 4, giving 1500x1000.
        for (int denominator = std::max(1, reduction); denominator <= MaxDenominator;
             denominator *= 2) {
            // Rounds up, so no edge row or column is lost.
            const QSize reduced((size.width() + denominator - 1) / denominator,
                                (size.height() + denominator - 1) / denominator);
            if (int64_t(reduced.width()) * reduced.height() > maxPixels &&
                denominator < MaxDenominator)
                continue;
            if (denominator > 1) {
                reader.setScaledSize(reduced);
                size = reduced;
            }
            break;
        }
    }
    // Still checked after reduction: a denominator of 8 can leave more than maxPixels, and without
    // fullSize nothing was reduced.
    CheckPixels(size.width(), size.height(), maxPixels, "The JPEG image");
    QImage image = reader.read();
    if (image.isNull())
        throw swf::ESWFError("The JPEG data cannot be decoded: " +
                             reader.errorString().toStdString());
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (alphaZlib.empty())
        return image;

    // The colours under an alpha plane count as premultiplied, as players
    // show them.
    std::vector<uint8_t> alpha = InflateExactly(
        alphaZlib, size_t(image.width()) * size_t(image.height()), "The JPEG alpha plane");
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            QRgb p = row[x];
            row[x] = Premultiplied(uint8_t(qRed(p)), uint8_t(qGreen(p)), uint8_t(qBlue(p)),
                                   alpha[size_t(y) * image.width() + x]);
        }
    }
    return image;
}

namespace {

// The step, 1 or a power of two, at which every step-th pixel of every
// step-th row of a width x height bitmap fit in maxPixels; 0 when none does.
int ReductionStep(int64_t width, int64_t height, int64_t maxPixels) {
    constexpr int MaxStep = 256;
    for (int step = 1; step <= MaxStep; step *= 2) {
        // Rounded-up counts, matching the rows the caller keeps with y % step == 0.
        if (((width + step - 1) / step) * ((height + step - 1) / step) <= maxPixels)
            return step;
    }
    return 0;
}

// One row of the stored layout into the image's row: every step-th pixel.
void ConvertRow(const swf::TSWFDefineBitsLossless& tag, std::span<const uint8_t> row,
                const std::vector<QRgb>& table, int step, QRgb* out, int outWidth) {
    const bool alpha = tag.HasAlpha();
    for (int i = 0; i < outWidth; ++i) {
        const size_t x = size_t(i) * size_t(step);
        switch (swf::TBitmapFormat(tag.BitmapFormat)) {
        case swf::TBitmapFormat::ColorMapped8: {
            const uint8_t index = row[x];
            // An index beyond the table shows nothing.
            out[i] = index < table.size() ? table[index] : qRgba(0, 0, 0, 0);
            break;
        }
        case swf::TBitmapFormat::RGB15: {
            // Two bytes, high first; bits 10 to 14 are red, 5 to 9 green and 0 to 4 blue.
            const int v = row[x * 2] << ChannelBits | row[x * 2 + 1];
            out[i] = qRgb(Expand5(v >> (2 * RGB15ChannelBits) & RGB15ChannelMask),
                          Expand5(v >> RGB15ChannelBits & RGB15ChannelMask),
                          Expand5(v & RGB15ChannelMask));
            break;
        }
        case swf::TBitmapFormat::RGB32: {
            const uint8_t* p = &row[x * 4];
            // Stored as alpha, red, green, blue; without alpha the first byte is ignored.
            out[i] = alpha ? Premultiplied(p[1], p[2], p[3], p[0]) : qRgb(p[1], p[2], p[3]);
            break;
        }
        }
    }
}

} // namespace

QImage DecodeLossless(const swf::TSWFDefineBitsLossless& tag, int64_t maxPixels, QSize* fullSize) {
    // A bitmap without pixels shows nothing; its data is never read.
    if (tag.BitmapWidth == 0 || tag.BitmapHeight == 0)
        return {};
    const int width = tag.BitmapWidth, height = tag.BitmapHeight;
    // Larger than the player holds: every step-th pixel, read as the data
    // inflates, so the whole layout is never held.
    const int step = fullSize ? std::max(1, ReductionStep(width, height, maxPixels)) : 1;
    const int outWidth = (width + step - 1) / step, outHeight = (height + step - 1) / step;
    CheckPixels(outWidth, outHeight, maxPixels, "The bitmap");
    if (fullSize)
        *fullSize = QSize(width, height);
    const bool alpha = tag.HasAlpha();
    // Bytes per stored row as the swf layer computes it; each complete unit of that length is one
    // source row.
    const size_t stride = size_t(swf::LosslessRowBytes(tag.BitmapFormat, tag.BitmapWidth));
    const bool mapped = swf::TBitmapFormat(tag.BitmapFormat) == swf::TBitmapFormat::ColorMapped8;
    const size_t entrySize = alpha ? 4 : 3;
    // The table stores BitmapColorTableSize plus one entries, each 3 bytes, or 4 with alpha: a
    // size of 255 gives 256 entries, 768 or 1024 bytes.
    const size_t tableBytes = mapped ? (size_t(tag.BitmapColorTableSize) + 1) * entrySize : 0;
    // Opaque pixels and the premultiplied ones of DefineBitsLossless2 go
    // into the image as they are.
    QImage image = NewPremultiplied(outWidth, outHeight);

    std::vector<QRgb> table;
    std::vector<uint8_t> pending; // the table, then the row being filled
    // Reserves the larger of the two, so filling never reallocates.
    pending.reserve(std::max(tableBytes, stride));
    int y = 0;
    // The callback collects the chunks it is given into pending until the table, and then each
    // row, is complete.
    swf::InflateLosslessStream(
        tag.Data, tag.BitmapFormat, tag.BitmapWidth, tag.BitmapHeight, tag.BitmapColorTableSize,
        alpha, [&](std::span<const uint8_t> bytes) {
            while (!bytes.empty()) {
                // For a colour-mapped bitmap the first unit is the table; every unit after it is
                // one row.
                const size_t wanted = table.empty() && mapped ? tableBytes : stride;
                const size_t n = std::min(bytes.size(), wanted - pending.size());
                pending.insert(pending.end(), bytes.begin(), bytes.begin() + ptrdiff_t(n));
                bytes = bytes.subspan(n);
                // Waits for the next chunk to finish the unit; pending carries over between calls.
                if (pending.size() < wanted)
                    return;
                if (table.empty() && mapped) {
                    for (size_t e = 0; e + entrySize <= pending.size(); e += entrySize) {
                        const uint8_t* p = &pending[e];
                        table.push_back(alpha ? Premultiplied(p[0], p[1], p[2], p[3])
                                              : qRgb(p[0], p[1], p[2]));
                    }
                } else {
                    // Only every step-th row is converted; the rows in between are consumed and
                    // dropped. So y counts source rows, and y / step picks the image row.
                    if (y % step == 0)
                        ConvertRow(tag, pending, table, step,
                                   reinterpret_cast<QRgb*>(image.scanLine(y / step)), outWidth);
                    ++y;
                }
                pending.clear();
            }
        });
    return image;
}

QImage ApplyColorTransform(const QImage& image, const TColorTransform& cx) {
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    auto channel = [](int v, double mult, double add) {
        return int(std::lround(std::clamp(v * mult + add, 0.0, ChannelMax)));
    };
    // Opaque pixels, most of a photo, all get the same alpha, and
    // premultiplying treats each channel alone: each channel goes through a
    // table made with the very formula below.
    constexpr int Levels = 256;
    // The alpha every fully opaque pixel takes, computed once.
    const int opaqueAlpha = channel(Levels - 1, cx.MultA, cx.AddA);
    std::array<std::array<uint8_t, Levels>, 3> opaque{};
    // Precomputes what each channel value of an opaque pixel becomes after the transform and
    // premultiplication by opaqueAlpha, so the common case is three table lookups.
    for (int v = 0; v < Levels; ++v) {
        const QRgb p =
            qPremultiply(qRgba(channel(v, cx.MultR, cx.AddR), channel(v, cx.MultG, cx.AddG),
                               channel(v, cx.MultB, cx.AddB), opaqueAlpha));
        opaque[0][size_t(v)] = uint8_t(qRed(p));
        opaque[1][size_t(v)] = uint8_t(qGreen(p));
        opaque[2][size_t(v)] = uint8_t(qBlue(p));
    }
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const int alpha = qAlpha(row[x]);
            // A clear pixel has no colour to change.
            if (alpha == 0)
                continue;
            // A premultiplied pixel at full alpha holds its true colours, so the tables apply to
            // it directly.
            if (alpha == Levels - 1) {
                row[x] = qRgba(opaque[0][size_t(qRed(row[x]))], opaque[1][size_t(qGreen(row[x]))],
                               opaque[2][size_t(qBlue(row[x]))], opaqueAlpha);
                continue;
            }
            QRgb p = qUnpremultiply(row[x]);
            row[x] = qPremultiply(
                qRgba(channel(qRed(p), cx.MultR, cx.AddR), channel(qGreen(p), cx.MultG, cx.AddG),
                      channel(qBlue(p), cx.MultB, cx.AddB), channel(qAlpha(p), cx.MultA, cx.AddA)));
        }
    }
    return out;
}

QImage PadEdges(const QImage& image) {
    if (image.isNull())
        return {};
    assert(image.format() == QImage::Format_ARGB32_Premultiplied && "a decoded bitmap");
    const int width = image.width(), height = image.height();
    // Grows the image by BitmapClampMargin on every side. Rows above and below copy the first and
    // last row, and each row's margins repeat its end pixels, so the corners take the corner
    // pixels.
    QImage padded = NewPremultiplied(width + 2 * BitmapClampMargin, height + 2 * BitmapClampMargin);
    for (int y = 0; y < padded.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(
            image.constScanLine(std::clamp(y - BitmapClampMargin, 0, height - 1)));
        auto* to = reinterpret_cast<QRgb*>(padded.scanLine(y));
        std::fill_n(to, BitmapClampMargin, from[0]);
        std::copy_n(from, width, to + BitmapClampMargin);
        std::fill_n(to + BitmapClampMargin + width, BitmapClampMargin, from[width - 1]);
    }
    return padded;
}

QImage UnpaddedView(const QImage& padded) {
    if (padded.isNull())
        return {};
    assert(padded.format() == QImage::Format_ARGB32_Premultiplied && "a padded bitmap");
    assert(padded.width() > 2 * BitmapClampMargin && padded.height() > 2 * BitmapClampMargin &&
           "an image PadEdges made");
    const qsizetype rowBytes = padded.bytesPerLine();
    // Points at the first inner pixel and keeps the padded row length, so the view shares the
    // padded pixels without copying. It is valid only while padded's pixel data lives unchanged.
    const uchar* first = padded.constBits() + BitmapClampMargin * rowBytes +
                         BitmapClampMargin * qsizetype(sizeof(QRgb));
    return QImage(first, padded.width() - 2 * BitmapClampMargin,
                  padded.height() - 2 * BitmapClampMargin, rowBytes, padded.format());
}

// Size defaults to the image's own size. A bitmap decoded smaller than its size gets a PixelScale
// that stretches it back: a 1500x1000 image of a 6000x4000 picture scales by 4 each way.
TBitmapDef::TBitmapDef(const QImage& image, QSize size)
    : Padded(PadEdges(image)), Size(size.isValid() ? size : image.size()) {
    if (!image.isNull() && image.size() != Size)
        PixelScale = QTransform::fromScale(double(Size.width()) / image.width(),
                                           double(Size.height()) / image.height());
}

QImage TPlayerMovieData::TransformedBitmap(uint16_t id, const QImage& image,
                                           const TColorTransform& cx) const {
    // The cache is searched and changed under CacheLock, and a miss also runs the transform while
    // holding it.
    std::lock_guard lock(CacheLock);
    for (auto it = BitmapCache.begin(); it != BitmapCache.end(); ++it) {
        if (it->Id == id && it->Transform == cx) {
            // Moves the hit to the front, so the list runs from most to least recently used.
            BitmapCache.splice(BitmapCache.begin(), BitmapCache, it);
            return BitmapCache.front().Image;
        }
    }
    // On a miss the image is transformed and the result goes in front, keyed by bitmap id and
    // transform; the image itself is not compared.
    BitmapCache.push_front({id, cx, ApplyColorTransform(image, cx)});
    // The two pictures of a transition that fades through a colour.
    constexpr int64_t TransformedBytes = int64_t(24) << 20;
    // Hands TrimCache a byte limit of 24 MiB and the size in bytes of each entry.
    TrimCache(BitmapCache, TransformedBytes,
              [](const TCachedBitmap& entry) { return entry.Image.sizeInBytes(); });
    return BitmapCache.front().Image;
}

} // namespace player
