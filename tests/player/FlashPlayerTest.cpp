// The player control: frames, playing state, frame actions and buttons.
#include "player/FlashPlayer.h"

#include "PlayerFixtures.h"
#include "PlayerWidgetMovies.h"
#include "flash/FlashButton.h"
#include "player/Render.h"

#include <QTemporaryDir>

namespace {

using namespace playerfixtures;
using player::TFlashPlayer;

// These are colours expected by HasColor in rendered frames; White is what shows where nothing is
// drawn.
const QColor Red(255, 0, 0), White(255, 255, 255), Yellow(255, 255, 0), Green(0, 255, 0);

// A square that moves one pixel right in every frame, so every frame looks
// different; script(frame) may add actions to a frame.
template <typename F> std::shared_ptr<const player::TPlayerMovie> Counting(int frames, F script) {
    // The stage is 300 wide, so with 250 frames the square's right edge reaches at most 249+10 =
    // 259 and stays on stage.
    auto movie = NewMovie(300, 20);
    auto& square = SolidRect(*movie, 0, 0, 10, 10, Rgba(255, 0, 0));
    for (int f = 0; f < frames; ++f) {
        auto& place = movie->PlaceObject(square, 1);
        // Only the first frame places the square; later frames move the same depth-1 object.
        if (f > 0)
            place.PlaceTag().SetMove(true);
        place.SetTranslate(f, 0);
        script(*movie, f);
        movie->ShowFrame();
    }
    return Load(*movie);
}

// Builds a movie with no frame actions.
std::shared_ptr<const player::TPlayerMovie> Counting(int frames) {
    return Counting(frames, [](flash::TFlashMovie&, int) {});
}

// Both images are converted to ARGB32 first, so differing source formats do not make equal pixels
// compare unequal.
bool SameImage(const QImage& a, const QImage& b) {
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

TEST(FlashPlayer, StartsPlayingAtTheFirstFrameAndAdvances) {
    TFlashPlayer player;
    EXPECT_EQ(player.TotalFrames(), 0);
    EXPECT_FALSE(player.Playing());
    std::vector<std::pair<int, bool>> entered;
    player.OnFrameEntered = [&](int frame, bool played) { entered.emplace_back(frame, played); };
    player.LoadMovie(Counting(250));
    EXPECT_EQ(player.TotalFrames(), 250);
    EXPECT_EQ(player.CurrentFrame(), 0);
    EXPECT_TRUE(player.Playing());
    for (int i = 0; i < 3; ++i)
        player.Advance();
    EXPECT_EQ(player.CurrentFrame(), 3);
    // LoadMovie enters frame 0, and each Advance enters the next frame, all reported as played.
    EXPECT_EQ(entered,
              (std::vector<std::pair<int, bool>>{{0, true}, {1, true}, {2, true}, {3, true}}));
    EXPECT_TRUE(SameImage(player.Render(), player::RenderFrame(*player.Movie(), 3)));
    player.Unload();
    EXPECT_EQ(player.TotalFrames(), 0);
}

TEST(FlashPlayer, GotoFrameKeepsThePlayingState) {
    TFlashPlayer player;
    player.LoadMovie(Counting(250));
    int halts = 0;
    player.OnHalted = [&] { ++halts; };

    // Stopping reports one halt.
    player.StopPlay();
    EXPECT_EQ(halts, 1);
    player.GotoFrame(100);
    EXPECT_EQ(player.CurrentFrame(), 100);
    EXPECT_FALSE(player.Playing());
    EXPECT_TRUE(SameImage(player.Render(), player::RenderFrame(*player.Movie(), 100)));
    EXPECT_EQ(player.DisplayList(), player::DisplayListAt(*player.Movie(), 100));
    // While stopped, Advance does not move the frame.
    player.Advance();
    EXPECT_EQ(player.CurrentFrame(), 100);

    player.Play();
    player.GotoFrame(50);
    player.Advance();
    EXPECT_EQ(player.CurrentFrame(), 51);
    EXPECT_TRUE(player.Playing());
    EXPECT_TRUE(SameImage(player.Render(), player::RenderFrame(*player.Movie(), 51)));

    // The movie has 250 frames, so 1000 is held at the last index, 249.
    player.GotoFrame(1000); // clamped
    EXPECT_EQ(player.CurrentFrame(), 249);
    player.Stop();
    player.GotoFrame(0);
    EXPECT_EQ(player.CurrentFrame(), 0);
    EXPECT_FALSE(player.Playing());
}

TEST(FlashPlayer, LoopsWithoutAStopAndClearsTheStage) {
    auto movie = NewMovie(100, 100);
    movie->PlaceObject(SolidRect(*movie, 0, 0, 50, 50, Rgba(255, 0, 0)), 1);
    // Frames 0 and 1 show only the red square; frame 2 adds yellow at depth 2.
    movie->ShowFrame(2);
    movie->PlaceObject(SolidRect(*movie, 50, 50, 100, 100, Rgba(255, 255, 0)), 2);
    movie->ShowFrame();
    TFlashPlayer player;
    player.LoadMovie(Load(*movie));
    player.Advance();
    player.Advance();
    EXPECT_EQ(player.CurrentFrame(), 2);
    EXPECT_TRUE(HasColor(player.Render(), 75, 75, Yellow));
    player.Advance();
    // Advancing past the last frame wraps to 0 and keeps playing. The stage is rebuilt, so yellow
    // is gone.
    EXPECT_EQ(player.CurrentFrame(), 0);
    EXPECT_TRUE(player.Playing());
    QImage image = player.Render();
    EXPECT_TRUE(HasColor(image, 25, 25, Red));
    EXPECT_TRUE(HasColor(image, 75, 75, White));
}

TEST(FlashPlayer, FrameActionsStopAndJump) {
    // Frame 3 stops; frame 5 jumps to frame 2 (1-based, index 1) and plays;
    // frame 7 jumps to frame 4 (index 3) and stops.
    auto m = Counting(10, [](flash::TFlashMovie& movie, int frame) {
        if (frame == 3)
            movie.FrameActions().Stop();
        if (frame == 5)
            movie.FrameActions().GotoAndPlay(2);
        if (frame == 7)
            movie.FrameActions().GotoAndStop(4);
    });
    TFlashPlayer player;
    int halts = 0;
    player.OnHalted = [&] { ++halts; };
    player.LoadMovie(m);
    // The advances reach index 3, whose Stop halts playback; the last two advances do not move.
    for (int i = 0; i < 5; ++i)
        player.Advance();
    EXPECT_EQ(player.CurrentFrame(), 3);
    EXPECT_FALSE(player.Playing());
    EXPECT_EQ(halts, 1);

    player.Play();
    player.Advance(); // 4
    player.Advance(); // 5, which jumps to index 1 and plays on
    EXPECT_EQ(player.CurrentFrame(), 1);
    EXPECT_TRUE(player.Playing());
    EXPECT_TRUE(SameImage(player.Render(), player::RenderFrame(*m, 1)));

    player.GotoFrame(6);
    // Index 7 runs GotoAndStop(4), which lands on index 3.
    player.Advance(); // 7, which jumps to index 3 and stops
    EXPECT_EQ(player.CurrentFrame(), 3);
    EXPECT_FALSE(player.Playing());

    // Paused, a jump only shows the frame: frame 5's jump does not run.
    player.GotoFrame(5);
    EXPECT_EQ(player.CurrentFrame(), 5);
    EXPECT_FALSE(player.Playing());
    // Playing, the target frame's actions run as on any jump.
    player.Play();
    // Index 3 holds the Stop action, so jumping there while playing stops playback.
    player.GotoFrame(3);
    EXPECT_EQ(player.CurrentFrame(), 3);
    EXPECT_FALSE(player.Playing());
}

TEST(FlashPlayer, ButtonHoverPressAndReleaseRunTheLink) {
    auto movie = NewMovie(100, 100);
    auto& button = movie->AddButton(false, true);
    // The yellow record is both what shows in the up state and the area that is hit-tested.
    const uint8_t upAndHit = swf::ButtonState::Up | swf::ButtonState::HitTest;
    button.AddRecord(SolidRect(*movie, 10, 10, 50, 50, Rgba(255, 255, 0)), upAndHit, 1);
    button.AddRecord(SolidRect(*movie, 10, 10, 50, 50, Rgba(0, 255, 0)), swf::ButtonState::Over, 1);
    button.AddRecord(SolidRect(*movie, 10, 10, 50, 50, Rgba(255, 0, 0)), swf::ButtonState::Down, 1);
    button.ReleaseActions().GetURL("target.html", "_blank");
    auto& place = movie->PlaceObject(button, 5);
    // The rectangle spans x 10 to 50 and is shifted by 20, so (20,30) lies outside it and (60,30)
    // inside.
    place.SetTranslate(20, 0); // the hit area moves with the placement: x 30 to 70
    movie->FrameActions().Stop();
    movie->ShowFrame();

    TFlashPlayer player;
    std::vector<std::pair<std::string, std::string>> links;
    player.OnGetURL = [&](const std::string& url, const std::string& target) {
        links.emplace_back(url, target);
    };
    player.LoadMovie(Load(*movie));
    EXPECT_FALSE(player.Playing());

    player.MouseMove({20, 30});
    EXPECT_FALSE(player.OverButton());
    player.MouseMove({60, 30});
    EXPECT_TRUE(player.OverButton());
    // Button states are keyed by placement depth, here 5.
    EXPECT_EQ(player.ButtonStates().at(5), player::TButtonState::Over);
    EXPECT_TRUE(HasColor(player.Render(), 60, 30, Green));

    player.MousePress({60, 30});
    EXPECT_EQ(player.ButtonStates().at(5), player::TButtonState::Down);
    EXPECT_TRUE(HasColor(player.Render(), 60, 30, Red));
    player.MouseRelease({60, 30});
    EXPECT_EQ(links, (std::vector<std::pair<std::string, std::string>>{{"target.html", "_blank"}}));
    EXPECT_EQ(player.ButtonStates().at(5), player::TButtonState::Over);

    // Released elsewhere: no link, the button goes back up.
    player.MousePress({60, 30});
    // Pressing on the button and releasing outside it gives no link; with the pointer off the
    // button, the state map is empty again.
    player.MouseRelease({90, 90});
    EXPECT_EQ(links.size(), 1u);
    EXPECT_FALSE(player.OverButton());
    EXPECT_TRUE(player.ButtonStates().empty());
    EXPECT_TRUE(HasColor(player.Render(), 60, 30, Yellow));
}

TEST(FlashPlayer, LoadFileErrorsLeaveThePlayerEmpty) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("broken.swf").toStdString();
    {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Starts like an uncompressed movie header, but what follows is garbage.
        file.write("FWS\x06garbage");
    }
    TFlashPlayer player;
    player.LoadMovie(Counting(3));
    // A failed load also drops the movie that was loaded before.
    EXPECT_THROW(player.LoadFile(path), swf::ESWFError);
    EXPECT_EQ(player.TotalFrames(), 0);
    EXPECT_THROW(player.LoadFile(dir.filePath("missing.swf").toStdString()), swf::ESWFError);
    // With nothing loaded, rendering at a given size still returns an image of that size.
    EXPECT_EQ(player.Render(QSize(4, 4)).size(), QSize(4, 4));
}

// A frame over the drawing limits is drawn in part, and said so once for
// each movie, not on every repaint.
TEST(FlashPlayer, SaysOncePerMovieThatAFrameIsDrawnInPart) {
    // This is static so the captureless lambda, which qInstallMessageHandler needs as a plain
    // function pointer, can reach it.
    static std::vector<std::string> warnings;
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg)
                warnings.push_back(text.toStdString());
        });
    widgetmovies::TMovieRecipe recipe;
    recipe.Frames = 2;
    recipe.SelfPlacements = 10;
    auto movie = player::LoadMovie(widgetmovies::MovieBytes(recipe));
    TFlashPlayer player;
    player.LoadMovie(movie);
    (void)player.Render();
    player.Advance();
    (void)player.Render();
    // Two renders of this movie, across two frames, produce only one warning.
    EXPECT_EQ(warnings, std::vector<std::string>{player::DrawnInPartMessage(1)});
    player.LoadMovie(Counting(2));
    (void)player.Render();
    // Loading the same movie again counts as a new movie, so a second warning is given.
    player.LoadMovie(movie);
    player.Advance();
    (void)player.Render();
    // The earlier handler is restored so warnings after this test are no longer captured.
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings, (std::vector<std::string>{player::DrawnInPartMessage(1),
                                                  player::DrawnInPartMessage(2)}));
}

} // namespace
