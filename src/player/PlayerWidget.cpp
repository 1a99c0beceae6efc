#include "player/PlayerWidget.h"

#include "player/SoundOutput.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cassert>
#include <cmath>

namespace player {

namespace {

using std::chrono::microseconds;

constexpr double MicrosecondsPerSecond = 1e6;
constexpr double MillisecondsPerSecond = 1e3;
constexpr int MinTimerInterval = 1; // milliseconds
// Further behind than this (the machine slept, a debugger stopped it) the
// movie goes on from where it is instead of racing through the gap.
constexpr double MaxCatchUpSeconds = 2;
// A stage point no character covers: the pointer left the widget.
constexpr QPointF OutsideStage{-1e6, -1e6};
constexpr QSize DefaultSizeHint{550, 400};

microseconds SteadyNow() {
    return std::chrono::duration_cast<microseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

} // namespace

TPlayerWidget::TPlayerWidget(QWidget* parent)
    : TPlayerWidget(std::make_unique<TPlayerSound>(), parent) {}

TPlayerWidget::TPlayerWidget(std::unique_ptr<TPlayerSound> sound, QWidget* parent)
    : QWidget(parent), SoundOut(std::move(sound)), Clock(SteadyNow),
      UrlOpener(&QDesktopServices::openUrl) {
    assert(SoundOut && "the widget plays the movie's sound");
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    FrameTimer.setTimerType(Qt::PreciseTimer);
    connect(&FrameTimer, &QTimer::timeout, this, &TPlayerWidget::Tick);
    // Every frame entered reaches the sound, drawn or not, so the sound keeps
    // its pace when pictures are dropped.
    Player.OnFrameEntered = [this](int frame, bool played) {
        SoundOut->FrameEntered(frame, played);
    };
    Player.OnHalted = [this] { SoundOut->Halted(); };
    Player.OnGetURL = [this](const std::string& url, const std::string&) {
        if (!url.empty())
            UrlOpener(ResolveUrl(url));
    };
}

TPlayerWidget::~TPlayerWidget() = default;

void TPlayerWidget::LoadFile(const std::string& fileName) {
    Unload();
    LoadMovie(LoadMovieFile(fileName), QFileInfo(QString::fromStdString(fileName)).absolutePath());
}

void TPlayerWidget::LoadMovie(std::shared_ptr<const TPlayerMovie> movie,
                              const QString& baseFolder) {
    assert(movie && "a movie to play");
    Unload();
    // The sound knows the movie before its first frame is entered.
    SoundOut->SetMovie(*movie);
    Player.LoadMovie(std::move(movie));
    BaseFolder = baseFolder;
    Started();
}

void TPlayerWidget::Started() {
    const TPlayerMovie* movie = Player.Movie();
    assert(movie && "the player holds the movie just loaded");
    const double period = MillisecondsPerSecond / movie->FrameRate();
    FrameTimer.start(std::max(MinTimerInterval, int(std::lround(period))));
    // The clock starts when the first frame is on screen: a window that
    // shows late (a slow first picture, a busy machine) would otherwise open
    // in the middle of the movie.
    Anchor.reset();
    FramesPlayed = 0;
    AwaitingFirstPaint = true;
    updateGeometry();
    update();
    emit FrameChanged(Player.CurrentFrame());
}

void TPlayerWidget::Unload() {
    FrameTimer.stop();
    Player.Unload();
    Anchor.reset();
    AwaitingFirstPaint = false;
    BaseFolder.clear();
    unsetCursor();
    update();
}

void TPlayerWidget::Play() {
    Player.Play();
    if (Player.Playing() && !Anchor) {
        Anchor = Clock();
        FramesPlayed = 0;
    }
}

void TPlayerWidget::Stop() {
    Player.Stop();
    Anchor.reset();
    update();
}

void TPlayerWidget::StopPlay() {
    Player.StopPlay();
    Anchor.reset();
    update();
}

void TPlayerWidget::GotoFrame(int frame) {
    Player.GotoFrame(frame);
    // Playing goes on from the new frame at the movie's pace.
    Anchor.reset();
    if (Player.Playing())
        Anchor = Clock();
    FramesPlayed = 0;
    update();
    emit FrameChanged(Player.CurrentFrame());
}

void TPlayerWidget::SetStageScale(TStageScale scale) {
    Scale = scale;
    update();
}

void TPlayerWidget::SetSurroundColor(std::optional<QColor> color) {
    Surround = color;
    update();
}

QColor TPlayerWidget::SurroundColor() const {
    if (Surround)
        return *Surround;
    if (const TPlayerMovie* movie = Player.Movie())
        return movie->BackgroundColor();
    return palette().color(QPalette::Window);
}

void TPlayerWidget::SetClock(TClock clock) {
    assert(clock && "a clock is needed to play");
    Clock = std::move(clock);
    if (Anchor)
        Anchor = Clock();
    FramesPlayed = 0;
}

void TPlayerWidget::SetUrlOpener(TUrlOpener opener) {
    assert(opener && "GetURL actions need somewhere to go");
    UrlOpener = std::move(opener);
}

QRect TPlayerWidget::StageRect() const {
    const TPlayerMovie* movie = Player.Movie();
    if (!movie)
        return {};
    const QSize stage = movie->StageSize();
    if (stage.isEmpty())
        return {};
    const QSize shown =
        Scale == TStageScale::Fit ? stage.scaled(size(), Qt::KeepAspectRatio) : stage;
    if (shown.isEmpty())
        return {};
    // Centred; a stage larger than the widget keeps its top left corner in view.
    const int left = std::max(0, (width() - shown.width()) / 2);
    const int top = std::max(0, (height() - shown.height()) / 2);
    return {QPoint(left, top), shown};
}

QPointF TPlayerWidget::ToStage(QPointF widgetPoint) const {
    const QRect shown = StageRect();
    if (shown.isEmpty())
        return OutsideStage;
    const QSize stage = Player.Movie()->StageSize();
    const QPointF offset = widgetPoint - QPointF(shown.topLeft());
    return {offset.x() * stage.width() / shown.width(),
            offset.y() * stage.height() / shown.height()};
}

QUrl TPlayerWidget::ResolveUrl(const std::string& url) const {
    const QUrl address(QString::fromStdString(url));
    if (!address.isRelative() || BaseFolder.isEmpty())
        return address;
    return QUrl::fromLocalFile(QDir(BaseFolder).absolutePath() + '/').resolved(address);
}

void TPlayerWidget::Tick() {
    const TPlayerMovie* movie = Player.Movie();
    if (!movie || AwaitingFirstPaint)
        return;
    if (!Player.Playing()) {
        Anchor.reset();
        return;
    }
    const microseconds now = Clock();
    if (!Anchor) {
        // Playing again after a button's Play: count from here.
        Anchor = now;
        FramesPlayed = 0;
        return;
    }
    const double rate = movie->FrameRate();
    const double elapsed = double((now - *Anchor).count()) / MicrosecondsPerSecond;
    int64_t behind = int64_t(std::floor(elapsed * rate)) - FramesPlayed;
    if (behind <= 0)
        return;
    if (double(behind) > MaxCatchUpSeconds * rate) {
        behind = 1;
        Anchor = now;
        FramesPlayed = -1;
    }
    // Every frame runs its actions and tells the sound; only the last one is
    // drawn, so a slow frame costs pictures, not pace.
    const int before = Player.CurrentFrame();
    for (; behind > 0 && Player.Playing(); --behind) {
        Player.Advance();
        ++FramesPlayed;
    }
    if (!Player.Playing())
        Anchor.reset();
    update();
    if (Player.CurrentFrame() != before)
        emit FrameChanged(Player.CurrentFrame());
}

QSize TPlayerWidget::sizeHint() const {
    if (const TPlayerMovie* movie = Player.Movie())
        return movie->StageSize();
    return DefaultSizeHint;
}

void TPlayerWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), SurroundColor());
    const QRect shown = StageRect();
    if (shown.isEmpty())
        return;
    const QSize renderSize = Scale == TStageScale::Fit ? shown.size() : QSize();
    painter.drawImage(shown.topLeft(), Player.Render(renderSize));
    // Painting for a grab does not put the frame on screen.
    if (!AwaitingFirstPaint || !isVisible())
        return;
    AwaitingFirstPaint = false;
    // Counted from after the drawing, which may have taken long.
    Anchor.reset();
    FramesPlayed = 0;
    if (Player.Playing())
        Anchor = Clock();
}

void TPlayerWidget::mouseMoveEvent(QMouseEvent* event) {
    if (!Player.Movie())
        return;
    const int before = Player.CurrentFrame();
    Player.MouseMove(ToStage(event->position()));
    AfterInput(before);
}

void TPlayerWidget::mousePressEvent(QMouseEvent* event) {
    if (!Player.Movie() || event->button() != Qt::LeftButton)
        return;
    const int before = Player.CurrentFrame();
    Player.MousePress(ToStage(event->position()));
    AfterInput(before);
}

void TPlayerWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (!Player.Movie() || event->button() != Qt::LeftButton)
        return;
    const int before = Player.CurrentFrame();
    Player.MouseRelease(ToStage(event->position()));
    AfterInput(before);
}

void TPlayerWidget::leaveEvent(QEvent*) {
    if (!Player.Movie())
        return;
    const int before = Player.CurrentFrame();
    Player.MouseMove(OutsideStage);
    AfterInput(before);
}

// A button may have played, stopped or moved the movie.
void TPlayerWidget::AfterInput(int frameBefore) {
    UpdateCursor();
    if (!Player.Playing()) {
        Anchor.reset();
    } else if (!Anchor) {
        Anchor = Clock();
        FramesPlayed = 0;
    }
    update();
    if (Player.CurrentFrame() != frameBefore)
        emit FrameChanged(Player.CurrentFrame());
}

void TPlayerWidget::UpdateCursor() {
    if (Player.OverButton())
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

} // namespace player
