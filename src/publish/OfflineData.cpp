#include "publish/OfflineData.h"

#include "swf/JsonWriter.h"
#include "swf/SWFBitmaps.h"
#include "swf/Streams.h"

#include <QByteArray>
#include <algorithm>
#include <string>
#include <vector>

namespace publish {

namespace {

constexpr std::string_view PartFunction = "parvaneOfflinePart";
constexpr std::string_view PartExtension = ".js";

std::string_view EncodingName(TOfflineEncoding encoding) {
    return encoding == TOfflineEncoding::Deflate ? "deflate" : "plain";
}

} // namespace

void WriteOfflineData(const std::filesystem::path& folder, std::span<const uint8_t> bytes,
                      std::string_view mimeType, TOfflineEncoding encoding) {
    std::vector<uint8_t> deflated;
    if (encoding == TOfflineEncoding::Deflate)
        deflated = swf::ZlibCompress(bytes);
    const std::span<const uint8_t> data = encoding == TOfflineEncoding::Deflate ? deflated : bytes;

    // An empty file is still one part, so the loader learns its size.
    const size_t parts =
        std::max<size_t>(1, (data.size() + OfflinePartBytes - 1) / OfflinePartBytes);
    for (size_t part = 1; part <= parts; ++part) {
        const std::span<const uint8_t> chunk =
            data.subspan((part - 1) * OfflinePartBytes,
                         std::min(OfflinePartBytes, data.size() - (part - 1) * OfflinePartBytes));
        swf::TJsonWriter info;
        info.BeginObject();
        info.Field("part", uint64_t(part));
        info.Field("parts", uint64_t(parts));
        info.Field("size", uint64_t(bytes.size()));
        info.Field("type", mimeType);
        info.Field("encoding", EncodingName(encoding));
        info.EndObject();
        const QByteArray base64 =
            QByteArray::fromRawData(reinterpret_cast<const char*>(chunk.data()),
                                    qsizetype(chunk.size()))
                .toBase64();

        swf::TSafeFileStream stream(
            (folder / (std::to_string(part) + std::string(PartExtension))).string());
        const std::string head = std::string(PartFunction) + '(' + info.Text() + ",\"";
        stream.Write(head.data(), head.size());
        stream.Write(base64.constData(), size_t(base64.size()));
        constexpr std::string_view Tail = "\");\n";
        stream.Write(Tail.data(), Tail.size());
        stream.Commit();
    }
}

} // namespace publish
