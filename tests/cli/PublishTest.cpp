// parvane-cli publish as a user runs it: each output's files, the usage
// errors; and the two helpers it hands a disc to, discwrit (writing a real
// ISO image, read back with xorriso) and the autorun launcher.
#include "CliRun.h"
#include "model/ShowState.h"
#include "project/ProjectFile.h"
#include "publish/ExeOutput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using namespace clitest;

// The demo project every publish run reads; PARVANE_DEMO is a folder path given at build time, and
// the same folder is later handed whole to discwrit as the folder to write.
const QString DemoProject = QStringLiteral(PARVANE_DEMO "/demo.pvs");
// Cap handed to ReadExecutable: 256 << 20 = 268435456 bytes, or 256 MiB.
constexpr size_t MaxRead = size_t(256) << 20;

TRun Publish(const QStringList& args, const QMap<QString, QString>& env = {}) {
    // Puts "publish" and the demo project ahead of the caller's options, so each case lists only
    // its output and flags.
    return RunCli(QStringList{"publish", DemoProject} + args, {.Env = env});
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so a missing output fails a byte
    // comparison rather than throwing; callers that need content check for emptiness.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A gtest ASSERT inside a void helper returns only from the helper, so a failed open is
    // reported but the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QStringList Entries(const QString& folder) {
    // Name-sorted and without . and .., so the lists can be compared with == against a fixed
    // expected list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

void ExpectOneErrorLine(const TRun& run, const char* program = "parvane-cli") {
    // Each error must be exactly one line starting with the program name and ": "; the count of
    // '\n' enforces the single line.
    EXPECT_TRUE(run.Err.startsWith(QByteArray(program) + ": ")) << run.Err.toStdString();
    EXPECT_EQ(run.Err.count('\n'), 1) << run.Err.toStdString();
}

// The demo's movie as the plain output writes it, to compare the others with.
QByteArray DemoMovie(const QTemporaryDir& dir) {
    const QString movie = dir.filePath("plain.swf");
    TRun run = Publish({"--swf", movie});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // "Movie written to " is 17 characters, so only the message prefix is compared; the path after
    // it is not.
    EXPECT_EQ(run.Out.left(17), "Movie written to ");
    return ReadAll(movie);
}

TEST(Publish, UsageErrors) {
    const struct {
        QStringList Args;
        const char* Message;
    } cases[] = {
        {{}, "give exactly one of"},
        {{"--swf", "a.swf", "--html", "a.htm"}, "give exactly one of"},
        {{"--swf", ""}, "empty --swf"},
        {{"--burn"}, "--burn needs --variant"},
        {{"--autorun", "d", "--variant", "iso"}, "--variant must be one of exe|html"},
        {{"--exe", "x", "--style", "huge"},
         "--style must be one of normal|borderless|fullscreen|fullscreen-fit"},
        {{"--exe", "x", "--exit-key", "f1"}, "--exit-key must be one of none|esc|space|enter|any"},
        {{"--html", "a.htm", "--style", "normal"}, "--style does not apply to --html"},
        {{"--exe", "x", "--swf-name", "n"}, "--swf-name does not apply to --exe"},
        {{"--exe", "x", "--web-player"}, "--web-player does not apply to --exe"},
        {{"--swf", "a.swf", "--title", "T"}, "--title does not apply to --swf"},
        {{"--html", "a.htm", "--icon", "i.ico"}, "--icon does not apply to --html"},
        {{"--autorun", "d", "--variant", "html", "--exit-key", "esc"},
         "--exit-key does not apply to --autorun --variant html"},
    };
    // Every usage error must exit with 2, print one error line holding the expected text, and
    // write nothing to standard output.
    for (const auto& c : cases) {
        TRun run = Publish(c.Args);
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        EXPECT_EQ(run.ExitCode, 2);
        ExpectOneErrorLine(run);
        EXPECT_TRUE(run.Err.contains(c.Message)) << run.Err.toStdString();
        EXPECT_TRUE(run.Out.isEmpty());
    }
    // With no project path the command is still a usage error, and still one line.
    TRun noProject = RunCli({"publish", "--swf", "a.swf"});
    EXPECT_EQ(noProject.ExitCode, 2);
    ExpectOneErrorLine(noProject);
}

TEST(Publish, ExecutableWithAStandInStub) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray movie = DemoMovie(dir);
    ASSERT_FALSE(movie.isEmpty());
    // 14 bytes repeated 1000 times gives a 14000-byte stub, large enough that StubSize and the
    // file prefix are clearly checkable.
    const QByteArray stub = QByteArray("stand-in stub ").repeated(1000);
    QDir(dir.path()).mkdir("libexec");
    WriteAll(dir.filePath("libexec/showrun"), stub);
    // PARVANE_LIBEXEC_DIR points the CLI at this folder, where it looks for the showrun stub that
    // starts the executable.
    const QMap<QString, QString> env{{"PARVANE_LIBEXEC_DIR", dir.filePath("libexec")}};

    const QString exe = dir.filePath("show");
    TRun run = Publish(
        {"--exe", exe, "--title", "Beach", "--style", "fullscreen-fit", "--exit-key", "esc"}, env);
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // The byte count in the message must equal the size of the file on disk.
    EXPECT_EQ(run.Out, "Executable written to " + exe.toUtf8() + " (" +
                           QByteArray::number(QFileInfo(exe).size()) + " bytes)\n");
    EXPECT_TRUE(QFileInfo(exe).isExecutable());

    const QByteArray file = ReadAll(exe);
    // The written file is parsed back from memory; the stub must come first, then the payload with
    // the options and the movie.
    const auto payload = publish::ParseExecutable(
        std::span(reinterpret_cast<const uint8_t*>(file.data()), size_t(file.size())),
        exe.toStdString());
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->StubSize, uint32_t(stub.size()));
    EXPECT_TRUE(file.startsWith(stub));
    EXPECT_EQ(payload->Title, "Beach");
    // Style and exit key are stored as positions in the lists the usage errors print:
    // fullscreen-fit is 3 in normal|borderless|fullscreen|fullscreen-fit, esc is 1 in
    // none|esc|space|enter|any.
    EXPECT_EQ(payload->Style, 3);
    EXPECT_EQ(payload->KeyForExit, 1);
    model::TShowState state;
    // Backdrop colour and movie size come from the project itself, so it is read here for
    // comparison.
    ASSERT_TRUE(project::ReadProject(state, DemoProject.toStdString()));
    EXPECT_EQ(payload->BackColor, state.SlideShow.BackColor);
    EXPECT_EQ(payload->MovieWidth, state.SlideShow.MovieWidth);
    EXPECT_EQ(payload->MovieHeight, state.SlideShow.MovieHeight);
    // The embedded movie must match byte for byte what --swf writes for the same project.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(payload->Movie.data()),
                         qsizetype(payload->Movie.size())),
              movie);

    // Defaults: no title given is "Slide Show", style normal, any key.
    ASSERT_EQ(Publish({"--exe", exe}, env).ExitCode, 0);
    // Reads the file from disk this time, taking no more than MaxRead bytes.
    const auto defaults = publish::ReadExecutable(exe.toStdString(), MaxRead);
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->Title, "Slide Show");
    EXPECT_EQ(defaults->Style, 0);
    // 4 is "any", the last entry of none|esc|space|enter|any.
    EXPECT_EQ(defaults->KeyForExit, 4);

    // Without the stub: the writer's message and its cause, and no file.
    QFile::remove(dir.filePath("libexec/showrun"));
    // The earlier executable is removed first, so the check that the file is absent proves that
    // the failed run wrote nothing.
    QFile::remove(exe);
    TRun missing = Publish({"--exe", exe}, env);
    // A failure while publishing exits with 1, not the usage code 2, and the message names the
    // missing stub.
    EXPECT_EQ(missing.ExitCode, 1);
    ExpectOneErrorLine(missing);
    EXPECT_TRUE(missing.Err.startsWith("parvane-cli: I/O Error. ")) << missing.Err.toStdString();
    EXPECT_TRUE(missing.Err.contains("showrun")) << missing.Err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(exe));
}

// The outputs our player plays refuse a stage it does not show before they
// build anything, so none is reported as written that cannot play; the page,
// played by the browser's player, is written.
TEST(Publish, OutputsOurPlayerPlaysRefuseAStageItDoesNotShow) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString project = dir.filePath("wide.pvs");
    const QString picture = dir.filePath("picture.png");
    // new needs at least one picture to build a slide, so a 16 x 16 image is saved first.
    QImage(16, 16, QImage::Format_RGB32).save(picture);
    // 8193 is one pixel wider than the 8192 limit the message names; the height of 100 is well
    // inside it.
    ASSERT_EQ(RunCli({"new", project, "--stage", "8193x100", picture}).ExitCode, 0);
    QDir(dir.path()).mkdir("libexec");
    WriteAll(dir.filePath("libexec/showrun"), "stand-in stub");
    const QMap<QString, QString> env{{"PARVANE_LIBEXEC_DIR", dir.filePath("libexec")}};
    // The executable, the exe autorun folder and the video are all played by the program's own
    // player, so each must refuse the stage.
    const QStringList refused[] = {
        {"--exe", dir.filePath("show")},
        {"--autorun", dir.filePath("disc"), "--variant", "exe"},
        {"--video", dir.filePath("show.mp4")},
    };
    for (const QStringList& output : refused) {
        SCOPED_TRACE(output.join(' ').toStdString());
        // -q is passed so only the refusal reaches the output streams.
        const TRun run = RunCli(QStringList{"publish", project, "-q"} + output, {.Env = env});
        EXPECT_EQ(run.ExitCode, 1);
        ExpectOneErrorLine(run);
        EXPECT_TRUE(run.Err.contains("The stage of 8193 x 100 pixels is larger than the player "
                                     "shows: at most 8192 pixels each way"))
            << run.Err.toStdString();
    }
    // Only the files made before the loop remain: no refused output left a file or folder behind.
    EXPECT_EQ(Entries(dir.path()), QStringList({"libexec", "picture.png", "wide.pvs"}));
    // The same project as a page still publishes, because the browser's player shows it.
    const TRun page = RunCli({"publish", project, "-q", "--html", dir.filePath("page.htm")});
    EXPECT_EQ(page.ExitCode, 0) << page.Err.toStdString();
}

// The page's addresses lead to its movie, as a browser resolves them, even
// when the movie's name reads as a fragment, a query or an escape.
TEST(Publish, PageFindsAMovieWhoseNameHoldsAddressCharacters) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* Page;
        QStringList More;
        const char* Movie;
    } cases[] = {
        {"show#1.htm", {}, "show#1.swf"},
        {"what?.htm", {}, "what?.swf"},
        {"page.htm", {"--swf-name", "100%"}, "100%.swf"},
        {"page.htm", {"--swf-name", "a#b?c%41"}, "a#b?c%41.swf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Movie);
        const QString page = dir.filePath(c.Page);
        const TRun run = Publish(QStringList{"--html", page} + c.More);
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        const QString text = QString::fromUtf8(ReadAll(page));
        const QString open = "<EMBED SRC=\"";
        // Takes the address between <EMBED SRC=" and the next quote, exactly as the page wrote it.
        const qsizetype at = text.indexOf(open);
        ASSERT_GE(at, 0) << text.toStdString();
        const qsizetype start = at + open.size();
        const QString address = text.mid(start, text.indexOf('"', start) - start);
        // The object's parameter must carry the same address, so both players look for the same
        // movie.
        EXPECT_TRUE(text.contains("VALUE=\"" + address + "\">")) << text.toStdString();
        // Resolved against the page's file URL as a browser would: an unescaped '#' or '?' would
        // start a fragment or a query and a bare '%' would start an escape, so the page must write
        // the name escaped for it to come back unchanged.
        const QString found = QUrl::fromLocalFile(page).resolved(QUrl(address)).toLocalFile();
        EXPECT_EQ(found, dir.filePath(c.Movie)) << address.toStdString();
        // The movie must also really be there, written under that name beside the page.
        EXPECT_TRUE(QFileInfo(found).isFile()) << found.toStdString();
    }
}

TEST(Publish, HtmlPageWithMovieAndWebPlayer) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray movie = DemoMovie(dir);
    // A fake data folder with the web player, the offline loader and held-sound.js, found through
    // PARVANE_DATA_DIR.
    QDir(dir.path()).mkpath("data/ruffle");
    WriteAll(dir.filePath("data/ruffle/ruffle.js"), "player");
    QDir(dir.path()).mkpath("data/offline/ruffle");
    WriteAll(dir.filePath("data/offline/loader.js"), "loader");
    WriteAll(dir.filePath("data/held-sound.js"), "clock");
    QDir(dir.path()).mkdir("site");
    const QMap<QString, QString> env{{"PARVANE_DATA_DIR", dir.filePath("data")}};

    const QString page = dir.filePath("site/show.htm");
    TRun run = Publish({"--html", page, "--swf-name", "intro", "--title", "Beach"}, env);
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // Without --web-player only the movie, named by --swf-name, and the page are written.
    EXPECT_EQ(Entries(dir.filePath("site")), QStringList({"intro.swf", "show.htm"}));
    EXPECT_EQ(ReadAll(dir.filePath("site/intro.swf")), movie);
    const QByteArray text = ReadAll(page);
    EXPECT_TRUE(text.startsWith("<HTML><HEAD><TITLE>Beach</TITLE></HEAD>\r\n"));
    EXPECT_TRUE(text.contains("<EMBED SRC=\"intro.swf\"")) << text.toStdString();
    // The page has exactly 11 CRLF line endings.
    EXPECT_EQ(text.count("\r\n"), 11);
    EXPECT_TRUE(run.Out.endsWith("\nPage written to " + page.toUtf8() + "\n"))
        << run.Out.toStdString();

    // With no --swf-name this run writes show.swf, from the page's name, next to the intro.swf
    // left by the first run.
    TRun player = Publish({"--html", page, "--web-player"}, env);
    ASSERT_EQ(player.ExitCode, 0) << player.Err.toStdString();
    // The player's folder, the offline folder and held-sound.js are copied next to the page.
    EXPECT_EQ(Entries(dir.filePath("site")), QStringList({"held-sound.js", "intro.swf", "offline",
                                                          "ruffle", "show.htm", "show.swf"}));
    EXPECT_EQ(ReadAll(dir.filePath("site/ruffle/ruffle.js")), "player");
    EXPECT_EQ(Entries(dir.filePath("site/offline")),
              QStringList({"loader.js", "ruffle", "show.swf"}));
    EXPECT_EQ(ReadAll(dir.filePath("site/held-sound.js")), "clock");
    // The two scripts must be loaded in the page's head, held-sound.js first.
    EXPECT_TRUE(ReadAll(page).contains("\r\n<SCRIPT SRC=\"held-sound.js\"></SCRIPT>"
                                       "<SCRIPT SRC=\"ruffle/ruffle.js\"></SCRIPT></HEAD>\r\n"));
    EXPECT_TRUE(player.Out.contains("Web player copied to " + dir.filePath("site/ruffle").toUtf8() +
                                    "\nOffline data written to " +
                                    dir.filePath("site/offline").toUtf8()))
        << player.Out.toStdString();

    // Without the player's files nothing is written.
    QFile::remove(dir.filePath("data/ruffle/ruffle.js"));
    const QString other = dir.filePath("other/show.htm");
    QDir(dir.path()).mkdir("other");
    TRun missing = Publish({"--html", other, "--web-player"}, env);
    EXPECT_EQ(missing.ExitCode, 1);
    ExpectOneErrorLine(missing);
    EXPECT_TRUE(missing.Err.contains("web player")) << missing.Err.toStdString();
    EXPECT_TRUE(Entries(dir.filePath("other")).isEmpty());
}

// The data folder with a default icon, an empty cache folder, and the disc
// as an image file.
QMap<QString, QString> BurnEnvironment(const QTemporaryDir& dir) {
    // Default.ico is the icon used when no icon is given or the given one is missing.
    QDir(dir.path()).mkdir("data");
    WriteAll(dir.filePath("data/Default.ico"), "default icon bytes");
    // XDG_CACHE_HOME decides where the staging folder is made; PARVANE_DISC_IMAGE makes the disc
    // writer produce an image file at that path instead of using a drive.
    return {{"PARVANE_DATA_DIR", dir.filePath("data")},
            {"XDG_CACHE_HOME", dir.filePath("cache")},
            {"PARVANE_DISC_IMAGE", dir.filePath("disc.iso")}};
}

TEST(Publish, BurnWritesTheStagingFolderToADiscImage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray movie = DemoMovie(dir);
    const QMap<QString, QString> env = BurnEnvironment(dir);
    // Burning first stages the autorun files here, under the cache folder, then writes this folder
    // to the disc.
    const QString staging = dir.filePath("cache/parvane/TmpCDDir");

    // The title holds an ampersand, a colon and spaces; the volume id is expected in upper case,
    // with those characters turned into single underscores.
    TRun run = Publish({"--burn", "--variant", "html", "--title", "Dawn & Dusk: 2024"}, env);
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // A successful burn prints nothing on standard error; both progress lines go to standard
    // output.
    EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
    EXPECT_EQ(run.Out, "AutoRun files written to " + staging.toUtf8() +
                           ": autorun.swf, autorun.htm, autorun.inf, autorun.ico, autorun.exe\n"
                           "Wrote " +
                           staging.toUtf8() + " to \"" + dir.filePath("disc.iso").toUtf8() +
                           "\" (volume DAWN_DUSK_2024)\n");

    const QString extracted = dir.filePath("extracted");
    // xorriso unpacks the image independently of the program's own reading code, so the disc
    // contents are checked as another tool sees them.
    TRun extract =
        RunCli({"-indev", dir.filePath("disc.iso"), "-osirrox", "on", "-extract", "/", extracted},
               {.Program = "xorriso"});
    ASSERT_EQ(extract.ExitCode, 0) << extract.Err.toStdString();
    const QStringList files{"autorun.exe", "autorun.htm", "autorun.ico", "autorun.inf",
                            "autorun.swf"};
    EXPECT_EQ(Entries(extracted), files);
    // Every file on the disc must equal its copy in the staging folder.
    for (const QString& name : files)
        EXPECT_EQ(ReadAll(extracted + "/" + name), ReadAll(staging + "/" + name))
            << name.toStdString();
    EXPECT_EQ(ReadAll(extracted + "/autorun.swf"), movie);
    // The launcher is the PARVANE_AUTORUN build, copied unchanged.
    EXPECT_EQ(ReadAll(extracted + "/autorun.exe"), ReadAll(PARVANE_AUTORUN));
    EXPECT_EQ(ReadAll(extracted + "/autorun.ico"), "default icon bytes");
    // autorun.inf uses CRLF lines and names the launcher and icon in upper case.
    EXPECT_EQ(ReadAll(extracted + "/autorun.inf"),
              "[autorun]\r\nOPEN=AUTORUN.EXE\r\nICON=AUTORUN.ICO\r\n");
    EXPECT_TRUE(ReadAll(extracted + "/autorun.htm").contains("VALUE=\"autorun.swf\""));
    // Rock Ridge keeps the launcher executable.
    EXPECT_TRUE(QFileInfo(extracted + "/autorun.exe").isExecutable());

    TRun info = RunCli({"-indev", dir.filePath("disc.iso"), "-pvd_info"}, {.Program = "xorriso"});
    // The volume id is read from the primary volume descriptor to confirm it was written to the
    // disc as printed.
    EXPECT_TRUE(info.Out.contains("Volume Id    : DAWN_DUSK_2024")) << info.Out.toStdString();
}

TEST(Publish, DiscWriterThatCannotStartIsReportedAfterTheFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QMap<QString, QString> env = BurnEnvironment(dir);
    QDir(dir.path()).mkdir("nohelpers");
    // The helper folder holds only the showrun stub, so the disc writer is not found there and
    // cannot be started.
    WriteAll(dir.filePath("nohelpers/showrun"), "stub");
    env.insert("PARVANE_LIBEXEC_DIR", dir.filePath("nohelpers"));

    TRun run = Publish({"--burn", "--variant", "exe"}, env);
    // The failure to start the writer comes after the files were staged: exit 1, the staging
    // message on standard output, then one error line.
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_TRUE(run.Out.startsWith("AutoRun files written to ")) << run.Out.toStdString();
    ExpectOneErrorLine(run);
    EXPECT_TRUE(run.Err.contains("cannot start the disc writer")) << run.Err.toStdString();
    // The exe variant stages no movie or page: only the launcher, icon and autorun.inf.
    EXPECT_EQ(Entries(dir.filePath("cache/parvane/TmpCDDir")),
              QStringList({"autorun.exe", "autorun.ico", "autorun.inf"}));
}

TEST(Publish, AutoRunFolderGetsTheFilesAndFallsBackToTheDefaultIcon) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QMap<QString, QString> env = BurnEnvironment(dir);
    const QString folder = dir.filePath("disc");
    TRun run = Publish(
        {"--autorun", folder, "--variant", "html", "--icon", dir.filePath("gone.ico")}, env);
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // A missing icon file is only a warning: the run still exits 0 and falls back to Default.ico.
    EXPECT_TRUE(run.Err.contains("gone.ico: no such icon file")) << run.Err.toStdString();
    EXPECT_EQ(Entries(folder), QStringList({"autorun.exe", "autorun.htm", "autorun.ico",
                                            "autorun.inf", "autorun.swf"}));
    EXPECT_EQ(ReadAll(folder + "/autorun.ico"), "default icon bytes");
    // --autorun writes only to the given folder: no staging folder in the cache and no disc image.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("cache")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("disc.iso")));
}

TEST(DiscWriter, RefusesWhatItCannotWrite) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // used.iso exists but is empty; the first run writes the demo folder over it, so an existing
    // image file is no reason to refuse and used.iso then holds a written image.
    WriteAll(dir.filePath("used.iso"), "");
    // discwrit takes a single argument: the letter B followed, with no space, by the folder to
    // write.
    ASSERT_EQ(RunCli({"B" + QString(PARVANE_DEMO)},
                     {.Program = PARVANE_DISCWRIT,
                      .Env = {{"PARVANE_DISC_IMAGE", dir.filePath("used.iso")}}})
                  .ExitCode,
              0);
    const struct {
        QStringList Args;
        QMap<QString, QString> Env;
        int ExitCode;
        const char* Message;
    } cases[] = {
        {{}, {}, 2, "usage: discwrit B<folder>"},
        {{"X" + dir.path()}, {}, 2, "usage"},
        {{"B" + dir.filePath("missing")}, {}, 2, "is not a folder"},
        {{"B" + dir.path()}, {{"PARVANE_DISC_DEVICE", dir.filePath("sr9")}}, 1, "no disc drive"},
        {{"B" + dir.path()},
         {{"PARVANE_DISC_DEVICE", dir.filePath("used.iso")}},
         1,
         "no blank disc"},
        {{"B" + dir.path()},
         {{"PARVANE_DISC_IMAGE", dir.filePath("missing/x.iso")}},
         1,
         "missing/x.iso"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        TRun run = RunCli(c.Args, {.Program = PARVANE_DISCWRIT, .Env = c.Env});
        EXPECT_EQ(run.ExitCode, c.ExitCode);
        ExpectOneErrorLine(run, "discwrit");
        EXPECT_TRUE(run.Err.contains(c.Message)) << run.Err.toStdString();
    }
    // The failed image write must not have created the missing folder.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("missing")));
}

TEST(Launcher, OpensThePageBesideItself) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString launcher = dir.filePath("disc/autorun.exe");
    QDir(dir.path()).mkdir("disc");
    ASSERT_TRUE(QFile::copy(PARVANE_AUTORUN, launcher));
    // A desktop opener that records what it was asked to open.
    QDir(dir.path()).mkdir("bin");
    const QString record = dir.filePath("opened.txt");
    // The script writes to a .tmp file and then renames it, so the record appears only when
    // complete and the polling below never reads a half-written one.
    WriteAll(dir.filePath("bin/xdg-open"), "#!/bin/sh\nprintf '%s' \"$1\" > '" + record.toUtf8() +
                                               ".tmp' && mv '" + record.toUtf8() + ".tmp' '" +
                                               record.toUtf8() + "'\n");
    QFile::setPermissions(dir.filePath("bin/xdg-open"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The bin folder goes first on PATH, so this xdg-open is found before the system one.
    const QMap<QString, QString> env{
        {"PATH", dir.filePath("bin") + ":" + qEnvironmentVariable("PATH")}};

    TRun missing = RunCli({}, {.Program = launcher, .Env = env});
    // With no autorun.htm beside it the launcher fails with exit 1 and never calls the opener.
    EXPECT_EQ(missing.ExitCode, 1);
    ExpectOneErrorLine(missing, "autorun");
    EXPECT_TRUE(missing.Err.contains("autorun.htm is missing")) << missing.Err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(record));

    WriteAll(dir.filePath("disc/autorun.htm"), "<HTML></HTML>");
    TRun run = RunCli({}, {.Program = launcher, .Env = env});
    // The launcher's exit code does not wait on the opener.
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // The opener runs on its own; give it a moment.
    for (int i = 0; i < 100 && !QFileInfo::exists(record); ++i)
        QThread::msleep(50);
    EXPECT_EQ(ReadAll(record), "file://" + dir.filePath("disc/autorun.htm").toUtf8());
}

} // namespace
