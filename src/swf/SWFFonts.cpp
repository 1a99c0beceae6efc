#include "SWFFonts.h"

namespace swf {

std::unique_ptr<TSWFObject> CreateFontTagObject(uint16_t code, uint8_t swfVersion) {
    (void)code;
    (void)swfVersion;
    return nullptr;
}

} // namespace swf
