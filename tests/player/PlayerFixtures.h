/*
 * Builds small movies through the flash object layer, writes them to bytes and loads them into the
 * player, then checks single pixels of what it draws. NewMovie sets up a movie, SolidRect and
 * AddBitmap add content to it, and Written or Load turns the finished movie into bytes or a player
 * movie. HasColor compares a drawn pixel against a colour within a tolerance.
 */
#pragma once

// Movies written through the object layer and loaded into the player, and
// pixel checks on what it draws.

#include "flash/FlashImage.h"
#include "flash/FlashMovie.h"
#include "flash/FlashShape.h"
#include "player/PlayerMovie.h"
#include "swf/SWFBitmaps.h"
#include "swf/SWFShapes.h"
#include "swf/Streams.h"

#include <QColor>
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace playerfixtures {

using Bytes = std::vector<uint8_t>;

// NewMovie multiplies the frame size by this, so a 100-pixel-wide stage is passed as 100 * Twips.
constexpr int Twips = swf::TwipsPerPixel;
// Anti-aliasing and 8.8 colour arithmetic stay within this.
constexpr int Tol = 3;

// Alpha defaults to 255, so three-argument colours are opaque.
constexpr uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    return swf::MakeSWFRGBA(r, g, b, a);
}

// Pixel units, version 6, compressed: as the generator makes movies.
inline std::unique_ptr<flash::TFlashMovie> NewMovie(int width, int height, float fps = 12) {
    auto movie =
        std::make_unique<flash::TFlashMovie>(0, 0, width * Twips, height * Twips, fps, false);
    movie->SetPixelUnits(true);
    movie->SetVersion(6);
    movie->SetCompressed(true);
    return movie;
}

inline Bytes Written(flash::TFlashMovie& movie) {
    // The stream is made before it is saved into a memory buffer, and the buffer's whole contents
    // are returned.
    movie.MakeStream();
    swf::TMemoryStream out;
    movie.SaveToStream(out);
    return out.Data;
}

// Default limits are a default-constructed TPlayerLimits.
inline std::shared_ptr<const player::TPlayerMovie> Load(flash::TFlashMovie& movie,
                                                        const player::TPlayerLimits& limits = {}) {
    return player::LoadMovie(Written(movie), limits);
}

inline flash::TFlashShape& SolidRect(flash::TFlashMovie& movie, int l, int t, int r, int b,
                                     uint32_t rgba) {
    auto& shape = movie.AddRectangle(l, t, r, b);
    shape.SetSolidFill(rgba);
    return shape;
}

// A lossless bitmap of one colour, or two halves side by side, in the given
// source layout (indexed layouts use a two-entry table).
inline flash::TFlashImage& AddBitmap(flash::TFlashMovie& movie, int width, int height,
                                     swf::TSourcePixels layout, QColor left, QColor right) {
    // The colour table stays empty except for Index8, so other layouts pass a count of zero.
    std::vector<uint32_t> table;
    Bytes pixels;
    size_t stride = 0;
    auto put = [&](QColor c, uint8_t index) {
        switch (layout) {
        case swf::TSourcePixels::Index8:
            pixels.push_back(index);
            break;
        case swf::TSourcePixels::RGB555: {
            // Each channel keeps its top five bits, with red in bits 10 to 14: red 255 gives 31 <<
            // 10 = 0x7C00, stored low byte first as 0x00, 0x7C.
            uint16_t v = uint16_t((c.red() >> 3) << 10 | (c.green() >> 3) << 5 | c.blue() >> 3);
            pixels.insert(pixels.end(), {uint8_t(v), uint8_t(v >> 8)});
            break;
        }
        case swf::TSourcePixels::BGR24:
            pixels.insert(pixels.end(), {uint8_t(c.blue()), uint8_t(c.green()), uint8_t(c.red())});
            break;
        default:
            pixels.insert(pixels.end(), {uint8_t(c.blue()), uint8_t(c.green()), uint8_t(c.red()),
                                         uint8_t(c.alpha())});
            break;
        }
    };
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            put(x < width / 2 ? left : right, x < width / 2 ? 0 : 1);
        // Each row is padded to a multiple of four bytes: three BGR24 pixels make 9 bytes, padded
        // to 12. Every row has the same length, so row 0's size is the stride.
        while (pixels.size() % 4)
            pixels.push_back(0);
        if (y == 0)
            stride = pixels.size();
    }
    // Only BGRA32 carries alpha, and it is sent under the 32-bit image code instead of the
    // layout's own lossless format.
    bool alpha = layout == swf::TSourcePixels::BGRA32;
    if (layout == swf::TSourcePixels::Index8)
        table = {Rgba(uint8_t(left.red()), uint8_t(left.green()), uint8_t(left.blue())),
                 Rgba(uint8_t(right.red()), uint8_t(right.green()), uint8_t(right.blue()))};
    swf::TBitmapSource source{pixels, stride, uint16_t(width), uint16_t(height), layout, false};
    Bytes zlib = swf::ZlibCompress(swf::BuildLosslessData(source, table, alpha));
    constexpr uint8_t ARGB32 = 1; // the image object's code for 32-bit pixels
    uint8_t format = alpha ? ARGB32 : uint8_t(swf::LosslessFormatOf(layout));
    auto& image = movie.AddImage();
    image.LoadRawData(zlib, false, uint32_t(width), uint32_t(height), format,
                      uint16_t(table.size()), alpha);
    return image;
}

inline std::string Describe(QColor c) {
    return "(" + std::to_string(c.red()) + ", " + std::to_string(c.green()) + ", " +
           std::to_string(c.blue()) + ", " + std::to_string(c.alpha()) + ")";
}

// The pixel at (x, y) is the colour, each channel within tol.
inline ::testing::AssertionResult HasColor(const QImage& image, int x, int y, QColor expected,
                                           int tol = Tol) {
    // Coordinates off the image fail with a message instead of reading a pixel.
    if (!image.valid(x, y))
        return ::testing::AssertionFailure() << "(" << x << ", " << y << ") is off the image";
    QColor actual = image.pixelColor(x, y);
    // Alpha is not compared. Only the largest red, green or blue difference counts: actual (253,
    // 0, 0) against expected (255, 0, 0) gives d = 2, which passes at Tol 3.
    int d = std::max({std::abs(actual.red() - expected.red()),
                      std::abs(actual.green() - expected.green()),
                      std::abs(actual.blue() - expected.blue())});
    if (d <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is "
                                         << Describe(actual) << ", expected " << Describe(expected);
}

} // namespace playerfixtures
