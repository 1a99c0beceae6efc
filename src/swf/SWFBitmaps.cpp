#include "SWFBitmaps.h"

namespace swf {

std::unique_ptr<TSWFObject> CreateBitmapTagObject(uint16_t code, uint8_t swfVersion) {
    (void)code;
    (void)swfVersion;
    return nullptr;
}

} // namespace swf
