#pragma once

// A movie loaded for playing: its header, its characters and, for every
// frame, the control tags that make it. Loaded once, never changed, so any
// number of players and renderers may share it.

#include "swf/SWFError.h"

#include <QColor>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace swf {
struct TSWFFile;
}

namespace player {

// What the player refuses to take on from outside data.
struct TPlayerLimits {
    size_t MaxFileSize = size_t(1) << 30;            // the file as stored, and uncompressed
    int64_t MaxBitmapPixels = int64_t(1) << 26;      // one bitmap, width times height
    int64_t MaxTotalBitmapPixels = int64_t(1) << 28; // all decoded bitmaps together
    // Decoded bitmaps held from loading on, in bytes; the pixels of those
    // beyond are let go and decoded again when drawn.
    int64_t MaxKeptBitmapBytes = int64_t(64) << 20;
    int MaxStageSide = 8192; // pixels, each way
};

class TPlayerMovieData; // the player's own, see PlayerMovie.cpp

class TPlayerMovie {
public:
    ~TPlayerMovie();
    TPlayerMovie(const TPlayerMovie&) = delete;
    TPlayerMovie& operator=(const TPlayerMovie&) = delete;

    int FrameCount() const;         // frames the movie holds (ShowFrame tags), at least 1
    double FrameRate() const;       // frames per second; a rate of 0 plays at 12
    QSize StageSize() const;        // the frame rectangle in pixels
    QColor BackgroundColor() const; // the last SetBackgroundColor, white without one
    const swf::TSWFFile& File() const;

    const TPlayerMovieData& Data() const { return *D; }

private:
    friend std::shared_ptr<const TPlayerMovie> LoadMovie(std::span<const uint8_t>,
                                                         const TPlayerLimits&);
    explicit TPlayerMovie(std::unique_ptr<TPlayerMovieData> data);
    std::unique_ptr<TPlayerMovieData> D;
};

// Reads an FWS or CWS movie and prepares its characters. Throws
// swf::ESWFError naming the tag and offset on damaged data or when a limit is
// exceeded.
std::shared_ptr<const TPlayerMovie> LoadMovie(std::span<const uint8_t> bytes,
                                              const TPlayerLimits& limits = {});
std::shared_ptr<const TPlayerMovie> LoadMovieFile(const std::string& fileName,
                                                  const TPlayerLimits& limits = {});

} // namespace player
