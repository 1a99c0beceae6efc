// The show document and its commands, without widgets: every step undoes to
// the records it started from, the modified state follows the undo stack,
// and the slide list model stays consistent through every kind of change.

#include "GuiTestSupport.h"
#include "gui/commands/ShowCommands.h"
#include "gui/document/ShowDocument.h"
#include "gui/document/SlideOperations.h"
#include "gui/models/SlideListModel.h"
#include "gui/widgets/ThumbnailCache.h"

#include <QAbstractItemModelTester>
#include <QMimeData>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace {

using gui::TShowDocument;

// The slides' picture names in list order.
std::vector<std::string> Files(const TShowDocument& document) {
    std::vector<std::string> files;
    for (int i = 0; i < document.SlideCount(); ++i)
        files.push_back(document.Slide(i).ImageFile);
    return files;
}

// Holds the show settings and every slide record in list order. The defaulted == compares both.
struct TSnapshot {
    model::TSlideShow Show;
    std::vector<model::TSlideImage> Slides;
    bool operator==(const TSnapshot&) const = default;
};

TSnapshot Snapshot(const TShowDocument& document) {
    TSnapshot snapshot{document.SlideShow(), {}};
    for (int i = 0; i < document.SlideCount(); ++i)
        snapshot.Slides.push_back(document.Slide(i));
    return snapshot;
}

class DocumentTest : public ::testing::Test {
protected:
    // Every test starts from slides a to e. Clearing the undo stack makes them the baseline, so no
    // undo can remove them.
    void SetUp() override {
        guitest::EnsureApplication();
        ASSERT_TRUE(gui::AddSlides(Document, {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}));
        // The five slides are the starting point, not a step.
        Document.UndoStack()->clear();
    }

    TShowDocument Document;
};

// Each step must change the snapshot and mark the document modified. Undo must restore the exact
// records and the unmodified state, and redo the exact changed records. The last undo resets the
// document, so every step starts from the five slides.
TEST_F(DocumentTest, EveryKindOfStepUndoesAndRedoesToTheSameRecords) {
    const struct {
        const char* Name;
        std::function<bool(TShowDocument&)> Step;
    } steps[] = {
        {"add",
         [](TShowDocument& d) {
             return gui::AddSlides(d, {"x.png", "y.png"});
         }},
        {"delete", [](TShowDocument& d) { return gui::DeleteSlide(d, 2); }},
        {"clear", [](TShowDocument& d) { return gui::ClearSlides(d); }},
        {"move", [](TShowDocument& d) { return gui::MoveSlide(d, 4, 1); }},
        {"random effects", [](TShowDocument& d) { return gui::SetRandomEffects(d, 7); }},
        {"back image", [](TShowDocument& d) { return gui::SetBackImage(d, "/b/sky.png", false); }},
        {"frame image", [](TShowDocument& d) { return gui::SetFrameImage(d, "/f/wood.png"); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Name);
        const TSnapshot before = Snapshot(Document);
        ASSERT_TRUE(step.Step(Document));
        const TSnapshot after = Snapshot(Document);
        EXPECT_NE(after, before);
        EXPECT_TRUE(Document.IsModified());
        Document.UndoStack()->undo();
        EXPECT_EQ(Snapshot(Document), before);
        EXPECT_FALSE(Document.IsModified());
        Document.UndoStack()->redo();
        EXPECT_EQ(Snapshot(Document), after);
        Document.UndoStack()->undo();
    }
}

// Out-of-range, same-place, empty and repeated requests return false and push nothing. Only the
// first SetFrameImage counts, which leaves one command.
TEST_F(DocumentTest, StepsThatChangeNothingPushNothing) {
    EXPECT_FALSE(gui::MoveSlide(Document, 0, -1));
    EXPECT_FALSE(gui::MoveSlide(Document, 4, 5));
    EXPECT_FALSE(gui::MoveSlide(Document, 2, 2));
    EXPECT_FALSE(gui::DeleteSlide(Document, -1));
    EXPECT_FALSE(gui::AddSlides(Document, {}));
    ASSERT_TRUE(gui::SetFrameImage(Document, "/f/wood.png"));
    EXPECT_FALSE(gui::SetFrameImage(Document, "/f/wood.png"));
    EXPECT_EQ(Document.UndoStack()->count(), 1);

    TShowDocument empty;
    // An empty document has nothing to clear or to give effects to, so it stays unmodified.
    EXPECT_FALSE(gui::ClearSlides(empty));
    EXPECT_FALSE(gui::SetRandomEffects(empty, 1));
    EXPECT_FALSE(empty.IsModified());
}

TEST_F(DocumentTest, MovesFollowTheListRule) {
    // MoveSlide(from, to) takes the slide out and puts it at index to: moving 2 to 0 gives c a b d
    // e, and then moving 0 to 4 sends c to the end.
    ASSERT_TRUE(gui::MoveSlide(Document, 2, 0));
    EXPECT_EQ(Files(Document),
              (std::vector<std::string>{"c.jpg", "a.jpg", "b.jpg", "d.jpg", "e.jpg"}));
    ASSERT_TRUE(gui::MoveSlide(Document, 0, 4));
    EXPECT_EQ(Files(Document),
              (std::vector<std::string>{"a.jpg", "b.jpg", "d.jpg", "e.jpg", "c.jpg"}));
}

// Each seed is one undo step, so 200 seeds give 200 commands. Across all seeds and the five
// slides, the effects seen cover 47 distinct values, including 0.
TEST_F(DocumentTest, RandomEffectsAreOneStepAndReachTheWholeTable) {
    std::set<int32_t> seen;
    for (uint32_t seed = 0; seed < 200; ++seed) {
        ASSERT_TRUE(gui::SetRandomEffects(Document, seed));
        for (int i = 0; i < Document.SlideCount(); ++i)
            seen.insert(Document.Slide(i).TransitionEffect);
    }
    EXPECT_EQ(Document.UndoStack()->count(), 200);
    EXPECT_TRUE(seen.count(0)) << "\"None\" is one of the choices";
    EXPECT_EQ(seen.size(), 47u);
}

TEST_F(DocumentTest, ValueStepsMergeOnlyForTheSameSlides) {
    // Pushes one command that sets the title of the given rows. Each change holds the slide's id
    // plus its record before and after.
    const auto setTitle = [this](std::vector<int> rows, const std::string& text) {
        std::vector<gui::TSetSlidesCommand::TChange> changes;
        for (int row : rows) {
            gui::TSetSlidesCommand::TChange change{Document.SlideIdAt(row), Document.Slide(row),
                                                   Document.Slide(row)};
            change.After.TitleText = text;
            changes.push_back(change);
        }
        Document.UndoStack()->push(
            new gui::TSetSlidesCommand(Document, std::move(changes), "Title", 1));
    };
    // Three edits of the same slide merge into one command, while a different slide starts a new
    // one.
    setTitle({0}, "H");
    setTitle({0}, "He");
    setTitle({0}, "Hey");
    EXPECT_EQ(Document.UndoStack()->count(), 1) << "typing into one cell is one step";
    setTitle({1}, "Other");
    EXPECT_EQ(Document.UndoStack()->count(), 2) << "another slide is another step";
    Document.UndoStack()->undo();
    Document.UndoStack()->undo();
    EXPECT_EQ(Document.Slide(0).TitleText, "");
    EXPECT_FALSE(Document.IsModified());

    // Editing slide 2's title to "x" and back to "" merges into a command that changes nothing,
    // and the stack ends empty.
    setTitle({2}, "x");
    setTitle({2}, "");
    EXPECT_EQ(Document.UndoStack()->count(), 0) << "typing back to the start leaves no step";
}

TEST_F(DocumentTest, ModifiedFollowsSavesAndUndo) {
    QTemporaryDir folder;
    const std::string file = folder.filePath("show.pvs").toStdString();
    ASSERT_TRUE(gui::MoveSlide(Document, 0, 1));
    EXPECT_TRUE(Document.IsModified());
    // Saving marks the current undo index as clean. Undo moves away from it, which counts as
    // modified, and redo returns to it.
    ASSERT_TRUE(Document.Save(file).Ok);
    EXPECT_FALSE(Document.IsModified());
    EXPECT_EQ(Document.ProjectFileName(), file);
    Document.UndoStack()->undo();
    EXPECT_TRUE(Document.IsModified()) << "undoing past the save changes the show again";
    Document.UndoStack()->redo();
    EXPECT_FALSE(Document.IsModified());

    // A save into a missing folder fails and keeps the earlier file name.
    const project::TProjectResult failed =
        Document.Save(folder.filePath("no/such/dir/x.pvs").toStdString());
    EXPECT_FALSE(failed.Ok);
    EXPECT_EQ(Document.ProjectFileName(), file) << "a failed save keeps the name";
}

TEST_F(DocumentTest, ListModelStaysConsistentThroughEveryChange) {
    gui::TThumbnailCache cache;
    gui::TSlideListModel model(Document, cache);
    // In fatal mode the tester aborts on any inconsistency in the model's signals during the
    // changes below, including undo, clear and ResetTo.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    gui::AddSlides(Document, {"f.png"});
    gui::MoveSlide(Document, 5, 0);
    gui::MoveSlide(Document, 0, 5);
    gui::MoveSlide(Document, 1, 3);
    gui::DeleteSlide(Document, 2);
    gui::SetRandomEffects(Document, 3);
    while (Document.UndoStack()->canUndo())
        Document.UndoStack()->undo();
    EXPECT_EQ(Files(Document),
              (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}));
    gui::ClearSlides(Document);
    EXPECT_EQ(model.rowCount(), 0);
    model::TShowState fresh;
    fresh.NewSlide().ImageFile = "z.png";
    // ResetTo replaces the whole state, and the model follows with its single row.
    Document.ResetTo(std::move(fresh));
    EXPECT_EQ(model.rowCount(), 1);
    // Lets the thumbnail cache finish pending work before it goes out of scope.
    cache.WaitForIdle();
}

TEST_F(DocumentTest, DraggingASlideOntoAnEntryTakesThatEntrysPlace) {
    gui::TThumbnailCache cache;
    gui::TSlideListModel model(Document, cache);
    // Drags one row through mimeData and drops it onto another row's index, with row -1 so the
    // drop targets the item itself. The dragged slide takes the target's place: 2 onto 0 gives c a
    // b d e, and 2 onto 4 gives a b d e c.
    const auto drop = [&model](int from, int onto) {
        std::unique_ptr<QMimeData> data(model.mimeData({model.index(from)}));
        model.dropMimeData(data.get(), Qt::MoveAction, -1, 0, model.index(onto));
    };
    drop(2, 0);
    EXPECT_EQ(Files(Document),
              (std::vector<std::string>{"c.jpg", "a.jpg", "b.jpg", "d.jpg", "e.jpg"}));
    Document.UndoStack()->undo();
    drop(2, 4);
    EXPECT_EQ(Files(Document),
              (std::vector<std::string>{"a.jpg", "b.jpg", "d.jpg", "e.jpg", "c.jpg"}));
    Document.UndoStack()->undo();
    drop(2, 2);
    // Dropping a slide on itself pushes no command, so the stack index stays 0.
    EXPECT_EQ(Document.UndoStack()->index(), 0) << "a slide dropped on itself stays";
    EXPECT_FALSE(Document.IsModified());
    cache.WaitForIdle();
}

} // namespace
