#pragma once

// A movie loaded for playing: its header, its characters and, for every
// frame, the control tags that make it. Loaded once, never changed, so any
// number of players and renderers may share it.

#include "swf/SWFError.h"
#include "swf/SWFTools.h"

#include <QColor>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace swf {
class TSWFSource;
}

namespace player {

// What the player refuses to take on from outside data, and the memory it
// gives a movie. Nothing here grows with the length of a movie but the frame
// index, at most MaxFrames entries.
struct TPlayerLimits {
    uint64_t MaxFileSize = UINT32_MAX;          // uncompressed: all the header's length can say
    int64_t MaxBitmapPixels = int64_t(1) << 26; // one bitmap, width times height
    int MaxStageSide = swf::MaxPlayedStageSide; // pixels, each way
    // ShowFrame tags: a day at 12 frames a second.
    int MaxFrames = 1 << 20;
    // One tag's body, read whole to build a character or a sound.
    uint64_t MaxTagBytes = uint64_t(256) << 20;
    // All frame labels together.
    uint64_t MaxLabelBytes = uint64_t(4) << 20;
    // Display-list entries of all snapshots together.
    int64_t MaxSnapshotObjects = int64_t(1) << 18;
    // Built characters held for drawing, decoded bitmaps included, in bytes:
    // the pictures of a transition between two 12-megapixel photos and then
    // some. At least the newest one is held.
    int64_t CacheBytes = int64_t(160) << 20;
    // Where a compressed movie too large for memory is inflated; empty for
    // the user's cache folder, then the temporary ones.
    std::vector<std::string> SpillFolders;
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
    const swf::TSWFSource& Source() const;
    // What could not be read or drawn so far (a damaged picture), one line
    // each, in the order met; the rest of the movie plays.
    std::vector<std::string> Problems() const;

    const TPlayerMovieData& Data() const { return *D; }

private:
    friend std::shared_ptr<const TPlayerMovie>
    LoadMovieSource(std::shared_ptr<const swf::TSWFSource>, const TPlayerLimits&);
    explicit TPlayerMovie(std::unique_ptr<TPlayerMovieData> data);
    std::unique_ptr<TPlayerMovieData> D;
};

// Reads an FWS or CWS movie: its frames, its characters' places and the
// display lists it needs to jump. Throws swf::ESWFError naming the tag and
// offset on damaged control tags or when a limit is exceeded; damaged
// characters are found when drawn, and drawn as nothing.
std::shared_ptr<const TPlayerMovie> LoadMovie(std::span<const uint8_t> bytes,
                                              const TPlayerLimits& limits = {});
// The movie in a file, or length bytes of it from offset on (the show inside
// an executable). Errors name the file.
std::shared_ptr<const TPlayerMovie> LoadMovieFile(const std::string& fileName,
                                                  const TPlayerLimits& limits = {});
std::shared_ptr<const TPlayerMovie> LoadMovieFile(const std::string& fileName, uint64_t offset,
                                                  uint64_t length,
                                                  const TPlayerLimits& limits = {});
std::shared_ptr<const TPlayerMovie> LoadMovieSource(std::shared_ptr<const swf::TSWFSource> source,
                                                    const TPlayerLimits& limits = {});

} // namespace player
