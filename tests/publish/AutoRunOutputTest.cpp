// The AutoRun output: the file sets of both variants, the icon's fallback,
// the staging folder of a burn, and the disc writer started on it.
#include "publish/AutoRunOutput.h"

#include "publish/HtmlPage.h"
#include "swf/SWFError.h"
#include "swf/Streams.h"

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <set>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using publish::TAutoRunVariant;

constexpr size_t MaxRead = size_t(16) << 20;

std::vector<uint8_t> Bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

// Writes the text as raw bytes and replaces any existing file, but does not create the parent
// folder, so callers write only into folders made in SetUp.
void Put(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Reads through swf::ReadWholeFile with the 16 MiB cap in MaxRead and turns the bytes into a
// string unchanged.
std::string Get(const fs::path& path) {
    const std::vector<uint8_t> bytes = swf::ReadWholeFile(path.string(), MaxRead);
    return {bytes.begin(), bytes.end()};
}

// Lists only the direct entries of the folder, by file name and not recursively, so a set
// comparison checks exactly what one write left at the top level.
std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Only the owner's execute bit is checked; group and other bits do not affect the result.
bool IsExecutable(const fs::path& path) {
    return (fs::status(path).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

// Program folders, the cache folder and a target folder of their own for
// every test: the data folder with the default icon, the helper folder with a
// stand-in player stub and launcher.
class AutoRunOutputTest : public testing::Test {
protected:
    // The folder name holds the process id and the test name, so parallel runs and separate tests
    // never share files, and the initial remove_all clears what a crashed earlier run left. The
    // three environment variables point the data, helper and cache lookups at these folders, so
    // each test sees only the files it puts there.
    void SetUp() override {
        Dir = fs::temp_directory_path() /
              ("parvane-autorun-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(Dir);
        for (const char* sub : {"data", "libexec", "cache", "out"})
            fs::create_directories(Dir / sub);
        Put(Dir / "data" / "Default.ico", "default icon");
        Put(Dir / "libexec" / "showrun", "player stub");
        Put(Dir / "libexec" / "autorun", "launcher");
        // owner_all gives the owner read, write and execute and clears every other bit; the tests
        // later check that the copied launcher keeps the execute bit.
        fs::permissions(Dir / "libexec" / "autorun", fs::perms::owner_all);
        ::setenv("PARVANE_DATA_DIR", (Dir / "data").c_str(), 1);
        ::setenv("PARVANE_LIBEXEC_DIR", (Dir / "libexec").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (Dir / "cache").c_str(), 1);
        Show.MovieWidth = 320;
        Show.MovieHeight = 240;
        Show.BackColor = 0x0000FF;
    }
    // The variables are unset before the folder is removed, so no later test resolves paths into a
    // folder that no longer exists.
    void TearDown() override {
        for (const char* name : {"PARVANE_DATA_DIR", "PARVANE_LIBEXEC_DIR", "XDG_CACHE_HOME"})
            ::unsetenv(name);
        fs::remove_all(Dir);
    }

    // Every write uses the title "Beach" and full-screen style, and leaves the exit key at its
    // default. An empty icon means no icon was chosen, so the default icon from the data folder is
    // used, as the icon test shows.
    publish::TAutoRunFiles Write(const fs::path& folder, TAutoRunVariant variant,
                                 const std::string& movie, const std::string& icon = "") {
        publish::TAutoRunSettings settings;
        settings.Variant = variant;
        settings.Exe.Title = "Beach";
        settings.Exe.Style = publish::TExeStyle::FullScreen;
        settings.IconFile = icon;
        return publish::WriteAutoRunFiles(folder.string(), settings, Show,
                                          publish::MovieBytesWriter(Bytes(movie)));
    }

    fs::path Out() const { return Dir / "out"; }

    fs::path Dir;
    model::TSlideShow Show;
};

// The executable variant writes exactly three files, in the order exe, inf, ico. The INF uses CRLF
// line endings and upper-case names. The icon is the default copied from the data folder.
TEST_F(AutoRunOutputTest, ExecutableVariantFileSet) {
    const publish::TAutoRunFiles files = Write(Out(), TAutoRunVariant::Executable, "MOVIE");
    EXPECT_EQ(files.Written,
              (std::vector<std::string>{"autorun.exe", "autorun.inf", "autorun.ico"}));
    EXPECT_TRUE(files.Warnings.empty());
    EXPECT_EQ(Names(Out()), (std::set<std::string>{"autorun.exe", "autorun.inf", "autorun.ico"}));
    EXPECT_EQ(Get(Out() / "autorun.inf"), "[autorun]\r\nOPEN=AUTORUN.EXE\r\nICON=AUTORUN.ICO\r\n");
    EXPECT_EQ(Get(Out() / "autorun.ico"), "default icon");

    const auto payload = publish::ReadExecutable((Out() / "autorun.exe").string(), MaxRead);
    ASSERT_TRUE(payload);
    // The stub is the content of libexec/showrun, so the recorded stub size is the 11 bytes of
    // "player stub".
    EXPECT_EQ(payload->StubSize, std::string("player stub").size());
    EXPECT_EQ(payload->Title, "Beach");
    // Full-screen style is stored as 2, and the unset exit key reads back as 4.
    EXPECT_EQ(payload->Style, 2);
    EXPECT_EQ(payload->KeyForExit, 4);
    EXPECT_EQ(payload->Movie, Bytes("MOVIE"));
    EXPECT_TRUE(IsExecutable(Out() / "autorun.exe"));
}

// The HTML variant writes five files. Here autorun.exe is the launcher copied byte for byte, not a
// built show, and the page is exactly what HtmlPageText produces for the title and autorun.swf.
TEST_F(AutoRunOutputTest, HtmlVariantFileSetRefersToAutorunSwf) {
    const publish::TAutoRunFiles files = Write(Out(), TAutoRunVariant::Html, "MOVIE");
    EXPECT_EQ(files.Written, (std::vector<std::string>{"autorun.swf", "autorun.htm", "autorun.inf",
                                                       "autorun.ico", "autorun.exe"}));
    EXPECT_EQ(Names(Out()), (std::set<std::string>{"autorun.swf", "autorun.htm", "autorun.inf",
                                                   "autorun.ico", "autorun.exe"}));
    EXPECT_EQ(Get(Out() / "autorun.swf"), "MOVIE");
    EXPECT_EQ(Get(Out() / "autorun.htm"), publish::HtmlPageText(Show, "Beach", "autorun.swf"));
    EXPECT_EQ(Get(Out() / "autorun.inf"), "[autorun]\r\nOPEN=AUTORUN.EXE\r\nICON=AUTORUN.ICO\r\n");
    EXPECT_EQ(Get(Out() / "autorun.exe"), "launcher");
    EXPECT_TRUE(IsExecutable(Out() / "autorun.exe"));
}

// Each case sets up the chosen icon and the default icon, then writes, and expects either the
// exact content of the chosen or default icon or no icon file at all.
TEST_F(AutoRunOutputTest, IconIsTheChosenOneWhileItExistsElseTheDefault) {
    const fs::path chosen = Dir / "chosen.ico";
    const struct {
        const char* Name;
        bool Chosen;
        bool ChosenExists;
        bool DefaultExists;
        const char* Expected; // nullptr: no icon
    } cases[] = {
        {"chosen", true, true, true, "chosen icon"},
        {"chosen, no default", true, true, false, "chosen icon"},
        {"chosen but deleted", true, false, true, "default icon"},
        {"none chosen", false, false, true, "default icon"},
        {"neither", false, false, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove_all(Out());
        fs::create_directories(Out());
        // An old icon is placed first, so the cases that expect an icon prove it was overwritten
        // and not just left in place.
        Put(Out() / "autorun.ico", "old icon");
        // When no icon is expected, the old one is removed first, so this case checks only that
        // nothing is written, not that a stale icon is deleted.
        if (!c.Expected)
            fs::remove(Out() / "autorun.ico");
        fs::remove(chosen);
        if (c.ChosenExists)
            Put(chosen, "chosen icon");
        fs::remove(Dir / "data" / "Default.ico");
        if (c.DefaultExists)
            Put(Dir / "data" / "Default.ico", "default icon");

        // In "chosen but deleted", a path to a missing file is passed, and the default icon is
        // expected in its place.
        Write(Out(), TAutoRunVariant::Executable, "M", c.Chosen ? chosen.string() : "");
        if (c.Expected)
            EXPECT_EQ(Get(Out() / "autorun.ico"), c.Expected);
        else
            EXPECT_FALSE(fs::exists(Out() / "autorun.ico"));
    }
}

// Without the player stub, the write throws EExecutableError with the fixed text "I/O Error." and
// a detail naming showrun. Because the output folder is then empty, neither the INF nor the icon
// is left behind.
TEST_F(AutoRunOutputTest, FailedShowWritesNothingElse) {
    fs::remove(Dir / "libexec" / "showrun");
    try {
        Write(Out(), TAutoRunVariant::Executable, "M");
        FAIL() << "no exception";
    } catch (const publish::EExecutableError& e) {
        EXPECT_STREQ(e.what(), "I/O Error.");
        EXPECT_NE(e.Detail().find("showrun"), std::string::npos) << e.Detail();
    }
    EXPECT_TRUE(Names(Out()).empty());
}

// In the HTML variant, a missing launcher produces exactly one warning that mentions autorun, and
// it does not throw. The page and the other files are still written; only autorun.exe is absent.
TEST_F(AutoRunOutputTest, MissingLauncherIsAWarningOnly) {
    fs::remove(Dir / "libexec" / "autorun");
    const publish::TAutoRunFiles files = Write(Out(), TAutoRunVariant::Html, "M");
    ASSERT_EQ(files.Warnings.size(), 1u);
    EXPECT_NE(files.Warnings[0].find("autorun"), std::string::npos) << files.Warnings[0];
    EXPECT_FALSE(fs::exists(Out() / "autorun.exe"));
    EXPECT_TRUE(fs::exists(Out() / "autorun.htm"));
}

TEST_F(AutoRunOutputTest, BurningTwiceLeavesOnlyTheFreshShow) {
    const std::string folder = publish::PrepareBurnFolder();
    // The burn folder is parvane/TmpCDDir under XDG_CACHE_HOME, which SetUp points at the test's
    // cache folder.
    EXPECT_EQ(fs::path(folder), Dir / "cache" / "parvane" / "TmpCDDir");
    Write(folder, TAutoRunVariant::Html, "FIRST");
    Put(fs::path(folder) / "notes.txt", "kept");

    // The executable variant writes no page and no movie: the old ones must go.
    EXPECT_EQ(publish::PrepareBurnFolder(), folder);
    // Preparing again returns the same folder. The movie, the page and the launcher exe of the
    // first burn are gone, while autorun.inf, autorun.ico and the unrelated notes.txt remain.
    EXPECT_EQ(Names(folder), (std::set<std::string>{"autorun.inf", "autorun.ico", "notes.txt"}));
    Write(folder, TAutoRunVariant::Executable, "SECOND");
    EXPECT_EQ(Names(folder),
              (std::set<std::string>{"autorun.exe", "autorun.inf", "autorun.ico", "notes.txt"}));
    const auto payload =
        publish::ReadExecutable((fs::path(folder) / "autorun.exe").string(), MaxRead);
    ASSERT_TRUE(payload);
    // The rebuilt executable carries the second movie, so the earlier launcher was not left in its
    // place.
    EXPECT_EQ(payload->Movie, Bytes("SECOND"));
    EXPECT_EQ(Get(fs::path(folder) / "notes.txt"), "kept");
}

// A stand-in disc writer that records its argument and working folder only
// after a pause, so a caller that does not wait finds no record.
void PutRecordingWriter(const fs::path& libexec, const fs::path& record) {
    const fs::path script = libexec / "discwrit";
    // The script writes its first argument, its working folder, and the device and image variables
    // joined by "|" to the record file. It then prints one line on stdout and two on stderr, and
    // exits with 3.
    Put(script, "#!/bin/sh\nsleep 0.3\nprintf '%s\\n%s\\n%s|%s\\n' \"$1\" \"$PWD\" "
                "\"$PARVANE_DISC_DEVICE\" \"$PARVANE_DISC_IMAGE\" > '" +
                    record.string() +
                    "'\necho 'writing'\necho 'first line' >&2\necho 'no blank disc' >&2\nexit "
                    "3\n");
    fs::permissions(script, fs::perms::owner_all);
}

TEST_F(AutoRunOutputTest, DiscWriterGetsTheFolderAndIsWaitedFor) {
    const fs::path record = Dir / "record.txt";
    PutRecordingWriter(Dir / "libexec", record);
    const fs::path folder = Dir / "staging with space";
    fs::create_directories(folder);

    for (const publish::TWaitMode mode :
         {publish::TWaitMode::Block, publish::TWaitMode::EventLoop}) {
        // Both wait modes run the same checks, one after the other.
        SCOPED_TRACE(mode == publish::TWaitMode::Block ? "blocking" : "event loop");
        fs::remove(record);
        // A QCoreApplication exists only in event-loop mode, and the optional destroys it at the
        // end of the iteration. argc and argv are static because Qt requires them to stay valid
        // for the whole life of the application object.
        std::optional<QCoreApplication> app;
        static int argc = 1;
        static char name[] = "publish_tests";
        static char* argv[] = {name, nullptr};
        if (mode == publish::TWaitMode::EventLoop)
            app.emplace(argc, argv);

        // The drive or image the caller chose reaches the writer.
        const publish::TDiscTarget target = mode == publish::TWaitMode::Block
                                                ? publish::TDiscTarget{"/dev/sr1", {}}
                                                : publish::TDiscTarget{{}, "/tmp/show disc.iso"};
        // The folder name contains a space, so the record shows whether it reached the writer as a
        // single argument.
        const publish::TDiscWriterRun run = publish::RunDiscWriter(folder.string(), mode, target);
        EXPECT_TRUE(run.Started);
        EXPECT_FALSE(run.Crashed);
        // The run reports the script's exit code 3. Error is the last stderr line, not the first.
        // Output is the stdout line.
        EXPECT_EQ(run.ExitCode, 3);
        EXPECT_EQ(run.Error, "no blank disc");
        EXPECT_EQ(run.Output, "writing");
        // The record appears only after the script's 0.3 s pause, so its presence shows that
        // RunDiscWriter waited for the writer to exit in both modes.
        ASSERT_TRUE(fs::exists(record)) << "returned before the writer finished";
        // The first argument is "B" followed by the folder. The working folder is the libexec
        // folder. Exactly one of device and image is set in each mode, so the other side of "|" is
        // empty.
        EXPECT_EQ(Get(record), "B" + folder.string() + "\n" + (Dir / "libexec").string() + "\n" +
                                   target.Device + "|" + target.Image + "\n");
    }
}

TEST_F(AutoRunOutputTest, DiscDriveIsAnOpticalDeviceOrTheNamedOne) {
    const fs::path devices = Dir / "dev";
    fs::create_directories(devices);
    // Both an empty device folder and a folder that does not exist yield an empty result rather
    // than an error.
    EXPECT_EQ(publish::FindDiscDrive(devices.string()), "");
    EXPECT_EQ(publish::FindDiscDrive((Dir / "missing").string()), "");
    for (const char* other : {"sda", "sr", "srx", "scd", "sr0p1", "tty0", "dvd1"})
        Put(devices / other, "");
    EXPECT_EQ(publish::FindDiscDrive(devices.string()), "") << "none of these is a disc drive";

    // Each of these names is found and returned with its full path, even when sda sits beside it.
    for (const char* drive : {"sr1", "scd0", "cdrom", "dvdrw"}) {
        SCOPED_TRACE(drive);
        const fs::path folder = Dir / (std::string("dev-") + drive);
        fs::create_directories(folder);
        Put(folder / "sda", "");
        Put(folder / drive, "");
        EXPECT_EQ(publish::FindDiscDrive(folder.string()), (folder / drive).string());
    }

    // A drive named in the environment is the only one looked at.
    Put(devices / "sr0", "");
    ::setenv(publish::DiscDeviceVariable, (Dir / "burner").c_str(), 1);
    // Once the variable is set, only the path it names is considered. That file does not exist
    // yet, so nothing is found even though sr0 is present in the folder.
    EXPECT_EQ(publish::FindDiscDrive(devices.string()), "");
    Put(Dir / "burner", "");
    EXPECT_EQ(publish::FindDiscDrive(devices.string()), (Dir / "burner").string());
    ::unsetenv(publish::DiscDeviceVariable);
    // After the variable is unset, the folder scan applies again and finds sr0.
    EXPECT_EQ(publish::FindDiscDrive(devices.string()), (devices / "sr0").string());
}

TEST_F(AutoRunOutputTest, DiscWriterThatCannotStartReportsWhy) {
    // SetUp creates no discwrit in libexec, so the writer cannot start. Started is false and Error
    // carries a reason.
    const publish::TDiscWriterRun run = publish::RunDiscWriter(Out().string());
    EXPECT_FALSE(run.Started);
    EXPECT_FALSE(run.Error.empty());
}

} // namespace
