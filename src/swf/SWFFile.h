#pragma once

#include "SWFTools.h"

#include <cstdint>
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
// inflated body may not outgrow the header's file length. Throws ESWFError
// naming the tag or header field and its offset.
TSWFFile ReadSWFFile(std::span<const uint8_t> data);
TSWFFile ReadSWFFileFrom(const std::string& fileName);

} // namespace swf
