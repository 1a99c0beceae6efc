/*
 * Builds the font editor: Qt's non-native font chooser embedded without its buttons, a colour row
 * with a swatch, the colour's name and a button that opens the colour editor, then OK and Cancel.
 * The constructor converts the stored font to a QFont and records the family the chooser settled
 * on. Font() reads the chooser back, keeping the start's face name while that family is unchanged,
 * and adds the colour held in Color. SetColor keeps the Color field, the swatch, the name label
 * and the chooser's sample line in step. EditFont runs the dialog and writes back only a
 * confirmed, different value.
 */
#include "gui/dialogs/FontDialog.h"

#include "generator/PropertyRows.h"
#include "gui/dialogs/ColorEditorDialog.h"
#include "gui/dialogs/ColorPalette.h"

#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace gui {
namespace {

constexpr QSize SwatchSize(32, 20);
// White text shows on silver, as the grids show white fonts.
const QColor WhiteTextBase(0xC0, 0xC0, 0xC0);

// The font as Qt's chooser can show it: the chooser lists only installed
// faces, so a face the system substitutes (Arial) is given as its substitute.
QFont ToQFont(const model::TFontValue& value) {
    // QFontInfo reports the family that the requested name actually matched. A size below 1 is
    // raised to 1, so a stored size of 0 shows as 1 point.
    QFont font(QFontInfo(QFont(QString::fromStdString(value.Name))).family());
    font.setPointSize(std::max(1, value.Size));
    font.setBold((value.Style & model::FontStyleBold) != 0);
    font.setItalic((value.Style & model::FontStyleItalic) != 0);
    font.setUnderline((value.Style & model::FontStyleUnderline) != 0);
    font.setStrikeOut((value.Style & model::FontStyleStrikeOut) != 0);
    return font;
}

// The reverse of ToQFont's flag mapping. Font() rebuilds Style from these four flags alone.
uint8_t StyleBits(const QFont& font) {
    return uint8_t((font.bold() ? model::FontStyleBold : 0) |
                   (font.italic() ? model::FontStyleItalic : 0) |
                   (font.underline() ? model::FontStyleUnderline : 0) |
                   (font.strikeOut() ? model::FontStyleStrikeOut : 0));
}

// The chooser's sample line, the one line edit inside a group box; the
// chooser does not name it, so a missing one only leaves the sample black.
QLineEdit* SampleLine(QFontDialog* chooser) {
    // Takes the first line edit found in any group box, in findChildren order.
    for (QGroupBox* group : chooser->findChildren<QGroupBox*>()) {
        if (auto* line = group->findChild<QLineEdit*>())
            return line;
    }
    return nullptr;
}

} // namespace

TFontEditorDialog::TFontEditorDialog(const model::TFontValue& font, QWidget* parent)
    : QDialog(parent), Start(font), Color(font.Color) {
    setObjectName(QStringLiteral("FontDialog"));
    setWindowTitle(tr("Font"));
    auto* layout = new QVBoxLayout(this);

    // Qt's chooser as a part of this dialog, without its own buttons.
    FontChooser = new QFontDialog(this);
    FontChooser->setObjectName(QStringLiteral("FontChooser"));
    // Without its own buttons, this dialog's OK and Cancel apply. A native dialog would be a
    // separate window, not a part of this one.
    FontChooser->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    // The Widget flag makes the chooser a child widget laid out in this dialog instead of a
    // top-level window.
    FontChooser->setWindowFlags(Qt::Widget);
    FontChooser->setSizeGripEnabled(false);
    // Its controls line up with ours.
    if (QLayout* inner = FontChooser->layout())
        inner->setContentsMargins(0, 0, 0, 0);
    FontChooser->setCurrentFont(ToQFont(font));
    // Read back from the chooser after it has been set, so Font() compares against the same
    // substitution.
    StartFamily = FontChooser->currentFont().family();
    layout->addWidget(FontChooser, 1);

    auto* colorRow = new QHBoxLayout;
    auto* colorLabel = new QLabel(tr("Color:"), this);
    colorLabel->setObjectName(QStringLiteral("ColorLabel"));
    colorRow->addWidget(colorLabel);
    ColorSwatch = new TColorSwatch(this);
    ColorSwatch->setObjectName(QStringLiteral("ColorSwatch"));
    ColorSwatch->setFixedSize(SwatchSize);
    colorRow->addWidget(ColorSwatch);
    ColorName = new QLabel(this);
    ColorName->setObjectName(QStringLiteral("ColorName"));
    colorRow->addWidget(ColorName, 1);
    auto* colorButton = new QPushButton(tr("&Color..."), this);
    colorButton->setObjectName(QStringLiteral("ColorButton"));
    // Enter then presses OK instead of this button.
    colorButton->setAutoDefault(false);
    colorLabel->setBuddy(colorButton);
    // The editor works on a copy, so Color changes only when the editor reports a confirmed,
    // different colour.
    connect(colorButton, &QPushButton::clicked, this, [this] {
        model::TColor color = Color;
        if (EditColor(this, color))
            SetColor(color);
    });
    colorRow->addWidget(colorButton);
    layout->addLayout(colorRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("Buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    for (QWidget* widget : {static_cast<QWidget*>(FontChooser), static_cast<QWidget*>(colorLabel),
                            static_cast<QWidget*>(ColorSwatch), static_cast<QWidget*>(ColorName),
                            static_cast<QWidget*>(colorButton), static_cast<QWidget*>(buttons)})
        widget->setAccessibleName(widget->objectName());
    // Sets the swatch, the name and the sample line to the starting colour.
    SetColor(Color);
}

void TFontEditorDialog::SetColor(model::TColor color) {
    Color = color;
    ColorSwatch->SetColor(color);
    const std::string_view name = generator::ColorName(color);
    ColorName->setText(QString::fromUtf8(name.data(), qsizetype(name.size())));
    if (QLineEdit* sample = SampleLine(FontChooser)) {
        QPalette colors = sample->palette();
        const QColor text = ToQColor(color);
        colors.setColor(QPalette::Text, text);
        // White text gets a silver base. Any other colour restores the dialog's own base, so
        // switching away from white undoes the silver.
        if (text == Qt::white)
            colors.setColor(QPalette::Base, WhiteTextBase);
        else
            colors.setColor(QPalette::Base, palette().color(QPalette::Base));
        sample->setPalette(colors);
    }
}

model::TFontValue TFontEditorDialog::Font() const {
    const QFont font = FontChooser->currentFont();
    // Starting from Start keeps the fields the chooser does not show.
    model::TFontValue value = Start;
    const QString family = font.family();
    if (family != StartFamily)
        value.Name = family.toStdString();
    // The size is rounded and kept at least 1, so 10.5 points becomes 11.
    value.Size = std::max(1, qRound(font.pointSizeF()));
    value.Style = StyleBits(font);
    value.Color = Color;
    return value;
}

bool EditFont(QWidget* parent, model::TFontValue& font) {
    TFontEditorDialog dialog(font, parent);
    // On Cancel, or when nothing changed, font is left untouched and the result is false.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const model::TFontValue chosen = dialog.Font();
    if (chosen == font)
        return false;
    font = chosen;
    return true;
}

} // namespace gui
