// parvane-cli relativize: the project's paths stored in the relative form.
#include "CliRun.h"
#include "model/ShowState.h"
#include "project/ProjectFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace clitest;

TEST(Relativize, RewritesThePathsAndCountsThem) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::string fileName = dir.filePath("show.pvs").toStdString();
    {
        model::TShowState state;
        // A drive-letter path outside the project folder; expected back as a backslash followed by
        // just the file name.
        state.NewSlide().ImageFile = R"(C:\Photos\beach.jpg)";
        model::TSlideImage& second = state.NewSlide();
        // Already in the relative form, so it is kept as it is and not counted.
        second.ImageFile = R"(\kept.jpg)";
        second.SoundFile = "/home/ann/waves.mp3";
        state.SlideShow.BackImageFile = "/home/ann/back.png";
        ASSERT_TRUE(project::WriteProject(state, fileName));
    }

    TRun run = RunCli({"relativize", QString::fromStdString(fileName)});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // Three paths change: the first image, the sound and the back image; the already relative
    // image is not counted.
    EXPECT_EQ(run.Out, "3 paths made relative\n");
    EXPECT_TRUE(run.Err.isEmpty());

    model::TShowState state;
    ASSERT_TRUE(project::ReadProject(state, fileName));
    ASSERT_EQ(state.Slides.size(), 2u);
    EXPECT_EQ(state.Slides[0]->ImageFile, R"(\beach.jpg)");
    EXPECT_EQ(state.Slides[1]->ImageFile, R"(\kept.jpg)");
    EXPECT_EQ(state.Slides[1]->SoundFile, R"(\waves.mp3)");
    EXPECT_EQ(state.SlideShow.BackImageFile, R"(\back.png)");

    // A second run finds nothing to change and leaves the file alone.
    QByteArray before = FileBytes(dir.filePath("show.pvs"));
    TRun again = RunCli({"relativize", QString::fromStdString(fileName)});
    ASSERT_EQ(again.ExitCode, 0) << again.Err.toStdString();
    EXPECT_EQ(again.Out, "0 paths made relative\n");
    EXPECT_EQ(FileBytes(dir.filePath("show.pvs")), before);
}

// A file outside the project's folder keeps its full path, and one warning
// line names it.
TEST(Relativize, AFileTheRelativeFormWouldNotNameKeepsItsPath) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("photos"));
    // Unlike the paths in the first test this file exists, in a subfolder of the project's folder,
    // so its relative form, which names the file alone, would not find it.
    const QString outside = dir.filePath("photos/sea.png");
    QFile picture(outside);
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write("x");
    picture.close();
    const std::string fileName = dir.filePath("show.pvs").toStdString();
    {
        model::TShowState state;
        state.NewSlide().ImageFile = outside.toStdString();
        ASSERT_TRUE(project::WriteProject(state, fileName));
    }
    const QByteArray before = FileBytes(QString::fromStdString(fileName));
    TRun run = RunCli({"relativize", QString::fromStdString(fileName)});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, "0 paths made relative\n");
    // The warning goes to standard error quoting the full path, and the file is left byte-for-byte
    // unchanged.
    EXPECT_EQ(run.Err, "parvane-cli: warning: \"" + outside.toUtf8() +
                           "\" keeps its full path: in the relative form it would not name the "
                           "same file\n");
    EXPECT_EQ(FileBytes(QString::fromStdString(fileName)), before);
}

TEST(Relativize, FailuresAndUsage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TRun missing = RunCli({"relativize", dir.filePath("none.pvs")});
    // A missing project fails with 1 and one error line, and writes nothing to standard output.
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_TRUE(missing.Err.startsWith("parvane-cli: ")) << missing.Err.toStdString();
    EXPECT_EQ(missing.Err.count('\n'), 1) << missing.Err.toStdString();
    EXPECT_TRUE(missing.Out.isEmpty());

    // Without a project, or with two projects, relativize is a usage error, exit 2.
    EXPECT_EQ(RunCli({"relativize"}).ExitCode, 2);
    EXPECT_EQ(RunCli({"relativize", "a.pvs", "b.pvs"}).ExitCode, 2);
}

} // namespace
