#include "PictureImport.h"

#include "JPEGOrientation.h"
#include "MetafileImport.h"
#include "PngCheck.h"
#include "ReducedDecode.h"
#include "SlideThumbnail.h"
#include "flash/BMPReader.h"
#include "flash/FlashImage.h"
#include "flash/JPEGInfo.h"
#include "model/Paths.h"
#include "swf/SWFBitmaps.h"
#include "swf/SWFError.h"
#include "swf/SWFTools.h"
#include "swf/Streams.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <algorithm>
#include <bit>
#include <cassert>
#include <cctype>
#include <filesystem>
#include <optional>
#include <span>
#include <turbojpeg.h>
#include <utility>

namespace generator {
namespace {

// QImage::Format_ARGB32 lies in memory as B, G, R, A only on little-endian
// machines.
static_assert(std::endian::native == std::endian::little,
              "ARGB32 pixels are read as B, G, R, A bytes");

constexpr uint32_t MaxBitmapSide = flash::TBMPReader::MaxDimension;
constexpr uint32_t ColorMask = 0x00FFFFFF;
constexpr uint32_t Opaque = 0xFF000000;
constexpr uint16_t BitsWithAlpha = 32;
// Icons with more images than this are read only as far.
constexpr int MaxIconImages = 64;

// The BMP file header and the info header fields read here.
constexpr size_t BmpFileHeaderBytes = 14;
constexpr size_t BmpDataOffsetAt = 10;
constexpr size_t BmpHeaderSizeAt = 14;
constexpr uint32_t BmpCoreHeaderBytes = 12;
constexpr uint32_t BmpInfoHeaderBytes = 40;
constexpr size_t BmpCoreBitsAt = 24;
constexpr size_t BmpWidthAt = 18;
constexpr size_t BmpHeightAt = 22;
constexpr size_t BmpBitsAt = 28;
constexpr size_t BmpCompressionAt = 30;
constexpr uint32_t BmpUncompressed = 0;
constexpr size_t BytesPerPixel32 = 4;
constexpr size_t AlphaByte = 3;

[[noreturn]] void Fail(const std::string& fileName, const std::string& what) {
    throw swf::ESWFError("Picture \"" + fileName + "\": " + what);
}

std::string UpperExtension(std::string_view fileName) {
    const std::string ext = std::filesystem::path(fileName).extension().string();
    std::string upper = ext.empty() ? ext : ext.substr(1);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return upper;
}

const char* QtFormatName(TPictureFormat format) {
    switch (format) {
    case TPictureFormat::PNG:
        return "png";
    case TPictureFormat::JPEG:
        return "jpeg";
    case TPictureFormat::GIF:
        return "gif";
    case TPictureFormat::BMP:
        return "bmp";
    case TPictureFormat::ICO:
        return "ico";
    case TPictureFormat::WEBP:
        return "webp";
    default:
        assert(false && "metafiles are not read by the image readers");
        return "";
    }
}

uint32_t ReadU32(std::span<const uint8_t> data, size_t at) {
    return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 |
           uint32_t(data[at + 3]) << 24;
}

uint16_t ReadU16(std::span<const uint8_t> data, size_t at) {
    return uint16_t(data[at] | data[at + 1] << 8);
}

struct TBmpLayout {
    uint16_t Bits = 0;
    uint32_t HeaderSize = 0;
    uint32_t Compression = BmpUncompressed;
    uint32_t DataOffset = 0;
    int32_t Width = 0;
    int32_t Height = 0; // negative for rows stored top-down
};

// What the headers say; zero bits for a header too short to tell.
TBmpLayout ReadBmpLayout(std::span<const uint8_t> data) {
    TBmpLayout layout;
    if (data.size() < BmpFileHeaderBytes + sizeof(uint32_t))
        return layout;
    layout.DataOffset = ReadU32(data, BmpDataOffsetAt);
    layout.HeaderSize = ReadU32(data, BmpHeaderSizeAt);
    if (layout.HeaderSize == BmpCoreHeaderBytes &&
        data.size() >= BmpFileHeaderBytes + BmpCoreHeaderBytes) {
        layout.Bits = ReadU16(data, BmpCoreBitsAt);
    } else if (layout.HeaderSize >= BmpInfoHeaderBytes &&
               data.size() >= BmpFileHeaderBytes + BmpInfoHeaderBytes) {
        layout.Width = int32_t(ReadU32(data, BmpWidthAt));
        layout.Height = int32_t(ReadU32(data, BmpHeightAt));
        layout.Bits = ReadU16(data, BmpBitsAt);
        layout.Compression = ReadU32(data, BmpCompressionAt);
    }
    return layout;
}

// The image readers take the fourth byte of an uncompressed 32-bit BMP for
// padding; it is the picture's alpha unless it is zero throughout.
QImage WithBmpAlpha(const QImage& image, std::span<const uint8_t> data, const TBmpLayout& layout) {
    if (layout.Bits != BitsWithAlpha || layout.Compression != BmpUncompressed ||
        layout.HeaderSize < BmpInfoHeaderBytes || image.hasAlphaChannel())
        return image;
    const uint64_t width = uint64_t(image.width());
    const uint64_t rows = uint64_t(image.height());
    const int64_t storedRows = layout.Height < 0 ? -int64_t(layout.Height) : layout.Height;
    if (int64_t(width) != layout.Width || int64_t(rows) != storedRows)
        return image;
    const uint64_t stride = width * BytesPerPixel32;
    if (layout.DataOffset > data.size() || stride * rows > data.size() - layout.DataOffset)
        return image;
    const auto pixels = data.subspan(layout.DataOffset, size_t(stride * rows));
    bool anyAlpha = false;
    for (size_t i = AlphaByte; i < pixels.size() && !anyAlpha; i += BytesPerPixel32)
        anyAlpha = pixels[i] != 0;
    if (!anyAlpha)
        return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    const bool bottomUp = layout.Height > 0;
    for (uint64_t y = 0; y < rows; ++y) {
        const uint64_t stored = bottomUp ? rows - 1 - y : y;
        const uint8_t* in = pixels.data() + stored * stride;
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(int(y)));
        for (uint64_t x = 0; x < width; ++x)
            line[x] = (line[x] & ColorMask) | uint32_t(in[x * BytesPerPixel32 + AlphaByte]) << 24;
    }
    return out;
}

// The icon's largest image; the image readers start at the first.
QImage ReadLargestIcon(QImageReader& reader) {
    const int count = std::min(reader.imageCount(), MaxIconImages);
    QImage best = reader.read();
    for (int i = 1; i < count; ++i) {
        if (!reader.jumpToImage(i))
            break;
        const QImage candidate = reader.read();
        const qint64 area = qint64(candidate.width()) * candidate.height();
        if (area > qint64(best.width()) * best.height())
            best = candidate;
    }
    return best;
}

QImage Normalized(const QImage& image) {
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                         : QImage::Format_RGB32);
}

bool FitsBitmap(const QImage& image) {
    return uint32_t(image.width()) <= MaxBitmapSide && uint32_t(image.height()) <= MaxBitmapSide;
}

std::string SizeText(int64_t width, int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// Straight-alpha ARGB32 pixels as zlib-compressed 32-bit lossless data with
// alpha.
std::vector<uint8_t> ArgbLosslessData(const QImage& argb) {
    assert(argb.format() == QImage::Format_ARGB32 && "straight ARGB32 pixels");
    swf::TBitmapSource source;
    source.Pixels = {argb.constBits(), size_t(argb.sizeInBytes())};
    source.Stride = size_t(argb.bytesPerLine());
    source.Width = uint16_t(argb.width());
    source.Height = uint16_t(argb.height());
    source.Layout = swf::TSourcePixels::BGRA32;
    return swf::ZlibCompress(swf::BuildLosslessData(source, {}, true));
}

// Hands a straight-alpha ARGB32 picture to the image as 32-bit lossless data.
bool ArgbToFlashImage(const QImage& argb, flash::TFlashImage& image) {
    if (argb.isNull() || !FitsBitmap(argb))
        return false;
    image.LoadRawData(ArgbLosslessData(argb), false, uint32_t(argb.width()),
                      uint32_t(argb.height()), flash::LosslessARGB32, 0, true);
    return true;
}

// Resolves the stored path; the file's path when it is there, else none,
// with a warning when a file was named and warnings are asked for.
std::optional<std::string> ExistingFile(std::string_view storedPath,
                                        std::string_view projectFileName,
                                        std::vector<TBuildWarning>* warnings) {
    if (storedPath.empty())
        return std::nullopt;
    std::string path = model::ResolvePath(storedPath, projectFileName);
    std::error_code error;
    if (path.empty() || !std::filesystem::exists(path, error)) {
        if (warnings)
            warnings->push_back({path, "Picture \"" + path + "\": the file does not exist"});
        return std::nullopt;
    }
    return path;
}

// The same data GraphicToFlashImage makes.
void EncodeARGB(const QImage& graphic, const std::string& fileName, TPreparedImage& out) {
    const QImage argb = GraphicToAlphaPng(graphic);
    if (argb.isNull())
        Fail(fileName, "the picture is empty");
    if (!FitsBitmap(argb))
        Fail(fileName, "the picture of " + SizeText(argb.width(), argb.height()) +
                           " pixels is larger than a bitmap of " +
                           SizeText(MaxBitmapSide, MaxBitmapSide));
    out.Data = ArgbLosslessData(argb);
    out.Width = uint16_t(argb.width());
    out.Height = uint16_t(argb.height());
    out.Kind = TPreparedImage::TKind::LosslessARGB;
}

void EncodeReducedJPEG(const QImage& picture, int subsampling, const std::string& fileName,
                       TPreparedImage& out) {
    out.Data = CompressJPEG(picture, subsampling, FitJPEGQuality, fileName);
    out.Width = uint16_t(picture.width());
    out.Height = uint16_t(picture.height());
    out.Kind = TPreparedImage::TKind::JPEGData;
}

// An upright JPEG goes in by reference (a progressive one encoded again);
// bytes are the file's, read already.
void PrepareUprightJPEG(const std::string& fileName, std::span<const uint8_t> bytes,
                        TPreparedImage& out) {
    flash::TJPEGInfo info = flash::ReadJPEGInfo(bytes, true, fileName);
    out.Width = info.Width;
    out.Height = info.Height;
    if (info.Recoded) {
        out.Data = std::move(*info.Recoded);
        out.Kind = TPreparedImage::TKind::JPEGData;
    } else {
        out.Kind = TPreparedImage::TKind::JPEGFile;
    }
}

// Upright JPEGs by reference, turned ones upright in memory.
void PrepareJPEG(const TPicture& picture, TPreparedImage& out) {
    const std::vector<uint8_t> bytes = swf::ReadWholeFile(picture.FileName, MaxPictureFileBytes);
    if (picture.Orientation == OrientationUpright) {
        PrepareUprightJPEG(picture.FileName, bytes, out);
        return;
    }
    TUprightJPEG upright = UprightJPEG(
        bytes, ReadExifOrientation(bytes), [&picture] { return picture.Image; }, picture.FileName);
    const flash::TJPEGSize size = flash::ScanJPEGHeader(upright.Data);
    if (!size.Found())
        Fail(picture.FileName, "the upright picture has no frame header");
    out.Data = std::move(upright.Data);
    out.Width = size.Width;
    out.Height = size.Height;
    out.Kind = TPreparedImage::TKind::JPEGData;
}

// BMP files the movie's reader takes go in as they are; the rest as ARGB.
bool PrepareBitmapFile(const TPicture& picture, TPreparedImage& out) {
    std::vector<uint8_t> bytes = swf::ReadWholeFile(picture.FileName, MaxPictureFileBytes);
    flash::TBMPReader reader;
    try {
        reader.LoadFromBuffer(bytes, picture.FileName);
    } catch (const swf::ESWFError&) {
        // The movie's own reader takes the classic layouts only (no top-down
        // rows, no newer headers).
        return false;
    }
    out.Data = std::move(bytes);
    out.Width = uint16_t(reader.Width());
    out.Height = uint16_t(reader.Height());
    out.Kind = TPreparedImage::TKind::BitmapFile;
    return true;
}

void PrepareDecoded(const TPicture& picture, const std::optional<TFitArea>& fit,
                    TPreparedImage& out) {
    if (fit) {
        const TPictureSize size{picture.Image.width(), picture.Image.height()};
        if (const auto reduced = ReducedPictureSize(*fit, size)) {
            const QImage scaled = picture.Image.scaled(
                reduced->Width, reduced->Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            if (scaled.isNull())
                Fail(picture.FileName, "not enough memory to reduce the picture");
            if (picture.Format == TPictureFormat::JPEG)
                EncodeReducedJPEG(scaled, TJSAMP_420, picture.FileName, out);
            else
                EncodeARGB(scaled, picture.FileName, out);
            return;
        }
    }
    if (picture.Format == TPictureFormat::JPEG) {
        PrepareJPEG(picture, out);
        return;
    }
    if (picture.Format == TPictureFormat::BMP && picture.BitsPerPixel != BitsWithAlpha &&
        PrepareBitmapFile(picture, out))
        return;
    EncodeARGB(picture.Image, picture.FileName, out);
}

TWantedSize ThumbnailWanted(const TThumbnailWish& wish) {
    return [wish](QSize original) {
        const TPictureSize size = StyledPictureSize(
            wish.Style, TPictureSize{original.width(), original.height()}, wish.Width, wish.Height);
        return QSize(size.Width, size.Height);
    };
}

// The picture as the navigator draws it into an item: scaled the same way,
// so that the item is the same whether it is made here or from the file.
// image may be reduced; original is the picture's own size.
void MakeThumbnail(const QImage& image, TPictureSize original, const TThumbnailWish& wish,
                   TPreparedImage& out) {
    if (image.isNull())
        return;
    out.ThumbnailOriginal = original;
    const TPictureSize size = StyledPictureSize(wish.Style, original, wish.Width, wish.Height);
    if (size.Width <= 0 || size.Height <= 0)
        out.Thumbnail = image.copy(0, 0, 1, 1);
    else if (size == TPictureSize{image.width(), image.height()})
        out.Thumbnail = image;
    else
        out.Thumbnail =
            image.scaled(size.Width, size.Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void MakeThumbnail(const TThumbnailPicture& picture, const TThumbnailWish& wish,
                   TPreparedImage& out) {
    MakeThumbnail(picture.Image, {picture.OriginalSize.width(), picture.OriginalSize.height()},
                  wish, out);
}

// The memory of a thread's JPEG decodes, used again from one picture to the
// next: touching pages the process has not used yet costs as much as the
// decode itself. Each thread keeps the largest file and decoded picture it
// met (of a 4000 x 3000 photo about 4 MB, and 12 MB decoded at half scale),
// up to KeptDecodeBytes each: the memory of a photo of 100 megapixels and
// more is given back once it is done.
constexpr size_t KeptDecodeBytes = size_t(64) << 20;

struct TDecodeMemory {
    std::vector<uint8_t> File;
    std::vector<uint8_t> Pixels;

    void GiveBackLarge() {
        for (std::vector<uint8_t>* buffer : {&File, &Pixels})
            if (buffer->capacity() > KeptDecodeBytes)
                std::vector<uint8_t>().swap(*buffer);
    }
};

TDecodeMemory& ThreadDecodeMemory() {
    thread_local TDecodeMemory memory;
    return memory;
}

// A JPEG larger than its slide shows it, reduced to size (upright): decoded
// at the smallest DCT scale that still has every pixel of it, resampled to
// the exact size, turned upright and encoded at FitJPEGQuality. False for a
// JPEG the codec does not decode to RGB (CMYK).
bool PrepareReducedJPEG(const std::string& path, std::span<const uint8_t> bytes, TPictureSize size,
                        const std::optional<TThumbnailWish>& thumbnail, TPreparedImage& out) {
    const TStoredJPEG decoded = DecodeStoredJPEG(
        path, bytes, [size](QSize) { return QSize(size.Width, size.Height); },
        &ThreadDecodeMemory().Pixels);
    if (decoded.Stored.isNull())
        return false;
    // Resampled as stored, so that only the small picture is turned.
    QSize stored(size.Width, size.Height);
    if (SwapsSides(decoded.Orientation))
        stored.transpose();
    const QImage reduced =
        TurnUpright(decoded.Stored.scaled(stored, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                    decoded.Orientation);
    if (reduced.isNull())
        Fail(path, "not enough memory to reduce the picture");
    out.Decoded = true;
    if (thumbnail) {
        TThumbnailPicture picture;
        if (ReadReducedJPEG(path, bytes, ThumbnailWanted(*thumbnail), picture))
            MakeThumbnail(picture, *thumbnail, out);
    }
    EncodeReducedJPEG(reduced, UprightSubsampling(decoded.Subsampling, decoded.Orientation), path,
                      out);
    return true;
}

// The size of a picture at the largest DCT scale (1, 1/2, 1/4, 1/8) that
// holds at most MaxDecodedPixels.
TPictureSize LargestDecodedSize(TPictureSize size) {
    TPictureSize largest{};
    for (const int denominator : DctDenominators) {
        const TPictureSize scaled{(size.Width + denominator - 1) / denominator,
                                  (size.Height + denominator - 1) / denominator};
        if (largest.Width > 0 && int64_t(scaled.Width) * scaled.Height > MaxDecodedPixels)
            break;
        largest = scaled;
    }
    return largest;
}

// A JPEG is read through the codec: reduced when it is larger than its slide
// shows it; when upright and at its own size decoded only to check it and for
// its thumbnail, at the smallest DCT scale that gives the thumbnail, which
// reads all its coded data for a fraction of a full decode; when turned,
// turned upright as well. False when the image reader has to read it whole
// (CMYK, no frame header).
bool PrepareCodecJPEG(const std::string& path, const std::optional<TFitArea>& fit,
                      const std::optional<TThumbnailWish>& thumbnail, TPreparedImage& out) {
    std::vector<uint8_t>& bytes = ThreadDecodeMemory().File;
    swf::ReadWholeFile(path, MaxPictureFileBytes, bytes);
    const flash::TJPEGSize size = flash::ScanJPEGHeader(bytes);
    if (!size.Found())
        return false;
    const uint16_t orientation = ReadExifOrientation(bytes).Value;
    TPictureSize upright{size.Width, size.Height};
    if (SwapsSides(orientation))
        std::swap(upright.Width, upright.Height);
    if (const auto reduced = fit ? ReducedPictureSize(*fit, upright) : std::nullopt)
        return PrepareReducedJPEG(path, bytes, *reduced, thumbnail, out);
    // Turning a photo larger than that block by block would hold its
    // coefficients twice (over a GiB for 200 megapixels): it is turned at the
    // largest DCT scale that decodes within the limit instead.
    if (orientation != OrientationUpright &&
        int64_t(upright.Width) * upright.Height > MaxDecodedPixels)
        return PrepareReducedJPEG(path, bytes, LargestDecodedSize(upright), thumbnail, out);
    TThumbnailPicture checked;
    const TWantedSize wanted =
        thumbnail ? ThumbnailWanted(*thumbnail) : [](QSize) { return QSize(1, 1); };
    if (!ReadReducedJPEG(path, bytes, wanted, checked))
        return false;
    out.Decoded = true;
    if (thumbnail)
        MakeThumbnail(checked, *thumbnail, out);
    if (orientation == OrientationUpright) {
        PrepareUprightJPEG(path, bytes, out);
        return true;
    }
    // Turned block by block where it can be; decoded whole only when its
    // edges would move.
    TUprightJPEG turned = UprightJPEG(
        bytes, ReadExifOrientation(bytes),
        [&] {
            const TStoredJPEG whole =
                DecodeStoredJPEG(path, bytes, [](QSize original) { return original; });
            return TurnUpright(whole.Stored, whole.Orientation);
        },
        path);
    const flash::TJPEGSize turnedSize = flash::ScanJPEGHeader(turned.Data);
    if (!turnedSize.Found())
        Fail(path, "the upright picture has no frame header");
    out.Data = std::move(turned.Data);
    out.Width = turnedSize.Width;
    out.Height = turnedSize.Height;
    out.Kind = TPreparedImage::TKind::JPEGData;
    return true;
}

// A PNG or WebP larger than its slide shows it, read reduced to that size
// without holding the whole picture. False when it is not reduced.
bool PrepareReducedGraphic(const std::string& path, TPictureFormat format,
                           const std::optional<TFitArea>& fit,
                           const std::optional<TThumbnailWish>& thumbnail, TPreparedImage& out) {
    if (!fit)
        return false;
    const QSize original = QImageReader(QString::fromStdString(path), QtFormatName(format)).size();
    if (!original.isValid())
        return false; // the whole read says why
    const auto reduced = ReducedPictureSize(*fit, {original.width(), original.height()});
    if (!reduced)
        return false;
    const QSize size(reduced->Width, reduced->Height);
    const TThumbnailPicture picture = LoadReducedPicture(path, [size](QSize) { return size; });
    if (!picture.Error.empty())
        throw swf::ESWFError(picture.Error);
    if (picture.Image.isNull())
        Fail(path, "the file is gone");
    out.Decoded = true;
    if (thumbnail)
        MakeThumbnail(LoadReducedThumbnail(path, *thumbnail), *thumbnail, out);
    EncodeARGB(picture.Image.size() == size
                   ? picture.Image
                   : picture.Image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
               path, out);
    return true;
}

// Prepares the picture file at the resolved path, which exists.
void PrepareExisting(const std::string& path, const std::optional<TFitArea>& fit,
                     const std::optional<TThumbnailWish>& thumbnail, TPreparedImage& out) {
    out.FileName = path;
    try {
        const TPictureFormat format = PictureFormatOf(path);
        if (format == TPictureFormat::JPEG) {
            const bool prepared = PrepareCodecJPEG(path, fit, thumbnail, out);
            ThreadDecodeMemory().GiveBackLarge();
            if (prepared)
                return;
        }
        if ((format == TPictureFormat::PNG || format == TPictureFormat::WEBP) &&
            PrepareReducedGraphic(path, format, fit, thumbnail, out))
            return;
        const TPicture picture = ReadPicture(path);
        out.Decoded = true;
        // Such a thumbnail comes from a reduced decode wherever it is made.
        if (thumbnail && ThumbnailsReadReduced(format))
            MakeThumbnail(LoadReducedThumbnail(path, *thumbnail), *thumbnail, out);
        else if (thumbnail)
            MakeThumbnail(picture.Image, {picture.Image.width(), picture.Image.height()},
                          *thumbnail, out);
        PrepareDecoded(picture, fit, out);
    } catch (const swf::ESWFError& e) {
        ThreadDecodeMemory().GiveBackLarge();
        out.Kind = TPreparedImage::TKind::None;
        out.Data.clear();
        out.Warnings.push_back({path, e.what()});
    }
}

} // namespace

bool ThumbnailsReadReduced(TPictureFormat format) {
    return format == TPictureFormat::JPEG || format == TPictureFormat::PNG ||
           format == TPictureFormat::WEBP;
}

TThumbnailPicture LoadReducedThumbnail(const std::string& resolvedPath,
                                       const TThumbnailWish& wish) {
    return LoadReducedPicture(resolvedPath, ThumbnailWanted(wish));
}

TPictureFormat PictureFormatOf(std::string_view fileName) {
    const std::string ext = UpperExtension(fileName);
    if (ext == "PNG")
        return TPictureFormat::PNG;
    if (ext == "JPG" || ext == "JPEG")
        return TPictureFormat::JPEG;
    if (ext == "GIF")
        return TPictureFormat::GIF;
    if (ext == "BMP")
        return TPictureFormat::BMP;
    if (ext == "ICO")
        return TPictureFormat::ICO;
    if (ext == "WEBP")
        return TPictureFormat::WEBP;
    if (ext == "EMF")
        return TPictureFormat::EMF;
    if (ext == "WMF")
        return TPictureFormat::WMF;
    return TPictureFormat::None;
}

namespace {

// The head of a JPEG file read for its markers: what cameras put before the
// picture (EXIF with its thumbnail, XMP, colour profiles) fits in it.
constexpr size_t JPEGHeadBytes = size_t(256) << 10;
// The tail read for the end marker: past the trailers phones append.
constexpr size_t JPEGTailBytes = size_t(64) << 10;

std::vector<uint8_t> ReadPart(const swf::TInputFile& file, uint64_t offset, uint64_t count) {
    std::vector<uint8_t> bytes(
        size_t(std::min(count, file.Size() - std::min(offset, file.Size()))));
    bytes.resize(file.ReadAt(offset, bytes));
    return bytes;
}

// What is wrong with a JPEG file's markers or the reach of its data.
std::optional<std::string> JPEGProblem(const std::string& fileName) {
    const swf::TInputFile file(fileName);
    std::vector<uint8_t> head = ReadPart(file, 0, JPEGHeadBytes);
    std::optional<size_t> scan = flash::JPEGFirstScanOffset(head);
    if (!scan && head.size() < file.Size()) {
        head = ReadPart(file, 0, file.Size());
        scan = flash::JPEGFirstScanOffset(head);
    }
    if (!scan)
        return "damaged JPEG: no picture data";
    const uint64_t tail =
        std::max<uint64_t>(*scan, file.Size() - std::min<uint64_t>(file.Size(), JPEGTailBytes));
    if (flash::HoldsJPEGEnd(ReadPart(file, tail, file.Size() - tail)))
        return std::nullopt;
    // No end in the tail: a trailer longer than it, or a file cut short.
    if (tail > *scan && flash::HoldsJPEGEnd(ReadPart(file, *scan, file.Size() - *scan)))
        return std::nullopt;
    return "damaged JPEG: the file ends before the picture does";
}

} // namespace

std::optional<std::string> PictureProblem(const std::string& fileName) {
    std::error_code error;
    const auto status = std::filesystem::status(fileName, error);
    if (error || !std::filesystem::exists(status))
        return "no such file";
    if (!std::filesystem::is_regular_file(status))
        return "not a file";
    const TPictureFormat format = PictureFormatOf(fileName);
    if (format == TPictureFormat::None)
        return "not a picture";
    if (format == TPictureFormat::EMF || format == TPictureFormat::WMF)
        return std::nullopt; // drawn by their own readers, which say what they find
    const uint64_t size = std::filesystem::file_size(fileName, error);
    if (error)
        return error.message();
    if (size > MaxPictureFileBytes)
        return "larger than " + std::to_string(MaxPictureFileBytes >> 20) + " MiB";
    try {
        const std::string name =
            UpperExtension(fileName) == "JPG" ? "JPEG" : UpperExtension(fileName);
        QImageReader reader(QString::fromStdString(fileName), QtFormatName(format));
        reader.setAutoDetectImageFormat(false);
        if (!reader.canRead())
            return QImageReader::imageFormat(QString::fromStdString(fileName)).isEmpty()
                       ? std::string("not a picture")
                       : "not a " + name + " picture, whatever its name says";
        if (!reader.size().isValid())
            return "damaged " + name + ": " + reader.errorString().toStdString();
        if (format == TPictureFormat::JPEG)
            return JPEGProblem(fileName);
        if (format == TPictureFormat::PNG) {
            if (auto damage = PngDamage(swf::ReadWholeFile(fileName, MaxPictureFileBytes)))
                return "damaged PNG: " + *damage;
        }
    } catch (const swf::ESWFError& e) {
        return e.what();
    }
    return std::nullopt;
}

TPicture ReadPicture(const std::string& fileName) {
    TPicture picture;
    picture.FileName = fileName;
    picture.Format = PictureFormatOf(fileName);
    switch (picture.Format) {
    case TPictureFormat::None:
        Fail(fileName, "the picture format \"" + UpperExtension(fileName) + "\" is not supported");
    case TPictureFormat::EMF:
    case TPictureFormat::WMF:
        picture.Image =
            RenderMetafile(fileName, picture.Format == TPictureFormat::EMF ? TMetafileKind::EMF
                                                                           : TMetafileKind::WMF);
        return picture;
    default:
        break;
    }

    const std::vector<uint8_t> file = swf::ReadWholeFile(fileName, MaxPictureFileBytes);
    if (picture.Format == TPictureFormat::PNG) {
        if (auto damage = PngDamage(file))
            Fail(fileName, "cannot decode the picture (" + *damage + ")");
    }
    // The reader sees the file's bytes without a copy; they outlive it.
    QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()), qsizetype(file.size()));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The loader follows the extension, as the format names it.
    QImageReader reader(&buffer, QtFormatName(picture.Format));
    reader.setAutoDetectImageFormat(false);
    reader.setAutoTransform(true);
    if (const QSize size = reader.size(); size.isValid())
        CheckDecodedPixels(fileName, size, "; reduce pictures to the stage size to use it");
    QImage image = picture.Format == TPictureFormat::ICO ? ReadLargestIcon(reader) : reader.read();
    if (image.isNull())
        Fail(fileName, "cannot decode the picture (" + reader.errorString().toStdString() + ")");
    const std::span<const uint8_t> data = file;
    if (picture.Format == TPictureFormat::BMP) {
        const TBmpLayout layout = ReadBmpLayout(data);
        picture.BitsPerPixel = layout.Bits;
        image = WithBmpAlpha(image, data, layout);
    } else if (picture.Format == TPictureFormat::JPEG) {
        picture.Orientation = ReadExifOrientation(data).Value;
    }
    picture.Image = Normalized(image);
    if (picture.Image.isNull())
        Fail(fileName, "not enough memory for the picture");
    return picture;
}

bool LoadPicture(TPicture& picture, std::string_view storedPath, std::string_view projectFileName,
                 std::vector<TBuildWarning>* warnings) {
    picture = TPicture{};
    const auto path = ExistingFile(storedPath, projectFileName, nullptr);
    if (!path)
        return false;
    try {
        picture = ReadPicture(*path);
        return true;
    } catch (const swf::ESWFError& e) {
        if (warnings)
            warnings->push_back({*path, e.what()});
        return false;
    }
}

std::optional<TPictureSize> ReducedPictureSize(const TFitArea& area, TPictureSize picture) {
    switch (area.Style) {
    case model::TImageStyle::FitSize:
    case model::TImageStyle::EnlargeFit:
    case model::TImageStyle::Stretch:
        break;
    default:
        return std::nullopt;
    }
    if (area.Width <= 0 || area.Height <= 0 || picture.Width <= 0 || picture.Height <= 0)
        return std::nullopt;
    TPictureSize size = picture;
    FitPicture(area.Width, area.Height, false, size.Width, size.Height);
    size.Width = std::max(size.Width, 1);
    size.Height = std::max(size.Height, 1);
    if (size.Width >= picture.Width && size.Height >= picture.Height)
        return std::nullopt;
    return size;
}

TPreparedImage PrepareFlashImage(std::string_view storedPath, std::string_view projectFileName,
                                 const std::optional<TFitArea>& fit,
                                 const std::optional<TThumbnailWish>& thumbnail) {
    TPreparedImage out;
    if (const auto path = ExistingFile(storedPath, projectFileName, &out.Warnings))
        PrepareExisting(*path, fit, thumbnail, out);
    return out;
}

TPreparedImage PreparePicture(std::string_view storedPath, std::string_view projectFileName) {
    TPreparedImage out;
    const auto path = ExistingFile(storedPath, projectFileName, &out.Warnings);
    if (!path)
        return out;
    out.FileName = *path;
    try {
        out.Picture = ReadPicture(*path);
        out.Decoded = !out.Picture.Empty();
    } catch (const swf::ESWFError& e) {
        out.Warnings.push_back({*path, e.what()});
    }
    return out;
}

bool ApplyPreparedImage(flash::TFlashImage& image, const TPreparedImage& prepared,
                        std::vector<TBuildWarning>& warnings) {
    using TKind = TPreparedImage::TKind;
    try {
        switch (prepared.Kind) {
        case TKind::None:
            return false;
        case TKind::JPEGFile:
            image.LoadFromFile(prepared.FileName);
            return true;
        case TKind::JPEGData:
            image.LoadRawData(prepared.Data, true, prepared.Width, prepared.Height, 0, 0, false);
            return true;
        case TKind::BitmapFile:
            image.LoadFromBitmapStream(prepared.Data, prepared.FileName);
            return true;
        case TKind::LosslessARGB:
            image.LoadRawData(prepared.Data, false, prepared.Width, prepared.Height,
                              flash::LosslessARGB32, 0, true);
            return true;
        }
    } catch (const swf::ESWFError& e) {
        warnings.push_back({prepared.FileName, e.what()});
        return false;
    }
    assert(false && "a prepared image of an unknown kind");
    return false;
}

bool LoadFlashImage(flash::TFlashImage& image, std::string_view storedPath,
                    std::string_view projectFileName, std::vector<TBuildWarning>* warnings) {
    TPreparedImage prepared;
    // Unlike PrepareFlashImage, a missing file is no warning here.
    if (const auto path = ExistingFile(storedPath, projectFileName, nullptr))
        PrepareExisting(*path, std::nullopt, std::nullopt, prepared);
    std::vector<TBuildWarning> found = prepared.Warnings;
    const bool loaded = ApplyPreparedImage(image, prepared, found);
    if (warnings)
        warnings->insert(warnings->end(), found.begin(), found.end());
    return loaded;
}

QImage GraphicToAlphaPng(const QImage& graphic) {
    if (graphic.isNull() || graphic.width() == 0 || graphic.height() == 0)
        return {};
    return graphic.convertToFormat(QImage::Format_ARGB32);
}

bool GraphicToFlashImage(const QImage& graphic, flash::TFlashImage& image) {
    const QImage png = GraphicToAlphaPng(graphic);
    if (png.isNull())
        return false;
    return ArgbToFlashImage(png, image);
}

TPreparedImage PrepareGraphic(const QImage& graphic) {
    TPreparedImage out;
    const QImage argb = GraphicToAlphaPng(graphic);
    if (argb.isNull() || !FitsBitmap(argb))
        return out;
    out.Data = ArgbLosslessData(argb);
    out.Width = uint16_t(argb.width());
    out.Height = uint16_t(argb.height());
    out.Kind = TPreparedImage::TKind::LosslessARGB;
    out.Decoded = true;
    return out;
}

QImage KeyedBitmap(const QImage& bitmap, model::TColor key) {
    if (bitmap.isNull() || bitmap.width() == 0 || bitmap.height() == 0)
        return {};
    const uint32_t keyColor = swf::ResolveSystemColor(key) & ColorMask;
    QImage keyed = bitmap.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < keyed.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x) {
            const QRgb pixel = line[x];
            // The colour value lays red in the low byte.
            const uint32_t color =
                uint32_t(qRed(pixel)) | uint32_t(qGreen(pixel)) << 8 | uint32_t(qBlue(pixel)) << 16;
            line[x] = color == keyColor ? 0 : pixel | Opaque;
        }
    }
    return keyed;
}

bool KeyedBitmapToFlashImage(const QImage& bitmap, flash::TFlashImage& image, model::TColor key) {
    const QImage keyed = KeyedBitmap(bitmap, key);
    if (keyed.isNull())
        return false;
    return ArgbToFlashImage(keyed, image);
}

} // namespace generator
