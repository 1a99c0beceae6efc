#pragma once

// The window's questions and file pickers behind one interface, so tests can
// answer them and the window's logic runs without a person.

#include "model/ShowState.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

namespace gui {

// The filters, in the "caption|patterns|caption|patterns" form.
inline constexpr const char* ProjectFilter = "Parvane project files (*.pvs)|*.pvs";
// Every picture format the program reads.
extern const char* const PictureFilter;

// A "caption|patterns|…" filter as Qt's "caption (patterns);;…".
QString QtFileFilter(const QString& filter);

// Said when no program of the desktop opens a file or an address.
QString NoProgramText(const QString& what);

// Lines for a message box, one a line: the first maxLines, then how many
// more there are, so a box stays on the screen however many there are.
inline constexpr qsizetype MaxListedLines = 20;
QString ListedLines(const QStringList& lines, qsizetype maxLines = MaxListedLines);

class IDialogs {
public:
    virtual ~IDialogs() = default;
    // Picture files, several at once; empty when cancelled.
    // caption: what the pictures are for, as the dialog's title.
    virtual QStringList OpenPictureFiles(QWidget* parent, const QString& caption) = 0;
    // A project to open; empty when cancelled.
    virtual QString OpenProjectFile(QWidget* parent) = 0;
    // A project to save to (asks before overwriting, adds ".pvs" to a name
    // without extension); empty when cancelled.
    virtual QString SaveProjectFile(QWidget* parent, const QString& startName) = 0;
    // defaultButton: the one Enter presses; a question whose Yes destroys
    // something gives No.
    virtual QMessageBox::StandardButton
    Ask(QWidget* parent, const QString& caption, const QString& text,
        QMessageBox::StandardButtons buttons, QMessageBox::Icon icon,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) = 0;
    // "Error" with an error icon.
    virtual void ShowError(QWidget* parent, const QString& text) = 0;
    // One existing file through an open dialog with the filter, starting at
    // the current name; empty when cancelled.
    virtual QString OpenFile(QWidget* parent, const QString& filter, const QString& current) = 0;
    // The colour editor and the font dialog: true with the new value only
    // when the user confirmed a different one.
    virtual bool EditColor(QWidget* parent, model::TColor& color) = 0;
    virtual bool EditFont(QWidget* parent, model::TFontValue& font) = 0;
    // A file to write through a save dialog with the filter that asks before
    // overwriting; a name without extension gets suffix when one is given.
    // The dialog starts at startName (folder and name) unless it is empty.
    // Empty when cancelled.
    virtual QString SaveFile(QWidget* parent, const QString& filter, const QString& suffix,
                             const QString& startName) = 0;
    // A folder through the folder browser with the prompt; empty when cancelled.
    virtual QString ChooseFolder(QWidget* parent, const QString& prompt) = 0;
    // Opens a document with the desktop's default program; false when there
    // is none to open it.
    virtual bool OpenDocument(const QString& fileName) = 0;
    // Starts a program on its own; false with the reason when it cannot start.
    virtual bool StartProgram(const QString& fileName, QString& error) = 0;
    // The transition dialog for slide index of the show, entering over the
    // slide before it: true with the new effect id only when the user
    // confirmed a different one.
    virtual bool ChooseTransition(QWidget* parent, const model::TShowState& show, int slide,
                                  int32_t& effectId) = 0;
};

// The real dialogs.
class TDialogs final : public IDialogs {
public:
    QStringList OpenPictureFiles(QWidget* parent, const QString& caption) override;
    QString OpenProjectFile(QWidget* parent) override;
    QString SaveProjectFile(QWidget* parent, const QString& startName) override;
    QMessageBox::StandardButton Ask(QWidget* parent, const QString& caption, const QString& text,
                                    QMessageBox::StandardButtons buttons, QMessageBox::Icon icon,
                                    QMessageBox::StandardButton defaultButton) override;
    void ShowError(QWidget* parent, const QString& text) override;
    QString OpenFile(QWidget* parent, const QString& filter, const QString& current) override;
    bool EditColor(QWidget* parent, model::TColor& color) override;
    bool EditFont(QWidget* parent, model::TFontValue& font) override;
    QString SaveFile(QWidget* parent, const QString& filter, const QString& suffix,
                     const QString& startName) override;
    QString ChooseFolder(QWidget* parent, const QString& prompt) override;
    bool OpenDocument(const QString& fileName) override;
    bool StartProgram(const QString& fileName, QString& error) override;
    bool ChooseTransition(QWidget* parent, const model::TShowState& show, int slide,
                          int32_t& effectId) override;
};

} // namespace gui
