#include "SWFButtons.h"

namespace swf {

std::unique_ptr<TSWFObject> CreateButtonTagObject(uint16_t code, uint8_t swfVersion) {
    (void)code;
    (void)swfVersion;
    return nullptr;
}

} // namespace swf
