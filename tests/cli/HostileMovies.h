#pragma once

// Movies made to cost, for the hostile-input tests and the benchmark that
// measures them: compressed bodies that inflate to gigabytes, a movie that
// places one shape at a new depth in every frame, and one of tens of millions
// of frames.

#include "flash/FlashMovie.h"
#include "flash/FlashShape.h"
#include "swf/Streams.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <memory>
#include <vector>
#include <zlib.h>

namespace hostile {

using Bytes = std::vector<uint8_t>;

inline constexpr uint64_t MiB = uint64_t(1) << 20;

// A CWS movie whose body is prefix, then count bytes of unit over and over,
// then suffix, declaring declared bytes. Made from one compressed block of
// the units repeated, so a body of gigabytes costs a few megabytes and no
// time to make: each block ends with a full flush, which makes the next one
// independent of it.
inline Bytes Bomb(const Bytes& prefix, uint64_t count, uint64_t declared, const Bytes& unit = {0},
                  const Bytes& suffix = {}) {
    constexpr size_t Block = 4 * MiB;
    assert(!unit.empty() && Block % unit.size() == 0 && "whole units fill a block");
    z_stream z{};
    [[maybe_unused]] const int started = deflateInit(&z, Z_BEST_COMPRESSION);
    assert(started == Z_OK && "zlib starts");
    Bytes out = {'C', 'W', 'S', 6};
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(declared >> (8 * i)));
    auto deflateSome = [&](const uint8_t* data, size_t size, int flush) {
        Bytes piece(deflateBound(&z, uLong(size)) + 64);
        z.next_in = const_cast<Bytef*>(data);
        z.avail_in = uInt(size);
        z.next_out = piece.data();
        z.avail_out = uInt(piece.size());
        [[maybe_unused]] const int rc = deflate(&z, flush);
        assert(rc != Z_STREAM_ERROR && "zlib takes the block");
        piece.resize(piece.size() - z.avail_out);
        return piece;
    };
    Bytes head = deflateSome(prefix.data(), prefix.size(), Z_FULL_FLUSH);
    out.insert(out.end(), head.begin(), head.end());
    Bytes unitBlock;
    while (unitBlock.size() < Block)
        unitBlock.insert(unitBlock.end(), unit.begin(), unit.end());
    const Bytes block = deflateSome(unitBlock.data(), Block, Z_FULL_FLUSH);
    uLong check = adler32(adler32(0, nullptr, 0), prefix.data(), uInt(prefix.size()));
    const uLong blockCheck = adler32(adler32(0, nullptr, 0), unitBlock.data(), Block);
    for (uint64_t done = 0; done < count;) {
        const size_t size = size_t(std::min<uint64_t>(Block, count - done));
        Bytes piece = size == Block ? block : deflateSome(unitBlock.data(), size, Z_FULL_FLUSH);
        check = size == Block ? adler32_combine(check, blockCheck, Block)
                              : adler32(check, unitBlock.data(), uInt(size));
        out.insert(out.end(), piece.begin(), piece.end());
        done += size;
    }
    Bytes tail = deflateSome(suffix.data(), suffix.size(), Z_FULL_FLUSH);
    out.insert(out.end(), tail.begin(), tail.end());
    // A null buffer would start the checksum afresh.
    if (!suffix.empty())
        check = adler32(check, suffix.data(), uInt(suffix.size()));
    // The last block, without the trailer deflate would write for what it saw.
    Bytes last = deflateSome(nullptr, 0, Z_FINISH);
    deflateEnd(&z);
    out.insert(out.end(), last.begin(), last.end() - 4);
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(check >> shift));
    return out;
}

inline constexpr uint32_t Red = 0xFF0000FF, Green = 0xFF00FF00; // RGBA as the object layer takes it

inline std::unique_ptr<flash::TFlashMovie> PixelMovie(int width, int height) {
    auto movie = std::make_unique<flash::TFlashMovie>(0, 0, width * 20, height * 20, 12, false);
    movie->SetPixelUnits(true);
    movie->SetVersion(6);
    movie->SetCompressed(false);
    return movie;
}

inline Bytes Saved(flash::TFlashMovie& movie) {
    movie.MakeStream();
    swf::TMemoryStream out;
    movie.SaveToStream(out);
    return out.Data;
}

// One red square placed at a new depth in each of depths frames: the display
// list grows by one object a frame.
inline Bytes DeepMovie(int depths) {
    auto movie = PixelMovie(100, 100);
    movie->SetCompressed(true);
    auto& red = movie->AddRectangle(0, 0, 100, 100);
    red.SetSolidFill(Red);
    for (int depth = 1; depth <= depths; ++depth) {
        movie->PlaceObject(red, depth);
        movie->ShowFrame();
    }
    return Saved(*movie);
}

// A compressed movie of frames empty frames: the header of a 550 x 400 stage,
// then nothing but ShowFrame tags.
inline Bytes ShowFrameMovie(uint64_t frames) {
    const Bytes head = {0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F,
                        0xA0, 0x00, 0x00, 0x0C, 0x01, 0x00};
    const Bytes showFrame = {0x40, 0x00};
    const uint64_t bytes = frames * showFrame.size();
    return Bomb(head, bytes, 8 + head.size() + bytes, showFrame);
}

} // namespace hostile
