#pragma once

// The "Preview" page: the show built into the temporary movie and played in
// our player, with the buttons rebuild, play, pause and stop, a track bar
// that follows the movie, a frame counter and the time. The build runs on a worker
// thread behind the window's progress window.

#include "model/ShowState.h"

#include <QFutureWatcher>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QScrollArea;
class QSlider;
class QToolButton;

namespace player {
class TPlayerMovie;
class TPlayerWidget;
} // namespace player

namespace gui {

class TProgressWindow;

// "m:ss" of the time a number of frames lasts at a frame rate, the seconds
// rounded down; empty without a rate.
QString PlayTimeText(int64_t frames, double frameRate);

class TPreviewPage : public QWidget {
    Q_OBJECT

public:
    // The track bar and the counter follow the movie this often.
    static constexpr int PollMs = 50;

    explicit TPreviewPage(QWidget* parent = nullptr);
    ~TPreviewPage() override;

    // Builds the show (a copy, so editing may go on) into the temporary movie
    // and plays it; an earlier build still running is dropped.
    void Build(const model::TShowState& show);
    // Stops and frees the player; the temporary movie stays.
    void TearDown();
    bool Building() const;

    player::TPlayerWidget* Player() const { return PlayerView.get(); }
    QSlider& TrackBar() const { return *Track; }
    QString CounterText() const;
    // The shown frame's time and the movie's length: "0:12 / 0:59".
    QString TimeText() const;
    // Why the last build or load failed; empty after a good one.
    QString FailureText() const;
    // The files the last good build left out, as the page lists them; empty
    // when it left out none.
    QString WarningText() const;

    // The button commands.
    void Play();
    void Pause();
    void Stop();
    void Seek(int frame);

signals:
    // "Rebuild" was pressed.
    void RebuildRequested();
    // A build ended: the movie plays, or the page shows why not.
    void Built(bool ok);

private:
    // Why a build failed; empty when it made the movie.
    struct TOutcome {
        std::string Error;
        bool Cancelled = false;
        // The files the build left out, each named with the reason.
        std::vector<std::string> Warnings;
        // Loaded beside the build, so a movie of a gigabyte does not hold
        // the window while it is unpacked.
        std::shared_ptr<const player::TPlayerMovie> Movie;
    };

    void Finished();
    void ShowWarnings(const std::vector<std::string>& warnings);
    void Poll();
    void SetControlsEnabled(bool enabled);

    std::unique_ptr<player::TPlayerWidget> PlayerView;
    QWidget* Area = nullptr;
    QScrollArea* Scroll = nullptr;
    QLabel* Message = nullptr;
    QLabel* Warnings = nullptr;
    QToolButton* RebuildButton = nullptr;
    QToolButton* PlayButton = nullptr;
    QToolButton* PauseButton = nullptr;
    QToolButton* StopButton = nullptr;
    QSlider* Track = nullptr;
    QLabel* Counter = nullptr;
    QLabel* TimeCounter = nullptr;
    QTimer PollTimer;
    QFutureWatcher<TOutcome> Watcher;
    TProgressWindow* Progress = nullptr;
    // Builds are numbered; a build's movie is loaded only while no later
    // build or tear-down came.
    int Generation = 0;
    int WatchedGeneration = 0;
    bool SelfChange = false;
};

} // namespace gui
