// parvane-cli as a careless or hostile user runs it: outputs named onto the
// job's own inputs (directly, through a link or a hard link), inputs that are
// FIFOs, devices or folders, damaged pictures, names that leave the page's
// folder, texts beyond reach and two publishes racing into one folder.
// A refused job leaves every file as it was.
#include "CliRun.h"
#include "model/ShowState.h"
#include "project/ProjectFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <array>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace clitest;
namespace fs = std::filesystem;

// The demo files are copied under new names into each test's folder, so no test can change the
// demo itself.
const QString DemoFolder = QStringLiteral(PARVANE_DEMO);
// A job that waits on a FIFO or reads an endless device is stopped by this
// alarm and fails as a crash; a sound one ends long before, sanitizers and
// all.
constexpr unsigned TimeLimitSeconds = 120;

// This runs in the child before the program starts. A pending alarm survives exec, so it limits
// the program itself, and SIGALRM's default action ends it.
std::function<void()> TimeLimit() {
    return [] { ::alarm(TimeLimitSeconds); };
}

// A failed ASSERT here leaves only this helper. The calling test goes on, with a failure recorded.
void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry under root, links not followed: a file's bytes and time, a
// link's target, or its kind.
std::map<std::string, std::string> Snapshot(const QString& root) {
    // Keys are paths relative to root, kept in order, so two snapshots compare entry by entry.
    // Because a file's modification time is recorded to the nanosecond, rewriting the same bytes
    // still counts as a change.
    std::map<std::string, std::string> entries;
    const fs::path base = root.toStdString();
    // The iterator does not follow directory links. That matters because web/ruffle links back to
    // the test's own folder, and following it would loop.
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(base)) {
        const fs::file_status status = entry.symlink_status();
        std::string state;
        // A link records only its target. Changing the file it points at shows up under that
        // file's own entry.
        if (fs::is_symlink(status)) {
            state = "link to " + fs::read_symlink(entry.path()).string();
        } else if (fs::is_regular_file(status)) {
            struct stat info {};
            ::lstat(entry.path().c_str(), &info);
            state =
                ReadAll(QString::fromStdString(entry.path().string())).toBase64().toStdString() +
                " at " + std::to_string(info.st_mtim.tv_sec) + "." +
                std::to_string(info.st_mtim.tv_nsec);
        } else {
            // Whatever is neither a link, a file nor a folder, such as a FIFO, is recorded only as
            // "special".
            state = fs::is_directory(status) ? "folder" : "special";
        }
        entries[fs::relative(entry.path(), base).string()] = state;
    }
    return entries;
}

// This does not require an empty stdout, unlike the build tests. Cases that need an empty stdout
// check it themselves.
void ExpectOneErrorLine(const TRun& run) {
    EXPECT_TRUE(run.Err.startsWith("parvane-cli: ")) << run.Err.toStdString();
    EXPECT_EQ(run.Err.count('\n'), 1) << run.Err.toStdString();
}

// A show that names a file of every kind a build reads: a slide's picture
// and sound, the frame and background pictures and the background sound,
// beside a stand-in player stub, launcher, icon and web player.
class CarelessInput : public ::testing::Test {
protected:
    // lx, data and cache are where Run points the program for its helper programs, its data files
    // and its cache. That keeps installed files and the user's cache out of reach.
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        const QDir dir(Dir.path());
        for (const char* folder : {"lx", "data/ruffle", "data/offline/ruffle", "cache"})
            ASSERT_TRUE(dir.mkpath(folder));
        for (const auto& [from, to] : {std::pair{"2-butterfly.png", "pic.png"},
                                       {"3-garden.png", "frame.png"},
                                       {"1-dawn.jpg", "back.jpg"},
                                       {"music.mp3", "music.mp3"}})
            ASSERT_TRUE(QFile::copy(DemoFolder + "/" + from, Path(to)));
        // Their contents matter only as inputs that must stay byte for byte. The race test also
        // checks the web player's copy against its text.
        WriteAll(Path("lx/showrun"), "stand-in player stub");
        WriteAll(Path("lx/autorun"), "stand-in launcher");
        WriteAll(Path("data/ruffle/ruffle.js"), "stand-in web player");
        WriteAll(Path("data/offline/ruffle/data.js"), "stand-in player data");
        WriteAll(Path("data/offline/loader.js"), "stand-in loader");
        WriteAll(Path("data/held-sound.js"), "stand-in clock");
        WriteAll(Path("data/Default.ico"), "default icon");
        WriteAll(Path("my.ico"), "chosen icon");

        // show.pvs has one slide, pic.png, with 1 transition frame and 2 hold frames, beside the
        // frame picture, the background picture and the music.
        model::TShowState state = ShowWith("frame.png", "back.jpg", "music.mp3");
        model::TSlideImage& slide = state.NewSlide();
        slide.ImageFile = Path("pic.png").toStdString();
        slide.IntervalFrames = 2;
        slide.TransitionFrames = 1;
        ASSERT_TRUE(project::WriteProject(state, Path("show.pvs").toStdString()));
    }

    QString Path(const QString& name) const { return Dir.filePath(name); }

    // A show with a frame picture, a background picture and music from the
    // test's folder.
    model::TShowState ShowWith(const char* frame, const char* back, const char* music) const {
        model::TShowState state;
        state.SlideShow.BorderStyle = model::TBorderStyle::FrameImage;
        state.SlideShow.FrameImageFile = Path(frame).toStdString();
        state.SlideShow.BackStyle = model::TBackStyle::ImageStretched;
        state.SlideShow.BackImageFile = Path(back).toStdString();
        state.SlideShow.BackSound = true;
        state.SlideShow.BackSoundFile = Path(music).toStdString();
        return state;
    }

    // Runs in the test's folder, with more variables when given.
    TRun Run(const QStringList& args, const QMap<QString, QString>& more = {}) const {
        // Entries in more replace these defaults with the same key. The program runs in the test's
        // folder, so relative names resolve there, and every run is under the time limit.
        QMap<QString, QString> env{{"PARVANE_LIBEXEC_DIR", Path("lx")},
                                   {"PARVANE_DATA_DIR", Path("data")},
                                   {"XDG_CACHE_HOME", Path("cache")}};
        env.insert(more);
        return RunCli(args, {.WorkingDir = Dir.path(), .Env = env, .InChild = TimeLimit()});
    }

    QTemporaryDir Dir;
};

TEST_F(CarelessInput, OutputsOntoTheJobsInputsAreRefusedAndChangeNothing) {
    const QDir dir(Dir.path());
    // A movie to render; and the outputs that reach inputs by other names.
    ASSERT_EQ(Run({"build", Path("show.pvs"), "-o", Path("movie.swf")}).ExitCode, 0);
    ASSERT_TRUE(QFile::link(Path("show.pvs"), Path("link-to-project.exe")));
    for (const char* folder :
         {"site", "disc", "html-disc", "frames", "cache/parvane/TmpCDDir", "web"})
        ASSERT_TRUE(dir.mkpath(folder));
    // Each pair makes a hard link, so an output name in the right-hand path is the very same file
    // as the input, under another name and folder.
    for (const auto& [from, to] : {std::pair{"back.jpg", "site/page.swf"},
                                   {"my.ico", "disc/autorun.ico"},
                                   {"lx/autorun", "html-disc/autorun.exe"},
                                   {"show.pvs", "cache/parvane/TmpCDDir/autorun.inf"},
                                   {"movie.swf", "frames/frame-0002.png"}})
        ASSERT_EQ(::link(Path(from).toUtf8(), Path(to).toUtf8()), 0) << to;
    // This link makes web/ruffle the test's folder itself. Copying the web player there would
    // write beside the project.
    ASSERT_TRUE(QFile::link(Dir.path(), Path("web/ruffle")));

    // Output and Input are the roles the one error line must name, for example "the movie" and
    // "the project".
    const struct {
        const char* Name;
        QStringList Args;
        const char* Output; // as the message names them
        const char* Input;
    } cases[] = {
        {"movie onto its project",
         {"build", "show.pvs", "-o", "show.pvs"},
         "the movie",
         "the project"},
        {"movie onto a slide's picture",
         {"build", "show.pvs", "-o", "pic.png"},
         "the movie",
         "the picture of slide 1"},
        {"published movie onto the background sound",
         {"publish", "show.pvs", "--swf", "music.mp3"},
         "the movie",
         "the background sound"},
        {"page onto the frame picture",
         {"publish", "show.pvs", "--html", "frame.png"},
         "the page",
         "the frame picture"},
        {"page's movie, a hard link of the background picture",
         {"publish", "show.pvs", "--html", "site/page.htm"},
         "the movie",
         "the background picture"},
        {"executable onto the player stub",
         {"publish", "show.pvs", "--exe", "lx/showrun"},
         "the executable",
         "the player stub"},
        {"executable onto a link to the project",
         {"publish", "show.pvs", "--exe", "link-to-project.exe"},
         "the executable",
         "the project"},
        {"disc icon onto the chosen icon",
         {"publish", "show.pvs", "--autorun", "disc", "--variant", "exe", "--icon", "my.ico"},
         "the disc's icon",
         "the icon"},
        {"launcher's copy onto the launcher",
         {"publish", "show.pvs", "--autorun", "html-disc", "--variant", "html"},
         "the launcher's copy",
         "the launcher"},
        {"disc to burn onto the project",
         {"publish", "show.pvs", "--burn", "--variant", "exe"},
         "the disc's autorun.inf",
         "the project"},
        {"web player folder that holds the show",
         {"publish", "show.pvs", "--html", "web/page.htm", "--web-player"},
         "the web player folder",
         "the project"},
        {"page and movie one file",
         {"publish", "show.pvs", "--html", "page.swf"},
         "the movie",
         "the page"},
        {"frame onto the movie",
         {"render", "movie.swf", "--frame", "1", "-o", "movie.swf"},
         "the frame picture",
         "the movie"},
        {"range onto the movie",
         {"render", "movie.swf", "--frames", "1-3", "-o", "frames"},
         "the picture of frame 2",
         "the movie"},
        {"new project onto its picture",
         {"new", "pic.png", "--force", "pic.png"},
         "the project",
         "the picture of slide 1"},
    };
    // Each case compares a snapshot taken before and after. A refused job may not create, change
    // or even touch an entry.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto before = Snapshot(Dir.path());
        QStringList args = c.Args;
        // Paths are given inside the test's folder.
        for (int i = 1; i < args.size(); ++i) {
            if (!args[i].startsWith("--") && args[i] != "-o" && args[i - 1] != "--frame" &&
                args[i - 1] != "--frames" && args[i - 1] != "--variant")
                args[i] = Path(args[i]);
        }
        const TRun run = Run(args);
        EXPECT_EQ(run.ExitCode, 1);
        ExpectOneErrorLine(run);
        EXPECT_TRUE(run.Err.contains("refusing to")) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(c.Output)) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(c.Input)) << run.Err.toStdString();
        EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
        // Equal snapshots also mean that the movie built above and every link survive unchanged.
        EXPECT_EQ(Snapshot(Dir.path()), before);
    }
}

// A name that ends in '/' (or "." or "..") is a folder's: every file output
// refuses it before it writes anything, whether the folder is there or not.
TEST_F(CarelessInput, FolderNamesForFileOutputsWriteNothing) {
    ASSERT_EQ(Run({"build", Path("show.pvs"), "-o", Path("movie.swf")}).ExitCode, 0);
    // "old" exists while "site", "out", "new" and "shot" do not, so both kinds of folder name are
    // covered.
    ASSERT_TRUE(QDir(Dir.path()).mkdir("old"));
    const struct {
        QStringList Args;
        const char* Output;
    } cases[] = {
        {{"publish", Path("show.pvs"), "--html", Path("site/")}, "the page"},
        {{"publish", Path("show.pvs"), "--html", Path("old/"), "--web-player"}, "the page"},
        {{"publish", Path("show.pvs"), "--swf", Path("old/.")}, "the movie"},
        {{"publish", Path("show.pvs"), "--exe", Path("new/..")}, "the executable"},
        {{"build", Path("show.pvs"), "-o", Path("out/")}, "the movie"},
        {{"render", Path("movie.swf"), "--frame", "1", "-o", Path("shot/")}, "shot/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        const auto before = Snapshot(Dir.path());
        const TRun run = Run(c.Args);
        EXPECT_EQ(run.ExitCode, 1);
        ExpectOneErrorLine(run);
        // For render, the output is named by the path itself, so Output is "shot/" rather than a
        // role.
        EXPECT_TRUE(run.Err.contains("which names a folder, not a file")) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(c.Output)) << run.Err.toStdString();
        EXPECT_EQ(Snapshot(Dir.path()), before);
    }
}

// The disc writer runs in its own folder; a relative image name is the
// caller's, and an image over one of the show's files is refused up front.
TEST_F(CarelessInput, DiscImageIsNamedFromTheCallersFolderAndNeverOverAnInput) {
    ASSERT_TRUE(QFile::link(PARVANE_DISCWRIT, Path("lx/discwrit")));
    const QStringList burn{"publish", Path("show.pvs"), "--burn", "--variant", "exe"};
    const struct {
        const char* Image;
        const char* Input;
    } refused[] = {
        {"show.pvs", "the project"},
        {"pic.png", "the picture of slide 1"},
        {"./music.mp3", "the background sound"},
    };
    // "./music.mp3" names the background sound through a different relative path, and must still
    // be seen as the same file.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.Image);
        const auto before = Snapshot(Dir.path());
        const TRun run = Run(burn, {{"PARVANE_DISC_IMAGE", c.Image}});
        EXPECT_EQ(run.ExitCode, 1);
        ExpectOneErrorLine(run);
        EXPECT_TRUE(run.Err.contains("refusing to write the disc image")) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(c.Input)) << run.Err.toStdString();
        EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
        EXPECT_EQ(Snapshot(Dir.path()), before);
    }

    // A relative image name is resolved against the caller's working folder, the test's own. The
    // checks require the file to be there and not in lx, where the writer runs.
    const TRun run = Run(burn, {{"PARVANE_DISC_IMAGE", "disc.iso"}});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.contains(" to \"" + Path("disc.iso").toUtf8() + "\""))
        << run.Out.toStdString();
    EXPECT_TRUE(QFileInfo(Path("disc.iso")).size() > 0);
    EXPECT_FALSE(QFileInfo::exists(Path("lx/disc.iso")));
}

TEST_F(CarelessInput, NewKeepsAnExistingFileUnlessForced) {
    // The project's old bytes, to show the refused run kept them and the forced run replaced them.
    const QByteArray old = ReadAll(Path("show.pvs"));
    const TRun refused = Run({"new", Path("show.pvs"), Path("pic.png")});
    EXPECT_EQ(refused.ExitCode, 1);
    ExpectOneErrorLine(refused);
    EXPECT_TRUE(refused.Err.contains("give --force")) << refused.Err.toStdString();
    EXPECT_EQ(ReadAll(Path("show.pvs")), old);

    const TRun forced = Run({"new", "--force", Path("show.pvs"), Path("pic.png")});
    EXPECT_EQ(forced.ExitCode, 0) << forced.Err.toStdString();
    EXPECT_NE(ReadAll(Path("show.pvs")), old);
}

// The page loads its movie from beside itself; a name that leaves its folder
// is a usage error.
TEST_F(CarelessInput, MovieNamesThatLeaveThePagesFolderWriteNothing) {
    // The cases cover a parent step, a subfolder, a bare "..", and a backslash separator. Each is
    // a usage error, exit 2, and writes nothing.
    const struct {
        QStringList Args;
        const char* Message;
    } cases[] = {
        {{"publish", Path("show.pvs"), "--html", Path("p.htm"), "--swf-name", "../x"},
         "--swf-name takes a file name without a folder, not '../x'"},
        {{"publish", Path("show.pvs"), "--html", Path("p.htm"), "--swf-name", "a/b"}, "not 'a/b'"},
        {{"publish", Path("show.pvs"), "--html", Path("p.htm"), "--swf-name", ".."}, "not '..'"},
        {{"publish", Path("show.pvs"), "--html", Path("p.htm"), "--swf-name", "a\\b"},
         "not 'a\\b'"},
    };
    for (const auto& c : cases) {
        const auto before = Snapshot(Dir.path());
        const TRun run = Run(c.Args);
        // The message streamed here names the failing case, since this loop has no SCOPED_TRACE.
        EXPECT_EQ(run.ExitCode, 2) << c.Message;
        ExpectOneErrorLine(run);
        EXPECT_TRUE(run.Err.contains(c.Message)) << run.Err.toStdString();
        EXPECT_EQ(Snapshot(Dir.path()), before) << c.Message;
    }
}

// Pictures, sounds, projects and movies that are no regular file are refused
// at once, never read; damaged pictures give our one line, not libpng's.
TEST_F(CarelessInput, OnlyRegularFilesAreReadAndNothingHangs) {
    // No writer ever opens these FIFOs, so opening one for reading would block forever. Only the
    // time limit would end such a run.
    ASSERT_EQ(::mkfifo(Path("fifo.png").toUtf8(), 0600), 0);
    ASSERT_EQ(::mkfifo(Path("fifo.mp3").toUtf8(), 0600), 0);
    ASSERT_EQ(::mkfifo(Path("fifo.pvs").toUtf8(), 0600), 0);
    ASSERT_EQ(::mkfifo(Path("fifo.swf").toUtf8(), 0600), 0);
    // Links to /dev/zero never reach the end of the file. A reader that does not check the file's
    // kind would read until memory or time runs out.
    ASSERT_TRUE(QFile::link("/dev/zero", Path("zero.png")));
    ASSERT_TRUE(QFile::link("/dev/zero", Path("zero.jpg")));
    ASSERT_TRUE(QFile::link("/dev/zero", Path("zero.bmp")));
    ASSERT_TRUE(QFile::link("/dev/zero", Path("zero.emf")));
    ASSERT_TRUE(QFile::link("/dev/zero", Path("zero.pvs")));
    ASSERT_TRUE(QFile::link("/dev/zero", Path("zero.swf")));
    // A folder named like a picture must be refused by its kind, not by its extension.
    ASSERT_TRUE(QDir(Dir.path()).mkdir("folder.png"));
    const QByteArray png = ReadAll(Path("pic.png"));
    // A byte inside the last image data, and one in the second chunk's name.
    QByteArray flipped = png;
    flipped[png.size() - 20] = char(flipped[png.size() - 20] ^ 0xFF);
    WriteAll(Path("flipped.png"), flipped);
    QByteArray renamed = png;
    renamed[40] = char(renamed[40] ^ 0xFF);
    WriteAll(Path("renamed.png"), renamed);
    // The first half of a valid PNG, so decoding reaches the end of the file early.
    WriteAll(Path("cut.png"), png.left(png.size() / 2));

    // Every bad file in one show: slides, frame, background and sounds.
    model::TShowState state = ShowWith("fifo.png", "zero.jpg", "fifo.mp3");
    const struct {
        const char* Picture;
        const char* Message;
    } slides[] = {
        {"fifo.png", "is a FIFO, not a regular file"},
        {"zero.png", "is a device, not a regular file"},
        {"zero.jpg", "is a device, not a regular file"},
        {"zero.bmp", "is a device, not a regular file"},
        {"zero.emf", "is a device, not a regular file"},
        {"folder.png", "is a folder, not a regular file"},
        {"flipped.png", "is damaged (CRC error)"},
        {"renamed.png", "invalid chunk type"},
        {"cut.png", "the file is cut short"},
    };
    for (const auto& slide : slides) {
        model::TSlideImage& added = state.NewSlide();
        added.ImageFile = Path(slide.Picture).toStdString();
        added.Sound = true;
        // Every slide also names the FIFO as its sound, so sound files are refused as well as
        // pictures.
        added.SoundFile = Path("fifo.mp3").toStdString();
    }
    ASSERT_TRUE(project::WriteProject(state, Path("bad.pvs").toStdString()));

    const TRun build = Run({"build", Path("bad.pvs"), "-o", Path("bad.swf")});
    // Bad pictures and sounds are warnings, not errors. The movie is still built and the exit code
    // is 0.
    EXPECT_EQ(build.ExitCode, 0) << build.Err.toStdString();
    EXPECT_FALSE(build.Err.contains("libpng")) << build.Err.toStdString();
    const QList<QByteArray> lines = build.Err.trimmed().split('\n');
    for (const QByteArray& line : lines)
        EXPECT_TRUE(line.startsWith("parvane-cli: warning: ")) << line.toStdString();
    for (const auto& slide : slides) {
        // The warning that names this picture.
        QByteArray line;
        for (const QByteArray& warning : lines) {
            // The closing quote ends the name, so each picture matches only its own warning, not a
            // longer name that begins the same way. When several match, the last wins.
            if (warning.contains(Path(slide.Picture).toUtf8() + "\""))
                line = warning;
        }
        EXPECT_TRUE(line.contains(slide.Message))
            << slide.Picture << ": " << build.Err.toStdString();
    }
    EXPECT_TRUE(build.Err.contains(Path("fifo.mp3").toUtf8() + "\" is a FIFO"))
        << build.Err.toStdString();

    // A bad project or movie, unlike a bad picture or sound, is an error: exit 1, one line, and no
    // output file.
    const struct {
        QStringList Args;
        const char* Message;
    } refused[] = {
        {{"info", Path("fifo.pvs")}, "not a regular file"},
        {{"info", Path("zero.pvs")}, "not a regular file"},
        {{"build", Path("fifo.pvs"), "-o", Path("out.swf")}, "not a regular file"},
        {{"render", Path("fifo.swf"), "--frame", "1", "-o", Path("out.png")},
         "is a FIFO, not a regular file"},
        {{"render", Path("zero.swf"), "--frame", "1", "-o", Path("out.png")},
         "is a device, not a regular file"},
        {{"dump", Path("fifo.swf")}, "is a FIFO, not a regular file"},
        {{"dump", Path("zero.swf")}, "is a device, not a regular file"},
    };
    for (const auto& c : refused) {
        const TRun run = Run(c.Args);
        EXPECT_EQ(run.ExitCode, 1) << c.Args.join(' ').toStdString();
        ExpectOneErrorLine(run);
        EXPECT_TRUE(run.Err.contains(c.Message)) << run.Err.toStdString();
    }
    EXPECT_FALSE(QFile::exists(Path("out.swf")));
    EXPECT_FALSE(QFile::exists(Path("out.png")));
}

TEST_F(CarelessInput, TextBeyondTheMoviesReachNamesItsSlideAndField) {
    model::TShowState state;
    // The first slide is left empty, so the error must name slide 2 and not simply the first slide
    // with a title.
    state.NewSlide();
    model::TSlideImage& slide = state.NewSlide();
    slide.TitleText = "Far away";
    slide.TitleAlign = model::TTextAlign::Left;
    // Its left edge lies beyond 32 bits of twips; one at 50000 pixels is
    // merely off the stage and builds.
    slide.TitleTextMargin = 107374182;
    ASSERT_TRUE(project::WriteProject(state, Path("far.pvs").toStdString()));
    const TRun run = Run({"build", Path("far.pvs"), "-o", Path("far.swf")});
    EXPECT_EQ(run.ExitCode, 1);
    ExpectOneErrorLine(run);
    EXPECT_TRUE(run.Err.contains("Slide 2, TitleText: ")) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains("is out of range")) << run.Err.toStdString();
    EXPECT_FALSE(QFile::exists(Path("far.swf")));

    // A margin within reach builds even though the text lies off the stage.
    slide.TitleTextMargin = 49902;
    ASSERT_TRUE(project::WriteProject(state, Path("far.pvs").toStdString()));
    const TRun offStage = Run({"build", Path("far.pvs"), "-o", Path("far.swf")});
    EXPECT_EQ(offStage.ExitCode, 0) << offStage.Err.toStdString();
}

TEST_F(CarelessInput, HtmlMakesItsFolderAndConcurrentWebPlayersBothSucceed) {
    // The folders a and a/b do not exist yet. The page and its movie must end up in them.
    const TRun nested = Run({"publish", Path("show.pvs"), "--html", Path("a/b/page.htm")});
    EXPECT_EQ(nested.ExitCode, 0) << nested.Err.toStdString();
    EXPECT_TRUE(QFile::exists(Path("a/b/page.htm")));
    EXPECT_TRUE(QFile::exists(Path("a/b/page.swf")));

    // Both race for the new folder and its player; each must end well.
    constexpr int Rounds = 3;
    for (int round = 0; round < Rounds; ++round) {
        const QString folder = Path(QString("race%1").arg(round));
        // Both processes are started before either is waited on, so they run at the same time and
        // race to create the folder and copy the web player.
        std::array<QProcess, 2> runs;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PARVANE_DATA_DIR", Path("data"));
        for (size_t i = 0; i < runs.size(); ++i) {
            runs[i].setProcessEnvironment(environment);
            runs[i].start(PARVANE_CLI, {"publish", Path("show.pvs"), "--html",
                                        folder + QString("/p%1.htm").arg(i), "--web-player"});
        }
        for (QProcess& run : runs) {
            ASSERT_TRUE(run.waitForFinished(-1));
            EXPECT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
        }
        // The listing includes hidden entries, so a temporary file left by either run would show
        // up. Sorting by name makes the order fixed.
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                         QDir::Name),
                  QStringList({"held-sound.js", "offline", "p0.htm", "p0.swf", "p1.htm", "p1.swf",
                               "ruffle"}));
        // Whichever run copied the web player, its bytes are whole.
        EXPECT_EQ(ReadAll(folder + "/ruffle/ruffle.js"), "stand-in web player");
        // The offline folder holds both runs' movies beside the loader and the player, so neither
        // run's copy replaced the other's.
        EXPECT_EQ(
            QDir(folder + "/offline")
                .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
            QStringList({"loader.js", "p0.swf", "p1.swf", "ruffle"}));
    }
}

} // namespace
