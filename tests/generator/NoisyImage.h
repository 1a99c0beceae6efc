#pragma once

// A picture of noise: it compresses to about its own size, so a movie of a
// few of them is far larger than one block of the compressed stream. The
// same size gives the same picture.

#include <QImage>
#include <QRandomGenerator>

inline QImage NoisyImage(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(uint32_t(width * 31 + height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, random.generate() | 0xFF000000U);
    return image;
}
