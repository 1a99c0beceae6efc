// The main window driven through its menus and toolbar: slide commands,
// project commands with their save prompts, strip drops, undo, What's New,
// and once each the real dialogs and message boxes, answered by pressing
// their buttons.

#include "gui/MainWindow.h"

#include "GuiTestSupport.h"
#include "gui/commands/ShowCommands.h"
#include "gui/dialogs/ProgressWindow.h"
#include "gui/dialogs/StartupWindows.h"
#include "gui/document/SlideOperations.h"
#include "gui/models/SlideListModel.h"
#include "gui/widgets/SlideListView.h"
#include "gui/widgets/ThumbnailCache.h"
#include "project/ProgramFolders.h"
#include "project/ProjectFile.h"
#include "project/Settings.h"

#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

using guitest::TScriptedDialogs;

// Returns only the file names of the slides' pictures, in slide order, so expected lists stay
// short.
std::vector<std::string> Files(gui::TMainWindow& window) {
    std::vector<std::string> names;
    for (int i = 0; i < window.Document().SlideCount(); ++i)
        names.push_back(QFileInfo(QString::fromStdString(window.Document().Slide(i).ImageFile))
                            .fileName()
                            .toStdString());
    return names;
}

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    // An unreadable file gives an empty array, which is enough to compare a file's bytes before
    // and after a step.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Press(QWidget* dialog, const QString& buttonText) {
    for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        // Ampersands are removed, so "&OK" matches "OK"; the first button with that text is
        // clicked.
        if (button->text().remove(QLatin1Char('&')) == buttonText) {
            button->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << buttonText.toStdString();
}

class MainWindowTest : public ::testing::Test {
protected:
    // Runs once for the suite. It builds a data folder with two backgrounds, one frame picture and
    // a tips page, points the program at it through DataDirVariable, and writes five pictures that
    // every test only reads.
    static void SetUpTestSuite() {
        guitest::EnsureApplication();
        DataFolder = guitest::NewFolder("data");
        const QDir data(DataFolder);
        data.mkpath("FrameImages");
        data.mkpath("BackImages");
        guitest::WritePicture(data.filePath("FrameImages"), "Wood.png", {64, 48}, Qt::darkYellow);
        guitest::WritePicture(data.filePath("BackImages"), "Sky.png", {64, 48}, Qt::cyan);
        guitest::WritePicture(data.filePath("BackImages"), "Linen.png", {64, 48}, Qt::lightGray);
        QFile tips(data.filePath("Tips.html"));
        ASSERT_TRUE(tips.open(QIODevice::WriteOnly));
        tips.write("<p>New in this version</p>");
        tips.close();
        // Set before any window of the suite is made, so the strips and the found-by-name frame
        // picture come from this folder.
        qputenv(project::DataDirVariable, DataFolder.toLocal8Bit());
        Pictures = guitest::NewFolder("pictures");
        for (const char* name : {"a.png", "b.png", "c.png", "d.png", "e.png"})
            guitest::WritePicture(Pictures, name, {120, 80}, Qt::red);
    }

    // Later suites of the program use the real data folder.
    static void TearDownTestSuite() { qunsetenv(project::DataDirVariable); }

    void SetUp() override {
        Work = guitest::NewFolder("work");
        // The window gets the scripted dialogs, so every question it asks comes from Dialogs'
        // queues and is recorded there.
        Window = std::make_unique<gui::TMainWindow>(&Dialogs);
    }

    void TearDown() override {
        // Thumbnail loading may still be running for slides of this test, so it is waited for
        // before the show is reset.
        Window->Thumbnails().WaitForIdle();
        // Closing asks nothing more: the test's unsaved changes are dropped.
        Window->Document().ResetTo(model::TShowState{});
    }

    QString Picture(const char* name) const { return QDir(Pictures).filePath(name); }
    // Commands are reached by their action names, as the menus and the toolbar reach them.
    void Trigger(const char* action) { Window->Action(action)->trigger(); }

    // A show of the five pictures, saved as unmodified.
    void FiveSlides() {
        Dialogs.PictureFiles.push_back({Picture("a.png"), Picture("b.png"), Picture("c.png"),
                                        Picture("d.png"), Picture("e.png")});
        Trigger("AddSlideItem");
        // The five slides are the starting point, not a step.
        Window->Document().UndoStack()->clear();
    }

    static inline QString DataFolder;
    static inline QString Pictures;
    QString Work;
    TScriptedDialogs Dialogs;
    std::unique_ptr<gui::TMainWindow> Window;
};

TEST_F(MainWindowTest, AddedPicturesGoToTheEndInDialogOrderWithTheFirstSelected) {
    // e.png is added first, then three pictures whose dialog order is not name order.
    Dialogs.PictureFiles.push_back({Picture("e.png")});
    Trigger("AddSlideItem");
    Dialogs.PictureFiles.push_back({Picture("c.png"), Picture("a.png"), Picture("b.png")});
    Trigger("AddSlideItem");
    EXPECT_EQ(Files(*Window), (std::vector<std::string>{"e.png", "c.png", "a.png", "b.png"}));
    // Index 1 is c.png, the first picture of the second add.
    EXPECT_EQ(Window->CurrentSlide(), 1);
    EXPECT_TRUE(Window->isWindowModified());

    Dialogs.PictureFiles.push_back({});
    Trigger("AddSlideItem");
    // An empty list is what a cancelled picture dialog returns.
    EXPECT_EQ(Window->Document().SlideCount(), 4) << "a cancelled dialog adds nothing";

    // Two steps, undone back to the clean empty show.
    Trigger("UndoItem");
    Trigger("UndoItem");
    EXPECT_EQ(Window->Document().SlideCount(), 0);
    EXPECT_FALSE(Window->Document().IsModified());
}

// Files that cannot be pictures are named in one box with their reasons;
// the others become slides.
TEST_F(MainWindowTest, FilesThatAreNoPicturesAreNotAddedAndSaidSoInOneBox) {
    const QDir work(Work);
    // notes.txt holds plain text, and cut.jpg is a real JPEG with its last 10 bytes cut off, so
    // only its decoding can fail.
    QFile notes(work.filePath("notes.txt"));
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("shopping list");
    notes.close();
    const QByteArray jpeg = [&] {
        QImage photo(64, 48, QImage::Format_RGB32);
        photo.fill(Qt::darkGreen);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "JPEG");
        return buffer.data();
    }();
    QFile cut(work.filePath("cut.jpg"));
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    cut.write(jpeg.left(jpeg.size() - 10));
    cut.close();

    Dialogs.PictureFiles.push_back(
        {Picture("a.png"), work.filePath("notes.txt"), work.filePath("cut.jpg"), Picture("b.png")});
    // One answer for the single box that names both rejected files; a second box would hit Take's
    // assert.
    Dialogs.Answers.push_back(QMessageBox::Ok);
    Trigger("AddSlideItem");
    EXPECT_EQ(Files(*Window), (std::vector<std::string>{"a.png", "b.png"}));
    ASSERT_EQ(Dialogs.Asked.size(), 1);
    EXPECT_EQ(Dialogs.Asked.front(),
              "Add Slide|2 files not added:\n\nnotes.txt: not a picture\n"
              "cut.jpg: damaged JPEG: the file ends before the picture does");

    // Nothing to add: only the box, and no step.
    Dialogs.PictureFiles.push_back({work.filePath("notes.txt")});
    Dialogs.Answers.push_back(QMessageBox::Ok);
    Trigger("AddSlideItem");
    EXPECT_EQ(Window->Document().SlideCount(), 2);
    // The count is still 1 from the first add: a call that adds nothing pushes no step.
    EXPECT_EQ(Window->Document().UndoStack()->count(), 1);
    EXPECT_EQ(Dialogs.Asked.size(), 2);
}

// A slide whose picture went missing or cannot be read says so on its
// thumbnail, in its tooltip and below the design view.
TEST_F(MainWindowTest, SlidesWhosePictureCannotBeShownAreMarked) {
    const QDir work(Work);
    // Copies in the work folder can be removed or overwritten without harming the shared pictures.
    QFile::copy(Picture("a.png"), work.filePath("gone.png"));
    QFile::copy(Picture("b.png"), work.filePath("spoilt.png"));
    Dialogs.PictureFiles.push_back(
        {Picture("c.png"), work.filePath("gone.png"), work.filePath("spoilt.png")});
    Trigger("AddSlideItem");
    ASSERT_EQ(Window->Document().SlideCount(), 3);
    // Broken only after the slides exist, so adding them succeeded.
    ASSERT_TRUE(QFile::remove(work.filePath("gone.png")));
    QFile spoilt(work.filePath("spoilt.png"));
    ASSERT_TRUE(spoilt.open(QIODevice::WriteOnly | QIODevice::Truncate));
    spoilt.write("not any more");
    spoilt.close();

    auto& model = *qobject_cast<gui::TSlideListModel*>(Window->SlideList().model());
    // Asking for each thumbnail starts its loading; WaitForIdle and processEvents then deliver the
    // results to the model.
    for (int row = 0; row < 3; ++row)
        model.Thumbnail(row); // asks for the pictures
    Window->Thumbnails().WaitForIdle();
    QApplication::processEvents();
    const QColor problem(200, 0, 0);
    const auto marked = [&](int row) {
        const QImage thumbnail = model.Thumbnail(row);
        const qreal dpr = thumbnail.devicePixelRatio();
        // The mark is sampled at logical point (7, 40) scaled by the thumbnail's device pixel
        // ratio, so a ratio of 2 reads pixel (14, 80).
        return thumbnail.pixelColor(QPoint(int(7 * dpr), int(40 * dpr))) == problem;
    };
    EXPECT_FALSE(marked(0));
    EXPECT_TRUE(marked(1));
    EXPECT_TRUE(marked(2));
    EXPECT_TRUE(model.data(model.index(1), Qt::ToolTipRole).toString().endsWith("missing."));
    EXPECT_TRUE(model.data(model.index(2), Qt::ToolTipRole).toString().contains("spoilt.png"));

    const auto* message = Window->findChild<QLabel*>("DesignMessage");
    ASSERT_NE(message, nullptr);
    // Selecting a row and redrawing is what refreshes the message below the design view.
    Window->SlideList().SelectRow(1);
    Window->RedrawDesignView();
    EXPECT_TRUE(message->text().startsWith("The picture file is missing: "))
        << message->text().toStdString();
    Window->SlideList().SelectRow(2);
    Window->RedrawDesignView();
    EXPECT_TRUE(message->text().startsWith("I/O Error. ")) << message->text().toStdString();
    EXPECT_TRUE(message->text().contains("spoilt.png"));
    Window->SlideList().SelectRow(0);
    Window->RedrawDesignView();
    EXPECT_EQ(message->text(), "");
}

// A project moved with its photos, its frame picture stored with another
// installation's folder and one photo left behind: what is found by name is
// used and said, one step; the rest is listed and located in a folder.
TEST_F(MainWindowTest, MissingFilesAreFoundBesideTheProjectOrLocated) {
    // Every stored path points into folders that do not exist here: the photos under an old home
    // folder, the frame picture under another installation.
    const QDir moved(guitest::NewFolder("moved"));
    const QDir elsewhere(guitest::NewFolder("elsewhere"));
    model::TShowState state;
    for (const char* name : {"a.png", "b.png", "lost.png"}) {
        model::TSlideImage& slide = state.NewSlide();
        slide.ImageFile = "/old/home/photos/" + std::string(name);
    }
    state.SlideShow.FrameImageFile = "/opt/old-install/FrameImages/Wood.png";
    const QString project = moved.filePath("trip.pvs");
    ASSERT_TRUE(project::WriteProject(state, project.toStdString()));
    QFile::copy(Picture("a.png"), moved.filePath("a.png"));
    QFile::copy(Picture("b.png"), moved.filePath("b.png"));
    QFile::copy(Picture("c.png"), elsewhere.filePath("lost.png"));

    // Yes accepts locating the rest, and the queued folder answers the browser that follows.
    Dialogs.Answers.push_back(QMessageBox::Yes);
    Dialogs.Folders.push_back(elsewhere.absolutePath());
    ASSERT_TRUE(Window->OpenProjectFile(project));
    // One Missing Files box plus the folder browser's prompt, which ChooseFolder records without a
    // caption.
    ASSERT_EQ(Dialogs.Asked.size(), 2) << Dialogs.Asked.join("\n--\n").toStdString();
    EXPECT_EQ(Dialogs.Asked.back(), "Locate missing files");
    EXPECT_TRUE(Dialogs.Asked.front().startsWith("Missing Files|3 missing files were found"))
        << Dialogs.Asked.front().toStdString();
    EXPECT_TRUE(
        Dialogs.Asked.front().contains("These files are missing:\n\n/old/home/photos/lost.png\n"));
    auto& doc = Window->Document();
    EXPECT_EQ(doc.Slide(0).ImageFile, moved.filePath("a.png").toStdString());
    EXPECT_EQ(doc.Slide(1).ImageFile, moved.filePath("b.png").toStdString());
    EXPECT_EQ(doc.Slide(2).ImageFile, elsewhere.filePath("lost.png").toStdString());
    // The frame picture is found by its folder and name in this installation's data folder.
    EXPECT_EQ(doc.SlideShow().FrameImageFile,
              QDir(DataFolder).filePath("FrameImages/Wood.png").toStdString());
    EXPECT_TRUE(doc.IsModified());

    // Two steps: found on opening, and located; each undone whole.
    ASSERT_EQ(doc.UndoStack()->count(), 2);
    // The first undo takes back only the located file; the slides found by name stay.
    Trigger("UndoItem");
    EXPECT_EQ(doc.Slide(2).ImageFile, "/old/home/photos/lost.png");
    EXPECT_EQ(doc.Slide(0).ImageFile, moved.filePath("a.png").toStdString());
    Trigger("UndoItem");
    EXPECT_EQ(doc.Slide(0).ImageFile, "/old/home/photos/a.png");
    EXPECT_FALSE(doc.IsModified());

    // Stored relative to the project, as the command line's relativize does.
    Trigger("StoreRelativeItem");
    // Stored relative to the project folder with a leading backslash, and it still resolves to an
    // existing file.
    EXPECT_EQ(doc.Slide(0).ImageFile, "\\a.png");
    EXPECT_TRUE(
        QFileInfo::exists(QString::fromStdString(doc.State().ResolvePath(doc.Slide(0).ImageFile))));
}

TEST_F(MainWindowTest, MovesGoWhereTheCommandsSayAndDoNothingAtTheEnds) {
    FiveSlides();
    // Up and first on the top slide, down and last on the bottom one: all four are no-ops.
    Window->SlideList().SelectRow(0);
    Trigger("MoveUpItem");
    Trigger("MoveFirstItem");
    Window->SlideList().SelectRow(4);
    Trigger("MoveDownItem");
    Trigger("MoveLastItem");
    EXPECT_FALSE(Window->Document().IsModified()) << "moves at the ends change nothing";

    Window->SlideList().SelectRow(2);
    // Traced: c moves to index 1 (a c b d e). MoveLast gives a b d e c, MoveFirst gives c a b d e,
    // and MoveDown gives a c b d e.
    Trigger("MoveUpItem");
    EXPECT_EQ(Window->CurrentSlide(), 1) << "the moved slide stays selected";
    Trigger("MoveLastItem");
    EXPECT_EQ(Files(*Window),
              (std::vector<std::string>{"a.png", "b.png", "d.png", "e.png", "c.png"}));
    EXPECT_EQ(Window->CurrentSlide(), 4);
    Trigger("MoveFirstItem");
    Trigger("MoveDownItem");
    EXPECT_EQ(Files(*Window),
              (std::vector<std::string>{"a.png", "c.png", "b.png", "d.png", "e.png"}));

    // Keyboard: Ctrl+Down moves the selected slide.
    Window->show();
    QApplication::setActiveWindow(Window.get());
    Window->SlideList().setFocus();
    // c, still selected at index 1, moves down one place.
    QTest::keyClick(&Window->SlideList(), Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Files(*Window),
              (std::vector<std::string>{"a.png", "b.png", "c.png", "d.png", "e.png"}));
    Window->hide();

    // Undoing every step leads back to the clean five slides FiveSlides left.
    while (Window->Document().UndoStack()->canUndo())
        Trigger("UndoItem");
    EXPECT_EQ(Files(*Window),
              (std::vector<std::string>{"a.png", "b.png", "c.png", "d.png", "e.png"}));
    EXPECT_FALSE(Window->Document().IsModified());
}

// The keys users of every desktop reach for, each reaching its command once.
TEST_F(MainWindowTest, UndoRedoAndSaveAsKeys) {
    FiveSlides();
    Window->show();
    QApplication::setActiveWindow(Window.get());
    Window->SlideList().setFocus();
    Window->SlideList().SelectRow(1);
    // The deletion leaves four slides; each key below then undoes or redoes it, so the count
    // alternates 5, 4, 5, 4.
    Trigger("DeleteSlideItem");
    const auto press = [this](QKeyCombination key) {
        QTest::keyClick(&Window->SlideList(), key.key(), key.keyboardModifiers());
    };
    const struct {
        QKeyCombination Key;
        int Slides;
    } steps[] = {{Qt::CTRL | Qt::Key_Z, 5},
                 {Qt::CTRL | Qt::SHIFT | Qt::Key_Z, 4},
                 {Qt::CTRL | Qt::Key_Z, 5},
                 {Qt::CTRL | Qt::Key_Y, 4}};
    for (const auto& step : steps) {
        press(step.Key);
        EXPECT_EQ(Window->Document().SlideCount(), step.Slides)
            << QKeySequence(step.Key).toString().toStdString();
    }
    const QString saved = QDir(Work).filePath("keys.pvs");
    Dialogs.ProjectToSave.push_back(saved);
    // Save As takes its name from the queued answer.
    press(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    EXPECT_TRUE(QFileInfo::exists(saved)) << "Save As";
    Window->hide();
}

// Help, and a page offered to open, on a desktop without a program for them.
TEST_F(MainWindowTest, WithoutAProgramToOpenAFileTheWindowSaysSo) {
    Dialogs.DocumentsOpen = false;
    // Help goes through OpenDocument, which here returns false, so exactly one error is shown.
    Trigger("HelpItem");
    ASSERT_EQ(Dialogs.OpenedDocuments.size(), 1);
    EXPECT_TRUE(Dialogs.OpenedDocuments.front().endsWith("index.html"));
    ASSERT_EQ(Dialogs.Errors.size(), 1);
    EXPECT_TRUE(Dialogs.Errors.front().startsWith("No program on this computer opens "))
        << Dialogs.Errors.front().toStdString();
}

// The design view fits the window at first; the user's choice is kept.
TEST_F(MainWindowTest, TheDesignViewFitsUntilTheUserSaysOtherwise) {
    // The second window reads the choice the first one made, so it outlives the window.
    EXPECT_TRUE(Window->DesignView().Fit());
    Trigger("FitItem");
    EXPECT_FALSE(Window->DesignView().Fit());
    Window->close();
    gui::TMainWindow next(&Dialogs);
    EXPECT_FALSE(next.DesignView().Fit());
    // Toggles the stored choice back before the window closes.
    next.Action("FitItem")->trigger();
    next.close();
}

// Labels that show a value are read by their text; they are told apart by
// their descriptions.
TEST_F(MainWindowTest, ValueLabelsKeepTheirTextForScreenReaders) {
    // The progress window is made with the first build.
    const gui::TProgressWindow progress(Window.get());
    for (const char* name : {"ProjectPanel", "SlidePosition", "ImageFileName", "DesignMessage",
                             "FrameCounter", "TimeCounter", "PreviewWarnings", "ProgressLabel"}) {
        SCOPED_TRACE(name);
        const auto* label = Window->findChild<QLabel*>(name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->accessibleName(), "");
        EXPECT_FALSE(label->accessibleDescription().isEmpty());
    }
}

TEST_F(MainWindowTest, DeleteAndClear) {
    FiveSlides();
    Window->SlideList().SelectRow(1);
    Trigger("DeleteSlideItem");
    EXPECT_EQ(Files(*Window), (std::vector<std::string>{"a.png", "c.png", "d.png", "e.png"}));
    // After a delete, the selection is empty, so Delete is disabled.
    EXPECT_EQ(Window->CurrentSlide(), -1) << "no other slide is selected in its place";
    EXPECT_FALSE(Window->Action("DeleteSlideItem")->isEnabled());

    Dialogs.Answers.push_back(QMessageBox::No);
    Trigger("ClearItem");
    EXPECT_EQ(Window->Document().SlideCount(), 4);
    EXPECT_EQ(Dialogs.Asked.back(), "Confirm|Delete all slides?");
    EXPECT_EQ(Dialogs.Defaults.back(), QMessageBox::No) << "Enter keeps the slides";
    Dialogs.Answers.push_back(QMessageBox::Yes);
    Trigger("ClearItem");
    EXPECT_EQ(Window->Document().SlideCount(), 0);

    Dialogs.Asked.clear();
    // An empty list is cleared without a question, and pushes no step.
    Trigger("ClearItem");
    EXPECT_TRUE(Dialogs.Asked.isEmpty()) << "clearing an empty list asks nothing";

    // Two undos take back the clear and the delete, reaching the clean five slides.
    Trigger("UndoItem");
    Trigger("UndoItem");
    EXPECT_EQ(Window->Document().SlideCount(), 5);
    EXPECT_FALSE(Window->Document().IsModified());
}

// One pass through the slides, frames at the frame rate, follows every
// change that alters it, undo included.
TEST_F(MainWindowTest, TheStatusBarShowsTheRunningTime) {
    auto* label = Window->findChild<QLabel*>("RunningTimePanel");
    ASSERT_NE(label, nullptr);
    EXPECT_FALSE(label->accessibleDescription().isEmpty());
    EXPECT_EQ(label->text(), "Running time: 0:00");
    // Five slides of 20 transition and 30 hold frames at 30 frames a second.
    FiveSlides();
    // 5 × (20 + 30) = 250 frames, which at 30 a second is 8.3 s; whole seconds are shown, rounded
    // down.
    EXPECT_EQ(label->text(), "Running time: 0:08");

    gui::TShowDocument& doc = Window->Document();
    model::TSlideImage longer = doc.Slide(2);
    // The slide now has 20 + 1800 frames; with 4 × 50 for the rest that makes 2020 frames, 67.3 s
    // at 30 a second.
    longer.IntervalFrames = 1800;
    // Pushed as a command, so it is undoable and the label follows it like any edit.
    doc.UndoStack()->push(new gui::TSetSlidesCommand(
        doc, {{doc.SlideIdAt(2), doc.Slide(2), longer}}, "IntervalFrames"));
    EXPECT_EQ(label->text(), "Running time: 1:07") << "2020 frames";
    model::TSlideShow slower = doc.SlideShow();
    slower.FramePerSecond = 10;
    doc.UndoStack()->push(
        new gui::TSetSlideShowCommand(doc, doc.SlideShow(), slower, "FramePerSecond"));
    // 2020 frames at 10 a second is 202 s.
    EXPECT_EQ(label->text(), "Running time: 3:22");
    Trigger("UndoItem");
    EXPECT_EQ(label->text(), "Running time: 1:07");
    Trigger("DeleteSlideItem");
    // 1970 frames at 30 a second is 65.7 s, shown as 1:05 since seconds round down.
    EXPECT_EQ(label->text(), "Running time: 1:05") << "a slide of 50 frames less";
}

TEST_F(MainWindowTest, RandomEffectsAreOneStep) {
    FiveSlides();
    Trigger("RandomEffectsItem");
    EXPECT_TRUE(Window->Document().IsModified());
    // However many slides get an effect, a single step is pushed.
    EXPECT_EQ(Window->Document().UndoStack()->count(), 1);
    Trigger("UndoItem");
    // The single undo puts every slide back on the default effect.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Window->Document().Slide(i).TransitionEffect, model::DefaultTransitionEffect);
}

TEST_F(MainWindowTest, StripPicturesDroppedOnTheDesignView) {
    // Fills the strips from the data folder made in SetUpTestSuite.
    Window->FillStrips();
    auto* back = Window->findChild<QListWidget*>("ListView3");
    auto* frame = Window->findChild<QListWidget*>("ListView2");
    // Sky and Linen, listed with Linen first by name.
    ASSERT_EQ(back->count(), 2);
    EXPECT_EQ(back->item(0)->text(), "Linen.png") << "name order";
    ASSERT_EQ(frame->count(), 1);

    // No to the question gives a tiled background; the real dialog test below gets stretched after
    // Yes.
    Dialogs.Answers.push_back(QMessageBox::No);
    Window->DropStripPicture(gui::TStripKind::BackImages, "Sky.png");
    const model::TSlideShow& show = Window->Document().SlideShow();
    EXPECT_EQ(show.BackStyle, model::TBackStyle::ImageTiled);
    EXPECT_EQ(show.BackImageFile, QDir(DataFolder).filePath("BackImages/Sky.png").toStdString());
    EXPECT_TRUE(Dialogs.Asked.back().startsWith("Background Image|Set slide show background"));

    Window->DropStripPicture(gui::TStripKind::FrameImages, "Wood.png");
    EXPECT_EQ(show.BorderStyle, model::TBorderStyle::FrameImage);
    EXPECT_EQ(show.FrameImageFile, QDir(DataFolder).filePath("FrameImages/Wood.png").toStdString());

    Trigger("UndoItem");
    Trigger("UndoItem");
    // Two undos take back the frame and the background, restoring the default slide show.
    EXPECT_EQ(Window->Document().SlideShow(), model::TSlideShow{});
}

TEST_F(MainWindowTest, SavePromptBranches) {
    const QString saved = QDir(Work).filePath("saved.pvs");

    // Unmodified: New asks nothing and opens the picture dialog at once;
    // cancelling it leaves an empty show.
    Dialogs.PictureFiles.push_back({});
    // With an unmodified show, the picture dialog opens at once under its own caption.
    Trigger("NewItem");
    EXPECT_TRUE(Dialogs.Asked.isEmpty());
    EXPECT_EQ(Window->Document().SlideCount(), 0);
    EXPECT_EQ(Dialogs.PictureCaptions, QStringList{"Choose the Pictures of the New Show"});

    FiveSlides();
    EXPECT_EQ(Dialogs.PictureCaptions.back(), "Add Slide");
    // FiveSlides cleared the undo stack, so this move is what makes the show modified.
    gui::MoveSlide(Window->Document(), 0, 1);

    // Cancel keeps the show.
    Dialogs.Answers.push_back(QMessageBox::Cancel);
    Trigger("NewItem");
    EXPECT_EQ(Dialogs.Asked.back(), "Confirm|Save changes to file?");
    EXPECT_EQ(Window->Document().SlideCount(), 5);

    // Yes with a cancelled Save As cancels New.
    Dialogs.Answers.push_back(QMessageBox::Yes);
    // An empty name is a cancelled save dialog.
    Dialogs.ProjectToSave.push_back({});
    Trigger("NewItem");
    EXPECT_EQ(Window->Document().SlideCount(), 5);
    EXPECT_TRUE(Window->Document().IsModified());

    // Yes with a name saves, then New goes on.
    Dialogs.Answers.push_back(QMessageBox::Yes);
    Dialogs.ProjectToSave.push_back(saved);
    Dialogs.PictureFiles.push_back({Picture("a.png")});
    Trigger("NewItem");
    EXPECT_TRUE(QFile::exists(saved));
    EXPECT_EQ(Files(*Window), (std::vector<std::string>{"a.png"}));
    // After the save, New starts an unnamed show; the saved file is not kept as the project.
    EXPECT_EQ(Window->Document().ProjectFileName(), "");
    EXPECT_EQ(Window->ProjectStatusText(), "Project: ");

    // No goes on without saving.
    const QByteArray before = ReadAll(saved);
    Dialogs.Answers.push_back(QMessageBox::No);
    Dialogs.PictureFiles.push_back({});
    Trigger("NewItem");
    EXPECT_EQ(Window->Document().SlideCount(), 0);
    EXPECT_EQ(ReadAll(saved), before);

    // Open asks after the file is chosen, then reads it.
    gui::AddSlides(Window->Document(), {"x.png"});
    Dialogs.ProjectToOpen.push_back(saved);
    Dialogs.Answers.push_back(QMessageBox::No);
    Trigger("OpenItem");
    EXPECT_EQ(Window->Document().SlideCount(), 5);
    // The opened show comes in unmodified with its first slide selected.
    EXPECT_EQ(Window->CurrentSlide(), 0);
    EXPECT_FALSE(Window->Document().IsModified());
    EXPECT_EQ(Window->ProjectStatusText(), "Project: " + saved);
    EXPECT_EQ(Window->windowTitle(), "saved.pvs[*] - Quarvel Parvane");

    // Save writes to the project's own name without asking.
    gui::MoveSlide(Window->Document(), 0, 4);
    EXPECT_TRUE(Window->isWindowModified());
    Trigger("SaveItem");
    EXPECT_FALSE(Window->isWindowModified());
    model::TShowState reread;
    ASSERT_TRUE(project::ReadProject(reread, saved.toStdString()).Ok);
    EXPECT_EQ(reread.Slides[4]->ImageFile, Window->Document().Slide(4).ImageFile);

    // Save As with a relative path asks first; No writes nothing.
    gui::SetBackImage(Window->Document(), "\\sky.png", true);
    const QString other = QDir(Work).filePath("other.pvs");
    Dialogs.ProjectToSave.push_back(other);
    Dialogs.Answers.push_back(QMessageBox::No);
    Trigger("SaveAsItem");
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_TRUE(Dialogs.Asked.back().startsWith("Save Project|The project includes relative"));
}

TEST_F(MainWindowTest, ExitAsksAndNoWritesNothing) {
    FiveSlides();
    gui::MoveSlide(Window->Document(), 0, 1);
    Window->show();
    Dialogs.Answers.push_back(QMessageBox::Cancel);
    // Cancel keeps the window open, so close returns false.
    EXPECT_FALSE(Window->close());
    EXPECT_EQ(Dialogs.Asked.back(), "Exit|Save changes to file?");
    Dialogs.Answers.push_back(QMessageBox::No);
    EXPECT_TRUE(Window->close());
    // No closes without writing anything into the work folder.
    EXPECT_TRUE(QDir(Work).entryList(QDir::Files).isEmpty());
}

TEST_F(MainWindowTest, ADamagedProjectLeavesTheOpenShowAsItWas) {
    FiveSlides();
    const QString damaged = QDir(Work).filePath("damaged.pvs");
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Bytes that make no project, so reading fails before anything changes.
        file.write(QByteArray(40, '\xff'));
    }
    EXPECT_FALSE(Window->OpenProjectFile(damaged));
    ASSERT_EQ(Dialogs.Errors.size(), 1);
    EXPECT_TRUE(Dialogs.Errors.front().startsWith("I/O Error."));
    EXPECT_GT(Dialogs.Errors.front().size(), QString("I/O Error.").size()) << "with its reason";
    EXPECT_EQ(Window->Document().SlideCount(), 5);
    // The failed open keeps the earlier show and takes no project name.
    EXPECT_EQ(Window->Document().ProjectFileName(), "");
}

TEST_F(MainWindowTest, AFailedSaveShowsTheMessageAndKeepsThePreviousFile) {
    FiveSlides();
    const QString path = QDir(Work).filePath("show.pvs");
    Dialogs.ProjectToSave.push_back(path);
    // Saved once, so the file exists with its earlier bytes for comparison.
    ASSERT_TRUE(Window->SaveProjectAs());
    const QByteArray before = ReadAll(path);
    // A slide with a 4000-character name makes the next file far longer than the old one plus 16
    // bytes.
    gui::AddSlides(Window->Document(), {std::string(4000, 'x')});

    // A file size limit makes the write fail part way, as a full disk does.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = before.size() + 16;
    // Going past the file size limit raises SIGXFSZ, which ends the process by default; while it
    // is ignored, the write fails with an error instead.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = Window->SaveProject();
    // The limit and handler are restored before any expectation, so a failure below cannot leave
    // them set for later tests.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    ASSERT_EQ(Dialogs.Errors.size(), 1);
    EXPECT_TRUE(Dialogs.Errors.front().startsWith("I/O Error."));
    // The failed save leaves the earlier file with its old bytes, and the show stays modified.
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_TRUE(Window->Document().IsModified());
}

TEST_F(MainWindowTest, FilesFromAFileManagerAddSlidesOrOpenTheProject) {
    Window->TakeDroppedFiles({Picture("b.png"), Picture("a.png")});
    // Dropped files are handled from the event loop, so events are processed before checking.
    QApplication::processEvents();
    EXPECT_EQ(Files(*Window), (std::vector<std::string>{"b.png", "a.png"}));

    model::TShowState other;
    other.NewSlide().ImageFile = Picture("e.png").toStdString();
    const QString project = QDir(Work).filePath("dropped.pvs");
    ASSERT_TRUE(project::WriteProject(other, project.toStdString()).Ok);
    // The two dropped pictures are unsaved, so opening the dropped project asks first; No discards
    // them.
    Dialogs.Answers.push_back(QMessageBox::No);
    Window->TakeDroppedFiles({project});
    QApplication::processEvents();
    EXPECT_EQ(Files(*Window), (std::vector<std::string>{"e.png"}));
    EXPECT_EQ(Window->Document().ProjectFileName(), project.toStdString());
}

TEST_F(MainWindowTest, ToolBarAndStatusBarToggleWithTheirMarks) {
    // Shown so that isVisible can report the bars toggling.
    Window->show();
    auto* toolBar = Window->findChild<QToolBar*>("ToolBar1");
    Trigger("ToolBarItem");
    EXPECT_FALSE(Window->Action("ToolBarItem")->isChecked());
    EXPECT_FALSE(toolBar->isVisible());
    Trigger("ToolBarItem");
    EXPECT_TRUE(toolBar->isVisible());
    Trigger("StatusBarItem");
    EXPECT_FALSE(Window->statusBar()->isVisible());
    Trigger("StatusBarItem");
    EXPECT_TRUE(Window->statusBar()->isVisible());
    Window->hide();
}

TEST_F(MainWindowTest, TheHiddenToolsMenuAndItsCommand) {
    EXPECT_FALSE(Window->ToolsMenuVisible());
    QWidget* logo = Window->findChild<QWidget*>("LogoPanel");
    ASSERT_NE(logo, nullptr);
    // A right click with both buttons down and Ctrl, Shift and Alt held reveals the hidden menu.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), logo->mapToGlobal(QPointF(2, 2)),
                      Qt::RightButton, Qt::LeftButton | Qt::RightButton,
                      Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    QApplication::sendEvent(logo, &press);
    EXPECT_TRUE(Window->ToolsMenuVisible());
    QMouseEvent plain(QEvent::MouseButtonPress, QPointF(2, 2), logo->mapToGlobal(QPointF(2, 2)),
                      Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
    QApplication::sendEvent(logo, &plain);
    EXPECT_TRUE(Window->ToolsMenuVisible()) << "one button is not enough";

    gui::AddSlides(Window->Document(), {"/photos/beach.jpg"});
    // The absolute path becomes a relative one with a leading backslash, in one undoable step.
    Trigger("RelativeFilesItem");
    EXPECT_EQ(Window->Document().Slide(0).ImageFile, "\\beach.jpg");
    Trigger("UndoItem");
    EXPECT_EQ(Window->Document().Slide(0).ImageFile, "/photos/beach.jpg");
}

TEST_F(MainWindowTest, WhatsNewAtStartUpAndFromTheMenu) {
    const QString settings = QString::fromStdString(project::SettingsFile());
    const auto answer = [this](bool atStartup, const std::function<void(QWidget*)>& how) {
        return guitest::AnswerModal([&] { Window->ShowWhatsNew(atStartup); }, how);
    };
    const auto checkBox = [](QWidget* dialog) { return dialog->findChild<QCheckBox*>(); };
    // Without a settings file, no version is stored, so the window counts as unseen.
    QFile::remove(settings);

    // First start: shown with the box; OK without touching it stores nothing.
    EXPECT_TRUE(answer(true, [&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "What's New?");
        EXPECT_TRUE(checkBox(dialog)->isVisibleTo(dialog));
        Press(dialog, "OK");
    }));
    EXPECT_EQ(project::ReadStoredVersion(settings.toStdString()), "");

    // Clicking twice and OK stores the version.
    EXPECT_TRUE(answer(true, [&](QWidget* dialog) {
        // The two clicks leave the box as it started, yet unlike the first run the version is
        // stored.
        checkBox(dialog)->click();
        checkBox(dialog)->click();
        Press(dialog, "OK");
    }));
    EXPECT_EQ(project::ReadStoredVersion(settings.toStdString()), PARVANE_VERSION);

    // Then start-up shows nothing, and the menu shows it without the box.
    EXPECT_FALSE(answer(true, [](QWidget* dialog) { Press(dialog, "OK"); }));
    EXPECT_TRUE(answer(false, [&](QWidget* dialog) {
        EXPECT_FALSE(checkBox(dialog)->isVisibleTo(dialog));
        Press(dialog, "OK");
    }));
    // The other tests start without the window.
    project::WriteStoredVersion(settings.toStdString(), PARVANE_VERSION);
}

// The real dialogs and message boxes, opened once each and answered by
// pressing their buttons.
TEST(MainWindowRealDialogs, AreOpenedAndAnswered) {
    guitest::EnsureApplication();
    const QString folder = guitest::NewFolder("real");
    const QString picture = guitest::WritePicture(folder, "one.png", {40, 30}, Qt::blue);
    // Made without scripted dialogs, so the real file dialogs and message boxes open.
    gui::TMainWindow window;

    // The picture dialog.
    EXPECT_TRUE(guitest::AnswerModal([&] { window.Action("AddSlideItem")->trigger(); },
                                     [&](QWidget* modal) {
                                         auto* dialog = qobject_cast<QFileDialog*>(modal);
                                         ASSERT_NE(dialog, nullptr);
                                         guitest::ChooseFile(*dialog, picture);
                                     }));
    ASSERT_EQ(window.Document().SlideCount(), 1);

    // Clear's question, answered No.
    EXPECT_TRUE(guitest::AnswerModal(
        [&] { window.Action("ClearItem")->trigger(); },
        [](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), "Confirm");
            EXPECT_EQ(box->text(), "Delete all slides?");
            EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::No));
            // Wide enough for its whole caption.
            EXPECT_GE(box->width(),
                      box->fontMetrics().horizontalAdvance(
                          "Confirm \u2014 " + QGuiApplication::applicationDisplayName()));
            box->button(QMessageBox::No)->click();
        }));
    EXPECT_EQ(window.Document().SlideCount(), 1);

    // Save As: the save dialog adds the extension.
    EXPECT_TRUE(guitest::AnswerModal([&] { window.Action("SaveAsItem")->trigger(); },
                                     [&](QWidget* modal) {
                                         auto* dialog = qobject_cast<QFileDialog*>(modal);
                                         ASSERT_NE(dialog, nullptr);
                                         // Given without an extension; the file is expected as
                                         // show.pvs.
                                         guitest::ChooseFile(*dialog,
                                                             QDir(folder).filePath("show"));
                                     }));
    EXPECT_TRUE(QFile::exists(QDir(folder).filePath("show.pvs")));

    // The back picture's question, answered Yes.
    window.FillStrips();
    EXPECT_TRUE(guitest::AnswerModal(
        [&] { window.DropStripPicture(gui::TStripKind::BackImages, "Sky.png"); },
        [](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle(), "Background Image");
            box->button(QMessageBox::Yes)->click();
        }));
    // Yes gives a stretched background, where the scripted No above gave tiled.
    EXPECT_EQ(window.Document().SlideShow().BackStyle, model::TBackStyle::ImageStretched);

    // The save prompt on New, cancelled.
    EXPECT_TRUE(guitest::AnswerModal([&] { window.Action("NewItem")->trigger(); },
                                     [](QWidget* modal) {
                                         auto* box = qobject_cast<QMessageBox*>(modal);
                                         ASSERT_NE(box, nullptr);
                                         EXPECT_EQ(box->text(), "Save changes to file?");
                                         box->button(QMessageBox::Cancel)->click();
                                     }));

    // Open: the open dialog, then the save prompt answered No, then the
    // error box of a damaged file.
    const QString damaged = QDir(folder).filePath("damaged.pvs");
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(16, '\x7f'));
    }
    // Three modal windows open one after another during Open, so a hand-made poll answers each by
    // step. Each branch runs only at its step, so a window still open on the next tick is not
    // answered twice.
    int step = 0;
    // Parented to the window, which deletes it when the window goes.
    auto* poll = new QTimer(&window);
    QObject::connect(poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && step == 0) {
            ++step;
            guitest::ChooseFile(*dialog, damaged);
        } else if (auto* box = qobject_cast<QMessageBox*>(modal); box && step == 1) {
            ++step;
            box->button(QMessageBox::No)->click();
        } else if (auto* error = qobject_cast<QMessageBox*>(modal); error && step == 2) {
            ++step;
            EXPECT_EQ(error->windowTitle(), "Error");
            EXPECT_TRUE(error->text().startsWith("I/O Error."));
            error->button(QMessageBox::Ok)->click();
        }
    });
    poll->start(10);
    window.Action("OpenItem")->trigger();
    poll->stop();
    // 3 means the file dialog, the save prompt and the error box were each answered once.
    EXPECT_EQ(step, 3);
    // The damaged file leaves the show as it was, even though No was answered to the save prompt.
    EXPECT_EQ(window.Document().SlideCount(), 1);

    // About.
    EXPECT_TRUE(guitest::AnswerModal([&] { window.Action("AboutItem")->trigger(); },
                                     [](QWidget* modal) {
                                         // Expects more than three labels in the About box.
                                         EXPECT_TRUE(modal->findChildren<QLabel*>().size() > 3);
                                         Press(modal, "OK");
                                     }));
    // Waits for thumbnail loading and resets the show, so destroying the window asks nothing.
    window.Thumbnails().WaitForIdle();
    window.Document().ResetTo(model::TShowState{});
}

} // namespace
