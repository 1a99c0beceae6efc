// Draws the small pictures of the demo show: JPEG, PNG with and without
// transparency, and an 8-bit BMP, so a build touches each picture reader.
// Everything is drawn from code with fixed seeds; the output is the same on
// every run with the same fonts.
#include <QColor>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// Passed to QImage::save, where 0 is smallest and 100 is best.
constexpr int JpegQuality = 80;
// When this family is not installed Qt substitutes another, and the captions change.
const char* const FontFamily = "Liberation Sans";

// A fixed-seed generator, so the pictures do not change between runs.
class TRandom {
public:
    explicit TRandom(uint32_t seed) : State(seed) {}
    // A value in [0, limit).
    int Next(int limit) {
        // Unsigned arithmetic wraps modulo 2^32, so the sequence depends only on the seed.
        State = State * 1664525u + 1013904223u;
        // The low bits of this step repeat quickly, so the top 24 bits are used; limit must be
        // positive.
        return static_cast<int>((State >> 8) % static_cast<uint32_t>(limit));
    }

private:
    uint32_t State;
};

void DrawCaption(QPainter& p, const QRect& area, const QString& text, const QColor& color,
                 int pixelSize) {
    QFont font(FontFamily);
    font.setPixelSize(pixelSize);
    font.setBold(true);
    p.setFont(font);
    // A translucent black copy 2 pixels down and right, drawn first, becomes the shadow under the
    // text.
    p.setPen(QColor(0, 0, 0, 110));
    p.drawText(area.translated(2, 2), Qt::AlignCenter, text);
    p.setPen(color);
    p.drawText(area, Qt::AlignCenter, text);
}

QImage Dawn() {
    // No alpha channel, since the picture is saved as JPEG.
    QImage image(480, 360, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 260);
    sky.setColorAt(0, QColor(40, 60, 140));
    sky.setColorAt(0.6, QColor(240, 140, 90));
    sky.setColorAt(1, QColor(255, 220, 150));
    p.fillRect(image.rect(), sky);
    QRadialGradient sun(300, 230, 70);
    sun.setColorAt(0, QColor(255, 250, 210));
    sun.setColorAt(0.5, QColor(255, 210, 90));
    // The gradient ends fully transparent, so the sun's disc blends into the sky with no hard
    // edge.
    sun.setColorAt(1, QColor(255, 180, 80, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(sun);
    p.drawEllipse(QPoint(300, 230), 70, 70);
    p.setBrush(QColor(70, 90, 60));
    // The lighter far hills go first; the darker near hills are painted over them.
    p.drawPolygon(QPolygon({{0, 360}, {0, 250}, {120, 200}, {260, 260}, {480, 210}, {480, 360}}));
    p.setBrush(QColor(40, 60, 40));
    p.drawPolygon(QPolygon({{0, 360}, {0, 300}, {200, 270}, {350, 310}, {480, 280}, {480, 360}}));
    DrawCaption(p, QRect(0, 20, 480, 60), "Dawn", QColor(255, 250, 235), 40);
    return image;
}

// Four wings and a body on a transparent background.
QImage Butterfly() {
    QImage image(320, 240, QImage::Format_ARGB32);
    // ARGB32 starts uninitialised, so it is cleared to transparent and the PNG keeps a transparent
    // background.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // With the origin at the centre, side = -1 and 1 mirror each wing across the body.
    p.translate(160, 120);
    for (int side : {-1, 1}) {
        QPainterPath upper;
        upper.moveTo(0, -5);
        upper.cubicTo(side * 40, -110, side * 150, -90, side * 120, -10);
        upper.cubicTo(side * 100, 10, side * 40, 10, 0, 0);
        QPainterPath lower;
        lower.moveTo(0, 5);
        lower.cubicTo(side * 90, 10, side * 120, 90, side * 60, 100);
        lower.cubicTo(side * 30, 100, side * 10, 60, 0, 10);
        QRadialGradient wing(side * 70, -40, 90);
        wing.setColorAt(0, QColor(255, 200, 60));
        wing.setColorAt(0.7, QColor(230, 110, 30));
        wing.setColorAt(1, QColor(60, 30, 20));
        p.setPen(QPen(QColor(40, 20, 10), 3));
        p.setBrush(wing);
        p.drawPath(upper);
        p.drawPath(lower);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawEllipse(QPoint(side * 105, -45), 8, 8);
        p.drawEllipse(QPoint(side * 60, 75), 6, 6);
    }
    // The body is drawn after both wings so it covers their roots.
    p.setBrush(QColor(40, 20, 10));
    p.drawRoundedRect(QRect(-7, -45, 14, 110), 7, 7);
    p.setPen(QPen(QColor(40, 20, 10), 2));
    p.drawLine(0, -40, -25, -95);
    p.drawLine(0, -40, 25, -95);
    return image;
}

QImage Garden() {
    QImage image(320, 240, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(0, 0, 320, 120), QColor(150, 200, 240));
    p.fillRect(QRect(0, 120, 320, 120), QColor(90, 160, 70));
    const QColor petals[] = {QColor(230, 60, 80), QColor(250, 200, 40), QColor(150, 80, 200),
                             QColor(255, 255, 255)};
    // Centres fall at x 10 to 309 and y 130 to 229, in the grass below the sky.
    TRandom random(7);
    for (int i = 0; i < 18; ++i) {
        QPoint centre(random.Next(300) + 10, random.Next(100) + 130);
        p.setPen(QPen(QColor(40, 110, 40), 2));
        p.drawLine(centre, centre + QPoint(0, 25));
        p.setPen(Qt::NoPen);
        // The four petal colours repeat in turn.
        p.setBrush(petals[i % std::size(petals)]);
        for (int k = 0; k < 5; ++k) {
            p.save();
            p.translate(centre);
            // Five petals, 72 degrees apart, fill the full circle.
            p.rotate(72.0 * k);
            p.drawEllipse(QRect(-4, -14, 8, 12));
            p.restore();
        }
        p.setBrush(QColor(250, 220, 60));
        p.drawEllipse(centre, 4, 4);
    }
    DrawCaption(p, QRect(0, 20, 320, 50), "Garden", QColor(255, 255, 255), 30);
    return image;
}

// Tiles in a 16-colour palette, saved as an 8-bit BMP.
QImage Mosaic() {
    // 25-pixel tiles give 8 × 6 of them.
    QImage image(200, 150, QImage::Format_RGB32);
    QPainter p(&image);
    TRandom random(11);
    const int tile = 25;
    for (int y = 0; y < image.height(); y += tile) {
        for (int x = 0; x < image.width(); x += tile) {
            // Hue is a multiple of 30 from 0 to 330, saturation 120 to 219, value 230.
            QColor color = QColor::fromHsv(random.Next(12) * 30, 120 + random.Next(100), 230);
            p.fillRect(QRect(x, y, tile, tile), color);
            p.setPen(QColor(255, 255, 255));
            p.drawRect(QRect(x, y, tile - 1, tile - 1));
        }
    }
    DrawCaption(p, QRect(0, 50, 200, 50), "Mosaic", QColor(30, 30, 60), 28);
    // Painting ends before the image is converted to indexed colours.
    p.end();
    // Sixteen colours: twelve hues at saturation 170 plus white for the grid, the caption colour,
    // black and grey.
    std::vector<QRgb> palette;
    for (int i = 0; i < 12; ++i)
        palette.push_back(QColor::fromHsv(i * 30, 170, 230).rgb());
    palette.push_back(qRgb(255, 255, 255));
    palette.push_back(qRgb(30, 30, 60));
    palette.push_back(qRgb(0, 0, 0));
    palette.push_back(qRgb(128, 128, 128));
    // Each pixel is mapped to a palette colour without a dither pattern, keeping the tiles flat.
    return image.convertToFormat(QImage::Format_Indexed8,
                                 QList<QRgb>(palette.begin(), palette.end()), Qt::ThresholdDither);
}

QImage Night() {
    QImage image(480, 360, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 360);
    sky.setColorAt(0, QColor(5, 10, 40));
    sky.setColorAt(1, QColor(30, 40, 90));
    p.fillRect(image.rect(), sky);
    TRandom random(3);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 120; ++i) {
        // Star shades run from 160 to 255, always with full blue.
        int shade = 160 + random.Next(96);
        p.setBrush(QColor(shade, shade, 255));
        p.drawEllipse(QPointF(random.Next(480), random.Next(280)), 1.2, 1.2);
    }
    p.setBrush(QColor(250, 245, 220));
    p.drawEllipse(QPoint(380, 80), 40, 40);
    p.setBrush(QColor(10, 16, 50));
    // A disc in a dark sky colour, offset to the right, covers most of the moon and leaves a
    // crescent.
    p.drawEllipse(QPoint(398, 70), 36, 36);
    p.setBrush(QColor(10, 10, 20));
    p.drawRect(QRect(0, 300, 480, 60));
    for (int x = 20; x < 480; x += 70)
        p.drawRect(QRect(x, 250 - (x % 3) * 20, 40, 60 + (x % 3) * 20));
    DrawCaption(p, QRect(0, 300, 480, 60), "Good night", QColor(250, 245, 220), 34);
    return image;
}

bool Save(const QImage& image, const QDir& dir, const char* name, const char* format,
          int quality = -1) {
    QString path = dir.filePath(name);
    if (!image.save(path, format, quality)) {
        std::fprintf(stderr, "make-demo-pictures: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Without a display the offscreen platform is used, unless the caller chose one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The application has to exist before fonts can be used to draw the captions.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-demo-pictures FOLDER\n");
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(".")) {
        std::fprintf(stderr, "make-demo-pictures: cannot create %s\n", argv[1]);
        return 1;
    }
    // Stops at the first failure; pictures saved before it stay in the folder.
    bool ok = Save(Dawn(), dir, "1-dawn.jpg", "JPEG", JpegQuality) &&
              Save(Butterfly(), dir, "2-butterfly.png", "PNG") &&
              Save(Garden(), dir, "3-garden.png", "PNG") &&
              Save(Mosaic(), dir, "4-mosaic.bmp", "BMP") &&
              Save(Night(), dir, "5-night.jpg", "JPEG", JpegQuality);
    return ok ? 0 : 1;
}
