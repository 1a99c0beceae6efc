/*
 * Builds the three small settings dialogs of publishing: the HTML page, the player program and the
 * video file. Each dialog fills its fields from the settings it is given, and its Settings()
 * builds fresh settings from those fields. The Edit functions create a dialog on the stack and run
 * it modally through TakeSettings; they overwrite the caller's settings only on OK, so Cancel
 * leaves them as they were. All three dialogs share LayOut, which puts the form above OK and
 * Cancel and fixes a width wide enough for the window caption.
 */
#include "gui/dialogs/PublishSettingsDialogs.h"

#include "video/VideoOutput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpacerItem>
#include <QSpinBox>
#include <QVBoxLayout>

namespace gui {
namespace {

// Minimum width in pixels of every text field.
constexpr int FieldWidth = 240;
// The smallest picture the encoders take, and the largest the player draws.

// The names of the player's window styles and exit keys, in value order.
const char* const StyleNames[] = {
    QT_TRANSLATE_NOOP("gui::TExeSettingsDialog", "Normal"),
    QT_TRANSLATE_NOOP("gui::TExeSettingsDialog", "Normal without border"),
    QT_TRANSLATE_NOOP("gui::TExeSettingsDialog", "Full screen"),
    QT_TRANSLATE_NOOP("gui::TExeSettingsDialog", "Full screen fit size")};
// The index of an entry is the int value of publish::TExitKey, as it is of publish::TExeStyle for
// the styles. The constructor selects by that value and Settings casts the index back, so the
// order must match.
const char* const KeyNames[] = {QT_TRANSLATE_NOOP("gui::TExeSettingsDialog", "None"),
                                QT_TRANSLATE_NOOP("gui::TExeSettingsDialog", "Esc"),
                                QT_TRANSLATE_NOOP("gui::TExeSettingsDialog", "Space"),
                                QT_TRANSLATE_NOOP("gui::TExeSettingsDialog", "Enter"),
                                QT_TRANSLATE_NOOP("gui::TExeSettingsDialog", "Any")};
// In the order of video::TVideoQuality.
const char* const QualityNames[] = {QT_TRANSLATE_NOOP("gui::TVideoSettingsDialog", "Low"),
                                    QT_TRANSLATE_NOOP("gui::TVideoSettingsDialog", "Medium"),
                                    QT_TRANSLATE_NOOP("gui::TVideoSettingsDialog", "High")};

// In video::TVideoFormat order.
const char* const FormatNames[] = {
    QT_TRANSLATE_NOOP("gui::TVideoSettingsDialog", "MP4 (H.264 video, AAC sound)"),
    QT_TRANSLATE_NOOP("gui::TVideoSettingsDialog", "WebM (VP9 video, Opus sound)")};

// Sets the object name and the accessible name and returns the widget for use in one expression.
template <class T> T* Named(T* widget, const char* name, const QString& accessible) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setAccessibleName(accessible);
    return widget;
}

QLineEdit* TextField(QWidget* parent, const char* name, const QString& caption,
                     const std::string& text) {
    auto* field = Named(new QLineEdit(QString::fromStdString(text), parent), name, caption);
    field->setMinimumWidth(FieldWidth);
    return field;
}

// "&OK" and "&Cancel" under the fields.
void AddButtons(QDialog& dialog, QVBoxLayout& layout) {
    // The box places OK and Cancel in the platform's order; their roles drive the accepted and
    // rejected signals connected below.
    auto* buttons = new QDialogButtonBox(&dialog);
    // Translated in the context "QDialog", shared by the three dialogs.
    QPushButton* ok = Named(buttons->addButton(QDialog::tr("&OK"), QDialogButtonBox::AcceptRole),
                            "OKButton", QDialog::tr("OK"));
    ok->setDefault(true);
    Named(buttons->addButton(QDialog::tr("&Cancel"), QDialogButtonBox::RejectRole), "CancelButton",
          QDialog::tr("Cancel"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout.addWidget(buttons);
}

// The caption bar's icon, close button and margins, in text lines.
constexpr int CaptionRoomLines = 5;
// Window managers draw captions larger than a dialog's text.
constexpr double CaptionFontScale = 1.4;

// The fields, then OK and Cancel, at a fixed size wide enough for the
// caption (ours and the program's name) that the window manager draws: these
// small dialogs would cut it short.
void LayOut(QDialog& dialog, QFormLayout* form) {
    // Builds the dialog's top layout, so each dialog calls it once, after its window title is set:
    // the caption width is measured from that title.
    auto* layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    AddButtons(dialog, *layout);
    QFont captionFont = dialog.font();
    captionFont.setBold(true);
    // Example: a 9 pt dialog font is measured as 12.6 pt bold.
    captionFont.setPointSizeF(captionFont.pointSizeF() * CaptionFontScale);
    const QString caption = dialog.windowTitle() + QStringLiteral(" \u2014 ") +
                            QGuiApplication::applicationDisplayName();
    // Caption advance plus five text lines: a caption 300 px wide with 16 px lines gives a spacer
    // of 380 px.
    const int width = QFontMetrics(captionFont).horizontalAdvance(caption) +
                      CaptionRoomLines * dialog.fontMetrics().height();
    // The zero-height spacer sets only the minimum width; SetFixedSize then holds the dialog at
    // its size hint.
    layout->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Fills a combo box from a table of marked names. An out-of-range value selects the first entry:
// style 7 of four shows "Normal". The names are translated in the context
// "gui::TExeSettingsDialog", which matches the context they were marked in.
template <size_t N>
QComboBox* Choices(QWidget* parent, const char* name, const QString& caption,
                   const char* const (&names)[N], int current) {
    auto* box = Named(new QComboBox(parent), name, caption);
    for (const char* item : names)
        box->addItem(TExeSettingsDialog::tr(item));
    box->setCurrentIndex(current >= 0 && current < int(N) ? current : 0);
    return box;
}

// Shows the dialog; its settings replace the caller's only on OK.
template <class TDialog, class TSettings> bool TakeSettings(TDialog& dialog, TSettings& settings) {
    // Any result but Accepted, from Cancel, Esc or the close box, leaves settings untouched.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Settings() must return a type assignable to the caller's settings: TVideoChoice for the
    // video dialog.
    settings = dialog.Settings();
    return true;
}

} // namespace

THtmlSettingsDialog::THtmlSettingsDialog(const publish::THtmlSettings& settings, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("HTMLSettingsForm"));
    setWindowTitle(tr("HTML File Settings"));
    setAccessibleName(windowTitle());
    Title = TextField(this, "TitleEdit", tr("Title:"), settings.Title);
    SwfFileName = TextField(this, "SWFFileNameEdit", tr("SWF File Name:"), settings.SWFFileName);
    WebPlayer = Named(new QCheckBox(tr("Include the web player (plays without Flash)"), this),
                      "WebPlayerCheck", tr("Include the web player (plays without Flash)"));
    WebPlayer->setChecked(settings.WebPlayer);

    auto* form = new QFormLayout;
    form->addRow(tr("Title:"), Title);
    form->addRow(tr("SWF File Name:"), SwfFileName);
    form->addRow(WebPlayer);
    LayOut(*this, form);
}

publish::THtmlSettings THtmlSettingsDialog::Settings() const {
    publish::THtmlSettings settings;
    settings.Title = Title->text().toStdString();
    settings.SWFFileName = SwfFileName->text().toStdString();
    settings.WebPlayer = WebPlayer->isChecked();
    return settings;
}

TExeSettingsDialog::TExeSettingsDialog(const publish::TExeSettings& settings, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("ExeSettingsForm"));
    setWindowTitle(tr("Executable File Settings"));
    setAccessibleName(windowTitle());
    Title = TextField(this, "TitleEdit", tr("Title:"), settings.Title);
    Style = Choices(this, "StyleBox", tr("Style:"), StyleNames, int(settings.Style));
    KeyForExit =
        Choices(this, "KeyForExitBox", tr("Key For Exit:"), KeyNames, int(settings.KeyForExit));

    auto* form = new QFormLayout;
    form->addRow(tr("Title:"), Title);
    form->addRow(tr("Style:"), Style);
    form->addRow(tr("Key For Exit:"), KeyForExit);
    LayOut(*this, form);
}

publish::TExeSettings TExeSettingsDialog::Settings() const {
    publish::TExeSettings settings;
    settings.Title = Title->text().toStdString();
    settings.Style = publish::TExeStyle(Style->currentIndex());
    settings.KeyForExit = publish::TExitKey(KeyForExit->currentIndex());
    return settings;
}

TVideoSettingsDialog::TVideoSettingsDialog(const TVideoChoice& choice, QSize stage, QWidget* parent)
    : QDialog(parent) {
    const video::TVideoSettings& settings = choice.Settings;
    setObjectName(QStringLiteral("VideoSettingsForm"));
    setWindowTitle(tr("Video Settings"));
    setAccessibleName(windowTitle());
    const QString stageCaption =
        tr("The stage's size (%1 \u00d7 %2)").arg(stage.width()).arg(stage.height());
    StageSize = Named(new QRadioButton(stageCaption, this), "StageSizeChoice", stageCaption);
    ChosenSize = Named(new QRadioButton(tr("Size:"), this), "ChosenSizeChoice", tr("Size:"));
    // A size counts as chosen only when both sides are positive. Otherwise, 0 × 0 for example, the
    // stage option is checked and the boxes show the stage size.
    const bool chosen = settings.Width > 0 && settings.Height > 0;
    (chosen ? ChosenSize : StageSize)->setChecked(true);
    auto side = [this](const char* name, const QString& caption, int value) {
        auto* box = Named(new QSpinBox(this), name, caption);
        // QSpinBox clamps setValue to this range, so a stage side outside it appears clamped in
        // the box.
        box->setRange(video::MinVideoSide, video::MaxVideoSide);
        box->setValue(value);
        return box;
    };
    Width = side("WidthBox", tr("Width"), chosen ? settings.Width : stage.width());
    Height = side("HeightBox", tr("Height"), chosen ? settings.Height : stage.height());
    Format = Named(new QComboBox(this), "FormatBox", tr("Format:"));
    for (const char* item : FormatNames)
        Format->addItem(tr(item));
    // The format and quality indices are the enum values, so FormatNames and QualityNames must
    // keep their enums' order.
    Format->setCurrentIndex(int(choice.Format));
    Format->setToolTip(tr("MP4 plays nearly everywhere; WebM is the open format of the web"));
    auto* qualityBox = Named(new QComboBox(this), "QualityBox", tr("Quality:"));
    for (const char* item : QualityNames)
        qualityBox->addItem(tr(item));
    qualityBox->setCurrentIndex(int(settings.Quality));
    Quality = qualityBox;
    Navigator = Named(new QCheckBox(tr("Show the navigator"), this), "NavigatorCheck",
                      tr("Show the navigator"));
    Navigator->setChecked(settings.Navigator);

    auto* chosenRow = new QHBoxLayout;
    chosenRow->addWidget(ChosenSize);
    chosenRow->addWidget(Width);
    chosenRow->addWidget(new QLabel(QStringLiteral("\u00d7"), this));
    chosenRow->addWidget(Height);
    chosenRow->addStretch(1);
    auto* form = new QFormLayout;
    form->addRow(StageSize);
    form->addRow(chosenRow);
    form->addRow(tr("Format:"), Format);
    form->addRow(tr("Quality:"), Quality);
    form->addRow(Navigator);
    LayOut(*this, form);
    connect(ChosenSize, &QRadioButton::toggled, this, &TVideoSettingsDialog::UpdateEnabled);
    // Run once so the boxes start disabled when the stage option is checked.
    UpdateEnabled();
}

void TVideoSettingsDialog::UpdateEnabled() {
    Width->setEnabled(ChosenSize->isChecked());
    Height->setEnabled(ChosenSize->isChecked());
}

// With the stage option, Width and Height stay as a fresh TVideoSettings has them. The constructor
// reads that back as the stage size unless both sides are positive.
TVideoChoice TVideoSettingsDialog::Settings() const {
    TVideoChoice choice;
    choice.Format = video::TVideoFormat(Format->currentIndex());
    video::TVideoSettings& settings = choice.Settings;
    if (ChosenSize->isChecked()) {
        settings.Width = Width->value();
        settings.Height = Height->value();
    }
    settings.Quality = video::TVideoQuality(Quality->currentIndex());
    settings.Navigator = Navigator->isChecked();
    return choice;
}

// Returns true only on OK, after the dialog's settings replaced the given ones.
bool EditHtmlSettings(QWidget* parent, publish::THtmlSettings& settings) {
    THtmlSettingsDialog dialog(settings, parent);
    return TakeSettings(dialog, settings);
}

bool EditExeSettings(QWidget* parent, publish::TExeSettings& settings) {
    TExeSettingsDialog dialog(settings, parent);
    return TakeSettings(dialog, settings);
}

// The stage size is only shown and used as the boxes' default; it is not stored in the choice.
bool EditVideoSettings(QWidget* parent, QSize stage, TVideoChoice& choice) {
    TVideoSettingsDialog dialog(choice, stage, parent);
    return TakeSettings(dialog, choice);
}

} // namespace gui
