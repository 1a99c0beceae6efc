#pragma once

// The settings dialogs of the publish dialog: "HTML File Settings" (title,
// the movie's file name, the web player) and "Executable File Settings"
// (title, window style, key for exit), "Video Settings" (picture size,
// quality, the navigator). Each edits a copy and writes it back only on OK.

#include "publish/ExeOutput.h"
#include "publish/HtmlPage.h"
#include "video/VideoOutput.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

namespace gui {

class THtmlSettingsDialog : public QDialog {
    Q_OBJECT

public:
    THtmlSettingsDialog(const publish::THtmlSettings& settings, QWidget* parent);
    // The values as typed.
    publish::THtmlSettings Settings() const;

private:
    QLineEdit* Title = nullptr;
    QLineEdit* SwfFileName = nullptr;
    QCheckBox* WebPlayer = nullptr;
};

class TExeSettingsDialog : public QDialog {
    Q_OBJECT

public:
    TExeSettingsDialog(const publish::TExeSettings& settings, QWidget* parent);
    publish::TExeSettings Settings() const;

private:
    QLineEdit* Title = nullptr;
    QComboBox* Style = nullptr;
    QComboBox* KeyForExit = nullptr;
};

// The video's settings and the format its save dialog offers first; the
// file's extension decides in the end.
struct TVideoChoice {
    video::TVideoSettings Settings;
    video::TVideoFormat Format = video::TVideoFormat::MP4;
};

class TVideoSettingsDialog : public QDialog {
    Q_OBJECT

public:
    // stage is the show's own size, offered as the first choice.
    TVideoSettingsDialog(const TVideoChoice& choice, QSize stage, QWidget* parent);
    TVideoChoice Settings() const;

private:
    void UpdateEnabled();

    QRadioButton* StageSize = nullptr;
    QRadioButton* ChosenSize = nullptr;
    QSpinBox* Width = nullptr;
    QSpinBox* Height = nullptr;
    QComboBox* Format = nullptr;
    QComboBox* Quality = nullptr;
    QCheckBox* Navigator = nullptr;
};

// Opens the dialog on settings; true, with settings changed to what was
// typed, when the user pressed OK.
bool EditHtmlSettings(QWidget* parent, publish::THtmlSettings& settings);
bool EditExeSettings(QWidget* parent, publish::TExeSettings& settings);
bool EditVideoSettings(QWidget* parent, QSize stage, TVideoChoice& choice);

} // namespace gui
