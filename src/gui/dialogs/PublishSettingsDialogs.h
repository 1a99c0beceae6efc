#pragma once

// The settings dialogs of the publish dialog: "HTML File Settings" (title,
// the movie's file name, the web player) and "Executable File Settings"
// (title, window style, key for exit). Each edits a copy and writes it back
// only on OK.

#include "publish/ExeOutput.h"
#include "publish/HtmlPage.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;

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

// Opens the dialog on settings; true, with settings changed to what was
// typed, when the user pressed OK.
bool EditHtmlSettings(QWidget* parent, publish::THtmlSettings& settings);
bool EditExeSettings(QWidget* parent, publish::TExeSettings& settings);

} // namespace gui
