// The frame pictures: each covers the whole stage and leaves its middle fully
// transparent, where the slide shows through. Light falls from the top left.
#include "Artwork.h"
#include "Texture.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <array>
#include <cmath>

namespace art {

namespace {

constexpr int Width = PictureSize.width();
constexpr int Height = PictureSize.height();
constexpr int SideCount = 4;
// Darkening of each side of a moulding (top, right, bottom, left) away from the light.
constexpr std::array<int, SideCount> SideShade = {0, 40, 62, 14};

QImage NewCanvas() {
    QImage image(PictureSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A strip of moulding material LENGTH long and DEPTH deep, its grain along the length.
using TStripMaker = QImage (*)(int length, int depth, uint32_t seed);

struct TMoulding {
    int Depth;
    TStripMaker Strip;
    // Shading across the moulding, from its outer edge (0) to its inner edge (1).
    QGradientStops Profile;
};

// The local frame of side i: the origin at its outer corner, x along the side
// and y from the outer edge inwards.
QTransform SideTransform(const QRectF& outer, int side) {
    const std::array<QPointF, SideCount> corners = {outer.topLeft(), outer.topRight(),
                                                    outer.bottomRight(), outer.bottomLeft()};
    QTransform t;
    t.translate(corners[side].x(), corners[side].y());
    t.rotate(90.0 * side);
    return t;
}

double SideLength(const QRectF& outer, int side) {
    return side % 2 == 0 ? outer.width() : outer.height();
}

// The trapezoid of one side in its local frame, mitred at both ends.
QPainterPath SidePath(double length, double depth) {
    QPainterPath path;
    path.addPolygon(QPolygonF({{0, 0}, {length, 0}, {length - depth, depth}, {depth, depth}}));
    path.closeSubpath();
    return path;
}

// Four mitred lengths of moulding round the inside of OUTER.
void DrawMoulding(QPainter& p, const QRectF& outer, const TMoulding& moulding, uint32_t seed) {
    const double depth = moulding.Depth;
    for (int side = 0; side < SideCount; ++side) {
        const double length = SideLength(outer, side);
        p.save();
        p.setTransform(SideTransform(outer, side));
        p.setClipPath(SidePath(length, depth));
        p.drawImage(QPointF(0, 0),
                    moulding.Strip(static_cast<int>(std::ceil(length)), moulding.Depth,
                                   seed + static_cast<uint32_t>(side)));
        QLinearGradient across(0, 0, 0, depth);
        across.setStops(moulding.Profile);
        p.fillRect(QRectF(0, 0, length, depth), across);
        p.fillRect(QRectF(0, 0, length, depth), QColor(0, 0, 0, SideShade[side]));
        // The mitre joint: a fine dark seam.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 0, 0, 70), 1));
        p.drawLine(QPointF(0, 0), QPointF(depth, depth));
        p.restore();
    }
}

// A soft shadow: how far it falls from its shape, its blur and its strength.
struct TShadow {
    QPointF Offset;
    int Radius;
    double Opacity;
};

// The frame's own shadow on what lies beneath it: its shape, blurred and moved
// away from the light, drawn under the frame.
void CastShadow(QImage& frame, const TShadow& cast) {
    QImage shape = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < shape.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(shape.scanLine(y));
        for (int x = 0; x < shape.width(); ++x)
            line[x] = qRgba(0, 0, 0, qAlpha(line[x]));
    }
    const QImage shadow = Blurred(shape, cast.Radius);
    QPainter p(&frame);
    p.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    p.setOpacity(cast.Opacity);
    p.drawImage(cast.Offset, shadow);
}

void Clear(QImage& image, const QPainterPath& area) {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillPath(area, Qt::black);
}

QPainterPath RectPath(const QRectF& rect, double radius = 0) {
    QPainterPath path;
    if (radius > 0)
        path.addRoundedRect(rect, radius, radius);
    else
        path.addRect(rect);
    return path;
}

QGradientStops Stops(std::initializer_list<std::pair<double, QColor>> stops) {
    QGradientStops result;
    for (const auto& [at, colour] : stops)
        result.append({at, colour});
    return result;
}

QColor Black(int alpha) {
    return QColor(0, 0, 0, alpha);
}
QColor White(int alpha) {
    return QColor(255, 255, 255, alpha);
}

// --- Materials --------------------------------------------------------------

// Walnut: long streaks of grain with darker rings and fine pores.
QImage WoodStrip(int length, int depth, uint32_t seed) {
    const TNoise streaks(seed, 2, 5, 5);
    const TNoise pores(seed + 100, 48, 40, 2);
    const QColor dark(62, 34, 17);
    const QColor light(138, 84, 44);
    return Field(length, depth, [&](int x, int y) {
        const double u = x / double(Width);
        const double v = y / 80.0;
        const double warp = streaks.At(u, v);
        const double ring = 0.5 + 0.5 * std::sin((y * 0.42 + warp * 14.0) * 1.7);
        const double tone = 0.25 + 0.55 * warp + 0.2 * std::pow(ring, 3.0) - 0.18 * pores.At(u, v);
        return Mix(dark, light, tone).rgba();
    });
}

// Brushed aluminium: fine streaks along the length.
QImage MetalStrip(int length, int depth, uint32_t seed) {
    const TNoise brush(seed, 6, 64, 3);
    const TNoise cloud(seed + 100, 2, 1, 3);
    return Field(length, depth, [&](int x, int y) {
        const double u = x / double(Width);
        const double v = y / 64.0;
        const double value = 0.70 + 0.16 * (brush.At(u, v) - 0.5) + 0.10 * (cloud.At(u, v) - 0.5);
        const int grey = static_cast<int>(255 * Clamp01(value));
        return qRgb(grey, grey + 2 > 255 ? 255 : grey + 2, grey + 5 > 255 ? 255 : grey + 5);
    });
}

// Gilding: warm gold, slightly uneven, with a faint speckle of wear.
QImage GoldStrip(int length, int depth, uint32_t seed) {
    const TNoise sheen(seed, 3, 2, 4);
    const TNoise speckle(seed + 100, 80, 60, 1);
    const QColor deep(150, 104, 34);
    const QColor bright(236, 196, 104);
    return Field(length, depth, [&](int x, int y) {
        const double u = x / double(Width);
        const double v = y / 64.0;
        const double tone =
            0.35 + 0.45 * sheen.At(u, v) - 0.12 * SmoothStep(0.6, 0.9, speckle.At(u, v));
        return Mix(deep, bright, tone).rgba();
    });
}

// --- The frames -----------------------------------------------------------

// A moulded frame round the whole stage, casting its shadow on the picture.
QImage MouldedFrame(const TMoulding& moulding, uint32_t seed, const TShadow& shadow) {
    QImage image = NewCanvas();
    {
        QPainter p(&image);
        DrawMoulding(p, QRectF(image.rect()), moulding, seed);
    }
    CastShadow(image, shadow);
    return image;
}

QImage Wood() {
    return MouldedFrame({46, WoodStrip,
                         Stops({{0.00, Black(150)},
                                {0.05, White(30)},
                                {0.22, White(60)},
                                {0.42, White(0)},
                                {0.66, Black(70)},
                                {0.80, Black(30)},
                                {0.85, White(90)},
                                {0.92, White(0)},
                                {1.00, Black(150)}})},
                        11, {{3, 4}, 4, 0.6});
}

QImage Metal() {
    return MouldedFrame({26, MetalStrip,
                         Stops({{0.00, Black(140)},
                                {0.07, White(150)},
                                {0.22, White(40)},
                                {0.50, Black(10)},
                                {0.76, Black(70)},
                                {0.85, White(170)},
                                {0.93, Black(40)},
                                {1.00, Black(150)}})},
                        21, {{2, 3}, 3, 0.55});
}

// A gilded moulding with a row of beads and carved rosettes on corner blocks.
QImage Ornament() {
    constexpr int Depth = 58;
    constexpr double BeadLine = 0.70; // across the moulding
    constexpr double BeadRadius = 3.6;
    constexpr double BeadSpacing = 9.5;
    constexpr int Petals = 8;
    QImage image = NewCanvas();
    const QRectF outer(image.rect());
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        const TMoulding gilt{Depth, GoldStrip,
                             Stops({{0.00, Black(160)},
                                    {0.04, White(110)},
                                    {0.13, White(0)},
                                    {0.22, Black(90)},
                                    {0.32, White(120)},
                                    {0.42, White(0)},
                                    {0.54, Black(70)},
                                    {0.62, Black(20)},
                                    {0.80, Black(80)},
                                    {0.87, White(130)},
                                    {0.94, Black(30)},
                                    {1.00, Black(160)}})};
        DrawMoulding(p, outer, gilt, 31);

        auto goldBall = [&p](QPointF centre, double radius) {
            QRadialGradient ball(centre - QPointF(radius * 0.35, radius * 0.35), radius * 1.3);
            ball.setColorAt(0, QColor(255, 240, 190));
            ball.setColorAt(0.45, QColor(214, 168, 72));
            ball.setColorAt(1, QColor(96, 62, 18));
            p.setPen(QPen(QColor(70, 44, 12, 160), 0.8));
            p.setBrush(ball);
            p.drawEllipse(centre, radius, radius);
        };
        // The beads along each side, between the corner blocks.
        for (int side = 0; side < SideCount; ++side) {
            const double length = SideLength(outer, side);
            const QTransform t = SideTransform(outer, side);
            const double y = Depth * BeadLine;
            const double start = Depth + BeadSpacing;
            const int count = static_cast<int>((length - 2 * start) / BeadSpacing);
            const double first = (length - count * BeadSpacing) / 2;
            for (int i = 0; i <= count; ++i)
                goldBall(t.map(QPointF(first + i * BeadSpacing, y)), BeadRadius);
        }
        // Corner blocks: a square plate over each mitre with a carved rosette.
        for (int side = 0; side < SideCount; ++side) {
            p.save();
            p.setTransform(SideTransform(outer, side));
            const QRectF block(0, 0, Depth, Depth);
            QLinearGradient plate(block.topLeft(), block.bottomRight());
            plate.setColorAt(0, QColor(242, 206, 118));
            plate.setColorAt(0.5, QColor(196, 146, 56));
            plate.setColorAt(1, QColor(120, 80, 24));
            p.setPen(QPen(QColor(80, 50, 14), 1.2));
            p.setBrush(plate);
            p.drawRect(block.adjusted(1, 1, -1, -1));
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor(255, 236, 170, 150), 1.2));
            p.drawRect(block.adjusted(5, 5, -5, -5));
            const QPointF centre = block.center();
            // Rotating the petals with the side keeps their light coming from the top left.
            p.translate(centre);
            p.rotate(-90.0 * side);
            for (int i = 0; i < Petals; ++i) {
                p.save();
                p.rotate(360.0 * i / Petals + 22.5);
                QPainterPath petal;
                petal.moveTo(0, 0);
                petal.cubicTo(7, -6, 18, -5, 21, 0);
                petal.cubicTo(18, 5, 7, 6, 0, 0);
                QLinearGradient shade(0, -6, 0, 6);
                shade.setColorAt(0, QColor(250, 226, 150));
                shade.setColorAt(1, QColor(150, 100, 30));
                p.setPen(QPen(QColor(80, 50, 14, 200), 0.9));
                p.setBrush(shade);
                p.drawPath(petal);
                p.restore();
            }
            goldBall(QPointF(0, 0), 6.5);
            p.restore();
        }
    }
    CastShadow(image, {{3, 5}, 5, 0.65});
    return image;
}

// A cream mat board with a rounded, bevel-cut opening and a fine pencil line.
QImage RoundedMat() {
    constexpr double Margin = 56;
    constexpr double Radius = 28;
    constexpr double Bevel = 5;
    constexpr double LineGap = 14;
    const QRectF opening = QRectF(0, 0, Width, Height).adjusted(Margin, Margin, -Margin, -Margin);
    const TNoise fibres(41, 64, 48, 3);
    const QColor board(236, 229, 212);
    QImage image = Field(Width, Height, [&](int x, int y) {
                       const double tone =
                           (fibres.At(x / double(Width), y / double(Height)) - 0.5) * 0.06;
                       return Mix(board, tone > 0 ? QColor(Qt::white) : QColor(150, 140, 120),
                                  std::abs(tone) * 4)
                           .rgba();
                   }).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(150, 128, 96, 150), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(opening.adjusted(-LineGap, -LineGap, LineGap, LineGap), Radius + LineGap,
                          Radius + LineGap);
        // The bevel: the board's white core, lit on the top left.
        QLinearGradient core(opening.topLeft(), opening.bottomRight());
        core.setColorAt(0, QColor(255, 254, 250));
        core.setColorAt(0.5, QColor(246, 243, 236));
        core.setColorAt(1, QColor(206, 200, 188));
        p.setPen(Qt::NoPen);
        p.setBrush(core);
        p.drawPath(RectPath(opening.adjusted(-Bevel, -Bevel, Bevel, Bevel), Radius + Bevel));
    }
    Clear(image, RectPath(opening, Radius));
    CastShadow(image, {{2, 3}, 3, 0.45});
    return image;
}

// A sheet of paper with a hole torn in it: a ragged edge with a white fibrous rim.
QImage TornPaper() {
    constexpr double Margin = 50;
    constexpr double Step = 2.5;
    constexpr double Tear = 9;   // the slow wander of the edge
    constexpr double Jitter = 2; // its small teeth
    constexpr double Rim = 3.5;
    const QRectF hole = QRectF(0, 0, Width, Height).adjusted(Margin, Margin, -Margin, -Margin);
    const double perimeter = 2 * (hole.width() + hole.height());
    const TNoise wander(51, 14, 1, 4);
    TRandom teeth(52);

    // Walk round the hole; each point moves along its side's normal.
    QPolygonF edge;
    QPolygonF rimEdge;
    for (double s = 0; s < perimeter; s += Step) {
        QPointF point;
        QPointF outward;
        if (s < hole.width()) {
            point = {hole.left() + s, hole.top()};
            outward = {0, -1};
        } else if (s < hole.width() + hole.height()) {
            point = {hole.right(), hole.top() + s - hole.width()};
            outward = {1, 0};
        } else if (s < 2 * hole.width() + hole.height()) {
            point = {hole.right() - (s - hole.width() - hole.height()), hole.bottom()};
            outward = {0, 1};
        } else {
            point = {hole.left(), hole.bottom() - (s - 2 * hole.width() - hole.height())};
            outward = {-1, 0};
        }
        const double shift =
            (wander.At(s / perimeter, 0) - 0.5) * 2 * Tear + teeth.Range(-Jitter, Jitter);
        edge << point + outward * shift;
        rimEdge << point + outward * (shift + Rim + teeth.Range(0, Rim));
    }
    const TNoise grain(53, 80, 60, 3);
    const QColor paper(250, 248, 242);
    QImage image = Field(Width, Height, [&](int x, int y) {
                       const double tone = grain.At(x / double(Width), y / double(Height));
                       return Mix(paper, QColor(214, 208, 194), tone * 0.35).rgba();
                   }).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath rim;
        rim.addPolygon(rimEdge);
        p.fillPath(rim, QColor(255, 255, 255));
    }
    QPainterPath tear;
    tear.addPolygon(edge);
    Clear(image, tear);
    CastShadow(image, {{3, 4}, 4, 0.55});
    return image;
}

// An instant-camera print: a white card with a wide lower edge for writing on,
// lying on the background with a soft shadow.
QImage Polaroid() {
    constexpr double CardInset = 16;
    constexpr double Border = 30;
    constexpr double Chin = 104;
    const QRectF card =
        QRectF(0, 0, Width, Height).adjusted(CardInset, CardInset - 4, -CardInset, -CardInset - 4);
    const QRectF opening = card.adjusted(Border, Border, -Border, -Chin);
    const TNoise grain(61, 120, 90, 2);
    const QImage surface = Field(Width, Height, [&](int x, int y) {
        const int tone =
            250 - static_cast<int>(10 * grain.At(x / double(Width), y / double(Height)));
        return qRgb(tone, tone, tone - 5);
    });
    QImage image = NewCanvas();
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(surface);
        p.drawRoundedRect(card, 3, 3);
        // A faint sheen across the card.
        QLinearGradient sheen(card.topLeft(), card.bottomRight());
        sheen.setColorAt(0, White(60));
        sheen.setColorAt(1, Black(18));
        p.setBrush(sheen);
        p.drawRoundedRect(card, 3, 3);
        // The print sits slightly below the card's surface.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(120, 120, 110, 120), 2));
        p.drawRect(opening);
    }
    Clear(image, RectPath(opening));
    CastShadow(image, {{4, 7}, 8, 0.55});
    return image;
}

// A print with a thin white border floating over the background on a soft shadow.
QImage Shadow() {
    constexpr double MarginX = 50;
    constexpr double MarginY = 42;
    constexpr double Border = 7;
    const QRectF opening =
        QRectF(0, 0, Width, Height).adjusted(MarginX, MarginY, -MarginX, -MarginY);
    QImage image = NewCanvas();
    {
        QPainter p(&image);
        p.fillRect(opening.adjusted(-Border, -Border, Border, Border), QColor(252, 252, 250));
    }
    CastShadow(image, {{7, 10}, 11, 0.6});
    Clear(image, RectPath(opening));
    return image;
}

// A frame of 35 mm film: perforated bands above and below the picture.
QImage FilmStrip() {
    constexpr double Band = 66;
    constexpr double Side = 22;
    constexpr double HoleWidth = 20;
    constexpr double HoleHeight = 26;
    constexpr double HolePitch = 40;
    constexpr double HoleRadius = 4;
    constexpr double PictureRadius = 6;
    constexpr int MarkingSize = 11;
    const QRectF opening = QRectF(0, 0, Width, Height).adjusted(Side, Band, -Side, -Band);
    const TNoise base(71, 2, 24, 3);
    QImage image = Field(Width, Height, [&](int x, int y) {
                       const double tone = base.At(x / double(Width), y / double(Height));
                       const int v = 14 + static_cast<int>(18 * tone);
                       return qRgb(v + 4, v + 2, v);
                   }).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainterPath holes;
    const int count = static_cast<int>(Width / HolePitch);
    const double first = (Width - (count - 1) * HolePitch - HoleWidth) / 2;
    for (const double centreY : {Band / 2, Height - Band / 2})
        for (int i = 0; i < count; ++i)
            holes.addRoundedRect(
                QRectF(first + i * HolePitch, centreY - HoleHeight / 2, HoleWidth, HoleHeight),
                HoleRadius, HoleRadius);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Worn edges round each hole catch the light.
        p.setPen(QPen(QColor(96, 90, 82), 2.5));
        p.setBrush(Qt::NoBrush);
        p.drawPath(holes);
        // Edge markings: frame numbers in the amber of the film's edge print.
        QFont font("Liberation Mono");
        font.setPixelSize(MarkingSize);
        font.setBold(true);
        p.setFont(font);
        p.setPen(QColor(232, 150, 46, 220));
        const double markY = Height - Band / 2 + HoleHeight / 2 + MarkingSize + 2;
        for (int i = 0; i + 1 < count; i += 4) {
            const double x = first + i * HolePitch + HoleWidth + 4;
            p.drawText(QPointF(x, markY), QString("\u25B8 %1").arg(12 + i / 4));
            p.drawText(QPointF(x + 2 * HolePitch, markY), QString("%1A").arg(12 + i / 4));
        }
        // The picture's edge, a little lighter where the film was exposed.
        p.setPen(QPen(QColor(70, 64, 58), 2));
        p.drawRoundedRect(opening.adjusted(-1, -1, 1, 1), PictureRadius + 1, PictureRadius + 1);
    }
    holes.addRoundedRect(opening, PictureRadius, PictureRadius);
    Clear(image, holes);
    return image;
}

// Four black paper corners, the way prints are mounted in an album.
QImage PhotoCorners() {
    constexpr double MarginX = 56;
    constexpr double MarginY = 46;
    constexpr double Leg = 58;
    constexpr double Overlap = 4; // how far the pocket reaches past the print's edge
    const QRectF print = QRectF(0, 0, Width, Height).adjusted(MarginX, MarginY, -MarginX, -MarginY);
    QImage image = NewCanvas();
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        for (int side = 0; side < SideCount; ++side) {
            p.save();
            p.setTransform(SideTransform(print, side));
            p.translate(-Overlap, -Overlap);
            const QPolygonF pocket({{0, 0}, {Leg, 0}, {0, Leg}});
            QLinearGradient gloss(0, 0, Leg / 2, Leg / 2);
            gloss.setColorAt(0, QColor(58, 54, 52));
            gloss.setColorAt(0.55, QColor(24, 22, 22));
            gloss.setColorAt(0.62, QColor(60, 58, 56));
            gloss.setColorAt(1, QColor(18, 16, 16));
            p.setPen(QPen(QColor(0, 0, 0), 1));
            p.setBrush(gloss);
            p.drawPolygon(pocket);
            p.setPen(QPen(White(60), 1));
            p.drawLine(QPointF(Leg - 2, 1.5), QPointF(1.5, Leg - 2));
            p.restore();
        }
    }
    CastShadow(image, {{2, 3}, 3, 0.5});
    return image;
}

constexpr TArtwork Frames[] = {
    {"Film Strip", FilmStrip},
    {"Metal", Metal},
    {"Ornament", Ornament},
    {"Photo Corners", PhotoCorners},
    {"Polaroid", Polaroid},
    {"Rounded Mat", RoundedMat},
    {"Shadow", Shadow},
    {"Torn Paper", TornPaper},
    {"Wood", Wood},
};

} // namespace

std::span<const TArtwork> FramePictures() {
    return Frames;
}

} // namespace art
