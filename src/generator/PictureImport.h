#pragma once

#include "PictureGeometry.h"
#include "Progress.h"
#include "SlideThumbnail.h"
#include "model/SlideShow.h"

#include <QImage>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace flash {
class TFlashImage;
}

namespace generator {

// The picture formats, chosen by file extension.
enum class TPictureFormat : uint8_t { None, PNG, JPEG, GIF, BMP, ICO, WEBP, EMF, WMF };

// By the extension, in any case: PNG, JPG and JPEG, GIF, BMP, ICO, WEBP, EMF,
// WMF.
TPictureFormat PictureFormatOf(std::string_view fileName);

// A picture file loaded for drawing, upright, with the alpha its decoder
// gives: ARGB32 (straight alpha) when it has alpha, RGB32 otherwise.
struct TPicture {
    QImage Image;
    TPictureFormat Format = TPictureFormat::None;
    // The path it was read from.
    std::string FileName;
    // Of a BMP file: its bits per pixel.
    uint16_t BitsPerPixel = 0;
    // Of a JPEG file: the EXIF orientation it is stored with (1 to 8).
    uint16_t Orientation = 1;

    bool Empty() const { return Image.isNull(); }
};

// Picture files larger than this are refused unread.
inline constexpr uint64_t MaxPictureFileBytes = uint64_t(512) << 20;

// Why a file cannot be a slide's picture, in a few words ("not a picture",
// "damaged JPEG: ..."), or nothing when it can. Quick enough for hundreds of
// photos: headers are read, and of a JPEG whether its data reaches its end,
// not the picture itself.
std::optional<std::string> PictureProblem(const std::string& fileName);

// Reads a picture file by its extension. Throws swf::ESWFError naming the
// file when it cannot be read or decoded.
TPicture ReadPicture(const std::string& fileName);

// Resolves storedPath against the project file and loads the picture. A
// missing file fails without a word; a file that cannot be read adds a
// warning with its reason (the application shows "I/O Error.").
bool LoadPicture(TPicture& picture, std::string_view storedPath, std::string_view projectFileName,
                 std::vector<TBuildWarning>* warnings = nullptr);

// A picture ready for its image character, made without a movie so that
// pictures can be prepared on worker threads.
struct TPreparedImage {
    enum class TKind : uint8_t {
        None,         // nothing to hand over: missing, unreadable or too large
        JPEGFile,     // the file itself, referenced by the character
        JPEGData,     // JPEG bytes: upright, baseline or reduced
        BitmapFile,   // the bytes of a BMP file the movie's reader takes
        LosslessARGB, // zlib-compressed 32-bit ARGB pixels
    };
    TKind Kind = TKind::None;
    // The file was found and decoded (also when it could not be encoded).
    bool Decoded = false;
    // The path it was read from.
    std::string FileName;
    std::vector<uint8_t> Data;
    uint16_t Width = 0;
    uint16_t Height = 0;
    // A picture to draw, when it was asked for (frame and background pictures).
    TPicture Picture;
    // The navigator thumbnail made from the same decode, when it was asked
    // for: the picture at the size the item shows it (a single pixel when that
    // size has no area), and the picture's own size. Null when the file did
    // not decode.
    QImage Thumbnail;
    TPictureSize ThumbnailOriginal;
    std::vector<TBuildWarning> Warnings;
};

// Where a slide shows its picture: the picture's slide style and the stage
// area less the margins.
struct TFitArea {
    model::TImageStyle Style = model::TImageStyle::Stretch;
    int32_t Width = 0;
    int32_t Height = 0;
};

// A navigator thumbnail to make while the picture is decoded anyway: the
// slide's image style and the item's size.
struct TThumbnailWish {
    model::TImageStyle Style = model::TImageStyle::Stretch;
    int32_t Width = 0;
    int32_t Height = 0;
};

// Whether pictures of the format are read reduced for their thumbnails
// (JPEG, PNG and WebP), rather than whole.
bool ThumbnailsReadReduced(TPictureFormat format);

// The picture file a navigator thumbnail is drawn from, of a format whose
// thumbnails are read reduced: decoded no larger than the item needs. The
// build and the navigator both draw such a thumbnail from it, so the two
// agree.
TThumbnailPicture LoadReducedThumbnail(const std::string& resolvedPath, const TThumbnailWish& wish);

// The size to reduce a picture to before it is embedded: the size its slide
// shows it at, keeping proportions; none when the picture is no larger, or
// its style has no name and shows it at its own size.
std::optional<TPictureSize> ReducedPictureSize(const TFitArea& area, TPictureSize picture);

inline constexpr int FitJPEGQuality = 90;

// What goes into an image character for a picture file: JPEG and BMP files
// that are not 32-bit go in as files (a JPEG stored turned goes in upright, a
// progressive one encoded again as baseline), every other picture as 32-bit
// lossless data with alpha. With a fit area a picture larger than its slide
// shows it is scaled down first: a JPEG is encoded again at FitJPEGQuality,
// any other picture becomes ARGB data. A file that is named but missing,
// unreadable or undecodable gives a warning and no data. With a thumbnail
// wish the navigator's thumbnail is made from the same decode.
TPreparedImage PrepareFlashImage(std::string_view storedPath, std::string_view projectFileName,
                                 const std::optional<TFitArea>& fit = {},
                                 const std::optional<TThumbnailWish>& thumbnail = {});

// Reads a picture for drawing (LoadPicture), with a warning also for a named
// file that is missing.
TPreparedImage PreparePicture(std::string_view storedPath, std::string_view projectFileName);

// Hands the prepared data to the image. A JPEG file whose reference fails
// now adds a warning. False when there was nothing to hand over.
bool ApplyPreparedImage(flash::TFlashImage& image, const TPreparedImage& prepared,
                        std::vector<TBuildWarning>& warnings);

// Prepares the picture file at its own size and hands it to the image. A
// missing file fails without a word, as in LoadPicture. On failure the image
// stays empty.
bool LoadFlashImage(flash::TFlashImage& image, std::string_view storedPath,
                    std::string_view projectFileName,
                    std::vector<TBuildWarning>* warnings = nullptr);

// The graphic as 8-bit RGBA (QImage::Format_ARGB32, straight alpha): its own
// alpha, or opaque throughout when it has none. A null image for a null or
// empty graphic.
QImage GraphicToAlphaPng(const QImage& graphic);

// The graphic as 32-bit lossless data with alpha; false for an empty graphic
// or one larger than a bitmap character holds.
bool GraphicToFlashImage(const QImage& graphic, flash::TFlashImage& image);

// What GraphicToFlashImage hands to an image, made without a movie, for
// ApplyPreparedImage to hand over as often as needed; no data for an empty
// graphic or one larger than a bitmap character holds.
TPreparedImage PrepareGraphic(const QImage& graphic);

// The bitmap as ARGB32 whose pixels of exactly the key colour (0x00BBGGRR, a
// system colour resolved) are transparent and all others opaque; a null
// image for an empty bitmap.
QImage KeyedBitmap(const QImage& bitmap, model::TColor key);

// The bitmap as 32-bit lossless data whose pixels of exactly the key colour
// (0x00BBGGRR, a system colour resolved) are transparent and all others
// opaque; false for an empty bitmap or one larger than a bitmap character
// holds.
bool KeyedBitmapToFlashImage(const QImage& bitmap, flash::TFlashImage& image, model::TColor key);

} // namespace generator
