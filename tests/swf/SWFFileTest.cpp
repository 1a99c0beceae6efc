/*
 * Tests that ReadSWFFile parses a movie's header and splits its body into a tag directory, for
 * plain input and for zlib-compressed input, and that damaged or truncated input raises ESWFError
 * with a message naming the problem. Compress builds the compressed variants from PlainMovie, so
 * each test chooses the file length that the header claims. Further tests check that errors from
 * reading and writing files carry the path and a TErrorKind, and that both survive wrapping by
 * Within. The last test checks that every code the tag factory builds an object for also has a
 * name in TagName.
 */
#include "swf/SWFFile.h"

#include "swf/SWFError.h"
#include "swf/SWFTagFactory.h"
#include "swf/Streams.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

namespace swf {
namespace {

using Bytes = std::vector<uint8_t>;

// 550 x 400 at 12 fps: a ShowFrame, a 3-byte tag of code 9 and End.
const Bytes PlainMovie = {'F',  'W',  'S',  0x05, 0x1E, 0x00, 0x00, 0x00, 0x78, 0x00,
                          0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00, 0x00, 0x0C, 0x01,
                          0x00, 0x40, 0x00, 0x43, 0x02, 0xFF, 0x00, 0x00, 0x00, 0x00};

// Deflates everything after the 8-byte header of plain and puts a header in front with signature
// CWS, version 6 and claimedLength. The claimed length does not depend on plain, so tests can make
// it disagree with the data. For example, claimedLength 30 gives bytes 4..7 the values 1E 00 00
// 00.
Bytes Compress(const Bytes& plain, uint32_t claimedLength) {
    // Leaves 8 bytes at the front for the header, followed by the largest size that deflating
    // could produce, so compress can write straight after the header.
    Bytes out(compressBound(plain.size()) + 8);
    uLongf size = out.size() - 8;
    // compress receives the space available in size and returns the number of bytes it actually
    // wrote, which the resize below uses.
    compress(out.data() + 8, &size, plain.data() + 8, plain.size() - 8);
    out.resize(size + 8);
    out[0] = 'C';
    out[3] = 6;
    // Writes the length low byte first, shifting by 0, 8, 16 and 24 bits.
    for (int i = 0; i < 4; ++i)
        out[4 + i] = uint8_t(claimedLength >> (8 * i));
    out[1] = 'W';
    out[2] = 'S';
    return out;
}

TEST(SWFFile, ReadsHeaderAndTagDirectory) {
    TSWFFile file = ReadSWFFile(PlainMovie);
    EXPECT_EQ(file.Signature, "FWS");
    EXPECT_EQ(file.Version, 5);
    EXPECT_EQ(file.FileLength, 30u);
    // Frame size is in twips: 550 px times 20 gives 11000 and 400 px times 20 gives 8000.
    EXPECT_EQ(file.FrameSize, (TRectRec{0, 11000, 0, 8000}));
    // The rate is 8.8 fixed point, read from bytes 00 0C low byte first, so 0x0C00 means 12 fps.
    EXPECT_EQ(file.FrameRate, 0x0C00);
    EXPECT_EQ(file.FrameCount, 1);
    ASSERT_EQ(file.Tags.size(), 3u);
    EXPECT_EQ(file.Tags[0].Code, 1);
    EXPECT_EQ(file.Tags[1].Code, 9);
    EXPECT_EQ(file.Tags[1].Length, 3u);
    // The RECT takes bytes 8–16: its 5-bit count is 15, and four 15-bit fields make 65 bits,
    // padded to 9 bytes. Rate and frame count take bytes 17–20, and ShowFrame's 2-byte header sits
    // at 21, so the next tag starts at 23. Its word 0x0243 gives code 0x243 >> 6 = 9 and length
    // 0x243 & 0x3F = 3.
    EXPECT_EQ(file.Tags[1].HeaderOffset, 23u);
    auto body = file.Body(file.Tags[1]);
    EXPECT_EQ(Bytes(body.begin(), body.end()), Bytes({0xFF, 0x00, 0x00}));
    EXPECT_EQ(file.Tags[2].Code, 0);

    // Bytes holds the inflated movie. Only the part after offset 8 is compared, because the header
    // keeps the CWS signature.
    TSWFFile compressed = ReadSWFFile(Compress(PlainMovie, 30));
    EXPECT_EQ(compressed.Signature, "CWS");
    EXPECT_EQ(Bytes(compressed.Bytes.begin() + 8, compressed.Bytes.end()),
              Bytes(PlainMovie.begin() + 8, PlainMovie.end()));
    EXPECT_EQ(compressed.Tags.size(), 3u);
}

TEST(SWFFile, DamagedMoviesFailWithAClearError) {
    Bytes longTag = PlainMovie;
    longTag[23] = 0x4F; // the tag at 23 now claims 15 bytes, beyond the file
    Bytes garbage = Compress(PlainMovie, 30);
    // Starting the XOR at offset 10 leaves the 8-byte header and the two-byte zlib header intact,
    // so the failure has to come from inflating.
    for (size_t i = 10; i < garbage.size(); ++i)
        garbage[i] ^= 0x5A;
    Bytes truncatedZ = Compress(PlainMovie, 30);
    // Dropping the last 6 bytes leaves a zlib stream that ends before it is complete.
    truncatedZ.resize(truncatedZ.size() - 6);

    struct Case {
        const char* Name;
        Bytes Data;
        const char* Message;
    };
    // Each message is a fragment found anywhere in what(). LengthBelowHeader claims 3 bytes, fewer
    // than the 8-byte header. TruncatedRect stops partway through the 9-byte RECT.
    // InflatesBeyondLength claims 20 bytes while 30 inflate.
    const std::vector<Case> cases = {
        {"Empty", {}, "too few"},
        {"BadSignature", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, "unknown signature"},
        {"LengthBelowHeader", {'F', 'W', 'S', 5, 3, 0, 0, 0}, "shorter than the header"},
        {"TruncatedRect", Bytes(PlainMovie.begin(), PlainMovie.begin() + 12), "offset"},
        {"TagBeyondEnd", longTag, "SetBackgroundColor (code 9) at offset 23 claims 15 bytes"},
        {"NotInflating", garbage, "does not inflate"},
        {"TruncatedStream", truncatedZ, "truncated"},
        {"InflatesBeyondLength", Compress(PlainMovie, 20), "exceeds the header's file length"},
    };
    for (const auto& c : cases) {
        try {
            ReadSWFFile(c.Data);
            ADD_FAILURE() << c.Name << " was accepted";
        } catch (const ESWFError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos)
                << c.Name << ": " << e.what();
        }
    }
}

// Every prefix of the 30 bytes keeps a header that claims 30. Each prefix must either throw or
// yield fewer than the three tags of the whole movie.
TEST(SWFFile, EveryTruncationFailsOrReadsLess) {
    for (size_t n = 0; n < PlainMovie.size(); ++n) {
        Bytes part(PlainMovie.begin(), PlainMovie.begin() + n);
        try {
            TSWFFile file = ReadSWFFile(part);
            EXPECT_LT(file.Tags.size(), 3u) << n;
        } catch (const ESWFError&) {
        }
    }
}

TEST(SWFFile, AbsurdLengthDoesNotAllocateIt) {
    // A 4 GiB claim over a tiny stream: inflating stops at what the stream holds.
    TSWFFile file = ReadSWFFile(Compress(PlainMovie, 0xFFFFFFFF));
    // The inflated size equals the 30 bytes of PlainMovie, header included, and not the 0xFFFFFFFF
    // that the header claims.
    EXPECT_EQ(file.Bytes.size(), PlainMovie.size());
}

// File errors name the file and say which side failed; naming the failure
// from further out keeps its kind.
TEST(FileErrors, CarryTheirKind) {
    // Adds the process id to the folder name, so separate runs of the test do not share files.
    const auto dir =
        std::filesystem::temp_directory_path() / ("parvane-kinds-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "movie.swf").string();
    // The file holds 3 bytes, so a cap of 2 makes ReadWholeFile fail with the Limit kind.
    std::ofstream(file) << "FWS";
    // This path lies in a folder that is never created, so it fails both as input and as output.
    const std::string missing = (dir / "none" / "movie.swf").string();
    struct {
        const char* Label;
        std::function<void()> Run;
        std::string Named;
        TErrorKind Kind;
    } cases[] = {
        {"missing input", [&] { ReadWholeFile(missing); }, missing, TErrorKind::InputFile},
        {"folder as input", [&] { ReadWholeFile(dir.string()); }, dir.string(),
         TErrorKind::InputFile},
        {"input over the cap", [&] { ReadWholeFile(file, 2); }, file, TErrorKind::Limit},
        {"output in a missing folder", [&] { TSafeFileStream out(missing); }, missing,
         TErrorKind::OutputFile},
        {"named from outside",
         [&] {
             try {
                 ReadWholeFile(file, 2);
             } catch (const ESWFError& e) {
                 // Within adds a "Movie: " prefix before the quoted path. The case expects that
                 // prefix and still expects the Limit kind of the inner error.
                 throw e.Within("Movie");
             }
         },
         "Movie: \"" + file, TErrorKind::Limit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        try {
            c.Run();
            ADD_FAILURE() << "no error";
        } catch (const ESWFError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Named), std::string::npos) << e.what();
            EXPECT_EQ(e.Kind(), c.Kind) << e.what();
        }
    }
    // Runs only after all cases, because each failure is caught inside the loop.
    std::filesystem::remove_all(dir);
}

// Each tag the factory makes carries the code it was made for, and that code
// has a name; a code without a name makes nothing.
TEST(TagFactory, MakesEachClassForItsOwnCode) {
    int made = 0;
    // Tries every code from 0 through MaxTagCode inclusive, with version 6. Codes without a class
    // give a null object and are skipped.
    for (uint16_t code = 0; code <= MaxTagCode; ++code) {
        auto tag = CreateTagObject(code, 6);
        if (!tag)
            continue;
        ++made;
        EXPECT_EQ(tag->TagCode(), code);
        EXPECT_FALSE(TagName(code).empty()) << code;
    }
    EXPECT_GT(made, 0);
    EXPECT_EQ(TagName(uint16_t(TTagCode::DefineBitsLossless2)), "DefineBitsLossless2");
    // Code 3 has no name and no class, the negative case for both rules of the loop.
    EXPECT_EQ(TagName(3), "");
    EXPECT_EQ(CreateTagObject(3, 6), nullptr);
}

} // namespace
} // namespace swf
