/*
 * Tests writing a slide show as a single executable and reading it back. The written file is the
 * player stub copied unchanged, then a 24-byte block (colour, style, exit key, width, height,
 * title length), then the title, the movie, and an 8-byte tail of signature and stub size. The
 * fixture builds a patterned stub and movie in a per-test temporary folder and checks the layout
 * byte by byte. The ExeTailTest cases build small files with SmallExe and pass each one through
 * both readers in Readers. A file without the signature gives no result, and a damaged offset or
 * title length throws ESWFError naming the file.
 */
#include "publish/ExeOutput.h"

#include "swf/Streams.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using publish::TExeSettings;

// The stub and the movie have different sizes and seeds, so a byte comparison cannot confuse one
// region of the file with the other.
constexpr size_t StubSize = 100000;
constexpr size_t MovieSize = 5000;
constexpr size_t MaxRead = size_t(1) << 20;

// Each byte is i*7+seed truncated to 8 bits; for example, seed 2 gives 2, 9, 16 and so on. The
// pattern is not uniform, so a shifted or truncated copy fails the comparison.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(i * 7 + seed);
    return bytes;
}

void Put(const fs::path& path, std::span<const uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class ExeOutputTest : public testing::Test {
protected:
    void SetUp() override {
        Dir = fs::temp_directory_path() /
              ("parvane-exe-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        fs::create_directories(Dir);
        Stub = Pattern(StubSize, 1);
        Movie = Pattern(MovieSize, 2);
        Put(Dir / "showrun", Stub);
        Show.MovieWidth = 640;
        Show.MovieHeight = 480;
        Show.BackColor = 0xF0CAA6;
    }
    void TearDown() override { fs::remove_all(Dir); }

    std::string Target() const { return (Dir / "show.exe").string(); }
    std::string StubPath() const { return (Dir / "showrun").string(); }

    fs::path Dir;
    std::vector<uint8_t> Stub;
    std::vector<uint8_t> Movie;
    model::TSlideShow Show;
};

TEST_F(ExeOutputTest, LayoutToTheByte) {
    TExeSettings settings;
    settings.Style = publish::TExeStyle::FullScreen;
    settings.KeyForExit = publish::TExitKey::Esc;
    publish::WriteExecutable(Target(), StubPath(), settings, Show,
                             publish::MovieBytesWriter(Movie));

    const std::vector<uint8_t> file = swf::ReadWholeFile(Target(), MaxRead);
    // 100000 stub bytes plus the 24-byte block, the 10 bytes of the default title "Slide Show",
    // 5000 movie bytes and the 8-byte tail add up to 105042.
    ASSERT_EQ(file.size(), 105042u); // stub + 24 + "Slide Show" + movie + tail
    EXPECT_TRUE(std::equal(Stub.begin(), Stub.end(), file.begin()));
    const std::vector<uint8_t> header = {
        0xA6, 0xCA, 0xF0, 0x00, // BackColor
        0x02, 0x00, 0x00, 0x00, // Full screen
        0x01, 0x00, 0x00, 0x00, // Esc
        0x80, 0x02, 0x00, 0x00, // 640
        0xE0, 0x01, 0x00, 0x00, // 480
        0x0A, 0x00, 0x00, 0x00, // title length
        'S',  'l',  'i',  'd',  'e', ' ', 'S', 'h', 'o', 'w',
    };
    EXPECT_EQ(
        std::vector<uint8_t>(file.begin() + StubSize, file.begin() + StubSize + header.size()),
        header);
    EXPECT_TRUE(std::equal(Movie.begin(), Movie.end(), file.begin() + StubSize + header.size()));
    // The tail is the signature followed by the stub size, both little-endian, matching the order
    // in which SmallExe writes them.
    const std::vector<uint8_t> tail = {0xD2, 0x1F, 0x94, 0x37, 0xA0, 0x86, 0x01, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(file.end() - 8, file.end()), tail);

    const auto payload = publish::ReadExecutable(Target(), MaxRead);
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->StubSize, StubSize);
    EXPECT_EQ(payload->BackColor, 0xF0CAA6u);
    EXPECT_EQ(payload->Style, 2);
    // Esc is stored as 1.
    EXPECT_EQ(payload->KeyForExit, 1);
    EXPECT_EQ(payload->MovieWidth, 640);
    EXPECT_EQ(payload->MovieHeight, 480);
    EXPECT_EQ(payload->Title, "Slide Show");
    EXPECT_EQ(payload->Movie, Movie);
}

TEST_F(ExeOutputTest, ResultIsExecutableAndReplacesTheOldFile) {
    // The existing file is twice the stub's size, so the exact size check below also proves that
    // no old bytes remain after the new content.
    Put(Target(), Pattern(StubSize * 2, 3));
    TExeSettings settings;
    settings.Title = "";
    publish::WriteExecutable(Target(), StubPath(), settings, Show,
                             publish::MovieBytesWriter(Movie));

    // umask can only be read by setting it, so it is set to 0 and immediately restored. The file
    // must have full permissions reduced only by that mask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(Target().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0777 & ~mask);
    // With an empty title, the file is the stub, the 24-byte block, no title bytes, the movie and
    // the 8-byte tail: StubSize + 32 + MovieSize.
    EXPECT_EQ(fs::file_size(Target()), StubSize + 32 + MovieSize);
    // Only showrun and show.exe remain in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(Dir), {}), 2); // no temporary left

    const auto payload = publish::ReadExecutable(Target(), MaxRead);
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->Title, "");
    EXPECT_EQ(payload->Style, 0);
    EXPECT_EQ(payload->KeyForExit, 4);
    EXPECT_EQ(payload->Movie, Movie);
}

TEST_F(ExeOutputTest, MissingStubIsAnIOErrorAndLeavesNoFile) {
    fs::remove(StubPath());
    try {
        publish::WriteExecutable(Target(), StubPath(), TExeSettings{}, Show,
                                 publish::MovieBytesWriter(Movie));
        FAIL() << "no error";
    } catch (const publish::EExecutableError& error) {
        EXPECT_STREQ(error.what(), "I/O Error.");
        // The detail carries the full stub path. The folder is empty afterwards, because the stub
        // was its only file and neither the target nor a partial file was created.
        EXPECT_NE(error.Detail().find(StubPath()), std::string::npos) << error.Detail();
    }
    EXPECT_TRUE(fs::is_empty(Dir));
}

TEST_F(ExeOutputTest, UnwritableTargetIsAnIOError) {
    // The parent folder "no" does not exist, so the target cannot be created.
    EXPECT_THROW(publish::WriteExecutable((Dir / "no" / "x.exe").string(), StubPath(),
                                          TExeSettings{}, Show, publish::MovieBytesWriter(Movie)),
                 publish::EExecutableError);
}

// A file of a 4-byte stub, the block and the tail, with the fields to damage.
std::vector<uint8_t> SmallExe(uint32_t stubSize, int32_t titleLength, size_t titleBytes,
                              uint32_t signature = publish::ExeSignature) {
    // The layout is a 4-byte stub, five settings words (white, style 0, key 4, 480 by 360), the
    // title length, titleBytes bytes of 'T', a three-byte "FWS" movie, then the signature and the
    // stub size. With stubSize 4 and titleLength 2, the block starts right after the stub and the
    // tail starts at byte 33.
    swf::TMemoryStream out;
    const std::vector<uint8_t> stub = {'M', 'Z', 0, 0};
    out.Write(stub);
    auto put = [&out](uint32_t v) {
        const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
        out.Write(b, sizeof b);
    };
    for (uint32_t v : {0xFFFFFFu, 0u, 4u, 480u, 360u})
        put(v);
    put(uint32_t(titleLength));
    out.Write(std::vector<uint8_t>(titleBytes, 'T'));
    out.Write(std::vector<uint8_t>{'F', 'W', 'S'});
    put(signature);
    put(stubSize);
    return out.Data;
}

// The two ways in: the whole file in memory, and the settings and title read
// from the file in parts (the movie left out).
struct TReader {
    const char* Name;
    bool WithMovie;
    // Both readers receive the file's bytes, and both name the file show.exe, so error texts can
    // be checked for that name.
    std::optional<publish::TExePayload> (*Read)(const std::vector<uint8_t>& file);
};
const TReader Readers[] = {
    {"in memory", true,
     [](const std::vector<uint8_t>& file) { return publish::ParseExecutable(file, "show.exe"); }},
    {"header from the file", false,
     [](const std::vector<uint8_t>& file) {
         // The file is written to a per-process folder. TRemove deletes that folder when the
         // lambda returns, including when the reader throws.
         const fs::path path =
             fs::temp_directory_path() / ("parvane-exe-" + std::to_string(::getpid())) / "show.exe";
         fs::create_directories(path.parent_path());
         std::ofstream(path, std::ios::binary)
             .write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
         struct TRemove {
             fs::path Folder;
             ~TRemove() { fs::remove_all(Folder); }
         } remove{path.parent_path()};
         // Only the header is read, so the Movie field stays empty; WithMovie is false for this
         // reader.
         return publish::ReadExecutableHeader(path.string());
     }},
};

TEST(ExeTailTest, ReadsAWellFormedBlock) {
    for (const TReader& reader : Readers) {
        SCOPED_TRACE(reader.Name);
        const auto payload = reader.Read(SmallExe(4, 2, 2));
        ASSERT_TRUE(payload);
        EXPECT_EQ(payload->StubSize, 4u);
        EXPECT_EQ(payload->BackColor, 0xFFFFFFu);
        EXPECT_EQ(payload->MovieWidth, 480);
        EXPECT_EQ(payload->MovieHeight, 360);
        EXPECT_EQ(payload->Title, "TT");
        const std::vector<uint8_t> movie = {'F', 'W', 'S'};
        EXPECT_EQ(payload->Movie, reader.WithMovie ? movie : std::vector<uint8_t>());
        // The title may run up to the tail, leaving an empty movie.
        const auto whole = reader.Read(SmallExe(4, 5, 2));
        ASSERT_TRUE(whole);
        EXPECT_EQ(whole->Title, "TTFWS");
        EXPECT_TRUE(whole->Movie.empty());
    }
}

TEST(ExeTailTest, NoSignatureMeansNoShow) {
    for (const TReader& reader : Readers) {
        SCOPED_TRACE(reader.Name);
        // The test expects this signature value to be rejected. A file shorter than the 8-byte
        // tail, or an empty file, also yields no result instead of an error.
        EXPECT_FALSE(reader.Read(SmallExe(4, 2, 2, 0x37941FD3)));
        EXPECT_FALSE(reader.Read(std::vector<uint8_t>{0xD2, 0x1F, 0x94}));
        EXPECT_FALSE(reader.Read({}));
    }
}

// Each damaged file must throw ESWFError from both readers, and the message must name show.exe.
// Returning any value, even an empty one, counts as a failure.
TEST(ExeTailTest, RejectsDamagedTails) {
    const struct {
        const char* What;
        std::vector<uint8_t> File;
    } cases[] = {
        {"offset past the end", SmallExe(1000, 2, 2)},
        {"offset at the tail", SmallExe(4 + 24 + 2 + 3, 2, 2)},
        {"offset leaving no room for the settings", SmallExe(4 + 10, 2, 2)},
        {"offset of all ones", SmallExe(0xFFFFFFFF, 2, 2)},
        {"title past the tail", SmallExe(4, 6, 2)},
        {"negative title length", SmallExe(4, -1, 2)},
        {"huge title length", SmallExe(4, 0x7FFFFFFF, 2)},
    };
    for (const TReader& reader : Readers) {
        for (const auto& c : cases) {
            try {
                (void)reader.Read(c.File);
                ADD_FAILURE() << reader.Name << ", " << c.What << ": accepted";
            } catch (const swf::ESWFError& error) {
                EXPECT_NE(std::string(error.what()).find("show.exe"), std::string::npos)
                    << reader.Name << ", " << c.What;
            }
        }
    }
}

TEST(ExeTailTest, HeaderOfAMissingFileIsAnError) {
    EXPECT_THROW((void)publish::ReadExecutableHeader("/nonexistent/show.exe"), swf::ESWFError);
}

} // namespace
