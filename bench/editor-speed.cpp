// How the editor window copes with many photos.
//
// usage: editor_speed [COUNT] [FOLDER]
//
// Makes COUNT (default 200) photo-like 1920x1080 JPEGs in FOLDER (default a
// temporary folder; existing ones are reused), adds them to an empty show
// through the window's own add command and reports:
//   thumbnails  the time until every list thumbnail is drawn from its decode
//   stall       the worst delay of a 16 ms timer on the GUI thread meanwhile
// then the time to move the selection to each slide (the slide grid filled,
// the design view drawn), and, on a 1920x1080 stage with a 24-megapixel
// photo, the design view's first draw and the median redraw after a
// property change.
#include "gui/MainWindow.h"
#include "gui/commands/ShowCommands.h"
#include "gui/dialogs/Dialogs.h"
#include "gui/models/SlideListModel.h"
#include "gui/widgets/SlideListView.h"
#include "gui/widgets/ThumbnailCache.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int DefaultCount = 200;
constexpr QSize PhotoSize(1920, 1080);
constexpr QSize LargePhotoSize(6000, 4000);
constexpr int TickMs = 16;
constexpr int PhotoQuality = 90;
constexpr int RedrawRuns = 9;

// Smooth colour fields with fine noise, so a JPEG of it is as large as a photo's.
QImage PhotoLike(QSize size, quint32 seed) {
    QRandomGenerator random(seed);
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, QColor::fromHsv(int(random.bounded(360)), 120, 230));
    sky.setColorAt(1, QColor::fromHsv(int(random.bounded(360)), 160, 90));
    painter.fillRect(image.rect(), sky);
    for (int i = 0; i < 40; ++i) {
        painter.setBrush(QColor::fromHsv(int(random.bounded(360)), 140, 200, 90));
        painter.setPen(Qt::NoPen);
        const int r = int(random.bounded(size.height() / 3)) + 20;
        painter.drawEllipse(
            QPoint(int(random.bounded(size.width())), int(random.bounded(size.height()))), r, r);
    }
    painter.end();
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const int n = int(random.bounded(17)) - 8;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + n, 0, 255), std::clamp(qGreen(p) + n, 0, 255),
                           std::clamp(qBlue(p) + n, 0, 255));
        }
    }
    return image;
}

QString EnsurePhoto(const QString& folder, const QString& name, QSize size, quint32 seed) {
    const QString path = QDir(folder).filePath(name);
    if (!QFileInfo::exists(path))
        PhotoLike(size, seed).save(path, "JPEG", PhotoQuality);
    return path;
}

// Hands the window the photos when it asks for pictures.
class TBenchDialogs final : public gui::IDialogs {
public:
    QStringList Files;
    QStringList OpenPictureFiles(QWidget*, const QString&) override { return Files; }
    QString OpenProjectFile(QWidget*) override { return {}; }
    QString SaveProjectFile(QWidget*, const QString&) override { return {}; }
    QMessageBox::StandardButton Ask(QWidget*, const QString&, const QString&,
                                    QMessageBox::StandardButtons, QMessageBox::Icon,
                                    QMessageBox::StandardButton) override {
        return QMessageBox::No;
    }
    void ShowError(QWidget*, const QString&) override {}
    QString OpenFile(QWidget*, const QString&, const QString&) override { return {}; }
    bool EditColor(QWidget*, model::TColor&) override { return false; }
    bool EditFont(QWidget*, model::TFontValue&) override { return false; }
    QString SaveFile(QWidget*, const QString&, const QString&, const QString&) override {
        return {};
    }
    QString ChooseFolder(QWidget*, const QString&) override { return {}; }
    bool OpenDocument(const QString&) override { return false; }
    bool StartProgram(const QString&, QString&) override { return false; }
    bool ChooseTransition(QWidget*, const model::TShowState&, int, int32_t&) override {
        return false;
    }
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : DefaultCount;
    QTemporaryDir temporary;
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.path();
    QDir().mkpath(folder);

    TBenchDialogs dialogs;
    std::printf("making %d photos of %dx%d in %s\n", count, PhotoSize.width(), PhotoSize.height(),
                qPrintable(folder));
    for (int i = 0; i < count; ++i)
        dialogs.Files << EnsurePhoto(folder,
                                     QStringLiteral("photo%1.jpg").arg(i, 4, 10, QLatin1Char('0')),
                                     PhotoSize, quint32(i));
    const QString large = EnsurePhoto(folder, QStringLiteral("large.jpg"), LargePhotoSize, 9999);

    gui::TMainWindow window(&dialogs);
    window.resize(1280, 800);
    window.show();
    QApplication::processEvents();

    // The worst gap between ticks of a 16 ms timer while the thumbnails come in.
    QElapsedTimer tickClock;
    qint64 lastTick = 0;
    qint64 worstStall = 0;
    QTimer ticker;
    ticker.setInterval(TickMs);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = tickClock.elapsed();
        worstStall = std::max(worstStall, now - lastTick);
        lastTick = now;
    });

    QElapsedTimer clock;
    clock.start();
    tickClock.start();
    ticker.start();
    window.Action(QStringLiteral("AddSlideItem"))->trigger();
    auto* model = static_cast<gui::TSlideListModel*>(window.SlideList().model());
    // Every row asks for its decode; the view asks only for the visible ones.
    for (int row = 0; row < model->rowCount(); ++row)
        model->Thumbnail(row);
    while (window.Thumbnails().PendingCount() > 0)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    for (int row = 0; row < model->rowCount(); ++row)
        model->Thumbnail(row);
    const qint64 thumbnails = clock.elapsed();
    ticker.stop();
    std::printf("add %d photos: every thumbnail drawn after %lld ms; worst GUI stall %lld ms "
                "(targets 3000 and 100)\n",
                count, static_cast<long long>(thumbnails), static_cast<long long>(worstStall));

    // Moving from slide to slide refills the slide grid and redraws the view.
    std::vector<double> selections;
    for (int row = 0; row < model->rowCount(); ++row) {
        clock.restart();
        window.SlideList().SelectRow(row);
        window.RedrawDesignView();
        QApplication::processEvents();
        selections.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("selecting each of %d slides (grid filled, design view drawn): %.1f ms median, "
                "%.1f ms slowest (target 50)\n",
                count, Median(selections), *std::max_element(selections.begin(), selections.end()));

    // The design view on a large stage with a large photo.
    gui::TShowDocument& document = window.Document();
    model::TSlideShow show = document.SlideShow();
    show.MovieWidth = PhotoSize.width();
    show.MovieHeight = PhotoSize.height();
    document.UndoStack()->push(new gui::TSetSlideShowCommand(document, document.SlideShow(), show,
                                                             QStringLiteral("Stage")));
    model::TSlideImage slide = document.Slide(0);
    slide.ImageFile = large.toStdString();
    slide.ImageStyle = model::TImageStyle::FitSize;
    slide.TitleText = "A title";
    document.UndoStack()->push(new gui::TSetSlidesCommand(
        document, {{document.SlideIdAt(0), document.Slide(0), slide}}, QStringLiteral("Photo")));
    window.SlideList().SelectRow(0);
    clock.restart();
    window.RedrawDesignView();
    const qint64 first = clock.elapsed();
    std::vector<double> redraws;
    for (int run = 0; run < RedrawRuns; ++run) {
        model::TSlideImage changed = document.Slide(0);
        changed.TitleAlpha = 10 + run;
        document.UndoStack()->push(new gui::TSetSlidesCommand(
            document, {{document.SlideIdAt(0), document.Slide(0), changed}},
            QStringLiteral("Alpha")));
        clock.restart();
        window.RedrawDesignView();
        redraws.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    std::printf("design view, 1920x1080 stage, %dx%d photo: first draw %lld ms, redraw after a "
                "property change %.1f ms median (target 50)\n",
                LargePhotoSize.width(), LargePhotoSize.height(), static_cast<long long>(first),
                Median(redraws));
    window.Thumbnails().WaitForIdle();
    document.ResetTo(model::TShowState{});
    return 0;
}
