// The player widget: pace by a fake clock, dropped frames, the stage's place
// in the widget for drawing and for the pointer, addresses of links.
#include "player/PlayerWidget.h"

#include "PlayerWidgetMovies.h"
#include "SoundFixtures.h"
#include "player/SoundOutput.h"

#include <QApplication>
#include <QAudioDevice>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <fstream>
#include <gtest/gtest.h>

namespace {

using namespace widgetmovies;
using namespace std::chrono_literals;
using std::chrono::microseconds;

std::shared_ptr<const player::TPlayerMovie> Movie(const TMovieRecipe& recipe) {
    return player::LoadMovie(MovieBytes(recipe));
}

class PlayerWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        Widget.SetClock([this] { return Now; });
        Widget.SetUrlOpener([this](const QUrl& url) {
            Opened.push_back(url);
            return true;
        });
    }

    // Loads the movie and puts its first frame on screen, which starts its time.
    void Load(std::shared_ptr<const player::TPlayerMovie> movie) {
        Widget.LoadMovie(std::move(movie), {});
        PutOnScreen();
    }

    void PutOnScreen() {
        Widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Widget));
        Widget.repaint();
    }

    // Moves the fake clock and lets the widget's timer tick once.
    void TickAt(microseconds time) {
        Now = time;
        Widget.Tick();
    }

    void Send(QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, Widget.mapToGlobal(at), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&Widget, &event);
    }

    void Click(QPointF at) {
        Send(QEvent::MouseMove, at, Qt::NoButton);
        Send(QEvent::MouseButtonPress, at, Qt::LeftButton);
        Send(QEvent::MouseButtonRelease, at, Qt::NoButton);
    }

    microseconds Now{1s}; // not zero, so nothing counts from the clock's origin
    std::vector<QUrl> Opened;
    // Silent: the mixer still follows the frames.
    player::TPlayerWidget Widget{std::make_unique<player::TPlayerSound>(QAudioDevice())};
};

// 10 frames a second; a Stop in frame 12.
std::shared_ptr<const player::TPlayerMovie> PacedMovie() {
    TMovieRecipe recipe;
    recipe.FrameRate = 10;
    recipe.Frames = 30;
    recipe.StopFrame = 12;
    return Movie(recipe);
}

TEST_F(PlayerWidgetTest, AdvancesAtTheMovieRateFromWhenPlayingStarted) {
    Load(PacedMovie());
    ASSERT_EQ(Widget.TotalFrames(), 30);
    const microseconds start = Now;

    TickAt(start + 99ms);
    EXPECT_EQ(Widget.CurrentFrame(), 0);
    TickAt(start + 100ms);
    EXPECT_EQ(Widget.CurrentFrame(), 1);
    TickAt(start + 150ms);
    EXPECT_EQ(Widget.CurrentFrame(), 1);
    TickAt(start + 210ms);
    EXPECT_EQ(Widget.CurrentFrame(), 2);
    // Ticks that come late do not slow the movie down.
    TickAt(start + 310ms);
    TickAt(start + 405ms);
    EXPECT_EQ(Widget.CurrentFrame(), 4);
}

// A window that shows late, or a first frame slow to draw, does not open in
// the middle of the movie: its time begins once the first frame is on screen.
TEST_F(PlayerWidgetTest, TimeBeginsWhenTheFirstFrameIsOnScreen) {
    Widget.LoadMovie(PacedMovie(), {});
    const microseconds loaded = Now;
    TickAt(loaded + 5s);
    EXPECT_EQ(Widget.CurrentFrame(), 0);
    EXPECT_TRUE(Widget.Playing()) << "it plays, but its time has not begun";
    // A grab of the hidden widget is not on screen either.
    (void)Widget.grab();
    TickAt(loaded + 6s);
    EXPECT_EQ(Widget.CurrentFrame(), 0);

    PutOnScreen();
    const microseconds shown = Now;
    TickAt(shown + 99ms);
    EXPECT_EQ(Widget.CurrentFrame(), 0);
    TickAt(shown + 100ms);
    EXPECT_EQ(Widget.CurrentFrame(), 1);

    // Loading again waits for its own first paint.
    Widget.LoadMovie(PacedMovie(), {});
    TickAt(shown + 1s);
    EXPECT_EQ(Widget.CurrentFrame(), 0);
}

TEST_F(PlayerWidgetTest, ASlowTickDropsPicturesButRunsEveryFrame) {
    Load(PacedMovie());
    QSignalSpy shown(&Widget, &player::TPlayerWidget::FrameChanged);
    const microseconds start = Now;

    TickAt(start + 700ms);
    EXPECT_EQ(Widget.CurrentFrame(), 7);
    EXPECT_EQ(shown.count(), 1) << "frames 1 to 6 are not drawn";

    // Frame 12's Stop runs though the tick skips past it.
    TickAt(start + 1500ms);
    EXPECT_EQ(Widget.CurrentFrame(), 12);
    EXPECT_FALSE(Widget.Playing());
}

TEST_F(PlayerWidgetTest, TheSoundHearsOfDroppedFrames) {
    constexpr uint32_t Rate = 22050;
    fixtures::TWavFormat wav;
    wav.Rate = Rate;
    wav.Data = fixtures::ToBytes(fixtures::Tone(Rate, Rate * 2, 1)); // two seconds
    TMovieRecipe recipe;
    recipe.Frames = 10;
    recipe.SoundFile = fixtures::WriteFile("widget_tone.wav", fixtures::MakeWav(wav));
    recipe.SoundFrame = 3;
    Load(Movie(recipe));
    ASSERT_NE(Widget.Sound().Track(), nullptr);
    const microseconds start = Now;

    TickAt(start + 200ms);
    EXPECT_EQ(Widget.Sound().Mixer().EventCount(), 0);
    // Frame 3 is never drawn, yet its sound starts.
    TickAt(start + 500ms);
    EXPECT_EQ(Widget.CurrentFrame(), 5);
    EXPECT_EQ(Widget.Sound().Mixer().EventCount(), 1);
}

TEST_F(PlayerWidgetTest, PausedTimeAndLongGapsDoNotCount) {
    Load(PacedMovie());
    const microseconds start = Now;
    TickAt(start + 100ms);
    Widget.StopPlay();
    TickAt(start + 900ms);
    EXPECT_EQ(Widget.CurrentFrame(), 1);

    Widget.Play();
    TickAt(start + 950ms);
    EXPECT_EQ(Widget.CurrentFrame(), 1);
    TickAt(start + 1000ms);
    EXPECT_EQ(Widget.CurrentFrame(), 2);

    // A minute without ticks (the machine slept): one step, not a race.
    TickAt(start + 61s);
    EXPECT_EQ(Widget.CurrentFrame(), 3);
    TickAt(start + 61s + 100ms);
    EXPECT_EQ(Widget.CurrentFrame(), 4);
}

TEST_F(PlayerWidgetTest, GotoFrameKeepsPlayingFromThere) {
    Load(PacedMovie());
    const microseconds start = Now;
    TickAt(start + 500ms);
    Widget.GotoFrame(20);
    EXPECT_EQ(Widget.CurrentFrame(), 20);
    EXPECT_TRUE(Widget.Playing());
    TickAt(start + 550ms);
    EXPECT_EQ(Widget.CurrentFrame(), 20);
    TickAt(start + 600ms);
    EXPECT_EQ(Widget.CurrentFrame(), 21);

    Widget.Stop();
    Widget.GotoFrame(0);
    TickAt(start + 2s);
    EXPECT_EQ(Widget.CurrentFrame(), 0);
    EXPECT_FALSE(Widget.Playing());
}

// Stage 100 x 50: red left half, blue (the movie's background) right half.
struct TPaintCase {
    const char* Name;
    player::TStageScale Scale;
    QSize WidgetSize;
    std::optional<QColor> Surround;
    QPoint Red, Blue, Around;
    QColor AroundColor;
};

TEST_F(PlayerWidgetTest, PaintsTheStageScaledWithTheColourAround) {
    const QColor green(0, 160, 0);
    const TPaintCase cases[] = {
        // Centred at (100, 25).
        {"actual size",
         player::TStageScale::ActualSize,
         {300, 100},
         green,
         {110, 50},
         {190, 50},
         {50, 50},
         green},
        // Doubled to 200 x 100 at (100, 0).
        {"fit", player::TStageScale::Fit, {400, 100}, green, {105, 50}, {295, 90}, {95, 50}, green},
        // Doubled to 200 x 100 at (0, 50).
        {"fit, tall widget",
         player::TStageScale::Fit,
         {200, 200},
         green,
         {5, 55},
         {195, 145},
         {100, 45},
         green},
        {"movie's own colour",
         player::TStageScale::Fit,
         {400, 100},
         std::nullopt,
         {105, 50},
         {295, 50},
         {50, 50},
         QColor(0, 0, 255)},
    };
    Widget.LoadMovie(Movie({}), {});
    for (const TPaintCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Widget.resize(c.WidgetSize);
        Widget.SetStageScale(c.Scale);
        Widget.SetSurroundColor(c.Surround);
        const QImage picture = Widget.grab().toImage();
        EXPECT_EQ(picture.pixelColor(c.Red), QColor(255, 0, 0));
        EXPECT_EQ(picture.pixelColor(c.Blue), QColor(0, 0, 255));
        EXPECT_EQ(picture.pixelColor(c.Around), c.AroundColor);
    }
}

TEST_F(PlayerWidgetTest, AClickReachesTheButtonThroughTheFitScaling) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string fileName = folder.filePath("show.swf").toStdString();
    {
        TMovieRecipe recipe;
        recipe.ButtonUrl = "pages/next.htm";
        const auto bytes = MovieBytes(recipe);
        std::ofstream out(fileName, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    Widget.LoadFile(fileName);
    Widget.SetStageScale(player::TStageScale::Fit);
    Widget.resize(400, 100); // the stage doubled, at x 100

    // Widget (250, 50) is stage (75, 25), on the button; unscaled it would lie
    // off the stage.
    Send(QEvent::MouseMove, {250, 50}, Qt::NoButton);
    EXPECT_EQ(Widget.ToStage({250, 50}), QPointF(75, 25));
    EXPECT_EQ(Widget.cursor().shape(), Qt::PointingHandCursor);
    Click({250, 50});
    ASSERT_EQ(Opened.size(), 1u);
    EXPECT_EQ(Opened[0], QUrl::fromLocalFile(folder.filePath("pages/next.htm")));

    // Stage (110, 25) lies right of the button, (50, 25) left of it.
    for (QPointF miss : {QPointF(320, 50), QPointF(200, 50)}) {
        Click(miss);
        EXPECT_EQ(Opened.size(), 1u) << miss.x();
    }
    EXPECT_NE(Widget.cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(PlayerWidgetTest, AddressesWithAScheme) {
    Widget.LoadMovie(Movie({}), "/srv/show");
    EXPECT_EQ(Widget.ResolveUrl("http://example.org/a.htm"), QUrl("http://example.org/a.htm"));
    EXPECT_EQ(Widget.ResolveUrl("mailto:someone@example.org"), QUrl("mailto:someone@example.org"));
    EXPECT_EQ(Widget.ResolveUrl("b.htm"), QUrl::fromLocalFile("/srv/show/b.htm"));
}

TEST_F(PlayerWidgetTest, ADamagedFileLeavesTheWidgetEmpty) {
    Widget.LoadMovie(Movie({}), {});
    EXPECT_THROW(Widget.LoadFile(PARVANE_TEST_DATA "/movies/handmade-truncated.swf"),
                 swf::ESWFError);
    EXPECT_EQ(Widget.TotalFrames(), 0);
    EXPECT_TRUE(Widget.StageRect().isEmpty());
    TickAt(Now + 1s); // nothing to play, nothing to fail
}

} // namespace

// Widgets need the application, which must go before Qt's own globals do: it
// lives in main, not in a static. No test needs a screen, listing the tests
// included.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
