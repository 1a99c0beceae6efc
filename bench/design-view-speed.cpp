// How fast the editor draws its pictures.
//
// usage: design_view_speed [RUNS] [THUMBNAILS]
//
// Prints
//   design view  DrawDesignView of a 1920x1080 stage showing a 24-megapixel
//                JPEG (fitted, with title, foot text and navigator): the
//                first draw, which decodes and scales the photo, then the
//                median and slowest of RUNS redraws, each after a property
//                change, with the decoded and scaled pictures cached; and
//                after a margin change, which scales the kept decode again
//   thumbnail    LoadThumbnailPicture of a 1920x1080 JPEG for the list (at
//                pixel ratios 1 and 2), and with DrawSlideThumbnail: median
//                of RUNS
//   list         THUMBNAILS different 1920x1080 JPEGs made into list
//                thumbnails on two threads, as the window does: the wall and
//                processor time
// The pictures are photo-like (gradients and noise), made here.
#include "PhotoLike.h"
#include "generator/DesignView.h"
#include "generator/NavPreview.h"
#include "generator/SlideThumbnail.h"

#include <QGuiApplication>
#include <QImageWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int DefaultRuns = 20;
constexpr int DefaultThumbnails = 200;
constexpr int PhotoQuality = 90;
const QSize Stage(1920, 1080);
const QSize Photo24(6000, 4000);
const QSize PhotoHD(1920, 1080);
const QSize ListBound(113, 75);
constexpr int ListThreads = 2;
// The window's targets on two cores.
constexpr double RedrawTargetMs = 50;
constexpr double ListTargetMs = 3000;

double Milliseconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

double Median(std::vector<double> values) {
    assert(!values.empty() && "a median of nothing");
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string WriteJPEG(const QTemporaryDir& dir, const std::string& name, QSize size,
                      unsigned seed) {
    const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    QImageWriter writer(QString::fromStdString(path), "jpeg");
    writer.setQuality(PhotoQuality);
    if (!writer.write(photolike::PhotoLike(size.width(), size.height(), seed, 18))) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    return path;
}

void DesignView(const QTemporaryDir& dir, int runs) {
    const std::string photo = WriteJPEG(dir, "photo24.jpg", Photo24, 1);
    model::TShowState state;
    auto& show = state.SlideShow;
    show.MovieWidth = Stage.width();
    show.MovieHeight = Stage.height();
    show.NavigatorStyle = model::TNavigatorStyle::All;
    show.NavigatorButtons = model::TNavigatorButtons::AllButtons;
    show.BorderStyle = model::TBorderStyle::Line;
    for (int i = 0; i < 3; ++i) {
        model::TSlideImage& slide = state.NewSlide();
        slide.ImageFile = photo;
        slide.ImageStyle = model::TImageStyle::FitSize;
        slide.TitleText = "A day by the lake";
        slide.TitleFont.Size = 28;
        slide.FootText = "Photo 1 of 3";
    }
    generator::TNoProgress progress;
    generator::TNavPreviews nav;
    const double pass =
        Milliseconds([&] { nav = generator::NavigatorPreviewPass(state, progress); });
    generator::TDesignPictureCache cache;
    const double first = Milliseconds([&] { generator::DrawDesignView(state, 1, nav, &cache); });
    std::vector<double> redraws;
    for (int run = 0; run < runs; ++run) {
        model::TSlideImage& slide = *state.Slides[1];
        // A property change of the kind a grid makes: a text, an alpha, a colour.
        switch (run % 3) {
        case 0:
            slide.TitleText = "A day by the lake " + std::to_string(run);
            break;
        case 1:
            slide.TitleAlpha = 20 + run % 80;
            break;
        default:
            show.BackColor = model::TColor(0x101010 * (run % 15));
            break;
        }
        redraws.push_back(Milliseconds([&] { generator::DrawDesignView(state, 1, nav, &cache); }));
    }
    // A margin changes the picture's size: the kept decode is scaled again.
    std::vector<double> resized;
    for (int run = 0; run < runs; ++run) {
        show.TopMargin = show.BottomMargin = 1 + 4 * (run + 1);
        resized.push_back(Milliseconds([&] { generator::DrawDesignView(state, 1, nav, &cache); }));
    }
    std::printf("design view  1920x1080 stage, %dx%d JPEG\n", Photo24.width(), Photo24.height());
    std::printf("  navigator preview pass   %8.1f ms\n", pass);
    std::printf("  first draw               %8.1f ms\n", first);
    std::printf("  redraw median            %8.1f ms (target %.0f ms)\n", Median(redraws),
                RedrawTargetMs);
    std::printf("  redraw slowest           %8.1f ms\n",
                *std::max_element(redraws.begin(), redraws.end()));
    std::printf("  resized median           %8.1f ms, slowest %.1f ms\n", Median(resized),
                *std::max_element(resized.begin(), resized.end()));
}

void Thumbnail(const QTemporaryDir& dir, int runs) {
    const std::string photo = WriteJPEG(dir, "photoHD.jpg", PhotoHD, 2);
    std::printf("thumbnail    %dx%d JPEG\n", PhotoHD.width(), PhotoHD.height());
    for (const qreal dpr : {1.0, 2.0}) {
        const QSize bound(int(ListBound.width() * dpr), int(ListBound.height() * dpr));
        std::vector<double> loads, draws;
        for (int run = 0; run < runs; ++run) {
            generator::TThumbnailPicture picture;
            loads.push_back(
                Milliseconds([&] { picture = generator::LoadThumbnailPicture(photo, bound); }));
            draws.push_back(Milliseconds(
                [&] { generator::DrawSlideThumbnail(model::TSlideImage{}, picture, dpr); }));
        }
        std::printf("  pixel ratio %.0f: load median %6.2f ms, draw median %6.2f ms\n", dpr,
                    Median(loads), Median(draws));
    }
}

void List(const QTemporaryDir& dir, int count) {
    std::vector<std::string> files;
    files.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        files.push_back(
            WriteJPEG(dir, "list" + std::to_string(i) + ".jpg", PhotoHD, unsigned(100 + i)));
    std::atomic<int> next{0};
    const std::clock_t cpuStart = std::clock();
    const double wall = Milliseconds([&] {
        std::vector<std::jthread> workers;
        for (int t = 0; t < ListThreads; ++t)
            workers.emplace_back([&] {
                for (int i = next++; i < count; i = next++) {
                    const auto picture =
                        generator::LoadThumbnailPicture(files[size_t(i)], ListBound);
                    generator::DrawSlideThumbnail(model::TSlideImage{}, picture);
                }
            });
    });
    const double cpu = double(std::clock() - cpuStart) * 1000 / CLOCKS_PER_SEC;
    // On a busy machine the processor time tells what two free cores take.
    std::printf("list         %d thumbnails of %dx%d JPEGs on %d threads: %.0f ms wall, %.0f ms "
                "processor (target %.0f ms wall)\n",
                count, PhotoHD.width(), PhotoHD.height(), ListThreads, wall, cpu, ListTargetMs);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : DefaultRuns;
    const int thumbnails = argc > 2 ? std::max(1, std::atoi(argv[2])) : DefaultThumbnails;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    DesignView(dir, runs);
    Thumbnail(dir, runs);
    List(dir, thumbnails);
    return 0;
}
