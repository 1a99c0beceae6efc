/*
 * Runs work on a pool thread while a window-modal progress window shows its caption and position
 * on the GUI thread. Start resets and opens the window and hands out a TQueuedProgress bound to a
 * fresh cancel flag. The worker's progress calls are queued to the GUI thread as closures, and
 * Cancel or Escape only sets the shared flag that the worker polls. RunWithProgress ties these
 * together: it runs a local event loop until the worker's future finishes, hides the window, and
 * rethrows any exception the work raised.
 */
#include "gui/dialogs/ProgressWindow.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

namespace gui {
namespace {

constexpr int LabelWidth = 140;
constexpr int BarWidth = 220;

// Passes progress to the window on the GUI thread; answers the cancel
// question from its own flag, so a worker never touches a widget.
class TQueuedProgress final : public generator::TProgress {
public:
    TQueuedProgress(TProgressWindow* window, std::shared_ptr<std::atomic<bool>> cancelled)
        : Window(window), Cancelled(std::move(cancelled)) {}

    void ProgressShow(const std::string& caption, int minimum, int maximum, int position) override {
        // The caption is copied into a QString on the worker thread, so the queued closure holds
        // no reference to the worker's string.
        Post([caption = QString::fromStdString(caption), minimum, maximum,
              position](TProgressWindow& window) {
            window.Label().setText(caption);
            window.Bar().setRange(minimum, maximum);
            window.Bar().setValue(position);
        });
    }
    void ProgressPosition(int position) override {
        Post([position](TProgressWindow& window) { window.Bar().setValue(position); });
    }
    // The window closes when the work has ended, not when one step has.
    void ProgressClose() override {}
    bool ProgressCancelled() const override { return Cancelled->load(); }

private:
    template <class F> void Post(F change) {
        // With a queued connection, the closure runs in the window's thread. The QPointer copy is
        // checked when the closure runs, so a window destroyed in the meantime is skipped.
        QMetaObject::invokeMethod(
            Window.data(),
            [window = Window, change] {
                if (window)
                    change(*window);
            },
            Qt::QueuedConnection);
    }

    QPointer<TProgressWindow> Window;
    std::shared_ptr<std::atomic<bool>> Cancelled;
};

} // namespace

TProgressWindow::TProgressWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      Cancelled(std::make_shared<std::atomic<bool>>(false)) {
    setObjectName(QStringLiteral("ProgressForm"));
    setWindowTitle(tr("Progress"));
    setAccessibleName(tr("Progress"));
    setWindowModality(Qt::WindowModal);

    Text = new QLabel(this);
    Text->setObjectName(QStringLiteral("ProgressLabel"));
    Text->setAccessibleDescription(QStringLiteral("ProgressLabel"));
    Text->setMinimumWidth(LabelWidth);
    ProgressBar = new QProgressBar(this);
    ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    ProgressBar->setAccessibleName(QStringLiteral("ProgressBar"));
    ProgressBar->setMinimumWidth(BarWidth);
    Cancel = new QPushButton(tr("Cancel"), this);
    Cancel->setObjectName(QStringLiteral("CancelButton"));
    Cancel->setAccessibleName(tr("Cancel"));
    connect(Cancel, &QPushButton::clicked, this, &TProgressWindow::RequestCancel);

    auto* row = new QHBoxLayout;
    row->addWidget(Text);
    row->addWidget(ProgressBar, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

std::shared_ptr<generator::TProgress> TProgressWindow::Start() {
    // A fresh flag for each run, so a cancel from an earlier run does not stop the new work.
    // Earlier progress objects keep the old flag.
    Cancelled = std::make_shared<std::atomic<bool>>(false);
    Text->clear();
    // A range of 0 to 0 shows a busy bar until the first ProgressShow.
    ProgressBar->setRange(0, 0);
    ProgressBar->reset();
    Cancel->setEnabled(true);
    // open() shows the window modally and returns at once, so the caller goes on to start the
    // work.
    open();
    return std::make_shared<TQueuedProgress>(this, Cancelled);
}

void TProgressWindow::Finish() {
    hide();
}

// Escape only requests cancellation. The window stays open until Finish, once the work has ended.
void TProgressWindow::reject() {
    RequestCancel();
}

void TProgressWindow::RequestCancel() {
    Cancelled->store(true);
    // Disabling the button makes a cancel request happen at most once per run.
    Cancel->setEnabled(false);
}

void RunWithProgress(TProgressWindow& window,
                     const std::function<void(generator::TProgress&)>& work) {
    const std::shared_ptr<generator::TProgress> progress = window.Start();
    std::exception_ptr failure;
    QEventLoop loop;
    QFutureWatcher<void> watcher;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    // work and failure are captured by reference; this function does not return before
    // waitForFinished, so both outlive the task.
    watcher.setFuture(QtConcurrent::run([&work, &failure, progress] {
        try {
            work(*progress);
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    // The local loop processes events, the queued progress updates among them, and quits on the
    // watcher's finished signal.
    if (!watcher.isFinished())
        loop.exec();
    // Makes sure the task has completed before failure is read.
    watcher.waitForFinished();
    window.Finish();
    // The work's exception reaches the caller on the GUI thread, after the window is hidden.
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace gui
