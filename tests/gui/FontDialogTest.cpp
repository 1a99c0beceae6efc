// The font editor: Qt's chooser with our colour choice, answered as a real
// dialog; the colour goes through the real colour editor.

#include "gui/dialogs/FontDialog.h"

#include "GuiTestSupport.h"
#include "gui/dialogs/ColorEditorDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace model {
// Lets googletest print a TFontValue in failure messages; googletest finds PrintTo by
// argument-dependent lookup, so it has to sit in namespace model. The colour is written in hex and
// the stream is switched back to decimal before the charset.
void PrintTo(const TFontValue& font, std::ostream* out) {
    *out << font.Name << ", " << font.Size << " pt, style " << int(font.Style) << ", colour "
         << std::hex << font.Color << std::dec << ", charset " << int(font.Charset);
}
} // namespace model

namespace {

// What one run of the real EditFont gave: whether it reported a change, and the font it left
// behind.
struct TFontResult {
    bool Changed;
    model::TFontValue Font;
};

// Runs the real EditFont on a copy of start and answers its dialog with answer from inside the
// modal loop EditFont runs. The EXPECT fails if no font dialog opened. When no change is reported,
// the copy must still equal start, so a cancelled or unchanged edit can never write through.
TFontResult Edit(const model::TFontValue& start,
                 const std::function<void(gui::TFontEditorDialog*)>& answer) {
    model::TFontValue font = start;
    bool changed = false;
    EXPECT_TRUE(guitest::AnswerDialog<gui::TFontEditorDialog>(
        [&] { changed = gui::EditFont(nullptr, font); }, answer));
    if (!changed) {
        EXPECT_EQ(font, start) << "the font changed without a confirmed change";
    }
    return {changed, font};
}

// Assumes the editor has one button box; the first one found is clicked.
void Press(gui::TFontEditorDialog* dialog, QDialogButtonBox::StandardButton which) {
    dialog->findChild<QDialogButtonBox*>()->button(which)->click();
}

// Looks up an effect box of the chooser by its text with mnemonic ampersands removed, so
// "&Underline" matches "Underline". When none matches, the test fails here and the caller gets
// null.
QCheckBox* Effect(gui::TFontEditorDialog* dialog, const QString& text) {
    for (QCheckBox* box : dialog->Chooser()->findChildren<QCheckBox*>()) {
        if (box->text().remove(QLatin1Char('&')) == text)
            return box;
    }
    ADD_FAILURE() << "no effect " << text.toStdString();
    return nullptr;
}

// Picks a named colour in the colour editor that "&Color..." opens.
void PickColor(gui::TFontEditorDialog* dialog, const char* name) {
    // The colour editor opens modally inside the font dialog's own modal loop, so a second
    // AnswerDialog answers it there. ASSERT_NE in this void function only returns from it, leaving
    // the font dialog to be closed by its caller.
    auto* button = dialog->findChild<QPushButton*>(QStringLiteral("ColorButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(guitest::AnswerDialog<gui::TColorEditorDialog>(
        [&] { button->click(); },
        [&](gui::TColorEditorDialog* editor) {
            auto* box = editor->findChild<QComboBox*>(QStringLiteral("ColorBox"));
            // The combo box needs focus before typed keys select a colour by its name.
            box->setFocus();
            QTest::keyClicks(box, QString::fromLatin1(name));
            editor->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
        }));
}

// The starting font of every case: bold and underline, white, with a charset value that the edit
// must carry through untouched.
model::TFontValue TitleFont() {
    model::TFontValue font;
    font.Name = "Arial"; // a face the system substitutes
    font.Size = 12;
    font.Style = model::FontStyleBold | model::FontStyleUnderline;
    font.Color = model::ColorWhite;
    font.Charset = 2;
    return font;
}

TEST(FontDialog, OkReplacesEveryAttributeAndKeepsTheCharset) {
    // The chooser is set below to an italic, underlined face without bold, so bold has to drop out
    // of the style while italic comes in.
    const TFontResult result = Edit(TitleFont(), [](gui::TFontEditorDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Font");
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("ColorName"))->text(), "White");
        EXPECT_TRUE(Effect(dialog, "Underline")->isChecked());
        QFont chosen(QStringLiteral("Liberation Serif"));
        chosen.setPointSize(14);
        chosen.setItalic(true);
        chosen.setUnderline(true);
        dialog->Chooser()->setCurrentFont(chosen);
        // Strikeout starts unchecked here, so one click turns it on.
        Effect(dialog, "Strikeout")->click();
        PickColor(dialog, "Red");
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("ColorName"))->text(), "Red");
        Press(dialog, QDialogButtonBox::Ok);
    });
    EXPECT_TRUE(result.Changed);
    EXPECT_EQ(result.Font.Name, "Liberation Serif");
    EXPECT_EQ(result.Font.Size, 14);
    // Traced: bold is gone, italic and underline come from the chosen QFont, and strike out comes
    // from the clicked box.
    EXPECT_EQ(result.Font.Style,
              model::FontStyleItalic | model::FontStyleUnderline | model::FontStyleStrikeOut);
    // The test expects Red stored as 0x0000FF, with red in the lowest byte.
    EXPECT_EQ(result.Font.Color, 0x0000FFu);
    // The charset is kept as it was even though every other attribute was replaced.
    EXPECT_EQ(result.Font.Charset, 2);
}

TEST(FontDialog, CancelOrTheSameFontReportNoChange) {
    // Each case gives an answer to the dialog and whether EditFont must report a change.
    const struct {
        const char* Name;
        std::function<void(gui::TFontEditorDialog*)> Answer;
        bool Changed;
    } cases[] = {
        {"OK at once", [](auto* dialog) { Press(dialog, QDialogButtonBox::Ok); }, false},
        {"cancel after changes",
         [](auto* dialog) {
             Effect(dialog, "Underline")->click();
             PickColor(dialog, "Navy");
             Press(dialog, QDialogButtonBox::Cancel);
         },
         false},
        {"the same colour picked again",
         [](auto* dialog) {
             // Lime then White ends on the starting colour, so the font equals the start and no
             // change is reported.
             PickColor(dialog, "Lime");
             PickColor(dialog, "White");
             Press(dialog, QDialogButtonBox::Ok);
         },
         false},
        {"the size alone, the face name kept",
         [](auto* dialog) {
             // Only the point size changes; the face the chooser shows stays as it came from the
             // start font.
             QFont font = dialog->Chooser()->currentFont();
             font.setPointSize(20);
             dialog->Chooser()->setCurrentFont(font);
             Press(dialog, QDialogButtonBox::Ok);
         },
         true},
    };
    for (const auto& c : cases) {
        const TFontResult result = Edit(TitleFont(), c.Answer);
        EXPECT_EQ(result.Changed, c.Changed) << c.Name;
        if (result.Changed) {
            // Only the size case reports a change. The result must be the start font with nothing
            // but its size replaced, so the stored face name is kept even if the system shows a
            // substitute.
            model::TFontValue expected = TitleFont();
            expected.Size = 20;
            EXPECT_EQ(result.Font, expected) << c.Name;
        }
    }
}

} // namespace
