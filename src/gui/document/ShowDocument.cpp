/*
 * Holds the open show and keeps a list of slide ids beside the slide records, so commands can name
 * a slide whatever its position. Every mutator sends an about-to signal before it touches the
 * lists and a done signal after, the order that Qt item models need for their begin and end calls.
 * Mutators never set the modified flag: it follows the undo stack's clean state through
 * SyncModified, and a save marks the stack clean. ResetTo and RecoverTo replace the whole show and
 * clear the history first.
 */
#include "gui/document/ShowDocument.h"

#include "project/ProjectFile.h"
#include "project/ProjectLock.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <iterator>

namespace gui {

namespace {

// How long a save waits for another program's change of the same project.
constexpr std::chrono::milliseconds SaveLockWait{2000};

} // namespace

TShowDocument::TShowDocument(QObject* parent) : QObject(parent) {
    ShowState.Reset();
    // cleanChanged fires when pushes, undos or redos cross the clean index, so IsModified tracks
    // the history without any mutator touching it.
    connect(&Stack, &QUndoStack::cleanChanged, this, [this] { SyncModified(); });
}

TShowDocument::~TShowDocument() {
    // Commands hold slides; they go before the records they point at.
    Stack.clear();
}

const model::TSlideImage& TShowDocument::Slide(int index) const {
    assert(index >= 0 && index < SlideCount() && "slide index out of range");
    return *ShowState.Slides[size_t(index)];
}

TSlideId TShowDocument::SlideIdAt(int index) const {
    assert(index >= 0 && index < SlideCount() && "slide index out of range");
    return Ids[size_t(index)];
}

int TShowDocument::IndexOf(TSlideId id) const {
    const auto it = std::find(Ids.begin(), Ids.end(), id);
    return it == Ids.end() ? -1 : int(it - Ids.begin());
}

void TShowDocument::ResetTo(model::TShowState state) {
    // AboutToReset goes out while the old slides are still in place, and the stack is cleared
    // before the state is replaced because its commands hold slides of the old show.
    emit AboutToReset();
    Stack.clear();
    ShowState = std::move(state);
    Ids.clear();
    // NextId keeps counting across resets, so no id from the old show can name a slide of the new
    // one.
    for (size_t i = 0; i < ShowState.Slides.size(); ++i)
        Ids.push_back(NewSlideId());
    // Set and signalled here directly, whatever clearing the stack reported, so listeners always
    // learn that the new show starts unmodified.
    ShowState.Modified = false;
    emit Reset();
    emit FileNameChanged(QString::fromStdString(ShowState.ProjectFileName));
    emit ModifiedChanged(false);
}

void TShowDocument::RecoverTo(model::TShowState state) {
    ResetTo(std::move(state));
    // No step leads back to a saved state: only a save makes it clean.
    Stack.resetClean();
}

project::TProjectResult TShowDocument::Save(const std::string& fileName) {
    const std::string previousName = ShowState.ProjectFileName;
    const bool wasModified = ShowState.Modified;
    // A command line changing the file finishes first; the window does not
    // wait long for it.
    project::TProjectResult result = project::TProjectResult::Success();
    // When Take yields no lock it has written the failure into result, and that result is returned
    // as it stands.
    const auto lock = project::TProjectLock::Take(fileName, SaveLockWait, result);
    if (!lock)
        return result;
    result = project::WriteProject(ShowState, fileName);
    if (!result)
        return result;
    // The undo stack's clean state decides these, with their signals.
    ShowState.ProjectFileName = previousName;
    ShowState.Modified = wasModified;
    // MarkSaved compares fileName with the restored name: saving a show opened as a.show under
    // b.show emits FileNameChanged, while saving again as b.show emits none.
    MarkSaved(fileName);
    return result;
}

void TShowDocument::MarkSaved(const std::string& fileName) {
    const bool renamed = fileName != ShowState.ProjectFileName;
    ShowState.ProjectFileName = fileName;
    // The current index becomes the clean one, so undoing past it later makes the show modified
    // again.
    Stack.setClean();
    SyncModified();
    if (renamed)
        emit FileNameChanged(QString::fromStdString(fileName));
}

void TShowDocument::InsertSlides(int index, std::vector<TSlideEntry> slides) {
    assert(index >= 0 && index <= SlideCount() && "insert position out of range");
    if (slides.empty())
        return;
    // last is inclusive: inserting 3 entries at index 2 announces rows 2 to 4.
    const int last = index + int(slides.size()) - 1;
    emit SlidesAboutToBeInserted(index, last);
    auto slideAt = ShowState.Slides.begin() + index;
    auto idAt = Ids.begin() + index;
    for (TSlideEntry& entry : slides) {
        assert(entry.Slide && "an inserted slide must hold a record");
        // insert returns an iterator to the new element that stays valid after the vector grows,
        // and stepping past it keeps the entries in their given order.
        slideAt = ShowState.Slides.insert(slideAt, std::move(entry.Slide)) + 1;
        // The entry's own id is kept, so a slide that undo puts back has the same id as before.
        idAt = Ids.insert(idAt, entry.Id) + 1;
    }
    emit SlidesInserted(index, last);
}

std::vector<TSlideEntry> TShowDocument::TakeSlides(int first, int count) {
    assert(first >= 0 && count >= 0 && first + count <= SlideCount() && "range out of list");
    std::vector<TSlideEntry> taken;
    if (count == 0)
        return taken;
    // Announced while the records are still in the list, before they are moved out.
    emit SlidesAboutToBeRemoved(first, first + count - 1);
    for (int i = first; i < first + count; ++i)
        taken.push_back({Ids[size_t(i)], std::move(ShowState.Slides[size_t(i)])});
    ShowState.Slides.erase(ShowState.Slides.begin() + first,
                           ShowState.Slides.begin() + first + count);
    Ids.erase(Ids.begin() + first, Ids.begin() + first + count);
    emit SlidesRemoved(first, first + count - 1);
    return taken;
}

void TShowDocument::MoveSlide(int from, int to) {
    assert(from >= 0 && from < SlideCount() && to >= 0 && to < SlideCount() && "move out of list");
    if (from == to)
        return;
    emit SlideAboutToBeMoved(from, to);
    auto slide = std::move(ShowState.Slides[size_t(from)]);
    const TSlideId id = Ids[size_t(from)];
    ShowState.Slides.erase(ShowState.Slides.begin() + from);
    Ids.erase(Ids.begin() + from);
    // Erase then insert at to, so to is the slide's final index: moving 0 to 2 turns A, B, C into
    // B, C, A.
    ShowState.Slides.insert(ShowState.Slides.begin() + to, std::move(slide));
    Ids.insert(Ids.begin() + to, id);
    emit SlideMoved(from, to);
}

void TShowDocument::SetSlide(TSlideId id, const model::TSlideImage& slide) {
    // Looked up by id, so a command still finds its slide after slides were moved or inserted
    // before it.
    const int index = IndexOf(id);
    assert(index >= 0 && "a command names a slide the list no longer holds");
    model::TSlideImage& target = *ShowState.Slides[size_t(index)];
    // An equal record emits nothing, so writing the same values back causes no repaint.
    if (target == slide)
        return;
    const model::TSlideImage before = target;
    target = slide;
    emit SlideChanged(index, before);
}

void TShowDocument::SetSlideShow(const model::TSlideShow& show) {
    if (ShowState.SlideShow == show)
        return;
    const model::TSlideShow before = ShowState.SlideShow;
    ShowState.SlideShow = show;
    emit SlideShowChanged(before);
}

void TShowDocument::SyncModified() {
    // ModifiedChanged goes out only when the flag actually flips.
    const bool modified = !Stack.isClean();
    if (modified == ShowState.Modified)
        return;
    ShowState.Modified = modified;
    emit ModifiedChanged(modified);
}

} // namespace gui
