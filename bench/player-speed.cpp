// How fast the player loads a movie and draws its frames at stage size.
//
// usage: player_speed MOVIE.swf [RUNS] [EVERY]
//
// Prints the median time of RUNS loads (player::LoadMovie from memory), then,
// over every EVERY-th frame (transitions included), the median, 90th
// percentile and slowest of:
//   draw    TFlashPlayer::Render after a jump there: what a preview pays for
//           each frame it shows
//   frame   player::RenderFrame: replaying up to the frame and drawing it, as
//           parvane-cli render does
// each frame's own time being its median over RUNS.
#include "player/FlashPlayer.h"
#include "player/PlayerMovie.h"
#include "player/Render.h"
#include "swf/SWFError.h"
#include "swf/Streams.h"

#include <QGuiApplication>
#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int DefaultRuns = 3;
constexpr int DefaultEvery = 10;
constexpr size_t MaxMovieFileSize = size_t(1) << 32;
constexpr double MillisecondsPerSecond = 1000.0;
constexpr double NinetiethPercentile = 0.9;
// A 30 fps preview has this long for each frame.
constexpr double PreviewFrameBudgetMs = MillisecondsPerSecond / 30;

double Milliseconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

double Quantile(std::vector<double> values, double q) {
    assert(!values.empty() && "a quantile of nothing");
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(q * double(values.size() - 1) + 0.5)];
}

double Median(const std::vector<double>& values) {
    return Quantile(values, 0.5);
}

// Each frame's median over the runs.
std::vector<double> PerFrame(const std::vector<int>& frames, int runs,
                             const std::function<double(int frame)>& measure) {
    std::vector<double> result;
    for (int frame : frames) {
        std::vector<double> times;
        for (int run = 0; run < runs; ++run)
            times.push_back(measure(frame));
        result.push_back(Median(times));
    }
    return result;
}

void PrintSpread(const char* label, const std::vector<double>& times) {
    std::printf("%-6s median %8.2f ms   p90 %8.2f ms   slowest %8.2f ms\n", label, Median(times),
                Quantile(times, NinetiethPercentile),
                *std::max_element(times.begin(), times.end()));
}

int ParseCount(const char* text, int fallback) {
    if (text == nullptr)
        return fallback;
    const int value = std::atoi(text);
    return value > 0 ? value : fallback;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: %s MOVIE.swf [RUNS] [EVERY]\n", argv[0]);
        return 2;
    }
    const int runs = ParseCount(argc > 2 ? argv[2] : nullptr, DefaultRuns);
    const int every = ParseCount(argc > 3 ? argv[3] : nullptr, DefaultEvery);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int guiArgc = 1;
    QGuiApplication app(guiArgc, argv);

    try {
        const std::vector<uint8_t> bytes = swf::ReadWholeFile(argv[1], MaxMovieFileSize);
        std::vector<double> loads;
        std::shared_ptr<const player::TPlayerMovie> movie;
        for (int run = 0; run < runs; ++run)
            loads.push_back(Milliseconds([&] { movie = player::LoadMovie(bytes); }));
        const QSize stage = movie->StageSize();
        std::printf("%s: %zu bytes, %d frames, %dx%d\n", argv[1], bytes.size(), movie->FrameCount(),
                    stage.width(), stage.height());
        std::printf("load   median %8.2f ms\n", Median(loads));

        std::vector<int> frames;
        for (int frame = 0; frame < movie->FrameCount(); frame += every)
            frames.push_back(frame);

        player::TFlashPlayer flashPlayer;
        flashPlayer.LoadMovie(movie);
        const std::vector<double> draws = PerFrame(frames, runs, [&](int frame) {
            flashPlayer.GotoFrame(frame);
            return Milliseconds([&] { (void)flashPlayer.Render(); });
        });
        const std::vector<double> renders = PerFrame(frames, runs, [&](int frame) {
            return Milliseconds([&] { (void)player::RenderFrame(*movie, frame); });
        });
        std::printf("over %zu frames (every %d), median of %d runs each:\n", frames.size(), every,
                    runs);
        PrintSpread("draw", draws);
        PrintSpread("frame", renders);
        const double worst = Quantile(draws, NinetiethPercentile);
        std::printf("30 fps preview (%.1f ms a frame): %s\n", PreviewFrameBudgetMs,
                    worst <= PreviewFrameBudgetMs ? "keeps up (p90 of draw within budget)"
                                                  : "falls behind (p90 of draw over budget)");
    } catch (const swf::ESWFError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
