/*
 * Reads the EXIF orientation of a JPEG and turns JPEG data or decoded pictures upright.
 * ReadExifOrientation walks the marker segments up to the first scan and hands the body of the
 * first Exif APP1 segment to ReadTiffOrientation. That function reads the first IFD through
 * TTiffReader and returns the value together with its byte offset in the whole file. UprightJPEG
 * uses that offset to rewrite the tag to 1 in a copy, then tries a block-exact TurboJPEG
 * transform. If that transform fails, it asks the caller for the decoded, already turned picture
 * and encodes it again through CompressJPEG. The orientation table UprightTransform is indexed 1
 * to 8 and is shared by SwapsSides and UprightJPEG.
 */
#include "JPEGOrientation.h"

#include "swf/SWFError.h"

#include <QTransform>
#include <array>
#include <bit>
#include <cassert>
#include <memory>
#include <string>
#include <turbojpeg.h>

namespace generator {
namespace {

// JPEG marker codes follow a 0xFF byte. TEM and RST0 to RST7 stand alone. Every other marker read
// here carries a two-byte big-endian length that counts its own two bytes.
constexpr uint8_t MarkerPrefix = 0xFF;
constexpr uint8_t SOI = 0xD8;
constexpr uint8_t EOI = 0xD9;
constexpr uint8_t SOS = 0xDA;
constexpr uint8_t TEM = 0x01;
constexpr uint8_t RST0 = 0xD0;
constexpr uint8_t RST7 = 0xD7;
constexpr uint8_t APP1 = 0xE1;
constexpr size_t SegmentLengthBytes = 2;

// An Exif APP1 body starts with these six bytes, and its TIFF structure begins right after them.
constexpr std::array<uint8_t, 6> ExifHeader = {'E', 'x', 'i', 'f', 0, 0};
// A TIFF header is the byte-order mark "II" or "MM", then the 16-bit value 42, then the 32-bit
// offset of the first IFD. An IFD is a 16-bit entry count followed by 12-byte entries of tag,
// type, count and value. Type 3 is a 16-bit SHORT.
constexpr uint16_t TiffMagic = 42;
constexpr size_t TiffHeaderBytes = 8;
constexpr size_t TiffIfdOffsetAt = 4;
constexpr size_t IfdCountBytes = 2;
constexpr size_t IfdEntryBytes = 12;
constexpr size_t IfdEntryTypeAt = 2;
constexpr size_t IfdEntryCountAt = 4;
constexpr size_t IfdEntryValueAt = 8;
constexpr uint16_t OrientationTag = 0x0112;
constexpr uint16_t TiffShort = 3;

// The transform that turns a picture stored with each orientation upright.
constexpr std::array<TJXOP, OrientationLast + 1> UprightTransform = {
    TJXOP_NONE,       // unused
    TJXOP_NONE,       // 1
    TJXOP_HFLIP,      // 2
    TJXOP_ROT180,     // 3
    TJXOP_VFLIP,      // 4
    TJXOP_TRANSPOSE,  // 5
    TJXOP_ROT90,      // 6
    TJXOP_TRANSVERSE, // 7
    TJXOP_ROT270,     // 8
};

// Reads 16- and 32-bit integers in the TIFF's byte order. It does no bounds checks, so callers
// check every offset against the span first.
class TTiffReader {
public:
    TTiffReader(std::span<const uint8_t> data, bool bigEndian) : Data(data), BigEndian(bigEndian) {}

    // For example, the bytes 0x00 0x2A read as 42 big-endian and as 0x2A00 little-endian.
    uint16_t U16(size_t at) const {
        return BigEndian ? uint16_t(Data[at] << 8 | Data[at + 1])
                         : uint16_t(Data[at] | Data[at + 1] << 8);
    }
    // The value is built from two 16-bit halves. In little-endian order the half at at + 2 is the
    // high one.
    uint32_t U32(size_t at) const {
        return BigEndian ? uint32_t(U16(at)) << 16 | U16(at + 2)
                         : uint32_t(U16(at + 2)) << 16 | U16(at);
    }

private:
    std::span<const uint8_t> Data;
    bool BigEndian;
};

// The orientation in a TIFF structure that starts at base in the file.
TExifOrientation ReadTiffOrientation(std::span<const uint8_t> tiff, size_t base) {
    // The eight header bytes must be present before the byte-order mark, the magic number and the
    // IFD offset can be read.
    if (tiff.size() < TiffHeaderBytes)
        return {};
    bool bigEndian = false;
    if (tiff[0] == 'M' && tiff[1] == 'M')
        bigEndian = true;
    else if (tiff[0] != 'I' || tiff[1] != 'I')
        return {};
    const TTiffReader reader(tiff, bigEndian);
    if (reader.U16(2) != TiffMagic)
        return {};
    const uint32_t ifd = reader.U32(TiffIfdOffsetAt);
    // The IFD offset counts from the TIFF start, and the two count bytes must lie inside the span.
    // The size is at least 8 here, so the subtraction cannot wrap.
    if (ifd > tiff.size() - IfdCountBytes)
        return {};
    const uint16_t count = reader.U16(ifd);
    const size_t entries = ifd + IfdCountBytes;
    // Dividing the remaining bytes instead of multiplying the count keeps the check from
    // overflowing. For example, with 100 bytes and the IFD at 8, entries start at 10 and at most
    // (100 - 10) / 12 = 7 entries fit.
    if (size_t(count) > (tiff.size() - entries) / IfdEntryBytes)
        return {};
    // Only the first IFD is searched, and its link to a next IFD is not followed.
    for (size_t i = 0; i < count; ++i) {
        const size_t entry = entries + i * IfdEntryBytes;
        if (reader.U16(entry) != OrientationTag)
            continue;
        // A found tag of the wrong type or count ends the search as upright instead of looking
        // further.
        if (reader.U16(entry + IfdEntryTypeAt) != TiffShort ||
            reader.U32(entry + IfdEntryCountAt) != 1)
            return {};
        // A single SHORT lies in the first two bytes of the four-byte value field, in the file's
        // byte order.
        const uint16_t value = reader.U16(entry + IfdEntryValueAt);
        if (value < OrientationUpright || value > OrientationLast)
            return {};
        // Adding base turns the TIFF-relative position into a file offset, which UprightJPEG later
        // overwrites in its copy.
        return {value, base + entry + IfdEntryValueAt, bigEndian};
    }
    return {};
}

// Lets a unique_ptr destroy a TurboJPEG handle on every exit, including the exceptions thrown by
// Fail.
struct TTjDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using TTjHandle = std::unique_ptr<void, TTjDeleter>;

// Frees buffers that TurboJPEG allocated, which must go back through tjFree.
struct TTjBufferDeleter {
    void operator()(unsigned char* buffer) const { tjFree(buffer); }
};
using TTjBuffer = std::unique_ptr<unsigned char, TTjBufferDeleter>;

[[noreturn]] void Fail(std::string_view source, const std::string& what) {
    throw swf::ESWFError("JPEG image \"" + std::string(source) + "\": " + what);
}

// Chroma subsampling of the upright picture, from the file's.
int FileUprightSubsampling(std::span<const uint8_t> data, uint16_t orientation) {
    // Only the header is read. When the decoder cannot start or the header does not parse, 4:2:0
    // is assumed.
    TTjHandle handle(tjInitDecompress());
    int width = 0;
    int height = 0;
    int subsampling = TJSAMP_420;
    int colorspace = 0;
    if (!handle || tjDecompressHeader3(handle.get(), data.data(), data.size(), &width, &height,
                                       &subsampling, &colorspace) != 0)
        return TJSAMP_420;
    return UprightSubsampling(subsampling, orientation);
}

// TurboJPEG's BGRX lies in memory as QImage::Format_RGB32 only on
// little-endian machines.
static_assert(std::endian::native == std::endian::little, "RGB32 pixels are read as BGRX");

} // namespace

// Any malformed structure ends the walk with the default upright value rather than an error.
TExifOrientation ReadExifOrientation(std::span<const uint8_t> data) {
    if (data.size() < 2 || data[0] != MarkerPrefix || data[1] != SOI)
        return {};
    size_t pos = 2;
    // Each pass starts at a marker. pos always lies at the 0xFF of the next marker or past the
    // end.
    while (pos < data.size()) {
        // Bytes other than a marker where one is expected end the search as upright.
        if (data[pos] != MarkerPrefix)
            return {};
        // A marker may be preceded by any number of 0xFF fill bytes, and these are skipped.
        while (pos < data.size() && data[pos] == MarkerPrefix)
            ++pos;
        if (pos >= data.size())
            return {};
        const uint8_t code = data[pos++];
        // The EXIF segment must come before the first scan, because entropy-coded data follows SOS
        // and EOI ends the image.
        if (code == SOS || code == EOI)
            return {};
        if (code == TEM || (code >= RST0 && code <= RST7))
            continue;
        if (data.size() - pos < SegmentLengthBytes)
            return {};
        // For example, the length bytes 0x00 0x10 give 16, which leaves a 14-byte body.
        const size_t length = size_t(data[pos]) << 8 | data[pos + 1];
        // A length below 2 would not cover itself, and one past the data would read outside the
        // span. After this check pos + length stays within the data.
        if (length < SegmentLengthBytes || length > data.size() - pos)
            return {};
        const size_t body = pos + SegmentLengthBytes;
        const auto segment = data.subspan(body, length - SegmentLengthBytes);
        // Only an APP1 segment whose body starts with the Exif header is read. Its answer is
        // final, even when it holds no orientation tag. Other APP1 segments are skipped.
        if (code == APP1 && segment.size() >= ExifHeader.size() &&
            std::equal(ExifHeader.begin(), ExifHeader.end(), segment.begin()))
            return ReadTiffOrientation(segment.subspan(ExifHeader.size()),
                                       body + ExifHeader.size());
        // This steps over the length field and the body, onto the next marker.
        pos += length;
    }
    return {};
}

// Orientations 5 to 8 map to quarter-turn or transpose operations, so only they swap width and
// height. The value 0 and values above 8 count as no turn.
bool SwapsSides(uint16_t orientation) {
    const TJXOP op = orientation <= OrientationLast ? UprightTransform[orientation] : TJXOP_NONE;
    return op == TJXOP_TRANSPOSE || op == TJXOP_TRANSVERSE || op == TJXOP_ROT90 ||
           op == TJXOP_ROT270;
}

// Values 0 and 1 and anything above 8 return the picture as it is.
QImage TurnUpright(const QImage& stored, uint16_t orientation) {
    if (orientation <= OrientationUpright || orientation > OrientationLast)
        return stored;
    // Mirrored left to right, top to bottom, then turned a quarter clockwise.
    struct TTurn {
        bool Mirror, Flip, Quarter;
    };
    constexpr std::array<TTurn, OrientationLast + 1> Turns = {{
        {false, false, false}, // unused
        {false, false, false}, // 1
        {true, false, false},  // 2
        {true, true, false},   // 3
        {false, true, false},  // 4
        {false, true, true},   // 5
        {false, false, true},  // 6
        {true, false, true},   // 7
        {true, true, true},    // 8
    }};
    // For example, 6 does no mirroring and turns a quarter clockwise, and 3 mirrors both ways,
    // which is a half turn. 8 mirrors both ways and then turns a quarter, which gives three
    // quarters.
    const TTurn turn = Turns[orientation];
    QImage out = stored.mirrored(turn.Mirror, turn.Flip);
    if (turn.Quarter)
        out = out.transformed(QTransform().rotate(90));
    return out;
}

// 4:2:2 halves the chroma across and 4:4:0 halves it down. A quarter turn trades the two, while
// 4:4:4, 4:2:0 and grey stay as they are.
int UprightSubsampling(int subsampling, uint16_t orientation) {
    if (subsampling < 0 || subsampling >= TJ_NUMSAMP)
        return TJSAMP_420;
    if (SwapsSides(orientation)) {
        if (subsampling == TJSAMP_422)
            return TJSAMP_440;
        if (subsampling == TJSAMP_440)
            return TJSAMP_422;
    }
    return subsampling;
}

std::vector<uint8_t> CompressJPEG(const QImage& picture, int subsampling, int quality,
                                  std::string_view source) {
    if (picture.isNull())
        Fail(source, "no decoded picture to encode");
    // The encoder reads 32-bit pixels as they lie; alpha is left out.
    const bool direct =
        picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32;
    const QImage pixels = direct ? picture : picture.convertToFormat(QImage::Format_RGB32);
    TTjHandle handle(tjInitCompress());
    if (!handle)
        Fail(source, "cannot start the JPEG encoder");
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    // The pitch is bytesPerLine because Qt may pad lines beyond width times four bytes.
    const int rc =
        tjCompress2(handle.get(), pixels.constBits(), pixels.width(), int(pixels.bytesPerLine()),
                    pixels.height(), TJPF_BGRX, &out, &outSize, subsampling, quality, 0);
    // The output buffer is owned before the result is checked, so it is freed also when Fail
    // throws.
    TTjBuffer owned(out);
    if (rc != 0 || !out)
        Fail(source,
             std::string("cannot encode the picture (") + tjGetErrorStr2(handle.get()) + ")");
    // The bytes are copied out of TurboJPEG's buffer, which owned then frees.
    return std::vector<uint8_t>(out, out + outSize);
}

TUprightJPEG UprightJPEG(std::span<const uint8_t> data, const TExifOrientation& orientation,
                         const std::function<QImage()>& upright, std::string_view source) {
    // Callers pass only orientations 2 to 8, so UprightTransform is never indexed out of range
    // here.
    assert(orientation.Value > OrientationUpright && orientation.Value <= OrientationLast &&
           "only a turned picture is made upright");
    // The markers are copied along: the copy must no longer ask for a turn.
    std::vector<uint8_t> input(data.begin(), data.end());
    // ValueOffset 0 means the file has no tag. The second bound keeps both value bytes inside the
    // copy.
    if (orientation.ValueOffset != 0 && orientation.ValueOffset + 1 < input.size()) {
        // This writes 1 as a 16-bit value in the file's order: 00 01 big-endian, 01 00
        // little-endian.
        input[orientation.ValueOffset] = orientation.BigEndian ? 0 : OrientationUpright;
        input[orientation.ValueOffset + 1] = orientation.BigEndian ? OrientationUpright : 0;
    }
    TTjHandle handle(tjInitTransform());
    if (!handle)
        Fail(source, "cannot start the JPEG transformer");
    // The transform is zero-initialised, so it does no cropping and sets no other options.
    tjtransform transform{};
    transform.op = UprightTransform[orientation.Value];
    // With TJXOPT_PERFECT, tjTransform fails instead of trimming edge blocks it cannot move
    // exactly, and that failure leads to the new encoding below.
    transform.options = TJXOPT_PERFECT;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const int rc =
        tjTransform(handle.get(), input.data(), input.size(), 1, &out, &outSize, &transform, 0);
    TTjBuffer owned(out);
    // Lossless success returns the transformed copy, which carries the patched orientation tag.
    if (rc == 0 && out)
        return {std::vector<uint8_t>(out, out + outSize), true};
    // Partial MCU blocks at the edges move into the picture when turned:
    // only a new encoding keeps every pixel.
    return {CompressJPEG(upright(), FileUprightSubsampling(data, orientation.Value), UprightQuality,
                         source),
            false};
}

} // namespace generator
