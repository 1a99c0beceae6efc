/*
 * Reads SWF movies. It checks the eight-byte fixed header, then gets the body bytes either by
 * copying from a plain FWS file or by running a CWS file through zlib. TSWFBodyReader limits every
 * read to the header's declared file length and, for CWS, refuses a stream that still has bytes
 * after that length. ReadSWFFile pulls the body through this reader in chunks into one buffer,
 * then walks the tag headers with TBitsReader to build the tag directory, stopping at End or at
 * the end of the data. Offsets in messages are positions in the uncompressed file.
 */
#include "SWFFile.h"

#include "BitsReader.h"
#include "SWFError.h"
#include "SWFObject.h"
#include "SWFStream.h"
#include "Streams.h"

#include <algorithm>
#include <vector>
#include <zlib.h>

namespace swf {

namespace {

// Bytes read or passed over at a time: large enough for zlib to run at speed,
// small beside any limit.
constexpr size_t ReadChunk = 256 * 1024;
constexpr size_t SkipChunk = 64 * 1024;

} // namespace

// Owns one zlib stream over the stored bytes after the fixed header. Ended records Z_STREAM_END,
// so later calls produce nothing.
struct TSWFBodyReader::TInflater {
    explicit TInflater(std::span<const uint8_t> input) {
        if (inflateInit(&Z) != Z_OK)
            throw ESWFError("Cannot start the decompressor");
        Z.next_in = const_cast<Bytef*>(input.data());
        // The input size is clamped to what avail_in can hold.
        Z.avail_in = uInt(std::min<size_t>(input.size(), UINT32_MAX));
    }
    // inflateEnd frees the zlib state. Copying is deleted because two copies would end the same
    // stream twice.
    ~TInflater() { inflateEnd(&Z); }
    TInflater(const TInflater&) = delete;
    TInflater& operator=(const TInflater&) = delete;

    // Up to count bytes; fewer only where the stream ends.
    size_t Inflate(uint8_t* out, size_t count) {
        size_t done = 0;
        while (done < count && !Ended) {
            // Each pass points zlib at the unfilled rest of out. done grows by the output room
            // that zlib used, so if count is 10 and zlib writes 4, the next pass offers the last
            // 6.
            Z.next_out = out + done;
            Z.avail_out = uInt(std::min<size_t>(count - done, UINT32_MAX));
            const uInt room = Z.avail_out;
            const int rc = inflate(&Z, Z_NO_FLUSH);
            done += room - Z.avail_out;
            if (rc == Z_STREAM_END) {
                Ended = true;
            } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
                throw ESWFError("The compressed movie body does not inflate (" +
                                std::string(Z.msg ? Z.msg : "invalid data") + ") at offset " +
                                std::to_string(FixedHeaderSize + Z.total_in));
            } else if (rc == Z_BUF_ERROR && Z.avail_in == 0) {
                throw ESWFError("The compressed movie body is truncated after " +
                                std::to_string(Z.total_out) + " bytes");
            }
        }
        return done;
    }

    z_stream Z{};
    bool Ended = false;
};

// Bytes 0 to 2 are the signature, byte 3 the version, and bytes 4 to 7 the file length, low byte
// first. For example, 0x10 0x02 0x00 0x00 gives 528.
TFixedHeader ReadFixedHeader(std::span<const uint8_t> head) {
    if (head.size() < FixedHeaderSize)
        throw ESWFError("Not an SWF movie: " + std::to_string(head.size()) +
                        " bytes are too few for a header");
    TFixedHeader header;
    header.Signature.assign(reinterpret_cast<const char*>(head.data()), 3);
    if (header.Signature != "FWS" && header.Signature != "CWS")
        throw ESWFError("Not an SWF movie: unknown signature at offset 0");
    header.Version = head[3];
    header.FileLength = uint32_t(head[4]) | uint32_t(head[5]) << 8 | uint32_t(head[6]) << 16 |
                        uint32_t(head[7]) << 24;
    // With this check the declared body length, FileLength minus the header, can never be
    // negative.
    if (header.FileLength < FixedHeaderSize)
        throw ESWFError("The header's file length " + std::to_string(header.FileLength) +
                        " is shorter than the header at offset 4");
    return header;
}

TSWFBodyReader::TSWFBodyReader(std::span<const uint8_t> data) : Data(data) {
    const TFixedHeader header = ReadFixedHeader(data);
    FSignature = header.Signature;
    FVersion = header.Version;
    FFileLength = header.FileLength;
    // Offsets count in the uncompressed file with the header included, so the first body byte is
    // at FixedHeaderSize.
    FOffset = FixedHeaderSize;
    if (FSignature == "CWS")
        Inflater = std::make_unique<TInflater>(data.subspan(FixedHeaderSize));
}

TSWFBodyReader::~TSWFBodyReader() = default;

// A plain file is copied from Data at FOffset, since its stored and uncompressed offsets are the
// same. A compressed one ignores FOffset, because the inflater keeps its own position.
size_t TSWFBodyReader::Produce(uint8_t* out, size_t count) {
    if (Inflater)
        return Inflater->Inflate(out, count);
    // A plain file shorter than its header says is read as far as it goes.
    const size_t available = FOffset < Data.size() ? size_t(Data.size() - FOffset) : 0;
    const size_t n = std::min(count, available);
    std::copy_n(Data.data() + FOffset, n, out);
    return n;
}

size_t TSWFBodyReader::Read(std::span<uint8_t> out) {
    // What the declared length still counts. For example, FileLength 100, FOffset 90 and a 32-byte
    // out give wanted 10.
    const uint64_t left = FFileLength - std::min<uint64_t>(FOffset, FFileLength);
    const size_t wanted = size_t(std::min<uint64_t>(out.size(), left));
    const size_t n = Produce(out.data(), wanted);
    FOffset += n;
    // The probe runs only on the read that lands exactly on the declared end. Reads after that
    // have wanted 0, so the probe runs once.
    if (n == wanted && wanted == left && wanted > 0)
        RefuseOverlongBody();
    return n;
}

uint64_t TSWFBodyReader::Skip(uint64_t count) {
    // The scratch buffer is at most SkipChunk bytes, so passing over a large tag holds no more
    // than that at once.
    std::vector<uint8_t> scratch(size_t(std::min<uint64_t>(count, SkipChunk)));
    uint64_t skipped = 0;
    while (skipped < count) {
        const size_t n = Read(
            std::span(scratch).first(size_t(std::min<uint64_t>(count - skipped, scratch.size()))));
        skipped += n;
        // A read shorter than asked for, with bytes still owed, means the body ended. The caller
        // sees this as a return below count.
        if (n < scratch.size() && skipped < count)
            break;
    }
    return skipped;
}

// A plain file may hold more than its header counts (it is ignored); a
// compressed body that does is damaged or hostile.
void TSWFBodyReader::RefuseOverlongBody() {
    // For a plain file, stored bytes past the declared length are never produced, because Read
    // caps at FileLength.
    if (!Inflater)
        return;
    uint8_t beyond = 0;
    // The probed byte is thrown away; it lies beyond the declared end, so no later read needs it.
    if (Inflater->Inflate(&beyond, 1) > 0)
        throw ESWFError("The inflated movie body exceeds the header's file length of " +
                        std::to_string(FFileLength) + " bytes");
}

TSWFFile ReadSWFFile(std::span<const uint8_t> data, uint64_t maxLength) {
    TSWFBodyReader body(data);
    // Checked right after the constructor, which only sets up zlib, so nothing has been inflated
    // yet.
    if (body.FileLength() > maxLength)
        throw ESWFError("The header's file length " + std::to_string(body.FileLength()) +
                        " exceeds the limit of " + std::to_string(maxLength));
    TSWFFile file;
    file.Signature = body.Signature();
    file.Version = body.Version();
    file.FileLength = body.FileLength();
    // Room for the declared length where the stored bytes can give it, so a
    // large body is never copied on the way; a header that claims more than
    // that gets room as the stream really fills it.
    const uint64_t stored = data.size() - FixedHeaderSize;
    const uint64_t possible = body.Signature() == "CWS" ? stored * MaxDeflateRatio : stored;
    file.Bytes.reserve(size_t(std::min<uint64_t>(FixedHeaderSize + possible, body.FileLength())));
    file.Bytes.assign(data.begin(), data.begin() + FixedHeaderSize);
    // Each pass grows Bytes by up to ReadChunk, reads into the new room and trims it to what
    // arrived. When the declared end is reached exactly, the next pass asks for 0 and gets 0,
    // which also stops the loop.
    for (;;) {
        const size_t old = file.Bytes.size();
        const size_t wanted = size_t(std::min<uint64_t>(ReadChunk, body.FileLength() - old));
        file.Bytes.resize(old + wanted);
        const size_t n = body.Read(std::span(file.Bytes).subspan(old));
        file.Bytes.resize(old + n);
        if (n < wanted || n == 0)
            break;
    }

    // The reader covers the body only, with base offset FixedHeaderSize, so its positions are file
    // offsets.
    TBitsReader reader(std::span(file.Bytes).subspan(FixedHeaderSize), FixedHeaderSize);
    file.FrameSize = reader.ReadRect();
    file.FrameRate = reader.ReadWord();
    file.FrameCount = reader.ReadWord();

    while (!reader.AtEnd()) {
        TTagHeader header;
        try {
            header = ReadTagHeader(reader);
        } catch (const ESWFError& e) {
            throw e.Within("Damaged tag header");
        }
        // Checked against the bytes really read, not the declared length, so a short plain file is
        // caught here.
        if (header.Length > reader.Remaining())
            throw ESWFError(TagBeyondEnd(header, reader.Remaining()));
        file.Tags.push_back({header.Code, header.Length, header.HeaderOffset, header.BodyOffset});
        // Moves the reader past the body; the directory keeps only offsets, and the bytes stay in
        // file.Bytes.
        reader.ReadBytes(header.Length);
        // Tags after End are not listed.
        if (header.Code == uint16_t(TTagCode::End))
            break;
    }
    return file;
}

std::string TagBeyondEnd(const TTagHeader& header, uint64_t remaining) {
    std::string_view name = TagName(header.Code);
    // A code with no name shows as "?".
    return "Tag " + std::string(name.empty() ? "?" : name) + " (code " +
           std::to_string(header.Code) + ") at offset " + std::to_string(header.HeaderOffset) +
           " claims " + std::to_string(header.Length) + " bytes, but only " +
           std::to_string(remaining) + " remain";
}

TSWFFile ReadSWFFileFrom(const std::string& fileName) {
    std::vector<uint8_t> data = ReadWholeFile(fileName);
    try {
        return ReadSWFFile(data);
    } catch (const ESWFError& e) {
        // Errors from reading or parsing get the quoted file name as a prefix and keep their kind.
        throw e.Within("\"" + fileName + "\"");
    }
}

} // namespace swf
