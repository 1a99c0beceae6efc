#include "SWFFile.h"

#include "BitsReader.h"
#include "SWFError.h"
#include "SWFObject.h"
#include "SWFStream.h"
#include "Streams.h"

#include <zlib.h>

namespace swf {

namespace {

// Inflates the compressed part of a CWS file. The result may not exceed
// limit bytes, so a hostile header cannot make us allocate more than the
// stream really holds.
std::vector<uint8_t> Inflate(std::span<const uint8_t> input, size_t limit) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw ESWFError("Cannot start the decompressor");
    std::vector<uint8_t> out;
    constexpr size_t Chunk = 256 * 1024;
    z.next_in = const_cast<Bytef*>(input.data());
    z.avail_in = uInt(std::min<size_t>(input.size(), UINT32_MAX));
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        size_t old = out.size();
        size_t grow = std::min(Chunk, limit + 1 - old);
        out.resize(old + grow);
        z.next_out = out.data() + old;
        z.avail_out = uInt(grow);
        rc = inflate(&z, Z_NO_FLUSH);
        out.resize(old + grow - z.avail_out);
        if (rc == Z_STREAM_END)
            break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            std::string message = z.msg ? z.msg : "invalid data";
            inflateEnd(&z);
            throw ESWFError("The compressed movie body does not inflate (" + message +
                            ") at offset " + std::to_string(FixedHeaderSize + z.total_in));
        }
        if (out.size() > limit) {
            inflateEnd(&z);
            throw ESWFError("The inflated movie body exceeds the header's file length of " +
                            std::to_string(limit + FixedHeaderSize) + " bytes");
        }
        if (rc == Z_BUF_ERROR && z.avail_in == 0) {
            inflateEnd(&z);
            throw ESWFError("The compressed movie body is truncated after " +
                            std::to_string(out.size()) + " bytes");
        }
    }
    inflateEnd(&z);
    return out;
}

} // namespace

TSWFFile ReadSWFFile(std::span<const uint8_t> data) {
    TSWFFile file;
    if (data.size() < FixedHeaderSize)
        throw ESWFError("Not an SWF movie: " + std::to_string(data.size()) +
                        " bytes are too few for a header");
    file.Signature.assign(reinterpret_cast<const char*>(data.data()), 3);
    if (file.Signature != "FWS" && file.Signature != "CWS")
        throw ESWFError("Not an SWF movie: unknown signature at offset 0");
    file.Version = data[3];
    file.FileLength = uint32_t(data[4]) | uint32_t(data[5]) << 8 | uint32_t(data[6]) << 16 |
                      uint32_t(data[7]) << 24;
    if (file.FileLength < FixedHeaderSize)
        throw ESWFError("The header's file length " + std::to_string(file.FileLength) +
                        " is shorter than the header at offset 4");

    if (file.Signature == "CWS") {
        std::vector<uint8_t> body =
            Inflate(data.subspan(FixedHeaderSize), file.FileLength - FixedHeaderSize);
        file.Bytes.reserve(FixedHeaderSize + body.size());
        file.Bytes.assign(data.begin(), data.begin() + FixedHeaderSize);
        file.Bytes.insert(file.Bytes.end(), body.begin(), body.end());
    } else {
        file.Bytes.assign(data.begin(), data.end());
    }
    // A file longer than its header says keeps only what the header counts;
    // a shorter one is read as far as it goes.
    if (file.Bytes.size() > file.FileLength)
        file.Bytes.resize(file.FileLength);

    TBitsReader reader(std::span(file.Bytes).subspan(FixedHeaderSize), FixedHeaderSize);
    file.FrameSize = reader.ReadRect();
    file.FrameRate = reader.ReadWord();
    file.FrameCount = reader.ReadWord();

    while (!reader.AtEnd()) {
        TTagHeader header;
        try {
            header = ReadTagHeader(reader);
        } catch (const ESWFError& e) {
            throw ESWFError(std::string("Damaged tag header: ") + e.what());
        }
        std::string_view name = TagName(header.Code);
        if (header.Length > reader.Remaining())
            throw ESWFError("Tag " + std::string(name.empty() ? "?" : name) + " (code " +
                            std::to_string(header.Code) + ") at offset " +
                            std::to_string(header.HeaderOffset) + " claims " +
                            std::to_string(header.Length) + " bytes, but only " +
                            std::to_string(reader.Remaining()) + " remain");
        file.Tags.push_back({header.Code, header.Length, header.HeaderOffset, header.BodyOffset});
        reader.ReadBytes(header.Length);
        if (header.Code == uint16_t(TTagCode::End))
            break;
    }
    return file;
}

TSWFFile ReadSWFFileFrom(const std::string& fileName) {
    std::vector<uint8_t> data = ReadWholeFile(fileName);
    try {
        return ReadSWFFile(data);
    } catch (const ESWFError& e) {
        throw ESWFError("\"" + fileName + "\": " + e.what());
    }
}

} // namespace swf
