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
    void MakeStream() override {
        BodyStream().Clear();
        TBitsEngine be(BodyStream());
        for (auto& tag : Tags)
            tag->WriteToStream(be);
        TSWFEnd().WriteToStream(be);
    }
    std::vector<std::unique_ptr<TSWFObject>> Tags;
};

// A tag with a body of a given length.
class TSizedTag final : public TSWFObject {
public:
    TSizedTag(TTagCode code, size_t size) : TSWFObject(code), Size(size) {}
    void WriteTagBody(TBitsEngine& be) override {
        for (size_t i = 0; i < Size; ++i)
            be.WriteByte(uint8_t(i));
    }
    size_t Size;
};

Bytes Saved(TBasedSWFStream& movie) {
    TMemoryStream out;
    movie.SaveToStream(out);
    return out.Data;
}

TEST(SWFStream, EmptyMovieIsTheTwentyThreeBytesOfTheFormat) {
    TTestMovie movie(0, 0, 550 * 20, 400 * 20, 12, false);
    movie.MakeStream();
    EXPECT_EQ(Saved(movie),
              Bytes({0x46, 0x57, 0x53, 0x05, 0x17, 0x00, 0x00, 0x00, 0x78, 0x00, 0x05, 0x5F,
                     0x00, 0x00, 0x0F, 0xA0, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(movie.FileLength(), 23u);
    EXPECT_EQ(movie.Signature(), "FWS");
}

TEST(SWFStream, HeaderSizeFollowsTheRectangle) {
    TTestMovie movie(0, 0, 8000, 6000, 30, false);
    EXPECT_EQ(movie.HeaderSize(), 20u);
    TTestMovie pixels(0, 0, 400, 300, 30, true);
    EXPECT_EQ(pixels.MovieRect(), (TWinRect{0, 0, 8000, 6000}));
    EXPECT_EQ(pixels.UnitFactor(), 20);
}

TEST(SWFStream, CompressionRaisesTheVersionToSix) {
    TTestMovie plain;
    plain.SetVersion(4);
    EXPECT_EQ(plain.Version(), 4);
    plain.SetCompressed(true);
    EXPECT_EQ(plain.Version(), 6);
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

    movie.SetCompressed(true);
    Bytes compressed = Saved(movie);
    EXPECT_EQ(Saved(movie), compressed) << "two saves give the same file";
    ASSERT_GT(compressed.size(), 8u);
    EXPECT_EQ(Bytes(compressed.begin(), compressed.begin() + 4), Bytes({'C', 'W', 'S', 6}));
    EXPECT_EQ(movie.FileLength(), plain.size()) << "the length counts the uncompressed file";
    EXPECT_EQ(compressed[4] | compressed[5] << 8, int(plain.size()));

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
    movie.OnProgress = [&](TBasedSWFStream&, int percent, TProgressStage stage) {
        EXPECT_EQ(stage, TProgressStage::Compress);
        reports.push_back(percent);
    };
    Saved(movie);
    ASSERT_GE(reports.size(), 4u);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
    EXPECT_LE(reports.back(), 101);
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
        ASSERT_EQ(out.Size(), c.Header.size() + c.BodySize) << c.Name;
        EXPECT_EQ(Bytes(out.Data.begin(), out.Data.begin() + c.Header.size()), c.Header) << c.Name;
        EXPECT_EQ(tag.BodySize(), c.BodySize) << c.Name;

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
    EXPECT_EQ(out.Data, Bytes({0x40, 0x00, 0x00, 0x00}));
}

TEST(SWFStream, SaveToFileReplacesOnlyWhenComplete) {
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
    EXPECT_EQ(ReadSWFFileFrom(target.string()).FrameSize, (TRectRec{0, 2000, 0, 2000}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1)
        << "no temporary file is left behind";

    // A folder that cannot be written: the save fails and the old file stays.
    if (::geteuid() != 0) {
        std::filesystem::permissions(dir, std::filesystem::perms::owner_read |
                                              std::filesystem::perms::owner_exec);
        EXPECT_THROW(movie.SaveToFile(target.string()), ESWFError);
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
    }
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
