// The transition dialog: the rows and the row it opens on, OK and Cancel and
// what ChooseTransition returns, and the preview movie of each selection.

#include "gui/dialogs/TransitionDialog.h"

#include "GuiTestSupport.h"
#include "player/PlayerMovie.h"
#include "player/PlayerWidget.h"
#include "swf/SWFFile.h"
#include "swf/SWFObject.h"
#include "swf/SWFSource.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using gui::TTransitionDialog;

// Builds run under the sanitizers on a busy machine.
constexpr int BuildWaitMs = 60000;
// The effect id passed to Prepare by the preview test; its frame 0 is checked for the new slide at
// the stage's left edge.
constexpr int SlideFromLeft = 2;

// Each test gets fresh slides: a red 64x48 picture for the slide and a blue one for the previous
// slide, with a 6-frame transition and a 5-frame hold, so the preview has 11 frames and its pixels
// can be told apart by colour.
class TransitionDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        guitest::EnsureApplication();
        const QString folder = guitest::NewFolder("transition");
        Slide.ImageFile = guitest::WritePicture(folder, "red.png", {64, 48}, Qt::red).toStdString();
        Previous.ImageFile =
            guitest::WritePicture(folder, "blue.png", {64, 48}, Qt::blue).toStdString();
        Slide.TransitionFrames = 6;
        Slide.IntervalFrames = 5;
    }

    // Waits until the preview of the selection plays.
    static bool WaitForPreview(TTransitionDialog& dialog) {
        // The spy exists before the check, and the loop checks again after each emission because a
        // PreviewPlaying can belong to an older selection; it returns false when no emission comes
        // within BuildWaitMs.
        QSignalSpy playing(&dialog, &TTransitionDialog::PreviewPlaying);
        while (dialog.PlayingId() != dialog.SelectedId()) {
            if (!playing.wait(BuildWaitMs))
                return false;
        }
        return true;
    }

    model::TSlideShow Show;
    model::TSlideImage Slide;
    model::TSlideImage Previous;
};

TEST_F(TransitionDialogTest, ListsEveryEffectAndSelectsTheRowOfTheId) {
    const struct {
        int32_t Id;
        int Row;
    } cases[] = {{46, 46}, {0, 0}, {1, 1}, {47, 0}, {-1, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Id);
        TTransitionDialog dialog;
        dialog.Prepare(Show, Slide, &Previous, {}, c.Id);
        QComboBox& box = dialog.EffectBox();
        // One row per effect id, 0 through 46, each captioned "id - name".
        ASSERT_EQ(box.count(), 47);
        EXPECT_EQ(box.itemText(1), "1 - Fade");
        EXPECT_EQ(box.itemText(46), "46 - Rotate center");
        EXPECT_EQ(box.maxVisibleItems(), 16);
        EXPECT_EQ(box.currentIndex(), c.Row);
        EXPECT_EQ(dialog.SelectedId(), c.Row);
    }
}

TEST_F(TransitionDialogTest, OkReportsOnlyAnotherRowAndCancelKeepsTheId) {
    // Start is the id handed in, RowsDown the Down presses, Ok picks the button; Changed and After
    // are what ChooseTransition should return and leave in id.
    const struct {
        const char* Name;
        int32_t Start;
        int RowsDown;
        bool Ok;
        bool Changed;
        int32_t After;
    } cases[] = {
        {"Cancel after a change", 5, 2, false, false, 5},
        {"OK on the same row", 5, 0, true, false, 5},
        {"OK on another row", 5, 2, true, true, 7},
        {"OK on an unknown id's row 0", 99, 0, true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        int32_t id = c.Start;
        // Starting from the opposite of the expected result proves ChooseTransition actually
        // assigned changed.
        bool changed = !c.Changed;
        const bool answered = guitest::AnswerDialog<TTransitionDialog>(
            [&] { changed = gui::ChooseTransition(nullptr, Show, Slide, &Previous, {}, id); },
            [&](TTransitionDialog* dialog) {
                EXPECT_EQ(dialog->windowTitle(), "Transition Effect");
                for (int i = 0; i < c.RowsDown; ++i)
                    QTest::keyClick(&dialog->EffectBox(), Qt::Key_Down);
                // ChooseTransition writes the caller's id only once the dialog closes, so Down
                // presses alone leave it at Start.
                EXPECT_EQ(id, c.Start) << "the caller's id waits for the dialog's end";
                QTest::mouseClick(c.Ok ? &dialog->OkButton() : &dialog->CancelButton(),
                                  Qt::LeftButton);
            });
        ASSERT_TRUE(answered);
        // For example, start 5, two Down presses reach row 7, and OK returns true with id 7, while
        // Cancel returns false and keeps 5; id 99 opens on row 0, so OK there counts as a change
        // to 0.
        EXPECT_EQ(changed, c.Changed);
        EXPECT_EQ(id, c.After);
    }
}

TEST_F(TransitionDialogTest, PreviewsTheTransitionAndItsHoldInALoop) {
    for (const bool first : {true, false}) {
        SCOPED_TRACE(first ? "first slide" : "second slide");
        TTransitionDialog dialog;
        dialog.Prepare(Show, Slide, first ? nullptr : &Previous, {}, SlideFromLeft);
        ASSERT_TRUE(WaitForPreview(dialog));
        ASSERT_NE(dialog.SlideBitmap(), nullptr);
        // The slide is stretched to the scroll box client area less PreviewInset in each
        // dimension, so red at (5,5) shows the 64x48 picture covers that larger bitmap.
        const QSize bitmap =
            TTransitionDialog::ScrollBoxClient -
            QSize(TTransitionDialog::PreviewInset, TTransitionDialog::PreviewInset);
        EXPECT_EQ(dialog.SlideBitmap()->size(), bitmap);
        EXPECT_EQ(dialog.SlideBitmap()->pixel(5, 5), qRgb(255, 0, 0)) << "stretched over it";
        // A previous bitmap is built only when a previous slide is passed.
        ASSERT_EQ(dialog.PreviousBitmap() == nullptr, first);
        if (!first) {
            EXPECT_EQ(dialog.PreviousBitmap()->pixel(5, 5), qRgb(0, 0, 255));
        }

        player::TPlayerWidget& player = dialog.Player();
        // With the fixture's values this is 6 + 5 = 11 frames.
        EXPECT_EQ(player.TotalFrames(), Slide.TransitionFrames + Slide.IntervalFrames);
        EXPECT_TRUE(player.Playing());
        const swf::TSWFSource& source = player.Control().Movie()->Source();
        // Every tag after the header is walked; with no DoAction tag nothing in the movie stops
        // it, so it keeps looping.
        swf::TTagCursor cursor(source, source.Header().FirstTagOffset);
        while (const auto tag = cursor.Next())
            EXPECT_NE(swf::TTagCode(tag->Code), swf::TTagCode::DoAction) << "nothing stops it";
        // "Slide from left" starts at the stage's left edge; the rest of the
        // stage shows the previous slide, or nothing before the first slide.
        player.StopPlay();
        player.GotoFrame(0);
        const QImage frame = player.Control().Render();
        const int y = frame.height() / 2;
        EXPECT_EQ(frame.pixel(2, y), qRgb(255, 0, 0));
        // Three pixels in from the right edge the stage shows blue for the second slide and white
        // when there is no previous slide.
        EXPECT_EQ(frame.pixel(frame.width() - 3, y), first ? qRgb(255, 255, 255) : qRgb(0, 0, 255));
        // Entry 1 of the display list is present only when a previous slide exists.
        EXPECT_EQ(player.Control().DisplayList().Find(1) == nullptr, first);
    }
}

TEST_F(TransitionDialogTest, OnlyTheNewestSelectionIsShown) {
    TTransitionDialog dialog;
    dialog.show();
    dialog.Prepare(Show, Slide, &Previous, {}, 0);
    std::vector<int> stale;
    // Any PreviewPlaying whose id is not the current selection at that moment is recorded as
    // stale.
    QObject::connect(&dialog, &TTransitionDialog::PreviewPlaying, [&](int id) {
        if (id != dialog.SelectedId())
            stale.push_back(id);
    });
    // Ten quick Down presses from row 0 start builds that overtake each other; only id 10 may
    // reach the screen.
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(&dialog.EffectBox(), Qt::Key_Down);
    ASSERT_TRUE(WaitForPreview(dialog));
    EXPECT_EQ(dialog.PlayingId(), 10);
    EXPECT_TRUE(stale.empty()) << "an overtaken build is dropped unseen";
}

TEST_F(TransitionDialogTest, APreviewThatCannotBeBuiltSaysWhyAndOkStillWorks) {
    // A 65535-frame hold makes the preview build fail, and the failure text must name that value.
    Slide.IntervalFrames = 65535;
    int32_t id = 1;
    bool changed = false;
    ASSERT_TRUE(guitest::AnswerDialog<TTransitionDialog>(
        [&] { changed = gui::ChooseTransition(nullptr, Show, Slide, nullptr, {}, id); },
        [&](TTransitionDialog* dialog) {
            QSignalSpy failed(dialog, &TTransitionDialog::PreviewFailed);
            // The build may have failed before the spy was created, so it only waits when no
            // failure text is shown yet.
            if (dialog->FailureText().isEmpty()) {
                EXPECT_TRUE(failed.wait(BuildWaitMs));
            }
            EXPECT_TRUE(dialog->FailureText().contains("65535"))
                << dialog->FailureText().toStdString();
            // On failure the player is hidden inside the dialog.
            EXPECT_FALSE(dialog->Player().isVisibleTo(dialog));
            QTest::keyClick(&dialog->EffectBox(), Qt::Key_Down);
            // One Down press moves from id 1 to 2, and OK still reports the change.
            QTest::mouseClick(&dialog->OkButton(), Qt::LeftButton);
        }));
    EXPECT_TRUE(changed);
    EXPECT_EQ(id, 2);
}

TEST_F(TransitionDialogTest, EveryControlHasItsNameAndCaption) {
    TTransitionDialog dialog;
    dialog.Prepare(Show, Slide, nullptr, {}, 1);
    dialog.show();
    const struct {
        const char* Name;
        const char* Text;
    } controls[] = {{"Label1", "Transition Effect:"},
                    {"ComboBox1", nullptr},
                    {"ScrollBox1", nullptr},
                    {"Player", nullptr},
                    {"Button1", "&OK"},
                    {"Button2", "&Cancel"}};
    // Each control is found by object name and must carry the same accessible name; captions are
    // compared only for labels and buttons.
    for (const auto& c : controls) {
        SCOPED_TRACE(c.Name);
        auto* widget = dialog.findChild<QWidget*>(c.Name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->accessibleName(), c.Name);
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            EXPECT_EQ(label->text(), c.Text);
        }
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            EXPECT_EQ(button->text(), c.Text);
        }
    }
    // Enter in the dialog presses OK.
    EXPECT_TRUE(dialog.OkButton().isDefault());
    // The preview sits inside the scroll box, PreviewInset smaller each way.
    auto* box = dialog.findChild<QScrollArea*>("ScrollBox1");
    EXPECT_TRUE(box->isAncestorOf(&dialog.Player()));
    EXPECT_EQ(box->viewport()->size(), TTransitionDialog::ScrollBoxClient);
    // The player sits 5 pixels in from the viewport's top-left and is 10 pixels smaller in each
    // dimension, leaving a 5-pixel margin on every side.
    EXPECT_EQ(dialog.Player().geometry(),
              QRect(QPoint(5, 5), TTransitionDialog::ScrollBoxClient - QSize(10, 10)));
}

} // namespace
