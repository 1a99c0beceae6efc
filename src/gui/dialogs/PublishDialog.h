#pragma once

// The "Publish" dialog: one of six outputs (the movie, a player program, an
// HTML page with its movie, an AutoRun disc with the program or with the
// page, a video file), their settings, and for the AutoRun outputs whether to burn the disc
// or save the files in a folder and the disc's icon. OK runs the output and
// closes the dialog only when it succeeded. The settings start from their
// defaults at every opening.

#include "model/ShowState.h"
#include "publish/ExeOutput.h"
#include "publish/HtmlPage.h"
#include "video/VideoOutput.h"

#include <QDialog>
#include <array>
#include <functional>

class QAbstractButton;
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
    const video::TVideoSettings& VideoSettings() const { return Video; }
    TProgressWindow& ProgressWindow() const { return *Progress; }

    // Runs the checked output; true when it wrote its files.
    bool RunOutput();

    // While the disc writer runs the dialog takes no input.
    void reject() override;

private:
    void UpdateEnabled();
    void EditSettings(TChoice choice);
    void SelectIcon();
    // Runs work behind the progress window; false, after saying why unless
    // the user cancelled, when it threw.
    bool Publish(const std::function<void(generator::TProgress&)>& work);
    bool PublishAutoRun(bool html);
    bool PublishVideo(const model::TShowState& show);
    // Asks question and opens the written file with the desktop's program on Yes.
    void OfferToOpen(const QString& title, const QString& question, const QString& fileName);
    void Burn(const std::string& folder);
    void SetBusy(bool busy);

    const model::TShowState& Show;
    IDialogs& Dialogs;
    publish::THtmlSettings Html;
    publish::TExeSettings Exe;
    video::TVideoSettings Video;
    std::array<QRadioButton*, ChoiceCount> Choices{};
    std::array<QPushButton*, ChoiceCount> SettingsButtons{};
    QGroupBox* PublishGroup = nullptr;
    QRadioButton* BurnChoice = nullptr;
    QRadioButton* FolderChoice = nullptr;
    QLabel* IconCaption = nullptr;
    QLabel* IconImage = nullptr;
    QPushButton* SelectIconButton = nullptr;
    QLabel* IconPath = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;
    TProgressWindow* Progress = nullptr;
    bool Busy = false;
};

} // namespace gui
