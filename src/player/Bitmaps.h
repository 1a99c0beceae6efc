#pragma once

// Decoding the bitmap tags into premultiplied images. Every failure throws
// swf::ESWFError; the caller adds the tag and its offset.

#include "player/PlayerMovie.h"

#include <QImage>
#include <QSize>
#include <cstdint>
#include <span>

namespace swf {
class TSWFDefineBitsLossless;
}

namespace player {

// JPEG data as a DefineBitsJPEG2/3 holds it (an EOI/SOI pair in front is
// tolerated); alphaZlib, when not empty, is the zlib-compressed alpha plane
// of DefineBitsJPEG3 and must inflate to one byte per pixel. The colours
// under the alpha count as premultiplied, each cut to its alpha. With
// fullSize, a picture of more than maxPixels without alpha is decoded at
// the largest of 1/2, 1/4 and 1/8 of its size that fits, and fullSize gets
// its size before that; reduction (1, 2, 4 or 8) asks for at least that
// much of a reduction, for a picture drawn smaller.
QImage DecodeJPEG(std::span<const uint8_t> jpeg, std::span<const uint8_t> alphaZlib,
                  int64_t maxPixels, QSize* fullSize = nullptr, int reduction = 1);

// Formats 3, 4 and 5; with alpha (DefineBitsLossless2) the colours are
// premultiplied, each cut to its alpha. A bitmap of no width or no height
// is a null image. With fullSize, a bitmap of more than maxPixels is read
// at every second, fourth, ... pixel each way, as many as fit, and fullSize
// gets its own size.
QImage DecodeLossless(const swf::TSWFDefineBitsLossless& tag, int64_t maxPixels,
                      QSize* fullSize = nullptr);

} // namespace player
