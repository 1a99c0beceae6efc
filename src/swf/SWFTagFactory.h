#pragma once

#include "SWFFile.h"
#include "SWFObject.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace swf {

// The tag object for a code, empty for codes without a class. swfVersion is
// the movie's version, which some bodies depend on (font names, clip events).
std::unique_ptr<TSWFObject> CreateTagObject(uint16_t code, uint8_t swfVersion);

// Creates and reads the tag; null for codes without a class. Errors name the
// tag and its offset.
std::unique_ptr<TSWFObject> ReadTagObject(const TSWFFile& file, const TRawTag& tag);
// The same for a body held apart from its file.
std::unique_ptr<TSWFObject> ReadTagObject(uint8_t swfVersion, const TRawTag& tag,
                                          std::span<const uint8_t> body);
// The same with the reader's errors as they are, for a caller that names the
// tag around a larger step of its own.
std::unique_ptr<TSWFObject> ReadTagBody(uint8_t swfVersion, const TRawTag& tag,
                                        std::span<const uint8_t> body);

// "Tag <name> at offset <n>", how errors name a tag.
std::string TagLabel(const TRawTag& tag);

} // namespace swf
