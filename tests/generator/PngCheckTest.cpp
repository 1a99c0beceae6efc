// The chunk check that turns damaged PNG files away before libpng prints
// its own errors: hand-made files, each with one fault libpng stops on, and
// the faults it only warns about.
#include "generator/PngCheck.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the value most significant byte first, the byte order PNG uses for chunk lengths, image
// sizes and CRCs.
void Put32(Bytes& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

// Appends one chunk as length, type, body and CRC. The CRC covers type and body but not the
// length, which is why crcInput is built on its own and then copied out. A body of 3 bytes makes a
// chunk of 4 + 4 + 3 + 4 = 14 bytes.
void Chunk(Bytes& out, const std::string& type, const Bytes& body) {
    Put32(out, uint32_t(body.size()));
    Bytes crcInput(type.begin(), type.end());
    crcInput.insert(crcInput.end(), body.begin(), body.end());
    out.insert(out.end(), crcInput.begin(), crcInput.end());
    Put32(out, uint32_t(::crc32(0, crcInput.data(), uInt(crcInput.size()))));
}

// Describes one test file. The defaults give a valid 2 x 1 RGB image of 8 bits, not interlaced,
// with image data, so each case changes only the field that carries its fault.
struct TPng {
    uint32_t Width = 2;
    uint32_t Height = 1;
    uint8_t Depth = 8;
    uint8_t ColorType = 2;
    uint8_t Interlace = 0;
    bool Palette = false;
    bool Data = true;
    std::string Extra{}; // an ancillary chunk before the data, when named
    // The image data before compression; rows of zeros for the image when empty.
    Bytes Raw{};
    // The IDAT body as it stands, when given.
    Bytes Idat{};
};

// Non-interlaced rows of zeros: a filter byte and the row's pixels each.
Bytes ZeroRows(const TPng& png) {
    // Samples per pixel: 3 for RGB, 2 for grey with alpha, 4 for RGBA, and 1 for grey and palette
    // images.
    const uint32_t channels = png.ColorType == 2   ? 3
                              : png.ColorType == 4 ? 2
                              : png.ColorType == 6 ? 4
                                                   : 1;
    // Row bits are rounded up to whole bytes, plus the filter byte: the default 2 pixels of 3
    // channels at 8 bits give 48 bits, 6 bytes, so 7 bytes per row.
    const size_t rowBytes = 1 + (size_t(png.Width) * png.Depth * channels + 7) / 8;
    return Bytes(rowBytes * png.Height, 0);
}

// compressBound sizes the buffer for the worst case, and compress then lowers size to the bytes it
// wrote. A failure is recorded by the EXPECT rather than ending the test.
Bytes Deflate(const Bytes& raw) {
    uLongf size = compressBound(uLong(raw.size()));
    Bytes out(size);
    EXPECT_EQ(::compress(out.data(), &size, raw.data(), uLong(raw.size())), Z_OK);
    out.resize(size);
    return out;
}

// Chunks go in the order IHDR, the extra chunk, PLTE, IDAT, IEND. The extra chunk's 3-byte body is
// what the bad-CRC case below counts on.
Bytes MakePng(const TPng& png) {
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes header;
    Put32(header, png.Width);
    Put32(header, png.Height);
    // Compression and filter method are always 0. This gives the 13-byte IHDR body, a 25-byte
    // chunk, which the offsets 25 and 33 in the cases rely on.
    header.insert(header.end(), {png.Depth, png.ColorType, 0, 0, png.Interlace});
    Chunk(out, "IHDR", header);
    if (!png.Extra.empty())
        Chunk(out, png.Extra, {1, 2, 3});
    if (png.Palette)
        Chunk(out, "PLTE", {0, 0, 0});
    if (png.Data)
        Chunk(out, "IDAT",
              !png.Idat.empty() ? png.Idat : Deflate(png.Raw.empty() ? ZeroRows(png) : png.Raw));
    Chunk(out, "IEND", {});
    return out;
}

TEST(PngCheck, FaultsLibpngStopsOnAreNamedAndItsWarningsPass) {
    // The valid default file that the byte-level cases cut or patch.
    const Bytes good = MakePng({});
    const std::string idat = "IDAT";
    const size_t idatType = size_t(std::search(good.begin(), good.end(), idat.begin(), idat.end()) -
                                   good.begin()); // the data chunk's name
    const struct {
        const char* Name;
        std::function<Bytes()> File;
        const char* Damage; // empty: accepted
    } cases[] = {
        {"plain RGB", [] { return MakePng({}); }, ""},
        {"palette with PLTE", [] { return MakePng({.Depth = 4, .ColorType = 3, .Palette = true}); },
         ""},
        // Two pixels of 2 bytes: Adam7 passes 1 and 6 hold one each.
        {"grey, 16 bits, interlaced",
         [] { return MakePng({.Depth = 16, .ColorType = 0, .Interlace = 1, .Raw = Bytes(6, 0)}); },
         ""},
        {"image data that is no deflate stream",
         [] {
             // Written as the IDAT body unchanged, so the fault shows only once the stream is
             // inflated.
             return MakePng({.Idat = {0x78, 0x9C, 0xFF, 0xFF, 0xFF, 0xFF}});
         },
         "image data is damaged"},
        {"image data that ends early", [] { return MakePng({.Raw = Bytes(3, 0)}); },
         "ends before the image"},
        {"image data cut inside the stream",
         [] {
             // Starts from the default image, so ZeroRows yields its 7 bytes.
             TPng png;
             Bytes stream = Deflate(ZeroRows(png));
             // Dropping the last four bytes removes the zlib stream's Adler-32 trailer, so the
             // stream stops short of its end.
             stream.resize(stream.size() - 4);
             return MakePng({.Idat = stream});
         },
         "ends before the image"},
        {"more image data than the image", [] { return MakePng({.Raw = Bytes(20, 0)}); },
         "more than the image"},
        {"a row with filter 5",
         [] {
             // Seven bytes, the exact size of the one default row, so only the filter byte is
             // wrong: 5 lies past the PNG filter types 0 to 4.
             return MakePng({.Raw = {5, 0, 0, 0, 0, 0, 0}});
         },
         "unknown filter"},
        {"interlaced rows counted by pass",
         [] { return MakePng({.Depth = 16, .ColorType = 0, .Interlace = 1, .Raw = Bytes(3, 0)}); },
         "ends before the image"},
        {"ancillary chunk with a bad CRC",
         [] {
             // A lower-case first letter makes tEXt ancillary, and this case expects its bad CRC
             // to be accepted.
             Bytes file = MakePng({.Extra = "tEXt"});
             file[8 + 25 + 4 + 4 + 3] ^= 0xFF; // its CRC, after signature, IHDR and body
             return file;
         },
         ""},
        {"not PNG", [] { return Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0}; }, "not a PNG file"},
        {"cut in the data", [&] { return Bytes(good.begin(), good.end() - 20); }, "cut short"},
        {"no IEND", [&] { return Bytes(good.begin(), good.end() - 12); }, "cut short"},
        {"damaged data",
         [&] {
             // Offset 6 from the type is the third byte of the IDAT body. Flipping it means the
             // stored CRC no longer matches, while the length and type stay readable.
             Bytes file = good;
             file[idatType + 6] ^= 0xFF;
             return file;
         },
         "chunk IDAT is damaged (CRC error)"},
        {"chunk name not letters",
         [&] {
             Bytes file = good;
             // Turns the type into IDA8; chunk types must be four ASCII letters.
             file[idatType + 3] = '8';
             return file;
         },
         "invalid chunk type"},
        {"no IHDR first",
         [&] {
             // Keeps the 8-byte signature and skips the whole 25-byte IHDR chunk, which ends at
             // offset 33, so IDAT comes first.
             Bytes file(good.begin(), good.begin() + 8);
             file.insert(file.end(), good.begin() + 33, good.end());
             return file;
         },
         "does not start with IHDR"},
        {"zero width", [] { return MakePng({.Width = 0}); }, "image size 0 x 1"},
        {"beyond libpng's limit", [] { return MakePng({.Width = 1000001}); }, "image size"},
        {"bit depth 3", [] { return MakePng({.Depth = 3, .ColorType = 0}); }, "bit depth 3"},
        {"RGB of 4 bits", [] { return MakePng({.Depth = 4}); }, "colour type 2 with bit depth 4"},
        {"palette of 16 bits",
         [] { return MakePng({.Depth = 16, .ColorType = 3, .Palette = true}); },
         "colour type 3 with bit depth 16"},
        {"colour type 5", [] { return MakePng({.ColorType = 5}); }, "colour type 5"},
        {"interlace 2", [] { return MakePng({.Interlace = 2}); }, "interlace"},
        {"palette without PLTE", [] { return MakePng({.ColorType = 3}); }, "without PLTE"},
        {"no image data", [] { return MakePng({.Data = false}); }, "no image data"},
    };
    // Each case builds its file fresh. An empty Damage means the check must find nothing;
    // otherwise its message must contain Damage as a substring, so the message may carry more text
    // around it.
    for (const auto& c : cases) {
        const std::optional<std::string> damage = generator::PngDamage(c.File());
        if (std::string(c.Damage).empty()) {
            // The streamed message, and so *damage, is evaluated only when the expectation fails,
            // that is when damage holds a value.
            EXPECT_FALSE(damage) << c.Name << ": " << *damage;
            continue;
        }
        // ASSERT stops the test here so the find below never reads an empty optional; the later
        // cases are then not run.
        ASSERT_TRUE(damage) << c.Name;
        EXPECT_NE(damage->find(c.Damage), std::string::npos) << c.Name << ": " << *damage;
    }
}

} // namespace
