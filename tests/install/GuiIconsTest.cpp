// The editor's icons as the window finds them: compiled in from gui.qrc.
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <gtest/gtest.h>

namespace {

const QString Prefix = ":/icons";
// The toolbar's icon size.
constexpr int ToolbarIcon = 28;
// Of the drawn icon, at least this share of pixels is ink.
constexpr double MinInk = 0.05;

int InkedPixels(QSvgRenderer& renderer, int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    int inked = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            inked += qAlpha(image.pixel(x, y)) > 0;
    return inked;
}

TEST(GuiIcons, EveryIconIsCompiledInAndDrawsOnTheSameGrid) {
    const QStringList sources = QDir(PARVANE_GUI_ICON_DIR).entryList({"*.svg"}, QDir::Files);
    const QStringList compiled = QDir(Prefix).entryList(QDir::Files);
    ASSERT_FALSE(sources.isEmpty());
    for (const QString& name : sources) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(compiled.contains(name)) << "missing from gui.qrc";
        QSvgRenderer renderer(QString(PARVANE_GUI_ICON_DIR) + "/" + name);
        ASSERT_TRUE(renderer.isValid());
        // One grid for all, so they line up in a toolbar.
        EXPECT_EQ(renderer.viewBoxF(), QRectF(0, 0, 24, 24));
    }
    // Every compiled-in picture, the program icon included, draws.
    for (const QString& name : compiled) {
        SCOPED_TRACE(name.toStdString());
        QSvgRenderer renderer(Prefix + "/" + name);
        ASSERT_TRUE(renderer.isValid());
        EXPECT_GE(InkedPixels(renderer, ToolbarIcon), MinInk * ToolbarIcon * ToolbarIcon);
    }
}

} // namespace
