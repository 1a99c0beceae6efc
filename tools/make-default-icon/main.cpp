// Draws Default.ico, the disc icon an AutoRun folder gets when the user chose
// none: a silver disc with an amber play badge, at 16, 32 and 48 pixels.
// Run once when the icon should change, and commit its output:
//   cmake -S tools/make-default-icon -B build/default-icon -G Ninja
//   cmake --build build/default-icon
//   ./build/default-icon/make-default-icon resources/Default.ico
#include "IcoWriter.h"

#include <QColor>
#include <QConicalGradient>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QSaveFile>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::array IconSizes = {16, 32, 48};
// The drawing is laid out on a 48-unit square and scaled to each size.
constexpr double DesignSize = 48.0;
constexpr double Centre = DesignSize / 2;
constexpr double DiscRadius = 22.5;
constexpr double DiscEdgeWidth = 1.5;
constexpr double HubRadius = 8.0;
constexpr double HoleRadius = 3.5;
constexpr double BadgeCentre = 35.0;
constexpr double BadgeRadius = 12.0;
constexpr double BadgeEdgeWidth = 1.5;
// The play triangle, relative to the badge centre, nudged right so it looks centred.
constexpr double TriangleHalfHeight = 6.5;
constexpr double TriangleBack = -4.5;
constexpr double TriangleTip = 7.0;

const QColor DiscEdge(88, 92, 110);
const QColor HubColor(214, 218, 228);
const QColor HubEdge(150, 154, 170);
const QColor BadgeColor(232, 150, 48);
const QColor BadgeEdge(122, 64, 20);
const QColor TriangleColor(255, 250, 236);

// The sheen of a pressed disc: silver with faint rainbow bands.
QConicalGradient DiscSheen() {
    QConicalGradient sheen(Centre, Centre, 30);
    sheen.setColorAt(0.00, QColor(236, 238, 244));
    sheen.setColorAt(0.12, QColor(190, 226, 240));
    sheen.setColorAt(0.25, QColor(168, 172, 186));
    sheen.setColorAt(0.40, QColor(240, 214, 236));
    sheen.setColorAt(0.50, QColor(246, 247, 250));
    sheen.setColorAt(0.62, QColor(226, 240, 200));
    sheen.setColorAt(0.75, QColor(168, 172, 186));
    sheen.setColorAt(0.88, QColor(250, 232, 196));
    sheen.setColorAt(1.00, QColor(236, 238, 244));
    return sheen;
}

QImage DrawIcon(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / DesignSize, size / DesignSize);

    p.setPen(QPen(DiscEdge, DiscEdgeWidth));
    p.setBrush(DiscSheen());
    p.drawEllipse(QPointF(Centre, Centre), DiscRadius - DiscEdgeWidth / 2,
                  DiscRadius - DiscEdgeWidth / 2);
    p.setPen(QPen(HubEdge, DiscEdgeWidth / 2));
    p.setBrush(HubColor);
    p.drawEllipse(QPointF(Centre, Centre), HubRadius, HubRadius);
    // The spindle hole lets the background through.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.drawEllipse(QPointF(Centre, Centre), HoleRadius, HoleRadius);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);

    p.setPen(QPen(BadgeEdge, BadgeEdgeWidth));
    p.setBrush(BadgeColor);
    p.drawEllipse(QPointF(BadgeCentre, BadgeCentre), BadgeRadius - BadgeEdgeWidth / 2,
                  BadgeRadius - BadgeEdgeWidth / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(TriangleColor);
    p.drawPolygon(
        QPolygonF({QPointF(BadgeCentre + TriangleBack, BadgeCentre - TriangleHalfHeight),
                   QPointF(BadgeCentre + TriangleTip, BadgeCentre),
                   QPointF(BadgeCentre + TriangleBack, BadgeCentre + TriangleHalfHeight)}));
    return image;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-default-icon OUT.ico\n");
        return EXIT_FAILURE;
    }
    std::vector<QImage> images;
    for (int size : IconSizes)
        images.push_back(DrawIcon(size));

    QSaveFile out(QString::fromLocal8Bit(argv[1]));
    const QByteArray bytes = icon::WriteIco(images);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        std::fprintf(stderr, "make-default-icon: cannot write %s\n", argv[1]);
        return EXIT_FAILURE;
    }
    return EXIT_SUCCESS;
}
