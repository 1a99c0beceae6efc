// How quickly the transition dialog plays the preview of a newly selected
// effect.
//
// usage: transition_switch [PHOTO_WIDTH PHOTO_HEIGHT]
//
// On a 1920x1080 stage, with the slide and the slide before it each a
// photo-like JPEG (default 6000x4000), prints
//   open    from Prepare until the first preview is painted: both pictures
//           decoded into the preview's bitmaps and encoded, then the movie
//   switch  for each of the 47 rows, from the selection change until the
//           player has painted the first frame of that row's movie: the
//           median and the slowest (target 150 ms)
//   parts   on the calling thread: the bitmaps loaded and encoded once; and
//           median over the rows, the movie built and saved, and the
//           player's load of it
#include "PhotoLike.h"
#include "generator/TransitionEffects.h"
#include "generator/TransitionPreview.h"
#include "gui/dialogs/TransitionDialog.h"
#include "player/PlayerMovie.h"
#include "player/PlayerWidget.h"
#include "swf/Streams.h"

#include <QApplication>
#include <QComboBox>
#include <QImageWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr QSize Stage(1920, 1080);
constexpr QSize DefaultPhoto(6000, 4000);
constexpr int PhotoQuality = 90;
constexpr double SwitchTargetMs = 150;

using TClock = std::chrono::steady_clock;

double MillisecondsSince(TClock::time_point start) {
    return std::chrono::duration<double, std::milli>(TClock::now() - start).count();
}

double Milliseconds(const std::function<void()>& work) {
    const auto start = TClock::now();
    work();
    return MillisecondsSince(start);
}

double Median(std::vector<double> values) {
    assert(!values.empty() && "a median of nothing");
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string WriteJPEG(const QTemporaryDir& dir, const char* name, QSize size, unsigned seed) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QImageWriter writer(path, "jpeg");
    writer.setQuality(PhotoQuality);
    if (!writer.write(photolike::PhotoLike(size.width(), size.height(), seed, 18))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
    return path.toStdString();
}

// Counts the player's paints.
class TPaintCounter : public QObject {
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++Paints;
        return QObject::eventFilter(watched, event);
    }
};

// Runs the event loop until the dialog plays the selected row's preview and
// the player has painted since.
void WaitUntilShown(gui::TTransitionDialog& dialog, TPaintCounter& counter) {
    const int32_t wanted = dialog.SelectedId();
    while (dialog.PlayingId() != wanted)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const int painted = counter.Paints;
    while (counter.Paints == painted)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QSize photo = argc > 2 ? QSize(std::atoi(argv[1]), std::atoi(argv[2])) : DefaultPhoto;
    QTemporaryDir dir;
    if (!dir.isValid() || photo.isEmpty()) {
        std::fprintf(stderr, "usage: transition_switch [PHOTO_WIDTH PHOTO_HEIGHT]\n");
        return 1;
    }
    model::TSlideShow show;
    show.MovieWidth = Stage.width();
    show.MovieHeight = Stage.height();
    model::TSlideImage previous;
    previous.ImageFile = WriteJPEG(dir, "previous.jpg", photo, 1);
    model::TSlideImage slide;
    slide.ImageFile = WriteJPEG(dir, "slide.jpg", photo, 2);

    gui::TTransitionDialog dialog;
    TPaintCounter counter;
    dialog.Player().installEventFilter(&counter);
    dialog.show();
    const double open = Milliseconds([&] {
        dialog.Prepare(show, slide, &previous, {}, 0);
        WaitUntilShown(dialog, counter);
    });

    // Every row once, ending back on row 0.
    std::vector<double> switches;
    const int rows = dialog.EffectBox().count();
    for (int i = 1; i <= rows; ++i) {
        const auto start = TClock::now();
        dialog.EffectBox().setCurrentIndex(i % rows);
        WaitUntilShown(dialog, counter);
        switches.push_back(MillisecondsSince(start));
    }

    const generator::TTransitionPreview preview(show, slide, &previous, {},
                                                dialog.SlideBitmap()->size());
    // As the dialog's worker does it: built, saved plain, loaded.
    std::vector<double> builds, loads;
    for (const generator::TTransEffect& effect : generator::TransitionEffectTable) {
        swf::TMemoryStream bytes;
        builds.push_back(Milliseconds([&] {
            const std::unique_ptr<flash::TFlashMovie> movie = preview.Build(effect.Id);
            movie->SetCompressed(false);
            movie->SaveToStream(bytes);
        }));
        loads.push_back(Milliseconds([&] { player::LoadMovie(bytes.Data); }));
    }
    const double bitmaps = Milliseconds([&] {
        generator::TTransitionPreview(show, slide, &previous, {}, dialog.SlideBitmap()->size());
    });

    std::printf("transition dialog  %dx%d stage, %dx%d JPEGs, %dx%d preview\n", Stage.width(),
                Stage.height(), photo.width(), photo.height(), dialog.Player().width(),
                dialog.Player().height());
    std::printf("  open                     %8.1f ms\n", open);
    std::printf("  switch median            %8.1f ms (target %.0f ms)\n", Median(switches),
                SwitchTargetMs);
    std::printf("  switch slowest           %8.1f ms (row %d)\n",
                *std::max_element(switches.begin(), switches.end()),
                int(std::max_element(switches.begin(), switches.end()) - switches.begin() + 1) %
                    rows);
    std::printf("  bitmaps loaded, encoded  %8.1f ms\n", bitmaps);
    std::printf("  build and save median    %8.1f ms\n", Median(builds));
    std::printf("  player load median       %8.1f ms\n", Median(loads));
    return 0;
}
