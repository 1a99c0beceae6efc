#pragma once

// A movie read on demand: its header values, and the bytes of the
// uncompressed file at any offset, so that a player holds only what it shows.
// A plain movie is read where it lies; a compressed one is inflated once, into
// memory when it is small, else into an unnamed temporary file that vanishes
// with the process however it ends.

#include "SWFFile.h"
#include "SWFTools.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace swf {

struct TSourceOptions {
    // The header's file length may not exceed this.
    uint64_t MaxLength = UINT32_MAX;
    // A compressed movie of up to this many bytes uncompressed is inflated
    // into memory.
    uint64_t MaxMemoryBytes = uint64_t(64) << 20;
    // Where a larger one is inflated, tried in order.
    std::vector<std::string> SpillFolders = {"/var/tmp", "/tmp"};
};

// The header fields after the fixed header.
struct TSWFHeader {
    std::string Signature;
    uint8_t Version = 0;
    uint32_t FileLength = 0;
    TRectRec FrameSize;
    uint16_t FrameRate = 0; // 8.8 fixed point
    uint16_t FrameCount = 0;
    uint64_t FirstTagOffset = 0;
};

class TSWFSource {
public:
    ~TSWFSource();
    TSWFSource(const TSWFSource&) = delete;
    TSWFSource& operator=(const TSWFSource&) = delete;

    // The movie stored at offset in fileName, length bytes long (to the
    // file's end without one). The file must be a regular one. Throws
    // ESWFError naming the file on damaged data, a limit or a failed read.
    static std::shared_ptr<const TSWFSource> Open(const std::string& fileName, uint64_t offset = 0,
                                                  std::optional<uint64_t> length = std::nullopt,
                                                  const TSourceOptions& options = {});
    // A movie held in memory.
    static std::shared_ptr<const TSWFSource> FromBytes(std::span<const uint8_t> bytes,
                                                       const TSourceOptions& options = {});

    const TSWFHeader& Header() const { return FHeader; }
    // The bytes of the uncompressed file there are, header included: the
    // header's length, or less for a plain file cut short. Waits for a
    // movie being unpacked, and throws what stopped that.
    uint64_t Size() const;
    // The end of the bytes up to end that there are: end itself when they
    // are all there. Waits only as far as it must.
    uint64_t Reach(uint64_t end) const;

    // Fills out from offset on, waiting for them where the movie is being
    // unpacked; throws ESWFError when the bytes lie beyond Size() or cannot
    // be read.
    void ReadAt(uint64_t offset, std::span<uint8_t> out) const;
    // The body of a tag the cursor found; throws ESWFError naming the tag
    // when it is larger than maxBytes.
    std::vector<uint8_t> Body(const TRawTag& tag, uint64_t maxBytes = UINT32_MAX) const;

private:
    TSWFSource() = default;
    // Inflates the stored body that read gives (stored bytes in all) into
    // memory or a temporary file; into a file in the background when asked,
    // read then staying valid while the source lives.
    void Inflate(const std::function<size_t(uint64_t, std::span<uint8_t>)>& read, uint64_t stored,
                 const TSourceOptions& options, bool background);
    // The frame rectangle, rate and count after the fixed header.
    void ReadHeaderTail();

    struct TBacking;
    std::unique_ptr<TBacking> Backing;
    TSWFHeader FHeader;
};

// Walks the tags of a source from an offset, reading their headers only; a
// few kilobytes at a time, so the bodies of small tags come with them.
class TTagCursor {
public:
    TTagCursor(const TSWFSource& source, uint64_t offset);

    // The next tag, End included; nothing at the end of the data. Throws
    // ESWFError for a header cut short or a tag that runs beyond the end.
    std::optional<TRawTag> Next();
    // The tag's body, from what was read already when it is there.
    std::vector<uint8_t> Body(const TRawTag& tag, uint64_t maxBytes = UINT32_MAX) const;
    // The first count bytes of the tag's body, or all of a shorter one,
    // without reading the rest.
    std::vector<uint8_t> Head(const TRawTag& tag, size_t count) const;
    uint64_t Offset() const { return At; }

private:
    // Makes count bytes from offset on available in the buffer, as far as
    // the source has them; returns how many there are.
    size_t Fill(uint64_t offset, size_t count);

    const TSWFSource& Source;
    uint64_t At;
    std::vector<uint8_t> Buffer;
    uint64_t BufferAt = 0;
};

} // namespace swf
