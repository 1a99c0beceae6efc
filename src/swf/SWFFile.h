#pragma once

#include "SWFTools.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace swf {

// One tag as found in a movie: its code and where its body lies in the
// uncompressed file.
struct TRawTag {
    uint16_t Code = 0;
    uint32_t Length = 0;
    size_t HeaderOffset = 0;
    size_t BodyOffset = 0;
};

// A movie read from outside: header values, the whole file uncompressed and
// the tag directory. Tag bodies are parsed on demand by the tag classes.
struct TSWFFile {
    std::string Signature;
    uint8_t Version = 0;
    uint32_t FileLength = 0;
    TRectRec FrameSize;
    uint16_t FrameRate = 0; // 8.8 fixed point
    uint16_t FrameCount = 0;
    std::vector<uint8_t> Bytes; // the uncompressed file, header included
    std::vector<TRawTag> Tags;  // up to and including End, when present

    std::span<const uint8_t> Body(const TRawTag& tag) const {
        return std::span(Bytes).subspan(tag.BodyOffset, tag.Length);
    }
};

// Reads an FWS or CWS movie. Every length is checked against the data; the
// inflated body may not outgrow the header's file length, and a header that
// declares more than maxLength bytes is refused before anything is inflated.
// Memory grows with what the body really holds, not with what its header
// claims. Throws ESWFError naming the tag or header field and its offset.
TSWFFile ReadSWFFile(std::span<const uint8_t> data, uint64_t maxLength = UINT32_MAX);
TSWFFile ReadSWFFileFrom(const std::string& fileName);

// The first eight bytes of a movie.
struct TFixedHeader {
    std::string Signature; // "FWS" or "CWS"
    uint8_t Version = 0;
    uint32_t FileLength = 0;
};
// Reads and checks them; throws ESWFError when they are not an SWF header.
TFixedHeader ReadFixedHeader(std::span<const uint8_t> head);

struct TTagHeader;
// The error for a tag that claims more bytes than remain.
std::string TagBeyondEnd(const TTagHeader& header, uint64_t remaining);

// The bytes of a movie after its fixed header, as far as the header's file
// length counts them. A CWS body is inflated as it is read, so only what the
// reader asks for is held; one that inflates to more than the header declares
// is refused once the declared length is read.
class TSWFBodyReader {
public:
    // data: the whole file, which must outlive the reader. Reads the fixed
    // header; throws ESWFError when it is not an SWF one.
    explicit TSWFBodyReader(std::span<const uint8_t> data);
    ~TSWFBodyReader();
    TSWFBodyReader(const TSWFBodyReader&) = delete;
    TSWFBodyReader& operator=(const TSWFBodyReader&) = delete;

    const std::string& Signature() const { return FSignature; }
    uint8_t Version() const { return FVersion; }
    uint32_t FileLength() const { return FFileLength; }
    // The offset in the uncompressed file of the next byte read.
    uint64_t Offset() const { return FOffset; }

    // Fills out from the body; fewer bytes only at its end.
    size_t Read(std::span<uint8_t> out);
    // Passes over up to count bytes without holding them; returns how many
    // there were.
    uint64_t Skip(uint64_t count);

private:
    size_t Produce(uint8_t* out, size_t count);
    void RefuseOverlongBody();

    std::span<const uint8_t> Data;
    std::string FSignature;
    uint8_t FVersion = 0;
    uint32_t FFileLength = 0;
    uint64_t FOffset = 0;
    struct TInflater;
    std::unique_ptr<TInflater> Inflater; // CWS only
};

} // namespace swf
