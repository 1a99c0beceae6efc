#pragma once

#include "SWFFile.h"
#include "SWFObject.h"

#include <memory>

namespace swf {

// The tag object for a code, empty for codes without a class. swfVersion is
// the movie's version, which some bodies depend on (font names, clip events).
std::unique_ptr<TSWFObject> CreateTagObject(uint16_t code, uint8_t swfVersion);

// Creates and reads the tag; null for codes without a class. Errors name the
// tag and its offset.
std::unique_ptr<TSWFObject> ReadTagObject(const TSWFFile& file, const TRawTag& tag);

} // namespace swf
