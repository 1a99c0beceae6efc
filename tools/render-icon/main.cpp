// render-icon SVG SIZE OUT.png: draws the SVG into a transparent square of
// SIZE pixels and writes it as PNG.

#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QSvgRenderer>
#include <cstdlib>
#include <iostream>
#include <string>

namespace {

constexpr int ArgumentCount = 4;
// Icon themes go up to 512 pixels; anything past this is a typing error.
constexpr int MinSize = 1;
constexpr int MaxSize = 1024;

int Fail(const std::string& message) {
    std::cerr << "render-icon: " << message << '\n';
    return EXIT_FAILURE;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != ArgumentCount)
        return Fail("usage: render-icon SVG SIZE OUT.png");

    const QString svgPath = QString::fromLocal8Bit(argv[1]);
    bool isNumber = false;
    const int size = QString::fromLocal8Bit(argv[2]).toInt(&isNumber);
    const QString outPath = QString::fromLocal8Bit(argv[3]);
    if (!isNumber || size < MinSize || size > MaxSize)
        return Fail("size must be a number from " + std::to_string(MinSize) + " to " +
                    std::to_string(MaxSize));

    QSvgRenderer renderer(svgPath);
    if (!renderer.isValid())
        return Fail("cannot read " + svgPath.toStdString());

    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }

    // Written beside the target and renamed, so a failed run leaves no half file.
    QSaveFile out(outPath);
    if (!out.open(QIODevice::WriteOnly) || !image.save(&out, "PNG") || !out.commit())
        return Fail("cannot write " + outPath.toStdString());
    return EXIT_SUCCESS;
}
