// Runs the built parvane-cli as a user would and checks its output, its
// messages and its exit codes.
#include "CliRun.h"
#include "model/ShowState.h"
#include "project/ProjectFile.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace clitest;

// One line on stderr, naming the program.
void ExpectOneErrorLine(const TRun& run) {
    // The prefix and a single newline together demand exactly one message line, and stdout must
    // stay empty so no partial output comes with the error.
    EXPECT_TRUE(run.Err.startsWith("parvane-cli: ")) << run.Err.toStdString();
    EXPECT_EQ(run.Err.count('\n'), 1) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
}

// A parse error or a non-object top level only records a failure and returns, so the caller gets
// an empty object and its field checks fail instead of crashing.
QJsonObject ParseJson(const QByteArray& text) {
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_TRUE(doc.isObject());
    return doc.object();
}

// The keys of the first object after "key": {, in the order written.
QStringList KeysOf(const QByteArray& json, const char* key) {
    // QJsonObject keeps its keys sorted, so the order in which the program wrote them can only be
    // checked on the raw text.
    QString text = QString::fromUtf8(json);
    qsizetype start = text.indexOf(QString("\"%1\": {").arg(key));
    qsizetype end = text.indexOf(QRegularExpression("\n  *\\}"), start);
    QStringList keys;
    // Keys at the top of the object: a line that starts with a quoted word.
    QRegularExpression lineKey("\n {4,6}\"(\\w+)\":");
    auto it = lineKey.globalMatch(text.mid(start, end - start));
    while (it.hasNext())
        keys << it.next().captured(1);
    return keys;
}

TEST(Cli, NewThenInfo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkdir("pics");
    // The pictures are given relative to the working folder and in the order b then a; the checks
    // below expect them stored as absolute paths under that folder, in argument order, not sorted.
    TRun made = RunCli({"new", "show.pvs", "pics/b.png", "a.jpg"}, {.WorkingDir = dir.path()});
    ASSERT_EQ(made.ExitCode, 0) << made.Err.toStdString();
    EXPECT_TRUE(made.Err.isEmpty());

    TRun info = RunCli({"info", dir.filePath("show.pvs")});
    ASSERT_EQ(info.ExitCode, 0) << info.Err.toStdString();
    QJsonObject root = ParseJson(info.Out);
    QJsonObject show = root["show"].toObject();
    EXPECT_EQ(show["MovieWidth"].toInt(), 480);
    EXPECT_EQ(show["AutoPlay"].toBool(), true);
    // The rest of the default show, slide and font values must come out as plain numbers and
    // strings.
    EXPECT_EQ(show["BackColor"].toInteger(), 0xFFFFFF);
    EXPECT_EQ(show["NavigatorAlign"].toInt(), 11);
    QJsonObject font = show["NavFont"].toObject();
    EXPECT_EQ(font["name"].toString(), "Arial");
    EXPECT_EQ(font["color"].toInt(), 0);
    EXPECT_EQ(font["size"].toInt(), 9);
    EXPECT_EQ(font["style"].toInt(), 1);

    QJsonArray slides = root["slides"].toArray();
    ASSERT_EQ(slides.size(), 2);
    QJsonObject first = slides[0].toObject();
    QJsonObject second = slides[1].toObject();
    EXPECT_EQ(first["ImageFile"].toString(), dir.filePath("pics/b.png"));
    EXPECT_EQ(second["ImageFile"].toString(), dir.filePath("a.jpg"));
    EXPECT_EQ(second["ImageStyle"].toInt(), 2);
    EXPECT_EQ(second["TransitionEffect"].toInt(), 1);
    EXPECT_EQ(second["Reserved1"].toInt(), 0);
    // The fallback true makes a missing key fail the check, not pass it.
    EXPECT_EQ(second["Sound"].toBool(true), false);
    EXPECT_EQ(second["LinkTarget"].toString(), "_self");

    // The exact order the show fields must appear in; a reordered or renamed field fails.
    const QStringList showKeys{
        "MovieWidth",     "MovieHeight",    "FramePerSecond",
        "AutoPlay",       "Loop",           "BorderStyle",
        "BorderColor",    "FrameImageFile", "FrameBMPTransparentColor",
        "LeftMargin",     "TopMargin",      "RightMargin",
        "BottomMargin",   "BackStyle",      "BackColor",
        "BackImageFile",  "BackSound",      "BackSoundLoop",
        "BackSoundFile",  "NavigatorStyle", "NavigatorButtons",
        "NavigatorAlign", "NavHorizSpace",  "NavVertSpace",
        "NavThumbnails",  "NavWidth",       "NavHeight",
        "NavSpace",       "NavRound",       "NavFont",
        "NavBorderColor", "NavBorderWidth", "NavBackColor",
        "NavAlpha",
    };
    EXPECT_EQ(KeysOf(info.Out, "show"), showKeys);
    const QStringList slideKeys{
        "ImageFile", "ImageStyle", "IntervalFrames", "TransitionFrames", "TransitionEffect",
        "Sound",     "Reserved1",  "Reserved2",      "SoundFile",        "TitleText",
        "TitleFont", "TitleAlign", "TitleLayout",    "TitleTextMargin",  "TitleAlpha",
        "FootText",  "FootFont",   "FootAlign",      "FootLayout",       "FootTextMargin",
        "FootAlpha", "LinkURL",    "LinkTarget",
    };
    // The first slide sits inside an array, so the text from "slides" on is rewritten to open it
    // as a named object that KeysOf can find; this relies on that exact indentation.
    QByteArray firstSlide = info.Out.mid(info.Out.indexOf("\"slides\""));
    firstSlide.replace("\"slides\": [\n    {", "\"slide\": {");
    EXPECT_EQ(KeysOf(firstSlide, "slide"), slideKeys);
}

TEST(Cli, NewTakesAStageSize) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TRun made =
        RunCli({"new", "show.pvs", "--stage", "1920x1080", "a.jpg"}, {.WorkingDir = dir.path()});
    ASSERT_EQ(made.ExitCode, 0) << made.Err.toStdString();
    QJsonObject show = ParseJson(RunCli({"info", dir.filePath("show.pvs")}).Out)["show"].toObject();
    EXPECT_EQ(show["MovieWidth"].toInt(), 1920);
    EXPECT_EQ(show["MovieHeight"].toInt(), 1080);

    // No separator, a zero side, a missing height, a letter and a negative height are each refused
    // as a usage error, exit code 2, before any picture is needed.
    for (const char* bad : {"1920", "0x10", "10x", "ax10", "10x-5"}) {
        TRun refused = RunCli({"new", "bad.pvs", "--stage", bad}, {.WorkingDir = dir.path()});
        EXPECT_EQ(refused.ExitCode, 2) << bad;
        ExpectOneErrorLine(refused);
    }
}

TEST(Cli, InfoEscapesTextsAndReadsWindowsBytes) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("texts.pvs").toStdString();
    model::TShowState state;
    model::TSlideImage& slide = state.NewSlide();
    // The explicit 19 bytes cover the 18 written characters plus the literal's closing NUL, so the
    // embedded NUL and the "!" after it survive; a plain literal would stop at the first NUL.
    slide.TitleText = std::string("say \"hi\"\\\n\t\x01 end\0!", 19);
    // These bytes are not valid UTF-8, so the check below expects the same text re-encoded as
    // UTF-8.
    slide.FootText = "Caf\xE9 \x80";                // Windows-1252
    slide.LinkURL = "caf\xC3\xA9 \xF0\x9F\x93\xB7"; // UTF-8 stays
    // Values beyond the usual ones, including a negative field and an alignment past the default
    // 11, must come back as the very numbers stored.
    slide.TitleFont.Style = 0x0F;
    slide.Reserved1 = 0xAB;
    slide.Reserved2 = -7;
    state.SlideShow.NavigatorAlign = model::TNavigatorAlign(12);
    // Written with the project library, not with the program's own new command, so the file holds
    // exactly these values.
    ASSERT_TRUE(project::WriteProject(state, path));

    TRun info = RunCli({"info", QString::fromStdString(path)});
    ASSERT_EQ(info.ExitCode, 0) << info.Err.toStdString();
    QJsonObject root = ParseJson(info.Out);
    QJsonObject s = root["slides"].toArray()[0].toObject();
    EXPECT_EQ(s["TitleText"].toString(), QString::fromUtf8("say \"hi\"\\\n\t\x01 end\0!", 19));
    EXPECT_EQ(s["FootText"].toString(), QString::fromUtf8("Caf\xC3\xA9 \xE2\x82\xAC"));
    EXPECT_EQ(s["LinkURL"].toString(), QString::fromUtf8("caf\xC3\xA9 \xF0\x9F\x93\xB7"));
    EXPECT_EQ(s["TitleFont"].toObject()["style"].toInt(), 0x0F);
    EXPECT_EQ(s["Reserved1"].toInt(), 0xAB);
    EXPECT_EQ(s["Reserved2"].toInt(), -7);
    EXPECT_EQ(root["show"].toObject()["NavigatorAlign"].toInt(), 12);
}

TEST(Cli, DamagedFilesFailWithOneLine) {
    QTemporaryDir dir;
    model::TShowState state;
    // A 100-character path fixes the file layout that the offsets and lengths in the cases below
    // depend on.
    state.NewSlide().ImageFile = "/" + std::string(100, 'a');
    const std::string good = dir.filePath("good.pvs").toStdString();
    ASSERT_TRUE(project::WriteProject(state, good));
    QFile goodFile(QString::fromStdString(good));
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray whole = goodFile.readAll();

    struct TCase {
        const char* Name;
        QByteArray Bytes;
        const char* Message;
    };
    QByteArray huge = whole;
    // The expected message ties the four bytes at offset 150 to the length of the slide's
    // ImageFile, read as 2147483647.
    huge.replace(150, 4, QByteArray("\xFF\xFF\xFF\x7F", 4));
    const TCase cases[] = {
        {"Empty", QByteArray(), "ends early reading header word at offset 0"},
        {"Truncated", whole.left(287),
         "ends early reading TitleFont name of slide 1 at offset 285"},
        {"HugeString", huge, "string length 2147483647 of ImageFile of slide 1"},
        {"Garbage", QByteArray(300, '\xFF'), "string length -1 of FrameImageFile"},
    };
    for (const TCase& c : cases) {
        QString path = dir.filePath(QString(c.Name) + ".pvs");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.Bytes);
        file.close();
        TRun run = RunCli({"info", path});
        // Exit code 1 marks bad data or files, kept apart from the 2 given for wrong usage.
        EXPECT_EQ(run.ExitCode, 1) << c.Name;
        // Slides are written as they are read, but only once all read.
        EXPECT_TRUE(run.Out.isEmpty()) << c.Name;
        ExpectOneErrorLine(run);
        // The one line must name the file and say where reading stopped, e.g. offset 285 for the
        // 287-byte cut.
        EXPECT_TRUE(run.Err.contains(path.toUtf8())) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(c.Message)) << run.Err.toStdString();
    }
}

TEST(Cli, ExitCodes) {
    QTemporaryDir dir;
    struct TCase {
        QStringList Args;
        int ExitCode;
    };
    // Missing, empty, unknown or surplus arguments and options give 2; a file that cannot be read
    // or a folder that does not exist gives 1.
    const TCase cases[] = {
        {{}, 2},
        {{"frobnicate"}, 2},
        {{"new"}, 2},
        {{"new", ""}, 2},
        {{"new", "--colour", "x.pvs"}, 2},
        {{"info"}, 2},
        {{"info", "a.pvs", "b.pvs"}, 2},
        {{"info", dir.filePath("missing.pvs")}, 1},
        {{"new", dir.filePath("no-such-folder/x.pvs")}, 1},
    };
    for (const TCase& c : cases) {
        // Each case runs in the test's own folder; every one must still leave a single error line
        // and print nothing on stdout.
        TRun run = RunCli(c.Args);
        EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Args.join(' ').toStdString();
        ExpectOneErrorLine(run);
    }
}

TEST(Cli, HelpAndVersion) {
    TRun version = RunCli({"--version"});
    EXPECT_EQ(version.ExitCode, 0);
    // The version line must match the build's version exactly, with one trailing newline.
    EXPECT_EQ(version.Out, QByteArray("parvane-cli " PARVANE_VERSION "\n"));

    TRun help = RunCli({"--help"});
    EXPECT_EQ(help.ExitCode, 0);
    // The general help must list the usage of each command with its options.
    EXPECT_TRUE(help.Out.contains("new OUT.pvs [--stage WxH] [--force] [PICTURE...]"));
    EXPECT_TRUE(help.Out.contains("info FILE.pvs"));
    EXPECT_TRUE(help.Out.contains("build PROJECT.pvs -o MOVIE.swf [--fit-pictures] [-q]"));

    TRun commandHelp = RunCli({"info", "--help"});
    EXPECT_EQ(commandHelp.ExitCode, 0);
    // Help for one command goes to stdout with exit code 0, not to stderr like an error.
    EXPECT_TRUE(commandHelp.Out.startsWith("usage: parvane-cli info FILE.pvs"));
    EXPECT_TRUE(commandHelp.Err.isEmpty());

    TRun buildHelp = RunCli({"build", "--help"});
    EXPECT_EQ(buildHelp.ExitCode, 0);
    // The build command's help must name each of its options.
    for (const char* option : {"-o MOVIE.swf", "--fit-pictures", "-q"})
        EXPECT_TRUE(buildHelp.Out.contains(option)) << buildHelp.Out.toStdString();
}

} // namespace
