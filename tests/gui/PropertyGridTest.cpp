// The two property grids in the window: typing into number, text and choice
// cells through their real editors, the dialog rows, "Apply the property to
// all slides", what each change redraws, and undo.

#include "gui/widgets/PropertyGrid.h"

#include "GuiTestSupport.h"
#include "generator/TransitionEffects.h"
#include "gui/MainWindow.h"
#include "gui/commands/ShowCommands.h"
#include "gui/document/SlideOperations.h"
#include "gui/models/PropertyModel.h"
#include "gui/widgets/DesignView.h"
#include "gui/widgets/SlideListView.h"
#include "gui/widgets/ThumbnailCache.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QUndoStack>
#include <gtest/gtest.h>

namespace {

using gui::TPropertyGrid;
using gui::TPropertyModel;

// Searches the model's rows one by one for the row whose key equals key. On a miss it records a
// non-fatal failure and returns -1, so the test goes on and its later expectations show what the
// missing row caused.
int RowOf(TPropertyGrid& grid, const QString& key) {
    for (int row = 0; row < grid.PropertyModel()->rowCount(); ++row) {
        if (grid.PropertyModel()->Key(row) == key)
            return row;
    }
    ADD_FAILURE() << "no row " << key.toStdString();
    return -1;
}

// Reads the value column's display text, the text the grid shows. For a choice row this is the
// choice's name, and for a colour row the tests expect a name such as "Red".
QString Cell(TPropertyGrid& grid, const QString& key) {
    return grid.PropertyModel()
        ->index(RowOf(grid, key), TPropertyModel::ValueColumn)
        .data()
        .toString();
}

// Opens the row's editor, as a click on its value cell does.
QWidget* Edit(TPropertyGrid& grid, const QString& key) {
    // The index is taken in the value column because that is where a row's editor opens; the name
    // column only shows the key.
    const QModelIndex index =
        grid.PropertyModel()->index(RowOf(grid, key), TPropertyModel::ValueColumn);
    // The row is made current before edit(), so the grid's current row is the edited one, as after
    // a real click.
    grid.setCurrentIndex(index);
    grid.edit(index);
    // indexWidget() returns the editor that edit() placed on the cell, or null if none opened;
    // callers cast it and assert on the result.
    return grid.indexWidget(index);
}

// Types into a number or text cell and leaves it, as moving to the slide
// list does before every command.
void Type(gui::TMainWindow& window, TPropertyGrid& grid, const QString& key, const QString& text) {
    // The cast gives null when the row opened a drop-down or no editor at all. The assertion then
    // names the key and returns from this helper only, not from the calling test.
    auto* line = qobject_cast<QLineEdit*>(Edit(grid, key));
    ASSERT_NE(line, nullptr) << key.toStdString();
    line->setFocus();
    // Selecting all first makes the typed keys replace the whole value. Typing "80" over "30"
    // gives "80", not "3080".
    line->selectAll();
    QTest::keyClicks(line, text);
    // Moving focus to the slide list ends the edit, which is what commits a number cell. The
    // events are then processed so the commit has run before the caller reads the document.
    window.SlideList().setFocus();
    QApplication::processEvents();
}

// Picks the drop-down item named so.
void Choose(gui::TMainWindow& window, TPropertyGrid& grid, const QString& key,
            const QString& item) {
    // A null cast means the row's editor is not a drop-down, for example a number cell.
    auto* box = qobject_cast<QComboBox*>(Edit(grid, key));
    ASSERT_NE(box, nullptr) << key.toStdString();
    // findText() matches the item's exact text, so a misspelt choice fails the assertion rather
    // than picking another item.
    const int at = box->findText(item);
    ASSERT_GE(at, 0) << item.toStdString();
    box->setCurrentIndex(at);
    // setCurrentIndex() does not emit activated(), which Qt emits only for user interaction, so it
    // is emitted by hand to reach whatever the grid connects to it.
    emit box->activated(at);
    window.SlideList().setFocus();
}

// Each test starts with three 120x80 pictures added as slides, the window shown and active, an
// empty undo stack and slide 0 selected.
class PropertyGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        guitest::EnsureApplication();
        Pictures = guitest::NewFolder("grid");
        for (const char* name : {"a.png", "b.png", "c.png"})
            guitest::WritePicture(Pictures, name, {120, 80}, Qt::darkGreen);
        Window = std::make_unique<gui::TMainWindow>(&Dialogs);
        Window->resize(1200, 800);
        Window->show();
        // Focus moves, which commit a cell, happen in the active window only.
        QApplication::setActiveWindow(Window.get());
        Dialogs.PictureFiles.push_back({Picture("a.png"), Picture("b.png"), Picture("c.png")});
        Window->Action("AddSlideItem")->trigger();
        // Clearing the undo stack makes step counts start at zero. It also keeps the adding of the
        // slides out of reach of "undo until nothing is left", so such loops end with three slides
        // still present.
        Window->Document().UndoStack()->clear();
        // Selecting row 0 fills the slide grid with slide 0's values; Slide(0) in the tests reads
        // the same slide.
        Window->SlideList().SelectRow(0);
    }

    void TearDown() override {
        // Thumbnail decoding is waited for before the document is emptied, so no decode is left
        // running over slides that are gone.
        Window->Thumbnails().WaitForIdle();
        Window->Document().ResetTo(model::TShowState{});
    }

    QString Picture(const char* name) const { return QDir(Pictures).filePath(name); }
    // true picks the slide grid and false the show grid, matching the SlideGrid and OnSlide flags
    // in the case tables.
    TPropertyGrid& Grid(bool slide) { return slide ? Window->SlideGrid() : Window->ShowGrid(); }
    const model::TSlideImage& Slide(int i) { return Window->Document().Slide(i); }
    const model::TSlideShow& Show() { return Window->Document().SlideShow(); }

    // The member hides the free Type(), so the call names it with a leading :: and passes this
    // fixture's window.
    void Type(TPropertyGrid& grid, const QString& key, const QString& text) {
        ::Type(*Window, grid, key, text);
    }

    QString Pictures;
    guitest::TScriptedDialogs Dialogs;
    std::unique_ptr<gui::TMainWindow> Window;
};

// Each case types into a number cell, then checks the text the cell shows and whether exactly one
// undo step was added. For example, 2000 frames a second shows 80 with one step, and 150% shows
// 100. -3 for NavRound shows 0 and adds no step, so 0 was already the value. "abc" reverts to 1.
// Typing 1 over 1 adds nothing. "+640" is read as 640.
TEST_F(PropertyGridTest, NumberCellsCommitClampedOnLeavingAndRevertNonNumbers) {
    const struct {
        bool SlideGrid;
        const char* Key;
        const char* Typed;
        const char* Shown;
        bool Changes;
    } cases[] = {
        {false, "FramePerSecond", "2000", "80", true}, {true, "TitleAlpha (%)", "150", "100", true},
        {false, "NavRound", "-3", "0", false},         {true, "IntervalFrames", "0", "1", true},
        {true, "IntervalFrames", "abc", "1", false},   {true, "IntervalFrames", "1", "1", false},
        {false, "MovieWidth", "+640", "640", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key + std::string(" ") + c.Typed);
        TPropertyGrid& grid = Grid(c.SlideGrid);
        // The step count is read before each case, so the cases are independent of one another's
        // steps.
        const int steps = Window->Document().UndoStack()->count();
        Type(grid, c.Key, c.Typed);
        EXPECT_EQ(Cell(grid, c.Key).toStdString(), c.Shown);
        EXPECT_EQ(Window->Document().UndoStack()->count(), steps + (c.Changes ? 1 : 0));
    }
    // These expectations read the document, not the cells, so the clamped values are the stored
    // ones.
    EXPECT_EQ(Show().FramePerSecond, 80);
    EXPECT_EQ(Slide(0).TitleAlpha, 100);
    EXPECT_EQ(Slide(0).IntervalFrames, 1);
    EXPECT_EQ(Show().MovieWidth, 640);
    // The design view's picture width follows MovieWidth right after the commit.
    EXPECT_EQ(Window->DesignView().Picture().width(), 640) << "the stage follows MovieWidth";

    // Undoing every step returns the show to its default values and IntervalFrames to 30. The
    // document then counts as unmodified, since the stack was cleared in SetUp.
    while (Window->Document().UndoStack()->canUndo())
        Window->Action("UndoItem")->trigger();
    EXPECT_EQ(Show(), model::TSlideShow{});
    EXPECT_EQ(Slide(0).IntervalFrames, 30);
    EXPECT_FALSE(Window->Document().IsModified());
    // Events are processed before the width is read, so any redraw queued by the undo has run.
    QApplication::processEvents();
    EXPECT_EQ(Window->DesignView().Picture().width(), 480);
}

TEST_F(PropertyGridTest, TextIsTakenOverWhileTypingAsOneStep) {
    // The comma expression redraws first and then copies the picture, so before is a freshly drawn
    // stage with no title.
    const QImage before = (Window->RedrawDesignView(), Window->DesignView().Picture());
    auto* line = qobject_cast<QLineEdit*>(Edit(Window->SlideGrid(), "TitleText"));
    ASSERT_NE(line, nullptr);
    line->setFocus();
    // Each keystroke reaches the document while the editor is still open; the expectation after
    // "Hel" proves the slide changed before the cell was left.
    QTest::keyClicks(line, "Hel");
    EXPECT_EQ(Slide(0).TitleText, "Hel") << "taken over before the cell is left";
    QTest::keyClicks(line, "lo");
    Window->SlideList().setFocus();
    EXPECT_EQ(Slide(0).TitleText, "Hello");
    // Five keystrokes across two bursts still make a single undo step.
    EXPECT_EQ(Window->Document().UndoStack()->count(), 1);
    Window->RedrawDesignView();
    EXPECT_NE(Window->DesignView().Picture(), before) << "the title shows in the design view";
    // One undo empties the title, and the redrawn stage equals the picture from before.
    Window->Action("UndoItem")->trigger();
    EXPECT_EQ(Slide(0).TitleText, "");
    Window->RedrawDesignView();
    EXPECT_EQ(Window->DesignView().Picture(), before);
}

// Esc leaves a cell as it was: a text taken over while typing is given back
// and leaves no step; a number is not taken.
TEST_F(PropertyGridTest, EscapeGivesTheCellItsValueBack) {
    // A title is committed first, so Esc has a non-empty value to give back.
    Type(Window->SlideGrid(), "TitleText", "Beach");
    const int steps = Window->Document().UndoStack()->count();
    const struct {
        const char* Key;
        const char* Typed;
    } cases[] = {{"TitleText", "X"}, {"IntervalFrames", "7"}};
    // Both cases check both fields. The text case is taken over while typing and must be restored;
    // the number case must never be taken. The step count stays put in each.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key);
        auto* line = qobject_cast<QLineEdit*>(Edit(Window->SlideGrid(), c.Key));
        ASSERT_NE(line, nullptr);
        line->setFocus();
        line->selectAll();
        QTest::keyClicks(line, c.Typed);
        QTest::keyClick(line, Qt::Key_Escape);
        EXPECT_EQ(Slide(0).TitleText, "Beach");
        EXPECT_EQ(Slide(0).IntervalFrames, model::TSlideImage{}.IntervalFrames);
        EXPECT_EQ(Window->Document().UndoStack()->count(), steps);
        // No redo step shows that the given-back text was not pushed and then undone as a step.
        EXPECT_FALSE(Window->Document().UndoStack()->canRedo());
    }
}

// Every key shows whole after its group mark, in rows a line of text high.
TEST_F(PropertyGridTest, KeysShowWholeInRowsOfText) {
    // Both grids are checked, since each has its own model and font metrics.
    for (TPropertyGrid* grid : {&Window->SlideGrid(), &Window->ShowGrid()}) {
        TPropertyModel& model = *grid->PropertyModel();
        const QFontMetrics metrics = grid->fontMetrics();
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex key = model.index(row, TPropertyModel::NameColumn);
            SCOPED_TRACE(key.data().toString().toStdString());
            // The name column must hold the indent before a key plus the key's full advance width,
            // so no key is cut off.
            EXPECT_GE(grid->columnWidth(TPropertyModel::NameColumn),
                      TPropertyGrid::KeyIndent + metrics.horizontalAdvance(key.data().toString()));
            // Rows are strictly taller than one line of the grid's font.
            EXPECT_GT(grid->visualRect(key).height(), metrics.height());
        }
    }
}

// Each case picks a named item through the row's real drop-down and expects the cell to show that
// same name back.
TEST_F(PropertyGridTest, ChoicesTakeTheirNames) {
    const struct {
        bool SlideGrid;
        const char* Key;
        const char* Choice;
    } cases[] = {
        {true, "ImageStyle", "FitSize"},        {true, "TitleAlign", "Right"},
        {true, "FootLayout", "Center"},         {true, "Sound", "True"},
        {true, "LinkTarget", "_blank"},         {false, "AutoPlay", "False"},
        {false, "BorderStyle", "Line"},         {false, "BackStyle", "ImageTiled"},
        {false, "NavigatorStyle", "All"},       {false, "NavigatorButtons", "PlayPause"},
        {false, "NavigatorAlign", "TopCenter"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key);
        TPropertyGrid& grid = Grid(c.SlideGrid);
        auto* box = qobject_cast<QComboBox*>(Edit(grid, c.Key));
        ASSERT_NE(box, nullptr);
        // The drop-down shows at most MaxDropDownRows items at once, however many choices the row
        // has.
        EXPECT_LE(box->maxVisibleItems(), TPropertyGrid::MaxDropDownRows);
        const int item = box->findText(c.Choice);
        ASSERT_GE(item, 0);
        box->setCurrentIndex(item);
        emit box->activated(item);
        EXPECT_EQ(Cell(grid, c.Key).toStdString(), c.Choice);
    }
    // The document holds the enum values behind the chosen names, not just the text.
    EXPECT_EQ(Slide(0).TitleAlign, model::TTextAlign::Right);
    EXPECT_EQ(Show().NavigatorStyle, model::TNavigatorStyle::All);
    EXPECT_FALSE(Show().AutoPlay);
}

TEST_F(PropertyGridTest, NavigatorRowsRedrawItsPictures) {
    // Drawn once the navigator's thumbnails have been decoded.
    const auto picture = [this] {
        Window->RedrawDesignView();
        Window->Thumbnails().WaitForIdle();
        Window->RedrawDesignView();
        return Window->DesignView().Picture();
    };
    const QImage without = picture();
    TPropertyGrid& show = Window->ShowGrid();
    auto* box = qobject_cast<QComboBox*>(Edit(show, "NavigatorStyle"));
    ASSERT_NE(box, nullptr);
    box->setCurrentIndex(box->findText("All"));
    // activated() is emitted by hand, as in Choose(), since setCurrentIndex() does not emit it.
    emit box->activated(box->currentIndex());
    const QImage with = picture();
    EXPECT_NE(with, without) << "the navigator shows";
    // A new NavWidth must change the drawn navigator, not only the stored number.
    Type(show, "NavWidth", "40");
    EXPECT_NE(picture(), with) << "its items are drawn anew at their new size";
    // Two undos take back the width and then the style, each returning the matching earlier
    // picture.
    Window->Action("UndoItem")->trigger();
    EXPECT_EQ(picture(), with);
    Window->Action("UndoItem")->trigger();
    EXPECT_EQ(picture(), without);
}

TEST_F(PropertyGridTest, DialogRowsTakeOnlyAConfirmedDifferentValue) {
    TPropertyGrid& slide = Window->SlideGrid();
    TPropertyGrid& show = Window->ShowGrid();
    const int row = RowOf(slide, "ImageFile");

    // An empty entry in FileToOpen stands for a cancelled file dialog.
    Dialogs.FileToOpen.push_back({});
    slide.OpenRowEditor(row);
    // Slide 0 already holds a.png, so confirming that same file adds no step.
    Dialogs.FileToOpen.push_back(Picture("a.png"));
    slide.OpenRowEditor(row);
    EXPECT_EQ(Window->Document().UndoStack()->count(), 0)
        << "cancel and the same file change nothing";
    Dialogs.FileToOpen.push_back(Picture("c.png"));
    slide.OpenRowEditor(row);
    EXPECT_EQ(Slide(0).ImageFile, Picture("c.png").toStdString());
    // LastFilter records the filter of the most recent file dialog, so each row is checked for the
    // filter it asks for.
    EXPECT_TRUE(Dialogs.LastFilter.startsWith("All pictures"));

    // These dialogs are cancelled; only the filters each row asks with are checked.
    Dialogs.FileToOpen.push_back({});
    show.OpenRowEditor(RowOf(show, "FrameImageFile"));
    EXPECT_TRUE(Dialogs.LastFilter.startsWith("All (*.png;*.gif;*.bmp)"));
    Dialogs.FileToOpen.push_back({});
    slide.OpenRowEditor(RowOf(slide, "SoundFile"));
    EXPECT_TRUE(Dialogs.LastFilter.startsWith("All supported files (*.mp3;*.wav)"));

    // The queued colours are used in order: the first BackColor dialog is cancelled and the second
    // confirms a colour.
    Dialogs.Colors.push_back(std::nullopt);
    Dialogs.Colors.push_back(model::TColor(0x0000FF));
    show.OpenRowEditor(RowOf(show, "BackColor"));
    show.OpenRowEditor(RowOf(show, "BackColor"));
    EXPECT_EQ(Show().BackColor, 0x0000FFu);
    // The cell shows a colour's name rather than its number.
    EXPECT_EQ(Cell(show, "BackColor"), "Red");

    model::TFontValue font{"DejaVu Serif", 0xFFFFFF, 20, model::FontStyleItalic, 0};
    Dialogs.Fonts.push_back(font);
    slide.OpenRowEditor(RowOf(slide, "TitleFont"));
    EXPECT_EQ(Slide(0).TitleFont, font);
    EXPECT_EQ(Cell(slide, "TitleFont"), "DejaVu Serif");
    EXPECT_EQ(Cell(slide, "TitleFontColor"), "White") << "the colour row shows the font's colour";

    // Enter on a dialog row opens its editor.
    Dialogs.Colors.push_back(model::TColor(0x00FF00));
    // Column 1 is the value column, so the current cell is the dialog row's value.
    slide.setCurrentIndex(slide.PropertyModel()->index(RowOf(slide, "FootFontColor"), 1));
    slide.setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(Slide(0).FootFont.Color, 0x00FF00u);

    // The transition row opens the transition dialog for the selected slide
    // (entering over the one before it); a confirmed change is one step.
    Window->SlideList().SelectRow(1);
    const int effect = RowOf(slide, "TransitionEffect");
    const int steps = Window->Document().UndoStack()->count();
    // The first transition dialog is cancelled. The second confirms the default effect, which
    // slide 1 already has, so neither adds a step.
    Dialogs.Transitions.push_back(std::nullopt);
    slide.OpenRowEditor(effect);
    Dialogs.Transitions.push_back(model::DefaultTransitionEffect);
    slide.OpenRowEditor(effect);
    EXPECT_EQ(Window->Document().UndoStack()->count(), steps);
    // Through the cell's ellipsis button, whose editor then shows the new value.
    QWidget* editor = Edit(slide, "TransitionEffect");
    ASSERT_NE(editor, nullptr);
    Dialogs.Transitions.push_back(46);
    // The ellipsis button inside the opened editor runs the same dialog as OpenRowEditor().
    editor->findChild<QToolButton*>("EllipsisButton")->click();
    // TransitionSlides records the slide index passed to each transition dialog: three opens, all
    // for slide 1.
    EXPECT_EQ(Dialogs.TransitionSlides, (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(Slide(1).TransitionEffect, 46);
    EXPECT_EQ(Cell(slide, "TransitionEffect"), "46 - Rotate center");
    // The open editor's label is updated in place after the dialog, not only the model's cell.
    EXPECT_EQ(editor->findChild<QLabel*>()->text(), "46 - Rotate center");
    EXPECT_EQ(Window->Document().UndoStack()->count(), steps + 1);
    Window->Action("UndoItem")->trigger();
    // One undo takes back the effect set through the button.
    EXPECT_EQ(Slide(1).TransitionEffect, model::DefaultTransitionEffect);
}

// A chosen sound is heard: its switch goes on in the same step, and undo
// takes both back.
TEST_F(PropertyGridTest, ChoosingASoundFileTurnsItsSoundOnInOneStep) {
    const struct {
        bool OnSlide;
        const char* FileKey;
        const char* SwitchKey;
    } rows[] = {{false, "BackSoundFile", "BackSound"}, {true, "SoundFile", "Sound"}};
    const std::string first = QDir(Pictures).filePath("first.mp3").toStdString();
    const std::string second = QDir(Pictures).filePath("second.mp3").toStdString();
    QUndoStack& undo = *Window->Document().UndoStack();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.FileKey);
        TPropertyGrid& grid = Grid(r.OnSlide);
        // The lambdas read the document on each call, so they see the state after every step, undo
        // and redo.
        const auto file = [&] { return r.OnSlide ? Slide(0).SoundFile : Show().BackSoundFile; };
        const auto on = [&] { return r.OnSlide ? Slide(0).Sound : Show().BackSound; };
        // The stack is cleared for each row so its step counts start at zero.
        undo.clear();

        Dialogs.FileToOpen.push_back(QString::fromStdString(first));
        grid.OpenRowEditor(RowOf(grid, r.FileKey));
        EXPECT_EQ(file(), first);
        EXPECT_TRUE(on());
        EXPECT_EQ(Cell(grid, r.SwitchKey), "True");
        EXPECT_EQ(undo.count(), 1);
        // One undo takes back both the file and the switch, so both were set in one step.
        undo.undo();
        EXPECT_EQ(file(), "");
        EXPECT_FALSE(on());
        // Redo restores the first file with the sound on, which the next part starts from.
        undo.redo();

        // Turned off by hand it stays off until another file is chosen.
        Choose(*Window, grid, r.SwitchKey, "False");
        Dialogs.FileToOpen.push_back(QString::fromStdString(first));
        grid.OpenRowEditor(RowOf(grid, r.FileKey));
        EXPECT_FALSE(on()) << "the same file changes nothing";
        Dialogs.FileToOpen.push_back(QString::fromStdString(second));
        grid.OpenRowEditor(RowOf(grid, r.FileKey));
        EXPECT_EQ(file(), second);
        EXPECT_TRUE(on());
        // The second file is the third step, and it turns the sound on again.
        EXPECT_EQ(undo.count(), 3);
    }
}

// The tooltip of a row of frames follows the show's frame rate.
TEST_F(PropertyGridTest, RowsExplainThemselvesAndFramesInSeconds) {
    TPropertyGrid& slide = Window->SlideGrid();
    // Returns the tooltip of a slide row's cell; column 0 is the name and column 1 the value.
    const auto tip = [&](const char* key, int column) {
        return slide.PropertyModel()
            ->index(RowOf(slide, key), column)
            .data(Qt::ToolTipRole)
            .toString();
    };
    EXPECT_EQ(tip("IntervalFrames", 1), tip("IntervalFrames", 0)) << "on the name and the value";
    // At the default 30 frames a second, 30 frames is 1 second.
    EXPECT_TRUE(tip("IntervalFrames", 1).endsWith("\n30 frames = 1 second at 30 frames a second"))
        << tip("IntervalFrames", 1).toStdString();
    Type(Window->ShowGrid(), "FramePerSecond", "12");
    // At 12 frames a second the same 30 frames give 30 / 12 = 2.5 seconds, so the tooltip is
    // worked out from the show's current rate.
    EXPECT_TRUE(tip("IntervalFrames", 1).endsWith("30 frames = 2.5 seconds at 12 frames a second"));
    EXPECT_FALSE(tip("TitleText", 1).isEmpty());
    // Rows that do not count frames have a tooltip without the frame text.
    EXPECT_FALSE(tip("TitleText", 1).contains("frames"));
}

TEST_F(PropertyGridTest, ApplyToAllCopiesWhatTheRowShows) {
    gui::TShowDocument& document = Window->Document();
    // Slide 0 is made different in image style, font, foot text and sound. Slide 2 gets another
    // font, so a colour copied alone can be told apart from the whole font.
    model::TSlideImage first = Slide(0);
    first.ImageStyle = model::TImageStyle::FitSize;
    first.TitleFont = {"DejaVu Serif", 0x0000FF, 30, 0, 0};
    first.FootText = "Foot";
    first.Sound = true;
    // The changes go through TSetSlidesCommand with each slide's old and new values. The stack is
    // cleared afterwards, so only the apply steps are counted.
    document.UndoStack()->push(
        new gui::TSetSlidesCommand(document, {{document.SlideIdAt(0), Slide(0), first}}, "x"));
    model::TSlideImage third = Slide(2);
    third.TitleFont = {"DejaVu Sans", 0x000000, 12, model::FontStyleBold, 0};
    document.UndoStack()->push(
        new gui::TSetSlidesCommand(document, {{document.SlideIdAt(2), Slide(2), third}}, "x"));
    document.UndoStack()->clear();

    // Selects the row's value cell, queues the answer to the question, clicks the Apply button and
    // returns the question that was asked.
    const auto apply = [&](const char* key, QMessageBox::StandardButton answer) {
        TPropertyGrid& grid = Window->SlideGrid();
        grid.setCurrentIndex(grid.PropertyModel()->index(RowOf(grid, key), 1));
        Dialogs.Answers.push_back(answer);
        Window->findChild<QPushButton*>("ApplyButton")->click();
        return Dialogs.Asked.back();
    };
    // The asked text joins the title and the message with '|', naming the row's key.
    EXPECT_EQ(apply("TitleFontColor", QMessageBox::No),
              "Apply to all|Apply \"TitleFontColor\" property to all slides");
    // Answering No changes nothing and adds no step.
    EXPECT_EQ(document.UndoStack()->count(), 0);

    apply("TitleFontColor", QMessageBox::Yes);
    EXPECT_EQ(Slide(2).TitleFont.Color, 0x0000FFu);
    // The colour row copies only the font's colour; slide 2 keeps its font name and size.
    EXPECT_EQ(Slide(2).TitleFont.Name, "DejaVu Sans") << "the colour row copies the colour alone";
    EXPECT_EQ(Slide(2).TitleFont.Size, 12);
    apply("TitleFont", QMessageBox::Yes);
    EXPECT_EQ(Slide(2).TitleFont, first.TitleFont) << "the font row copies the whole font";
    apply("ImageStyle", QMessageBox::Yes);
    apply("FootText", QMessageBox::Yes);
    apply("Sound", QMessageBox::Yes);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(Slide(i).ImageStyle, model::TImageStyle::FitSize);
        EXPECT_EQ(Slide(i).FootText, "Foot");
        EXPECT_TRUE(Slide(i).Sound);
        // Each slide keeps its own picture; only the applied rows are copied.
        EXPECT_EQ(Slide(i).ImageFile, Picture(i == 1 ? "b.png" : "c.png").toStdString());
    }
    // Five Yes answers give five steps.
    EXPECT_EQ(document.UndoStack()->count(), 5) << "each apply is one step";
    while (document.UndoStack()->canUndo())
        document.UndoStack()->undo();
    // Undoing all steps returns slide 2 to exactly its state before the applies.
    EXPECT_EQ(Slide(2), third);
}

TEST_F(PropertyGridTest, EveryRowCanBeEditedFromTheKeyboard) {
    TPropertyGrid& grid = Window->SlideGrid();
    grid.setFocus();
    // Making a value cell current opens its editor and gives it focus, with no click or edit()
    // call.
    grid.setCurrentIndex(grid.PropertyModel()->index(RowOf(grid, "IntervalFrames"), 1));
    auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(line, nullptr) << "moving onto a cell opens its editor";
    line->selectAll();
    QTest::keyClicks(line, "45");
    // Tab commits the number and moves on to the next row, TransitionEffect.
    QTest::keyClick(line, Qt::Key_Tab);
    EXPECT_EQ(Slide(0).IntervalFrames, 45) << "Tab commits";
    EXPECT_EQ(grid.CurrentRow(), RowOf(grid, "TransitionEffect")) << "and moves on";
    // Enter there opens the transition dialog.
    Dialogs.Transitions.push_back(std::nullopt);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Enter on the transition row opens its dialog for slide 0; the queued nullopt cancels it.
    EXPECT_EQ(Dialogs.TransitionSlides, std::vector<int>{0});

    // Arrows move between rows; a choice's drop-down opens with Alt+Down.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(grid.CurrentRow(), RowOf(grid, "TransitionFrames"));
    // Moving onto a choice row focuses its drop-down.
    grid.setCurrentIndex(grid.PropertyModel()->index(RowOf(grid, "TitleAlign"), 1));
    auto* box = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(box, nullptr);
    // Alt+Down opens the drop-down's list.
    QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(box->view()->isVisible());
    box->hidePopup();

    // F2 opens a closed editor again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    grid.setFocus();
    // After Esc has closed it, F2 with focus on the grid opens the current row's editor again.
    QTest::keyClick(&grid, Qt::Key_F2);
    EXPECT_NE(qobject_cast<QComboBox*>(QApplication::focusWidget()), nullptr);
}

TEST_F(PropertyGridTest, WithoutASelectedSlideTheSlidePageIsEmpty) {
    // With a slide selected, the slide grid has 23 rows and the show grid 35.
    EXPECT_EQ(Window->SlideGrid().PropertyModel()->rowCount(), 23);
    EXPECT_EQ(Window->ShowGrid().PropertyModel()->rowCount(), 35);
    // Row -1 clears the selection, leaving the slide grid with no rows.
    Window->SlideList().SelectRow(-1);
    EXPECT_EQ(Window->SlideGrid().PropertyModel()->rowCount(), 0);
    Window->SlideList().SelectRow(1);
    // Deleting the selected slide leaves no row behind for it.
    Window->Action("DeleteSlideItem")->trigger();
    EXPECT_EQ(Window->SlideGrid().PropertyModel()->rowCount(), 0)
        << "a deleted slide's values are not left editable";
}

} // namespace

namespace {

// A show composed in the window from nothing, through its commands and its
// grids, is saved with exactly those values, as the command line reads them.
TEST(ComposedInTheWindow, TheSavedProjectHoldsWhatTheGridsSet) {
    guitest::EnsureApplication();
    const QString folder = guitest::NewFolder("composed");
    const QString first = guitest::WritePicture(folder, "first.png", {160, 120}, Qt::red);
    const QString second = guitest::WritePicture(folder, "second.png", {160, 120}, Qt::blue);
    guitest::TScriptedDialogs dialogs;
    gui::TMainWindow window(&dialogs);
    window.show();
    // The window is made active so that the focus moves in Type() commit the cells.
    QApplication::setActiveWindow(&window);

    dialogs.PictureFiles.push_back({first, second});
    window.Action("AddSlideItem")->trigger();
    TPropertyGrid& slide = window.SlideGrid();
    TPropertyGrid& show = window.ShowGrid();
    Type(window, slide, "TitleText", "Hello");
    Type(window, slide, "FootText", "World");
    // The queued id is what the transition dialog returns when the row opens it.
    dialogs.Transitions.push_back(generator::TransitionEffectTable[2].Id);
    slide.OpenRowEditor(RowOf(slide, "TransitionEffect"));
    dialogs.Colors.push_back(model::TColor(0x00FFFF));
    show.OpenRowEditor(RowOf(show, "BackColor"));
    Choose(window, show, "NavigatorStyle", "NumbersOnly");

    const QString project = QDir(folder).filePath("composed.pvs");
    dialogs.ProjectToSave.push_back(project);
    // The queued path answers the save dialog; SaveProjectAs() returns whether the save succeeded.
    ASSERT_TRUE(window.SaveProjectAs());

    QProcess info;
    // The command-line tool's info command prints the project as JSON with a "show" object and a
    // "slides" array; waitForFinished(-1) waits with no time limit.
    info.start(PARVANE_CLI, {"info", project});
    ASSERT_TRUE(info.waitForFinished(-1));
    ASSERT_EQ(info.exitCode(), 0) << info.readAllStandardError().toStdString();
    const QJsonObject json = QJsonDocument::fromJson(info.readAllStandardOutput()).object();
    const QJsonObject showJson = json["show"].toObject();
    const QJsonArray slides = json["slides"].toArray();
    ASSERT_EQ(slides.size(), 2);
    const QJsonObject firstSlide = slides[0].toObject();
    EXPECT_EQ(firstSlide["ImageFile"].toString(), first);
    EXPECT_EQ(slides[1].toObject()["ImageFile"].toString(), second);
    EXPECT_EQ(firstSlide["TitleText"].toString(), "Hello");
    EXPECT_EQ(firstSlide["FootText"].toString(), "World");
    EXPECT_EQ(firstSlide["TransitionEffect"].toInt(), generator::TransitionEffectTable[2].Id);
    // The colour is stored as the same integer the dialog returned.
    EXPECT_EQ(showJson["BackColor"].toInt(), 0x00FFFF);
    // The navigator style is saved as its enum's integer value.
    EXPECT_EQ(showJson["NavigatorStyle"].toInt(), int(model::TNavigatorStyle::NumbersOnly));
    // Nothing else moved from the defaults.
    EXPECT_EQ(showJson["MovieWidth"].toInt(), 480);
    EXPECT_EQ(slides[1].toObject()["TitleText"].toString(), "");
    // Thumbnail decoding is waited for before the window on the stack is destroyed.
    window.Thumbnails().WaitForIdle();
}

// The show the end-to-end script makes with `parvane-cli new` and `set`,
// composed instead through the window: the window saves the very project the
// script saves, so its movie is the one the end-to-end test plays in Ruffle.
TEST(ComposedInTheWindow, MakesTheProjectTheScriptedShowMakes) {
    guitest::EnsureApplication();
    const QDir folder(guitest::NewFolder("scripted"));
    const QString first = guitest::WritePicture(folder.path(), "first.png", {16, 16}, Qt::red);
    const QString second = guitest::WritePicture(folder.path(), "second.png", {16, 16}, Qt::green);
    // Runs a program to its end and returns its standard output. The checks are non-fatal EXPECTs
    // because the lambda returns a value.
    const auto run = [](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(-1));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return process.readAllStandardOutput();
    };
    // The script gets the command-line tool, the project path, both pictures and the movie path,
    // and writes the project and its movie.
    run("sh", {PARVANE_SCRIPTED_SHOW, PARVANE_CLI, folder.filePath("scripted.pvs"), first, second,
               folder.filePath("scripted.swf")});

    guitest::TScriptedDialogs dialogs;
    gui::TMainWindow window(&dialogs);
    window.show();
    QApplication::setActiveWindow(&window);
    dialogs.PictureFiles.push_back({first, second});
    window.Action("AddSlideItem")->trigger();
    TPropertyGrid& slide = window.SlideGrid();
    TPropertyGrid& show = window.ShowGrid();
    // Selects the row's value cell, queues a Yes and calls ApplyToAllSlides() directly instead of
    // clicking the button.
    const auto applyToAll = [&](const char* key) {
        slide.setCurrentIndex(slide.PropertyModel()->index(RowOf(slide, key), 1));
        dialogs.Answers.push_back(QMessageBox::Yes);
        window.ApplyToAllSlides();
    };

    Type(window, show, "MovieWidth", "240");
    Type(window, show, "MovieHeight", "180");
    Type(window, show, "FramePerSecond", "12");
    dialogs.Colors.push_back(model::TColor(0xC04020)); // #2040C0
    // The colour queued just above answers this BackColor dialog.
    show.OpenRowEditor(RowOf(show, "BackColor"));
    Type(window, show, "LeftMargin", "10");
    Type(window, show, "TopMargin", "10");
    Type(window, show, "RightMargin", "10");
    Type(window, show, "BottomMargin", "40");
    Choose(window, show, "NavigatorStyle", "ButtonsOnly");
    Choose(window, show, "NavigatorButtons", "PrevNext");
    Choose(window, show, "NavigatorAlign", "BottomRight");
    Type(window, show, "NavAlpha", "100");
    dialogs.Colors.push_back(model::TColor(0x00FFFF)); // Yellow
    show.OpenRowEditor(RowOf(show, "NavBackColor"));

    // Slide 0 is selected, so the slide rows and the applies start from the first slide.
    window.SlideList().SelectRow(0);
    Type(window, slide, "IntervalFrames", "4");
    // Each per-slide value is set on slide 0 and then applied to all slides.
    applyToAll("IntervalFrames");
    Type(window, slide, "TransitionFrames", "4");
    applyToAll("TransitionFrames");
    dialogs.Fonts.push_back(model::TFontValue{"Arial", 0xFFFFFF, 20, model::FontStyleBold, 0});
    slide.OpenRowEditor(RowOf(slide, "TitleFont"));
    applyToAll("TitleFont");
    Type(window, slide, "TitleAlpha (%)", "100");
    applyToAll("TitleAlpha (%)");
    Type(window, slide, "TitleText", "Harbour");
    dialogs.Transitions.push_back(0); // None
    // Slide 0's transition is set after the applies, so it stays on that slide alone.
    slide.OpenRowEditor(RowOf(slide, "TransitionEffect"));
    window.SlideList().SelectRow(1);
    Type(window, slide, "TitleText", "Mole");
    dialogs.Transitions.push_back(2); // Slide from left
    slide.OpenRowEditor(RowOf(slide, "TransitionEffect"));

    const QString project = folder.filePath("window.pvs");
    dialogs.ProjectToSave.push_back(project);
    ASSERT_TRUE(window.SaveProjectAs());
    window.Thumbnails().WaitForIdle();

    // Both projects' info output must match byte for byte.
    EXPECT_EQ(run(PARVANE_CLI, {"info", project}),
              run(PARVANE_CLI, {"info", folder.filePath("scripted.pvs")}));
    // The window's project is built with the command-line tool, quietly, to sit beside the
    // script's movie.
    run(PARVANE_CLI, {"build", project, "-o", folder.filePath("window.swf"), "-q"});
    QFile windowMovie(folder.filePath("window.swf"));
    QFile scriptedMovie(folder.filePath("scripted.swf"));
    ASSERT_TRUE(windowMovie.open(QIODevice::ReadOnly));
    ASSERT_TRUE(scriptedMovie.open(QIODevice::ReadOnly));
    // The two movies are compared as whole byte arrays.
    EXPECT_TRUE(windowMovie.readAll() == scriptedMovie.readAll()) << "the same movie";
}

} // namespace
