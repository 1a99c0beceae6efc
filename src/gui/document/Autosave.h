#pragma once

// Keeps a recovery copy of the open show while it has unsaved changes: the
// copy is written when the show changed since the last one, at each tick of
// the interval, and removed once the show is saved, started anew or closed.

#include "project/Recovery.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <string>

namespace gui {

class TShowDocument;

class TAutosave : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds DefaultInterval = std::chrono::minutes(1);

    // The copy goes into folder, under a name of this window's own.
    TAutosave(TShowDocument& document, const std::string& folder, QObject* parent = nullptr);

    void SetInterval(std::chrono::milliseconds interval);
    std::chrono::milliseconds Interval() const;
    const std::string& FileName() const { return Copy.FileName(); }

    // The tick: writes the copy if the show changed since the last one.
    void WriteIfChanged();
    // The window closed on purpose: its copy goes.
    void Discard();

signals:
    void Written();
    void Failed(const QString& message);

private:
    TShowDocument& Document;
    project::TRecoveryCopy Copy;
    QTimer Timer;
    // The show changed since the copy was last written.
    bool Pending = false;
};

} // namespace gui
