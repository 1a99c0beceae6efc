/*
 * Decodes PNG and WebP pictures straight to a smaller size, so a large picture never has to be
 * held at full size. A PNG is read row by row: its header gives the original size, the caller's
 * needed-size function picks the target, BoxFactor picks a whole reduction, and TBoxReducer
 * averages each factor-by-factor block into a BGRA QImage, which is then scaled to the exact
 * target. A WebP is scaled by libwebp itself, straight into a QImage's pixels. Interlaced PNGs,
 * PNGs needing no reduction and animated WebPs give none. Every failure throws swf::ESWFError
 * naming the file.
 */
#include "ReducedDecode.h"

#include "swf/SWFError.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <png.h>
#include <webp/decode.h>

namespace generator {
namespace {

// BGRA bytes lie in memory as QImage's 32-bit formats only on little-endian
// machines.
static_assert(std::endian::native == std::endian::little, "BGRA pixels are read as RGB32");

// A pixel is four bytes, blue, green, red, alpha: the first three are colour and index 3 is alpha.
constexpr int Channels = 4;
constexpr int AlphaChannel = 3;
constexpr int ColourChannels = 3;
constexpr uint64_t Opaque = 255;

[[noreturn]] void Fail(const std::string& fileName, const std::string& what) {
    throw swf::ESWFError("Picture \"" + fileName + "\": " + what);
}

// Rounds up, so partial blocks at the right and bottom edges get their own pixel: 1001 x 500 by 4
// gives 251 x 125.
QSize Reduced(QSize source, int factor) {
    return {(source.width() + factor - 1) / factor, (source.height() + factor - 1) / factor};
}

// The box result can be larger than the needed size, so it is stretched or shrunk to exactly that
// size, ignoring aspect ratio.
QImage ExactSize(const QImage& image, QSize size) {
    if (image.isNull() || image.size() == size)
        return image;
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// What a PNG read keeps across libpng's longjmp: plain data only.
struct TPngRead {
    std::span<const uint8_t> Bytes;
    size_t Position = 0;
    // libpng's message when it stopped.
    std::array<char, 256> Error{};
};

// libpng's read callback. The count is compared with the bytes left rather than adding it to
// Position, so a huge count cannot wrap around. png_error does not return; it leaves through
// OnPngError.
void ReadPngBytes(png_structp png, png_bytep out, size_t count) {
    auto* read = static_cast<TPngRead*>(png_get_io_ptr(png));
    if (count > read->Bytes.size() - read->Position)
        png_error(png, "the file ends before the picture does");
    std::memcpy(out, read->Bytes.data() + read->Position, count);
    read->Position += count;
}

// The message is cut to 255 characters; the array starts zeroed and its last byte is never
// written, so it stays terminated. The jump lands at the setjmp of ReadPngHeader or ReadPngRows.
[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
    auto* read = static_cast<TPngRead*>(png_get_error_ptr(png));
    std::strncpy(read->Error.data(), message ? message : "", read->Error.size() - 1);
    png_longjmp(png, 1);
}

// Warnings are about chunks the picture does without; libpng would print them.
void OnPngWarning(png_structp, png_const_charp) {}

struct TPngHeader {
    png_uint_32 Width = 0, Height = 0;
    int Interlace = PNG_INTERLACE_NONE;
    bool Alpha = false;
};

// Reads the header and asks libpng for 8-bit BGRA rows. libpng leaves by
// longjmp on an error: this frame holds nothing with a destructor.
bool ReadPngHeader(png_structp png, png_infop info, TPngHeader* header) {
    // setjmp returns nonzero when OnPngError jumps back here.
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_read_info(png, info);
    int depth = 0, colour = 0;
    png_get_IHDR(png, info, &header->Width, &header->Height, &depth, &colour, &header->Interlace,
                 nullptr, nullptr);
    // A tRNS chunk counts as alpha because png_set_expand turns it into an alpha channel.
    header->Alpha =
        (colour & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // These transformations bring every colour type and depth to 8-bit BGR, adding a 0xFF filler
    // byte after each pixel when there is no alpha, so every row has four bytes per pixel.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (!header->Alpha)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    // Any other row layout counts as a failure.
    return png_get_rowbytes(png, info) == size_t(header->Width) * Channels;
}

// Feeds every row to the reducer; as ReadPngHeader, nothing here has a
// destructor.
bool ReadPngRows(png_structp png, png_uint_32 height, uint8_t* row, TBoxReducer* reducer) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    for (png_uint_32 y = 0; y < height; ++y) {
        png_read_row(png, row, nullptr);
        reducer->AddRow(row);
    }
    return true;
}

// Owns libpng's read and info structures for one read. The TPngRead passed in becomes libpng's
// error pointer, so it must outlive this object.
struct TPngReadStruct {
    png_structp Png = nullptr;
    png_infop Info = nullptr;
    TPngReadStruct(const TPngReadStruct&) = delete;
    TPngReadStruct& operator=(const TPngReadStruct&) = delete;
    explicit TPngReadStruct(TPngRead* read) {
        Png = png_create_read_struct(PNG_LIBPNG_VER_STRING, read, OnPngError, OnPngWarning);
        if (Png)
            Info = png_create_info_struct(Png);
    }
    ~TPngReadStruct() { png_destroy_read_struct(&Png, Info ? &Info : nullptr, nullptr); }
};

} // namespace

void CheckDecodedPixels(const std::string& fileName, QSize size, std::string_view advice) {
    // The product is taken in 64 bits so that very large sides cannot overflow int.
    if (int64_t(size.width()) * size.height() > MaxDecodedPixels)
        Fail(fileName, "the picture of " + std::to_string(size.width()) + " x " +
                           std::to_string(size.height()) + " pixels is too large" +
                           std::string(advice));
}

// For a 1000 x 800 source and 300 x 300 needed: min(1000 / 300, 800 / 300) = min(3, 2) = 2. A
// needed side of zero or less gives 1.
int BoxFactor(QSize source, QSize needed) {
    if (needed.width() <= 0 || needed.height() <= 0)
        return 1;
    // floor(w / n) blocks of width w / n still leave n of them.
    return std::max(1,
                    std::min(source.width() / needed.width(), source.height() / needed.height()));
}

TBoxReducer::TBoxReducer(QSize source, int factor, bool alpha)
    : Source(source), Factor(factor), Alpha(alpha) {
    assert(factor >= 1 && !source.isEmpty() && "a picture reduced by a whole factor");
    Out = QImage(Reduced(source, factor), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // If the image cannot be allocated, Out stays null and AddRow ignores every row. Sums holds
    // four accumulators per output column and is reused band after band.
    if (!Out.isNull())
        Sums.assign(size_t(Out.width()) * Channels, 0);
}

void TBoxReducer::AddRow(const uint8_t* bgra) {
    assert(Row < Source.height() && "no more rows than the picture has");
    if (Out.isNull())
        return;
    for (int x = 0; x < Source.width(); ++x) {
        const uint8_t* pixel = bgra + size_t(x) * Channels;
        uint64_t* sum = &Sums[size_t(x / Factor) * Channels];
        // With alpha, each colour is weighted by the pixel's alpha, so fully transparent pixels
        // add no colour to the block's average.
        const uint64_t weight = Alpha ? pixel[AlphaChannel] : 1;
        for (int c = 0; c < ColourChannels; ++c)
            sum[c] += pixel[c] * weight;
        sum[AlphaChannel] += weight;
    }
    ++Row;
    // A band is complete after Factor rows, or at the last row when the height is no multiple of
    // Factor.
    if (Row % Factor == 0 || Row == Source.height())
        FlushBand();
}

void TBoxReducer::FlushBand() {
    // With factor 4 and height 10, the last flush comes at row 10: band = 9 / 4 = 2 and bandRows =
    // 10 - 8 = 2.
    const int band = (Row - 1) / Factor;
    const int bandRows = Row - band * Factor;
    auto* line = Out.scanLine(band);
    for (int x = 0; x < Out.width(); ++x) {
        uint64_t* sum = &Sums[size_t(x) * Channels];
        // The last block column can be narrower: width 10, factor 4, x = 2 gives min(4, 10 - 8) =
        // 2 columns.
        const uint64_t columns = uint64_t(std::min(Factor, Source.width() - x * Factor));
        const uint64_t count = columns * uint64_t(bandRows);
        // Without alpha the weights are the pixels counted.
        const uint64_t weight = sum[AlphaChannel];
        uint8_t* out = line + size_t(x) * Channels;
        for (int c = 0; c < ColourChannels; ++c)
            out[c] = weight == 0 ? 0 : uint8_t((sum[c] + weight / 2) / weight);
        // The block's alpha is the mean alpha of its pixels, rounded: the alpha total divided by
        // the pixel count.
        out[AlphaChannel] = Alpha ? uint8_t((weight + count / 2) / count) : uint8_t(Opaque);
        // Cleared so the next band starts from zero.
        std::fill(sum, sum + Channels, 0);
    }
}

QImage TBoxReducer::Take() {
    assert((Out.isNull() || Row == Source.height()) && "every row added");
    // Moves the image out, so the reducer holds a null image afterwards.
    return std::move(Out);
}

std::optional<TReducedPicture> ReadReducedPNG(const std::string& fileName,
                                              std::span<const uint8_t> bytes,
                                              const TNeededSize& needed) {
    // The same TPngRead serves as libpng's input and as the holder of its error message.
    TPngRead read{bytes};
    TPngReadStruct png(&read);
    if (!png.Png || !png.Info)
        Fail(fileName, "not enough memory to read the picture");
    png_set_read_fn(png.Png, &read, ReadPngBytes);
    TPngHeader header;
    if (!ReadPngHeader(png.Png, png.Info, &header))
        Fail(fileName, std::string("cannot decode the picture (") + read.Error.data() + ")");
    const QSize original(int(header.Width), int(header.Height));
    const QSize size = needed(original);
    const int factor = BoxFactor(original, size);
    // Interlaced rows cannot be fed to the reducer in a single pass, and a factor of 1 reduces
    // nothing, so both give none.
    if (header.Interlace != PNG_INTERLACE_NONE || factor == 1)
        return std::nullopt;
    // Only the reduced picture is allocated whole, so its size is the one checked.
    CheckDecodedPixels(fileName, Reduced(original, factor));
    TBoxReducer reducer(original, factor, header.Alpha);
    std::vector<uint8_t> row(size_t(header.Width) * Channels);
    if (!ReadPngRows(png.Png, header.Height, row.data(), &reducer))
        Fail(fileName, std::string("cannot decode the picture (") + read.Error.data() + ")");
    const QImage image = ExactSize(reducer.Take(), size);
    if (image.isNull())
        Fail(fileName, "not enough memory to reduce the picture");
    return TReducedPicture{image, original};
}

std::optional<TReducedPicture> ReadReducedWebP(const std::string& fileName,
                                               std::span<const uint8_t> bytes,
                                               const TNeededSize& needed) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        Fail(fileName, "cannot start the WebP decoder");
    if (WebPGetFeatures(bytes.data(), bytes.size(), &config.input) != VP8_STATUS_OK)
        Fail(fileName, "damaged WebP: no readable header");
    // Animated WebPs give none.
    if (config.input.has_animation)
        return std::nullopt;
    const QSize original(config.input.width, config.input.height);
    const QSize size = needed(original);
    CheckDecodedPixels(fileName, size);
    QImage image(size, config.input.has_alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        Fail(fileName, "not enough memory for the picture");
    // libwebp scales while decoding only when the target differs from the original.
    if (size != original) {
        config.options.use_scaling = 1;
        config.options.scaled_width = size.width();
        config.options.scaled_height = size.height();
    }
    config.output.colorspace = MODE_BGRA;
    // The decoder writes directly into the QImage's own bytes, using its stride and size.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = image.bits();
    config.output.u.RGBA.stride = int(image.bytesPerLine());
    config.output.u.RGBA.size = size_t(image.sizeInBytes());
    const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
    WebPFreeDecBuffer(&config.output);
    if (status == VP8_STATUS_NOT_ENOUGH_DATA)
        Fail(fileName, "damaged WebP: the file ends before the picture does");
    if (status != VP8_STATUS_OK)
        Fail(fileName, "damaged WebP: its picture data does not decode");
    return TReducedPicture{image, original};
}

} // namespace generator
