/*
 * Decodes picture files into reduced, upright images for the slide list and draws the list's
 * thumbnails from them. LoadReducedPicture checks the path, then ReadReduced picks a decoder by
 * format: JPEG through TurboJPEG at a DCT scale, PNG and WebP through the row-wise reducers, PNG
 * and GIF through the image reader's scaled read, and any other format read whole and scaled.
 * Every decoding failure is thrown as ESWFError and caught once, becoming the result's Error text.
 * DrawSlideThumbnail paints the card, picture and frame count; MarkPictureProblem and
 * DrawThumbnailNumber then draw over that image.
 */
#include "SlideThumbnail.h"

#include "JPEGOrientation.h"
#include "PictureGeometry.h"
#include "PictureImport.h"
#include "PngCheck.h"
#include "ReducedDecode.h"
#include "flash/FontService.h"
#include "swf/SWFError.h"
#include "swf/Streams.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>
#include <filesystem>
#include <memory>
#include <span>
#include <turbojpeg.h>

namespace generator {
namespace {

namespace fs = std::filesystem;

// TurboJPEG's BGRA lies in memory as QImage::Format_RGB32 only on
// little-endian machines.
static_assert(std::endian::native == std::endian::little, "BGRA pixels are read as RGB32");

// Bytes per pixel of RGB32, used for the stride of decoded JPEG rows.
constexpr qsizetype RGB32Bytes = 4;

// The card and the picture area inside it, in thumbnail pixels; GDI
// rectangles whose right and bottom edges are exclusive.
const QRect Card(2, 2, 122, 94);
const QRect PictureCard(6, 5, 114, 76);
// One pixel inside PictureCard, so a picture filling the area still has its outline, drawn one
// pixel outside it, within the card.
const QRect PictureArea(7, 6, 113, 75);
const QColor CardColor(230, 230, 230);
const QColor PictureCardColor(250, 250, 250);
const QColor OutlineColor(0x80, 0x80, 0x80);
const QColor FramesColor(130, 130, 130);
const QColor NumberColor(0, 0, 0);
const QColor BlankColor(255, 255, 255);
const QPoint FramesAt(30, 81);
// A picture that cannot be shown: a frame inside the picture card and a word
// in its middle.
const QColor ProblemColor(200, 0, 0);
constexpr int ProblemFrameWidth = 2;
constexpr int HalfWordHeight = 6;
// The word's top centre: the area's centre (63, 43) raised by half the text height to (63, 37), so
// the word sits about in the middle.
const QPoint ProblemWordAt(PictureArea.center().x(), PictureArea.center().y() - HalfWordHeight);
const QRect NumberBox(6, 81, 22, 13);
// The list's own text: a plain sans serif face of 8 points.
constexpr int32_t ListFontPoints = 8;
const char* const ListFontName = "Arial";

// Every error here names the file the same way and has the one exception type that
// LoadReducedPicture catches.
[[noreturn]] void Fail(const std::string& fileName, const std::string& what) {
    throw swf::ESWFError("Picture \"" + fileName + "\": " + what);
}

// Frees the TurboJPEG handle on every way out of DecodeStoredJPEG, including a throw from Fail.
struct TTjDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TTjHandle = std::unique_ptr<void, TTjDeleter>;

// The size the picture is fitted to inside bound, never enlarged.
QSize FittedSize(QSize original, QSize bound) {
    int32_t width = original.width();
    int32_t height = original.height();
    // FitPicture changes width and height in place; the bound is kept at least 1 so an empty bound
    // cannot fit to zero.
    FitPicture(std::max(bound.width(), 1), std::max(bound.height(), 1), false, width, height);
    return {std::max(width, 1), std::max(height, 1)};
}

// What is wanted of a picture, no larger than it is and at least a pixel.
QSize Needed(QSize original, const TWantedSize& wanted) {
    // The clamp keeps each side between 1 and the original; e.g. original 4000x3000 and wanted
    // 5000x0 give 4000x1, and an original side of 0 gives 1.
    const QSize size = wanted(original);
    return {std::clamp(size.width(), 1, std::max(original.width(), 1)),
            std::clamp(size.height(), 1, std::max(original.height(), 1))};
}

// Ceiling division, e.g. a side of 1001 at 1/8 is 126 pixels.
int ScaledSide(int side, int denominator) {
    return (side + denominator - 1) / denominator;
}

// Brings any decoded format to the two that TThumbnailPicture promises; may return a null image
// when memory runs out.
QImage Normalized(const QImage& image) {
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                         : QImage::Format_RGB32);
}

} // namespace

TStoredJPEG DecodeStoredJPEG(const std::string& fileName, std::span<const uint8_t> data,
                             const TWantedSize& wanted, std::vector<uint8_t>* pixels) {
    TTjHandle handle(tjInitDecompress());
    if (!handle)
        Fail(fileName, "cannot start the JPEG decoder");
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    // Width and height are as stored, before the EXIF orientation is applied; a header that does
    // not read, or a side of zero or less, fails with TurboJPEG's message.
    if (tjDecompressHeader3(handle.get(), data.data(), static_cast<unsigned long>(data.size()),
                            &width, &height, &subsampling, &colorspace) != 0 ||
        width <= 0 || height <= 0)
        Fail(fileName,
             std::string("cannot decode the picture (") + tjGetErrorStr2(handle.get()) + ")");
    TStoredJPEG out;
    // A null Stored tells ReadReducedJPEG to return false, so the image reader takes a CMYK or
    // YCCK file.
    if (colorspace == TJCS_CMYK || colorspace == TJCS_YCCK)
        return out;
    out.Orientation = ReadExifOrientation(data).Value;
    out.Subsampling = subsampling;
    const bool swaps = SwapsSides(out.Orientation);
    // Orientations that swap sides give the upright size; needed is then transposed back to the
    // stored orientation. E.g. stored 4000x3000 at orientation 6 is 3000x4000 upright, and a
    // wanted 300x400 becomes 400x300.
    out.OriginalSize = swaps ? QSize(height, width) : QSize(width, height);
    QSize needed = Needed(out.OriginalSize, wanted);
    if (swaps)
        needed.transpose();
    int denominator = 1;
    // The first scale, smallest first, that covers both needed sides wins. E.g. stored 4000x3000
    // needing 400x300 takes 1/8 (500x375); needing 600x450, 1/8 is too small and 1/4 (1000x750) is
    // taken. Scale 1 is the fallback.
    for (const int candidate : DctDenominators) {
        if (ScaledSide(width, candidate) >= needed.width() &&
            ScaledSide(height, candidate) >= needed.height()) {
            denominator = candidate;
            break;
        }
    }
    const QSize scaled(ScaledSide(width, denominator), ScaledSide(height, denominator));
    // The limit is checked on the scaled size, the only one decoded into memory.
    CheckDecodedPixels(fileName, scaled);
    QImage stored;
    if (pixels) {
        const qsizetype stride = qsizetype(scaled.width()) * RGB32Bytes;
        // Resizing the vector keeps its capacity when it shrinks, so a reused buffer rarely
        // reallocates; the QImage wraps its memory without a copy.
        pixels->resize(size_t(stride) * size_t(scaled.height()));
        stored =
            QImage(pixels->data(), scaled.width(), scaled.height(), stride, QImage::Format_RGB32);
    } else {
        stored = QImage(scaled, QImage::Format_RGB32);
    }
    if (stored.isNull())
        Fail(fileName, "not enough memory for the picture");
    // BGRA in memory is RGB32 on a little-endian machine, its alpha opaque.
    if (tjDecompress2(handle.get(), data.data(), static_cast<unsigned long>(data.size()),
                      stored.bits(), scaled.width(), int(stored.bytesPerLine()), scaled.height(),
                      TJPF_BGRA, 0) != 0 &&
        tjGetErrorCode(handle.get()) != TJERR_WARNING)
        Fail(fileName,
             std::string("cannot decode the picture (") + tjGetErrorStr2(handle.get()) + ")");
    out.Stored = stored;
    return out;
}

bool ReadReducedJPEG(const std::string& fileName, std::span<const uint8_t> data,
                     const TWantedSize& wanted, TThumbnailPicture& out) {
    const TStoredJPEG decoded = DecodeStoredJPEG(fileName, data, wanted);
    if (decoded.Stored.isNull())
        return false;
    out.OriginalSize = decoded.OriginalSize;
    // The picture is turned only after decoding, at its reduced size.
    out.Image = TurnUpright(decoded.Stored, decoded.Orientation);
    return true;
}

namespace {

// PNG (checked already) and GIF pictures, scaled by their readers while they
// decode.
void ReadScaled(const std::string& fileName, std::span<const uint8_t> bytes, const char* format,
                const TWantedSize& wanted, TThumbnailPicture& out) {
    // The bytes are wrapped without a copy; they outlive the reader and buffer, which end with
    // this function.
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                              qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    // The reader turns the picture by the orientation stored in the file.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        Fail(fileName, "cannot decode the picture (" + reader.errorString().toStdString() + ")");
    out.OriginalSize = size;
    const QSize needed = Needed(size, wanted);
    // A scaled size is set only when a reduction is wanted.
    if (needed != size)
        reader.setScaledSize(needed);
    // The readers decode the whole picture before they scale it.
    CheckDecodedPixels(fileName, size);
    const QImage image = reader.read();
    if (image.isNull())
        Fail(fileName, "cannot decode the picture (" + reader.errorString().toStdString() + ")");
    out.Image = image;
}

// Every other picture is read whole, as the movie reads it, and reduced.
void ReadWhole(const std::string& fileName, const TWantedSize& wanted,
               std::optional<model::TColor> bitmapKey, TThumbnailPicture& out) {
    const TPicture picture = ReadPicture(fileName);
    // Only a Windows bitmap with a key given gets its transparent colour, before reduction, so the
    // key colour is matched exactly.
    const QImage image = bitmapKey && picture.Format == TPictureFormat::BMP
                             ? KeyedBitmap(picture.Image, *bitmapKey)
                             : picture.Image;
    out.OriginalSize = image.size();
    const QSize needed = Needed(out.OriginalSize, wanted);
    out.Image = needed == out.OriginalSize
                    ? image
                    : image.scaled(needed, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void ReadReduced(const std::string& fileName, const TWantedSize& wanted,
                 std::optional<model::TColor> bitmapKey, TThumbnailPicture& out) {
    const TPictureFormat format = PictureFormatOf(fileName);
    // When ReadReducedJPEG returns false, control falls through to ReadWhole at the end.
    if (format == TPictureFormat::JPEG) {
        // A CMYK JPEG goes on to the image reader.
        if (ReadReducedJPEG(fileName, swf::ReadWholeFile(fileName, MaxPictureFileBytes), wanted,
                            out))
            return;
    } else if (format == TPictureFormat::PNG || format == TPictureFormat::WEBP) {
        const std::vector<uint8_t> bytes = swf::ReadWholeFile(fileName, MaxPictureFileBytes);
        // Captures wanted by reference; the reducers call it only during this function.
        const TNeededSize needed = [&wanted](QSize original) { return Needed(original, wanted); };
        std::optional<TReducedPicture> reduced;
        if (format == TPictureFormat::WEBP) {
            reduced = ReadReducedWebP(fileName, bytes, needed);
        } else {
            // A damaged PNG is turned away with our message before libpng sees it.
            if (auto damage = PngDamage(bytes))
                Fail(fileName, "cannot decode the picture (" + *damage + ")");
            reduced = ReadReducedPNG(fileName, bytes, needed);
        }
        if (reduced) {
            out.OriginalSize = reduced->OriginalSize;
            out.Image = reduced->Image;
            return;
        }
        // An interlaced PNG, or one not reduced, goes through the image reader.
        if (format == TPictureFormat::PNG) {
            ReadScaled(fileName, bytes, "png", wanted, out);
            return;
        }
    } else if (format == TPictureFormat::GIF) {
        ReadScaled(fileName, swf::ReadWholeFile(fileName, MaxPictureFileBytes), "gif", wanted, out);
        return;
    }
    ReadWhole(fileName, wanted, bitmapKey, out);
}

// Writes text with the list's font at the thumbnail's pixel density: its
// top-left corner at a point of the thumbnail, or its top centre there.
void DrawListText(QImage& thumbnail, QPoint at, const std::string& text, const QColor& color,
                  bool centred = false) {
    const qreal dpr = thumbnail.devicePixelRatio();
    const flash::TFontRequest font{ListFontName, false, false};
    // The height is scaled by dpr so the text keeps the same logical size; at dpr 2 it is drawn
    // twice as many pixels high.
    const auto pixelHeight =
        int32_t(std::lround(flash::TFontService::PixelHeightForPoints(ListFontPoints) * dpr));
    // Each byte of text becomes one code point.
    const std::u32string codes(text.begin(), text.end());
    // Red in the lowest byte, blue above green, alpha fully opaque.
    const uint32_t packed = uint32_t(color.red()) | uint32_t(color.green()) << 8 |
                            uint32_t(color.blue()) << 16 | uint32_t(0xFF) << 24;
    const flash::TTextPicture picture =
        flash::TFontService::Shared().DrawARGB(font, pixelHeight, codes, packed);
    if (picture.Width <= 0 || picture.Height <= 0)
        return;
    // Wraps the drawn text's bytes without a copy; picture lives until drawImage has finished.
    QImage image(picture.Bytes.data(), picture.Width, picture.Height, picture.Stride,
                 QImage::Format_ARGB32);
    image.setDevicePixelRatio(dpr);
    QPainter painter(&thumbnail);
    // Centring moves the text left by half its logical width.
    const QPointF offset(centred ? -picture.Width / dpr / 2 : 0, 0);
    painter.drawImage(QPointF(at) + offset, image);
}

// A GDI rectangle outline: the border pixels of the rectangle.
void Outline(QPainter& painter, const QRect& rect, const QColor& color) {
    // QRect's right() and bottom() are inclusive, so the four one-pixel strips are exactly the
    // border pixels; an empty rectangle draws nothing.
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), color);
    painter.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), color);
    painter.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), color);
    painter.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), color);
}

} // namespace

TThumbnailPicture LoadThumbnailPicture(const std::string& resolvedPath, QSize bound) {
    return LoadReducedPicture(resolvedPath,
                              [bound](QSize original) { return FittedSize(original, bound); });
}

TThumbnailPicture LoadReducedPicture(const std::string& resolvedPath, const TWantedSize& wanted,
                                     std::optional<model::TColor> bitmapKey) {
    TThumbnailPicture out;
    // An empty path or a missing file gives Exists false and no Error.
    if (resolvedPath.empty())
        return out;
    std::error_code error;
    const fs::file_status status = fs::status(resolvedPath, error);
    if (error || !fs::exists(status))
        return out;
    out.Exists = true;
    // A directory or other non-regular file exists but is reported as an error without being read.
    if (!fs::is_regular_file(status)) {
        out.Error = "Picture \"" + resolvedPath + "\": not a regular file";
        return out;
    }
    try {
        ReadReduced(resolvedPath, wanted, bitmapKey, out);
        // Normalizing can fail for lack of memory; Fail throws into the catch below.
        out.Image = Normalized(out.Image);
        if (out.Image.isNull())
            Fail(resolvedPath, "not enough memory for the picture");
    } catch (const swf::ESWFError& e) {
        // Image and size are cleared so a failed read leaves no partial picture beside the error.
        out.Image = {};
        out.OriginalSize = {};
        out.Error = e.what();
    }
    return out;
}

QImage DrawSlideThumbnail(const model::TSlideImage& slide, const TThumbnailPicture& picture,
                          qreal dpr) {
    assert(dpr > 0 && "a positive pixel ratio");
    // Device pixels round up, e.g. dpr 1.5 gives 192x150; painting below is in logical pixels.
    const QSize device(int(std::ceil(ListThumbnailWidth * dpr)),
                       int(std::ceil(ListThumbnailHeight * dpr)));
    QImage thumbnail(device, QImage::Format_RGB32);
    thumbnail.setDevicePixelRatio(dpr);
    thumbnail.fill(BlankColor);
    {
        QPainter painter(&thumbnail);
        painter.fillRect(Card, CardColor);
        Outline(painter, Card, OutlineColor);
        painter.fillRect(PictureCard, PictureCardColor);
    }
    const QSize original = picture.OriginalSize;
    // A picture that did not load leaves the blank card without the frame count.
    if (picture.Image.isNull() || original.isEmpty())
        return thumbnail;

    int32_t width = original.width();
    int32_t height = original.height();
    FitPicture(PictureArea.width(), PictureArea.height(), false, width, height);
    const int32_t left = PictureArea.left() + (PictureArea.width() - width) / 2;
    // Centred in the area, e.g. a fitted 100x75 picture has left 7 + 13 / 2 = 13 and top 6.
    const int32_t top = PictureArea.top() + (PictureArea.height() - height) / 2;
    {
        QPainter painter(&thumbnail);
        // Stretched into (left, top)–(left + w − 1, top + h − 1), the outline
        // one pixel outside.
        const QRect target(left, top, width - 1, height - 1);
        // A fitted side of 1 leaves an empty target and only the outline is drawn.
        if (!target.isEmpty()) {
            const QSize pixels(int(std::lround(target.width() * dpr)),
                               int(std::lround(target.height() * dpr)));
            // The decoded image is reused as it is when it already has the device size, avoiding a
            // second smoothing.
            QImage scaled =
                picture.Image.size() == pixels
                    ? picture.Image
                    : picture.Image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            scaled.setDevicePixelRatio(dpr);
            painter.drawImage(target.topLeft(), scaled);
        }
        Outline(painter, QRect(left - 1, top - 1, width + 1, height + 1), OutlineColor);
    }
    // Summed in 64 bits so two large 32-bit counts cannot overflow.
    const int64_t frames = int64_t(slide.IntervalFrames) + slide.TransitionFrames;
    DrawListText(thumbnail, FramesAt, std::to_string(frames) + " Frames", FramesColor);
    return thumbnail;
}

void MarkPictureProblem(QImage& thumbnail, const std::string& word) {
    {
        QPainter painter(&thumbnail);
        // Outlines at insets 0 and 1 make a frame two pixels wide along the picture card's edge.
        for (int inset = 0; inset < ProblemFrameWidth; ++inset)
            Outline(painter, PictureCard.adjusted(inset, inset, -inset, -inset), ProblemColor);
    }
    DrawListText(thumbnail, ProblemWordAt, word, ProblemColor, true);
}

void DrawThumbnailNumber(QImage& thumbnail, int number) {
    {
        QPainter painter(&thumbnail);
        // The box is filled in the card colour first, so the number is drawn on a clean
        // background.
        painter.fillRect(NumberBox, CardColor);
    }
    DrawListText(thumbnail, NumberBox.topLeft(), std::to_string(number), NumberColor);
}

} // namespace generator
