/*
 * Loads pictures from JPEG or BMP files, BMP buffers or raw data, and writes them as
 * DefineBitsJPEG2 or DefineBitsLossless/Lossless2 tags. Each loader reads and checks its input
 * before Reset clears the earlier image, so a failed load leaves the old image in place. Kind
 * records where the payload lives: a JPEG file read again at write time, bytes in Data, or a BMP
 * reader whose pixels are converted later. LosslessData turns a Bitmap into zlib data once and
 * then drops the reader. WriteToStream chooses the tag by FIsJPEG.
 */
#include "flash/FlashImage.h"

#include "flash/JPEGInfo.h"
#include "swf/BitsEngine.h"
#include "swf/SWFBitmaps.h"
#include "swf/SWFError.h"
#include "swf/Streams.h"

#include <array>
#include <bit>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace flash {

namespace {

// The form old players expect: an EOI/SOI pair before the JPEG file.
constexpr std::array<uint8_t, 4> JPEGPrefix = {0xFF, 0xD9, 0xFF, 0xD8};
// The same cap as when the file is first read for its header.
constexpr uint64_t MaxJPEGFileBytes = uint64_t(1) << 30;
// The copy buffer lives on the stack, 64 KiB at a time.
constexpr size_t CopyChunk = 64 * 1024;

constexpr uint32_t MaxDimension = TBMPReader::MaxDimension;
constexpr uint16_t MaxColorTableEntries = 256;
constexpr int ChannelBits = 8;
constexpr int RGB15ChannelBits = 5;

constexpr uint32_t RGB15RedMask = 0x7C00;
constexpr uint32_t RGB15GreenMask = 0x03E0;
constexpr uint32_t RGB15BlueMask = 0x001F;
constexpr uint32_t RGB32RedMask = 0x00FF0000;
constexpr uint32_t RGB32GreenMask = 0x0000FF00;
constexpr uint32_t RGB32BlueMask = 0x000000FF;
constexpr uint32_t RGB32AlphaMask = 0xFF000000;
constexpr size_t RowAlignment = 4;

// Only a dot after the last slash counts: "a/b.jpg" gives "JPG", while "dir.v2/pic" gives an empty
// string.
std::string UpperExtension(const std::string& fileName) {
    const size_t slash = fileName.find_last_of('/');
    const size_t dot = fileName.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = fileName.substr(dot + 1);
    for (char& c : ext) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return ext;
}

std::string SystemError(const char* what, const std::string& fileName) {
    // Reads errno, so it must be called right after the call that failed.
    return std::string(what) + " \"" + fileName + "\": " + std::strerror(errno);
}

// Streams a file into the engine in chunks, so it is never held whole; no
// more than the size it had when opened.
void CopyFile(const std::string& fileName, swf::TBitsEngine& be) {
    const swf::TInputFile file(fileName);
    // The size is checked again because the file is opened a second time at write time.
    if (file.Size() > MaxJPEGFileBytes)
        throw swf::ESWFError("\"" + fileName + "\" is too large", swf::TErrorKind::Limit);
    std::array<uint8_t, CopyChunk> buffer;
    uint64_t left = file.Size();
    while (left > 0) {
        const ssize_t n =
            ::read(file.Fd(), buffer.data(), size_t(std::min<uint64_t>(left, buffer.size())));
        // A read interrupted by a signal is retried without counting any bytes.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw swf::ESWFError(SystemError("Cannot read", fileName), swf::TErrorKind::InputFile);
        // If the file shrank since it was opened, the copy ends early with fewer bytes written.
        if (n == 0)
            return;
        left -= uint64_t(n);
        be.WriteBytes(std::span(buffer).first(size_t(n)));
    }
}

// A channel of a masked pixel scaled to bits.
uint32_t Channel(uint32_t pixel, uint32_t mask, int bits) {
    // A missing mask gives 0, so a channel with no bits becomes black, or transparent for alpha.
    if (mask == 0)
        return 0;
    const int maskBits = MaskBitCount(mask);
    const uint32_t value = (pixel & mask) >> std::countr_zero(mask);
    // A wider field drops its low bits: the 6-bit green of 0x07E0, scaled to 5 bits, is shifted
    // right by one.
    if (maskBits >= bits)
        return value >> (maskBits - bits);
    const uint32_t maskMax = (uint32_t(1) << maskBits) - 1;
    const uint32_t max = (uint32_t(1) << bits) - 1;
    // A narrower field is stretched with rounding: a 5-bit 31 gives (31 × 255 + 15) / 31 = 255,
    // and 16 gives 132.
    return (value * max + maskMax / 2) / maskMax;
}

// The bits of a 32-bit pixel that carry alpha: the file's alpha mask, else
// whatever the colour masks leave free (the fourth byte of BIRGB pixels).
uint32_t AlphaMask(const TBMPMasks& masks) {
    // For masks 0xFF0000, 0xFF00 and 0xFF with no alpha mask, the alpha mask is 0xFF000000.
    return masks.Alpha != 0 ? masks.Alpha : ~(masks.Red | masks.Green | masks.Blue);
}

uint32_t Pixel32(std::span<const uint8_t> row, uint32_t x) {
    // Four bytes per pixel, least significant byte first.
    const size_t i = size_t(x) * 4;
    return uint32_t(row[i]) | uint32_t(row[i + 1]) << 8 | uint32_t(row[i + 2]) << 16 |
           uint32_t(row[i + 3]) << 24;
}

// A picture whose alpha bits are zero everywhere was not meant to be
// invisible: such files leave the fourth byte unused.
bool AlphaChannelEmpty(const TBMPReader& reader) {
    assert(reader.BitCount() == 32 && "alpha of a picture without it");
    const uint32_t alphaMask = AlphaMask(reader.Masks());
    if (alphaMask == 0)
        return true;
    for (uint32_t y = 0; y < reader.Height(); ++y) {
        const auto row = reader.ScanLine(y);
        for (uint32_t x = 0; x < reader.Width(); ++x) {
            // The first pixel with any alpha bit set ends the scan.
            if ((Pixel32(row, x) & alphaMask) != 0)
                return false;
        }
    }
    return true;
}

size_t AlignedRow(size_t bytes) {
    // Rounds up to a multiple of four: three 16-bit pixels take 6 bytes, and their row takes 8.
    return (bytes + RowAlignment - 1) / RowAlignment * RowAlignment;
}

// 16-bit pixels with masks other than 5-5-5, brought to 5-5-5 words.
std::vector<uint8_t> ConvertTo555(const TBMPReader& reader, size_t stride) {
    const TBMPMasks& m = reader.Masks();
    std::vector<uint8_t> out(stride * reader.Height(), 0);
    for (uint32_t y = 0; y < reader.Height(); ++y) {
        const auto row = reader.ScanLine(y);
        for (uint32_t x = 0; x < reader.Width(); ++x) {
            const uint32_t pixel = uint32_t(row[2 * x]) | uint32_t(row[2 * x + 1]) << 8;
            // Red goes in bits 10 to 14, green in bits 5 to 9 and blue in bits 0 to 4, stored low
            // byte first.
            const uint32_t word = Channel(pixel, m.Red, RGB15ChannelBits)
                                      << (2 * RGB15ChannelBits) |
                                  Channel(pixel, m.Green, RGB15ChannelBits) << RGB15ChannelBits |
                                  Channel(pixel, m.Blue, RGB15ChannelBits);
            out[y * stride + 2 * x] = uint8_t(word);
            out[y * stride + 2 * x + 1] = uint8_t(word >> ChannelBits);
        }
    }
    return out;
}

// 32-bit pixels with other masks, brought to B, G, R, A bytes.
std::vector<uint8_t> ConvertToBGRA(const TBMPReader& reader, size_t stride) {
    const TBMPMasks& m = reader.Masks();
    const uint32_t alphaMask = AlphaMask(m);
    std::vector<uint8_t> out(stride * reader.Height(), 0);
    for (uint32_t y = 0; y < reader.Height(); ++y) {
        const auto row = reader.ScanLine(y);
        // Each output row starts at a multiple of the stride given, whatever the reader's own row
        // length.
        uint8_t* p = out.data() + y * stride;
        for (uint32_t x = 0; x < reader.Width(); ++x, p += 4) {
            const uint32_t pixel = Pixel32(row, x);
            p[0] = uint8_t(Channel(pixel, m.Blue, ChannelBits));
            p[1] = uint8_t(Channel(pixel, m.Green, ChannelBits));
            p[2] = uint8_t(Channel(pixel, m.Red, ChannelBits));
            p[3] = uint8_t(Channel(pixel, alphaMask, ChannelBits));
        }
    }
    return out;
}

swf::TSourcePixels IndexLayout(int bits) {
    switch (bits) {
    case 1:
        return swf::TSourcePixels::Index1;
    case 4:
        return swf::TSourcePixels::Index4;
    default:
        // Only 1, 4 and 8 bits are colour-mapped depths; other values reach here only if the
        // assertion fails.
        assert(bits == 8 && "colour-mapped picture of another depth");
        return swf::TSourcePixels::Index8;
    }
}

// The uncompressed lossless layout of the reader's picture, rows from the top.
std::vector<uint8_t> BuildFromReader(const TBMPReader& reader, uint16_t colorCount, bool hasAlpha) {
    swf::TBitmapSource source;
    source.Pixels = reader.Pixels();
    source.Stride = reader.Stride();
    source.Width = uint16_t(reader.Width());
    source.Height = uint16_t(reader.Height());
    // The source pixels, and the rows converted from them, keep the reader's row order.
    source.BottomUp = true;
    const TBMPMasks& m = reader.Masks();
    std::vector<uint8_t> converted;
    std::vector<uint32_t> colorTable;
    switch (reader.BitCount()) {
    case 1:
    case 4:
    case 8: {
        source.Layout = IndexLayout(reader.BitCount());
        const auto palette = reader.Palette();
        assert(colorCount >= 1 && colorCount <= palette.size() &&
               "colours of the compacted palette");
        // Only the first colorCount palette entries go into the table, packed as R | G<<8 | B<<16.
        for (size_t i = 0; i < colorCount; ++i)
            colorTable.push_back(uint32_t(palette[i].Red) | uint32_t(palette[i].Green) << 8 |
                                 uint32_t(palette[i].Blue) << 16);
        break;
    }
    case 16:
        source.Layout = swf::TSourcePixels::RGB555;
        // Pixels already laid out as 5-5-5 are used directly; any other masks are converted.
        if (m.Red != RGB15RedMask || m.Green != RGB15GreenMask || m.Blue != RGB15BlueMask) {
            source.Stride = AlignedRow(size_t(reader.Width()) * 2);
            converted = ConvertTo555(reader, source.Stride);
            source.Pixels = converted;
        }
        break;
    case 24:
        source.Layout = swf::TSourcePixels::BGR24;
        break;
    case 32: {
        source.Layout = swf::TSourcePixels::BGRA32;
        const bool rgbAsStored =
            m.Red == RGB32RedMask && m.Green == RGB32GreenMask && m.Blue == RGB32BlueMask;
        // Conversion is also needed when the alpha sits outside the top byte. Without alpha, the
        // alpha mask is not checked.
        if (!rgbAsStored || (hasAlpha && AlphaMask(m) != RGB32AlphaMask)) {
            source.Stride = size_t(reader.Width()) * 4;
            converted = ConvertToBGRA(reader, source.Stride);
            source.Pixels = converted;
        }
        break;
    }
    default:
        assert(false && "the reader accepted an unsupported bit count");
    }
    return swf::BuildLosslessData(source, colorTable, hasAlpha);
}

} // namespace

TFlashImage::TFlashImage() = default;
TFlashImage::~TFlashImage() = default;

void TFlashImage::Assign(const swf::TBasedSWFObject& source) {
    TFlashIDObject::Assign(source);
    const auto& image = static_cast<const TFlashImage&>(source);
    SetCharacterId(image.CharacterId());
    FFileName = image.FFileName;
    FIsJPEG = image.FIsJPEG;
    FWidth = image.FWidth;
    FHeight = image.FHeight;
    FFormat = image.FFormat;
    FColorCount = image.FColorCount;
    FHasAlpha = image.FHasAlpha;
    FRowWidth = image.FRowWidth;
    ConvertProgressive = image.ConvertProgressive;
    Kind = image.Kind;
    Data = image.Data;
    // The reader is copied, so the two images do not share pixels, and a later conversion in one
    // leaves the other untouched.
    Reader = image.Reader ? std::make_unique<TBMPReader>(*image.Reader) : nullptr;
}

int TFlashImage::MinVersion() const {
    constexpr int AlphaVersion = 3;
    constexpr int PlainVersion = 2;
    // Alpha needs a version 3 movie, because only then does the Lossless2 tag exist.
    return FHasAlpha ? AlphaVersion : PlainVersion;
}

void TFlashImage::Reset() {
    FIsJPEG = false;
    FWidth = 0;
    FHeight = 0;
    FFormat = 0;
    FColorCount = 0;
    FHasAlpha = false;
    FRowWidth = 0;
    Kind = TDataKind::None;
    Data.clear();
    // Frees the memory, not just the contents, of an earlier payload.
    Data.shrink_to_fit();
    Reader.reset();
}

void TFlashImage::LoadFromFile(const std::string& fileName) {
    // The extension alone decides the loader; the file's contents are not checked for it.
    const std::string ext = UpperExtension(fileName);
    if (ext == "JPG" || ext == "JPEG") {
        LoadJPEGFile(fileName);
    } else if (ext == "BMP") {
        auto reader = std::make_unique<TBMPReader>();
        reader->LoadFromFile(fileName);
        LoadBitmap(std::move(reader));
    } else {
        throw swf::ESWFError("Image format \"" + ext + "\" not supported!");
    }
    // The name is stored only after the load succeeds.
    FFileName = fileName;
}

void TFlashImage::LoadJPEGFile(const std::string& fileName) {
    // The header's 16-bit fields and the converter's own limit keep the size
    // within what a bitmap character can describe.
    TJPEGInfo info = ReadJPEGFileInfo(fileName, ConvertProgressive);
    Reset();
    FIsJPEG = true;
    FWidth = info.Width;
    FHeight = info.Height;
    // Recoded data, such as a converted progressive file, is kept in memory; otherwise the file
    // itself is copied when the tag is written.
    if (info.Recoded) {
        Kind = TDataKind::JPEGMemory;
        Data = std::move(*info.Recoded);
    } else {
        Kind = TDataKind::JPEGFile;
    }
}

void TFlashImage::LoadFromBitmapStream(std::span<const uint8_t> data, std::string_view source) {
    auto reader = std::make_unique<TBMPReader>();
    reader->LoadFromBuffer(data, source);
    LoadBitmap(std::move(reader));
}

void TFlashImage::LoadBitmap(std::unique_ptr<TBMPReader> reader) {
    TLosslessParams p = DeriveLosslessParams(*reader);
    // A 32-bit picture whose alpha bits are all zero is written as RGB24 with no alpha, instead of
    // as an invisible picture.
    if (p.Format == LosslessARGB32 && AlphaChannelEmpty(*reader)) {
        p.Format = LosslessRGB24;
        p.HasAlpha = false;
    }
    // Reset comes after the parameters are derived, so a rejected bitmap keeps the old image.
    Reset();
    FWidth = p.Width;
    FHeight = p.Height;
    FFormat = p.Format;
    FColorCount = p.ColorCount;
    FHasAlpha = p.HasAlpha;
    FRowWidth = p.RowWidth;
    Kind = TDataKind::Bitmap;
    Reader = std::move(reader);
}

void TFlashImage::LoadRawData(std::span<const uint8_t> data, bool isJPEG, uint32_t width,
                              uint32_t height, uint8_t format, uint16_t colorCount, bool hasAlpha) {
    const std::string what = isJPEG ? "JPEG data" : "Lossless bitmap data";
    if (width > MaxDimension || height > MaxDimension)
        throw swf::ESWFError(what + ": the picture size " + std::to_string(width) + " x " +
                                 std::to_string(height) + " exceeds the largest bitmap of " +
                                 std::to_string(MaxDimension) + " x " +
                                 std::to_string(MaxDimension) + " pixels",
                             swf::TErrorKind::Limit);
    if (!isJPEG) {
        // ARGB32 is checked as RGB24, because WriteLossless writes it under that format number.
        const uint8_t written = format == LosslessARGB32 ? LosslessRGB24 : format;
        if (!swf::LosslessFormatDefined(written, hasAlpha))
            throw swf::ESWFError(what + ": format " + std::to_string(format) +
                                 (hasAlpha ? " with alpha" : "") + " is not defined");
        // A colour table of 0 or more than 256 entries cannot be described by the tag's byte that
        // stores the size minus one.
        if (format == LosslessColorMapped && (colorCount == 0 || colorCount > MaxColorTableEntries))
            throw swf::ESWFError(what + ": " + std::to_string(colorCount) +
                                 " colour table entries, not 1 to " +
                                 std::to_string(MaxColorTableEntries));
    }
    // The bytes are copied before Reset, so the data span may point into this image's own Data.
    std::vector<uint8_t> bytes(data.begin(), data.end());
    Reset();
    FIsJPEG = isJPEG;
    FWidth = uint16_t(width);
    FHeight = uint16_t(height);
    if (isJPEG) {
        Kind = TDataKind::JPEGMemory;
    } else {
        FFormat = format;
        FColorCount = format == LosslessColorMapped ? colorCount : 0;
        FHasAlpha = hasAlpha;
        // Raw data is taken as already in tag layout, so the row width is the pixel width.
        FRowWidth = width;
        Kind = TDataKind::LosslessData;
    }
    Data = std::move(bytes);
}

const std::vector<uint8_t>& TFlashImage::LosslessData() {
    if (Kind == TDataKind::Bitmap) {
        assert(Reader && Reader->Loaded() && "a bitmap image holds its reader");
        // The conversion runs once; the Kind change makes later calls return the cached Data.
        Data = swf::ZlibCompress(BuildFromReader(*Reader, FColorCount, FHasAlpha));
        Kind = TDataKind::LosslessData;
        // The finished data replaces the pixels; nothing reads them again.
        Reader.reset();
    }
    assert(Kind == TDataKind::LosslessData && "lossless data of an image without it");
    return Data;
}

void TFlashImage::WriteJPEG(swf::TBitsEngine& be) {
    swf::TSWFDefineBitsJPEG2 tag;
    tag.CharacterId = CharacterId();
    // The lambda captures this, so the image must stay alive until the tag has been written.
    tag.OnDataWrite = [this](swf::TBitsEngine& out) {
        out.WriteBytes(JPEGPrefix);
        if (Kind == TDataKind::JPEGFile)
            CopyFile(FFileName, out);
        else
            out.WriteBytes(Data);
    };
    tag.WriteToStream(be);
}

void TFlashImage::WriteLossless(swf::TBitsEngine& be) {
    std::unique_ptr<swf::TSWFDefineBitsLossless> tag;
    if (FHasAlpha)
        tag = std::make_unique<swf::TSWFDefineBitsLossless2>();
    else
        tag = std::make_unique<swf::TSWFDefineBitsLossless>();
    tag->CharacterId = CharacterId();
    tag->BitmapFormat = FFormat == LosslessARGB32 ? LosslessRGB24 : FFormat;
    tag->BitmapWidth = FWidth;
    tag->BitmapHeight = FHeight;
    if (FFormat == LosslessColorMapped) {
        assert(FColorCount >= 1 && FColorCount <= MaxColorTableEntries &&
               "a colour-mapped bitmap has 1 to 256 colours");
        // The tag stores the table size minus one: 256 colours are written as 255.
        tag->BitmapColorTableSize = uint8_t(FColorCount - 1);
    }
    // An image that never received data is still written, empty.
    std::vector<uint8_t> empty;
    // An image that was never loaded gets a compressed empty payload instead of failing.
    if (Kind == TDataKind::None)
        empty = swf::ZlibCompress({});
    const std::vector<uint8_t>& data = Kind == TDataKind::None ? empty : LosslessData();
    // Captures data by reference; this is valid because the tag is written before data goes out of
    // scope.
    tag->OnDataWrite = [&data](swf::TBitsEngine& out) { out.WriteBytes(data); };
    tag->WriteToStream(be);
}

void TFlashImage::ReleasePayload() {
    // Swapping with an empty vector releases the capacity, not just the contents.
    std::vector<uint8_t>().swap(Data);
    Reader.reset();
}

void TFlashImage::WriteToStream(swf::TBitsEngine& be) {
    // The packed-payload object stays alive across the whole tag write, marked Coded for JPEG and
    // Deflated for lossless data.
    const swf::TPackedPayload packed(be.Target(), FIsJPEG ? swf::TPayloadKind::Coded
                                                          : swf::TPayloadKind::Deflated);
    if (FIsJPEG)
        WriteJPEG(be);
    else
        WriteLossless(be);
}

} // namespace flash
