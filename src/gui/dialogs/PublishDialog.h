#pragma once

// The "Publish" dialog: one of six outputs (the movie, a player program, an
// HTML page with its movie, an AutoRun disc with the program or with the
// page, a video file), their settings, and for the AutoRun outputs whether to
// burn the disc, save the files in a folder or write a disc image, and the
// disc's icon. OK runs the output and
// closes the dialog only when it succeeded. The settings start from their
// defaults at every opening.

#include "generator/BuildMovie.h"
#include "gui/dialogs/PublishSettingsDialogs.h"
#include "model/ShowState.h"
#include "publish/AutoRunOutput.h"
#include "publish/ExeOutput.h"
#include "publish/HtmlPage.h"
#include "publish/Publish.h"
#include "video/VideoOutput.h"

#include <QDialog>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace generator {
class TProgress;
}

namespace gui {

class IDialogs;
class TProgressWindow;

class TPublishDialog : public QDialog {
    Q_OBJECT

public:
    // The choices, in the dialog's order.
    enum class TChoice { Swf, Executable, Html, AutoRunExecutable, AutoRunHtml, Video };
    static constexpr int ChoiceCount = 6;

    TPublishDialog(const model::TShowState& show, IDialogs& dialogs, QWidget* parent);
    ~TPublishDialog() override;

    TChoice Choice() const;
    const publish::THtmlSettings& HtmlSettings() const { return Html; }
    const publish::TExeSettings& ExeSettings() const { return Exe; }
    const video::TVideoSettings& VideoSettings() const { return Video.Settings; }
    video::TVideoFormat VideoFormat() const { return Video.Format; }
    // What the outputs are built with: "Reduce pictures to the stage size".
    generator::TBuildOptions BuildOptions() const;
    TProgressWindow& ProgressWindow() const { return *Progress; }

    // Runs the checked output; true when it wrote its files.
    bool RunOutput();

    // While the disc writer runs the dialog takes no input.
    void reject() override;

    // The size above which a page's web player movie of full-size pictures
    // is said to be large (publish::LargeWebPlayerMovieBytes unless set).
    void SetLargeWebPlayerMovieLimit(uintmax_t bytes) { LargeMovieLimit = bytes; }
    // The folder searched for a disc drive before burning
    // (publish::SystemDeviceFolder unless set).
    void SetDiscDeviceFolder(const std::string& folder) { DeviceFolder = folder; }

private:
    void UpdateEnabled();
    // Where a save dialog starts: the project's folder and name with the
    // suffix; empty for a show not saved yet.
    QString StartName(const QString& suffix) const;
    void EditSettings(TChoice choice);
    void SelectIcon();
    // Runs work behind the progress window; false, after saying why unless
    // the user cancelled, when it threw.
    bool Publish(const std::function<void(generator::TProgress&)>& work);
    bool PublishAutoRun(bool html, const generator::TBuildOptions& options);
    bool PublishVideo(const model::TShowState& show, const generator::TBuildOptions& options);
    // Asks question and opens the written file with the desktop's program on Yes.
    // What the build skipped or could not do, in one box before the output
    // is offered.
    void TellWarnings(const QString& title, const std::vector<std::string>& warnings);
    void OfferToOpen(const QString& title, const QString& question, const QString& fileName);
    // Says so when the page's web player movie is large and its pictures
    // could be reduced.
    void WarnLargeMovie(const publish::TPublishResult& result,
                        const generator::TBuildOptions& options, const QString& title);
    // Runs the disc writer on the staged folder; says so when it failed.
    void Burn(const std::string& folder, const publish::TDiscTarget& target);
    void SetBusy(bool busy);

    const model::TShowState& Show;
    IDialogs& Dialogs;
    publish::THtmlSettings Html;
    publish::TExeSettings Exe;
    TVideoChoice Video;
    std::array<QRadioButton*, ChoiceCount> Choices{};
    std::array<QPushButton*, ChoiceCount> SettingsButtons{};
    QGroupBox* PublishGroup = nullptr;
    QRadioButton* BurnChoice = nullptr;
    QRadioButton* FolderChoice = nullptr;
    QRadioButton* ImageChoice = nullptr;
    QLabel* IconCaption = nullptr;
    QLabel* IconImage = nullptr;
    QPushButton* SelectIconButton = nullptr;
    QLabel* IconPath = nullptr;
    QCheckBox* FitPicturesCheck = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;
    TProgressWindow* Progress = nullptr;
    bool Busy = false;
    uintmax_t LargeMovieLimit = publish::LargeWebPlayerMovieBytes;
    std::string DeviceFolder = publish::SystemDeviceFolder;
};

} // namespace gui
