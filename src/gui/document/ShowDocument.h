#pragma once

// The open show: the records, the slide list and the undo stack. Commands on
// the stack are the only writers; views listen to the narrow signals.

#include "model/ShowState.h"
#include "project/ProjectResult.h"

#include <QObject>
#include <QUndoStack>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace gui {

// Names a slide for as long as the document lives, whatever its position.
using TSlideId = uint64_t;

// A slide with its id, as commands take slides out and put them back.
struct TSlideEntry {
    TSlideId Id = 0;
    std::unique_ptr<model::TSlideImage> Slide;
};

class TShowDocument : public QObject {
    Q_OBJECT

public:
    explicit TShowDocument(QObject* parent = nullptr);
    ~TShowDocument() override;

    const model::TShowState& State() const { return ShowState; }
    const model::TSlideShow& SlideShow() const { return ShowState.SlideShow; }
    QUndoStack* UndoStack() { return &Stack; }

    int SlideCount() const { return int(ShowState.Slides.size()); }
    const model::TSlideImage& Slide(int index) const;
    TSlideId SlideIdAt(int index) const;
    // -1 for a slide that is not in the list.
    int IndexOf(TSlideId id) const;
    TSlideId NewSlideId() { return NextId++; }

    const std::string& ProjectFileName() const { return ShowState.ProjectFileName; }
    bool IsModified() const { return ShowState.Modified; }

    // Puts a whole show in place (New, Open): the undo history starts anew
    // and the show counts as unmodified.
    void ResetTo(model::TShowState state);
    // Puts a recovered show in place: like ResetTo, but it counts as modified
    // until it is saved, keeping the project's file name.
    void RecoverTo(model::TShowState state);
    // Writes the project; on success the show counts as saved under fileName.
    project::TProjectResult Save(const std::string& fileName);

    // The mutators; only commands call them.
    void InsertSlides(int index, std::vector<TSlideEntry> slides);
    std::vector<TSlideEntry> TakeSlides(int first, int count);
    void MoveSlide(int from, int to);
    void SetSlide(TSlideId id, const model::TSlideImage& slide);
    void SetSlideShow(const model::TSlideShow& show);

signals:
    void SlidesAboutToBeInserted(int first, int last);
    void SlidesInserted(int first, int last);
    void SlidesAboutToBeRemoved(int first, int last);
    void SlidesRemoved(int first, int last);
    void SlideAboutToBeMoved(int from, int to);
    void SlideMoved(int from, int to);
    // The record of the slide changed; before holds its previous values.
    void SlideChanged(int index, const model::TSlideImage& before);
    void SlideShowChanged(const model::TSlideShow& before);
    void AboutToReset();
    void Reset();
    void ModifiedChanged(bool modified);
    void FileNameChanged(const QString& fileName);

private:
    void SyncModified();
    void MarkSaved(const std::string& fileName);

    model::TShowState ShowState;
    // Parallel to ShowState.Slides.
    std::vector<TSlideId> Ids;
    TSlideId NextId = 1;
    QUndoStack Stack;
};

} // namespace gui
