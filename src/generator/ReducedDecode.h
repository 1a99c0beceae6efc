#pragma once

#include <QImage>
#include <QSize>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace generator {

// PNG and WebP pictures read no larger than they are wanted: the memory they
// take is that of the reduced picture and a row of the file, not of the
// whole picture, so that a photo of 200 megapixels can be a slide.

// A picture is decoded into at most this many pixels (256 MiB as RGB32).
inline constexpr int64_t MaxDecodedPixels = int64_t(1) << 26;

// Throws swf::ESWFError naming the file when a picture of size holds more
// than MaxDecodedPixels; advice follows the reason.
void CheckDecodedPixels(const std::string& fileName, QSize size, std::string_view advice = {});

// A picture read reduced, upright.
struct TReducedPicture {
    // Exactly the size asked for; RGB32, or ARGB32 (straight alpha) when the
    // file has alpha.
    QImage Image;
    // The whole picture's size.
    QSize OriginalSize;
};

// The size wanted of a picture, from its whole size; at least a pixel, no
// larger than the picture.
using TNeededSize = std::function<QSize(QSize original)>;

// The largest whole factor by which a picture of source pixels can be
// reduced in both directions and still cover needed.
int BoxFactor(QSize source, QSize needed);

// Averages blocks of factor x factor pixels of straight-alpha BGRA rows, fed
// top to bottom, into a picture of ceil(width / factor) x ceil(height /
// factor); blocks at the right and bottom edges average the pixels they
// have. Colours are averaged weighted by alpha, so that transparent pixels
// lend no colour to their neighbours.
class TBoxReducer {
public:
    TBoxReducer(QSize source, int factor, bool alpha);

    // One row of source.width() BGRA pixels (4 bytes each).
    void AddRow(const uint8_t* bgra);
    // The reduced picture, once every row is added; null without the memory.
    QImage Take();

private:
    void FlushBand();

    QSize Source;
    int Factor;
    bool Alpha;
    QImage Out;
    // Per reduced pixel of the band being added: the sums of B, G, R (times
    // alpha when there is alpha) and of alpha.
    std::vector<uint64_t> Sums;
    int Row = 0;
};

// A PNG file's bytes decoded row by row into the needed size: reduced by
// BoxFactor while it is read, then resampled to the exact size. Nothing when
// the picture is interlaced or needs no reduction, which the image reader
// reads whole instead. Throws swf::ESWFError naming the file when it is
// damaged or the reduced picture is larger than MaxDecodedPixels.
std::optional<TReducedPicture> ReadReducedPNG(const std::string& fileName,
                                              std::span<const uint8_t> bytes,
                                              const TNeededSize& needed);

// A WebP file's bytes decoded into the needed size by the codec's own
// scaling, which works row by row. Nothing for an animation, which the image
// reader reads. Throws swf::ESWFError naming the file when it is damaged or
// the picture is larger than MaxDecodedPixels.
std::optional<TReducedPicture> ReadReducedWebP(const std::string& fileName,
                                               std::span<const uint8_t> bytes,
                                               const TNeededSize& needed);

} // namespace generator
