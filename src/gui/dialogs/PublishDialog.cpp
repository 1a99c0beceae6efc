/*
 * Builds the Publish dialog and turns its checked choice into one publish run. OK calls RunOutput,
 * which copies the show and reads the build options on the GUI thread, asks for a target file,
 * folder or drive, and hands a closure to Publish. Publish runs that closure on a worker thread
 * behind the one progress window, then turns what it throws into an error box, or into a quiet
 * false when the user cancelled. After a run come the warnings, the large-movie notice and the
 * offer to open or launch the result, each where it applies. The AutoRun burn and image targets
 * stage the files first and then run the disc writer with the dialog set busy, so Esc cannot close
 * the dialog meanwhile.
 */
#include "gui/dialogs/PublishDialog.h"

#include "gui/Icons.h"
#include "gui/dialogs/Dialogs.h"
#include "gui/dialogs/ProgressWindow.h"
#include "gui/dialogs/PublishSettingsDialogs.h"
#include "project/ProgramFolders.h"
#include "project/Settings.h"
#include "publish/Publish.h"
#include "swf/SWFError.h"
#include "video/VideoOutput.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cassert>
#include <new>
#include <optional>

namespace gui {
namespace {

// Side in pixels of the CD icon preview; it fixes both the label's size and the size of every
// pixmap put into it.
constexpr int IconEdge = 32;
constexpr int IconPathWidth = 260;
// Each filter is a caption and a pattern joined by '|'; PublishVideo joins several such pairs with
// the same sign into one string.
constexpr const char* SwfFilter = "SWF files (*.swf)|*.swf";
constexpr const char* HtmlFilter = "HTML files (*.htm)|*.htm";
// The player programs are native programs without an extension here.
constexpr const char* ExeFilter = "Programs (*)|*";
constexpr const char* DiscImageFilter = "ISO disc images (*.iso)|*.iso";
// In video::TVideoFormat order; the chosen format's filter comes first.
struct TVideoFileRow {
    const char* Filter;
    const char* Suffix;
};
// Indexed by size_t(Video.Format), so the rows must keep the order of video::TVideoFormat;
// PublishVideo asserts that the index is in range.
constexpr std::array<TVideoFileRow, 2> VideoFiles{{
    {"MP4 video (*.mp4)|*.mp4", "mp4"},
    {"WebM video (*.webm)|*.webm", "webm"},
}};

using TChoice = TPublishDialog::TChoice;

// One row per radio button of the Publish group; a row's index is also its TChoice value.
struct TChoiceRow {
    const char* Name;
    const char* Caption;
    // The object name of its "Settings..." button; none for the plain movie.
    const char* SettingsName;
};

// Row i becomes Choices[i], grid row i and TChoice(i), so the rows must follow the order of
// TChoice. The captions are only marked here; the constructor translates them with tr in the
// context "gui::TPublishDialog".
constexpr std::array<TChoiceRow, TPublishDialog::ChoiceCount> ChoiceRows{{
    {"SwfChoice", QT_TRANSLATE_NOOP("gui::TPublishDialog", "Shockwave Flash (.swf)"), nullptr},
    {"ExeChoice", QT_TRANSLATE_NOOP("gui::TPublishDialog", "Executable file (.exe)"),
     "ExeSettingsButton"},
    {"HtmlChoice", QT_TRANSLATE_NOOP("gui::TPublishDialog", "HTML (.htm and .swf)"),
     "HtmlSettingsButton"},
    {"AutoRunExeChoice",
     QT_TRANSLATE_NOOP("gui::TPublishDialog", "AutoRun CD/DVD with Executable file"),
     "AutoRunExeSettingsButton"},
    {"AutoRunHtmlChoice", QT_TRANSLATE_NOOP("gui::TPublishDialog", "AutoRun CD/DVD with HTML file"),
     "AutoRunHtmlSettingsButton"},
    {"VideoChoice", QT_TRANSLATE_NOOP("gui::TPublishDialog", "Video (.mp4 or .webm)"),
     "VideoSettingsButton"},
}};

bool IsAutoRun(TChoice choice) {
    return choice == TChoice::AutoRunExecutable || choice == TChoice::AutoRunHtml;
}

bool IsHtml(TChoice choice) {
    return choice == TChoice::Html || choice == TChoice::AutoRunHtml;
}

// Sets the object name and the accessible name and returns the widget, so a widget is created and
// named in one expression.
template <class T> T* Named(T* widget, const char* name, const QString& accessible) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setAccessibleName(accessible);
    return widget;
}

// Native separators first, then toStdString, which gives UTF-8, because the publish functions take
// std::string paths.
std::string Path(const QString& fileName) {
    return QDir::toNativeSeparators(fileName).toStdString();
}

} // namespace

TPublishDialog::TPublishDialog(const model::TShowState& show, IDialogs& dialogs, QWidget* parent)
    : QDialog(parent), Show(show), Dialogs(dialogs) {
    setObjectName(QStringLiteral("PublishForm"));
    setWindowTitle(tr("Publish"));
    setAccessibleName(windowTitle());
    // The settings live as long as the dialog; only the web player and the
    // reduced pictures are kept from one publish to the next.
    Html.WebPlayer = project::ReadWebPlayerSetting(project::SettingsFile());

    // The six choice buttons share PublishGroup as parent, so Qt makes them exclusive among
    // themselves. The AutoRun buttons below have the AutoRun box as parent and form a second
    // exclusive set.
    PublishGroup = Named(new QGroupBox(tr("Publish"), this), "PublishGroup", tr("Publish"));
    auto* grid = new QGridLayout(PublishGroup);
    for (int i = 0; i < ChoiceCount; ++i) {
        const TChoiceRow& row = ChoiceRows[size_t(i)];
        const QString caption = tr(row.Caption);
        Choices[size_t(i)] = Named(new QRadioButton(caption, PublishGroup), row.Name, caption);
        grid->addWidget(Choices[size_t(i)], i, 0);
        // The plain movie row has no settings button, so SettingsButtons[0] stays null;
        // UpdateEnabled skips null entries.
        if (!row.SettingsName)
            continue;
        // Named for its choice: five buttons of one caption are told apart.
        const QString settingsOf = tr("Settings of \"%1\"").arg(caption);
        auto* button =
            Named(new QPushButton(tr("Settings..."), PublishGroup), row.SettingsName, settingsOf);
        button->setToolTip(settingsOf);
        SettingsButtons[size_t(i)] = button;
        grid->addWidget(button, i, 1);
        // i is captured by value, so each button edits its own row: the third button calls
        // EditSettings(TChoice::Html).
        connect(button, &QPushButton::clicked, this, [this, i] { EditSettings(TChoice(i)); });
    }
    // Checked before any toggled signal is connected, so nothing fires here; UpdateEnabled at the
    // end of the constructor sets the starting enabled state.
    Choices[0]->setChecked(true);

    auto* autoRun = Named(new QGroupBox(tr("AutoRun CD/DVD"), PublishGroup), "AutoRunGroup",
                          tr("AutoRun CD/DVD"));
    BurnChoice = Named(new QRadioButton(tr("Burn CD Directly"), autoRun), "BurnChoice",
                       tr("Burn CD Directly"));
    FolderChoice = Named(new QRadioButton(tr("Save Files in a Folder"), autoRun), "FolderChoice",
                         tr("Save Files in a Folder"));
    ImageChoice = Named(new QRadioButton(tr("Write a Disc Image (.iso)"), autoRun), "ImageChoice",
                        tr("Write a Disc Image (.iso)"));
    ImageChoice->setToolTip(
        tr("An ISO 9660 image of the disc, for a burning program or a virtual drive"));
    BurnChoice->setChecked(true);
    IconCaption = Named(new QLabel(tr("CD Icon:"), autoRun), "IconLabel", tr("CD Icon:"));
    IconImage = Named(new QLabel(autoRun), "IconImage", tr("CD Icon"));
    IconImage->setFixedSize(IconEdge, IconEdge);
    // The device pixel ratio is passed so the preview stays sharp on high-density screens.
    IconImage->setPixmap(ProgramIcon().pixmap(QSize(IconEdge, IconEdge), devicePixelRatioF()));
    SelectIconButton = Named(new QPushButton(tr("Select Icon File..."), autoRun),
                             "SelectIconButton", tr("Select Icon File..."));
    connect(SelectIconButton, &QPushButton::clicked, this, &TPublishDialog::SelectIcon);
    // Its text is the icon file that PublishAutoRun hands to the build; it stays empty until an
    // icon is chosen.
    IconPath = Named(new QLabel(autoRun), "IconPathPanel", tr("Icon file"));
    IconPath->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    IconPath->setMinimumWidth(IconPathWidth);
    IconPath->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    IconPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* autoRunLayout = new QGridLayout(autoRun);
    auto* targets = new QHBoxLayout;
    for (QRadioButton* target : {BurnChoice, FolderChoice, ImageChoice})
        targets->addWidget(target);
    targets->addStretch(1);
    // Row 0 holds the three targets across four columns, row 1 the caption, preview and button,
    // and row 2 the path panel.
    autoRunLayout->addLayout(targets, 0, 0, 1, 4);
    autoRunLayout->addWidget(IconCaption, 1, 0);
    autoRunLayout->addWidget(IconImage, 1, 1);
    autoRunLayout->addWidget(SelectIconButton, 1, 2, 1, 2, Qt::AlignLeft);
    autoRunLayout->addWidget(IconPath, 2, 0, 1, 4);
    // The AutoRun box goes in row ChoiceCount, just below the six choices, across both columns;
    // the picture check takes the row after it.
    grid->addWidget(autoRun, ChoiceCount, 0, 1, 2);

    const QString fitCaption = tr("Reduce pictures to the stage size");
    FitPicturesCheck =
        Named(new QCheckBox(fitCaption, PublishGroup), "FitPicturesCheck", fitCaption);
    FitPicturesCheck->setToolTip(
        tr("Pictures larger than the stage are made as small as their slides show them, "
           "which keeps the outputs small and quick to build"));
    FitPicturesCheck->setChecked(project::ReadFitPicturesSetting(project::SettingsFile()));
    // Each toggle writes the setting at once, so the choice is kept even when the dialog is
    // cancelled.
    connect(FitPicturesCheck, &QCheckBox::toggled, this, [](bool checked) {
        project::WriteFitPicturesSetting(project::SettingsFile(), checked);
    });
    grid->addWidget(FitPicturesCheck, ChoiceCount + 1, 0, 1, 2);

    OkButton = Named(new QPushButton(tr("&OK"), this), "OKButton", tr("OK"));
    OkButton->setDefault(true);
    CancelButton = Named(new QPushButton(tr("&Cancel"), this), "CancelButton", tr("Cancel"));
    // The dialog closes only when RunOutput reports success; a cancelled save box, a cancelled
    // build or a failed one leaves it open for another try.
    connect(OkButton, &QPushButton::clicked, this, [this] {
        if (RunOutput())
            accept();
    });
    connect(CancelButton, &QPushButton::clicked, this, &TPublishDialog::reject);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    buttons->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(PublishGroup, 1);
    layout->addLayout(buttons);
    // A fixed size: the dialog keeps its layout's size hint and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // A child of the dialog, one instance shared by every run.
    Progress = new TProgressWindow(this);
    // A change of choice toggles two buttons, so UpdateEnabled runs twice; each time it reads the
    // checked state anew.
    for (QRadioButton* choice : Choices)
        connect(choice, &QRadioButton::toggled, this, &TPublishDialog::UpdateEnabled);
    UpdateEnabled();
}

TPublishDialog::~TPublishDialog() = default;

generator::TBuildOptions TPublishDialog::BuildOptions() const {
    generator::TBuildOptions options;
    options.FitPictures = FitPicturesCheck->isChecked();
    return options;
}

// The index of the first checked button, as a TChoice; Swf when none is checked.
TPublishDialog::TChoice TPublishDialog::Choice() const {
    for (int i = 0; i < ChoiceCount; ++i) {
        if (Choices[size_t(i)]->isChecked())
            return TChoice(i);
    }
    return TChoice::Swf;
}

// Example: project "/shows/trip.show" with suffix "swf" gives "/shows/trip.swf". completeBaseName
// keeps inner dots, so "a.b.show" gives "a.b.swf". An empty suffix, used for the program, gives
// "/shows/trip".
QString TPublishDialog::StartName(const QString& suffix) const {
    const QString project = QString::fromStdString(Show.ProjectFileName);
    if (project.isEmpty())
        return {};
    const QFileInfo info(project);
    const QString name = suffix.isEmpty() ? info.completeBaseName()
                                          : info.completeBaseName() + QLatin1Char('.') + suffix;
    return info.dir().filePath(name);
}

// Only the checked choice's settings button is enabled. The AutoRun targets, the icon caption and
// the icon button follow whether an AutoRun choice is checked.
void TPublishDialog::UpdateEnabled() {
    const TChoice choice = Choice();
    for (int i = 0; i < ChoiceCount; ++i) {
        if (QPushButton* button = SettingsButtons[size_t(i)])
            button->setEnabled(TChoice(i) == choice);
    }
    const bool autoRun = IsAutoRun(choice);
    for (QWidget* widget : std::initializer_list<QWidget*>{BurnChoice, FolderChoice, ImageChoice,
                                                           IconCaption, SelectIconButton})
        widget->setEnabled(autoRun);
}

void TPublishDialog::EditSettings(TChoice choice) {
    // The video dialog gets the stage size to offer it as the default picture size.
    if (choice == TChoice::Video) {
        const model::TSlideShow& slideShow = Show.SlideShow;
        EditVideoSettings(this, QSize(slideShow.MovieWidth, slideShow.MovieHeight), Video);
        return;
    }
    // Both dialogs edit the one title.
    if (IsHtml(choice)) {
        // On Cancel both settings stay unchanged and nothing is written to the settings file.
        if (!EditHtmlSettings(this, Html))
            return;
        Exe.Title = Html.Title;
        project::WriteWebPlayerSetting(project::SettingsFile(), Html.WebPlayer);
        return;
    }
    if (EditExeSettings(this, Exe))
        Html.Title = Exe.Title;
}

// The open box starts at the current icon path. Cancel keeps the previous icon. An icon that
// yields no pixmap shows the program's icon, while its path is kept all the same.
void TPublishDialog::SelectIcon() {
    const QString fileName =
        Dialogs.OpenFile(this, QStringLiteral("Icons (*.ico)|*.ico"), IconPath->text());
    if (fileName.isEmpty())
        return;
    IconPath->setText(fileName);
    const QPixmap picture = QIcon(fileName).pixmap(QSize(IconEdge, IconEdge), devicePixelRatioF());
    IconImage->setPixmap(picture.isNull()
                             ? ProgramIcon().pixmap(QSize(IconEdge, IconEdge), devicePixelRatioF())
                             : picture);
}

bool TPublishDialog::Publish(const std::function<void(generator::TProgress&)>& work) {
    // Only the three exception types below are caught; anything else the work throws passes out of
    // Publish.
    try {
        RunWithProgress(*Progress, work);
        return true;
    } catch (const publish::EExecutableError& error) {
        // The executable error shows its message and its detail, separated by a blank line.
        Dialogs.ShowError(this, QString::fromUtf8(error.what()) + QStringLiteral("\n\n") +
                                    QString::fromStdString(error.Detail()));
    } catch (const swf::ESWFError& error) {
        // The user stopped it; there is nothing to explain.
        if (error.Kind() == swf::TErrorKind::Cancelled)
            return false;
        // Any other SWF error is shown with its message and gives false.
        Dialogs.ShowError(this, QString::fromUtf8(error.what()));
    } catch (const std::bad_alloc&) {
        Dialogs.ShowError(this, tr("Not enough memory to publish the show."));
    }
    return false;
}

// AutoRun and video are dispatched first. After Swf and Html the only choice left is Executable,
// since both AutoRun choices returned earlier.
bool TPublishDialog::RunOutput() {
    // The build reads its own copy, so nothing it reads changes under it.
    const model::TShowState show = Show.Copy();
    // Read here: the work runs on another thread.
    const generator::TBuildOptions options = BuildOptions();
    // Read once, so the branches below all act on the same choice.
    const TChoice choice = Choice();
    if (IsAutoRun(choice))
        return PublishAutoRun(choice == TChoice::AutoRunHtml, options);
    if (choice == TChoice::Video)
        return PublishVideo(show, options);

    if (choice == TChoice::Swf) {
        // An empty file name means the save box was cancelled; the short circuit below then skips
        // the build.
        const QString fileName =
            Dialogs.SaveFile(this, QString::fromLatin1(SwfFilter), QStringLiteral("swf"),
                             StartName(QStringLiteral("swf")));
        publish::TPublishResult result;
        // result is assigned on the worker thread and read only after Publish returns, which waits
        // until the work has ended.
        if (fileName.isEmpty() || !Publish([&](generator::TProgress& progress) {
                result = publish::PublishMovie(show, Path(fileName), progress, options);
            }))
            return false;
        TellWarnings(tr("SWF"), result.Warnings);
        return true;
    }

    if (choice == TChoice::Html) {
        const QString fileName =
            Dialogs.SaveFile(this, QString::fromLatin1(HtmlFilter), QStringLiteral("htm"),
                             StartName(QStringLiteral("htm")));
        publish::TPublishResult result;
        // Same pattern as the movie, with the HTML settings passed to the build.
        if (fileName.isEmpty() || !Publish([&](generator::TProgress& progress) {
                result = publish::PublishHtml(show, Path(fileName), Html, progress, options);
            }))
            return false;
        TellWarnings(tr("HTML"), result.Warnings);
        // After the warnings box and before the offer to open, so the notices come in a fixed
        // order.
        WarnLargeMovie(result, options, tr("HTML"));
        OfferToOpen(tr("HTML"), tr("HTML file created, open it?"), fileName);
        return true;
    }

    // The player program has no extension, so no default suffix is given and the start name has
    // none.
    const QString fileName =
        Dialogs.SaveFile(this, QString::fromLatin1(ExeFilter), {}, StartName({}));
    publish::TPublishResult result;
    if (fileName.isEmpty() || !Publish([&](generator::TProgress& progress) {
            result = publish::PublishExecutable(show, Path(fileName), Exe, progress, options);
        }))
        return false;
    TellWarnings(tr("Executable File"), result.Warnings);
    // Yes starts the written program; a failure to start shows the reason StartProgram filled in.
    if (Dialogs.Ask(this, tr("Executable File"), tr("Executable file created, launch it?"),
                    QMessageBox::Yes | QMessageBox::No,
                    QMessageBox::Question) == QMessageBox::Yes) {
        QString why;
        if (!Dialogs.StartProgram(fileName, why))
            Dialogs.ShowError(this, why);
    }
    return true;
}

// Takes its own copy of the show, and the target is asked for before the build starts.
bool TPublishDialog::PublishAutoRun(bool html, const generator::TBuildOptions& options) {
    const model::TShowState show = Show.Copy();
    // Asked before the build, which takes a while and would stage for nothing.
    publish::TDiscTarget disc;
    QString folder;
    if (BurnChoice->isChecked()) {
        // Looks for a drive in DeviceFolder; an empty result means there is none, and this ends
        // with a box and false before anything is built.
        disc.Device = publish::FindDiscDrive(DeviceFolder);
        if (disc.Device.empty()) {
            Dialogs.Ask(this, tr("AutoRun CD/DVD"),
                        tr("There is no CD/DVD drive on this computer to burn the disc with. "
                           "Choose \"%1\" or \"%2\" and burn the files elsewhere.")
                            .arg(FolderChoice->text(), ImageChoice->text()),
                        QMessageBox::Ok, QMessageBox::Warning);
            return false;
        }
    } else if (FolderChoice->isChecked()) {
        // An empty folder means the folder box was cancelled.
        folder = Dialogs.ChooseFolder(this, tr("Select Folder for the AutoRun Files"));
        if (folder.isEmpty())
            return false;
    } else {
        const QString image =
            Dialogs.SaveFile(this, QString::fromLatin1(DiscImageFilter), QStringLiteral("iso"),
                             StartName(QStringLiteral("iso")));
        if (image.isEmpty())
            return false;
        // The image path becomes part of the disc target; only its presence tells Burn which
        // wording to use.
        disc.Image = Path(image);
    }
    // Burn and image leave folder empty, so both are staged: the build writes into a folder of its
    // own, returned in result.Folder, and the disc writer runs afterwards. Only "Save Files in a
    // Folder" writes directly into the chosen folder.
    const bool staged = folder.isEmpty();
    publish::TAutoRunSettings settings;
    settings.Variant = html ? publish::TAutoRunVariant::Html : publish::TAutoRunVariant::Executable;
    settings.Exe = Exe;
    settings.WebPlayer = Html.WebPlayer;
    // Empty when no icon was chosen.
    settings.IconFile = Path(IconPath->text());
    if (staged)
        settings.DiscImage = publish::DiscImageFile(disc);
    const publish::TAutoRunTarget target =
        staged ? publish::TAutoRunTarget::Burn : publish::TAutoRunTarget::Folder;
    publish::TPublishResult result;
    if (!Publish([&](generator::TProgress& progress) {
            result =
                publish::PublishAutoRun(show, target, Path(folder), settings, progress, options);
        }))
        return false;
    TellWarnings(tr("AutoRun CD/DVD"), result.Warnings);
    WarnLargeMovie(result, options, tr("AutoRun CD/DVD"));
    // The disc writer runs only after the warnings and the notices have been shown.
    if (staged)
        Burn(result.Folder, disc);
    return true;
}

bool TPublishDialog::PublishVideo(const model::TShowState& show,
                                  const generator::TBuildOptions& options) {
    // Example: with WebM (index 1) the filters read "WebM video (*.webm)|*.webm|MP4 video
    // (*.mp4)|*.mp4", so the save box starts on WebM, and the suffix and start name use "webm".
    const auto chosen = size_t(Video.Format);
    assert(chosen < VideoFiles.size() && "a format of the table");
    QStringList filters;
    for (size_t i = 0; i < VideoFiles.size(); ++i) {
        const QString filter = QString::fromLatin1(VideoFiles[i].Filter);
        if (i == chosen)
            filters.prepend(filter);
        else
            filters.append(filter);
    }
    const QString suffix = QString::fromLatin1(VideoFiles[chosen].Suffix);
    const QString fileName =
        Dialogs.SaveFile(this, filters.join(QLatin1Char('|')), suffix, StartName(suffix));
    if (fileName.isEmpty())
        return false;
    const std::string target = Path(fileName);
    video::TVideoResult result;
    if (!Publish([&](generator::TProgress& progress) {
            // Runs on the worker thread before WriteVideo, so what it throws goes through the same
            // handling in Publish.
            publish::CheckPublishFiles(show, video::VideoFiles(target));
            result = video::WriteVideo(target, show, Video.Settings, progress, options);
        }))
        return false;
    // A run that threw nothing but wrote no file still ends in an error box and false, and the
    // dialog stays open.
    if (!result.Written) {
        Dialogs.ShowError(this, QString::fromStdString(publish::NotComposedMessage(show)));
        return false;
    }
    // The build warnings are turned into plain messages so the shared TellWarnings box can list
    // them.
    std::vector<std::string> warnings;
    for (const generator::TBuildWarning& warning : result.Warnings)
        warnings.push_back(warning.Message);
    TellWarnings(tr("Video"), warnings);
    OfferToOpen(tr("Video"), tr("Video file created, open it?"), fileName);
    return true;
}

// With no warnings no box is shown.
void TPublishDialog::TellWarnings(const QString& title, const std::vector<std::string>& warnings) {
    if (warnings.empty())
        return;
    QStringList lines;
    for (const std::string& warning : warnings)
        lines << QString::fromStdString(warning);
    Dialogs.Ask(this, title,
                tr("Published with these problems:") + QStringLiteral("\n\n") + ListedLines(lines),
                QMessageBox::Ok, QMessageBox::Warning);
}

void TPublishDialog::OfferToOpen(const QString& title, const QString& question,
                                 const QString& fileName) {
    // OpenDocument is tried only on Yes, and the error box appears only when it fails.
    if (Dialogs.Ask(this, title, question, QMessageBox::Yes | QMessageBox::No,
                    QMessageBox::Question) == QMessageBox::Yes &&
        !Dialogs.OpenDocument(fileName))
        Dialogs.ShowError(this, NoProgramText(fileName));
}

void TPublishDialog::WarnLargeMovie(const publish::TPublishResult& result,
                                    const generator::TBuildOptions& options, const QString& title) {
    // No notice when no size comes back. Otherwise the size is shown in whole megabytes, next to
    // the caption of the picture check.
    const std::optional<uintmax_t> size =
        publish::LargeWebPlayerMovie(result, options, LargeMovieLimit);
    if (!size)
        return;
    Dialogs.Ask(this, title,
                tr("The page's movie is %1 MB with its pictures at full size, slow to load in "
                   "the web player; turn on \"%2\" to make it smaller.")
                    .arg(publish::WholeMegabytes(*size))
                    .arg(FitPicturesCheck->text()),
                QMessageBox::Ok, QMessageBox::Information);
}

void TPublishDialog::Burn(const std::string& folder, const publish::TDiscTarget& target) {
    // The wait mode keeps the event loop running while the writer works. The busy state disables
    // the dialog and blocks reject until SetBusy(false).
    SetBusy(true);
    const publish::TDiscWriterRun run =
        publish::RunDiscWriter(folder, publish::TWaitMode::EventLoop, target);
    SetBusy(false);
    // The files are written either way; a disc that was not is still said.
    QString problem;
    // A writer that did not start reports its own error text. One that crashed or exited with a
    // nonzero code gets a wording for the disc or the image, with a general reason when its error
    // text is empty.
    if (!run.Started)
        problem = QString::fromStdString(run.Error);
    else if (run.Crashed || run.ExitCode != 0)
        problem = (target.Image.empty() ? tr("The disc was not written: %1")
                                        : tr("The disc image was not written: %1"))
                      .arg(run.Error.empty() ? tr("the disc writer failed")
                                             : QString::fromStdString(run.Error));
    if (!problem.isEmpty())
        Dialogs.Ask(this, QGuiApplication::applicationDisplayName(), problem, QMessageBox::Ok,
                    QMessageBox::NoIcon);
}

void TPublishDialog::SetBusy(bool busy) {
    // Each true must be followed by a false: setOverrideCursor stacks, and only
    // restoreOverrideCursor removes the wait cursor.
    Busy = busy;
    for (QWidget* widget : std::initializer_list<QWidget*>{PublishGroup, OkButton, CancelButton})
        widget->setEnabled(!busy);
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

// Esc, the close box and Cancel all come here; while busy they are ignored.
void TPublishDialog::reject() {
    if (!Busy)
        QDialog::reject();
}

} // namespace gui
