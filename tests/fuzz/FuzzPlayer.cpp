// Loads a movie for playing, draws its first frames and plays a few frames
// with a click in the middle, as the preview does with a published movie.
#include "player/FlashPlayer.h"
#include "player/PlayerMovie.h"
#include "player/Render.h"
#include "swf/SWFError.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

// Small enough that one input stays fast; the real limits are for real files.
player::TPlayerLimits FuzzLimits() {
    player::TPlayerLimits limits;
    limits.MaxFileSize = size_t(64) << 20;
    limits.MaxBitmapPixels = int64_t(1) << 20;
    limits.MaxStageSide = 2048;
    return limits;
}

constexpr int FramesDrawn = 4;
constexpr int StepsBeforeClick = 3;
constexpr int StepsAfterClick = 2;
const QSize DrawSize(64, 48);

// Fonts and painting need an application object; there is no display.
void EnsureApplication() {
    static int argc = 1;
    static char name[] = "fuzz_player";
    static char* argv[] = {name, nullptr};
    if (QGuiApplication::instance() != nullptr)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Damaged pictures make Qt's decoders chatty; the output would only slow
    // the runs.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static QGuiApplication app(argc, argv);
}

void Play(const std::shared_ptr<const player::TPlayerMovie>& movie) {
    player::TFlashPlayer flashPlayer;
    flashPlayer.LoadMovie(movie);
    flashPlayer.Play();
    for (int i = 0; i < StepsBeforeClick; ++i)
        flashPlayer.Advance();
    const QSize stage = movie->StageSize();
    const QPointF middle(stage.width() / 2.0, stage.height() / 2.0);
    flashPlayer.MouseMove(middle);
    flashPlayer.MousePress(middle);
    flashPlayer.Advance();
    flashPlayer.MouseRelease(middle);
    for (int i = 0; i < StepsAfterClick; ++i)
        flashPlayer.Advance();
    (void)flashPlayer.Render(DrawSize);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EnsureApplication();
    std::shared_ptr<const player::TPlayerMovie> movie;
    try {
        movie = player::LoadMovie(std::span(data, size), FuzzLimits());
    } catch (const swf::ESWFError&) {
        return 0;
    }
    const int frames = std::min(movie->FrameCount(), FramesDrawn);
    for (int frame = 0; frame < frames; ++frame)
        (void)player::RenderFrame(*movie, frame, {}, DrawSize);
    Play(movie);
    return 0;
}
