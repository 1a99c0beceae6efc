// Recovery copies of the open show: written while it has unsaved changes,
// gone once it is saved or closed, and offered by the next window after a
// crash, including a real one: the program killed while it runs.

#include "gui/document/Autosave.h"

#include "GuiTestSupport.h"
#include "gui/MainWindow.h"
#include "gui/commands/ShowCommands.h"
#include "gui/document/SlideOperations.h"
#include "gui/widgets/ThumbnailCache.h"
#include "project/ProjectFile.h"
#include "project/Recovery.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using guitest::TScriptedDialogs;

// The program starts slowly under the sanitizers on a busy machine.
constexpr int ProgramWaitMs = 120000;

void ExpectSameShow(const model::TShowState& actual, const model::TShowState& expected) {
    EXPECT_EQ(actual.SlideShow, expected.SlideShow);
    ASSERT_EQ(actual.Slides.size(), expected.Slides.size());
    for (size_t i = 0; i < actual.Slides.size(); ++i)
        EXPECT_EQ(*actual.Slides[i], *expected.Slides[i]) << "slide " << i;
    EXPECT_EQ(actual.ProjectFileName, expected.ProjectFileName);
}

QStringList CopiesIn(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.pvr")}, QDir::Files, QDir::Name);
}

class AutosaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        guitest::EnsureApplication();
        Folder = QString::fromStdString(project::RecoveryFolder());
        // Copies of earlier runs are none of this test's business.
        for (project::TOrphanedCopy& copy : project::ClaimOrphanedCopies(Folder.toStdString()))
            copy.Remove();
        Work = guitest::NewFolder("autosave");
        for (const char* name : {"a.png", "b.png", "c.png"})
            Pictures << guitest::WritePicture(Work, name, {40, 30}, Qt::green);
    }

    std::unique_ptr<gui::TMainWindow> NewWindow() {
        return std::make_unique<gui::TMainWindow>(&Dialogs);
    }

    // Edits of every kind: slides added and moved, a slide's and the show's
    // records changed.
    static void Edit(gui::TShowDocument& doc, const QStringList& pictures) {
        std::vector<std::string> files;
        for (const QString& picture : pictures)
            files.push_back(picture.toStdString());
        gui::AddSlides(doc, files);
        gui::MoveSlide(doc, 0, doc.SlideCount() - 1);
        model::TSlideImage slide = doc.Slide(0);
        slide.TitleText = "Caf\xc3\xa9 at dusk";
        slide.TransitionEffect = 17;
        doc.UndoStack()->push(
            new gui::TSetSlidesCommand(doc, {{doc.SlideIdAt(0), doc.Slide(0), slide}}, {}));
        model::TSlideShow show = doc.SlideShow();
        show.MovieWidth = 320;
        show.BackColor = 0x00123456;
        doc.UndoStack()->push(new gui::TSetSlideShowCommand(doc, doc.SlideShow(), show, {}));
    }

    TScriptedDialogs Dialogs;
    QString Folder;
    QString Work;
    QStringList Pictures;
};

TEST_F(AutosaveTest, ACopyIsKeptWhileTheShowIsModified) {
    auto window = NewWindow();
    gui::TAutosave& autosave = window->Autosave();
    EXPECT_EQ(autosave.Interval(), 1min);
    const QString copy = QString::fromStdString(autosave.FileName());
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(QFileInfo(copy).absolutePath(), QDir(Folder).absolutePath());

    // Nothing to keep while nothing changed.
    autosave.WriteIfChanged();
    EXPECT_FALSE(QFileInfo::exists(copy));

    // The tick writes the show as it is.
    Edit(window->Document(), Pictures);
    QSignalSpy written(&autosave, &gui::TAutosave::Written);
    autosave.SetInterval(10ms);
    ASSERT_TRUE(written.wait(ProgramWaitMs));
    autosave.SetInterval(gui::TAutosave::DefaultInterval);
    model::TShowState read;
    read.Reset();
    ASSERT_TRUE(project::ReadRecoveryFile(read, copy.toStdString()));
    ExpectSameShow(read, window->Document().State());

    // Saved: the copy goes, and comes back with the next change.
    const QString saved = QDir(Work).filePath("show.pvs");
    Dialogs.ProjectToSave.push_back(saved);
    ASSERT_TRUE(window->SaveProject());
    EXPECT_FALSE(QFileInfo::exists(copy));
    autosave.WriteIfChanged();
    EXPECT_FALSE(QFileInfo::exists(copy)) << "a saved show needs no copy";
    gui::MoveSlide(window->Document(), 0, 1);
    autosave.WriteIfChanged();
    ASSERT_TRUE(QFileInfo::exists(copy));
    ASSERT_TRUE(project::ReadRecoveryFile(read, copy.toStdString()));
    EXPECT_EQ(read.ProjectFileName, saved.toStdString());
    // Undone back to the saved show: nothing unsaved, no copy.
    window->Action("UndoItem")->trigger();
    EXPECT_FALSE(QFileInfo::exists(copy));

    // Closed on purpose, even without saving: the copy goes.
    gui::MoveSlide(window->Document(), 0, 1);
    autosave.WriteIfChanged();
    ASSERT_TRUE(QFileInfo::exists(copy));
    window->show();
    Dialogs.Answers.push_back(QMessageBox::No);
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(QFileInfo::exists(copy));
}

// A copy left by a window that crashed is offered once, by name; Yes puts
// the show back as modified under its file name, No drops it.
TEST_F(AutosaveTest, TheNextWindowOffersACrashedWindowsCopy) {
    const QString projectName = QDir(Work).filePath("trip.pvs");
    const struct {
        const char* Name;
        QString ProjectFileName;
        QMessageBox::StandardButton Answer;
        QString Question;
    } cases[] = {
        {"saved project, recovered", projectName, QMessageBox::Yes,
         "Recovery|Recover the unsaved changes of trip.pvs?"},
        {"new show, recovered",
         {},
         QMessageBox::Yes,
         "Recovery|Recover the unsaved changes of Untitled?"},
        {"refused", projectName, QMessageBox::No,
         "Recovery|Recover the unsaved changes of trip.pvs?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Dialogs.Asked.clear();
        std::string copyName;
        model::TShowState edited;
        {
            // The crashed window: its copy stays, as no close ran.
            auto crashed = NewWindow();
            if (!c.ProjectFileName.isEmpty()) {
                model::TShowState state;
                state.Reset();
                state.ProjectFileName = c.ProjectFileName.toStdString();
                crashed->Document().ResetTo(std::move(state));
            }
            Edit(crashed->Document(), Pictures);
            crashed->Autosave().WriteIfChanged();
            copyName = crashed->Autosave().FileName();
            edited = crashed->Document().State().Copy();
            // Another running window leaves it alone.
            auto other = NewWindow();
            EXPECT_FALSE(other->OfferRecovery());
            EXPECT_TRUE(Dialogs.Asked.isEmpty());
            // What the crash leaves: the copy without a live lock.
            const QString kept = QDir(Work).filePath("kept.pvr");
            QFile::remove(kept);
            ASSERT_TRUE(QFile::copy(QString::fromStdString(copyName), kept));
            crashed->Thumbnails().WaitForIdle();
            crashed.reset();
            ASSERT_TRUE(QFile::rename(kept, QString::fromStdString(copyName)));
        }

        auto window = NewWindow();
        Dialogs.Answers.push_back(c.Answer);
        window->show();
        QElapsedTimer waited;
        waited.start();
        while (Dialogs.Asked.isEmpty() && waited.elapsed() < ProgramWaitMs)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(Dialogs.Asked, QStringList{c.Question});
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(copyName)));
        gui::TShowDocument& doc = window->Document();
        if (c.Answer == QMessageBox::Yes) {
            ExpectSameShow(doc.State(), edited);
            EXPECT_TRUE(doc.IsModified());
            EXPECT_TRUE(window->isWindowModified());
            EXPECT_EQ(window->ProjectStatusText(), "Project: " + c.ProjectFileName);
            // It is the user's to save; then it is as any saved show.
            Dialogs.ProjectToSave.push_back(QDir(Work).filePath("recovered.pvs"));
            ASSERT_TRUE(window->SaveProject());
            EXPECT_FALSE(doc.IsModified());
        } else {
            EXPECT_EQ(doc.SlideCount(), 0);
            EXPECT_FALSE(doc.IsModified());
        }
        // Asked once only.
        auto next = NewWindow();
        EXPECT_FALSE(next->OfferRecovery());
        EXPECT_EQ(Dialogs.Asked.size(), 1);
        window->Thumbnails().WaitForIdle();
    }
}

// The program itself, killed while its show has unsaved changes: the next
// start gets every change back.
TEST_F(AutosaveTest, AKilledProgramsChangesAreRecovered) {
    // A saved project that the program opens from its command line, with the
    // pictures after it added as slides.
    const QString projectName = QDir(Work).filePath("holiday.pvs");
    {
        model::TShowState state;
        state.Reset();
        state.SlideShow.MovieWidth = 400;
        state.NewSlide().ImageFile = Pictures[0].toStdString();
        ASSERT_TRUE(project::WriteProject(state, projectName.toStdString()));
    }
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("PARVANE_AUTOSAVE_MS"), QStringLiteral("100"));
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(PARVANE_EDITOR), {projectName, Pictures[1], Pictures[2]});
    ASSERT_TRUE(program.waitForStarted(ProgramWaitMs));
    const QString prefix = QStringLiteral("recovery-%1-").arg(program.processId());

    // Waits for its copy, then kills it as a power cut would.
    QElapsedTimer waited;
    waited.start();
    QStringList copies;
    while (waited.elapsed() < ProgramWaitMs && program.state() == QProcess::Running) {
        copies = CopiesIn(Folder).filter(prefix);
        if (!copies.isEmpty())
            break;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    ASSERT_EQ(copies.size(), 1) << "the program wrote no copy";
    ASSERT_EQ(::kill(pid_t(program.processId()), SIGKILL), 0);
    ASSERT_TRUE(program.waitForFinished(ProgramWaitMs));
    EXPECT_EQ(program.exitStatus(), QProcess::CrashExit);
    ASSERT_EQ(CopiesIn(Folder).filter(prefix), copies) << "the kill leaves the copy";

    // The changes as the program made them.
    gui::TShowDocument expected;
    {
        model::TShowState state;
        state.Reset();
        ASSERT_TRUE(project::ReadProject(state, projectName.toStdString()));
        expected.ResetTo(std::move(state));
        gui::AddSlides(expected, {Pictures[1].toStdString(), Pictures[2].toStdString()});
    }

    // Started again.
    auto window = NewWindow();
    Dialogs.Answers.push_back(QMessageBox::Yes);
    window->show();
    waited.restart();
    while (Dialogs.Asked.isEmpty() && waited.elapsed() < ProgramWaitMs)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_EQ(Dialogs.Asked, QStringList{"Recovery|Recover the unsaved changes of holiday.pvs?"});
    ExpectSameShow(window->Document().State(), expected.State());
    EXPECT_TRUE(window->Document().IsModified());
    EXPECT_TRUE(CopiesIn(Folder).filter(prefix).isEmpty());
    window->Thumbnails().WaitForIdle();
    window->Document().ResetTo(model::TShowState{});
}

} // namespace
