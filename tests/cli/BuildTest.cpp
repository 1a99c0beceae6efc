// parvane-cli build on the demo show and on broken projects: the movie it
// writes, read back with parvane-cli dump; its warnings, errors and exit
// codes; the progress bar on a terminal; and what a failed write leaves.
#include "CliRun.h"
#include "model/ShowState.h"
#include "project/ProjectFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdlib>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

// posix_spawn in RunOnTerminal passes this so the child program inherits the test's whole
// environment; POSIX leaves declaring it to the program.
extern char** environ;

namespace {

using namespace clitest;

// The tests below load this same project with project::ReadProject to work out the frame count and
// stage size they expect, rather than writing those numbers down.
const QString DemoProject = QStringLiteral(PARVANE_DEMO "/demo.pvs");

// A failed run prints exactly one line on stderr, prefixed with the program's name and ending in a
// newline, so count('\n') must be exactly 1. Nothing may appear on stdout.
void ExpectOneErrorLine(const TRun& run) {
    EXPECT_TRUE(run.Err.startsWith("parvane-cli: ")) << run.Err.toStdString();
    EXPECT_EQ(run.Err.count('\n'), 1) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
}

// Each non-empty line of the dump's stdout becomes one JSON object. The first holds the header's
// fields, and the tests read each later one by its "name". A line that is not JSON gives an empty
// object instead of failing here, so a later lookup fails instead.
std::vector<QJsonObject> DumpLines(const QString& movie) {
    TRun dump = RunCli({"dump", movie});
    EXPECT_EQ(dump.ExitCode, 0) << dump.Err.toStdString();
    std::vector<QJsonObject> lines;
    for (const QByteArray& line : dump.Out.split('\n')) {
        // The output ends in a newline, so split leaves a trailing empty piece that is dropped
        // here.
        if (!line.isEmpty())
            lines.push_back(QJsonDocument::fromJson(line).object());
    }
    return lines;
}

// Keeps the order the tags appear in the dump, so lines.front() and TagsNamed results can be
// compared with the movie's own order.
std::vector<QJsonObject> TagsNamed(const std::vector<QJsonObject>& lines, const QString& name) {
    std::vector<QJsonObject> found;
    for (const QJsonObject& line : lines) {
        if (line["name"].toString() == name)
            found.push_back(line);
    }
    return found;
}

// Every get-URL action inside a description, however deeply nested.
void CollectUrls(const QJsonValue& value, QStringList& urls) {
    // The walk goes depth-first through arrays and objects alike, so an action list nested at any
    // depth inside a button's records is reached.
    if (value.isArray()) {
        for (const QJsonValue& item : value.toArray())
            CollectUrls(item, urls);
    } else if (value.isObject()) {
        const QJsonObject object = value.toObject();
        // Records "url target" joined by one space, the form the demo test looks for. The object's
        // own values are still walked, so nested actions are found too.
        if (object.contains("UrlString"))
            urls << object["UrlString"].toString() + " " + object["TargetString"].toString();
        for (const QJsonValue& item : object)
            CollectUrls(item, urls);
    }
}

// The frame plan: every slide's transition and hold, and for two or more
// slides the tail back to the first.
int PlannedFrames(const model::TShowState& state) {
    // This works out the build's frame plan on its own, unlike video::VideoFrameCount, which
    // leaves out the tail back to the first slide. For example, three slides of 2 transition and 3
    // hold frames give 15, plus 2 + 1 for the tail, so 18 in all.
    int frames = 0;
    for (const auto& slide : state.Slides)
        frames += slide->TransitionFrames + slide->IntervalFrames;
    // A single slide has no way back to the first, so it gets no tail.
    if (state.Slides.size() >= 2)
        frames += state.Slides.front()->TransitionFrames + 1;
    return frames;
}

// A missing or unreadable file reads as empty. A comparison with non-empty bytes then fails,
// instead of the test stopping.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Checks the demo build end to end: the exit code and the summary line, then the dump of the movie
// it wrote.
TEST(Build, DemoShowReadsBackWithItsFramesPicturesMusicAndLink) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString movie = dir.filePath("demo.swf");
    TRun run = RunCli({"build", DemoProject, "-o", movie});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // Not a terminal: no progress bar; and the demo skips no file.
    EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
    // The project is read here only for the expected values. The CLI read its own copy of it.
    model::TShowState state;
    ASSERT_TRUE(project::ReadProject(state, DemoProject.toStdString()));
    EXPECT_EQ(run.Out, "Movie written to " + movie.toUtf8() + " (" +
                           QByteArray::number(PlannedFrames(state)) + " frames, " +
                           QByteArray::number(QFileInfo(movie).size()) + " bytes)\n");

    const std::vector<QJsonObject> lines = DumpLines(movie);
    ASSERT_FALSE(lines.empty());
    const QJsonObject& header = lines.front();
    // "CWS" marks a zlib-compressed SWF. The stage width is stored in twips, 20 to the pixel, so a
    // 640-pixel stage gives an xmax of 12800.
    EXPECT_EQ(header["signature"].toString(), "CWS");
    EXPECT_EQ(header["version"].toInt(), 6);
    EXPECT_EQ(header["frame_count"].toInt(), PlannedFrames(state));
    EXPECT_EQ(header["frame_rate"].toDouble(), state.SlideShow.FramePerSecond);
    EXPECT_EQ(header["frame_size"].toObject()["xmax"].toInt(), state.SlideShow.MovieWidth * 20);
    // There is one ShowFrame tag for each planned frame, tail included.
    EXPECT_EQ(TagsNamed(lines, "ShowFrame").size(), size_t(PlannedFrames(state)));

    // The two JPEG pictures go in as JPEG data, the PNG and BMP pictures as
    // lossless bitmaps of their own size.
    EXPECT_EQ(TagsNamed(lines, "DefineBitsJPEG2").size() +
                  TagsNamed(lines, "DefineBitsJPEG3").size(),
              2u);
    // Sizes are gathered from both lossless tag kinds as "WxH" strings, because either kind may
    // carry a given picture.
    QStringList losslessSizes;
    for (const char* name : {"DefineBitsLossless", "DefineBitsLossless2"}) {
        for (const QJsonObject& tag : TagsNamed(lines, name))
            losslessSizes << QString("%1x%2")
                                 .arg(tag["BitmapWidth"].toInt())
                                 .arg(tag["BitmapHeight"].toInt());
    }
    EXPECT_TRUE(losslessSizes.contains("320x240")) << losslessSizes.join(' ').toStdString();
    EXPECT_TRUE(losslessSizes.contains("200x150")) << losslessSizes.join(' ').toStdString();

    // The garden's link is a button around its picture.
    QStringList urls;
    // Only the button definitions are searched, so the link must sit in a button's actions, not in
    // a frame's.
    for (const QJsonObject& button : TagsNamed(lines, "DefineButton2"))
        CollectUrls(button, urls);
    EXPECT_TRUE(urls.contains("https://en.wikipedia.org/wiki/Flower _blank"))
        << urls.join(", ").toStdString();

    // The background music streams across the frames.
    EXPECT_EQ(TagsNamed(lines, "SoundStreamHead2").size(), 1u);
    EXPECT_GT(TagsNamed(lines, "SoundStreamBlock").size(), 0u);
}

// Of the three slides, one picture is real, one is missing and one holds text. The build must
// still succeed. Its warnings go to stderr even with -q, and the summary still goes to stdout.
TEST(Build, SkippedPicturesAreWarningsAndTheMovieIsWritten) {
    QTemporaryDir dir;
    const QString garbage = dir.filePath("garbage.png");
    QFile file(garbage);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture at all");
    file.close();
    const QString missing = dir.filePath("missing.jpg");

    model::TShowState state;
    // Each slide has 2 transition frames and 3 hold frames. The frame count at the end relies on
    // these numbers.
    for (const QString& picture : {QString(PARVANE_DEMO "/1-dawn.jpg"), missing, garbage}) {
        model::TSlideImage& slide = state.NewSlide();
        slide.ImageFile = picture.toStdString();
        slide.TransitionFrames = 2;
        slide.IntervalFrames = 3;
    }
    const QString project = dir.filePath("show.pvs");
    ASSERT_TRUE(project::WriteProject(state, project.toStdString()));

    const QString movie = dir.filePath("show.swf");
    TRun run = RunCli({"build", project, "-o", movie, "-q"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // trimmed drops the final newline, so split gives exactly the warning lines: one for each
    // skipped file, then the count line.
    const QList<QByteArray> warnings = run.Err.trimmed().split('\n');
    ASSERT_EQ(warnings.size(), 3) << run.Err.toStdString();
    for (const QByteArray& warning : warnings)
        EXPECT_TRUE(warning.startsWith("parvane-cli: warning: ")) << warning.toStdString();
    EXPECT_EQ(warnings.back(), "parvane-cli: warning: 2 files left out, as said above");
    EXPECT_TRUE(run.Err.contains(missing.toUtf8())) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(garbage.toUtf8())) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.startsWith("Movie written to ")) << run.Out.toStdString();

    // The skipped slides keep their frames.
    const std::vector<QJsonObject> lines = DumpLines(movie);
    ASSERT_FALSE(lines.empty());
    // 3 × (2 + 3) + 2 + 1 = 18. The two skipped slides still count, and the tail uses the first
    // slide's 2 transition frames.
    EXPECT_EQ(lines.front()["frame_count"].toInt(), 3 * (2 + 3) + 2 + 1);
}

// A 320 x 240 picture sits on a 160 x 120 stage with no margins. Without the flag the picture is
// stored at its own size; with --fit-pictures it is reduced to the stage.
TEST(Build, FitPicturesReducesPicturesToTheStage) {
    QTemporaryDir dir;
    model::TShowState state;
    state.SlideShow.MovieWidth = 160;
    state.SlideShow.MovieHeight = 120;
    // The picture area is the stage less the margins.
    state.SlideShow.LeftMargin = state.SlideShow.RightMargin = 0;
    state.SlideShow.TopMargin = state.SlideShow.BottomMargin = 0;
    model::TSlideImage& slide = state.NewSlide();
    slide.ImageFile = PARVANE_DEMO "/2-butterfly.png"; // 320 x 240
    slide.ImageStyle = model::TImageStyle::FitSize;
    const QString project = dir.filePath("small.pvs");
    ASSERT_TRUE(project::WriteProject(state, project.toStdString()));

    struct TCase {
        QStringList Flags;
        QString Size;
    };
    const TCase cases[] = {{{}, "320x240"}, {{"--fit-pictures"}, "160x120"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Flags.join(' ').toStdString());
        // Both cases write the same movie path, so each build replaces the last and the dump reads
        // only the current one.
        const QString movie = dir.filePath("small.swf");
        TRun run = RunCli(QStringList{"build", project, "-o", movie} + c.Flags);
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        QStringList sizes;
        for (const QJsonObject& tag : TagsNamed(DumpLines(movie), "DefineBitsLossless2"))
            sizes << QString("%1x%2")
                         .arg(tag["BitmapWidth"].toInt())
                         .arg(tag["BitmapHeight"].toInt());
        EXPECT_TRUE(sizes.contains(c.Size)) << sizes.join(' ').toStdString();
        // The other size must be absent, so the picture is stored at exactly one size.
        EXPECT_FALSE(sizes.contains(c.Size == "320x240" ? "160x120" : "320x240"));
    }
}

// Going by the cases, a job that fails exits with 1 and a usage error exits with 2. Either way
// there is one line on stderr, and the movie is never created.
TEST(Build, BrokenProjectsAndUsageErrorsFailWithOneLine) {
    QTemporaryDir dir;
    const QString damaged = dir.filePath("damaged.pvs");
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // These are 300 bytes that are not a project, so reading it must fail with a message that
    // names the file.
    file.write(QByteArray(300, '\xFF'));
    file.close();
    const QString movie = dir.filePath("out.swf");
    // Navigator items of absurd sizes are refused before any is drawn.
    auto navigator = [&](const char* name, int32_t width, int32_t height) {
        model::TShowState state;
        state.NewSlide().ImageFile = PARVANE_DEMO "/1-dawn.jpg";
        state.SlideShow.NavigatorStyle = model::TNavigatorStyle::All;
        state.SlideShow.NavWidth = width;
        state.SlideShow.NavHeight = height;
        const QString path = dir.filePath(name);
        EXPECT_TRUE(project::WriteProject(state, path.toStdString()));
        return path;
    };
    const QString tall = navigator("tall.pvs", 20, 67108864);
    const QString wide = navigator("wide.pvs", 268435456, 20);

    struct TCase {
        QStringList Args;
        int ExitCode;
        const char* Names; // in the message
    };
    // Names holds a piece of text the single error line must contain. It is a file name, an
    // option, or the whole size message.
    const TCase cases[] = {
        {{"build", damaged, "-o", movie}, 1, "damaged.pvs"},
        {{"build", tall, "-o", movie}, 1, "Navigator picture: 20 x 67108864 pixels is too large"},
        {{"build", wide, "-o", movie}, 1, "Navigator picture: 268435456 x 20 pixels is too large"},
        {{"build", dir.filePath("missing.pvs"), "-o", movie}, 1, "missing.pvs"},
        {{"build"}, 2, "missing PROJECT.pvs"},
        {{"build", damaged}, 2, "missing -o MOVIE.swf"},
        {{"build", "-o", movie}, 2, "missing PROJECT.pvs"},
        {{"build", damaged, "-o"}, 2, "-o"},
        {{"build", damaged, "-o", ""}, 2, "empty movie file name"},
        {{"build", damaged, damaged, "-o", movie}, 2, "unexpected argument"},
        {{"build", damaged, "-o", movie, "--fast"}, 2, "--fast"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        TRun run = RunCli(c.Args);
        EXPECT_EQ(run.ExitCode, c.ExitCode);
        ExpectOneErrorLine(run);
        EXPECT_TRUE(run.Err.contains(c.Names)) << run.Err.toStdString();
    }
    // No case, failing or misused, may leave the movie behind.
    EXPECT_FALSE(QFile::exists(movie));
}

// Runs the program with stderr on a new terminal and returns what the
// terminal showed; stdout goes to a file.
QByteArray RunOnTerminal(const QStringList& args, const QString& stdoutFile, int& exitCode) {
    // openpty gives two ends: the child writes its stderr to the slave end, so it sees a terminal
    // there, and the parent reads what it showed from the master end.
    int master = -1;
    int slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
        ADD_FAILURE() << "no terminal";
        return {};
    }
    // argv[0] is the program's own path, as exec expects.
    std::vector<std::string> strings{PARVANE_CLI};
    for (const QString& arg : args)
        strings.push_back(arg.toStdString());
    std::vector<char*> argv = ExecArguments(strings);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdin is /dev/null, so the program can never wait on input. stdout is truncated first, so
    // the quiet run does not read the earlier run's summary.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, stdoutFile.toLocal8Bit().constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Only stderr goes to the terminal. That is why the summary line is read from the stdout file
    // and never shows up in the captured output.
    posix_spawn_file_actions_adddup2(&actions, slave, STDERR_FILENO);
    // The child keeps only its own end of the terminal.
    posix_spawn_file_actions_addclose(&actions, master);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, PARVANE_CLI, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(slave);
    QByteArray shown;
    if (spawned == 0) {
        // Until the last writer closes the terminal, which then reads as an
        // error.
        char buffer[4096];
        // An interrupted read is retried. Any other error or a zero count ends the loop.
        for (;;) {
            ssize_t n = ::read(master, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            shown.append(buffer, n);
        }
        // The wait comes after the output is drained, so the child never blocks on a full terminal
        // buffer. A child ended by a signal reports -1.
        int status = 0;
        ::waitpid(pid, &status, 0);
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    } else {
        ADD_FAILURE() << "cannot start parvane-cli";
    }
    ::close(master);
    return shown;
}

// The demo's five slides give ten build steps. The bar is redrawn in place with carriage returns,
// and wiped when the build ends.
TEST(Build, ProgressBarOnATerminalUnlessQuiet) {
    QTemporaryDir dir;
    const QString out = dir.filePath("stdout.txt");
    int exitCode = -1;
    const QByteArray shown =
        RunOnTerminal({"build", DemoProject, "-o", dir.filePath("a.swf")}, out, exitCode);
    EXPECT_EQ(exitCode, 0) << shown.toStdString();
    const int slides = 5;
    // Redrawn in place from the first step to the last, then wiped.
    EXPECT_TRUE(shown.startsWith("\rCreate Movie [")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("] 0/" + QByteArray::number(2 * slides))) << shown.toStdString();
    // The last step may not be drawn before the wipe. So either a full bar of 30 marks or step 9
    // of 10 counts as reaching the end.
    EXPECT_TRUE(shown.contains("[" + QByteArray(30, '#') + "]") ||
                shown.contains("] " + QByteArray::number(2 * slides - 1) + "/"))
        << shown.toStdString();
    // Because the bar has no newline, the terminal ends up with no leftover bar line.
    EXPECT_FALSE(shown.contains('\n')) << shown.toStdString();
    // The output ends with '\r', and only blanks lie between the last two carriage returns. That
    // blank run is the wipe.
    const qsizetype lastReturn = shown.lastIndexOf('\r');
    EXPECT_EQ(lastReturn, shown.size() - 1);
    const qsizetype wipeStart = shown.lastIndexOf('\r', lastReturn - 1);
    EXPECT_EQ(shown.mid(wipeStart + 1, lastReturn - wipeStart - 1).trimmed(), QByteArray());
    EXPECT_TRUE(ReadAll(out).startsWith("Movie written to "));

    // With -q nothing reaches the terminal at all. The demo gives no warnings, so it cannot show
    // whether -q hides them.
    const QByteArray quiet =
        RunOnTerminal({"build", DemoProject, "-o", dir.filePath("b.swf"), "-q"}, out, exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_TRUE(quiet.isEmpty()) << quiet.toStdString();
}

TEST(Build, FailedWriteKeepsTheOldMovieAndLeavesNoPart) {
    QTemporaryDir dir;
    const QString movie = dir.filePath("movie.swf");
    // The old movie's bytes must survive the failed build exactly.
    const QByteArray old = "the previous movie";
    QFile file(movie);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(old);
    file.close();

    // A file size limit makes the write fail half-way, also for root.
    constexpr rlim_t SizeLimit = 4096;
    // FileSizeLimit applies in the child only, so just the program's writes stop at 4096 bytes,
    // smaller than the demo's movie.
    TRun run = RunCli({"build", DemoProject, "-o", movie}, {.InChild = FileSizeLimit(SizeLimit)});
    EXPECT_EQ(run.ExitCode, 1);
    ExpectOneErrorLine(run);
    EXPECT_TRUE(run.Err.contains(movie.toUtf8())) << run.Err.toStdString();
    // The target keeps its old bytes, and the folder lists only movie.swf, so no partly written
    // temporary file is left in it.
    EXPECT_EQ(ReadAll(movie), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"movie.swf"});
}

TEST(Build, ReadOnlyFolderFailsWithoutAFile) {
    // Root ignores the missing write permission, so there the build would succeed.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    QTemporaryDir dir;
    const QString folder = dir.filePath("locked");
    ASSERT_TRUE(QDir(dir.path()).mkdir("locked"));
    // The owner may read and enter the folder but not create files in it.
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    TRun run = RunCli({"build", DemoProject, "-o", folder + "/movie.swf"});
    // Write permission comes back before the checks, so QTemporaryDir can remove the folder even
    // when one fails.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(run.ExitCode, 1);
    ExpectOneErrorLine(run);
    EXPECT_TRUE(QDir(folder).isEmpty());
}

} // namespace
