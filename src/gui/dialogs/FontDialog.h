#pragma once

// The font editor of the font rows: Qt's font chooser (face, style, size,
// underline and strike-out) with a colour choice of ours below it, since a
// show's fonts carry their colour.

#include "model/SlideShow.h"

#include <QDialog>
#include <QString>

class QFontDialog;
class QLabel;

namespace gui {

class TColorSwatch;

class TFontEditorDialog : public QDialog {
    Q_OBJECT

public:
    explicit TFontEditorDialog(const model::TFontValue& font, QWidget* parent = nullptr);

    // The font as the dialog shows it, the start's character set kept.
    model::TFontValue Font() const;
    void SetColor(model::TColor color);
    QFontDialog* Chooser() const { return FontChooser; }

private:
    model::TFontValue Start;
    model::TColor Color;
    // The face Qt's chooser settled on for the start's face, which may be a
    // substitute; while it stays, the start's own face name is kept.
    QString StartFamily;
    QFontDialog* FontChooser = nullptr;
    TColorSwatch* ColorSwatch = nullptr;
    QLabel* ColorName = nullptr;
};

// Opens the font editor with font; on OK every attribute is replaced by the
// dialog's font. True only when the font changed.
bool EditFont(QWidget* parent, model::TFontValue& font);

} // namespace gui
