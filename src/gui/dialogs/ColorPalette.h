#pragma once

// The colour editor's palette picture: a honeycomb of hexagonal colour cells
// with a white cell in its centre, and below it two rows of grey cells between
// a large white and a large black cell. Cells are separated by one-pixel lines
// of the background colour. Drawing and the searches on the picture are pure
// functions, so the editor's behaviour can be checked on the picture alone.

#include "generator/Colors.h"
#include "model/SlideShow.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <optional>
#include <span>

class QPainter;

namespace gui {

inline constexpr QSize PaletteSize(209, 187);

// A stored colour on screen, and back.
using generator::FromQColor;
using generator::ToQColor;

// One hexagonal cell with pointed top and bottom, in palette pixels: the
// vertical sides run at Centre.x ± HalfWidth from Centre.y - Shoulder to
// Centre.y + Shoulder, the corners at Centre.y ± Tip.
struct TPaletteCell {
    QPoint Centre;
    int HalfWidth;
    int Shoulder;
    int Tip;
    model::TColor Color;
};

// The cells of the palette: the honeycomb row by row, the grey rows, then the
// large white and the large black cell.
std::span<const TPaletteCell> PaletteCells();
// The centre of the honeycomb's middle cell, which is white.
QPoint HoneycombCentre();
// The centres of the large white and black cells.
QPoint LargeWhiteCentre();
QPoint LargeBlackCentre();

// A background for the palette close to the window's colour but equal to none
// of the cells, since the background is what the clicks and searches skip.
QColor PaletteBackground(QColor window);

// The palette at one image pixel per palette pixel, each cell an exact run of
// its colour (what the searches and clicks read).
QImage DrawPalette(QColor background);
// The same cells as smooth vector shapes, for screens with more pixels than
// palette pixels; the painter works in palette pixels.
void PaintPalette(QPainter& painter, QColor background);

// The colour of a pixel as 0x00BBGGRR.
model::TColor PixelColor(const QImage& palette, QPoint point);

// Where the markers go for a colour, as centres in palette coordinates. White
// and black mark their large cells (white also the honeycomb's centre); any
// other colour is searched along the cell rows; the background and colours not
// in the palette get no marker.
struct TMarkerPlaces {
    std::optional<QPoint> Small; // a honeycomb cell
    std::optional<QPoint> Large; // a grey cell
    bool White = false;
    bool Black = false;
};
TMarkerPlaces PlaceMarkers(const QImage& palette, model::TColor color);

// The colour a click at point picks: the pixel under it or, on a line of
// background between cells, the pixel one below, else the one above; none
// when all of them are background.
std::optional<model::TColor> ColorAtClick(const QImage& palette, QPoint point);

} // namespace gui
