#include "gui/dialogs/ColorPalette.h"

#include "swf/SWFTools.h"

#include <QPainter>
#include <QPolygonF>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace gui {
namespace {

// The honeycomb: rings of cells round the white centre, one row every
// HoneycombPitch pixels from HoneycombTop down.
constexpr int HoneycombRings = 6;
constexpr int HoneycombTop = 6;
constexpr int HoneycombPitch = 11;
constexpr int HoneycombHalfWidth = 8;
constexpr int HoneycombShoulder = 4;
constexpr int HoneycombTip = HoneycombPitch - HoneycombShoulder;
constexpr int HoneycombCentreX = PaletteSize.width() / 2;
constexpr int HoneycombCentreY = HoneycombTop + HoneycombRings * HoneycombPitch;

// The two grey rows, the upper one a cell longer than the lower.
constexpr int GreyRowTop = 163;
constexpr int GreyPitch = 13;
constexpr int GreyHalfWidth = 9;
constexpr int GreyShoulder = 5;
constexpr int GreyTip = GreyPitch - GreyShoulder;
constexpr int GreyUpperCount = 7;
// Light to dark; silver and gray among them, white and black have large cells.
constexpr std::array<int, 13> GreyLevels{0xE0, 0xD0, 0xC0, 0xB0, 0xA0, 0x90, 0x80,
                                         0x70, 0x60, 0x50, 0x40, 0x30, 0x20};

// The large white and black cells at both ends of the grey rows.
constexpr int LargeHalfWidth = 17;
constexpr int LargeShoulder = 8;
constexpr int LargeTip = 16;
constexpr int LargeCentreY = (GreyRowTop + GreyRowTop + GreyPitch) / 2;
constexpr int LargeMargin = 1;

// Saturation and value of each ring, outwards from the white centre: pale
// tints, the pure hues on ring 4, then two darker rings whose outer one holds
// the half-bright hues (maroon, olive, green, teal, navy, purple).
struct TRingShade {
    double Saturation;
    double Value;
};
constexpr std::array<TRingShade, HoneycombRings + 1> RingShades{{
    {0.0, 1.0},
    {0.25, 1.0},
    {0.5, 1.0},
    {0.75, 1.0},
    {1.0, 1.0},
    {1.0, 192.0 / 255.0},
    {1.0, 128.0 / 255.0},
}};

model::TColor RgbColor(int red, int green, int blue) {
    return model::TColor(red) | model::TColor(green) << 8 | model::TColor(blue) << 16;
}

// Hue in degrees; whole-degree hues on multiples of 60 give exact components.
model::TColor HsvColor(double hue, TRingShade shade) {
    const double chroma = shade.Value * shade.Saturation;
    const double sector = hue / 60.0;
    const double second = chroma * (1.0 - std::abs(std::fmod(sector, 2.0) - 1.0));
    const double low = shade.Value - chroma;
    // Each sixth of the circle: the channel at full chroma, the one in between.
    constexpr std::array<std::array<int, 2>, 6> SectorChannels{
        {{0, 1}, {1, 0}, {1, 2}, {2, 1}, {2, 0}, {0, 2}}};
    const std::array<int, 2>& channels = SectorChannels[size_t(sector) % 6];
    std::array<double, 3> rgb{};
    rgb[size_t(channels[0])] = chroma;
    rgb[size_t(channels[1])] = second;
    const auto channel = [low](double part) { return int(std::lround((part + low) * 255.0)); };
    return RgbColor(channel(rgb[0]), channel(rgb[1]), channel(rgb[2]));
}

// Axial coordinates of a honeycomb cell: r counts rows down from the centre,
// q cells to the right, each row shifted half a cell against the one above.
struct TAxial {
    int Q;
    int R;
};

// The corners of ring 1 counter-clockwise from the right (red): a ring's
// cells walk from corner to corner, so position k of ring d has hue 60·k/d.
constexpr std::array<TAxial, 6> RingCorners{{{1, 0}, {1, -1}, {0, -1}, {-1, 0}, {-1, 1}, {0, 1}}};

QPoint HoneycombPosition(TAxial cell) {
    // x = centre + width·(q + r/2), kept in integers.
    return {HoneycombCentreX + HoneycombHalfWidth * (2 * cell.Q + cell.R),
            HoneycombCentreY + HoneycombPitch * cell.R};
}

std::vector<TPaletteCell> MakeCells() {
    std::vector<TPaletteCell> cells;
    const auto add = [&cells](QPoint centre, int halfWidth, int shoulder, int tip,
                              model::TColor color) {
        cells.push_back({centre, halfWidth, shoulder, tip, color});
    };
    const auto honeycomb = [&add](TAxial cell, model::TColor color) {
        add(HoneycombPosition(cell), HoneycombHalfWidth, HoneycombShoulder, HoneycombTip, color);
    };
    honeycomb({0, 0}, model::ColorWhite);
    for (int ring = 1; ring <= HoneycombRings; ++ring) {
        for (int side = 0; side < 6; ++side) {
            const TAxial from = RingCorners[size_t(side)];
            const TAxial to = RingCorners[size_t(side + 1) % 6];
            for (int step = 0; step < ring; ++step) {
                const TAxial cell{from.Q * (ring - step) + to.Q * step,
                                  from.R * (ring - step) + to.R * step};
                const int position = side * ring + step;
                honeycomb(cell, HsvColor(60.0 * position / ring, RingShades[size_t(ring)]));
            }
        }
    }

    for (size_t i = 0; i < GreyLevels.size(); ++i) {
        const bool upper = int(i) < GreyUpperCount;
        const int row = upper ? 0 : 1;
        const int count = upper ? GreyUpperCount : int(GreyLevels.size()) - GreyUpperCount;
        const int index = upper ? int(i) : int(i) - GreyUpperCount;
        // Rows centred on the palette; the lower row's cells sit between the upper's.
        const int x = HoneycombCentreX + GreyHalfWidth * (2 * index - (count - 1));
        const int level = GreyLevels[i];
        add({x, GreyRowTop + row * GreyPitch}, GreyHalfWidth, GreyShoulder, GreyTip,
            RgbColor(level, level, level));
    }

    add(LargeWhiteCentre(), LargeHalfWidth, LargeShoulder, LargeTip, model::ColorWhite);
    add(LargeBlackCentre(), LargeHalfWidth, LargeShoulder, LargeTip, model::ColorBlack);
    return cells;
}

// n / d rounded to the nearest integer, halves upwards, for any sign of n.
int RoundDiv(int n, int d) {
    const int twice = 2 * n + d;
    const int quotient = twice / (2 * d);
    return (twice % (2 * d) < 0) ? quotient - 1 : quotient;
}

// The rows the marker search scans, in order, and whether a row belongs to
// the honeycomb (small marker) or the grey rows (large marker).
struct TScanRow {
    int Y;
    bool Honeycomb;
};
std::vector<TScanRow> ScanRows() {
    std::vector<TScanRow> rows;
    for (int i = 0; i <= 2 * HoneycombRings; ++i)
        rows.push_back({HoneycombTop + HoneycombPitch * i, true});
    rows.push_back({GreyRowTop, false});
    rows.push_back({GreyRowTop + GreyPitch, false});
    return rows;
}

QPolygonF Outline(const TPaletteCell& cell) {
    const QPointF c = cell.Centre;
    const double a = cell.HalfWidth;
    return QPolygonF({c + QPointF(0, -cell.Tip), c + QPointF(a, -cell.Shoulder),
                      c + QPointF(a, cell.Shoulder), c + QPointF(0, cell.Tip),
                      c + QPointF(-a, cell.Shoulder), c + QPointF(-a, -cell.Shoulder)});
}

} // namespace

std::span<const TPaletteCell> PaletteCells() {
    static const std::vector<TPaletteCell> cells = MakeCells();
    return cells;
}

QPoint HoneycombCentre() {
    return {HoneycombCentreX, HoneycombCentreY};
}

QPoint LargeWhiteCentre() {
    return {LargeMargin + LargeHalfWidth, LargeCentreY};
}

QPoint LargeBlackCentre() {
    return {PaletteSize.width() - 1 - LargeMargin - LargeHalfWidth, LargeCentreY};
}

QColor PaletteBackground(QColor window) {
    const auto used = [](model::TColor color) {
        for (const TPaletteCell& cell : PaletteCells()) {
            if (cell.Color == color)
                return true;
        }
        return false;
    };
    model::TColor color = FromQColor(window);
    // One step of blue at a time, away from the nearer end, until no cell has it.
    const int step = (color >> 16 & 0xFF) < 0x80 ? 1 : -1;
    while (used(color))
        color = (color & 0x00FFFF) | model::TColor(int(color >> 16 & 0xFF) + step) << 16;
    return ToQColor(color);
}

QImage DrawPalette(QColor background) {
    QImage image(PaletteSize, QImage::Format_RGB32);
    image.fill(background);
    for (const TPaletteCell& cell : PaletteCells()) {
        const QRgb rgb = ToQColor(cell.Color).rgb();
        const int a = cell.HalfWidth;
        const int rise = cell.Tip - cell.Shoulder;
        // Column by column between the vertical sides; the slanted edges are
        // rounded from the same numerator as the neighbour's, so each edge is
        // one pixel of background shared by both cells.
        for (int dx = -(a - 1); dx <= a - 1; ++dx) {
            const int x = cell.Centre.x() + dx;
            if (x < 0 || x >= image.width())
                continue;
            const int top = RoundDiv((cell.Centre.y() - cell.Tip) * a + rise * std::abs(dx), a);
            const int bottom = RoundDiv((cell.Centre.y() + cell.Tip) * a - rise * std::abs(dx), a);
            for (int y = std::max(top + 1, 0); y < std::min(bottom, image.height()); ++y)
                image.setPixel(x, y, rgb);
        }
    }
    return image;
}

void PaintPalette(QPainter& painter, QColor background) {
    painter.save();
    painter.fillRect(QRect(QPoint(0, 0), PaletteSize), background);
    painter.setRenderHint(QPainter::Antialiasing);
    // Palette pixel centres lie on whole coordinates, as in DrawPalette.
    painter.translate(0.5, 0.5);
    painter.setPen(Qt::NoPen);
    for (const TPaletteCell& cell : PaletteCells()) {
        painter.setBrush(ToQColor(cell.Color));
        painter.drawPolygon(Outline(cell));
    }
    // The separating lines after all fills, so no fill covers half of one.
    painter.setPen(QPen(background, 1.0));
    painter.setBrush(Qt::NoBrush);
    for (const TPaletteCell& cell : PaletteCells())
        painter.drawPolygon(Outline(cell));
    painter.restore();
}

model::TColor PixelColor(const QImage& palette, QPoint point) {
    assert(palette.rect().contains(point) && "a palette pixel outside the picture");
    return FromQColor(QColor(palette.pixel(point)));
}

TMarkerPlaces PlaceMarkers(const QImage& palette, model::TColor color) {
    TMarkerPlaces places;
    if (color == PixelColor(palette, {0, 0}))
        return places;
    if (color == model::ColorWhite) {
        places.White = true;
        places.Small = HoneycombCentre();
        return places;
    }
    if (color == model::ColorBlack) {
        places.Black = true;
        return places;
    }
    for (const TScanRow& row : ScanRows()) {
        int start = -1;
        for (int x = 0; x <= palette.width(); ++x) {
            const bool same = x < palette.width() && PixelColor(palette, {x, row.Y}) == color;
            if (start < 0 && same) {
                start = x;
                continue;
            }
            if (start >= 0 && !same) {
                const QPoint centre((start + x) / 2, row.Y);
                (row.Honeycomb ? places.Small : places.Large) = centre;
                return places;
            }
        }
    }
    return places;
}

std::optional<model::TColor> ColorAtClick(const QImage& palette, QPoint point) {
    if (!palette.rect().contains(point))
        return std::nullopt;
    const model::TColor background = PixelColor(palette, {0, 0});
    for (const QPoint candidate : {point, point + QPoint(0, 1), point - QPoint(0, 1)}) {
        if (!palette.rect().contains(candidate))
            continue;
        const model::TColor color = PixelColor(palette, candidate);
        if (color != background)
            return color;
    }
    return std::nullopt;
}

} // namespace gui
