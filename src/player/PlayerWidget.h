#pragma once

// A widget that plays a movie: it owns the player control, drives it at the
// movie's frame rate, draws the current frame and passes the pointer on. The
// preview page and the stand-alone player use it like the player control.

#include "player/FlashPlayer.h"
#include "player/PlayerMovie.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace player {

class TPlayerSound; // SoundOutput.h

// How the stage sits in the widget.
enum class TStageScale {
    ActualSize, // stage pixels one to one, centred
    Fit,        // as large as fits, keeping proportions, centred
};

class TPlayerWidget : public QWidget {
    Q_OBJECT

public:
    // Monotonic time since any fixed point; tests put in their own.
    using TClock = std::function<std::chrono::microseconds()>;
    // Opens an address a GetURL action asked for; true when it could.
    using TUrlOpener = std::function<bool(const QUrl&)>;

    // Sound goes to the default output device.
    explicit TPlayerWidget(QWidget* parent = nullptr);
    // Sound goes to sound (silent with a null device).
    TPlayerWidget(std::unique_ptr<TPlayerSound> sound, QWidget* parent = nullptr);
    ~TPlayerWidget() override;

    // Loads a movie and starts playing it once the widget has painted its
    // first frame, so the first frame seen is the movie's first. Throws swf::ESWFError; the widget
    // is then empty. Relative addresses of GetURL actions resolve against the
    // movie file's folder.
    void LoadFile(const std::string& fileName);
    // A movie from elsewhere; relative addresses resolve against baseFolder.
    void LoadMovie(std::shared_ptr<const TPlayerMovie> movie, const QString& baseFolder);
    void Unload();

    // The player control's calls.
    int TotalFrames() const { return Player.TotalFrames(); }
    int CurrentFrame() const { return Player.CurrentFrame(); }
    bool Playing() const { return Player.Playing(); }
    void Play();
    void Stop();
    void StopPlay();
    void GotoFrame(int frame);

    void SetStageScale(TStageScale scale);
    TStageScale StageScale() const { return Scale; }
    // The colour around the stage; without one, the movie's background.
    void SetSurroundColor(std::optional<QColor> color);
    QColor SurroundColor() const;

    void SetClock(TClock clock);
    void SetUrlOpener(TUrlOpener opener);

    // Where the stage lies in the widget, and a widget point in stage pixels.
    QRect StageRect() const;
    QPointF ToStage(QPointF widgetPoint) const;
    // A GetURL address as it is opened: relative ones against the base folder.
    QUrl ResolveUrl(const std::string& url) const;

    // One timer tick: advances by as many frames as the time since playing
    // started asks for, then repaints; nothing before the first paint. The
    // timer calls it.
    void Tick();

    const TFlashPlayer& Control() const { return Player; }
    const TPlayerSound& Sound() const { return *SoundOut; }

    QSize sizeHint() const override;

signals:
    // The shown frame changed, by playing, a jump or a button.
    void FrameChanged(int frame);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void Started();
    void AfterInput(int frameBefore);
    void UpdateCursor();

    std::unique_ptr<TPlayerSound> SoundOut;
    TFlashPlayer Player; // after the sound: its callbacks reach the sound
    QTimer FrameTimer;
    TClock Clock;
    TUrlOpener UrlOpener;
    QString BaseFolder;
    TStageScale Scale = TStageScale::ActualSize;
    std::optional<QColor> Surround;

    // Playing time is counted from Anchor; FramesPlayed frames have been
    // advanced since. Unset while halted, so a pause does not count.
    std::optional<std::chrono::microseconds> Anchor;
    int64_t FramesPlayed = 0;
    // A movie was loaded and not yet shown: its time has not begun.
    bool AwaitingFirstPaint = false;
};

} // namespace player
