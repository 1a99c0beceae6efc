/*
 * Runs the show build on a pool thread through QtConcurrent and a future watcher. Back on the GUI
 * thread, Finished turns the outcome into a player widget inside a scroll area, or into a message.
 * A generation counter ties each watched build to the page: TearDown bumps it, Build records it,
 * and Finished ignores an outcome whose recorded generation is stale. While a movie plays, a timer
 * polls the player to move the track bar and the two counters. SelfChange marks those slider moves
 * as the page's own, so they do not seek back. The bar buttons map to Play, Pause, Stop and Seek,
 * and each of these does nothing without a player.
 */
#include "gui/widgets/PreviewPage.h"

#include "generator/BuildMovie.h"
#include "generator/Progress.h"
#include "gui/Icons.h"
#include "gui/dialogs/Dialogs.h"
#include "gui/dialogs/ProgressWindow.h"
#include "player/PlayerMovie.h"
#include "player/PlayerWidget.h"
#include "project/ProgramFolders.h"
#include "project/Settings.h"
#include "publish/Publish.h"
#include "swf/SWFError.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QProxyStyle>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <new>

namespace gui {
namespace {

// Fixed width of the frame counter label, in pixels.
constexpr int CounterWidth = 75;
// Enough to aim at a frame when the page is narrow.
constexpr int MinTrackWidth = 120;
constexpr int SecondsPerMinute = 60;
// The files a build left out are listed above the movie, this many by name.
constexpr qsizetype MaxWarningLines = 3;
// Pixels of padding on each side of the warnings label.
constexpr int WarningsMargin = 4;
// The widest time the label makes room for, so it does not jump as it counts.
const QString WidestTime = QStringLiteral("00:00 / 00:00");

// A click on the track bar's groove moves there, not a page towards it.
class TJumpClickStyle : public QProxyStyle {
public:
    // SH_Slider_AbsoluteSetButtons names the mouse buttons that move the handle straight to the
    // click. Here they are the left and middle buttons.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_Slider_AbsoluteSetButtons)
            return Qt::LeftButton | Qt::MiddleButton;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Makes an auto-raised tool button. The one text serves as its label, tooltip and accessible name;
// the icon comes from ThemedIcon, given the theme name and the program's own name.
QToolButton* BarButton(QWidget* parent, const char* name, const QString& text,
                       const char* themeIcon, const char* ownIcon) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(text);
    button->setToolTip(text);
    button->setText(text);
    button->setIcon(ThemedIcon(themeIcon, ownIcon));
    button->setAutoRaise(true);
    return button;
}

} // namespace

// The test is written as !(rate > 0), so zero, negative and NaN rates all give an empty text. For
// example, 1830 frames at 30 fps gives floor(61.0) = 61 seconds, shown as "1:01"; minutes are not
// padded.
QString PlayTimeText(int64_t frames, double frameRate) {
    if (!(frameRate > 0))
        return {};
    const auto seconds = int64_t(std::floor(double(frames) / frameRate));
    return QStringLiteral("%1:%2")
        .arg(seconds / SecondsPerMinute)
        .arg(seconds % SecondsPerMinute, 2, 10, QLatin1Char('0'));
}

TPreviewPage::TPreviewPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PreviewSheet"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Holds the message and the scroll area; once a movie loads the message is hidden and the
    // scroll area shown.
    Area = new QWidget(this);
    Area->setObjectName(QStringLiteral("PlayerArea"));
    auto* areaLayout = new QVBoxLayout(Area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    Message = new QLabel(Area);
    Message->setObjectName(QStringLiteral("PreviewMessage"));
    Message->setAlignment(Qt::AlignCenter);
    Message->setWordWrap(true);
    areaLayout->addWidget(Message);
    // The player at the stage's own size, centred; a stage larger than the
    // page scrolls, so that all of it, the navigator too, can be reached.
    Scroll = new QScrollArea(Area);
    Scroll->setObjectName(QStringLiteral("PlayerScroll"));
    // Resizable, so a small player is stretched to the page. Finished sets the player's minimum
    // size to the stage, so a larger stage gets scroll bars instead of being squeezed.
    Scroll->setWidgetResizable(true);
    Scroll->setFrameShape(QFrame::NoFrame);
    Scroll->hide();
    areaLayout->addWidget(Scroll);
    Warnings = new QLabel(this);
    Warnings->setObjectName(QStringLiteral("PreviewWarnings"));
    Warnings->setAccessibleDescription(Warnings->objectName());
    Warnings->setWordWrap(true);
    Warnings->setContentsMargins(WarningsMargin, WarningsMargin, WarningsMargin, WarningsMargin);
    Warnings->hide();
    layout->addWidget(Warnings);
    // The warnings sit above the area; the area takes all spare height, and the bar stays at the
    // bottom.
    layout->addWidget(Area, 1);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("PreviewBar"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(2, 2, 5, 2);
    RebuildButton = BarButton(bar, "RebuildButton", tr("Rebuild"), "view-refresh", "rebuild");
    PlayButton = BarButton(bar, "PlayButton", tr("Play"), "media-playback-start", "play");
    PauseButton = BarButton(bar, "PauseButton", tr("Pause"), "media-playback-pause", "pause");
    StopButton = BarButton(bar, "StopButton", tr("Stop"), "media-playback-stop", "stop");
    Track = new QSlider(Qt::Horizontal, bar);
    Track->setObjectName(QStringLiteral("TrackBar"));
    Track->setAccessibleName(QStringLiteral("TrackBar"));
    Track->setMinimumWidth(MinTrackWidth);
    auto* jumpStyle = new TJumpClickStyle;
    // setStyle does not take ownership of the style, so parenting it to the slider deletes it with
    // the slider.
    jumpStyle->setParent(Track);
    Track->setStyle(jumpStyle);
    Counter = new QLabel(bar);
    Counter->setObjectName(QStringLiteral("FrameCounter"));
    // Its text is the value a screen reader reads.
    Counter->setAccessibleDescription(QStringLiteral("FrameCounter"));
    Counter->setFixedWidth(CounterWidth);
    Counter->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Counter->setAlignment(Qt::AlignCenter);
    TimeCounter = new QLabel(bar);
    TimeCounter->setObjectName(QStringLiteral("TimeCounter"));
    // Its text is the value a screen reader reads.
    TimeCounter->setAccessibleDescription(QStringLiteral("TimeCounter"));
    TimeCounter->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    TimeCounter->setAlignment(Qt::AlignCenter);
    // Wide enough for the widest time plus the label frame on both sides.
    TimeCounter->setMinimumWidth(TimeCounter->fontMetrics().horizontalAdvance(WidestTime) +
                                 2 * TimeCounter->frameWidth());
    for (QWidget* widget :
         std::initializer_list<QWidget*>{RebuildButton, PlayButton, PauseButton, StopButton})
        barLayout->addWidget(widget);
    barLayout->addWidget(Track, 1);
    barLayout->addWidget(Counter);
    barLayout->addWidget(TimeCounter);
    layout->addWidget(bar);

    connect(RebuildButton, &QToolButton::clicked, this, &TPreviewPage::RebuildRequested);
    connect(PlayButton, &QToolButton::clicked, this, &TPreviewPage::Play);
    connect(PauseButton, &QToolButton::clicked, this, &TPreviewPage::Pause);
    connect(StopButton, &QToolButton::clicked, this, &TPreviewPage::Stop);
    // Poll and TearDown set SelfChange around their own setValue calls, so only the user's moves
    // reach Seek.
    connect(Track, &QSlider::valueChanged, this, [this](int frame) {
        if (!SelfChange)
            Seek(frame);
    });
    // The watcher signals on the GUI thread, which makes it safe for Finished to touch widgets.
    connect(&Watcher, &QFutureWatcher<TOutcome>::finished, this, &TPreviewPage::Finished);
    PollTimer.setInterval(PollMs);
    connect(&PollTimer, &QTimer::timeout, this, &TPreviewPage::Poll);
    // Disabled until a movie loads. The rebuild button is not part of this set.
    SetControlsEnabled(false);
}

TPreviewPage::~TPreviewPage() {
    // A build still running finishes before its page goes.
    Watcher.waitForFinished();
}

// TearDown bumps the generation first, so a build that is still running can no longer load its
// movie.
void TPreviewPage::Build(const model::TShowState& show) {
    TearDown();
    ShowWarnings({});
    Message->setText(tr("Create Movie"));
    // The progress window is made on the first build and kept as a child of the page.
    if (!Progress)
        Progress = new TProgressWindow(this);
    // The earlier build, if any, still runs; it is waited for and dropped.
    Watcher.waitForFinished();
    // Recorded after the old build has ended; Finished compares against this number.
    WatchedGeneration = Generation;
    const std::string target = project::TmpFlashFile();
    // The movie is only looked at: pictures need no more pixels than the
    // stage shows, unless the user wants them whole.
    generator::TBuildOptions options;
    options.FitPictures = project::ReadFitPicturesSetting(project::SettingsFile());
    // The progress object is shared with the worker, so it lives as long as the worker uses it.
    std::shared_ptr<generator::TProgress> progress = Progress->Start();
    Watcher.setFuture(
        QtConcurrent::run([state = show.Copy(), target, options, progress]() -> TOutcome {
            TOutcome outcome;
            try {
                // A stage our player does not show is refused before it is built.
                publish::CheckPlayable(state);
                project::EnsureFolder(project::CacheFolder());
                const generator::TMovieFileResult result =
                    generator::BuildMovieFile(state, *progress, options, target);
                // The builder reported no file, so a fixed message stands in for a reason.
                if (!result.Written) {
                    outcome.Error = "The slides could not be composed.";
                    return outcome;
                }
                for (const generator::TBuildWarning& warning : result.Warnings)
                    outcome.Warnings.push_back(warning.Message);
                // Loading the movie on the worker keeps unpacking a large file off the GUI thread.
                outcome.Movie = player::LoadMovieFile(target);
            } catch (const swf::ESWFError& error) {
                // A cancellation is told apart from other errors by its kind. It leaves Error
                // empty, so Finished shows no message for it.
                outcome.Cancelled = error.Kind() == swf::TErrorKind::Cancelled;
                if (!outcome.Cancelled)
                    outcome.Error = error.what();
            } catch (const std::bad_alloc&) {
                outcome.Error = tr("Not enough memory to build the preview movie.").toStdString();
            }
            return outcome;
        }));
}

bool TPreviewPage::Building() const {
    return Watcher.isRunning();
}

void TPreviewPage::ShowWarnings(const std::vector<std::string>& warnings) {
    QStringList lines;
    for (const std::string& warning : warnings)
        lines << QString::fromStdString(warning);
    Warnings->setVisible(!lines.isEmpty());
    if (lines.isEmpty()) {
        Warnings->clear();
        return;
    }
    // A few lines over the movie; all of them in the tooltip.
    Warnings->setText(tr("Left out of the movie:") + QLatin1Char('\n') +
                      ListedLines(lines, MaxWarningLines));
    Warnings->setToolTip(lines.join(QLatin1Char('\n')));
}

QString TPreviewPage::WarningText() const {
    return Warnings->isHidden() ? QString() : Warnings->text();
}

void TPreviewPage::Finished() {
    // The progress window is closed even for a stale build, because each Build started it.
    if (Progress)
        Progress->Finish();
    if (WatchedGeneration != Generation)
        return;
    // Each return below emits Built, so listeners hear the end of every current build,
    // cancellations included.
    const TOutcome outcome = Watcher.result();
    // Cancelled by the user: no movie, and nothing to explain.
    if (outcome.Cancelled) {
        Message->clear();
        emit Built(false);
        return;
    }
    if (!outcome.Error.empty()) {
        Message->setText(QString::fromStdString(outcome.Error));
        emit Built(false);
        return;
    }
    // Held in a unique_ptr, so a load that throws deletes the widget on the early returns.
    auto view = std::make_unique<player::TPlayerWidget>();
    view->setObjectName(QStringLiteral("Player"));
    try {
        // The folder of the temporary movie is passed as the base path for loading.
        view->LoadMovie(outcome.Movie,
                        QFileInfo(QString::fromStdString(project::TmpFlashFile())).absolutePath());
    } catch (const swf::ESWFError& error) {
        Message->setText(QString::fromStdString(error.what()));
        emit Built(false);
        return;
    } catch (const std::bad_alloc&) {
        Message->setText(tr("Not enough memory to play the preview movie."));
        emit Built(false);
        return;
    }
    Message->hide();
    ShowWarnings(outcome.Warnings);
    // The minimum size equals the stage, so a stage larger than the page scrolls instead of
    // shrinking.
    if (const player::TPlayerMovie* movie = view->Control().Movie())
        view->setMinimumSize(movie->StageSize());
    // The scroll area owns the view as its child; the view, deleted first on
    // tear-down, leaves it empty.
    Scroll->setWidget(view.get());
    Scroll->show();
    PlayerView = std::move(view);
    // Frames count from 0. The max keeps a movie with no frames at a range of 0..0 instead of
    // 0..-1.
    Track->setRange(0, std::max(0, PlayerView->TotalFrames() - 1));
    SetControlsEnabled(true);
    // Polled once now, so the counters show before the first tick of the timer.
    Poll();
    PollTimer.start();
    emit Built(true);
}

void TPreviewPage::TearDown() {
    // A build still running is left to end; its movie is not loaded.
    ++Generation;
    PollTimer.stop();
    // Deleting the widget also removes it from the scroll area.
    PlayerView.reset();
    Scroll->hide();
    Message->show();
    Message->clear();
    SetControlsEnabled(false);
    // Guarded like Poll's update, so resetting the bar is never taken for a user's seek.
    SelfChange = true;
    Track->setValue(0);
    SelfChange = false;
    Counter->clear();
    TimeCounter->clear();
}

// The rebuild button is left out, so a rebuild can be asked for while no movie plays.
void TPreviewPage::SetControlsEnabled(bool enabled) {
    for (QWidget* widget :
         std::initializer_list<QWidget*>{PlayButton, PauseButton, StopButton, Track})
        widget->setEnabled(enabled);
}

void TPreviewPage::Poll() {
    if (!PlayerView)
        return;
    SelfChange = true;
    // The slider's range comes from Finished, so CurrentFrame is expected to fall within
    // 0..TotalFrames-1.
    Track->setValue(PlayerView->CurrentFrame());
    SelfChange = false;
    Counter->setText(CounterText());
    TimeCounter->setText(TimeText());
}

QString TPreviewPage::CounterText() const {
    if (!PlayerView)
        return {};
    // One-based for the user: frame 0 of a 120-frame movie reads "1 / 120".
    return QStringLiteral("%1 / %2")
        .arg(PlayerView->CurrentFrame() + 1)
        .arg(PlayerView->TotalFrames());
}

QString TPreviewPage::TimeText() const {
    if (!PlayerView)
        return {};
    const player::TPlayerMovie* movie = PlayerView->Control().Movie();
    if (!movie)
        return {};
    const double rate = movie->FrameRate();
    const QString now = PlayTimeText(PlayerView->CurrentFrame(), rate);
    if (now.isEmpty())
        return {};
    // For example, at 30 fps, current frame 360 and 1770 frames in all give "0:12 / 0:59". A movie
    // without a usable rate gives an empty text, because the first part is empty.
    return now + QStringLiteral(" / ") + PlayTimeText(PlayerView->TotalFrames(), rate);
}

QString TPreviewPage::FailureText() const {
    // Only the message counts, and only while no player exists. After a cancellation the message
    // was cleared, so this is empty.
    return PlayerView ? QString() : Message->text();
}

void TPreviewPage::Play() {
    if (PlayerView)
        PlayerView->Play();
}

void TPreviewPage::Pause() {
    // Pause calls StopPlay and leaves the frame where it is; Stop below also goes back to frame 0.
    if (PlayerView)
        PlayerView->StopPlay();
}

void TPreviewPage::Stop() {
    if (!PlayerView)
        return;
    PlayerView->Stop();
    PlayerView->GotoFrame(0);
    Poll();
}

void TPreviewPage::Seek(int frame) {
    if (!PlayerView)
        return;
    // Playing is read before GotoFrame, and Play is called again after it, so a movie that was
    // playing plays on from the new frame.
    const bool playing = PlayerView->Playing();
    PlayerView->GotoFrame(frame);
    if (playing)
        PlayerView->Play();
    Poll();
}

} // namespace gui
