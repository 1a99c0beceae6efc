#pragma once

// The colour editor every colour row of the property grids opens: the named
// colours in a box, a honeycomb palette to click, Qt's colour dialog for any
// other colour, and the new colour beside the one the editor was opened with.

#include "model/SlideShow.h"

#include <QDialog>
#include <QFrame>
#include <QIcon>
#include <QImage>

class QComboBox;
class QLabel;
class QPushButton;

namespace gui {

// A colour's sample: the colour with a dark outline.
class TColorSwatch : public QFrame {
public:
    explicit TColorSwatch(QWidget* parent = nullptr);
    void SetColor(model::TColor color);
    model::TColor Color() const { return Value; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    model::TColor Value = model::ColorBlack;
};

// A small swatch for lists and buttons, sharp at any screen scale.
QIcon SwatchIcon(model::TColor color);

class TPaletteView;
class TPaletteMarker;

class TColorEditorDialog : public QDialog {
    Q_OBJECT

public:
    explicit TColorEditorDialog(model::TColor start, QWidget* parent = nullptr);

    model::TColor StartColor() const { return Start; }
    model::TColor ChosenColor() const { return Chosen; }
    // Makes color the chosen colour: selects it in the box, shows it in "New"
    // and the label, and places the markers.
    void ChooseColor(model::TColor color);
    // Asks Qt's colour dialog, starting at the chosen colour.
    void ChooseCustomColor();

private:
    void Build();
    void SelectInBox(model::TColor color);
    void PlaceMarkers();

    model::TColor Start;
    model::TColor Chosen;
    QImage Palette;
    QComboBox* ColorBox = nullptr;
    TPaletteView* PaletteView = nullptr;
    TPaletteMarker* SmallMarker = nullptr;
    TPaletteMarker* LargeMarker = nullptr;
    TPaletteMarker* WhiteMarker = nullptr;
    TPaletteMarker* BlackMarker = nullptr;
    TColorSwatch* NewSwatch = nullptr;
    QLabel* HexLabel = nullptr;
};

// Opens the colour editor with color; true and the new colour only when the
// user confirmed a different colour.
bool EditColor(QWidget* parent, model::TColor& color);

} // namespace gui
