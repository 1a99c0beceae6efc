/*
 * Turns data into numbered script files, 1.js, 2.js and so on. Each file is a call of
 * parvaneOfflinePart with a JSON description of the part and the part's bytes in Base64.
 * WriteParts writes the files and pulls each part's bytes through a reader. WriteOfflineData hands
 * it slices of bytes held in memory, deflated first when asked, and WriteOfflineFile reads the
 * bytes from a file one part at a time.
 */
#include "publish/OfflineData.h"

#include "swf/JsonWriter.h"
#include "swf/SWFBitmaps.h"
#include "swf/SWFError.h"
#include "swf/Streams.h"

#include <QByteArray>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace publish {

namespace {

constexpr std::string_view PartFunction = "parvaneOfflinePart";
constexpr std::string_view PartExtension = ".js";

std::string_view EncodingName(TOfflineEncoding encoding) {
    return encoding == TOfflineEncoding::Deflate ? "deflate" : "plain";
}

// Hands out the next length bytes of the stored data, valid until the next call.
using TPartReader = std::function<std::span<const uint8_t>(size_t length)>;

// dataSize: the bytes stored; fileSize: the file's own, which the loader checks.
void WriteParts(const std::filesystem::path& folder, uint64_t dataSize, uint64_t fileSize,
                std::string_view mimeType, TOfflineEncoding encoding, const TPartReader& read) {
    // An empty file is still one part, so the loader learns its size.
    const uint64_t parts =
        std::max<uint64_t>(1, (dataSize + OfflinePartBytes - 1) / OfflinePartBytes);
    // The part count rounds up: data of 2.5 times OfflinePartBytes gives three parts, the last
    // holding the remaining half. With no data, the single part has length zero.
    for (uint64_t part = 1; part <= parts; ++part) {
        const uint64_t offset = (part - 1) * OfflinePartBytes;
        const std::span<const uint8_t> chunk =
            read(size_t(std::min<uint64_t>(OfflinePartBytes, dataSize - offset)));
        swf::TJsonWriter info;
        info.BeginObject();
        info.Field("part", part);
        info.Field("parts", parts);
        info.Field("size", fileSize);
        info.Field("type", mimeType);
        info.Field("encoding", EncodingName(encoding));
        info.EndObject();
        // fromRawData does not copy, so the chunk must stay valid until toBase64 has made its own
        // buffer.
        const QByteArray base64 =
            QByteArray::fromRawData(reinterpret_cast<const char*>(chunk.data()),
                                    qsizetype(chunk.size()))
                .toBase64();

        swf::TSafeFileStream stream(
            (folder / (std::to_string(part) + std::string(PartExtension))).string());
        // Base64 text holds no quote or backslash, so it can sit inside the string literal without
        // escaping.
        const std::string head = std::string(PartFunction) + '(' + info.Text() + ",\"";
        stream.Write(head.data(), head.size());
        stream.Write(base64.constData(), size_t(base64.size()));
        constexpr std::string_view Tail = "\");\n";
        stream.Write(Tail.data(), Tail.size());
        // Each part is committed on its own, so a failure in a later part leaves the earlier part
        // files written.
        stream.Commit();
    }
}

} // namespace

void WriteOfflineData(const std::filesystem::path& folder, std::span<const uint8_t> bytes,
                      std::string_view mimeType, TOfflineEncoding encoding) {
    std::vector<uint8_t> deflated;
    if (encoding == TOfflineEncoding::Deflate)
        deflated = swf::ZlibCompress(bytes);
    const std::span<const uint8_t> data = encoding == TOfflineEncoding::Deflate ? deflated : bytes;
    // The lambda keeps its own offset and relies on WriteParts asking for the parts in order, so
    // the lengths add up to data.size() and each subspan stays in range.
    WriteParts(folder, data.size(), bytes.size(), mimeType, encoding,
               [data, offset = size_t(0)](size_t length) mutable {
                   const std::span<const uint8_t> chunk = data.subspan(offset, length);
                   offset += length;
                   return chunk;
               });
}

void WriteOfflineFile(const std::filesystem::path& folder, const std::string& fileName,
                      std::string_view mimeType) {
    const swf::TInputFile file(fileName);
    std::vector<uint8_t> part;
    WriteParts(folder, file.Size(), file.Size(), mimeType, TOfflineEncoding::Plain,
               [&](size_t length) {
                   // One buffer serves every part. The span returned points into it and stays
                   // valid only until the next call resizes it, which matches the reader's
                   // contract.
                   part.resize(length);
                   if (file.Read(part) != length)
                       throw swf::ESWFError("\"" + fileName + "\" ended before its " +
                                                std::to_string(file.Size()) + " bytes",
                                            swf::TErrorKind::InputFile);
                   return std::span<const uint8_t>(part);
               });
}

} // namespace publish
