#pragma once

#include "SWFObject.h"

#include <memory>

namespace swf {

// The tag object of this family for a code, or null.
std::unique_ptr<TSWFObject> CreateButtonTagObject(uint16_t code, uint8_t swfVersion);

} // namespace swf
