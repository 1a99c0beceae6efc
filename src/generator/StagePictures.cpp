#include "StagePictures.h"

#include "JPEGOrientation.h"
#include "flash/BMPReader.h"
#include "flash/FlashImage.h"
#include "flash/JPEGInfo.h"
#include "model/Paths.h"
#include "swf/SWFBitmaps.h"
#include "swf/SWFError.h"
#include "swf/SWFTools.h"
#include "swf/Streams.h"

#include <QBrush>
#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <cassert>
#include <filesystem>
#include <limits>
#include <span>

namespace generator {
namespace {

constexpr uint32_t kMaxBitmapSide = flash::TBMPReader::kMaxDimension;
constexpr uint16_t kBitsWithAlpha = 32;
// The tiled background is one stage-sized 24-bit bitmap; stages whose bitmap
// would take more memory than this get the colour alone.
constexpr uint64_t kMaxTiledBitmapBytes = uint64_t(256) << 20;
constexpr uint64_t kTiledBytesPerPixel = 3;

[[noreturn]] void Fail(const std::string& fileName, const std::string& what) {
    throw swf::ESWFError("Picture \"" + fileName + "\": " + what);
}

std::span<const uint8_t> AsBytes(const QByteArray& bytes) {
    return {reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())};
}

std::string SizeText(int64_t width, int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// Resolves the stored path; the file's path when it is there, else none, with
// a warning when a file was named.
std::optional<std::string> ExistingFile(std::string_view storedPath,
                                        std::string_view projectFileName, const char* what,
                                        std::vector<TBuildWarning>& warnings) {
    if (storedPath.empty())
        return std::nullopt;
    std::string path = model::ResolvePath(storedPath, projectFileName);
    std::error_code error;
    if (path.empty() || !std::filesystem::exists(path, error)) {
        warnings.push_back(
            {path, std::string(what) + " \"" + path + "\": the file does not exist"});
        return std::nullopt;
    }
    return path;
}

// The same data GraphicToFlashImage makes: straight ARGB32 pixels, 32-bit
// lossless with alpha.
void EncodeARGB(const QImage& graphic, const std::string& fileName, TPreparedImage& out) {
    const QImage argb = GraphicToAlphaPng(graphic);
    if (argb.isNull())
        Fail(fileName, "the picture is empty");
    if (uint32_t(argb.width()) > kMaxBitmapSide || uint32_t(argb.height()) > kMaxBitmapSide)
        Fail(fileName, "the picture of " + SizeText(argb.width(), argb.height()) +
                           " pixels is larger than a bitmap of " +
                           SizeText(kMaxBitmapSide, kMaxBitmapSide));
    swf::TBitmapSource source;
    source.Pixels = {argb.constBits(), size_t(argb.sizeInBytes())};
    source.Stride = size_t(argb.bytesPerLine());
    source.Width = uint16_t(argb.width());
    source.Height = uint16_t(argb.height());
    source.Layout = swf::TSourcePixels::BGRA32;
    out.Data = swf::ZlibCompress(swf::BuildLosslessData(source, {}, true));
    out.Width = source.Width;
    out.Height = source.Height;
    out.Kind = TPreparedImage::TKind::LosslessARGB;
}

void EncodeJPEG(const QImage& picture, const std::string& fileName, TPreparedImage& out) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(kFitJPEGQuality);
    if (!writer.write(picture))
        Fail(fileName,
             "cannot encode the reduced picture (" + writer.errorString().toStdString() + ")");
    const flash::TJPEGSize size = flash::ScanJPEGHeader(AsBytes(bytes));
    if (!size.Found())
        Fail(fileName, "the reduced picture has no frame header");
    out.Data.assign(bytes.begin(), bytes.end());
    out.Width = size.Width;
    out.Height = size.Height;
    out.Kind = TPreparedImage::TKind::JPEGData;
}

// As LoadFlashImage: upright JPEGs by reference (progressive ones encoded
// again), turned ones upright in memory.
void PrepareJPEG(const TPicture& picture, TPreparedImage& out) {
    if (picture.Orientation == kOrientationUpright) {
        flash::TJPEGInfo info = flash::ReadJPEGFileInfo(picture.FileName, true);
        out.Width = info.Width;
        out.Height = info.Height;
        if (info.Recoded) {
            out.Data = std::move(*info.Recoded);
            out.Kind = TPreparedImage::TKind::JPEGData;
        } else {
            out.Kind = TPreparedImage::TKind::JPEGFile;
        }
        return;
    }
    const std::vector<uint8_t> bytes = swf::ReadWholeFile(picture.FileName, kMaxPictureFileBytes);
    TUprightJPEG upright =
        UprightJPEG(bytes, ReadExifOrientation(bytes), picture.Image, picture.FileName);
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
    std::vector<uint8_t> bytes = swf::ReadWholeFile(picture.FileName, kMaxPictureFileBytes);
    flash::TBMPReader reader;
    try {
        reader.LoadFromBuffer(bytes, picture.FileName);
    } catch (const swf::ESWFError&) {
        // The movie's own reader takes the classic layouts only.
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
                EncodeJPEG(scaled, picture.FileName, out);
            else
                EncodeARGB(scaled, picture.FileName, out);
            return;
        }
    }
    if (picture.Format == TPictureFormat::JPEG) {
        PrepareJPEG(picture, out);
        return;
    }
    if (picture.Format == TPictureFormat::BMP && picture.BitsPerPixel != kBitsWithAlpha &&
        PrepareBitmapFile(picture, out))
        return;
    EncodeARGB(picture.Image, picture.FileName, out);
}

} // namespace

TFitArea FitAreaOf(const model::TSlideShow& show, model::TImageStyle style) {
    auto side = [](int32_t stage, int32_t before, int32_t after) {
        const int64_t area = int64_t(stage) - before - after;
        return int32_t(std::clamp<int64_t>(area, 0, std::max<int32_t>(stage, 0)));
    };
    return {style, side(show.MovieWidth, show.LeftMargin, show.RightMargin),
            side(show.MovieHeight, show.TopMargin, show.BottomMargin)};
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
                                 const std::optional<TFitArea>& fit) {
    TPreparedImage out;
    const auto path = ExistingFile(storedPath, projectFileName, "Picture", out.Warnings);
    if (!path)
        return out;
    out.FileName = *path;
    try {
        const TPicture picture = ReadPicture(*path);
        out.Decoded = true;
        PrepareDecoded(picture, fit, out);
    } catch (const swf::ESWFError& e) {
        out.Kind = TPreparedImage::TKind::None;
        out.Data.clear();
        out.Warnings.push_back({*path, e.what()});
    }
    return out;
}

TPreparedImage PreparePicture(std::string_view storedPath, std::string_view projectFileName) {
    TPreparedImage out;
    const auto path = ExistingFile(storedPath, projectFileName, "Picture", out.Warnings);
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

TPreparedImage PrepareTiledBackground(const model::TSlideShow& show,
                                      std::string_view projectFileName) {
    TPreparedImage out = PreparePicture(show.BackImageFile, projectFileName);
    const TPicture picture = std::move(out.Picture);
    out.Picture = {};
    if (!out.Decoded)
        return out;
    const int32_t width = show.MovieWidth;
    const int32_t height = show.MovieHeight;
    if (width <= 0 || height <= 0 || uint32_t(width) > kMaxBitmapSide ||
        uint32_t(height) > kMaxBitmapSide ||
        uint64_t(width) * uint64_t(height) * kTiledBytesPerPixel > kMaxTiledBitmapBytes) {
        out.Warnings.push_back(
            {out.FileName, "Picture \"" + out.FileName + "\": a tiled background of " +
                               SizeText(width, height) + " pixels is too large"});
        return out;
    }
    QImage bitmap(width, height, QImage::Format_RGB888);
    if (bitmap.isNull()) {
        out.Warnings.push_back(
            {out.FileName, "Picture \"" + out.FileName + "\": not enough memory to tile"});
        return out;
    }
    const swf::TSWFRGBRec back = swf::ColorToSWFRGB(show.BackColor);
    bitmap.fill(QColor(back.R, back.G, back.B));
    {
        // A texture brush repeats the picture from the top-left corner, so
        // the last column and row are cut off at the bitmap's edge.
        QPainter painter(&bitmap);
        painter.fillRect(QRect(0, 0, width, height), QBrush(picture.Image));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!bitmap.save(&buffer, "BMP")) {
        out.Warnings.push_back(
            {out.FileName, "Picture \"" + out.FileName + "\": cannot write the tiled bitmap"});
        return out;
    }
    out.Data.assign(bytes.begin(), bytes.end());
    out.Width = uint16_t(width);
    out.Height = uint16_t(height);
    out.Kind = TPreparedImage::TKind::BitmapFile;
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
                              flash::kLosslessARGB32, 0, true);
            return true;
        }
    } catch (const swf::ESWFError& e) {
        warnings.push_back({prepared.FileName, e.what()});
        return false;
    }
    assert(false && "a prepared image of an unknown kind");
    return false;
}

TPreparationRunner::TPreparationRunner(std::vector<TTask> tasks, unsigned threads)
    : Tasks(std::move(tasks)), Promises(Tasks.size()), Taken(Tasks.size(), false) {
    Futures.reserve(Promises.size());
    for (auto& promise : Promises)
        Futures.push_back(promise.get_future());
    const size_t workers = std::min<size_t>(ThreadsFor(threads), Tasks.size());
    if (workers <= 1)
        return;
    Workers.reserve(workers);
    for (size_t i = 0; i < workers; ++i)
        Workers.emplace_back([this] { Work(); });
}

TPreparationRunner::~TPreparationRunner() {
    Cancelled = true;
    // Waits for the preparations under way before the lists go.
    Workers.clear();
}

unsigned TPreparationRunner::ThreadsFor(unsigned requested) {
    const unsigned cores = std::max(std::thread::hardware_concurrency(), 1U);
    return requested == 0 ? cores : std::min(requested, cores);
}

void TPreparationRunner::Work() {
    for (;;) {
        if (Cancelled)
            return;
        const size_t index = Next.fetch_add(1);
        if (index >= Tasks.size())
            return;
        try {
            Promises[index].set_value(Tasks[index]());
        } catch (...) {
            Promises[index].set_exception(std::current_exception());
        }
    }
}

TPreparedImage TPreparationRunner::Take(size_t index) {
    assert(index < Tasks.size() && !Taken[index] && "each preparation is taken once");
    Taken[index] = true;
    if (Workers.empty())
        return Tasks[index]();
    return Futures[index].get();
}

} // namespace generator
