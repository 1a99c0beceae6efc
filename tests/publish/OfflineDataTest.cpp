// Offline data: a file split into script parts of base64 text that give back
// its bytes, deflated first when asked.
#include "publish/OfflineData.h"

#include "swf/Streams.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

namespace {

namespace fs = std::filesystem;
using publish::OfflinePartBytes;
using publish::TOfflineEncoding;

// One part script once read: its info object and the bytes its base64 text decodes to.
struct TPart {
    QJsonObject Info;
    QByteArray Data; // decoded
};

// A part script as the loader reads it: one call with the info and the text.
TPart ReadPart(const fs::path& file) {
    // Reading is capped at twice a part's byte count, which holds one part's base64 text (four
    // characters for every three bytes) plus its wrapper.
    const std::vector<uint8_t> bytes = swf::ReadWholeFile(file.string(), 2 * OfflinePartBytes);
    // Latin-1 maps each byte to one character, so the text matches the file byte for byte.
    const QString text =
        QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
    // The whole file must be exactly one call followed by a newline; the info may hold no nested
    // braces, and the text only base64 characters.
    static const QRegularExpression call(
        R"re(^parvaneOfflinePart\((\{[^}]*\}),"([A-Za-z0-9+/=]*)"\);\n$)re");
    const QRegularExpressionMatch match = call.match(text);
    EXPECT_TRUE(match.hasMatch()) << file << ": " << text.left(200).toStdString();
    // On no match an empty part is returned, so the caller's checks on the info fail too instead
    // of reading garbage.
    if (!match.hasMatch())
        return {};
    return {QJsonDocument::fromJson(match.captured(1).toLatin1()).object(),
            QByteArray::fromBase64(match.captured(2).toLatin1(),
                                   QByteArray::AbortOnBase64DecodingErrors)};
}

class OfflineDataTest : public testing::Test {
protected:
    void SetUp() override {
        // A folder per process id, emptied first so that files left by an earlier run are not
        // counted.
        Dir = fs::temp_directory_path() / ("parvane-offline-" + std::to_string(::getpid()));
        fs::remove_all(Dir);
        fs::create_directories(Dir);
    }
    void TearDown() override { fs::remove_all(Dir); }

    // Writes bytes, from memory or (plain) from a file holding them, and
    // reads every part back, checking each one's info.
    QByteArray RoundTrip(const std::vector<uint8_t>& bytes, TOfflineEncoding encoding,
                         size_t expectedParts, bool fromFile = false) {
        // The folder is cleared on each call, since one test makes several round trips in it and
        // the part count is checked against every file there.
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        if (fromFile) {
            // The source sits beside the folder, not in it, so it is never counted as a part; the
            // file path takes no encoding, so these runs pass Plain.
            const fs::path source = Dir.string() + "-source";
            std::ofstream(source, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            publish::WriteOfflineFile(Dir, source.string(), "application/x-test");
            fs::remove(source);
        } else {
            publish::WriteOfflineData(Dir, bytes, "application/x-test", encoding);
        }
        EXPECT_EQ(size_t(std::distance(fs::directory_iterator(Dir), {})), expectedParts);
        QByteArray data;
        // Parts are named from 1.js up. Each one carries its number, the total, the source's size
        // before any deflate and the encoding, and decodes to at most OfflinePartBytes.
        for (size_t part = 1; part <= expectedParts; ++part) {
            const TPart read = ReadPart(Dir / (std::to_string(part) + ".js"));
            EXPECT_EQ(read.Info["part"].toInteger(), qint64(part));
            EXPECT_EQ(read.Info["parts"].toInteger(), qint64(expectedParts));
            EXPECT_EQ(read.Info["size"].toInteger(), qint64(bytes.size()));
            EXPECT_EQ(read.Info["type"].toString(), "application/x-test");
            EXPECT_EQ(read.Info["encoding"].toString(),
                      encoding == TOfflineEncoding::Deflate ? "deflate" : "plain");
            EXPECT_LE(size_t(read.Data.size()), OfflinePartBytes);
            data += read.Data;
        }
        return data;
    }

    fs::path Dir;
};

// Deterministic bytes from a linear congruential step seeded with 1, each byte taken from bits 16
// to 23 of the state.
std::vector<uint8_t> Pattern(size_t size) {
    std::vector<uint8_t> bytes(size);
    uint32_t state = 1;
    for (uint8_t& b : bytes) {
        state = state * 1103515245 + 12345;
        b = uint8_t(state >> 16);
    }
    return bytes;
}

TEST_F(OfflineDataTest, PlainPartsGiveBackTheBytes) {
    // Zero bytes still make one part; exactly OfflinePartBytes fits in one, and one byte more
    // needs a second, so 2 * OfflinePartBytes + 5 needs three.
    const struct {
        size_t Size;
        size_t Parts;
    } cases[] = {
        {0, 1},
        {1, 1},
        {OfflinePartBytes, 1},
        {OfflinePartBytes + 1, 2},
        {2 * OfflinePartBytes + 5, 3},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> bytes = Pattern(c.Size);
        // Each size is written both from memory and from a file, and both must give back the same
        // bytes.
        for (const bool fromFile : {false, true}) {
            const QByteArray data = RoundTrip(bytes, TOfflineEncoding::Plain, c.Parts, fromFile);
            EXPECT_TRUE(data == QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                           qsizetype(bytes.size())))
                << c.Size << " bytes" << (fromFile ? " from a file" : "");
        }
    }
}

TEST_F(OfflineDataTest, DeflatedDataInflatesToTheBytes) {
    // Compressible: far fewer parts than the plain bytes would need.
    std::vector<uint8_t> bytes(3 * OfflinePartBytes);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i % 7);
    // The bytes cycle 0 to 6 over three parts' worth, and deflated they fit in a single part.
    const QByteArray data = RoundTrip(bytes, TOfflineEncoding::Deflate, 1);
    // The joined parts form one zlib stream; uncompress into a buffer of the original size must
    // succeed and fill it exactly.
    std::vector<uint8_t> inflated(bytes.size());
    uLongf size = uLongf(inflated.size());
    ASSERT_EQ(uncompress(inflated.data(), &size, reinterpret_cast<const Bytef*>(data.data()),
                         uLong(data.size())),
              Z_OK);
    EXPECT_EQ(size, bytes.size());
    EXPECT_TRUE(inflated == bytes);
}

} // namespace
