// Loads a BMP image into a bitmap character, writes the movie and reads the
// lossless tag back: its data must inflate to exactly the header's layout.
#include "flash/BMPReader.h"
#include "flash/FlashImage.h"
#include "flash/FlashMovie.h"
#include "swf/SWFBitmaps.h"
#include "swf/SWFError.h"
#include "swf/SWFFile.h"
#include "swf/SWFTagFactory.h"

#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

// Keeps each run fast; the image's own limit is what it is for real files.
constexpr size_t FuzzMaxPixelBytes = 256 * 1024;
constexpr int32_t MovieSize = 100;
constexpr float FrameRate = 12;

void Check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> input(data, size);
    flash::TBMPReader probe;
    probe.MaxPixelBytes = FuzzMaxPixelBytes;
    try {
        probe.LoadFromBuffer(input, "fuzz");
    } catch (const swf::ESWFError&) {
        return 0;
    }

    flash::TFlashMovie movie(0, 0, MovieSize, MovieSize, FrameRate, true);
    flash::TFlashImage& image = movie.AddImage();
    image.LoadFromBitmapStream(input, "fuzz");
    Check(image.Width() == probe.Width() && image.Height() == probe.Height());
    Check(image.RowWidth() >= image.Width());
    movie.MakeStream();
    swf::TMemoryStream out;
    movie.SaveToStream(out);

    const swf::TSWFFile file = swf::ReadSWFFile(out.Data);
    Check(!file.Tags.empty());
    auto object = swf::ReadTagObject(file, file.Tags.front());
    auto* tag = dynamic_cast<swf::TSWFDefineBitsLossless*>(object.get());
    Check(tag != nullptr && tag->HasAlpha() == image.HasAlpha());
    Check(tag->BitmapWidth == image.Width() && tag->BitmapHeight == image.Height());
    // Throws, and so fails the run, unless the data is exactly the layout.
    Check(!tag->InflateData().empty());
    return 0;
}
