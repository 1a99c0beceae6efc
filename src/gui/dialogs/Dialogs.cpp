/*
 * Implements the real dialogs behind IDialogs by wrapping Qt's file dialogs, message boxes,
 * desktop services and process start, and by passing the colour, font and transition choices on to
 * their own editors. Filters arrive in the "caption|patterns|…" form, and every file dialog
 * converts them through QtFileFilter before showing them. A picker returns an empty string or list
 * on cancel, and otherwise the first selected file. NoProgramText and ListedLines build translated
 * message text for callers.
 */
#include "gui/dialogs/Dialogs.h"

#include "gui/dialogs/ColorEditorDialog.h"
#include "gui/dialogs/FontDialog.h"
#include "gui/dialogs/TransitionDialog.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QGuiApplication>
#include <QProcess>
#include <QSpacerItem>
#include <QUrl>
#include <cassert>

namespace gui {

namespace {

// The title bar's buttons and icon beside its text, in pixels.
constexpr int TitleBarAllowance = 120;
// The title bar's text is taken as this much wider than the box's bold font measures it.
constexpr double TitleFontScale = 1.25;

} // namespace

// Pairs of caption and patterns. QtFileFilter drops each caption's parenthesised patterns and
// rebuilds them from the pattern part, so both parts must list the same extensions.
const char* const PictureFilter =
    "All pictures (*.png;*.jpg;*.jpeg;*.gif;*.bmp;*.ico;*.webp;*.emf;*.wmf)|"
    "*.png;*.jpg;*.jpeg;*.gif;*.bmp;*.ico;*.webp;*.emf;*.wmf|"
    "PNG files (*.png)|*.png|JPEG files (*.jpg;*.jpeg)|*.jpg;*.jpeg|GIF files (*.gif)|*.gif|"
    "Bitmap files (*.bmp)|*.bmp|Icons (*.ico)|*.ico|WebP files (*.webp)|*.webp|"
    "Enhanced metafiles (*.emf)|*.emf|"
    "Metafiles (*.wmf)|*.wmf";

// Translated in the "gui::Dialogs" context, with %1 replaced by what.
QString NoProgramText(const QString& what) {
    return QCoreApplication::translate("gui::Dialogs",
                                       "No program on this computer opens %1. Open it with a "
                                       "program of your choice from the file manager.")
        .arg(what);
}

// Example: 25 lines with maxLines 20 give the first 20 lines and then "and 5 more", 21 lines
// joined by newlines. With no more lines than maxLines, all of them are shown with no tail. An
// empty list gives an empty string.
QString ListedLines(const QStringList& lines, qsizetype maxLines) {
    QStringList shown = lines.mid(0, maxLines);
    if (lines.size() > maxLines)
        shown << QCoreApplication::translate("gui::Dialogs", "and %1 more")
                     .arg(lines.size() - maxLines);
    return shown.join(QLatin1Char('\n'));
}

// Walks the parts two at a time, so a trailing caption without patterns is dropped. An empty
// filter splits into one empty part and gives an empty string. Example: "All
// (*.png;*.jpg)|*.png;*.jpg" becomes "All (*.png *.jpg)".
QString QtFileFilter(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString caption = parts[i];
        // The caption may already show its patterns; Qt reads the patterns
        // from the last parentheses, space-separated.
        const qsizetype open = caption.lastIndexOf(QLatin1Char('('));
        // A caption without parentheses is kept whole.
        if (open >= 0)
            caption = caption.left(open).trimmed();
        QString patterns = parts[i + 1];
        // Qt separates the patterns of one entry by spaces.
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        entries << QStringLiteral("%1 (%2)").arg(caption, patterns);
    }
    // Qt separates entries by ";;".
    return entries.join(QStringLiteral(";;"));
}

QStringList TDialogs::OpenPictureFiles(QWidget* parent, const QString& caption) {
    return QFileDialog::getOpenFileNames(parent, caption, {},
                                         QtFileFilter(QString::fromLatin1(PictureFilter)));
}

QString TDialogs::OpenProjectFile(QWidget* parent) {
    return QFileDialog::getOpenFileName(parent, QObject::tr("Open"), {},
                                        QtFileFilter(QString::fromLatin1(ProjectFilter)));
}

QString TDialogs::SaveProjectFile(QWidget* parent, const QString& startName) {
    // In save mode Qt's dialog asks before overwriting an existing file.
    QFileDialog dialog(parent, QObject::tr("Save As"), startName,
                       QtFileFilter(QString::fromLatin1(ProjectFilter)));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without an extension gets ".pvs".
    dialog.setDefaultSuffix(QStringLiteral("pvs"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

QMessageBox::StandardButton TDialogs::Ask(QWidget* parent, const QString& caption,
                                          const QString& text, QMessageBox::StandardButtons buttons,
                                          QMessageBox::Icon icon,
                                          QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, caption, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    // A short question in a box whose title bar then cuts its caption: the
    // box is made as wide as the title bar's text.
    const QString title =
        caption + QStringLiteral(" \u2014 ") + QGuiApplication::applicationDisplayName();
    // Title bars draw in a bolder, larger face than the box's own.
    QFont titleFont = box.font();
    titleFont.setBold(true);
    // Example: a title that measures 200 pixels gives 200 × 1.25 + 120 = 370 pixels.
    const int titleWidth =
        int(QFontMetricsF(titleFont).horizontalAdvance(title) * TitleFontScale) + TitleBarAllowance;
    // A zero-height spacer in a new bottom row, spanning every column, sets the box's minimum
    // width. When the layout is not a grid, the box keeps its own width.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    // exec returns the pressed standard button as an int.
    return QMessageBox::StandardButton(box.exec());
}

QString TDialogs::OpenFile(QWidget* parent, const QString& filter, const QString& current) {
    QFileDialog dialog(parent, QObject::tr("Open"), QFileInfo(current).absolutePath(),
                       QtFileFilter(filter));
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!current.isEmpty())
        dialog.selectFile(current);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

bool TDialogs::EditColor(QWidget* parent, model::TColor& color) {
    return gui::EditColor(parent, color);
}

bool TDialogs::EditFont(QWidget* parent, model::TFontValue& font) {
    return gui::EditFont(parent, font);
}

bool TDialogs::ChooseTransition(QWidget* parent, const model::TShowState& show, int slide,
                                int32_t& effectId) {
    // Precondition: slide indexes an existing slide of the show.
    assert(slide >= 0 && size_t(slide) < show.Slides.size() && "a slide of the show");
    // The first slide has no slide before it, so its transition is chosen over nothing.
    const model::TSlideImage* previous = slide > 0 ? show.Slides[size_t(slide - 1)].get() : nullptr;
    return gui::ChooseTransition(parent, show.SlideShow, *show.Slides[size_t(slide)], previous,
                                 show.ProjectFileName, effectId);
}

void TDialogs::ShowError(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Critical, QObject::tr("Error"), text, QMessageBox::Ok, parent);
    box.exec();
}

QString TDialogs::SaveFile(QWidget* parent, const QString& filter, const QString& suffix,
                           const QString& startName) {
    QFileDialog dialog(parent, QObject::tr("Save As"), startName, QtFileFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

QString TDialogs::ChooseFolder(QWidget* parent, const QString& prompt) {
    QFileDialog dialog(parent, prompt);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    // The files usually go into a folder of their own, made here.
    dialog.setOption(QFileDialog::ReadOnly, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

bool TDialogs::OpenDocument(const QString& fileName) {
    // The local path is turned into a file URL, and the desktop's default handler decides what
    // opens it.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

// The program is started detached, so it keeps running independently of this QProcess object. It
// runs in its own folder. On failure, error receives Qt's description.
bool TDialogs::StartProgram(const QString& fileName, QString& error) {
    QProcess process;
    process.setProgram(fileName);
    process.setWorkingDirectory(QFileInfo(fileName).absolutePath());
    if (process.startDetached())
        return true;
    error = process.errorString();
    return false;
}

} // namespace gui
