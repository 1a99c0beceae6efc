/*
 * Links a document to a timer and a recovery copy. Any move of the undo stack marks the copy as
 * pending; when the document becomes unmodified, pending is cleared and the copy is deleted. Each
 * tick writes the copy only while the show is both pending and modified.
 */
#include "gui/document/Autosave.h"

#include "gui/document/ShowDocument.h"

namespace gui {

TAutosave::TAutosave(TShowDocument& document, const std::string& folder, QObject* parent)
    : QObject(parent), Document(document), Copy(folder) {
    Timer.setInterval(DefaultInterval);
    connect(&Timer, &QTimer::timeout, this, &TAutosave::WriteIfChanged);
    connect(Document.UndoStack(), &QUndoStack::indexChanged, this, [this] { Pending = true; });
    connect(&Document, &TShowDocument::ModifiedChanged, this, [this](bool modified) {
        Pending = modified;
        if (!modified)
            Copy.Remove();
    });
    Timer.start();
}

void TAutosave::SetInterval(std::chrono::milliseconds interval) {
    // Starting with a new interval also restarts the countdown from now.
    Timer.start(interval);
}

std::chrono::milliseconds TAutosave::Interval() const {
    return Timer.intervalAsDuration();
}

void TAutosave::WriteIfChanged() {
    if (!Pending || !Document.IsModified())
        return;
    if (const project::TProjectResult result = Copy.Write(Document.State()); !result) {
        // Tried again at the next tick.
        emit Failed(QString::fromStdString(result.Message));
        return;
    }
    Pending = false;
    emit Written();
}

// Pending is cleared as well, so no tick writes the copy again until the next change.
void TAutosave::Discard() {
    Copy.Remove();
    Pending = false;
}

} // namespace gui
