// The Preview page: entering it builds the show into the temporary movie and
// plays it; the buttons, the track bar and the counter follow the player; the
// Design page frees it again.

#include "gui/widgets/PreviewPage.h"

#include "GuiTestSupport.h"
#include "gui/MainWindow.h"
#include "gui/widgets/SlideListView.h"
#include "gui/widgets/ThumbnailCache.h"
#include "player/PlayerWidget.h"
#include "project/ProgramFolders.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Builds run under the sanitizers on a busy machine.
constexpr int BuildWaitMs = 120000;

class PreviewPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        guitest::EnsureApplication();
        const QString folder = guitest::NewFolder("preview");
        Dialogs.PictureFiles.push_back(
            {guitest::WritePicture(folder, "a.png", {64, 48}, Qt::red),
             guitest::WritePicture(folder, "b.png", {64, 48}, Qt::blue)});
        Window = std::make_unique<gui::TMainWindow>(&Dialogs);
        Window->Action("AddSlideItem")->trigger();
    }

    void TearDown() override {
        Window->Thumbnails().WaitForIdle();
        Window->Document().ResetTo(model::TShowState{});
    }

    // Enters the Preview page and waits for its build.
    bool EnterPreview() {
        gui::TPreviewPage& page = Window->PreviewPage();
        QSignalSpy built(&page, &gui::TPreviewPage::Built);
        Window->ShowPage(1);
        if (!built.wait(BuildWaitMs))
            return false;
        return built.front().front().toBool();
    }

    guitest::TScriptedDialogs Dialogs;
    std::unique_ptr<gui::TMainWindow> Window;
};

TEST_F(PreviewPageTest, PlaysTheShowAndFollowsItsButtons) {
    ASSERT_TRUE(EnterPreview()) << Window->PreviewPage().FailureText().toStdString();
    gui::TPreviewPage& page = Window->PreviewPage();
    player::TPlayerWidget* player = page.Player();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(project::TmpFlashFile())));
    const int total = player->TotalFrames();
    ASSERT_GT(total, 2);
    EXPECT_EQ(page.TrackBar().minimum(), 0);
    EXPECT_EQ(page.TrackBar().maximum(), total - 1);
    EXPECT_EQ(page.CounterText(), QStringLiteral("1 / %1").arg(total));
    // Beside the frames, the time: 30 frames a second.
    const QString length = gui::PlayTimeText(total, 30);
    EXPECT_EQ(page.TimeText(), "0:00 / " + length);

    // Stop shows frame 1 and stays stopped.
    page.Stop();
    EXPECT_FALSE(player->Playing());
    EXPECT_EQ(player->CurrentFrame(), 0);
    // Seeking while paused shows the frame and stays paused.
    page.TrackBar().setValue(total / 2);
    EXPECT_EQ(player->CurrentFrame(), total / 2);
    EXPECT_FALSE(player->Playing());
    EXPECT_EQ(page.CounterText(), QStringLiteral("%1 / %2").arg(total / 2 + 1).arg(total));
    EXPECT_EQ(page.TimeText(), gui::PlayTimeText(total / 2, 30) + " / " + length);
    const auto* timeLabel = page.findChild<QLabel*>(QStringLiteral("TimeCounter"));
    ASSERT_NE(timeLabel, nullptr);
    EXPECT_EQ(timeLabel->text(), page.TimeText());
    // Seeking while playing goes on playing from there.
    page.Play();
    page.TrackBar().setValue(1);
    EXPECT_TRUE(player->Playing());
    page.Pause();
    EXPECT_FALSE(player->Playing());

    // Back to Design: the player goes, the movie file stays.
    Window->ShowPage(0);
    EXPECT_EQ(page.Player(), nullptr);
    EXPECT_FALSE(page.TrackBar().isEnabled());
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(project::TmpFlashFile())));
}

// Until the page is on screen the movie waits at its first frame, however
// long that takes; then it plays from there.
TEST_F(PreviewPageTest, TheMovieStartsAtItsFirstFrameWhenFirstShown) {
    ASSERT_TRUE(EnterPreview());
    player::TPlayerWidget* player = Window->PreviewPage().Player();
    ASSERT_NE(player, nullptr);
    // A window that shows late: several of the movie's frame periods pass.
    QTest::qWait(500);
    EXPECT_EQ(player->CurrentFrame(), 0);
    EXPECT_TRUE(player->Playing());

    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    QElapsedTimer waited;
    waited.start();
    while (player->CurrentFrame() == 0 && waited.elapsed() < BuildWaitMs)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_GT(player->CurrentFrame(), 0) << "shown, it plays";
}

// A stage larger than the page is shown at its own size and scrolls, so that
// its far corner, where the navigator sits, can be reached.
TEST_F(PreviewPageTest, AStageLargerThanThePageScrolls) {
    model::TShowState state;
    state.SlideShow = Window->Document().State().SlideShow;
    for (const auto& slide : Window->Document().State().Slides)
        state.NewSlide() = *slide;
    state.SlideShow.MovieWidth = 3000;
    state.SlideShow.MovieHeight = 2000;
    Window->Document().ResetTo(std::move(state));
    Window->resize(1024, 768);
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    ASSERT_TRUE(EnterPreview());
    auto* scroll = Window->PreviewPage().findChild<QScrollArea*>(QStringLiteral("PlayerScroll"));
    ASSERT_NE(scroll, nullptr);
    QApplication::processEvents();
    EXPECT_EQ(scroll->widget(), Window->PreviewPage().Player());
    EXPECT_EQ(scroll->widget()->size(), QSize(3000, 2000));
    EXPECT_GT(scroll->horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
}

// A click on the track bar goes to the frame under the pointer.
TEST_F(PreviewPageTest, AClickOnTheTrackBarGoesThere) {
    Window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
    ASSERT_TRUE(EnterPreview());
    gui::TPreviewPage& page = Window->PreviewPage();
    page.Pause();
    QSlider& track = page.TrackBar();
    ASSERT_GT(track.maximum(), 4 * track.pageStep()) << "a page step would fall short";
    QTest::mouseClick(&track, Qt::LeftButton, {},
                      QPoint(track.width() * 3 / 4, track.height() / 2));
    const int expected = track.maximum() * 3 / 4;
    EXPECT_NEAR(track.value(), expected, track.maximum() / 10);
    EXPECT_EQ(page.Player()->CurrentFrame(), track.value());
    EXPECT_FALSE(page.Player()->Playing());
}

TEST(PlayTimeText, MinutesAndSecondsRoundedDown) {
    const struct {
        int64_t Frames;
        double Rate;
        const char* Text;
    } cases[] = {
        {0, 30, "0:00"},    {29, 30, "0:00"},     {30, 30, "0:01"},
        {337, 30, "0:11"},  {1776, 30, "0:59"},   {1800, 30, "1:00"},
        {25, 12.5, "0:02"}, {43201, 12, "60:00"}, {10, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gui::PlayTimeText(c.Frames, c.Rate), QString::fromLatin1(c.Text))
            << c.Frames << " frames at " << c.Rate;
}

TEST_F(PreviewPageTest, LeavingWhileItBuildsLoadsNoMovie) {
    gui::TPreviewPage& page = Window->PreviewPage();
    Window->ShowPage(1);
    Window->ShowPage(0);
    QElapsedTimer waited;
    waited.start();
    while (page.Building() && waited.elapsed() < BuildWaitMs)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents();
    EXPECT_EQ(page.Player(), nullptr) << "the Design page shows; nothing plays behind it";
}

TEST_F(PreviewPageTest, RebuildShowsTheShowAsItIsNow) {
    ASSERT_TRUE(EnterPreview());
    const int before = Window->PreviewPage().Player()->TotalFrames();
    Dialogs.PictureFiles.push_back({Window->Document().Slide(0).ImageFile.c_str()});
    Window->Action("AddSlideItem")->trigger();
    QSignalSpy built(&Window->PreviewPage(), &gui::TPreviewPage::Built);
    emit Window->PreviewPage().RebuildRequested();
    ASSERT_TRUE(built.wait(BuildWaitMs));
    ASSERT_NE(Window->PreviewPage().Player(), nullptr);
    EXPECT_GT(Window->PreviewPage().Player()->TotalFrames(), before) << "a third slide is longer";
}

// A picture that went bad after it was added is left out, and the page says
// so above the movie; a rebuild without it says nothing.
TEST_F(PreviewPageTest, FilesTheBuildLeftOutAreListedAboveTheMovie) {
    const QString spoilt = QString::fromStdString(Window->Document().Slide(1).ImageFile);
    QFile file(spoilt);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("no longer a picture");
    file.close();
    ASSERT_TRUE(EnterPreview());
    const QString text = Window->PreviewPage().WarningText();
    EXPECT_TRUE(text.startsWith("Left out of the movie:\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(QFileInfo(spoilt).fileName()));

    Window->SlideList().SelectRow(1);
    Window->Action("DeleteSlideItem")->trigger();
    QSignalSpy built(&Window->PreviewPage(), &gui::TPreviewPage::Built);
    emit Window->PreviewPage().RebuildRequested();
    ASSERT_TRUE(built.wait(BuildWaitMs));
    EXPECT_EQ(Window->PreviewPage().WarningText(), "");
}

} // namespace
