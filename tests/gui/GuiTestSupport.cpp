/*
 * Shared helpers for the GUI tests. A temporary folder, made on first use and kept for the whole
 * program, holds the settings, the caches, every test folder and every test picture.
 * TScriptedDialogs stands in for the window's dialogs: each call records what was asked and takes
 * its answer from the front of a queue the test filled beforehand, so answers must be queued in
 * the order the window asks. AnswerModal answers a real modal window by polling with a timer,
 * because the window blocks in its own event loop until it closes. PrepareEnvironment must run
 * before the application is made.
 */
#include "GuiTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <cassert>
#include <cstdlib>
#include <memory>

namespace guitest {
namespace {

// A function-local static, so the folder is made on first use and removed by QTemporaryDir's
// destructor when the program ends.
QTemporaryDir& Scratch() {
    static QTemporaryDir dir;
    assert(dir.isValid() && "no temporary folder for the GUI tests");
    return dir;
}

// Hands out the oldest queued answer. The assert fires when the window asks more questions of a
// kind than the test queued answers for.
template <typename T> T Take(std::deque<T>& queue) {
    assert(!queue.empty() && "the window asked a question the test did not expect");
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
}

} // namespace

void PrepareEnvironment() {
    // Settings and caches of the tests stay in the scratch folder.
    qputenv("XDG_CONFIG_HOME", QDir(Scratch().path()).filePath("config").toLocal8Bit());
    qputenv("XDG_CACHE_HOME", QDir(Scratch().path()).filePath("cache").toLocal8Bit());
}

void EnsureApplication() {
    assert(qobject_cast<QApplication*>(QCoreApplication::instance()) &&
           "the test program's main makes the application");
}

const QString& ScratchFolder() {
    // Read once; later calls return the same string.
    static const QString path = Scratch().path();
    return path;
}

QString NewFolder(const QString& name) {
    // One counter for all names keeps every folder unique: NewFolder("data") then
    // NewFolder("pictures") give "data-1" and "pictures-2".
    static int counter = 0;
    const QString path =
        QDir(ScratchFolder()).filePath(QStringLiteral("%1-%2").arg(name).arg(++counter));
    QDir().mkpath(path);
    return path;
}

QString WritePicture(const QString& folder, const QString& name, QSize size, QColor color) {
    // QImage::save picks the file format from the name's suffix, so a ".png" name writes a PNG.
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    const QString path = QDir(folder).filePath(name);
    const bool saved = image.save(path);
    assert(saved && "could not write a test picture");
    (void)saved;
    return path;
}

QStringList TScriptedDialogs::OpenPictureFiles(QWidget*, const QString& caption) {
    // Records the caption before answering, so tests can tell which command opened the picture
    // dialog.
    PictureCaptions << caption;
    return Take(PictureFiles);
}

QString TScriptedDialogs::OpenProjectFile(QWidget*) {
    return Take(ProjectToOpen);
}

QString TScriptedDialogs::SaveProjectFile(QWidget*, const QString&) {
    return Take(ProjectToSave);
}

QMessageBox::StandardButton TScriptedDialogs::Ask(QWidget*, const QString& caption,
                                                  const QString& text, QMessageBox::StandardButtons,
                                                  QMessageBox::Icon,
                                                  QMessageBox::StandardButton defaultButton) {
    // The caption and text are joined with '|', which is the form the tests compare against.
    Asked << caption + QLatin1Char('|') + text;
    Defaults.push_back(defaultButton);
    return Take(Answers);
}

void TScriptedDialogs::ShowError(QWidget*, const QString& text) {
    Errors << text;
}

QString TScriptedDialogs::OpenFile(QWidget*, const QString& filter, const QString&) {
    LastFilter = filter;
    return Take(FileToOpen);
}

// A queued empty answer stands for Cancel.
bool TScriptedDialogs::EditColor(QWidget*, model::TColor& color) {
    // An empty optional is a cancel. An answer equal to the current colour is also reported as no
    // change and leaves color untouched, as a dialog confirmed without a change would.
    const std::optional<model::TColor> answer = Take(Colors);
    if (!answer || *answer == color)
        return false;
    color = *answer;
    return true;
}

bool TScriptedDialogs::EditFont(QWidget*, model::TFontValue& font) {
    // Same rule as EditColor: cancel or an equal font reports no change and leaves font as it was.
    const std::optional<model::TFontValue> answer = Take(Fonts);
    if (!answer || *answer == font)
        return false;
    font = *answer;
    return true;
}

QString TScriptedDialogs::SaveFile(QWidget*, const QString& filter, const QString&,
                                   const QString& startName) {
    LastFilter = filter;
    LastStartName = startName;
    return Take(FilesToSave);
}

QString TScriptedDialogs::ChooseFolder(QWidget*, const QString& prompt) {
    // Only the prompt is recorded, with no caption, so it appears in Asked alone.
    Asked << prompt;
    return Take(Folders);
}

bool TScriptedDialogs::OpenDocument(const QString& fileName) {
    OpenedDocuments << fileName;
    // The name is recorded even when DocumentsOpen is false, so a test can check what was tried.
    return DocumentsOpen;
}

bool TScriptedDialogs::StartProgram(const QString& fileName, QString&) {
    StartedPrograms << fileName;
    // Always reports success and leaves the error text untouched.
    return true;
}

bool TScriptedDialogs::ChooseTransition(QWidget*, const model::TShowState&, int slide,
                                        int32_t& effectId) {
    // The slide is recorded before the answer is taken, so it is kept for cancelled answers too.
    TransitionSlides.push_back(slide);
    const std::optional<int32_t> answer = Take(Transitions);
    // As for colours and fonts, cancel or the same effect id reports no change.
    if (!answer || *answer == effectId)
        return false;
    effectId = *answer;
    return true;
}

void ChooseFile(QFileDialog& dialog, const QString& path) {
    // The name line is found by its object name in Qt's own (non-native) file dialog; ASSERT_NE
    // returns from this function when it is absent.
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr) << "the file dialog's name line";
    name->setText(path);
    // Calls QDialog::accept directly, so that the text typed into the name line is what the dialog
    // takes.
    static_cast<QDialog&>(dialog).accept();
}

bool AnswerModal(const std::function<void()>& action, const std::function<void(QWidget*)>& answer) {
    // Shared with the timer's slot so the flag can still be read after the slot has run.
    auto answered = std::make_shared<bool>(false);
    auto* poll = new QTimer;
    poll->setInterval(10);
    // The slot fires inside the event loop that action's modal window runs. It answers only the
    // first modal window it sees and stops polling before calling answer, so a window opened by
    // answer is not answered again here.
    QObject::connect(poll, &QTimer::timeout, [poll, answered, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || *answered)
            return;
        *answered = true;
        poll->stop();
        answer(modal);
    });
    poll->start();
    // Returns once the modal window has closed, or at once if action opened none.
    action();
    poll->stop();
    // The timer has no parent, so it is deleted here by hand; the slot cannot fire again once the
    // timer is stopped.
    delete poll;
    return *answered;
}

} // namespace guitest
