#pragma once

// What the window's tests share: one application with isolated settings and
// data folders, a dialog provider the tests answer, small picture files, and
// a way to answer the real dialogs the window opens.

#include "gui/dialogs/Dialogs.h"

#include <QApplication>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

class QFileDialog;

namespace guitest {

// Points settings and caches into a temporary folder that lives as long as
// the test program; main calls it before it makes the application.
void PrepareEnvironment();
// Checks that main made the application.
void EnsureApplication();
// The temporary folder of this test program.
const QString& ScratchFolder();
// A fresh folder inside it.
QString NewFolder(const QString& name);
// Writes a PNG of the given size and colour, returns its path.
QString WritePicture(const QString& folder, const QString& name, QSize size, QColor color);

// Answers the window's questions from queues the test fills; every question
// asked is recorded as "caption|text".
class TScriptedDialogs final : public gui::IDialogs {
public:
    std::deque<QStringList> PictureFiles;
    // The title of each picture dialog, in the order opened.
    QStringList PictureCaptions;
    std::deque<QString> ProjectToOpen;
    std::deque<QString> ProjectToSave;
    std::deque<QMessageBox::StandardButton> Answers;
    std::deque<QString> FileToOpen;
    std::deque<std::optional<model::TColor>> Colors;
    std::deque<std::optional<model::TFontValue>> Fonts;
    std::deque<std::optional<int32_t>> Transitions;
    // The slide each transition dialog was opened for.
    std::vector<int> TransitionSlides;
    QStringList Asked;
    // The default button of each question, in the order asked.
    std::vector<QMessageBox::StandardButton> Defaults;
    // Whether documents open: false is a desktop without a program for them.
    bool DocumentsOpen = true;
    QStringList Errors;

    QStringList OpenPictureFiles(QWidget*, const QString& caption) override;
    QString OpenProjectFile(QWidget*) override;
    QString SaveProjectFile(QWidget*, const QString&) override;
    QMessageBox::StandardButton Ask(QWidget*, const QString& caption, const QString& text,
                                    QMessageBox::StandardButtons, QMessageBox::Icon,
                                    QMessageBox::StandardButton defaultButton) override;
    void ShowError(QWidget*, const QString& text) override;
    QString OpenFile(QWidget*, const QString& filter, const QString& current) override;
    bool EditColor(QWidget*, model::TColor& color) override;
    bool EditFont(QWidget*, model::TFontValue& font) override;
    QString SaveFile(QWidget*, const QString& filter, const QString& suffix,
                     const QString& startName) override;
    QString ChooseFolder(QWidget*, const QString& prompt) override;
    bool OpenDocument(const QString& fileName) override;
    bool StartProgram(const QString& fileName, QString& error) override;
    // Answers of save dialogs and folder browsers; an empty one cancels.
    std::deque<QString> FilesToSave;
    std::deque<QString> Folders;
    // Documents opened and programs started, in order.
    QStringList OpenedDocuments;
    QStringList StartedPrograms;
    bool ChooseTransition(QWidget*, const model::TShowState&, int slide,
                          int32_t& effectId) override;
    // The filter of the last file dialog, the start name of the last save dialog.
    QString LastFilter;
    QString LastStartName;
};

// Chooses a file in a file dialog as a person does, by typing its name, and
// accepts it: selectFile leaves a name line that has the focus as it is.
void ChooseFile(QFileDialog& dialog, const QString& path);

// Runs answer on the next modal window that opens while action runs, e.g.
// to choose a file in a real file dialog or press a message box's button.
// Returns false if no modal window opened.
bool AnswerModal(const std::function<void()>& action, const std::function<void(QWidget*)>& answer);

// AnswerModal for a dialog of class T that answer closes; a test failure (and
// the window closed) when another window opens or the answer leaves it open.
template <class T>
bool AnswerDialog(const std::function<void()>& action, const std::function<void(T*)>& answer) {
    return AnswerModal(action, [&answer](QWidget* modal) {
        auto* dialog = qobject_cast<T*>(modal);
        if (!dialog) {
            ADD_FAILURE() << "a " << modal->metaObject()->className() << " opened instead of a "
                          << T::staticMetaObject.className();
            modal->close();
            return;
        }
        answer(dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the answer left the " << T::staticMetaObject.className() << " open";
            dialog->reject();
        }
    });
}

} // namespace guitest
