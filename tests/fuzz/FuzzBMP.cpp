// Reads a BMP image, walks every row and pixel, and compacts the palette,
// checking what the image object relies on.
#include "flash/BMPReader.h"
#include "swf/SWFError.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

// Keeps each run fast; the reader's limit is what it is for real files.
constexpr size_t FuzzMaxPixelBytes = 256 * 1024;

// Keeps the walk from being optimised away.
volatile unsigned Sink = 0;

void Check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    flash::TBMPReader reader;
    reader.MaxPixelBytes = FuzzMaxPixelBytes;
    try {
        reader.LoadFromBuffer(std::span(data, size), "fuzz");
    } catch (const swf::ESWFError&) {
        return 0;
    }
    Check(reader.Loaded() && reader.Width() > 0 && reader.Height() > 0);
    Check(reader.Width() <= flash::TBMPReader::MaxDimension &&
          reader.Height() <= flash::TBMPReader::MaxDimension);
    Check(reader.Pixels().size() == reader.Stride() * reader.Height());

    // Touch every byte so the sanitizers see any uninitialised or stray read.
    unsigned sum = 0;
    for (uint32_t y = 0; y < reader.Height(); ++y) {
        const auto top = reader.RowFromTop(y);
        const auto bottom = reader.RowFromBottom(reader.Height() - 1 - y);
        Check(top.data() == bottom.data() && top.size() == reader.Stride());
        for (uint8_t b : top)
            sum += b;
    }
    const auto palette = reader.Palette();
    const flash::TLosslessParams params = flash::DeriveLosslessParams(reader);
    Check(params.Width == reader.Width() && params.Height == reader.Height());
    Check(params.RowWidth >= params.Width);
    if (reader.BitCount() <= 8) {
        Check(palette.size() == size_t(1) << reader.BitCount());
        Check(params.ColorCount >= 1 && params.ColorCount <= palette.size());
        // After compaction every pixel uses one of the first ColorCount entries.
        for (uint32_t y = 0; y < reader.Height(); ++y) {
            const auto row = reader.ScanLine(y);
            for (uint32_t x = 0; x < reader.Width(); ++x)
                Check(reader.ColorIndex(row, x) < params.ColorCount);
        }
        Check(reader.CompactPalette() == params.ColorCount);
    } else {
        Check(palette.empty() && params.ColorCount == 0);
    }
    Sink = sum;
    return 0;
}
