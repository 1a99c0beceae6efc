// parvane-cli set: properties of the show and of slides changed by the keys
// of the property pages, read back through parvane-cli info.
#include "CliRun.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using namespace clitest;

QJsonObject Info(const QString& project) {
    TRun info = RunCli({"info", project});
    EXPECT_EQ(info.ExitCode, 0) << info.Err.toStdString();
    return QJsonDocument::fromJson(info.Out).object();
}

QJsonObject Font(const char* name, int size, int style, int color) {
    return {{"name", name}, {"size", size}, {"style", style}, {"color", color}};
}

// A project of two default slides in a fresh folder.
class SetTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        TRun made = RunCli({"new", "show.pvs", "a.png", "b.png"}, {.WorkingDir = Dir.path()});
        ASSERT_EQ(made.ExitCode, 0) << made.Err.toStdString();
    }

    // Runs set in the project's folder.
    TRun Set(QStringList args) {
        args.prepend(Project);
        args.prepend("set");
        return RunCli(args, {.WorkingDir = Dir.path()});
    }

    QTemporaryDir Dir;
    const QString Project = Dir.filePath("show.pvs");
};

// One key per kind of value and kind of bound; every other field keeps its
// value.
TEST_F(SetTest, ShowKeysOfEachKind) {
    const QJsonObject before = Info(Project);
    TRun run = Set({
        "FramePerSecond=2000",              // upper bound
        "MovieWidth=0",                     // lower bound
        "NavAlpha=-4",                      // lower of two bounds
        "LeftMargin=-20",                   // no bound
        "NavSpace=+3",                      // a plus sign
        "AutoPlay=False",                   // boolean
        "NavigatorStyle=ButtonsAndNumbers", // enumeration
        "BackColor=#102030",                // colour as #RRGGBB
        "BorderColor=Teal",                 // colour by name
        "NavFont=DejaVu Sans,14,italic,#00FF00",
        "NavForeColor=Red",               // the font's colour alone, after the font
        "BackImageFile=pics/../back.png", // relative to the current folder
        "BackSoundFile=/music/tune.mp3",
        "FrameImageFile=\\frame.png", // the stored relative form stays
    });
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.isEmpty());
    EXPECT_TRUE(run.Err.isEmpty());

    QJsonObject show = before["show"].toObject();
    show["FramePerSecond"] = 80;
    show["MovieWidth"] = 1;
    show["NavAlpha"] = 0;
    show["LeftMargin"] = -20;
    show["NavSpace"] = 3;
    show["AutoPlay"] = false;
    show["NavigatorStyle"] = 5;
    show["BackColor"] = 0x302010;
    show["BorderColor"] = 0x808000;
    show["NavFont"] = Font("DejaVu Sans", 14, 2, 0x0000FF);
    show["BackImageFile"] = Dir.filePath("back.png");
    show["BackSoundFile"] = "/music/tune.mp3";
    show["FrameImageFile"] = "\\frame.png";
    const QJsonObject after = Info(Project);
    EXPECT_EQ(after["show"].toObject(), show);
    EXPECT_EQ(after["slides"], before["slides"]);
}

TEST_F(SetTest, SlideKeysOfEachKindOnOneSlideOrAll) {
    const QJsonObject before = Info(Project);
    TRun one = Set({
        "--slide", "2",
        "IntervalFrames=0",                 // lower bound
        "TitleAlpha (%)=150",               // upper bound, by the page's key
        "FootAlpha=-1",                     // lower bound, by the field's name
        "TitleTextMargin=-5",               // no bound
        "ImageStyle=FitSize",               // enumeration
        "Sound=True",                       // boolean
        "TitleText=Hello, world = \"all\"", // text as given, '=' and all
        "LinkTarget=_top",                  // a choice of texts
        "TransitionEffect=Slide from left", // effect by name
        "TitleFont=Liberation Serif,20,bold,italic,Navy", "FootFontColor=#FFFFFF",
        "ImageFile=photos/c.jpg",
        "SoundFile=", // empty clears
    });
    ASSERT_EQ(one.ExitCode, 0) << one.Err.toStdString();
    QJsonArray slides = before["slides"].toArray();
    QJsonObject second = slides[1].toObject();
    second["IntervalFrames"] = 1;
    second["TitleAlpha"] = 100;
    second["FootAlpha"] = 0;
    second["TitleTextMargin"] = -5;
    second["ImageStyle"] = 0;
    second["Sound"] = true;
    second["TitleText"] = "Hello, world = \"all\"";
    second["LinkTarget"] = "_top";
    second["TransitionEffect"] = 2;
    second["TitleFont"] = Font("Liberation Serif", 20, 3, 0x800000);
    QJsonObject footFont = second["FootFont"].toObject();
    footFont["color"] = 0xFFFFFF;
    second["FootFont"] = footFont;
    second["ImageFile"] = Dir.filePath("photos/c.jpg");
    slides[1] = second;
    QJsonObject after = Info(Project);
    EXPECT_EQ(after["slides"].toArray(), slides);
    EXPECT_EQ(after["show"], before["show"]);

    TRun all = Set({"--all-slides", "TransitionEffect=37", "FootText=Mole"});
    ASSERT_EQ(all.ExitCode, 0) << all.Err.toStdString();
    for (qsizetype i = 0; i < slides.size(); ++i) {
        QJsonObject slide = slides[i].toObject();
        slide["TransitionEffect"] = 37;
        slide["FootText"] = "Mole";
        slides[i] = slide;
    }
    EXPECT_EQ(Info(Project)["slides"].toArray(), slides);
}

// Every refusal exits 2 with one line that says what is accepted, and the
// project stays as it was, even when earlier pairs were good.
TEST_F(SetTest, RefusalsLeaveTheFileAsItWas) {
    ASSERT_EQ(Set({"--slide=1", "TitleText=Kept"}).ExitCode, 0);
    const QByteArray before = FileBytes(Project);
    struct TCase {
        QStringList Args;
        QString InError;
    };
    const std::vector<TCase> cases{
        {{"FramePerSecond=30", "Colour=Red"}, "unknown show key 'Colour'"},
        {{"Colour=Red"}, "FramePerSecond, AutoPlay"},
        {{"TitleText=x"}, "a slide key"},
        {{"--slide", "1", "BackColor=Red"}, "a show key"},
        {{"--slide", "1", "TitleAlpha (%)"}, "is not KEY=VALUE"},
        {{"--slide", "1", "=3"}, "unknown slide key ''"},
        {{"FramePerSecond=fast"}, "a whole number, kept within 1 to 80"},
        {{"--slide", "1", "IntervalFrames=1.5"}, "a whole number, kept at least 1"},
        {{"--all-slides", "ImageStyle=stretch"}, "\"FitSize\", \"EnlargeFit\", \"Stretch\""},
        {{"Loop=yes"}, "\"False\", \"True\""},
        {{"BackColor=red"}, "#RRGGBB or one of \"Black\""},
        {{"BackColor=#12345"}, "#RRGGBB"},
        {{"NavFont=Arial"}, "face,size"},
        {{"--slide", "2", "TransitionEffect=47"}, "an effect id from 0 to 46"},
        {{"--slide", "2", "LinkTarget=_new"}, "\"_blank\", \"_parent\", \"_self\", \"_top\""},
        {{"--slide", "0", "TitleText=x"}, "from 1 to 2"},
        {{"--slide", "3", "TitleText=x"}, "from 1 to 2"},
        {{"--slide", "one", "TitleText=x"}, "from 1 to 2"},
        {{"--slide", "1", "--all-slides", "TitleText=x"}, "not both"},
        {{}, "missing KEY=VALUE"},
        {{"--slide"}, "--slide' needs N"},
        {{"--frame", "1", "Loop=True"}, "unknown option '--frame'"},
    };
    for (const TCase& c : cases) {
        const std::string label = c.Args.join(' ').toStdString();
        TRun run = Set(c.Args);
        EXPECT_EQ(run.ExitCode, 2) << label;
        EXPECT_TRUE(run.Err.startsWith("parvane-cli: ")) << run.Err.toStdString();
        EXPECT_EQ(run.Err.count('\n'), 1) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(c.InError.toUtf8())) << label << ": " << run.Err.toStdString();
        EXPECT_TRUE(run.Out.isEmpty()) << label;
        EXPECT_EQ(FileBytes(Project), before) << label;
    }
}

TEST_F(SetTest, ProjectsThatCannotBeChanged) {
    // Slides asked of a show without any.
    TRun empty = RunCli({"new", "empty.pvs"}, {.WorkingDir = Dir.path()});
    ASSERT_EQ(empty.ExitCode, 0) << empty.Err.toStdString();
    const QByteArray emptyBytes = FileBytes(Dir.filePath("empty.pvs"));
    TRun noSlides =
        RunCli({"set", "empty.pvs", "--all-slides", "TitleText=x"}, {.WorkingDir = Dir.path()});
    EXPECT_EQ(noSlides.ExitCode, 2);
    EXPECT_TRUE(noSlides.Err.contains("no slides")) << noSlides.Err.toStdString();
    EXPECT_EQ(FileBytes(Dir.filePath("empty.pvs")), emptyBytes);

    // A file that is missing or no project fails without being made.
    TRun missing = RunCli({"set", Dir.filePath("none.pvs"), "Loop=False"});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_EQ(missing.Err.count('\n'), 1) << missing.Err.toStdString();
    EXPECT_FALSE(QFile::exists(Dir.filePath("none.pvs")));
    QFile junk(Dir.filePath("junk.pvs"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a project");
    junk.close();
    TRun damaged = RunCli({"set", Dir.filePath("junk.pvs"), "Loop=False"});
    EXPECT_EQ(damaged.ExitCode, 1);
    EXPECT_EQ(FileBytes(Dir.filePath("junk.pvs")), QByteArray("not a project"));

    // A set that changes nothing leaves the file alone, and no temporary
    // file stays behind after one that does.
    const QByteArray before = FileBytes(Project);
    ASSERT_EQ(Set({"FramePerSecond=30", "--", "Loop=True"}).ExitCode, 0);
    EXPECT_EQ(FileBytes(Project), before);
    ASSERT_EQ(Set({"Loop=False"}).ExitCode, 0);
    EXPECT_NE(FileBytes(Project), before);
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files),
              QStringList({"empty.pvs", "junk.pvs", "show.pvs"}));
}

// Sets started together on one project each wait for the one before: every
// change lands.
TEST(SetTogether, EveryChangeLands) {
    constexpr int Count = 8;
    QTemporaryDir dir;
    QStringList pictures;
    for (int i = 0; i < Count; ++i)
        pictures << QString("p%1.png").arg(i);
    TRun made = RunCli(QStringList{"new", "show.pvs"} + pictures, {.WorkingDir = dir.path()});
    ASSERT_EQ(made.ExitCode, 0) << made.Err.toStdString();
    const QString project = dir.filePath("show.pvs");

    std::vector<std::unique_ptr<QProcess>> sets;
    for (int i = 0; i < Count; ++i) {
        sets.push_back(std::make_unique<QProcess>());
        sets.back()->start(PARVANE_CLI, {"set", project, "--slide", QString::number(i + 1),
                                         QString("IntervalFrames=%1").arg(100 + i)});
    }
    for (const auto& set : sets) {
        ASSERT_TRUE(set->waitForFinished(-1));
        EXPECT_EQ(set->exitCode(), 0) << set->readAllStandardError().toStdString();
    }
    const QJsonArray slides = Info(project)["slides"].toArray();
    ASSERT_EQ(slides.size(), Count);
    for (int i = 0; i < Count; ++i)
        EXPECT_EQ(slides[i].toObject()["IntervalFrames"].toInt(), 100 + i) << "slide " << i + 1;
}

} // namespace
