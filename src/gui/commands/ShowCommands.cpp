/*
 * Undoable edits of a TShowDocument: inserting, removing and moving slides, and replacing slide or
 * show records. Every command changes the document only through its mutators and keeps whatever
 * undo needs to restore the earlier state. Insert and remove pass TSlideEntry records back and
 * forth between the document and the command's Held list, so a slide keeps its id across any
 * number of undo and redo steps. The two set commands store a before and an after value, and
 * QUndoStack merges consecutive commands that share a merge key.
 */
#include "gui/commands/ShowCommands.h"

#include <cassert>

namespace gui {

TInsertSlidesCommand::TInsertSlidesCommand(TShowDocument& document, int index,
                                           std::vector<model::TSlideImage> slides,
                                           const QString& text)
    : QUndoCommand(text), Document(document), Index(index) {
    // Ids are assigned once, here, so every later redo puts the slides back under the same ids.
    // Held owns the slides until the first redo hands them to the document.
    for (model::TSlideImage& slide : slides) {
        const TSlideId id = Document.NewSlideId();
        Ids.push_back(id);
        Held.push_back({id, std::make_unique<model::TSlideImage>(std::move(slide))});
    }
}

void TInsertSlidesCommand::redo() {
    Document.InsertSlides(Index, std::move(Held));
    // The moved-from vector is cleared to leave it empty, ready for undo to refill it.
    Held.clear();
}

void TInsertSlidesCommand::undo() {
    // Undo removes Ids.size() slides starting at Index, so the inserted run must still begin at
    // Index when this runs.
    assert(Document.IndexOf(Ids.front()) == Index && "inserted slides moved before undo");
    Held = Document.TakeSlides(Index, int(Ids.size()));
}

TRemoveSlidesCommand::TRemoveSlidesCommand(TShowDocument& document, int first, int count,
                                           const QString& text)
    : QUndoCommand(text), Document(document), First(first), Count(count) {}

void TRemoveSlidesCommand::redo() {
    // The entries are kept with their ids, so undo can reinsert the same records at First.
    Held = Document.TakeSlides(First, Count);
}

void TRemoveSlidesCommand::undo() {
    Document.InsertSlides(First, std::move(Held));
    Held.clear();
}

TMoveSlideCommand::TMoveSlideCommand(TShowDocument& document, int from, int to, const QString& text)
    : QUndoCommand(text), Document(document), From(from), To(to) {}

void TMoveSlideCommand::redo() {
    Document.MoveSlide(From, To);
}

void TMoveSlideCommand::undo() {
    Document.MoveSlide(To, From);
}

TSetSlidesCommand::TSetSlidesCommand(TShowDocument& document, std::vector<TChange> changes,
                                     const QString& text, int mergeKey)
    : QUndoCommand(text), Document(document), Changes(std::move(changes)), MergeKey(mergeKey) {}

void TSetSlidesCommand::redo() {
    for (const TChange& change : Changes)
        Document.SetSlide(change.Id, change.After);
}

void TSetSlidesCommand::undo() {
    // Restoring in reverse order means that when one slide appears in several changes, the Before
    // of its earliest change is applied last and remains.
    for (auto it = Changes.rbegin(); it != Changes.rend(); ++it)
        Document.SetSlide(it->Id, it->Before);
}

bool TSetSlidesCommand::mergeWith(const QUndoCommand* other) {
    // The cast depends on QUndoStack calling mergeWith only when both id() values are equal, so a
    // merge key must not also be used by another command type.
    const auto* next = static_cast<const TSetSlidesCommand*>(other);
    if (next->Changes.size() != Changes.size())
        return false;
    for (size_t i = 0; i < Changes.size(); ++i) {
        if (next->Changes[i].Id != Changes[i].Id)
            return false;
    }
    // The merged command keeps its own Before and takes the newer After. If every slide ends up
    // equal to its Before, for example after typing a letter and then deleting it, setObsolete
    // lets the stack discard the whole step.
    bool backToStart = true;
    for (size_t i = 0; i < Changes.size(); ++i) {
        Changes[i].After = next->Changes[i].After;
        backToStart = backToStart && Changes[i].After == Changes[i].Before;
    }
    setObsolete(backToStart);
    return true;
}

TSetSlideShowCommand::TSetSlideShowCommand(TShowDocument& document, model::TSlideShow before,
                                           model::TSlideShow after, const QString& text,
                                           int mergeKey)
    : QUndoCommand(text), Document(document), Before(std::move(before)), After(std::move(after)),
      MergeKey(mergeKey) {}

void TSetSlideShowCommand::redo() {
    Document.SetSlideShow(After);
}

void TSetSlideShowCommand::undo() {
    Document.SetSlideShow(Before);
}

bool TSetSlideShowCommand::mergeWith(const QUndoCommand* other) {
    After = static_cast<const TSetSlideShowCommand*>(other)->After;
    // No slide check is needed here, because a matching key is enough and the whole show record is
    // replaced.
    setObsolete(After == Before);
    return true;
}

} // namespace gui
