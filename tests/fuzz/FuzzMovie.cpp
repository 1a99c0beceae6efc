// Reads a movie and decodes and describes every tag, as `parvane-cli dump` does.
#include "swf/SWFDump.h"
#include "swf/SWFError.h"

#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        swf::TSWFFile file = swf::ReadSWFFile(std::span(data, size));
        swf::DumpMovie(file, [](const std::string&) {});
    } catch (const swf::ESWFError&) {
    }
    return 0;
}
