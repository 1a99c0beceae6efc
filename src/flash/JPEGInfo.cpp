/*
 * Reads a JPEG's picture size from its frame header by walking the marker segments, finds where
 * the first scan's data starts and whether an end-of-image marker follows, and turns progressive
 * JPEGs into baseline ones through libjpeg. The marker helpers work on the raw bytes alone and
 * never call the codec. All codec work goes through RunCodec, which keeps every codec object in
 * one TCodecState and comes back through setjmp when the error manager or the progress monitor
 * jumps. IsProgressiveJPEG stops it after the header, while RecodeProgressiveJPEG lets it decode
 * every row into Pixels and encode them again into Output. ReadJPEGInfo tries the header scan
 * first and recodes only when no sequential frame size was found.
 */
#include "flash/JPEGInfo.h"

#include "swf/SWFError.h"
#include "swf/Streams.h"

#include <algorithm>
#include <cassert>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jerror.h>
#include <jpeglib.h>
#include <new>

namespace flash {

namespace {

constexpr uint8_t MarkerPrefix = 0xFF;
constexpr uint8_t SOI = 0xD8;
constexpr uint8_t TEM = 0x01;
constexpr uint8_t RST0 = 0xD0;
constexpr uint8_t RST7 = 0xD7;
constexpr uint8_t SOF0 = 0xC0;
constexpr uint8_t SOF1 = 0xC1;
constexpr uint8_t SOS = 0xDA;
constexpr uint8_t EOI = 0xD9;
constexpr size_t SegmentLengthSize = 2;
// Length and sample precision before the frame's height and width.
constexpr size_t FrameSkip = 3;
constexpr size_t FrameSizeFields = 4;

// The most bytes ReadJPEGFileInfo passes to swf::ReadWholeFile: 2^30, or 1 GiB.
constexpr size_t MaxJPEGFileBytes = size_t(1) << 30;
// Scans are few in real files; damaged ones can hold thousands, each costing
// a pass over the whole picture.
constexpr int MaxScans = 1000;
// The codec's own buffers (whole-picture coefficients for progressive data)
// are a small multiple of the pixel memory.
constexpr size_t CodecMemoryFactor = 4;
constexpr size_t CodecMemoryAllowance = 16 * 1024 * 1024;
constexpr size_t OutputChunk = 64 * 1024;

// Bytes 0x01 0x2C give 300; callers first check that both bytes lie inside data.
uint16_t Get16BE(std::span<const uint8_t> data, size_t offset) {
    assert(offset + 2 <= data.size() && "JPEG field read past the checked data");
    return static_cast<uint16_t>(data[offset] << 8 | data[offset + 1]);
}

// The codec reports errors through error_exit, which must not return: it
// jumps back to the one function that drives the codec, which holds no
// objects with destructors of its own.
struct TErrorManager {
    jpeg_error_mgr Base;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

// Keeps the formatted message for the exception RecodeProgressiveJPEG throws, then jumps to
// RunCodec's setjmp.
void ErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<TErrorManager*>(cinfo->err);
    cinfo->err->format_message(cinfo, err->Message);
    std::longjmp(err->Jump, 1);
}

// Damaged entropy data only draws warnings; the codec fills in what is missing.
void OutputMessage(j_common_ptr) {}

// input_scan_number counts the scans begun so far. Past MaxScans this writes its own message and
// jumps like ErrorExit, so a file with endless scans stops instead of costing a pass per scan.
void ProgressMonitor(j_common_ptr cinfo) {
    if (!cinfo->is_decompressor)
        return;
    auto* in = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (in->input_scan_number > MaxScans) {
        auto* err = reinterpret_cast<TErrorManager*>(cinfo->err);
        std::snprintf(err->Message, sizeof err->Message, "more than %d scans", MaxScans);
        std::longjmp(err->Jump, 1);
    }
}

// Collects the encoder's output in a vector.
struct TVectorDestination {
    jpeg_destination_mgr Base;
    std::vector<uint8_t>* Out;
    JOCTET Buffer[OutputChunk];
};

void InitDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<TVectorDestination*>(cinfo->dest);
    dest->Base.next_output_byte = dest->Buffer;
    dest->Base.free_in_buffer = OutputChunk;
}

// An allocation failure becomes a codec error outside the handler, so no
// exception passes through the codec's frames.
void Append(j_compress_ptr cinfo, size_t count) {
    auto* dest = reinterpret_cast<TVectorDestination*>(cinfo->dest);
    bool stored = true;
    try {
        dest->Out->insert(dest->Out->end(), dest->Buffer, dest->Buffer + count);
    } catch (const std::bad_alloc&) {
        stored = false;
    }
    if (!stored)
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
}

// Called when Buffer is full, so all OutputChunk bytes are appended; returning TRUE tells the
// codec the buffer is free again.
boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<TVectorDestination*>(cinfo->dest);
    Append(cinfo, OutputChunk);
    dest->Base.next_output_byte = dest->Buffer;
    dest->Base.free_in_buffer = OutputChunk;
    return TRUE;
}

// Flushes the used part: with 1000 bytes still free, 65536 − 1000 = 64536 bytes are appended.
void TermDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<TVectorDestination*>(cinfo->dest);
    Append(cinfo, OutputChunk - dest->Base.free_in_buffer);
}

// NotProgressive covers both sequential data and a header the codec cannot read; Failed arises
// only once decoding has begun.
enum class TRecodeResult { NotProgressive, Progressive, Recoded, TooLarge, Failed };

// Everything the codec touches lives here, outside the frame that calls
// setjmp, so its values are well defined after a jump.
struct TCodecState {
    std::span<const uint8_t> Input;
    bool HeaderOnly = false;
    size_t MaxPixelBytes = 0;

    TErrorManager Error{};
    jpeg_progress_mgr Progress{};
    jpeg_decompress_struct In{};
    jpeg_compress_struct Out{};
    TVectorDestination Dest{};
    bool InCreated = false;
    bool OutCreated = false;
    // Set once the header proved progressive; from then on a jump means Failed, not
    // NotProgressive.
    bool Decoding = false;

    std::vector<uint8_t> Pixels;
    std::vector<uint8_t> Output;
    uint32_t Width = 0;
    uint32_t Height = 0;

    TCodecState() = default;
    TCodecState(const TCodecState&) = delete;
    TCodecState& operator=(const TCodecState&) = delete;
    ~TCodecState() {
        if (OutCreated)
            jpeg_destroy_compress(&Out);
        if (InCreated)
            jpeg_destroy_decompress(&In);
    }
};

// Keeping both sides at or below 65535 lets them fit TRecodedJPEG's 16-bit fields and keeps the
// 64-bit product far from wrapping.
bool FitsPixelLimit(uint64_t width, uint64_t height, uint64_t components, size_t limit) {
    return width <= UINT16_MAX && height <= UINT16_MAX && width * height * components <= limit;
}

TRecodeResult RunCodec(TCodecState* s) {
    // A nonzero return means ErrorExit or ProgressMonitor jumped; Decoding separates an unreadable
    // header from a failure while decoding or encoding.
    if (setjmp(s->Error.Jump))
        return s->Decoding ? TRecodeResult::Failed : TRecodeResult::NotProgressive;

    s->In.err = jpeg_std_error(&s->Error.Base);
    s->Error.Base.error_exit = ErrorExit;
    s->Error.Base.output_message = OutputMessage;
    // Destroying a struct whose creation failed is harmless: it stays zeroed.
    s->InCreated = true;
    jpeg_create_decompress(&s->In);
    s->Progress.progress_monitor = ProgressMonitor;
    s->In.progress = &s->Progress;
    jpeg_mem_src(&s->In, s->Input.data(), static_cast<unsigned long>(s->Input.size()));
    if (jpeg_read_header(&s->In, TRUE) != JPEG_HEADER_OK || !s->In.progressive_mode)
        return TRecodeResult::NotProgressive;
    if (s->HeaderOnly)
        return TRecodeResult::Progressive;

    s->Decoding = true;
    s->Width = s->In.image_width;
    s->Height = s->In.image_height;
    // At least one component is counted, so a header claiming none cannot make the product 0 and
    // pass.
    if (!FitsPixelLimit(s->Width, s->Height, std::max(s->In.num_components, 1), s->MaxPixelBytes))
        return TRecodeResult::TooLarge;
    // With the default limit of 2^30 bytes this allows 4 × 2^30 + 16 MiB; the min keeps the value
    // within long.
    s->In.mem->max_memory_to_use = static_cast<long>(std::min<uint64_t>(
        uint64_t(s->MaxPixelBytes) * CodecMemoryFactor + CodecMemoryAllowance, LONG_MAX));
    jpeg_start_decompress(&s->In);
    const uint32_t width = s->In.output_width;
    const uint32_t height = s->In.output_height;
    const int components = s->In.output_components;
    // The output size and components are fixed only by jpeg_start_decompress and may differ from
    // the header's, so the limit is checked again on what Pixels will hold.
    if (!FitsPixelLimit(width, height, components, s->MaxPixelBytes))
        return TRecodeResult::TooLarge;
    const size_t rowBytes = size_t(width) * components;
    // Zero-filled so that rows the codec never delivers stay zero; a short read below ends the
    // loop, and those rows are still encoded.
    s->Pixels.assign(rowBytes * height, 0);
    while (s->In.output_scanline < height) {
        JSAMPROW row = s->Pixels.data() + size_t(s->In.output_scanline) * rowBytes;
        if (jpeg_read_scanlines(&s->In, &row, 1) != 1)
            break;
    }
    // Read before finishing so the encoder takes the samples in the colour space they were decoded
    // to.
    const J_COLOR_SPACE colorSpace = s->In.out_color_space;
    jpeg_finish_decompress(&s->In);
    s->Width = width;
    s->Height = height;

    // The shared error manager sends encoder errors, including allocation failures raised by
    // Append, to the setjmp above with Decoding set, giving Failed.
    s->Out.err = &s->Error.Base;
    s->OutCreated = true;
    jpeg_create_compress(&s->Out);
    s->Dest.Base.init_destination = InitDestination;
    s->Dest.Base.empty_output_buffer = EmptyOutputBuffer;
    s->Dest.Base.term_destination = TermDestination;
    s->Dest.Out = &s->Output;
    s->Out.dest = &s->Dest.Base;
    s->Out.image_width = width;
    s->Out.image_height = height;
    s->Out.input_components = components;
    s->Out.in_color_space = colorSpace;
    // jpeg_set_defaults reads in_color_space, so the image fields are set before it.
    jpeg_set_defaults(&s->Out);
    jpeg_set_quality(&s->Out, RecodeQuality, TRUE);
    jpeg_start_compress(&s->Out, TRUE);
    while (s->Out.next_scanline < height) {
        JSAMPROW row = s->Pixels.data() + size_t(s->Out.next_scanline) * rowBytes;
        jpeg_write_scanlines(&s->Out, &row, 1);
    }
    jpeg_finish_compress(&s->Out);
    return TRecodeResult::Recoded;
}

std::string SourceName(std::string_view source) {
    return source.empty() ? std::string("JPEG image")
                          : "JPEG image \"" + std::string(source) + "\"";
}

} // namespace

namespace {

// Walks the markers from the start of image on, calling visit(code, pos)
// with pos just after the marker's code, until visit returns true (then the
// position is returned) or the markers end or break.
template <class TVisit>
std::optional<size_t> WalkJPEGMarkers(std::span<const uint8_t> data, TVisit visit) {
    if (data.size() < 2 || data[0] != MarkerPrefix || data[1] != SOI)
        return std::nullopt;
    size_t pos = 2;
    // Stops at the first byte that is not a marker prefix, such as the start of entropy data after
    // an SOS the visitor passed over.
    while (pos < data.size() && data[pos] == MarkerPrefix) {
        while (pos < data.size() && data[pos] == MarkerPrefix)
            ++pos;
        if (pos >= data.size())
            break;
        const uint8_t code = data[pos++];
        if (visit(code, pos))
            return pos;
        if (code == TEM || (code >= RST0 && code <= RST7))
            continue;
        if (data.size() - pos < SegmentLengthSize)
            break;
        // The length counts its own two bytes; the scan moves on by at least
        // the marker itself whatever it says.
        pos += Get16BE(data, pos);
    }
    return std::nullopt;
}

} // namespace

TJPEGSize ScanJPEGHeader(std::span<const uint8_t> data) {
    const std::optional<size_t> frame =
        WalkJPEGMarkers(data, [](uint8_t code, size_t) { return code == SOF0 || code == SOF1; });
    // The frame header needs seven bytes after the code (length, precision, height, width); fewer
    // leave the size unfound.
    if (!frame || data.size() - *frame < FrameSkip + FrameSizeFields)
        return {};
    return {Get16BE(data, *frame + FrameSkip + 2), Get16BE(data, *frame + FrameSkip)};
}

std::optional<size_t> JPEGFirstScanOffset(std::span<const uint8_t> data) {
    const std::optional<size_t> scan =
        WalkJPEGMarkers(data, [](uint8_t code, size_t) { return code == SOS; });
    if (!scan || data.size() - *scan < SegmentLengthSize)
        return std::nullopt;
    // The SOS length counts its own two bytes: a header of length 12 at 100 puts the scan data at
    // 112.
    return *scan + Get16BE(data, *scan);
}

bool HoldsJPEGEnd(std::span<const uint8_t> scanData) {
    // memchr stops one byte short of the end, so a found prefix always has a byte after it;
    // otherwise ++at resumes just past the prefix. With 12 FF 00 FF D9, the FF at 1 is followed by
    // 00 and the FF at 3 by D9, giving true.
    for (size_t at = 0; at + 1 < scanData.size(); ++at) {
        const auto* prefix = static_cast<const uint8_t*>(
            std::memchr(scanData.data() + at, MarkerPrefix, scanData.size() - at - 1));
        if (!prefix)
            return false;
        at = size_t(prefix - scanData.data());
        if (scanData[at + 1] == EOI)
            return true;
    }
    return false;
}

bool IsProgressiveJPEG(std::span<const uint8_t> data) {
    // RunCodec returns right after the header, so MaxPixelBytes is never consulted.
    TCodecState state;
    state.Input = data;
    state.HeaderOnly = true;
    return RunCodec(&state) == TRecodeResult::Progressive;
}

std::optional<TRecodedJPEG> RecodeProgressiveJPEG(std::span<const uint8_t> data,
                                                  std::string_view source, size_t maxPixelBytes) {
    TCodecState state;
    state.Input = data;
    state.MaxPixelBytes = maxPixelBytes;
    switch (RunCodec(&state)) {
    case TRecodeResult::NotProgressive:
        return std::nullopt;
    case TRecodeResult::TooLarge:
        // Width and Height are the header's size or the output's size, depending on which check
        // refused the picture.
        throw swf::ESWFError(SourceName(source) + ": the picture size " +
                                 std::to_string(state.Width) + " x " +
                                 std::to_string(state.Height) + " is too large to convert (limit " +
                                 std::to_string(maxPixelBytes) + " bytes, at most 65535 x 65535)",
                             swf::TErrorKind::Limit);
    case TRecodeResult::Failed:
        throw swf::ESWFError(SourceName(source) + ": cannot convert the progressive picture (" +
                             state.Error.Message + ")");
    case TRecodeResult::Recoded:
        break;
    case TRecodeResult::Progressive:
        assert(false && "header-only run while recoding");
    }
    TRecodedJPEG result;
    // jpeg_finish_compress has flushed the last buffer, so Output is the whole baseline file.
    result.Data = std::move(state.Output);
    result.Width = static_cast<uint16_t>(state.Width);
    result.Height = static_cast<uint16_t>(state.Height);
    return result;
}

TJPEGInfo ReadJPEGInfo(std::span<const uint8_t> data, bool convertProgressive,
                       std::string_view source, size_t maxPixelBytes) {
    // Progressive files have no SOF0 or SOF1 frame, so their size is not Found() here, and that is
    // what leads to recoding.
    const TJPEGSize size = ScanJPEGHeader(data);
    TJPEGInfo info{size.Width, size.Height, std::nullopt};
    if (size.Found() || !convertProgressive)
        return info;
    // When the codec reads no progressive header either, info keeps the unfound size; this call
    // may throw swf::ESWFError.
    if (auto recoded = RecodeProgressiveJPEG(data, source, maxPixelBytes)) {
        info.Width = recoded->Width;
        info.Height = recoded->Height;
        info.Recoded = std::move(recoded->Data);
    }
    return info;
}

TJPEGInfo ReadJPEGFileInfo(const std::string& fileName, bool convertProgressive) {
    const std::vector<uint8_t> data = swf::ReadWholeFile(fileName, MaxJPEGFileBytes);
    return ReadJPEGInfo(data, convertProgressive, fileName);
}

} // namespace flash
