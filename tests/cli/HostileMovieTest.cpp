// Movies made to cost: a button that places itself over and over, and
// compressed bodies that inflate to gigabytes. Each command finishes, says
// what it refused, and keeps its memory near what the movie really holds.
#include "CliRun.h"
#include "HostileMovies.h"
#include "PlayerWidgetMovies.h"
#include "flash/FlashMovie.h"
#include "swf/SWFFile.h"
#include "swf/Streams.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstdint>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

extern char** environ;

namespace {

using namespace clitest;
using Bytes = std::vector<uint8_t>;

constexpr uint64_t MiB = uint64_t(1) << 20;
constexpr uint64_t GiB = uint64_t(1) << 30;

bool WriteFile(const QString& name, const Bytes& data) {
    QFile file(name);
    return file.open(QIODevice::WriteOnly) &&
           file.write(reinterpret_cast<const char*>(data.data()), qint64(data.size())) ==
               qint64(data.size());
}

TEST(HostileMovie, SelfPlacingButtonsRenderInPartAndSaySoOnce) {
    QTemporaryDir dir;
    for (int n : {10, 30}) {
        widgetmovies::TMovieRecipe recipe;
        recipe.SelfPlacements = n;
        recipe.Frames = 2;
        const QString movie = dir.filePath(QString("self%1.swf").arg(n));
        ASSERT_TRUE(WriteFile(movie, widgetmovies::MovieBytes(recipe)));
        const QString frames = dir.filePath(QString("frames%1").arg(n));
        TRun run = RunCli({"render", movie, "--frames", "1-2", "-o", frames});
        EXPECT_EQ(run.ExitCode, 0) << n << run.Err.toStdString();
        EXPECT_EQ(run.Err.count("drawn in part"), 1) << n << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains("Frame 1 ")) << n << run.Err.toStdString();
        const QImage second(frames + "/frame-0002.png");
        ASSERT_FALSE(second.isNull()) << n;
        EXPECT_EQ(second.pixelColor(75, 25), QColor(255, 255, 0)) << n;
    }
}

// --- inflate bombs ---------------------------------------------------------------------

// The frame rectangle (550 x 400), rate and count, then the header of a tag
// of code with a body of length bytes.
Bytes MovieHead(uint16_t code, uint32_t length) {
    Bytes head = {0x78, 0x00, 0x05, 0x5F, 0x00, 0x00, 0x0F, 0xA0, 0x00, 0x00, 0x0C, 0x01, 0x00};
    const uint16_t word = uint16_t(code << 6 | 0x3F);
    head.insert(head.end(), {uint8_t(word), uint8_t(word >> 8)});
    for (int i = 0; i < 4; ++i)
        head.push_back(uint8_t(length >> (8 * i)));
    return head;
}

constexpr uint64_t HeadSize = 8 + 19; // the fixed header and MovieHead
constexpr uint16_t UnknownCode = 777;
constexpr uint16_t DefineBitsLosslessCode = 20;
constexpr size_t EndTagSize = 2; // code 0, length 0: two more zero bytes

struct TMeasuredRun {
    int ExitCode = -1;
    long PeakKiB = 0;
    std::string Out, Err;
};

std::string ReadText(const QString& name) {
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// Runs the command line in sh with its address space limited by ulimit -v,
// and measures its peak resident memory. The sanitizers reserve terabytes of
// address space up front, so under them ulimit -v cannot tell; there the
// sanitizer's own resident memory limit stands guard instead.
TMeasuredRun RunWithMemoryLimit(const QStringList& args, uint64_t limit, const QString& dir) {
#if defined(__SANITIZE_ADDRESS__)
    const std::string ulimit = "unlimited";
    std::string sanitizer = qEnvironmentVariable("ASAN_OPTIONS").toStdString();
    sanitizer += (sanitizer.empty() ? "" : ":") + std::string("hard_rss_limit_mb=") +
                 std::to_string(limit / MiB);
    setenv("ASAN_OPTIONS", sanitizer.c_str(), 1);
#else
    const std::string ulimit = std::to_string(limit / 1024);
#endif
    const std::string out = dir.toStdString() + "/out", err = dir.toStdString() + "/err";
    const std::string script =
        "ulimit -v " + ulimit + " && exec \"$0\" \"$@\" >'" + out + "' 2>'" + err + "'";
    std::vector<std::string> words = {"sh", "-c", script, PARVANE_CLI};
    for (const QString& arg : args)
        words.push_back(arg.toStdString());
    std::vector<char*> argv = ExecArguments(words);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv.data(), environ);
#if defined(__SANITIZE_ADDRESS__)
    setenv("ASAN_OPTIONS",
           qEnvironmentVariable("ASAN_OPTIONS")
               .toStdString()
               .substr(0, sanitizer.rfind(":hard_rss_limit_mb"))
               .c_str(),
           1);
#endif
    TMeasuredRun run;
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start sh";
        return run;
    }
    int status = 0;
    rusage usage{};
    EXPECT_EQ(wait4(pid, &status, 0, &usage), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.PeakKiB = usage.ru_maxrss;
    run.Out = ReadText(QString::fromStdString(out));
    run.Err = ReadText(QString::fromStdString(err));
    return run;
}

TEST(HostileMovie, InflateBombsStayWithinAMemoryLimit) {
    QTemporaryDir dir;
    const QString output = dir.filePath("frame.png");
    // Memory beside the movie's own: the program, Qt, and the sanitizers'
    // shadow of what it touches. Holding a body twice over, as a copy after
    // inflating it, does not fit.
    constexpr uint64_t Budget = 400 * MiB;
    constexpr uint64_t Big = 512 * MiB;
    struct TCase {
        const char* Name;
        QString Command;
        Bytes Movie;
        uint64_t Limit;
        int ExitCode;
        const char* Says; // on stdout for success, else on stderr
    } cases[] = {
        {"dump passes over a tag it cannot describe", "dump",
         hostile::Bomb(MovieHead(UnknownCode, uint32_t(Big)), Big + EndTagSize,
                       HeadSize + Big + EndTagSize),
         Budget, 0, "\"code\":0"},
        {"dump refuses a body beyond its header's length", "dump",
         hostile::Bomb(MovieHead(UnknownCode, uint32_t(Big)), GiB, HeadSize + Big + EndTagSize),
         Budget, 1, "exceeds the header's file length"},
        {"dump refuses a describable tag over its limit", "dump",
         hostile::Bomb(MovieHead(DefineBitsLosslessCode, uint32_t(3 * GiB)), Big,
                       HeadSize + 3 * GiB),
         Budget, 1, "exceed the limit"},
        {"render refuses a tag longer than the body", "render",
         hostile::Bomb(MovieHead(UnknownCode, uint32_t(3 * GiB)), Big,
                       HeadSize + 3 * GiB + EndTagSize),
         Budget, 1, "but only"},
        // Unpacked onto the disk and read from there as it plays.
        {"render holds none of a large body", "render",
         hostile::Bomb(MovieHead(UnknownCode, uint32_t(Big)), Big + EndTagSize,
                       HeadSize + Big + EndTagSize),
         Budget, 0, "written"},
        {"render holds no more than the header declares", "render",
         hostile::Bomb(MovieHead(UnknownCode, uint32_t(GiB)), GiB, Big / 4), Big / 4 + Budget, 1,
         "exceeds the header's file length"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString movie = dir.filePath("bomb.swf");
        ASSERT_TRUE(WriteFile(movie, c.Movie));
        QStringList args = {c.Command, movie};
        if (c.Command == "render")
            args << "--frame"
                 << "1"
                 << "-o" << output;
        const TMeasuredRun run = RunWithMemoryLimit(args, c.Limit, dir.path());
        EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err;
        EXPECT_NE((c.ExitCode == 0 ? run.Out : run.Err).find(c.Says), std::string::npos) << run.Err;
        EXPECT_LT(uint64_t(run.PeakKiB) * 1024, c.Limit);
        if (c.Command == "render") {
            EXPECT_EQ(QFile::remove(output), c.ExitCode == 0);
        }
    }
}

} // namespace

namespace {

// --- long and large movies ---------------------------------------------------------------

// A movie of more than a gigabyte plays from its file: frame 2 lies behind a
// tag of 1.1 GiB, and render draws it while holding no more than a small one.
TEST(HostileMovie, AMovieOverAGigabyteRendersInBoundedMemory) {
    auto movie = hostile::PixelMovie(100, 100);
    auto& red = movie->AddRectangle(0, 0, 50, 100);
    red.SetSolidFill(hostile::Red);
    movie->PlaceObject(red, 1);
    movie->ShowFrame();
    auto& green = movie->AddRectangle(50, 0, 100, 100);
    green.SetSolidFill(hostile::Green);
    movie->PlaceObject(green, 2);
    movie->ShowFrame();
    const Bytes plain = hostile::Saved(*movie);
    const swf::TSWFFile file = swf::ReadSWFFile(plain);
    size_t firstShowFrame = 0;
    for (const swf::TRawTag& tag : file.Tags)
        if (tag.Code == 1 && firstShowFrame == 0)
            firstShowFrame = tag.BodyOffset;
    ASSERT_GT(firstShowFrame, 0u);

    constexpr uint64_t Large = GiB + 100 * MiB;
    Bytes prefix(plain.begin() + 8, plain.begin() + long(firstShowFrame));
    const uint16_t word = uint16_t(UnknownCode << 6 | 0x3F);
    prefix.insert(prefix.end(), {uint8_t(word), uint8_t(word >> 8)});
    for (int i = 0; i < 4; ++i)
        prefix.push_back(uint8_t(Large >> (8 * i)));
    const Bytes suffix(plain.begin() + long(firstShowFrame), plain.end());
    const uint64_t declared = 8 + prefix.size() + Large + suffix.size();

    QTemporaryDir dir;
    const QString name = dir.filePath("large.swf");
    ASSERT_TRUE(WriteFile(name, hostile::Bomb(prefix, Large, declared, {0}, suffix)));
    const QString output = dir.filePath("frame.png");
    constexpr uint64_t Budget = 400 * MiB;
    const TMeasuredRun run =
        RunWithMemoryLimit({"render", name, "--frame", "2", "-o", output}, Budget, dir.path());
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_LT(uint64_t(run.PeakKiB) * 1024, Budget);
    const QImage frame(output);
    ASSERT_FALSE(frame.isNull());
    EXPECT_EQ(frame.pixelColor(25, 50), QColor(255, 0, 0));
    EXPECT_EQ(frame.pixelColor(75, 50), QColor(0, 255, 0));
}

// Movies that cost by their length: one shape placed at a new depth in each
// of 65,535 frames, whose display lists the player may not copy at every
// step; and 50 million frames, more than the player takes on. Each ends with
// one line, in bounded memory.
TEST(HostileMovie, LongMoviesEndInBoundedMemory) {
    QTemporaryDir dir;
    constexpr uint64_t Limit = GiB;

    constexpr int Depths = 65535;
    const QString deepName = dir.filePath("deep.swf");
    ASSERT_TRUE(WriteFile(deepName, hostile::DeepMovie(Depths)));
    const QString output = dir.filePath("frame.png");
    TMeasuredRun run = RunWithMemoryLimit(
        {"render", deepName, "--frame", QString::number(Depths), "-o", output}, Limit, dir.path());
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(QString::fromStdString(run.Err).count('\n'), 1) << run.Err;
    EXPECT_NE(run.Err.find("drawn in part"), std::string::npos) << run.Err;
    EXPECT_LT(uint64_t(run.PeakKiB) * 1024, Limit);

    const QString framesName = dir.filePath("frames.swf");
    ASSERT_TRUE(WriteFile(framesName, hostile::ShowFrameMovie(50'000'000)));
    run =
        RunWithMemoryLimit({"render", framesName, "--frame", "1", "-o", output}, Limit, dir.path());
    EXPECT_EQ(run.ExitCode, 1) << run.Err;
    EXPECT_EQ(QString::fromStdString(run.Err).count('\n'), 1) << run.Err;
    EXPECT_NE(run.Err.find("more than 1048576 frames"), std::string::npos) << run.Err;
    EXPECT_NE(run.Err.find("frames.swf"), std::string::npos) << run.Err;
    EXPECT_LT(uint64_t(run.PeakKiB) * 1024, Limit);
}

} // namespace
