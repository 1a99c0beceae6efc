#pragma once

// The undoable changes of the show. Each holds what it needs to go both ways
// and calls the document's mutators only.

#include "gui/document/ShowDocument.h"

#include <QUndoCommand>
#include <utility>
#include <vector>

namespace gui {

// New slides at a position of the list.
class TInsertSlidesCommand : public QUndoCommand {
public:
    TInsertSlidesCommand(TShowDocument& document, int index, std::vector<model::TSlideImage> slides,
                         const QString& text);
    void redo() override;
    void undo() override;

    const std::vector<TSlideId>& SlideIds() const { return Ids; }

private:
    TShowDocument& Document;
    int Index;
    std::vector<TSlideId> Ids;
    // The records while they are out of the list.
    std::vector<TSlideEntry> Held;
};

// A run of slides taken out of the list (Delete slide, Clear).
class TRemoveSlidesCommand : public QUndoCommand {
public:
    TRemoveSlidesCommand(TShowDocument& document, int first, int count, const QString& text);
    void redo() override;
    void undo() override;

private:
    TShowDocument& Document;
    int First;
    int Count;
    std::vector<TSlideEntry> Held;
};

class TMoveSlideCommand : public QUndoCommand {
public:
    TMoveSlideCommand(TShowDocument& document, int from, int to, const QString& text);
    void redo() override;
    void undo() override;

private:
    TShowDocument& Document;
    int From;
    int To;
};

// New values for some slides' records. Commands of the same merge key on the
// same slides fold into one step, as typing into one cell does.
class TSetSlidesCommand : public QUndoCommand {
public:
    struct TChange {
        TSlideId Id = 0;
        model::TSlideImage Before;
        model::TSlideImage After;
    };
    static constexpr int NoMerge = -1;

    TSetSlidesCommand(TShowDocument& document, std::vector<TChange> changes, const QString& text,
                      int mergeKey = NoMerge);
    void redo() override;
    void undo() override;
    int id() const override { return MergeKey; }
    bool mergeWith(const QUndoCommand* other) override;

private:
    TShowDocument& Document;
    std::vector<TChange> Changes;
    int MergeKey;
};

// New values for the show record.
class TSetSlideShowCommand : public QUndoCommand {
public:
    static constexpr int NoMerge = -1;

    TSetSlideShowCommand(TShowDocument& document, model::TSlideShow before, model::TSlideShow after,
                         const QString& text, int mergeKey = NoMerge);
    void redo() override;
    void undo() override;
    int id() const override { return MergeKey; }
    bool mergeWith(const QUndoCommand* other) override;

private:
    TShowDocument& Document;
    model::TSlideShow Before;
    model::TSlideShow After;
    int MergeKey;
};

} // namespace gui
