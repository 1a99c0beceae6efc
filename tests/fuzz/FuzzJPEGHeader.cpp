// Scans a JPEG header for its size and, for pictures the codec reads as
// progressive, encodes them again as baseline.
#include "flash/JPEGInfo.h"
#include "swf/SWFError.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

// Keeps each run fast; a real conversion allows far more.
constexpr size_t FuzzMaxPixelBytes = 1024 * 1024;

void Check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    const flash::TJPEGSize size0 = flash::ScanJPEGHeader(input);
    if (size0.Found())
        return 0;
    try {
        const auto recoded = flash::RecodeProgressiveJPEG(input, "fuzz", FuzzMaxPixelBytes);
        if (!recoded)
            return 0;
        // The result is baseline: its own header gives the decoded size.
        const flash::TJPEGSize size1 = flash::ScanJPEGHeader(recoded->Data);
        Check(size1.Width == recoded->Width && size1.Height == recoded->Height);
        Check(!flash::IsProgressiveJPEG(recoded->Data));
    } catch (const swf::ESWFError&) {
    }
    return 0;
}
