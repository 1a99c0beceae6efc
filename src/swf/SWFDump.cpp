/*
 * Turns a movie into JSON lines, handing each one to a callback as soon as it is built: first the
 * header, then one line per tag. DumpMovie works on a TSWFFile that is already read whole and
 * decodes each listed tag through ReadTagObject. DumpMovieFile works on the stored bytes through
 * TSWFBodyReader, so a CWS body is inflated as it is consumed. It reads each tag header with only
 * the bytes that header needs, and it reads a tag body into memory only when CreateTagObject
 * yields an object for that code; it skips the others. Both use DescribeHeader and DescribeTag, so
 * both give the same JSON shape.
 */
#include "SWFDump.h"

#include "JsonWriter.h"
#include "SWFError.h"
#include "SWFObject.h"
#include "SWFStream.h"
#include "SWFTagFactory.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace swf {

std::string DescribeHeader(const TSWFFile& file) {
    TJsonWriter out;
    // Version and FrameCount are widened to unsigned so that the one-byte version is written as a
    // number, not a character. FrameRate is 8.8 fixed point and is written as a float.
    out.BeginObject()
        .Field("signature", file.Signature)
        .Field("version", unsigned(file.Version))
        .Field("file_length", file.FileLength)
        .Key("frame_size")
        .BeginObject()
        .Field("xmin", file.FrameSize.Xmin)
        .Field("xmax", file.FrameSize.Xmax)
        .Field("ymin", file.FrameSize.Ymin)
        .Field("ymax", file.FrameSize.Ymax)
        .EndObject()
        .Field("frame_rate", Fixed8ToFloat(file.FrameRate))
        .Field("frame_count", unsigned(file.FrameCount))
        .EndObject();
    return out.Take();
}

namespace {

// object may be null, as it is for a tag that has no decoder; the line then carries only code,
// name and length.
std::string DescribeTag(const TRawTag& tag, const TSWFObject* object) {
    TJsonWriter out;
    out.BeginObject().Field("code", unsigned(tag.Code));
    std::string_view name = TagName(tag.Code);
    // A code that TagName gives no name for is written as JSON null.
    if (name.empty())
        out.Key("name").Null();
    else
        out.Field("name", name);
    out.Field("length", tag.Length);
    // The object adds its decoded fields inside the same JSON object, after length.
    if (object)
        object->Describe(out);
    out.EndObject();
    return out.Take();
}

// As many of the next count bytes as the body holds.
std::vector<uint8_t> ReadUpTo(TSWFBodyReader& body, size_t count) {
    // The vector starts at count bytes and is cut to what Read returned, so a short result means
    // the body ended first.
    std::vector<uint8_t> bytes(count);
    bytes.resize(body.Read(bytes));
    return bytes;
}

// Width of the Nbits field that opens a RECT; each of its four fields is Nbits wide.
constexpr int RectBitsField = 5;
constexpr int RectFields = 4;
constexpr size_t RateAndCountSize = 4;
// Tag header word: code in the upper ten bits and length in the lower six; all six set means a
// 32-bit length follows.
constexpr uint8_t ShortTagLength = 0x3F;
constexpr size_t LongTagLengthSize = 4;

// The frame rectangle (its first five bits give its size), rate and count.
TSWFFile ReadHeader(TSWFBodyReader& body) {
    TSWFFile header;
    header.Signature = body.Signature();
    header.Version = body.Version();
    header.FileLength = body.FileLength();
    std::vector<uint8_t> bytes = ReadUpTo(body, 1);
    if (!bytes.empty()) {
        // The top five bits of the first byte are Nbits.
        const int bits = bytes[0] >> (CHAR_BIT - RectBitsField);
        // Bits rounded up to whole bytes. For example, Nbits 15 gives 5 + 60 = 65 bits, and (65 +
        // 7) / 8 = 9 bytes.
        const size_t rectBytes =
            size_t(RectBitsField + RectFields * bits + CHAR_BIT - 1) / CHAR_BIT;
        // The rest of the rect plus the two-byte rate and two-byte count. With the 9-byte rect
        // above that is 8 + 4 = 12 bytes.
        std::vector<uint8_t> rest = ReadUpTo(body, rectBytes - 1 + RateAndCountSize);
        bytes.insert(bytes.end(), rest.begin(), rest.end());
    }
    // The base offset makes the reader's positions match the uncompressed file, where the body
    // starts right after the fixed header.
    TBitsReader reader(bytes, FixedHeaderSize);
    header.FrameSize = reader.ReadRect();
    header.FrameRate = reader.ReadWord();
    header.FrameCount = reader.ReadWord();
    return header;
}

} // namespace

void DumpMovie(const TSWFFile& file, const std::function<void(const std::string&)>& line) {
    line(DescribeHeader(file));
    // The unique_ptr from ReadTagObject lives until the end of the full expression, so the raw
    // pointer stays valid while DescribeTag runs.
    for (const TRawTag& tag : file.Tags)
        line(DescribeTag(tag, ReadTagObject(file, tag).get()));
}

void DumpMovieFile(std::span<const uint8_t> data,
                   const std::function<void(const std::string&)>& line, size_t maxTagLength) {
    TSWFBodyReader body(data);
    line(DescribeHeader(ReadHeader(body)));
    for (;;) {
        // Taken before the header is read so that the reader reports tag offsets where the tag
        // header starts.
        const uint64_t headerOffset = body.Offset();
        std::vector<uint8_t> bytes = ReadUpTo(body, sizeof(uint16_t));
        if (bytes.empty())
            break;
        // The header word is little-endian, so its six length bits sit in the first byte. A body
        // that ends after one byte skips this step and passes one byte to ReadTagHeader.
        if (bytes.size() == sizeof(uint16_t) && (bytes[0] & ShortTagLength) == ShortTagLength) {
            std::vector<uint8_t> length = ReadUpTo(body, LongTagLengthSize);
            bytes.insert(bytes.end(), length.begin(), length.end());
        }
        // Reader positions count from the tag header's file offset.
        TBitsReader reader(bytes, size_t(headerOffset));
        TTagHeader header;
        try {
            header = ReadTagHeader(reader);
        } catch (const ESWFError& e) {
            throw e.Within("Damaged tag header");
        }
        // Bytes that the header's file length still counts after this tag header; min keeps the
        // subtraction from wrapping.
        const uint64_t left =
            body.FileLength() - std::min<uint64_t>(body.Offset(), body.FileLength());
        // Refused before any of the body is read or allocated.
        if (header.Length > left)
            throw ESWFError(TagBeyondEnd(header, left));
        const TRawTag tag{header.Code, header.Length, header.HeaderOffset, header.BodyOffset};
        std::unique_ptr<TSWFObject> object;
        // CreateTagObject is only tested here for whether it yields something; the object itself
        // comes from ReadTagObject below.
        if (CreateTagObject(tag.Code, body.Version())) {
            // Checked before ReadUpTo allocates tag.Length bytes, so the limit caps the memory one
            // tag can take.
            if (tag.Length > maxTagLength)
                throw ESWFError("Tag " + std::string(TagName(tag.Code)) + " at offset " +
                                std::to_string(tag.HeaderOffset) + ": its " +
                                std::to_string(tag.Length) + " bytes exceed the limit of " +
                                std::to_string(maxTagLength) + " for one tag");
            // A short result means the inflated or stored body ended inside the tag.
            const std::vector<uint8_t> tagBody = ReadUpTo(body, tag.Length);
            if (tagBody.size() < tag.Length)
                throw ESWFError(TagBeyondEnd(header, tagBody.size()));
            object = ReadTagObject(body.Version(), tag, tagBody);
        } else if (const uint64_t skipped = body.Skip(tag.Length); skipped < tag.Length) {
            throw ESWFError(TagBeyondEnd(header, skipped));
        }
        line(DescribeTag(tag, object.get()));
        // The End tag stops the dump even when the file's declared length counts bytes after it.
        if (tag.Code == uint16_t(TTagCode::End))
            break;
    }
}

} // namespace swf
