#pragma once

#include "model/SlideShow.h"

#include <QImage>
#include <QSize>
#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace generator {

// The slide list shows each slide as a small picture of its own: the photo
// fitted into a pale card, the slide's length in frames below it and, drawn
// as the entry is painted, its position in the list.

inline constexpr int ListThumbnailWidth = 128, ListThumbnailHeight = 100;

// A picture file decoded for a thumbnail, usually smaller than the file.
struct TThumbnailPicture {
    // Upright, RGB32 or ARGB32 (straight alpha); null when it did not load.
    QImage Image;
    // The upright size of the whole picture, which pictures are fitted by.
    QSize OriginalSize;
    // The file is there; a missing file is no error.
    bool Exists = false;
    // Why a file that is there did not load.
    std::string Error;
};

// Decodes a picture file no larger than needed to fit it into bound (device
// pixels, keeping proportions; a picture is never enlarged): a JPEG at the
// smallest DCT scale of 1/8, 1/4, 1/2 and 1 that is still large enough, other
// formats through their readers' scaled decoding. A JPEG is turned by its EXIF
// orientation as the movie turns it. Only regular files are read, and no
// larger than the movie reads a picture. Safe to call from any thread.
TThumbnailPicture LoadThumbnailPicture(const std::string& resolvedPath, QSize bound);

// The size a picture is wanted at, from its upright original size.
using TWantedSize = std::function<QSize(QSize original)>;

// The picture file decoded as LoadThumbnailPicture decodes it, no smaller
// than wanted in either side unless the file holds fewer pixels. A Windows
// bitmap gets bitmapKey as its transparent colour before it is reduced.
TThumbnailPicture LoadReducedPicture(const std::string& resolvedPath, const TWantedSize& wanted,
                                     std::optional<model::TColor> bitmapKey = std::nullopt);

// The DCT scales a JPEG decodes at, smallest first: 1/8, 1/4, 1/2, 1.
inline constexpr std::array<int, 4> DctDenominators = {8, 4, 2, 1};

// A JPEG decoded at a reduced DCT scale, not yet turned upright.
struct TStoredJPEG {
    // RGB32 pixels as the file stores them; null for a JPEG the codec does
    // not decode to RGB (CMYK).
    QImage Stored;
    // The EXIF orientation it is stored with (1 to 8).
    uint16_t Orientation = 1;
    // The upright size of the whole picture.
    QSize OriginalSize;
    // The file's chroma subsampling (TurboJPEG's TJSAMP_*).
    int Subsampling = 0;
};

// A baseline or progressive YCbCr or greyscale JPEG held in data, decoded at
// the smallest DCT scale of 1/8, 1/4, 1/2 and 1 that is no smaller than
// wanted (from the upright size) in either side unless the file holds fewer
// pixels. With pixels the picture lies in their memory, used again when it is
// large enough, and is valid while they are untouched. A JPEG that does not
// decode throws ESWFError.
TStoredJPEG DecodeStoredJPEG(const std::string& fileName, std::span<const uint8_t> data,
                             const TWantedSize& wanted, std::vector<uint8_t>* pixels = nullptr);

// A baseline or progressive YCbCr or greyscale JPEG held in data, decoded
// as LoadReducedPicture decodes it: at a reduced DCT scale, upright. False
// for a JPEG the codec does not decode to RGB (CMYK), which the image reader
// takes instead; a JPEG that does not decode throws ESWFError.
bool ReadReducedJPEG(const std::string& fileName, std::span<const uint8_t> data,
                     const TWantedSize& wanted, TThumbnailPicture& out);

// The slide's list thumbnail: the card, the picture fitted into it with a
// grey outline and "N Frames" below it; a picture that did not load leaves
// the card blank. Drawn at devicePixelRatio dpr (the image says so), for
// sharp thumbnails on dense screens.
QImage DrawSlideThumbnail(const model::TSlideImage& slide, const TThumbnailPicture& picture,
                          qreal dpr = 1);

// Marks the thumbnail of a slide whose picture cannot be shown: a red frame
// in the picture card and the word, e.g. "Missing", in its middle.
void MarkPictureProblem(QImage& thumbnail, const std::string& word);

// Writes the entry's number (its position + 1) in a box into the thumbnail,
// a copy of the slide's, each time the entry is drawn.
void DrawThumbnailNumber(QImage& thumbnail, int number);

} // namespace generator
