#pragma once

#include "Progress.h"
#include "model/SlideShow.h"

#include <QImage>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace flash {
class TFlashImage;
}

namespace generator {

// The picture formats, chosen by file extension.
enum class TPictureFormat : uint8_t { None, PNG, JPEG, GIF, BMP, ICO, EMF, WMF };

// By the extension, in any case: PNG, JPG and JPEG, GIF, BMP, ICO, EMF, WMF.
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
inline constexpr uint64_t kMaxPictureFileBytes = uint64_t(512) << 20;

// Reads a picture file by its extension. Throws swf::ESWFError naming the
// file when it cannot be read or decoded.
TPicture ReadPicture(const std::string& fileName);

// Resolves storedPath against the project file and loads the picture. A
// missing file fails without a word; a file that cannot be read adds a
// warning with its reason (the application shows "I/O Error.").
bool LoadPicture(TPicture& picture, std::string_view storedPath, std::string_view projectFileName,
                 std::vector<TBuildWarning>* warnings = nullptr);

// Loads a picture file into an image character: JPEG and BMP files that are
// not 32-bit go in as files (a JPEG stored turned goes in upright), every
// other picture as 32-bit lossless data with alpha. On failure the image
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

// The bitmap as 32-bit lossless data whose pixels of exactly the key colour
// (0x00BBGGRR, a system colour resolved) are transparent and all others
// opaque; false for an empty bitmap or one larger than a bitmap character
// holds.
bool KeyedBitmapToFlashImage(const QImage& bitmap, flash::TFlashImage& image, model::TColor key);

} // namespace generator
