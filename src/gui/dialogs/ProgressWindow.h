#pragma once

// The progress window of long work (the movie build): caption "Progress",
// the step's text at the left, a bar at the right and a Cancel button. It is
// modal to its window while the work runs on a worker thread, so the window
// stays painted but takes no input.

#include "generator/Progress.h"

#include <QDialog>
#include <atomic>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace gui {

class TProgressWindow : public QDialog {
    Q_OBJECT

public:
    explicit TProgressWindow(QWidget* parent);

    // Shows the window for a new piece of work; the reporter it returns
    // passes the work's progress to the window from any thread and tells
    // the work when Cancel was pressed. The reporter may outlive the window.
    std::shared_ptr<generator::TProgress> Start();
    // Hides the window once the work ended.
    void Finish();

    QLabel& Label() const { return *Text; }
    QProgressBar& Bar() const { return *ProgressBar; }
    QPushButton& CancelButton() const { return *Cancel; }

    // Esc and the close box cancel like the button; the window stays until
    // the work has stopped.
    void reject() override;

private:
    void RequestCancel();

    QLabel* Text = nullptr;
    QProgressBar* ProgressBar = nullptr;
    QPushButton* Cancel = nullptr;
    // The cancel flag of the work running now; each start gets its own, so a
    // late cancel cannot reach the next piece of work.
    std::shared_ptr<std::atomic<bool>> Cancelled;
};

// Runs work on a worker thread behind the window and returns once it ended,
// the events of the application going on meanwhile. What work throws is
// thrown here again.
void RunWithProgress(TProgressWindow& window,
                     const std::function<void(generator::TProgress&)>& work);

} // namespace gui
