/*
 * Decodes the four-byte MPEG audio frame header into its fields and derives bitrate, sample rate,
 * samples per frame and frame length from the standard tables. TMPEGaudio measures any leading
 * ID3v2 tag first, because its frame search and FirstFramePos count from the tag's end. It then
 * looks for a header confirmed by a second one a frame later, reads a Xing or VBRI header inside
 * that first frame, and derives frame count and duration from one or the other. ScanMPEGFrames
 * separately follows one stream frame by frame through windows read from the input and returns
 * every frame's offset.
 */
#include "MPEGaudio.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <limits>
#include <string>

namespace flash {

namespace {

constexpr uint8_t SyncByte = 0xFF;
constexpr uint8_t SyncMask = 0xE0;
constexpr uint8_t ReservedVersion = 1;
constexpr uint8_t ReservedLayer = 0;
constexpr uint8_t FreeBitrate = 0;
constexpr uint8_t BadBitrate = 15;
constexpr uint8_t ReservedSampleRate = 3;
constexpr uint8_t ReservedEmphasis = 2;

constexpr size_t BitrateCount = 16;
using TBitrateRow = std::array<uint16_t, BitrateCount>;
// kbit/s by bitrate index, ISO/IEC 11172-3 and 13818-3.
constexpr TBitrateRow MPEG1Layer1 = {0,   32,  64,  96,  128, 160, 192, 224,
                                     256, 288, 320, 352, 384, 416, 448, 0};
constexpr TBitrateRow MPEG1Layer2 = {0,   32,  48,  56,  64,  80,  96,  112,
                                     128, 160, 192, 224, 256, 320, 384, 0};
constexpr TBitrateRow MPEG1Layer3 = {0,   32,  40,  48,  56,  64,  80,  96,
                                     112, 128, 160, 192, 224, 256, 320, 0};
constexpr TBitrateRow MPEG2Layer1 = {0,   32,  48,  56,  64,  80,  96,  112,
                                     128, 144, 160, 176, 192, 224, 256, 0};
constexpr TBitrateRow MPEG2Layer23 = {0,  8,  16, 24,  32,  40,  48,  56,
                                      64, 80, 96, 112, 128, 144, 160, 0};

constexpr std::array<uint32_t, 3> MPEG1Rates = {44100, 48000, 32000};
constexpr std::array<uint32_t, 3> MPEG2Rates = {22050, 24000, 16000};
constexpr std::array<uint32_t, 3> MPEG25Rates = {11025, 12000, 8000};

constexpr uint32_t Layer1Samples = 384;
constexpr uint32_t Layer2Samples = 1152;
constexpr uint32_t Layer3Samples = 1152;
constexpr uint32_t Layer3LowRateSamples = 576;
constexpr uint32_t Layer1PaddingBytes = 4;
constexpr uint32_t BitsPerByte = 8;
constexpr uint32_t BitsPerKilobit = 1000;

constexpr size_t ID3HeaderSize = 10;
constexpr size_t ID3MagicSize = 3;
// Four size bytes of seven bits each end the header.
constexpr size_t ID3SizeAt = 6;
constexpr uint64_t ID3SizeByteScale = 128;
// One read window of the frame search and the positions tried in it.
constexpr size_t SearchBytes = 3458;
constexpr size_t SearchPositions = 1730;

// Offsets of a Xing or VBRI header in the first frame.
constexpr uint64_t VBROffsetMPEG1 = 36;
constexpr uint64_t VBROffsetMPEG1Mono = 21;
constexpr uint64_t VBROffsetMPEG2 = 21;
constexpr uint64_t VBROffsetMPEG2Mono = 13;
constexpr size_t VBRHeaderBytes = 18;
constexpr size_t VBRTagSize = 4;
constexpr uint32_t XingFramesFlag = 1;
constexpr uint32_t XingBytesFlag = 2;
constexpr size_t VBRIBytesAt = 10;
constexpr size_t VBRIFramesAt = 14;

// Frames are read in windows of this size while walking a stream.
constexpr size_t ScanWindow = 64 * 1024;

// Bytes 00 00 03 E8 give 1000.
uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

} // namespace

// Byte 1 holds the last sync bits, the version in bits 4-3 and the layer in bits 2-1; byte 2 has
// the bitrate index on top and the rate index in bits 3-2. FF FB 90 64 reads as MPEG1, Layer3,
// bitrate index 9, rate index 0 and emphasis 0, so it is valid.
bool TMPEGHeader::IsValid(const uint8_t* bytes) {
    if (bytes[0] != SyncByte || (bytes[1] & SyncMask) != SyncMask)
        return false;
    const uint8_t version = (bytes[1] >> 3) & 3;
    const uint8_t layer = (bytes[1] >> 1) & 3;
    const uint8_t bitrate = bytes[2] >> 4;
    const uint8_t rate = (bytes[2] >> 2) & 3;
    const uint8_t emphasis = bytes[3] & 3;
    return version != ReservedVersion && layer != ReservedLayer && bitrate != FreeBitrate &&
           bitrate != BadBitrate && rate != ReservedSampleRate && emphasis != ReservedEmphasis;
}

TMPEGHeader TMPEGHeader::Parse(const uint8_t* bytes) {
    TMPEGHeader h;
    h.Version = (bytes[1] >> 3) & 3;
    h.Layer = (bytes[1] >> 1) & 3;
    h.Protection = (bytes[1] & 1) != 0;
    h.BitrateIndex = bytes[2] >> 4;
    h.SampleRateIndex = (bytes[2] >> 2) & 3;
    h.Padding = ((bytes[2] >> 1) & 1) != 0;
    h.Private = (bytes[2] & 1) != 0;
    h.ChannelMode = bytes[3] >> 6;
    h.ModeExtension = (bytes[3] >> 4) & 3;
    h.Copyright = ((bytes[3] >> 3) & 1) != 0;
    h.Original = ((bytes[3] >> 2) & 1) != 0;
    h.Emphasis = bytes[3] & 3;
    return h;
}

// MPEG2 and MPEG2.5 share the non-MPEG1 tables, and a reserved layer gives 0; MPEG1 Layer3 index 9
// reads 128.
uint32_t TMPEGHeader::Bitrate() const {
    assert(BitrateIndex < BitrateCount && "bitrate index has four bits");
    if (Version == MPEG1) {
        switch (Layer) {
        case Layer1:
            return MPEG1Layer1[BitrateIndex];
        case Layer2:
            return MPEG1Layer2[BitrateIndex];
        case Layer3:
            return MPEG1Layer3[BitrateIndex];
        default:
            return 0;
        }
    }
    if (Layer == Layer1)
        return MPEG2Layer1[BitrateIndex];
    if (Layer == Layer2 || Layer == Layer3)
        return MPEG2Layer23[BitrateIndex];
    return 0;
}

uint32_t TMPEGHeader::SampleRate() const {
    if (SampleRateIndex >= MPEG1Rates.size())
        return 0;
    switch (Version) {
    case MPEG1:
        return MPEG1Rates[SampleRateIndex];
    case MPEG2:
        return MPEG2Rates[SampleRateIndex];
    case MPEG25:
        return MPEG25Rates[SampleRateIndex];
    default:
        return 0;
    }
}

uint32_t TMPEGHeader::SamplesPerFrame() const {
    switch (Layer) {
    case Layer1:
        return Layer1Samples;
    case Layer2:
        return Layer2Samples;
    case Layer3:
        return Version == MPEG1 ? Layer3Samples : Layer3LowRateSamples;
    default:
        return 0;
    }
}

// Bytes are samples × kbit/s × 1000 / 8 / rate, truncated, plus padding: MPEG1 Layer3 at 128
// kbit/s and 44100 Hz gives 147456000 bits, then 18432000 / 44100 = 417, and 418 when padded.
uint32_t TMPEGHeader::FrameLength() const {
    const uint64_t rate = SampleRate();
    if (rate == 0)
        return 0;
    const uint64_t bits = uint64_t(SamplesPerFrame()) * Bitrate() * BitsPerKilobit;
    const uint32_t padding = !Padding ? 0 : Layer == Layer1 ? Layer1PaddingBytes : 1;
    return uint32_t(bits / BitsPerByte / rate) + padding;
}

TID3v2::TID3v2(TAudioInput& input) {
    const std::vector<uint8_t> head = input.Read(0, ID3HeaderSize);
    if (head.size() < ID3HeaderSize || std::memcmp(head.data(), "ID3", ID3MagicSize) != 0)
        return;
    uint64_t size = 0;
    // Bytes 00 00 02 01 give 2 × 128 + 1 = 257, and the ten header bytes bring the tag to 267.
    for (size_t i = ID3SizeAt; i < ID3HeaderSize; ++i)
        size = size * ID3SizeByteScale + head[i];
    size += ID3HeaderSize;
    // An oversized claim leaves Size at 0, which also keeps FileSize − ID3v2Size from wrapping in
    // TMPEGaudio.
    if (size <= input.Size())
        Size = size;
}

TMPEGaudio::TMPEGaudio(TAudioInput& input) {
    FileSize = input.Size();
    ID3v2Size = TID3v2(input).Size;
    bool complete = false;
    // The middle of the audio is searched only when the first window came back full; a short
    // window already ran to the end of what the input returned.
    if (!SearchFrame(input, 0, complete) && complete)
        SearchFrame(input, (FileSize - ID3v2Size) / 2, complete);
    if (!FrameFound)
        return;
    ReadVBRHeader(input);
    const uint64_t audioBytes = FileSize - ID3v2Size - FirstFramePos;
    const uint32_t rate = Header.SampleRate();
    if (VBRFound) {
        FrameCount = VBRFrames;
        // 1000 frames of 1152 samples at 44100 Hz last 1000 × 1152 / 44100 ≈ 26.1 s.
        Duration = double(VBRFrames) * Header.SamplesPerFrame() / rate;
        return;
    }
    // Constant bitrate is assumed: 4000000 audio bytes in 418-byte frames give 9569 frames, and at
    // 128 kbit/s 4000000 × 8 / 128 / 1000 = 250 s. IsValid already ruled out zero bitrates and
    // rates.
    FrameCount = audioBytes / FrameLength;
    Duration = double(audioBytes) * BitsPerByte / Header.Bitrate() / BitsPerKilobit;
}

// Searches the window at offset (counted from the end of the tag) for a valid
// header followed by another one a frame length later.
bool TMPEGaudio::SearchFrame(TAudioInput& input, uint64_t offset, bool& complete) {
    const std::vector<uint8_t> bytes = input.Read(ID3v2Size + offset, SearchBytes);
    complete = bytes.size() == SearchBytes;
    for (size_t i = 0; i < SearchPositions && i + TMPEGHeader::Size <= bytes.size(); ++i) {
        if (!TMPEGHeader::IsValid(&bytes[i]))
            continue;
        const TMPEGHeader header = TMPEGHeader::Parse(&bytes[i]);
        // IsValid excludes the free and bad bitrates and the reserved rate, so the length is
        // positive and next lies past i; a successor outside the window skips this candidate.
        const size_t next = i + header.FrameLength();
        if (next + TMPEGHeader::Size > bytes.size() || !TMPEGHeader::IsValid(&bytes[next]))
            continue;
        FrameFound = true;
        FirstFramePos = offset + i;
        FrameLength = header.FrameLength();
        Header = header;
        return true;
    }
    return false;
}

void TMPEGaudio::ReadVBRHeader(TAudioInput& input) {
    uint64_t at = 0;
    if (Header.Version == TMPEGHeader::MPEG1)
        at = Header.IsMono() ? VBROffsetMPEG1Mono : VBROffsetMPEG1;
    else
        at = Header.IsMono() ? VBROffsetMPEG2Mono : VBROffsetMPEG2;
    const std::vector<uint8_t> vbr = input.Read(FirstFrameOffset() + at, VBRHeaderBytes);
    if (vbr.size() < VBRHeaderBytes)
        return;
    if (std::memcmp(vbr.data(), "Xing", VBRTagSize) == 0) {
        // The flags say which of the fields follow, in order.
        const uint32_t flags = BigEndian32(&vbr[VBRTagSize]);
        // Xing puts the flags at 4, then the frame count at 8 if flag 1 is set and the byte count
        // next if flag 2 is set; with both, the fields end at 16, inside the 18 bytes read.
        size_t field = 2 * VBRTagSize;
        if (flags & XingFramesFlag) {
            VBRFrames = BigEndian32(&vbr[field]);
            field += VBRTagSize;
        }
        if (flags & XingBytesFlag)
            VBRBytes = BigEndian32(&vbr[field]);
    } else if (std::memcmp(vbr.data(), "VBRI", VBRTagSize) == 0) {
        // VBRI uses fixed positions: bytes at 10 and frames at 14, which ends exactly at the 18
        // bytes read.
        VBRBytes = BigEndian32(&vbr[VBRIBytesAt]);
        VBRFrames = BigEndian32(&vbr[VBRIFramesAt]);
    }
    VBRFound = VBRFrames > 0;
}

std::vector<uint32_t> ScanMPEGFrames(TAudioInput& input, uint64_t start, const TMPEGHeader& first,
                                     size_t maxFrames) {
    const uint64_t size = input.Size();
    // Offsets are stored as uint32_t, so larger input is refused rather than truncated.
    if (size > std::numeric_limits<uint32_t>::max())
        input.Fail("the MPEG audio data is larger than 4 GiB");
    std::vector<uint32_t> offsets;
    std::vector<uint8_t> window;
    uint64_t windowStart = 0;
    uint64_t pos = start;
    while (pos + TMPEGHeader::Size <= size) {
        // A new window opens at pos whenever the next header is not wholly inside the current one,
        // so a header cut by the window's end is read again from its start.
        if (pos < windowStart || pos + TMPEGHeader::Size > windowStart + window.size()) {
            windowStart = pos;
            window = input.Read(pos, ScanWindow);
            if (window.size() < TMPEGHeader::Size)
                break;
        }
        const uint8_t* bytes = &window[pos - windowStart];
        if (!TMPEGHeader::IsValid(bytes))
            break;
        const TMPEGHeader header = TMPEGHeader::Parse(bytes);
        const uint32_t length = header.FrameLength();
        // The length is positive because IsValid passed, so pos always advances; a frame running
        // past the input's end is left out.
        if (!header.SameStream(first) || pos + length > size)
            break;
        // Up to maxFrames frames are accepted; finding one more fails the scan.
        if (offsets.size() == maxFrames)
            input.Fail("holds more than " + std::to_string(maxFrames) + " MPEG audio frames");
        offsets.push_back(uint32_t(pos));
        pos += length;
    }
    // The end of the last frame closes the list: three 418-byte frames from 0 give 0, 418, 836,
    // 1254, and no frames give an empty vector.
    if (!offsets.empty())
        offsets.push_back(uint32_t(pos));
    return offsets;
}

} // namespace flash
