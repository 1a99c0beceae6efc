// The publish dialog, its settings dialogs and the progress window, answered
// by pressing their buttons: the enabling rules, settings that start anew at
// every opening, outputs that stay open when they fail or are cancelled, and
// every output writing what parvane-cli publish writes.

#include "gui/dialogs/PublishDialog.h"

#include "GuiTestSupport.h"
#include "gui/MainWindow.h"
#include "gui/dialogs/ProgressWindow.h"
#include "gui/dialogs/PublishSettingsDialogs.h"
#include "gui/widgets/PreviewPage.h"
#include "gui/widgets/ThumbnailCache.h"
#include "project/ProgramFolders.h"
#include "video/VideoOutput.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>

namespace {

using TChoice = gui::TPublishDialog::TChoice;

// Both waits are in milliseconds: five minutes for each run of the command line or ffprobe, and
// two minutes for a preview build. waitForFinished returns false when its wait runs out, which the
// callers turn into a failure.
constexpr int CliWaitMs = 300000;
constexpr int BuildWaitMs = 120000;

// Indexed by the integer value of TChoice. The first test compares int(dialog->Choice()) with the
// index it pressed, and the outputs test presses ChoiceNames[int(c.Choice)], so this order must
// follow the enumeration's.
const char* const ChoiceNames[] = {"SwfChoice",        "ExeChoice",         "HtmlChoice",
                                   "AutoRunExeChoice", "AutoRunHtmlChoice", "VideoChoice"};
// Parallel to ChoiceNames. The SWF choice has no settings button, so its slot is null, and every
// loop over this array starts at 1 so the null never reaches Find.
const char* const SettingsNames[] = {nullptr,
                                     "ExeSettingsButton",
                                     "HtmlSettingsButton",
                                     "AutoRunExeSettingsButton",
                                     "AutoRunHtmlSettingsButton",
                                     "VideoSettingsButton"};

// A missing widget is recorded as a non-fatal failure naming it, and nullptr is returned so the
// test goes on. Press checks for that null; other callers use the result at once.
template <class T = QAbstractButton> T* Find(QWidget* parent, const char* name) {
    T* widget = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

// click() on an enabled button emits its signals before returning, so a modal dialog opened by the
// click runs its whole course inside this call. A click on a disabled button does nothing.
void Press(QWidget* parent, const char* name) {
    if (QAbstractButton* button = Find(parent, name))
        button->click();
}

// A file that cannot be opened reads as an empty array, the same as an empty file.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every file below folder by its relative path, with its bytes.
std::map<QString, QByteArray> Tree(const QString& folder) {
    // std::map keeps the relative paths sorted, so the name lists built from two trees line up
    // whatever order the directory iterator walks in.
    std::map<QString, QByteArray> files;
    // Files with Hidden takes dot files too and skips directory entries, so an empty folder adds
    // nothing to the tree.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys relative to the root make trees under different roots comparable: window/x/a.png
        // and cli/x/a.png both land under the key x/a.png.
        files[QDir(folder).relativeFilePath(path)] = ReadAll(path);
    }
    return files;
}

// The sorted names are compared first, and the ASSERT returns on a mismatch, so the at() lookup
// below always finds the name. The emptiness check keeps two empty folders from passing.
void ExpectSameTree(const QString& window, const QString& cli) {
    const auto windowFiles = Tree(window);
    const auto cliFiles = Tree(cli);
    std::vector<QString> windowNames, cliNames;
    for (const auto& [name, bytes] : windowFiles)
        windowNames.push_back(name);
    for (const auto& [name, bytes] : cliFiles)
        cliNames.push_back(name);
    ASSERT_EQ(windowNames, cliNames);
    ASSERT_FALSE(windowNames.empty());
    // Bytes are compared with == inside EXPECT_TRUE, so a mismatch reports only the file's name
    // instead of printing both contents.
    for (const auto& [name, bytes] : windowFiles)
        EXPECT_TRUE(bytes == cliFiles.at(name)) << name.toStdString() << " differs";
}

// A video's streams as ffprobe reads them, frames counted by decoding.
QJsonArray VideoStreams(const QString& file) {
    // -count_frames makes ffprobe decode every frame to fill nb_read_frames, which the JSON output
    // gives as a string; hence the caller's toString().toInt(). -of json wraps the entries in a
    // "streams" array.
    QProcess probe;
    probe.start("ffprobe",
                {"-v", "error", "-count_frames", "-show_entries",
                 "stream=codec_type,codec_name,nb_read_frames,width,height", "-of", "json", file});
    // These are EXPECTs because the function returns a value. After a failure the array may come
    // back empty, and the callers' ASSERT_FALSE(streams.isEmpty()) stops there.
    EXPECT_TRUE(probe.waitForFinished(CliWaitMs));
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(probe.readAllStandardOutput())["streams"].toArray();
}

// The largest width and height of the movie's lossless bitmaps, as the
// command line dumps them.
QSize LargestBitmap(const QString& movie) {
    // The dump writes one JSON object per line. A line that is not JSON, such as the empty one
    // after the last newline, parses to an empty object whose name matches nothing.
    QProcess dump;
    dump.start(PARVANE_CLI, {"dump", movie});
    EXPECT_TRUE(dump.waitForFinished(CliWaitMs));
    EXPECT_EQ(dump.exitCode(), 0) << dump.readAllStandardError().toStdString();
    // QSize() starts invalid at -1 by -1, so the first matching bitmap's size replaces it. With no
    // such tag the result stays invalid.
    QSize largest;
    for (const QByteArray& line : dump.readAllStandardOutput().split('\n')) {
        const QJsonObject tag = QJsonDocument::fromJson(line).object();
        // expandedTo takes each dimension's maximum separately: bitmaps of 160 by 120 and 120 by
        // 160 give 160 by 160, which need not be the size of any one bitmap.
        if (tag["name"].toString() == "DefineBitsLossless2")
            largest = largest.expandedTo({tag["BitmapWidth"].toInt(), tag["BitmapHeight"].toInt()});
    }
    return largest;
}

class PublishDialogTest : public ::testing::Test {
protected:
    // The steps run in order. The helper programs and the variable naming their folder come first.
    // Then come the window, the two pictures added, and a save to show.pvs, whose name later gives
    // the save dialogs their start names.
    void SetUp() override {
        guitest::EnsureApplication();
        Work = guitest::NewFolder("publish");
        // Stand-ins for the player stub, the launcher and the disc writer,
        // which records what it was asked to burn and takes a moment.
        Libexec = QDir(Work).filePath("libexec");
        QDir().mkpath(Libexec);
        // 500 copies of a 14-byte string make a 7000-byte stub file.
        Write(QDir(Libexec).filePath("showrun"), QByteArray("stand-in stub ").repeated(500));
        Write(QDir(Libexec).filePath("autorun"), "stand-in launcher");
        const QString writer = QDir(Libexec).filePath("discwrit");
        // The script sleeps half a second, so a burn lasts long enough for the outputs test's 5 ms
        // poll to see the busy dialog. It then writes its first argument and the two variables,
        // joined by |, to a file named burnt beside itself.
        Write(writer,
              "#!/bin/sh\nsleep 0.5\necho \"$1|$PARVANE_DISC_DEVICE|$PARVANE_DISC_IMAGE\" > "
              "\"$(dirname \"$0\")/burnt\"\n");
        // The owner's execute bit lets the script run through its #! line.
        QFile::setPermissions(writer, QFile::permissions(writer) | QFile::ExeOwner);
        // TearDown unsets this variable again.
        qputenv(project::LibexecDirVariable, Libexec.toLocal8Bit());
        // A disc drive of its own, whatever this computer has.
        Devices = QDir(Work).filePath("dev");
        // An empty file named sr0 in a folder of its own stands for the one drive. The outputs
        // test points the dialog at this folder and expects the burn record to name Devices/sr0.
        QDir().mkpath(Devices);
        Write(QDir(Devices).filePath("sr0"), {});

        // Queued for the picture picker that the AddSlideItem action opens next. The pictures are
        // 64 by 48, the same size as the tiny stage set later.
        Dialogs.PictureFiles.push_back({guitest::WritePicture(Work, "a.png", {64, 48}, Qt::red),
                                        guitest::WritePicture(Work, "b.png", {64, 48}, Qt::blue)});
        Window = std::make_unique<gui::TMainWindow>(&Dialogs);
        Window->Action("AddSlideItem")->trigger();
        Project = QDir(Work).filePath("show.pvs");
        Dialogs.ProjectToSave.push_back(Project);
        // Saving gives later command-line runs a file to read, and gives the save dialogs a start
        // name such as show.swf beside it.
        ASSERT_TRUE(Window->SaveProjectAs());
    }

    void TearDown() override {
        // Thumbnail work is waited for before the document is reset to an empty show. Window
        // itself is destroyed only after this, with the fixture.
        Window->Thumbnails().WaitForIdle();
        Window->Document().ResetTo(model::TShowState{});
        qunsetenv(project::LibexecDirVariable);
    }

    // An ASSERT failure inside this helper returns only from the helper; the calling test goes on.
    static void Write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }

    // Opens File > Publish... and hands the dialog to answer, which must close it.
    bool Publish(const std::function<void(gui::TPublishDialog*)>& answer) {
        // Returns what AnswerDialog returns. The answer must end with OK succeeding, Cancel, or
        // reject(), or the dialog stays open.
        return guitest::AnswerDialog<gui::TPublishDialog>(
            [this] { Window->Action("PublishItem")->trigger(); }, answer);
    }

    void RunCli(const QStringList& args) {
        // The project and -q always come first, so args carry the output flag, its target and the
        // settings flags, in that order.
        RunCliCommand(QStringList{"publish", Project, "-q"} + args);
    }

    static void RunCliCommand(const QStringList& args) {
        QProcess cli;
        cli.start(PARVANE_CLI, args);
        // As in Write, a failed ASSERT here leaves only this helper, not the caller's test.
        ASSERT_TRUE(cli.waitForFinished(CliWaitMs));
        ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
    }

    // A show of a few frames on a tiny stage, so a video of it is quick.
    void MakeShowTiny() {
        // At 10 frames per second, with two transition and three interval frames per slide, the
        // show stays a few frames long. The edits are made to the file through the command line.
        RunCliCommand({"set", Project, "MovieWidth=64", "MovieHeight=48", "FramePerSecond=10"});
        RunCliCommand({"set", Project, "--all-slides", "TransitionFrames=2", "IntervalFrames=3"});
        // Reopening loads the command line's edits into the window's document; the stage width
        // check confirms the reload took.
        ASSERT_TRUE(Window->OpenProjectFile(Project));
        ASSERT_EQ(Window->Document().State().SlideShow.MovieWidth, 64);
    }

    // Work is a new folder per test; Libexec, Devices and Project all lie inside it.
    QString Work;
    QString Libexec;
    QString Devices;
    QString Project;
    // Scripted answers and records shared by the window and the tests. Queued files, folders and
    // answers are used in the order pushed. Asked, Errors, LastFilter and LastStartName record
    // what the window showed.
    guitest::TScriptedDialogs Dialogs;
    // Declared after Dialogs, so it is destroyed before the Dialogs it was given.
    std::unique_ptr<gui::TMainWindow> Window;
};

// Checks the dialog's defaults and which widgets each choice enables. Also checks that OK and
// Cancel in the settings dialogs keep or drop edits, and which settings carry from one opening to
// the next.
TEST_F(PublishDialogTest, EnablingRulesAndSettingsThatStartAnewAtEveryOpening) {
    ASSERT_TRUE(Publish([&](gui::TPublishDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Publish");
        EXPECT_TRUE(Find<QRadioButton>(dialog, "SwfChoice")->isChecked());
        EXPECT_TRUE(Find<QRadioButton>(dialog, "BurnChoice")->isChecked());
        EXPECT_TRUE(Find<QLabel>(dialog, "IconPathPanel")->text().isEmpty());
        EXPECT_FALSE(Find<QLabel>(dialog, "IconImage")->pixmap().isNull());
        // Each choice enables its own "Settings..." only, and the AutoRun
        // group's controls only for the two AutoRun choices.
        for (int choice = 0; choice < gui::TPublishDialog::ChoiceCount; ++choice) {
            // The index is both the radio pressed and the expected Choice(). Pressing
            // ChoiceNames[2], HtmlChoice, must give choice 2 and enable HtmlSettingsButton alone.
            Press(dialog, ChoiceNames[choice]);
            EXPECT_EQ(int(dialog->Choice()), choice);
            // Starts at 1 because SWF has no settings button. For SWF, choice 0, every settings
            // button must be disabled.
            for (int other = 1; other < gui::TPublishDialog::ChoiceCount; ++other)
                EXPECT_EQ(Find(dialog, SettingsNames[other])->isEnabled(), other == choice)
                    << ChoiceNames[choice] << " " << SettingsNames[other];
            // True only for choices 3 and 4 in ChoiceNames' order. The burn, folder and image
            // radios and the icon controls follow this flag.
            const bool autoRun =
                choice == int(TChoice::AutoRunExecutable) || choice == int(TChoice::AutoRunHtml);
            for (const char* name :
                 {"BurnChoice", "FolderChoice", "ImageChoice", "IconLabel", "SelectIconButton"})
                EXPECT_EQ(Find<QWidget>(dialog, name)->isEnabled(), autoRun)
                    << ChoiceNames[choice] << " " << name;
        }

        // The title is one setting of both dialogs; OK keeps what was typed.
        Press(dialog, "HtmlChoice");
        // HtmlChoice is pressed first because clicking a disabled settings button would open
        // nothing, and AnswerDialog would fail.
        EXPECT_TRUE(guitest::AnswerDialog<gui::THtmlSettingsDialog>(
            [&] { Press(dialog, "HtmlSettingsButton"); },
            [](gui::THtmlSettingsDialog* settings) {
                EXPECT_EQ(settings->windowTitle(), "HTML File Settings");
                EXPECT_EQ(Find<QLineEdit>(settings, "TitleEdit")->text(), "Slide Show");
                EXPECT_EQ(Find<QLineEdit>(settings, "SWFFileNameEdit")->text(), "");
                EXPECT_TRUE(Find<QCheckBox>(settings, "WebPlayerCheck")->isChecked());
                Find<QLineEdit>(settings, "TitleEdit")->setText("Beach");
                Find<QLineEdit>(settings, "SWFFileNameEdit")->setText("intro");
                Press(settings, "OKButton");
            }));
        // The dialog keeps the accepted values after the settings dialog has closed.
        EXPECT_EQ(dialog->HtmlSettings().Title, "Beach");
        EXPECT_EQ(dialog->HtmlSettings().SWFFileName, "intro");
        // Cancel keeps the earlier values.
        Press(dialog, "ExeChoice");
        // TitleEdit shows Beach here because the HTML dialog's OK set the title both dialogs
        // share.
        EXPECT_TRUE(guitest::AnswerDialog<gui::TExeSettingsDialog>(
            [&] { Press(dialog, "ExeSettingsButton"); },
            [](gui::TExeSettingsDialog* settings) {
                EXPECT_EQ(settings->windowTitle(), "Executable File Settings");
                EXPECT_EQ(Find<QLineEdit>(settings, "TitleEdit")->text(), "Beach");
                EXPECT_EQ(Find<QComboBox>(settings, "StyleBox")->currentText(), "Normal");
                EXPECT_EQ(Find<QComboBox>(settings, "KeyForExitBox")->currentText(), "Any");
                Find<QLineEdit>(settings, "TitleEdit")->setText("Lake");
                // Index 2 of the style box is the one the outputs test pairs with --style
                // fullscreen.
                Find<QComboBox>(settings, "StyleBox")->setCurrentIndex(2);
                Press(settings, "CancelButton");
            }));
        // Cancel dropped both the typed title and the style change.
        EXPECT_EQ(dialog->ExeSettings().Title, "Beach");
        EXPECT_EQ(dialog->ExeSettings().Style, publish::TExeStyle::Normal);
        Press(dialog, "CancelButton");
    }));

    // Everything but the web player starts anew; that one is remembered.
    ASSERT_TRUE(Publish([&](gui::TPublishDialog* dialog) {
        // A new opening: the choice and the HTML settings are back to their defaults, though the
        // last opening changed them.
        EXPECT_TRUE(Find<QRadioButton>(dialog, "SwfChoice")->isChecked());
        EXPECT_EQ(dialog->HtmlSettings().Title, "Slide Show");
        EXPECT_EQ(dialog->HtmlSettings().SWFFileName, "");
        // The AutoRun page choice uses the same HTML settings dialog as the plain page.
        Press(dialog, "AutoRunHtmlChoice");
        EXPECT_TRUE(guitest::AnswerDialog<gui::THtmlSettingsDialog>(
            [&] { Press(dialog, "AutoRunHtmlSettingsButton"); },
            [](gui::THtmlSettingsDialog* settings) {
                EXPECT_EQ(Find<QLineEdit>(settings, "TitleEdit")->text(), "Slide Show");
                Find<QCheckBox>(settings, "WebPlayerCheck")->setChecked(false);
                Press(settings, "OKButton");
            }));
        Press(dialog, "CancelButton");
    }));
    ASSERT_TRUE(Publish([&](gui::TPublishDialog* dialog) {
        // The web player set off in the last opening is still off in this one.
        EXPECT_FALSE(dialog->HtmlSettings().WebPlayer);
        Press(dialog, "HtmlChoice");
        // Turning it back on leaves the remembered web player as this test found it, checked at
        // its first opening.
        EXPECT_TRUE(guitest::AnswerDialog<gui::THtmlSettingsDialog>(
            [&] { Press(dialog, "HtmlSettingsButton"); },
            [](gui::THtmlSettingsDialog* settings) {
                Find<QCheckBox>(settings, "WebPlayerCheck")->setChecked(true);
                Press(settings, "OKButton");
            }));
        Press(dialog, "CancelButton");
    }));
}

// Cancelled pickers write nothing. A refused or failed output reports an error, leaves the dialog
// open for another try, and never offers to open what failed.
TEST_F(PublishDialogTest, CancelledPickersAndFailedOutputsKeepTheDialogOpen) {
    const QString picture = QDir(Work).filePath("a.png");
    const QByteArray pictureBytes = ReadAll(picture);
    ASSERT_TRUE(Publish([&](gui::TPublishDialog* dialog) {
        // A cancelled save dialog or folder browser writes nothing.
        Dialogs.FilesToSave.push_back({});
        // The empty entry queued above stands for a cancelled save dialog, so the dialog stays
        // open.
        Press(dialog, "OKButton");
        EXPECT_TRUE(dialog->isVisible());
        // Filters are passed as a label and a pattern joined by |.
        EXPECT_EQ(Dialogs.LastFilter, "SWF files (*.swf)|*.swf");
        // Save dialogs start beside the project, under its name.
        EXPECT_EQ(Dialogs.LastStartName, QDir(Work).filePath("show.swf"));
        Press(dialog, "AutoRunExeChoice");
        Press(dialog, "FolderChoice");
        // An empty folder answers, as a cancel, the folder browser that the AutoRun folder output
        // opens.
        Dialogs.Folders.push_back({});
        Press(dialog, "OKButton");
        EXPECT_TRUE(dialog->isVisible());
        // Asked records each question as caption|text; here only the browser's caption is
        // recorded.
        EXPECT_EQ(Dialogs.Asked.back(), "Select Folder for the AutoRun Files");
        Press(dialog, "ImageChoice");
        Dialogs.FilesToSave.push_back({});
        Press(dialog, "OKButton");
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(Dialogs.LastFilter, "ISO disc images (*.iso)|*.iso");
        EXPECT_EQ(Dialogs.LastStartName, QDir(Work).filePath("show.iso"));

        // A movie over one of the show's own pictures is refused before the
        // build, with the reason.
        Press(dialog, "SwfChoice");
        // a.png is one of the show's own pictures, so this movie would overwrite its source. The
        // error names it, and the picture's bytes are unchanged.
        Dialogs.FilesToSave.push_back(picture);
        Press(dialog, "OKButton");
        EXPECT_TRUE(dialog->isVisible());
        ASSERT_EQ(Dialogs.Errors.size(), 1);
        EXPECT_TRUE(Dialogs.Errors.front().contains("a.png"))
            << Dialogs.Errors.front().toStdString();
        EXPECT_EQ(ReadAll(picture), pictureBytes);

        // The HTML page where no folder can be made.
        Press(dialog, "HtmlChoice");
        // The path lies below a.png, a plain file, so nothing can be made there, and the second
        // error follows.
        Dialogs.FilesToSave.push_back(QDir(picture).filePath("page.htm"));
        Press(dialog, "OKButton");
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(Dialogs.Errors.size(), 2);
        EXPECT_TRUE(Dialogs.Asked.filter("HTML|").isEmpty()) << "no offer to open a failed page";
        // The start name comes from the project and the chosen output's extension, not from the
        // path picked last.
        EXPECT_EQ(Dialogs.LastStartName, QDir(Work).filePath("show.htm"));

        // A video in a format there is no encoder for.
        Press(dialog, "VideoChoice");
        // Saving as .avi asks for a format with no encoder. The third error names the file, and no
        // file is left behind.
        Dialogs.FilesToSave.push_back(QDir(Work).filePath("show.avi"));
        Press(dialog, "OKButton");
        EXPECT_TRUE(dialog->isVisible());
        ASSERT_EQ(Dialogs.Errors.size(), 3);
        EXPECT_TRUE(Dialogs.Errors.back().contains("show.avi"))
            << Dialogs.Errors.back().toStdString();
        EXPECT_FALSE(QFile::exists(QDir(Work).filePath("show.avi")));
        EXPECT_TRUE(Dialogs.Asked.filter("Video|").isEmpty()) << "no offer to open a failed video";
        // The video's start name is show.mp4, even though .avi was picked last.
        EXPECT_EQ(Dialogs.LastStartName, QDir(Work).filePath("show.mp4"));
        Press(dialog, "ExeChoice");
        Dialogs.FilesToSave.push_back({});
        Press(dialog, "OKButton");
        // The executable's start name has no extension: show.
        EXPECT_EQ(Dialogs.LastStartName, QDir(Work).filePath("show"));
        Press(dialog, "CancelButton");
    }));
}

// Presses Cancel in every progress window the moment it shows, before its
// work has started, however quickly that work would end.
class TCancelOnShow final : public QObject {
public:
    // An application-wide filter sees every object's events, so it catches each progress window
    // without holding a pointer to one. The destructor removes it, so cancelling lasts only as
    // long as the object.
    TCancelOnShow() { QCoreApplication::instance()->installEventFilter(this); }
    ~TCancelOnShow() override { QCoreApplication::instance()->removeEventFilter(this); }
    int Cancels = 0;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        // qobject_cast yields null for any other object, so only progress windows count.
        auto* progress = qobject_cast<gui::TProgressWindow*>(object);
        if (progress && event->type() == QEvent::Show) {
            EXPECT_EQ(progress->windowTitle(), "Progress");
            EXPECT_EQ(progress->windowModality(), Qt::WindowModal);
            // Clicked within the Show event, before the window's work has started, so even a build
            // that would end at once is cancelled.
            progress->CancelButton().click();
            ++Cancels;
        }
        // Returning false lets the Show event reach the window as usual.
        return false;
    }
};

TEST_F(PublishDialogTest, WithoutADiscDriveBurningSaysSoBeforeBuilding) {
    // The staged launcher is removed first, so its absence afterwards shows the build never ran.
    const QString staged =
        QDir(QString::fromStdString(project::TmpCDDir())).filePath("autorun.exe");
    QFile::remove(staged);
    ASSERT_TRUE(Publish([&](gui::TPublishDialog* dialog) {
        // A fresh empty folder holds no drive, so burning finds none.
        dialog->SetDiscDeviceFolder(guitest::NewFolder("no-drives").toStdString());
        Press(dialog, "AutoRunExeChoice");
        // The queued Ok answers the no-drive message, the only question asked.
        Dialogs.Answers.push_back(QMessageBox::Ok);
        Press(dialog, "OKButton");
        EXPECT_TRUE(dialog->isVisible());
        ASSERT_EQ(Dialogs.Asked.size(), 1);
        EXPECT_TRUE(Dialogs.Asked.front().startsWith(
            "AutoRun CD/DVD|There is no CD/DVD drive on this computer"))
            << Dialogs.Asked.front().toStdString();
        // The message names the disc image choice the user can take instead.
        EXPECT_TRUE(Dialogs.Asked.front().contains("\"Write a Disc Image (.iso)\""));
        Press(dialog, "CancelButton");
    }));
    EXPECT_FALSE(QFile::exists(staged)) << "nothing built";
    // No burnt record means the disc writer never ran.
    EXPECT_FALSE(QFile::exists(QDir(Libexec).filePath("burnt")));
}

// The real folder browser lets the user make the folder the files go into.
TEST_F(PublishDialogTest, TheFolderBrowserMakesNewFolders) {
    // Runs the real TDialogs against a real QFileDialog, not the scripted answers.
    const QString parent = guitest::NewFolder("browse");
    const QString caption = "Select Folder for the AutoRun Files";
    gui::TDialogs dialogs;
    QString chosen;
    ASSERT_TRUE(guitest::AnswerDialog<QFileDialog>(
        [&] { chosen = dialogs.ChooseFolder(nullptr, caption); },
        [&](QFileDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), caption);
            // The parent is empty, so the folder that newFolderButton makes is its only subfolder.
            dialog->setDirectory(parent);
            auto* newFolder = dialog->findChild<QAbstractButton*>("newFolderButton");
            ASSERT_NE(newFolder, nullptr);
            EXPECT_TRUE(newFolder->isEnabled());
            newFolder->click();
            // Lets queued events run before the folder listing is read.
            QTest::qWait(0);
            const QStringList made = QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
            ASSERT_EQ(made.size(), 1);
            // Choosing the new folder must return its path: a directory directly inside parent.
            guitest::ChooseFile(*dialog, QDir(parent).filePath(made.front()));
        }));
    EXPECT_EQ(QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
    EXPECT_EQ(QFileInfo(chosen).dir().path(), parent);
    EXPECT_TRUE(QFileInfo(chosen).isDir()) << chosen.toStdString();
}

TEST_F(PublishDialogTest, TheSaveDialogStartsAtTheStartName) {
    // TDialogs::SaveFile takes a filter, a default suffix and a start name. The dialog must open
    // in the start name's folder with its file name filled in.
    const QString folder = guitest::NewFolder("start");
    gui::TDialogs dialogs;
    QString chosen;
    ASSERT_TRUE(guitest::AnswerDialog<QFileDialog>(
        [&] {
            chosen = dialogs.SaveFile(nullptr, "SWF files (*.swf)|*.swf", "swf",
                                      QDir(folder).filePath("holiday.swf"));
        },
        [&](QFileDialog* dialog) {
            EXPECT_EQ(QDir(dialog->directory()).absolutePath(), QDir(folder).absolutePath());
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(name, nullptr);
            EXPECT_EQ(name->text(), "holiday.swf");
            // The name typed has no extension, so the default suffix swf is appended: other
            // becomes other.swf.
            guitest::ChooseFile(*dialog, QDir(folder).filePath("other"));
        }));
    EXPECT_EQ(chosen, QDir(folder).filePath("other.swf"));
}

TEST_F(PublishDialogTest, CancelInTheProgressWindowLeavesNoMovieFile) {
    // A tiny show keeps each build short, and the cancel comes before any work starts, so it never
    // races the build.
    MakeShowTiny();
    for (const auto& [choice, extension] :
         {std::pair{"SwfChoice", "swf"}, std::pair{"VideoChoice", "mp4"}}) {
        SCOPED_TRACE(choice);
        // Cleared on each pass so each pass checks only its own questions.
        Dialogs.Asked.clear();
        const QString movie = QDir(Work).filePath(QString("cancelled.") + extension);
        // Copied: the naming check parses with clang 14, which cannot capture a structured binding.
        ASSERT_TRUE(Publish([&, choice = choice](gui::TPublishDialog* dialog) {
            Press(dialog, choice);
            // Made inside the answer, so only this publish's progress window is cancelled.
            TCancelOnShow cancel;
            Dialogs.FilesToSave.push_back(movie);
            Press(dialog, "OKButton");
            // Exactly one progress window was shown and cancelled.
            EXPECT_EQ(cancel.Cancels, 1);
            EXPECT_TRUE(dialog->isVisible()) << "a cancelled output keeps the dialog open";
            EXPECT_FALSE(dialog->ProgressWindow().isVisible());
            Press(dialog, "CancelButton");
        }));
        EXPECT_FALSE(QFile::exists(movie));
        // Matches any file, hidden or not, whose name holds the extension. For mp4, *.mp4* and
        // .*.mp4* cover cancelled.mp4 and any name that adds to it.
        const QString pattern = QString("*.%1*").arg(extension);
        EXPECT_EQ(QDir(Work).entryList({pattern, "." + pattern}, QDir::Files | QDir::Hidden),
                  QStringList{});
        EXPECT_TRUE(Dialogs.Errors.isEmpty()) << "a cancelled build is no error";
        EXPECT_TRUE(Dialogs.Asked.isEmpty()) << Dialogs.Asked.join('\n').toStdString();
    }

    // The preview's build: no temporary movie, no player, nothing to explain.
    QFile::remove(QString::fromStdString(project::TmpFlashFile()));
    // The preview's build is cancelled the same way. Its temporary movie was removed beforehand,
    // so its absence below shows nothing was written.
    gui::TPreviewPage& page = Window->PreviewPage();
    // Built's first argument is the build's success flag.
    QSignalSpy built(&page, &gui::TPreviewPage::Built);
    {
        TCancelOnShow cancel;
        // Showing page 1 starts the preview's build. The cancelling block ends only after Built
        // arrives.
        Window->ShowPage(1);
        ASSERT_TRUE(built.wait(BuildWaitMs));
        EXPECT_EQ(cancel.Cancels, 1);
    }
    EXPECT_FALSE(built.front().front().toBool());
    EXPECT_EQ(page.Player(), nullptr);
    EXPECT_TRUE(page.FailureText().isEmpty());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(project::TmpFlashFile())));
    // Returns to page 0, the page the window started on.
    Window->ShowPage(0);
}

// Each output from the window and from the command line with the same
// settings, into folders of their own: the same files, byte for byte.
TEST_F(PublishDialogTest, EachOutputWritesWhatTheCommandLineWrites) {
    // Staged outputs are built in this folder, and its contents are what the disc writer burns or
    // writes to an image.
    const QString burnFolder = QString::fromStdString(project::TmpCDDir());
    // A disc icon of the user's, not the program's default.
    const QString icon = QDir(Work).filePath("disc.ico");
    // Any bytes will do, since the outputs are only compared with each other.
    Write(icon, "stand-in icon");
    // One row per output. Each row holds the choice pressed, the settings made in the dialog,
    // where the output goes, the command line's output flag and, for a staged disc, the image's
    // name.
    const struct {
        const char* Name;
        TChoice Choice;
        // Sets the dialog's settings; empty: the defaults.
        std::function<void(gui::TPublishDialog*)> Settings;
        // The output's file or folder name inside its folder; empty: staged
        // for the disc writer.
        QString Target;
        QStringList CliArgs;
        // Staged: the disc image's name; empty: burnt on the drive.
        QString Image;
    } cases[] = {
        {"movie", TChoice::Swf, {}, "show.swf", {"--swf"}, {}},
        {"executable",
         TChoice::Executable,
         [](gui::TPublishDialog* dialog) {
             EXPECT_TRUE(guitest::AnswerDialog<gui::TExeSettingsDialog>(
                 [&] { Press(dialog, "ExeSettingsButton"); },
                 [](gui::TExeSettingsDialog* settings) {
                     Find<QLineEdit>(settings, "TitleEdit")->setText("Beach");
                     Find<QComboBox>(settings, "StyleBox")->setCurrentIndex(2);
                     Find<QComboBox>(settings, "KeyForExitBox")->setCurrentIndex(1);
                     Press(settings, "OKButton");
                 }));
         },
         "show",
         {"--exe"},
         {}},
        {"page",
         TChoice::Html,
         [](gui::TPublishDialog* dialog) {
             EXPECT_TRUE(guitest::AnswerDialog<gui::THtmlSettingsDialog>(
                 [&] { Press(dialog, "HtmlSettingsButton"); },
                 [](gui::THtmlSettingsDialog* settings) {
                     Find<QLineEdit>(settings, "TitleEdit")->setText("Beach");
                     Find<QLineEdit>(settings, "SWFFileNameEdit")->setText("intro");
                     Press(settings, "OKButton");
                 }));
         },
         "show.htm",
         {"--html"},
         {}},
        {"disc folder with the program",
         TChoice::AutoRunExecutable,
         [&](gui::TPublishDialog* dialog) {
             Press(dialog, "FolderChoice");
             Dialogs.FileToOpen.push_back(icon);
             Press(dialog, "SelectIconButton");
             EXPECT_EQ(Dialogs.LastFilter, "Icons (*.ico)|*.ico");
             EXPECT_EQ(Find<QLabel>(dialog, "IconPathPanel")->text(), icon);
         },
         "disc",
         {"--autorun"},
         {}},
        {"burnt disc with the page", TChoice::AutoRunHtml, {}, {}, {"--burn"}, {}},
        {"disc image with the program",
         TChoice::AutoRunExecutable,
         [](gui::TPublishDialog* dialog) { Press(dialog, "ImageChoice"); },
         {},
         {"--burn"},
         "show.iso"},
    };
    // Index i holds the command line's flags for the settings of cases[i]. StyleBox index 2 is
    // --style fullscreen, KeyForExitBox index 1 is --exit-key esc, and the AutoRun variant follows
    // the choice.
    const QStringList settingsArgs[] = {
        // In the order of the cases.
        {},
        {"--title", "Beach", "--style", "fullscreen", "--exit-key", "esc"},
        {"--title", "Beach", "--swf-name", "intro", "--web-player"},
        {"--variant", "exe", "--icon", icon},
        {"--variant", "html", "--web-player"},
        {"--variant", "exe"},
    };

    // Walks settingsArgs alongside cases.
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString windowFolder = guitest::NewFolder("window");
        const QString cliFolder = guitest::NewFolder("cli");
        // Empty for the burnt disc and the disc image, whose outputs are staged in burnFolder.
        const QString target =
            c.Target.isEmpty() ? QString() : QDir(windowFolder).filePath(c.Target);
        // The staging folder and the burn record are cleared so each case sees only its own. The
        // records of questions, opened documents and started programs also start empty.
        QDir(burnFolder).removeRecursively();
        QFile::remove(QDir(Libexec).filePath("burnt"));
        Dialogs.Asked.clear();
        Dialogs.OpenedDocuments.clear();
        Dialogs.StartedPrograms.clear();

        bool refusedInput = false;
        ASSERT_TRUE(Publish([&](gui::TPublishDialog* dialog) {
            Press(dialog, ChoiceNames[int(c.Choice)]);
            // Points the dialog at Devices, whose sr0 is the one drive found.
            dialog->SetDiscDeviceFolder(Devices.toStdString());
            if (c.Settings)
                c.Settings(dialog);
            // Routes the output to the picker it opens. The image's name goes to a save dialog,
            // the AutoRun program's folder to the folder browser, and any other target to a save
            // dialog. The burnt disc needs no picker.
            if (!c.Image.isEmpty())
                Dialogs.FilesToSave.push_back(QDir(windowFolder).filePath(c.Image));
            else if (c.Choice == TChoice::AutoRunExecutable)
                Dialogs.Folders.push_back(target);
            else if (!target.isEmpty())
                Dialogs.FilesToSave.push_back(target);
            // Only the page and the executable ask whether to open or launch what they made. The
            // Yes is recorded below as an opened document or a started program.
            if (c.Choice == TChoice::Html || c.Choice == TChoice::Executable)
                Dialogs.Answers.push_back(QMessageBox::Yes);
            // While the disc writer runs the window is painted, the dialog
            // takes nothing.
            QTimer poll;
            // Every 5 ms, while the busy cursor is set, records whether OK, Cancel and the group
            // of choices are all disabled. It also checks that reject() does not close the dialog.
            // After one successful check the timer does nothing more.
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (!QApplication::overrideCursor() || refusedInput)
                    return;
                refusedInput = !Find(dialog, "OKButton")->isEnabled() &&
                               !Find(dialog, "CancelButton")->isEnabled() &&
                               !Find<QWidget>(dialog, "PublishGroup")->isEnabled();
                dialog->reject();
                EXPECT_TRUE(dialog->isVisible());
            });
            poll.start(5);
            // The whole publish runs inside this press: picker, build, disc writer and question.
            Press(dialog, "OKButton");
        }));
        EXPECT_TRUE(Dialogs.Errors.isEmpty()) << Dialogs.Errors.join('\n').toStdString();

        if (c.Choice == TChoice::Html) {
            EXPECT_EQ(Dialogs.Asked, QStringList{"HTML|HTML file created, open it?"});
            EXPECT_EQ(Dialogs.OpenedDocuments, QStringList{target});
        }
        if (c.Choice == TChoice::Executable) {
            EXPECT_EQ(Dialogs.Asked,
                      QStringList{"Executable File|Executable file created, launch it?"});
            EXPECT_EQ(Dialogs.StartedPrograms, QStringList{target});
        }

        QString windowTree = windowFolder;
        QString cliTarget;
        // Only the staged cases must have refused input; the disc writer's half-second sleep gives
        // the poll its chance.
        if (c.Target.isEmpty()) {
            // The staging folder, burnt on the drive found or written to
            // the image through the disc writer.
            EXPECT_TRUE(refusedInput);
            // A burn names the drive and no image; an image names the reverse. So the burn case
            // expects B<TmpCDDir>|<Devices>/sr0| and the image case expects
            // B<TmpCDDir>||<window>/show.iso.
            const QString drive = c.Image.isEmpty() ? QDir(Devices).filePath("sr0") : QString();
            const QString image =
                c.Image.isEmpty() ? QString() : QDir(windowFolder).filePath(c.Image);
            EXPECT_EQ(ReadAll(QDir(Libexec).filePath("burnt")).trimmed(),
                      ("B" + burnFolder + "|" + drive + "|" + image).toUtf8());
            // The staged tree is moved aside so the command line can stage into the same folder
            // afresh. The destination is removed first so the rename has a free name.
            windowTree = QDir(Work).filePath("burn-window");
            QDir(windowTree).removeRecursively();
            ASSERT_TRUE(QDir().rename(burnFolder, windowTree));
        } else {
            // For the executable the command line becomes publish show.pvs -q --exe <cli>/show
            // --title Beach --style fullscreen --exit-key esc --fit-pictures. Staged cases pass no
            // target.
            cliTarget = QDir(cliFolder).filePath(c.Target);
        }
        // The window reduces pictures to the stage unless told otherwise.
        RunCli(c.CliArgs + (cliTarget.isEmpty() ? QStringList{} : QStringList{cliTarget}) +
               settingsArgs[index] + QStringList{"--fit-pictures"});
        // Staged cases compare the moved window tree with the folder the command line has just
        // staged into.
        ExpectSameTree(windowTree, c.Target.isEmpty() ? burnFolder : cliFolder);
        ++index;
    }
}

// The video's settings start from the stage's size, reach the file as set,
// and the window's video is the command line's with the same settings.
TEST_F(PublishDialogTest, VideoOutputTakesItsSettingsAsTheCommandLineDoes) {
    // Checks the video settings' defaults, that chosen values reach the file, and that the next
    // opening drops them.
    MakeShowTiny();
    const QString target = QDir(guitest::NewFolder("window")).filePath("show.mp4");
    const QString cliTarget = QDir(guitest::NewFolder("cli")).filePath("show.mp4");
    Dialogs.Asked.clear();
    ASSERT_TRUE(Publish([&](gui::TPublishDialog* dialog) {
        Press(dialog, "VideoChoice");
        EXPECT_TRUE(guitest::AnswerDialog<gui::TVideoSettingsDialog>(
            [&] { Press(dialog, "VideoSettingsButton"); },
            [](gui::TVideoSettingsDialog* settings) {
                EXPECT_EQ(settings->windowTitle(), "Video Settings");
                auto* stage = Find<QRadioButton>(settings, "StageSizeChoice");
                EXPECT_TRUE(stage->isChecked());
                // The stage size choice shows the stage's 64 by 48, written with a multiplication
                // sign.
                EXPECT_TRUE(stage->text().contains(QString::fromUtf8("64 \u00d7 48")))
                    << stage->text().toStdString();
                auto* width = Find<QSpinBox>(settings, "WidthBox");
                auto* height = Find<QSpinBox>(settings, "HeightBox");
                EXPECT_EQ(width->value(), 64);
                EXPECT_EQ(height->value(), 48);
                // The size boxes show the stage's size and stay disabled until a size of one's own
                // is chosen.
                EXPECT_FALSE(width->isEnabled());
                auto* quality = Find<QComboBox>(settings, "QualityBox");
                EXPECT_EQ(quality->currentText(), "Medium");
                EXPECT_EQ(quality->count(), 3);
                EXPECT_EQ(quality->itemText(0), "Low");
                EXPECT_EQ(quality->itemText(2), "High");
                EXPECT_TRUE(Find<QCheckBox>(settings, "NavigatorCheck")->isChecked());
                EXPECT_EQ(Find<QCheckBox>(settings, "NavigatorCheck")->accessibleName(),
                          "Show the navigator");
                // Choosing a size of one's own enables the boxes.
                Press(settings, "ChosenSizeChoice");
                EXPECT_TRUE(width->isEnabled());
                width->setValue(32);
                height->setValue(20);
                quality->setCurrentIndex(2);
                Find<QCheckBox>(settings, "NavigatorCheck")->setChecked(false);
                Press(settings, "OKButton");
            }));
        // The accepted settings are 32 by 20, the third quality, and no navigator.
        EXPECT_EQ(dialog->VideoSettings().Width, 32);
        EXPECT_EQ(dialog->VideoSettings().Height, 20);
        EXPECT_EQ(dialog->VideoSettings().Quality, video::TVideoQuality::High);
        EXPECT_FALSE(dialog->VideoSettings().Navigator);
        Dialogs.FilesToSave.push_back(target);
        // Yes accepts the offer to open the video, recorded below as the one opened document.
        Dialogs.Answers.push_back(QMessageBox::Yes);
        Press(dialog, "OKButton");
    }));
    EXPECT_TRUE(Dialogs.Errors.isEmpty()) << Dialogs.Errors.join('\n').toStdString();
    // MP4 comes first in the filter while MP4 is the chosen format.
    EXPECT_EQ(Dialogs.LastFilter, "MP4 video (*.mp4)|*.mp4|WebM video (*.webm)|*.webm");
    EXPECT_EQ(Dialogs.Asked, QStringList{"Video|Video file created, open it?"});
    EXPECT_EQ(Dialogs.OpenedDocuments, QStringList{target});

    // The same settings on the command line: --size WxH, --quality HIGH for the third entry, and
    // --no-navigator.
    RunCli({"--video", cliTarget, "--size", "32x20", "--quality", "HIGH", "--no-navigator",
            "--fit-pictures"});
    const QJsonArray streams = VideoStreams(target);
    EXPECT_EQ(streams, VideoStreams(cliTarget));
    ASSERT_FALSE(streams.isEmpty());
    const QJsonObject picture = streams.first().toObject();
    EXPECT_EQ(picture["codec_type"].toString(), "video");
    EXPECT_EQ(picture["width"].toInt(), 32);
    EXPECT_EQ(picture["height"].toInt(), 20);
    // nb_read_frames comes from decoding the whole stream, so it counts the frames actually
    // written.
    EXPECT_EQ(picture["nb_read_frames"].toString().toInt(),
              video::VideoFrameCount(Window->Document().State()));
    // The encoders are deterministic: the same settings give the same bytes.
    EXPECT_TRUE(ReadAll(target) == ReadAll(cliTarget));

    // The next opening starts from the defaults again.
    ASSERT_TRUE(Publish([&](gui::TPublishDialog* dialog) {
        // Width 0 is the stored default, although the box showed 64, the stage's width, at the
        // first opening.
        EXPECT_EQ(dialog->VideoSettings().Width, 0);
        EXPECT_EQ(dialog->VideoSettings().Quality, video::TVideoQuality::Medium);
        EXPECT_TRUE(dialog->VideoSettings().Navigator);
        Press(dialog, "CancelButton");
    }));
}

// "Reduce pictures to the stage size" is on at first, then as last set, and
// reaches the published movie and the preview's: bitmaps no larger than the
// stage with it on, at their full size with it off.
// WebM chosen in the settings is what the save dialog offers and what the
// file holds.
TEST_F(PublishDialogTest, WebMIsOfferedFirstOnceChosen) {
    // The stage is made tiny so the WebM encode is short.
    MakeShowTiny();
    const QString target = QDir(guitest::NewFolder("webm")).filePath("show.webm");
    ASSERT_TRUE(Publish([&](gui::TPublishDialog* dialog) {
        Press(dialog, "VideoChoice");
        EXPECT_TRUE(guitest::AnswerDialog<gui::TVideoSettingsDialog>(
            [&] { Press(dialog, "VideoSettingsButton"); },
            [](gui::TVideoSettingsDialog* settings) {
                auto* format = Find<QComboBox>(settings, "FormatBox");
                EXPECT_EQ(format->accessibleName(), "Format:");
                // The format box starts at MP4 and has two entries, with WebM second.
                EXPECT_EQ(format->currentIndex(), 0) << "MP4 at first";
                ASSERT_EQ(format->count(), 2);
                EXPECT_TRUE(format->itemText(1).startsWith("WebM"));
                format->setCurrentIndex(1);
                Press(settings, "OKButton");
            }));
        EXPECT_EQ(dialog->VideoFormat(), video::TVideoFormat::WebM);
        Dialogs.FilesToSave.push_back(target);
        // No declines opening the video.
        Dialogs.Answers.push_back(QMessageBox::No);
        Press(dialog, "OKButton");
    }));
    EXPECT_TRUE(Dialogs.Errors.isEmpty()) << Dialogs.Errors.join('\n').toStdString();
    // With WebM chosen, WebM leads the filter and the start name takes .webm.
    EXPECT_EQ(Dialogs.LastFilter, "WebM video (*.webm)|*.webm|MP4 video (*.mp4)|*.mp4");
    EXPECT_EQ(Dialogs.LastStartName, QDir(Work).filePath("show.webm"));
    const QJsonArray streams = VideoStreams(target);
    ASSERT_FALSE(streams.isEmpty());
    // The file's first stream is encoded as VP9.
    EXPECT_EQ(streams.first().toObject()["codec_name"].toString(), "vp9");
}

TEST_F(PublishDialogTest, ReducingPicturesReachesTheMoviesAndIsRemembered) {
    // Two larger pictures are added the same way, so there is something for reducing to shrink.
    MakeShowTiny();
    Dialogs.PictureFiles.push_back({guitest::WritePicture(Work, "wide.png", {160, 120}, Qt::green),
                                    guitest::WritePicture(Work, "tall.png", {120, 160}, Qt::cyan)});
    Window->Action("AddSlideItem")->trigger();
    const QSize stage(64, 48);
    // LargestBitmap takes each dimension's maximum, so 160 by 120 and 120 by 160 give 160 by 160.
    const QSize full(160, 160);
    ASSERT_TRUE(Publish([&](gui::TPublishDialog* dialog) {
        auto* check = Find<QCheckBox>(dialog, "FitPicturesCheck");
        EXPECT_EQ(check->text(), "Reduce pictures to the stage size");
        EXPECT_EQ(check->accessibleName(), check->text());
        // The reduce check starts on.
        EXPECT_TRUE(check->isChecked());
        Press(dialog, "CancelButton");
    }));
    // Ends as it started, on.
    for (const bool fit : {false, true}) {
        // Runs with the check off, then on, so it ends where it started and leaves the remembered
        // value as found.
        SCOPED_TRACE(fit ? "reduced" : "full size");
        const QString movie = QDir(guitest::NewFolder("movie")).filePath("show.swf");
        ASSERT_TRUE(Publish([&](gui::TPublishDialog* dialog) {
            Find<QCheckBox>(dialog, "FitPicturesCheck")->setChecked(fit);
            Dialogs.FilesToSave.push_back(movie);
            Press(dialog, "OKButton");
        }));
        // A new opening shows the value set in the last one.
        ASSERT_TRUE(Publish([&](gui::TPublishDialog* dialog) {
            EXPECT_EQ(Find<QCheckBox>(dialog, "FitPicturesCheck")->isChecked(), fit);
            Press(dialog, "CancelButton");
        }));
        const QSize published = LargestBitmap(movie);
        // With the check on, bounding to the stage must change nothing, so neither side may exceed
        // 64 by 48; 160 by 160 would bound to 64 by 48 and fail. With it off, the full 160 by 160
        // must appear.
        EXPECT_EQ(published, fit ? published.boundedTo(stage) : full);

        // The preview's temporary movie is removed so the size read below comes from this build.
        QFile::remove(QString::fromStdString(project::TmpFlashFile()));
        QSignalSpy built(&Window->PreviewPage(), &gui::TPreviewPage::Built);
        Window->ShowPage(1);
        ASSERT_TRUE(built.wait(BuildWaitMs));
        ASSERT_TRUE(built.front().front().toBool());
        // The preview's build follows the same setting: its largest bitmap equals the published
        // movie's.
        EXPECT_EQ(LargestBitmap(QString::fromStdString(project::TmpFlashFile())), published);
        Window->ShowPage(0);
    }
}

// A page whose web player movie is large (any size here) with its pictures at
// full size says so in one line naming the setting; reduced, it says nothing.
TEST_F(PublishDialogTest, ALargeWebPlayerMovieOfFullSizePicturesSuggestsReducingThem) {
    // Checks the note with reducing off, and its absence with reducing on.
    for (const bool fit : {false, true}) {
        SCOPED_TRACE(fit ? "reduced" : "full size");
        Dialogs.Asked.clear();
        const QString page = QDir(guitest::NewFolder("page")).filePath("show.htm");
        ASSERT_TRUE(Publish([&](gui::TPublishDialog* dialog) {
            // A limit of 1 makes any page's web player movie count as large here.
            dialog->SetLargeWebPlayerMovieLimit(1);
            Find<QCheckBox>(dialog, "FitPicturesCheck")->setChecked(fit);
            Press(dialog, "HtmlChoice");
            ASSERT_TRUE(dialog->HtmlSettings().WebPlayer);
            Dialogs.FilesToSave.push_back(page);
            // With reducing off, the note comes first and takes the queued Ok; No then declines
            // opening the page.
            if (!fit)
                Dialogs.Answers.push_back(QMessageBox::Ok);
            Dialogs.Answers.push_back(QMessageBox::No);
            Press(dialog, "OKButton");
        }));
        EXPECT_TRUE(Dialogs.Errors.isEmpty()) << Dialogs.Errors.join('\n').toStdString();
        // One question with reducing on; the note plus the open offer with it off.
        ASSERT_EQ(Dialogs.Asked.size(), fit ? 1 : 2);
        EXPECT_EQ(Dialogs.Asked.back(), "HTML|HTML file created, open it?");
        if (!fit) {
            const QString note = Dialogs.Asked.front();
            EXPECT_TRUE(note.startsWith("HTML|The page's movie is 0 MB with its pictures at full "
                                        "size, slow to load in the web player; turn on "
                                        "\"Reduce pictures to the stage size\""))
                << note.toStdString();
            // The note is a single line.
            EXPECT_FALSE(note.contains('\n'));
        }
    }
}

// A picture that went bad after it was added is skipped by the build, and
// the dialog says so, naming it, before it offers the output.
TEST_F(PublishDialogTest, TheBuildsProblemsAreSaidBeforeTheOutputIsOffered) {
    // b.png, added in SetUp, is overwritten with bytes that are not a picture.
    Write(QDir(Work).filePath("b.png"), "no longer a picture");
    Dialogs.Asked.clear();
    const QString page = QDir(guitest::NewFolder("spoilt")).filePath("show.htm");
    ASSERT_TRUE(Publish([&](gui::TPublishDialog* dialog) {
        Press(dialog, "HtmlChoice");
        Dialogs.FilesToSave.push_back(page);
        // Ok answers the list of problems, and No the offer to open the page.
        Dialogs.Answers.push_back(QMessageBox::Ok);
        Dialogs.Answers.push_back(QMessageBox::No);
        Press(dialog, "OKButton");
    }));
    ASSERT_EQ(Dialogs.Asked.size(), 2) << Dialogs.Asked.join('\n').toStdString();
    // The problems come first and name the bad picture.
    EXPECT_TRUE(Dialogs.Asked.front().startsWith("HTML|Published with these problems:\n\n"));
    EXPECT_TRUE(Dialogs.Asked.front().contains("b.png"));
    EXPECT_EQ(Dialogs.Asked.back(), "HTML|HTML file created, open it?");
}

// Each "Settings..." button is named for its choice, so a screen reader
// tells the five apart.
TEST_F(PublishDialogTest, SettingsButtonsHaveNamesOfTheirOwn) {
    ASSERT_TRUE(Publish([&](gui::TPublishDialog* dialog) {
        QStringList names;
        // Collects the accessible names of every push button labelled Settings....
        for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->text() != "Settings...")
                continue;
            EXPECT_TRUE(button->accessibleName().startsWith("Settings of \""))
                << button->accessibleName().toStdString();
            names << button->accessibleName();
        }
        EXPECT_EQ(names.size(), 5);
        // Five names that stay five after duplicates are removed are five different names.
        names.removeDuplicates();
        EXPECT_EQ(names.size(), 5);
        // reject() closes the dialog, as Publish requires.
        dialog->reject();
    }));
}

} // namespace
