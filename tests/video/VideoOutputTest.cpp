// The video output as the publish dialog calls it: its progress over the
// frames, and a cancel between frames that leaves no file behind.
#include "video/VideoOutput.h"

#include "GuiApplication.h"
#include "project/ProjectFile.h"
#include "swf/SWFError.h"

#include <QDir>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Records what is shown; cancels once the video has reached CancelAt.
class TRecordingProgress final : public generator::TProgress {
public:
    // A negative value never cancels; otherwise the video is cancelled once the position reaches
    // this frame.
    int CancelAt = -1;
    std::vector<std::string> Captions;
    int Maximum = 0;
    int Position = 0;
    int Closed = 0;

    void ProgressShow(const std::string& caption, int, int maximum, int position) override {
        Captions.push_back(caption);
        Maximum = maximum;
        Position = position;
    }
    void ProgressPosition(int position) override { Position = position; }
    void ProgressClose() override { ++Closed; }
    bool ProgressCancelled() const override {
        // Cancelling only counts after the second ProgressShow, so the first phase always runs to
        // its end and only the frame loop of the second phase can stop.
        return CancelAt >= 0 && Captions.size() == 2 && Position >= CancelAt;
    }
};

class VideoOutput : public testing::Test {
protected:
    // Runs once for the suite, before any test builds pictures or video.
    static void SetUpTestSuite() { EnsureGuiApplication(); }
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        // Each test starts from a fresh copy of the demo show; if it cannot be read, the test
        // stops here.
        ASSERT_TRUE(project::ReadProject(State, PARVANE_DEMO "/demo.pvs"));
        // Small, so the frames are quick to encode.
        Settings.Width = 96;
        Settings.Height = 72;
    }
    QTemporaryDir Dir;
    model::TShowState State;
    video::TVideoSettings Settings;
};

TEST_F(VideoOutput, ProgressRunsOverEveryFrame) {
    TRecordingProgress progress;
    const std::string target = Dir.filePath("show.mp4").toStdString();
    const video::TVideoResult result = video::WriteVideo(target, State, Settings, progress);
    ASSERT_TRUE(result.Written);
    EXPECT_EQ(result.Frames, video::VideoFrameCount(State));
    // The demo show has five slides, each with 24 transition frames and 60 hold frames: 5 × 84 =
    // 420.
    EXPECT_EQ(result.Frames, 5 * (24 + 60));
    EXPECT_EQ(result.Width, 96);
    EXPECT_EQ(result.Height, 72);
    // Two phases are shown in this order, each with its own caption.
    EXPECT_EQ(progress.Captions, (std::vector<std::string>{"Create Movie", "Create Video"}));
    EXPECT_EQ(progress.Maximum, result.Frames);
    EXPECT_EQ(progress.Position, result.Frames);
    // One close per shown phase, so the dialog is closed even after the second phase.
    EXPECT_EQ(progress.Closed, 2);
    // Only the target remains in the folder, with no work files left beside it.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{"show.mp4"});
}

TEST_F(VideoOutput, CancelBetweenFramesLeavesNoFile) {
    TRecordingProgress progress;
    progress.CancelAt = 10;
    const std::string target = Dir.filePath("show.webm").toStdString();
    try {
        video::WriteVideo(target, State, Settings, progress);
        FAIL() << "not cancelled";
    } catch (const swf::ESWFError& e) {
        EXPECT_EQ(e.Kind(), swf::TErrorKind::Cancelled) << e.what();
    }
    // Cancelling stops right at the frame where ProgressCancelled first returns true, not after
    // further frames.
    EXPECT_EQ(progress.Position, 10);
    // Both phases are closed even though the second one ends with an exception.
    EXPECT_EQ(progress.Closed, 2);
    // A cancelled video leaves not even a partial target file.
    EXPECT_TRUE(QDir(Dir.path()).isEmpty());
}

TEST_F(VideoOutput, ShowWithoutSlidesIsRefused) {
    // With no slides there are no frames to write, and the call must throw before creating any
    // file.
    State.Slides.clear();
    TRecordingProgress progress;
    EXPECT_THROW(
        video::WriteVideo(Dir.filePath("empty.mp4").toStdString(), State, Settings, progress),
        swf::ESWFError);
    EXPECT_TRUE(QDir(Dir.path()).isEmpty());
}

} // namespace
