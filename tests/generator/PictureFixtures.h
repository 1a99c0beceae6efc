/*
 * Builds picture files for tests in memory. ExifSegment assembles a minimal TIFF block with one
 * orientation entry, in either byte order, and wraps it as an APP1 segment. EncodeJPEG encodes
 * through Qt, and WithExif splices the segment in right after the start marker. TPictureFolder
 * writes the results into a temporary folder. Failures are reported through gtest checks, not
 * through return values.
 */
#pragma once

// Picture files for the generator's tests, made in memory: JPEGs with an
// EXIF orientation, and photo-like pictures (gradients with noise).

#include "PhotoLike.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>
#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace picturefixtures {

using photolike::PhotoLike;

using Bytes = std::vector<uint8_t>;

// Little-endian, low byte first: 0x0112 becomes 12 01.
inline void Put16(Bytes& out, uint16_t v) {
    out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)});
}
inline void Put32(Bytes& out, uint32_t v) {
    Put16(out, uint16_t(v));
    Put16(out, uint16_t(v >> 16));
}
inline void Put16BE(Bytes& out, uint16_t v) {
    out.insert(out.end(), {uint8_t(v >> 8), uint8_t(v)});
}
inline void Put32BE(Bytes& out, uint32_t v) {
    Put16BE(out, uint16_t(v >> 16));
    Put16BE(out, uint16_t(v));
}

// An APP1 segment whose EXIF orientation tag holds value.
inline Bytes ExifSegment(uint16_t value, bool bigEndian) {
    Bytes tiff;
    // Every later field must follow the byte order named by the 'II' or 'MM' mark, since readers
    // decode the whole block with it.
    auto u16 = [&](uint16_t v) { bigEndian ? Put16BE(tiff, v) : Put16(tiff, v); };
    auto u32 = [&](uint32_t v) { bigEndian ? Put32BE(tiff, v) : Put32(tiff, v); };
    tiff.insert(tiff.end(), bigEndian ? std::initializer_list<uint8_t>{'M', 'M'}
                                      : std::initializer_list<uint8_t>{'I', 'I'});
    // Header magic 42, then the first directory at offset 8, just past this 8-byte header.
    u16(42);
    u32(8);
    // One entry: tag 0x0112, type 3 (16-bit), count 1, and the value padded to four bytes by the
    // following zero.
    u16(1);
    u16(0x0112);
    u16(3);
    u32(1);
    u16(value);
    u16(0);
    // A next-directory offset of 0 ends the chain.
    u32(0);
    Bytes out = {0xFF, 0xE1};
    // The length counts its own 2 bytes, the 6 of "Exif\0\0" and the TIFF block, but not the
    // marker: 2 + 6 + 26 = 34.
    Put16BE(out, uint16_t(2 + 6 + tiff.size()));
    out.insert(out.end(), {'E', 'x', 'i', 'f', 0, 0});
    out.insert(out.end(), tiff.begin(), tiff.end());
    return out;
}

inline Bytes EncodeJPEG(const QImage& image, bool progressive = false, int quality = 100) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image));
    return Bytes(data.begin(), data.end());
}

// The JPEG with an EXIF segment right after its start marker.
inline Bytes WithExif(const Bytes& jpeg, const Bytes& segment) {
    // Needs the jpeg to hold at least its two start-marker bytes.
    Bytes out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

inline void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // In a void helper, a failed ASSERT returns only from this function, not from the calling
    // test.
    ASSERT_TRUE(out.good()) << path;
}

// Picture files in a folder of their own, removed with it.
class TPictureFolder {
public:
    TPictureFolder() { EXPECT_TRUE(Dir.isValid()); }

    std::string Path(const std::string& name) const {
        return Dir.filePath(QString::fromStdString(name)).toStdString();
    }
    std::string Write(const std::string& name, const Bytes& bytes) const {
        WriteBytes(Path(name), bytes);
        return Path(name);
    }
    std::string Save(const std::string& name, const QImage& image, const char* format) const {
        EXPECT_TRUE(image.save(QString::fromStdString(Path(name)), format)) << name;
        return Path(name);
    }

private:
    QTemporaryDir Dir;
};

} // namespace picturefixtures
