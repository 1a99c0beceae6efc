// parvane-cli render on a small show built by parvane-cli build: the pictures
// it writes (size, background, each slide's picture), the range's file names
// and its agreement with single frames, the errors and exit codes, and what a
// failed write leaves.
#include "CliRun.h"
#include "model/ShowState.h"
#include "project/ProjectFile.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

using namespace clitest;

// Margins of 20 on a 160x120 stage leave a 120x80 picture area; the 20x20 pictures are stretched
// into it.
constexpr int StageWidth = 160, StageHeight = 120, Margin = 20;
constexpr int TransitionFrames = 2, IntervalFrames = 3;
// Two slides, then the way back to the first and its last frame.
constexpr int FrameCount = 2 * (TransitionFrames + IntervalFrames) + TransitionFrames + 1;
// The first frame that holds each slide at rest, and the movie's last frame,
// back at the first slide.
constexpr int RedFrame = TransitionFrames + 2;
// With these numbers, RedFrame is 4, GreenFrame is 4 + 2 + 3 = 9, and FrameCount is 2 * 5 + 2 + 1
// = 13.
constexpr int GreenFrame = RedFrame + TransitionFrames + IntervalFrames;
// Rounding of colours on the way through the movie and the painter.
constexpr int ColorTolerance = 2;

const QColor Background(0, 0, 255);
const QColor Red(255, 0, 0);
const QColor Green(0, 255, 0);

// A model colour keeps red in its low byte.
model::TColor ModelColor(const QColor& c) {
    // Background (0, 0, 255) becomes 0xFF0000: blue goes to the third byte.
    return model::TColor(c.red()) | model::TColor(c.green()) << 8 | model::TColor(c.blue()) << 16;
}

// Each channel may differ by up to ColorTolerance, so 253 still matches an expected 255.
bool Near(QColor actual, const QColor& expected) {
    return std::abs(actual.red() - expected.red()) <= ColorTolerance &&
           std::abs(actual.green() - expected.green()) <= ColorTolerance &&
           std::abs(actual.blue() - expected.blue()) <= ColorTolerance;
}

// Gives the "#rrggbb" form so a failed check shows which colour was found.
std::string Describe(const QColor& c) {
    return c.name().toStdString();
}

// A movie of a red and a green picture stretched into the picture area on a
// blue stage.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The project, pictures and movie all live in Dir, so nothing else can run without it.
        ASSERT_TRUE(Dir.isValid());
        model::TShowState state;
        state.SlideShow.MovieWidth = StageWidth;
        state.SlideShow.MovieHeight = StageHeight;
        // The corner point (10, 10) checked later lies in this margin, and the centre (80, 60)
        // lies in the picture area.
        state.SlideShow.LeftMargin = state.SlideShow.RightMargin = Margin;
        state.SlideShow.TopMargin = state.SlideShow.BottomMargin = Margin;
        state.SlideShow.BackColor = ModelColor(Background);
        for (const QColor& color : {Red, Green}) {
            QImage picture(Margin, Margin, QImage::Format_RGB32);
            picture.fill(color);
            // Each picture is named from its colour without the '#', so the two files never clash;
            // red becomes "ff0000.png".
            const QString file = Dir.filePath(color.name().mid(1) + ".png");
            ASSERT_TRUE(picture.save(file));
            // Slides are added in the loop's order: red first, then green.
            model::TSlideImage& slide = state.NewSlide();
            slide.ImageFile = file.toStdString();
            slide.TransitionFrames = TransitionFrames;
            slide.IntervalFrames = IntervalFrames;
        }
        const QString project = Dir.filePath("show.pvs");
        ASSERT_TRUE(project::WriteProject(state, project.toStdString()));
        // Every test reads this one built movie, so a failed build stops the test here.
        TRun build = RunCli({"build", project, "-o", Movie, "-q"});
        ASSERT_EQ(build.ExitCode, 0) << build.Err.toStdString();
    }

    // Uses EXPECT rather than ASSERT so a failed run still returns; QImage of a missing file is
    // null, and the caller's comparison then fails.
    QImage RenderOne(int frame) {
        const QString file = Dir.filePath(QString("single-%1.png").arg(frame));
        TRun run = RunCli({"render", Movie, "--frame", QString::number(frame), "-o", file});
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        return QImage(file);
    }

    QTemporaryDir Dir;
    // Declared after Dir because it is initialised from Dir.filePath; members are built in
    // declaration order.
    const QString Movie = Dir.filePath("show.swf");
};

TEST_F(RenderTest, FramesShowTheBackgroundAndTheSlidesPictures) {
    struct TCase {
        int Frame;
        QColor Picture;
    };
    // Frame 4 rests on red, frame 9 on green, and frame 13 is back at red.
    const TCase cases[] = {{RedFrame, Red}, {GreenFrame, Green}, {FrameCount, Red}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Frame);
        // Each case overwrites the same file, so every check reads the picture of its own run.
        const QString file = Dir.filePath("frame.png");
        TRun run = RunCli({"render", Movie, "--frame", QString::number(c.Frame), "-o", file});
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
        // The single line on standard output names the frame, the path and the stage size, with
        // nothing else.
        EXPECT_EQ(run.Out, QString("Frame %1 written to %2 (%3x%4)\n")
                               .arg(c.Frame)
                               .arg(file)
                               .arg(StageWidth)
                               .arg(StageHeight)
                               .toUtf8());
        const QImage image(file);
        // The picture has the stage's size, not the size of the picture area or of the source
        // pictures.
        ASSERT_EQ(image.size(), QSize(StageWidth, StageHeight));
        const QColor corner = image.pixelColor(Margin / 2, Margin / 2);
        const QColor middle = image.pixelColor(StageWidth / 2, StageHeight / 2);
        EXPECT_TRUE(Near(corner, Background)) << Describe(corner);
        EXPECT_TRUE(Near(middle, c.Picture)) << Describe(middle);
    }
}

TEST_F(RenderTest, RangeWritesNumberedFramesThatMatchSingleFrames) {
    // This nested folder does not exist before the run, so the range must make it and its parent.
    const QString folder = Dir.filePath("frames/all");
    TRun run = RunCli({"render", Movie, "--frames", QString("1-%1").arg(FrameCount), "-o", folder});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    QStringList expected;
    for (int frame = 1; frame <= FrameCount; ++frame)
        expected << QString("frame-%1.png").arg(frame, 4, 10, QLatin1Char('0'));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), expected);
    // With 13 frames the line begins "13 frames written to ".
    EXPECT_TRUE(run.Out.startsWith(QByteArray::number(FrameCount) + " frames written to "))
        << run.Out.toStdString();

    // Stepping through the range draws what replaying to each frame draws,
    // in the transitions as well as at rest.
    for (int frame : {1, TransitionFrames, RedFrame + IntervalFrames, GreenFrame - 1,
                      FrameCount - 1, FrameCount}) {
        SCOPED_TRACE(frame);
        // The list is zero-based, so frame N is entry N - 1.
        const QImage stepped(QDir(folder).filePath(expected[frame - 1]));
        const QImage single = RenderOne(frame);
        ASSERT_FALSE(stepped.isNull());
        // Both are converted to one format so that only the pixels are compared, not how each file
        // was stored.
        EXPECT_EQ(stepped.convertToFormat(QImage::Format_RGB32),
                  single.convertToFormat(QImage::Format_RGB32));
    }

    // A later range in the same folder adds its frames beside the others.
    run = RunCli({"render", Movie, "--frames", QString("%1-%1").arg(GreenFrame), "-o", folder});
    // The range "9-9" rewrites only frame-0009.png, so the folder's list must stay the same 13
    // names.
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), expected);
    EXPECT_TRUE(Near(QImage(QDir(folder).filePath(expected[GreenFrame - 1]))
                         .pixelColor(StageWidth / 2, StageHeight / 2),
                     Green));
}

// Builds a damaged movie from the first half of the good movie's bytes.
TEST_F(RenderTest, BadFramesDamagedMoviesAndUsageErrorsFailWithOneLine) {
    QFile movie(Movie);
    ASSERT_TRUE(movie.open(QIODevice::ReadOnly));
    const QByteArray bytes = movie.readAll();
    const QString damaged = Dir.filePath("damaged.swf");
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.left(bytes.size() / 2));
    file.close();
    const QString out = Dir.filePath("out.png");
    // The message for any frame outside the movie names this whole range, "1-13".
    const QString validRange = QString("1-%1").arg(FrameCount);

    struct TCase {
        QStringList Args;
        int ExitCode;
        QString Names; // in the message
    };
    // Exit code 2 marks usage errors, and 1 marks movies that cannot be read and outputs that
    // cannot be written.
    const TCase cases[] = {
        {{"render", Movie, "--frame", "0", "-o", out}, 2, validRange},
        {{"render", Movie, "--frame", QString::number(FrameCount + 1), "-o", out}, 2, validRange},
        {{"render", Movie, "--frames", "3-2", "-o", out}, 2, "'3-2' is reversed; give 2-3"},
        {{"render", Movie, "--frames", QString("2-%1").arg(FrameCount + 1), "-o", out},
         2,
         validRange},
        {{"render", Movie, "--frame", "-1", "-o", out}, 2, "not a frame number"},
        {{"render", Movie, "--frame", "2x", "-o", out}, 2, "not a frame number"},
        {{"render", Movie, "--frames", "2", "-o", out}, 2, "not a range"},
        {{"render", Movie, "--frames", "1-", "-o", out}, 2, "not a frame number"},
        {{"render", Movie, "--frame", "1"}, 2, "missing -o"},
        {{"render", Movie, "-o", out}, 2, "missing --frame"},
        {{"render", Movie, "--frame", "1", "--frames", "1-2", "-o", out}, 2, "not both"},
        {{"render", "--frame", "1", "-o", out}, 2, "missing MOVIE.swf"},
        {{"render", damaged, "--frame", "1", "-o", out}, 1, "damaged.swf"},
        {{"render", Dir.filePath("missing.swf"), "--frame", "1", "-o", out}, 1, "missing.swf"},
        {{"render", Movie, "--frames", "1-2", "-o", Movie}, 1, "not a folder"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        TRun run = RunCli(c.Args);
        EXPECT_EQ(run.ExitCode, c.ExitCode);
        EXPECT_TRUE(run.Err.startsWith("parvane-cli: ")) << run.Err.toStdString();
        // Each error is exactly one line, ending in a single newline.
        EXPECT_EQ(run.Err.count('\n'), 1) << run.Err.toStdString();
        EXPECT_TRUE(run.Out.isEmpty()) << run.Out.toStdString();
        EXPECT_TRUE(run.Err.contains(c.Names.toUtf8())) << run.Err.toStdString();
    }
    // No case may leave out.png behind, not even a partial one.
    EXPECT_FALSE(QFile::exists(out));
}

TEST_F(RenderTest, FailedWriteKeepsTheOldPictureAndLeavesNoPart) {
    const QString picture = Dir.filePath("frame.png");
    const QByteArray old = "the previous picture";
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(old);
    file.close();
    // This list is taken before the failing run so it can show that no stray file was left
    // afterwards.
    const QStringList files = QDir(Dir.path()).entryList(QDir::Files);

    // A file size limit smaller than any picture fails the write, also for
    // root.
    constexpr rlim_t SizeLimit = 64;
    // FileSizeLimit is applied only in the child process, so the test itself can still write
    // files.
    TRun run = RunCli({"render", Movie, "--frame", "1", "-o", picture},
                      {.InChild = FileSizeLimit(SizeLimit)});
    EXPECT_EQ(run.ExitCode, 1);
    // The error names the picture that could not be written.
    EXPECT_TRUE(run.Err.contains(picture.toUtf8())) << run.Err.toStdString();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), old);
    file.close();
    // The same file names before and after show that no partly written file stayed beside the old
    // picture.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), files);

    // The same command without the limit succeeds, so the failure above came from the size limit
    // alone.
    run = RunCli({"render", Movie, "--frame", "1", "-o", picture});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(QImage(picture).size(), QSize(StageWidth, StageHeight));
}

} // namespace
