/*
 * Tests the SWF movie writer from start to finish. TTestMovie builds its body stream from a list
 * of tags that always ends with End, and Saved captures what SaveToStream writes to memory. The
 * tests cover the exact header of an empty movie and how the header size depends on the stage
 * rectangle. They check that compression raises the version to 6 while FileLength still counts the
 * uncompressed file, and how the deflate stream behaves across thread counts, payload kinds and a
 * failing sink. They also cover tag header framing and file saves that replace the old file only
 * when complete.
 */
#include "swf/SWFError.h"
#include "swf/SWFFile.h"
#include "swf/SWFObject.h"
#include "swf/SWFStream.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

namespace swf {
namespace {

using Bytes = std::vector<uint8_t>;

// A stream whose body is a fixed list of tags, ended by End.
class TTestMovie final : public TBasedSWFStream {
public:
    using TBasedSWFStream::TBasedSWFStream;
    // Clearing first lets MakeStream run again without adding a second copy of the tags. End is
    // written after every tag, so an empty Tags list gives a body that holds only End.
    void MakeStream() override {
        BodyStream().Clear();
        TBitsEngine be(BodyStream());
        for (auto& tag : Tags)
            tag->WriteToStream(be);
        TSWFEnd().WriteToStream(be);
    }
    // Written in list order. Tags pushed after MakeStream reach the body only when MakeStream runs
    // again.
    std::vector<std::unique_ptr<TSWFObject>> Tags;
};

// A tag with a body of a given length.
class TSizedTag final : public TSWFObject {
public:
    TSizedTag(TTagCode code, size_t size) : TSWFObject(code), Size(size) {}
    // The body bytes are 0, 1, 2 and so on, wrapping at 256 through the uint8_t cast. The body is
    // exactly Size bytes, which lets the framing test pick sizes on either side of the
    // short-header limit.
    void WriteTagBody(TBitsEngine& be) override {
        for (size_t i = 0; i < Size; ++i)
            be.WriteByte(uint8_t(i));
    }
    size_t Size;
};

// Each call saves into a fresh memory stream, so every call returns a whole file and two calls can
// be compared.
Bytes Saved(TBasedSWFStream& movie) {
    TMemoryStream out;
    movie.SaveToStream(out);
    return out.Data;
}

TEST(SWFStream, EmptyMovieIsTheTwentyThreeBytesOfTheFormat) {
    // The last argument is false, so the rectangle is taken as given. The pixels case in the next
    // test shows that true multiplies by 20.
    TTestMovie movie(0, 0, 550 * 20, 400 * 20, 12, false);
    movie.MakeStream();
    EXPECT_EQ(Saved(movie),
              Bytes({0x46, 0x57, 0x53, 0x05, 0x17, 0x00, 0x00, 0x00, 0x78, 0x00, 0x05, 0x5F,
                     0x00, 0x00, 0x0F, 0xA0, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x00}));
    // With only End in the body, FileLength matches the 23 saved bytes.
    EXPECT_EQ(movie.FileLength(), 23u);
    EXPECT_EQ(movie.Signature(), "FWS");
}

TEST(SWFStream, HeaderSizeFollowsTheRectangle) {
    TTestMovie movie(0, 0, 8000, 6000, 30, false);
    EXPECT_EQ(movie.HeaderSize(), 20u);
    TTestMovie pixels(0, 0, 400, 300, 30, true);
    // With the flag true, 400 by 300 becomes 8000 by 6000 and UnitFactor reports the multiplier
    // 20.
    EXPECT_EQ(pixels.MovieRect(), (TWinRect{0, 0, 8000, 6000}));
    EXPECT_EQ(pixels.UnitFactor(), 20);
}

TEST(SWFStream, CompressionRaisesTheVersionToSix) {
    TTestMovie plain;
    plain.SetVersion(4);
    EXPECT_EQ(plain.Version(), 4);
    plain.SetCompressed(true);
    EXPECT_EQ(plain.Version(), 6);
    // While compressed, a request below 6 is held at 6. A higher version such as 8 is still
    // accepted.
    plain.SetVersion(4);
    EXPECT_EQ(plain.Version(), 6);
    plain.SetVersion(8);
    EXPECT_EQ(plain.Version(), 8);
}

TEST(SWFStream, CompressedSaveInflatesToThePlainFile) {
    TTestMovie movie(0, 0, 550 * 20, 400 * 20, 12, false);
    movie.Tags.push_back(std::make_unique<TSizedTag>(TTagCode::DoAction, 5000));
    movie.Tags.push_back(std::make_unique<TSWFShowFrame>());
    movie.MakeStream();
    Bytes plain = Saved(movie);

    // Switching to compressed needs no new MakeStream; the same body is saved in the new form.
    movie.SetCompressed(true);
    Bytes compressed = Saved(movie);
    EXPECT_EQ(Saved(movie), compressed) << "two saves give the same file";
    ASSERT_GT(compressed.size(), 8u);
    EXPECT_EQ(Bytes(compressed.begin(), compressed.begin() + 4), Bytes({'C', 'W', 'S', 6}));
    EXPECT_EQ(movie.FileLength(), plain.size()) << "the length counts the uncompressed file";
    // Only the low two bytes of the length field are compared. That is enough here because the
    // plain file is under 64 KiB.
    EXPECT_EQ(compressed[4] | compressed[5] << 8, int(plain.size()));

    // The first 8 bytes (signature, version and length) stay uncompressed. Only the rest is zlib
    // data, and it must inflate to exactly the plain file's bytes after its first 8.
    Bytes body(plain.size() - 8);
    uLongf bodyLength = body.size();
    ASSERT_EQ(uncompress(body.data(), &bodyLength, compressed.data() + 8, compressed.size() - 8),
              Z_OK);
    EXPECT_EQ(bodyLength, body.size());
    EXPECT_TRUE(std::equal(body.begin(), body.end(), plain.begin() + 8));
}

TEST(SWFStream, CompressionReportsProgressPerOutputBlock) {
    TTestMovie movie(0, 0, 100, 100, 12, false);
    // Incompressible bytes, so several 64 KiB output blocks are produced.
    class TNoise final : public TSWFObject {
    public:
        TNoise() : TSWFObject(TTagCode::DefineBinaryData) {}
        void WriteTagBody(TBitsEngine& be) override {
            uint32_t x = 12345;
            // 300000 pseudo-random bytes, each taken from bits 16 to 23 of a linear congruential
            // step, so deflate finds little to shrink.
            for (int i = 0; i < 300000; ++i) {
                x = x * 1103515245 + 12345;
                be.WriteByte(uint8_t(x >> 16));
            }
        }
    };
    movie.Tags.push_back(std::make_unique<TNoise>());
    movie.MakeStream();
    movie.SetCompressed(true);
    std::vector<int> reports;
    // Every report must come from the Compress stage. The percentages are kept in order to check
    // that they never decrease.
    movie.OnProgress = [&](TBasedSWFStream&, int percent, TProgressStage stage) {
        EXPECT_EQ(stage, TProgressStage::Compress);
        reports.push_back(percent);
    };
    Saved(movie);
    ASSERT_GE(reports.size(), 4u);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_LE(reports.back(), 101);
}

// Bytes that repeat now and then, so that matches reach back over chunk
// boundaries, the rest noise.
Bytes Payload(size_t size, uint32_t seed) {
    Bytes bytes(size);
    uint32_t x = seed;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245 + 12345;
        // From byte 1000 on, the top four bits of x are below 4 in about 4 of 16 steps, and then
        // the byte 1000 places back is repeated; otherwise a noise byte is used.
        bytes[i] = i >= 1000 && (x >> 28) < 4 ? bytes[i - 1000] : uint8_t(x >> 16);
    }
    return bytes;
}

// One payload to write: its kind and its length in bytes.
struct TPiece {
    TPayloadKind Kind;
    size_t Size;
};

// Writes the pieces, each marked with its kind, and returns the zlib stream.
Bytes DeflatePieces(const std::vector<TPiece>& pieces, unsigned threads, Bytes& written) {
    TMemoryStream out;
    TDeflateStream deflater(out, {}, threads);
    for (const TPiece& piece : pieces) {
        // Pieces of one size are alike, so later ones match earlier ones.
        const Bytes bytes = Payload(piece.Size, uint32_t(piece.Size));
        // The marker lives for one loop iteration, so its kind covers this Write and ends when the
        // marker is destroyed at the end of the iteration.
        const TPackedPayload marked(deflater, piece.Kind);
        deflater.Write(bytes);
        written.insert(written.end(), bytes.begin(), bytes.end());
    }
    deflater.Finish();
    // TotalIn must count every uncompressed byte across all pieces and kinds.
    EXPECT_EQ(deflater.TotalIn(), written.size());
    return out.Data;
}

// Coded payloads go through chunks compressed side by side; whatever the
// mix of kinds and the thread count, the stream inflates (checksum and all)
// to what was written, and its bytes do not depend on the threads.
TEST(DeflateStream, EveryMixOfPayloadsInflatesToWhatWasWritten) {
    using enum TPayloadKind;
    // Sizes such as Chunk + 1 and 3 * Chunk + 17 land just past chunk boundaries, and the empty
    // and zero-size cases cover streams with no data.
    constexpr size_t Chunk = 128 * 1024;
    const std::vector<std::vector<TPiece>> cases = {
        {},
        {{Plain, 10}},
        {{Coded, 0}},
        {{Coded, 1}},
        {{Coded, Chunk}},
        {{Plain, 100}, {Coded, 3 * Chunk + 17}, {Plain, 50}},
        {{Plain, 5000}, {Coded, 10}, {Plain, 5000}, {Coded, 5000}},
        {{Coded, Chunk + 1}, {Coded, 5}, {Deflated, 70000}, {Coded, 2 * Chunk}},
        {{Deflated, 100}, {Coded, 40 * Chunk}, {Plain, 200000}, {Coded, 999}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        Bytes written;
        // The single-thread output is the reference. The three-thread run must produce identical
        // bytes.
        const Bytes one = DeflatePieces(cases[i], 1, written);
        Bytes ignored;
        EXPECT_EQ(DeflatePieces(cases[i], 3, ignored), one);
        // One spare byte lets an overlong result show. One extra byte changes the length, and more
        // than one makes uncompress fail for lack of room.
        Bytes inflated(written.size() + 1);
        uLongf length = inflated.size();
        ASSERT_EQ(uncompress(inflated.data(), &length, one.data(), one.size()), Z_OK);
        inflated.resize(length);
        EXPECT_EQ(inflated, written);
    }
}

// A sink that fails after some bytes, as a full disk does.
class TFailingStream final : public TStream {
public:
    explicit TFailingStream(size_t room) : Room(room) {}
    using TStream::Write;
    // A write larger than the room left throws without using any room; otherwise the room shrinks.
    // For example, with room 1000, a 600-byte write leaves 400, and a following 500-byte write
    // throws.
    void Write(std::span<const uint8_t> bytes) override {
        if (bytes.size() > Room)
            throw ESWFError("disk full", TErrorKind::OutputFile);
        Room -= bytes.size();
    }
    size_t Room;
};

// A coded payload is written out when it ends, in the marker's destructor,
// which must not throw; the first error comes back at the next call.
TEST(DeflateStream, AFailureAtAPayloadsEndComesBackAtTheNextCall) {
    // The payload is mostly noise, so its compressed form overflows the 1000 bytes of room while
    // the payload is being written out.
    TFailingStream sink(1000);
    TDeflateStream deflater(sink, {}, 2);
    {
        const TPackedPayload marked(deflater, TPayloadKind::Coded);
        deflater.Write(Payload(50000, 7));
    }
    // The first call is a Write and the second is Finish. Both must rethrow the stored disk-full
    // error with its OutputFile kind.
    for (int call = 0; call < 2; ++call) {
        try {
            call == 0 ? deflater.Write(Bytes{1, 2, 3}) : deflater.Finish();
            ADD_FAILURE() << "call " << call << " went through";
        } catch (const ESWFError& error) {
            EXPECT_STREQ(error.what(), "disk full");
            EXPECT_EQ(error.Kind(), TErrorKind::OutputFile);
        }
    }
}

TEST(TagFraming, ShortAndLongHeaders) {
    struct Case {
        const char* Name;
        TTagCode Code;
        size_t BodySize;
        Bytes Header;
    };
    const std::vector<Case> cases = {
        // DoAction (12): 12 * 64 + 62 = 0x033E.
        {"Short62", TTagCode::DoAction, 62, {0x3E, 0x03}},
        {"Long63", TTagCode::DoAction, 63, {0x3F, 0x03, 63, 0, 0, 0}},
        {"Empty", TTagCode::DoAction, 0, {0x00, 0x03}},
        // DefineBitsLossless (20) is always long: 20 * 64 + 63 = 0x053F.
        {"LosslessAlwaysLong", TTagCode::DefineBitsLossless, 10, {0x3F, 0x05, 10, 0, 0, 0}},
        {"Lossless2AlwaysLong", TTagCode::DefineBitsLossless2, 1, {0x3F, 0x09, 1, 0, 0, 0}},
        {"VideoStreamAlwaysLong", TTagCode::DefineVideoStream, 1, {0x3F, 0x0F, 1, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        TSizedTag tag(c.Code, c.BodySize);
        TMemoryStream out;
        TBitsEngine be(out);
        tag.WriteToStream(be);
        // The output is exactly the header plus the body. For example, a 63-byte DoAction gives 6
        // + 63 = 69 bytes.
        ASSERT_EQ(out.Size(), c.Header.size() + c.BodySize) << c.Name;
        EXPECT_EQ(Bytes(out.Data.begin(), out.Data.begin() + c.Header.size()), c.Header) << c.Name;
        EXPECT_EQ(tag.BodySize(), c.BodySize) << c.Name;

        // Parsing the written bytes back gives the same code and length. The body offset equals
        // the header's size, which is 2 or 6 bytes.
        TBitsReader reader(out.Data);
        TTagHeader header = ReadTagHeader(reader);
        EXPECT_EQ(header.Code, uint16_t(c.Code)) << c.Name;
        EXPECT_EQ(header.Length, c.BodySize) << c.Name;
        EXPECT_EQ(header.BodyOffset, c.Header.size()) << c.Name;
    }
}

TEST(TagFraming, ShowFrameAndEndAreTwoBytes) {
    TMemoryStream out;
    TBitsEngine be(out);
    TSWFShowFrame().WriteToStream(be);
    TSWFEnd().WriteToStream(be);
    // Both tags have empty bodies, so each writes only its two-byte header.
    EXPECT_EQ(out.Data, Bytes({0x40, 0x00, 0x00, 0x00}));
}

TEST(SWFStream, SaveToFileReplacesOnlyWhenComplete) {
    // The directory name includes the process id, so runs of this test in separate processes use
    // separate folders.
    auto dir =
        std::filesystem::temp_directory_path() / ("parvane-stream-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto target = dir / "movie.swf";
    {
        std::ofstream old(target);
        old << "previous";
    }
    TTestMovie movie(0, 0, 100, 100, 12, true);
    movie.MakeStream();
    movie.SaveToFile(target.string());
    // The flag is true, so 100 units become 2000 in the rectangle read back from the saved file.
    EXPECT_EQ(ReadSWFFileFrom(target.string()).FrameSize, (TRectRec{0, 2000, 0, 2000}));
    // After a successful save the directory holds only the target.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1)
        << "no temporary file is left behind";

    // A folder that cannot be written: the save fails and the old file stays.
    if (::geteuid() != 0) {
        std::filesystem::permissions(dir, std::filesystem::perms::owner_read |
                                              std::filesystem::perms::owner_exec);
        EXPECT_THROW(movie.SaveToFile(target.string()), ESWFError);
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    }
    // A path whose parent folder does not exist must also fail with ESWFError.
    EXPECT_THROW(movie.SaveToFile((dir / "missing" / "movie.swf").string()), ESWFError);
    std::filesystem::remove_all(dir);
}

TEST(SWFStream, FailedWriteLeavesThePreviousFile) {
    auto dir =
        std::filesystem::temp_directory_path() / ("parvane-full-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto target = dir / "movie.swf";
    {
        std::ofstream old(target);
        old << "previous";
    }
    // A writer that fails half-way, like a full disk.
    {
        // The stream is destroyed without Commit, so the checks below expect the old content to
        // stay and no extra file to remain in the directory.
        TSafeFileStream file(target.string());
        file.Write("half", 4);
    } // destroyed without Commit
    std::ifstream in(target);
    std::string content((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(content, "previous");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace swf
