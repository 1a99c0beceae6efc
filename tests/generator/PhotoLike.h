#pragma once

// Photo-like pictures made in code for tests and benchmarks: colour
// gradients, a soft disc and noise, the same for the same seed.

#include <QImage>
#include <algorithm>
#include <cstdint>
#include <random>

namespace photolike {

// Smooth colour gradients, a disc of its own colour and noise of the given
// amplitude.
inline QImage PhotoLike(int width, int height, unsigned seed = 1, int noise = 6) {
    QImage image(width, height, QImage::Format_RGB32);
    // A small generator: large pictures are made fast.
    std::minstd_rand random(seed);
    const int span = 2 * noise + 1;
    auto jitter = [&](std::minstd_rand& r) { return int(r() % uint32_t(span)) - noise; };
    const double cx = width * 0.6, cy = height * 0.4;
    const double radius = 0.3 * std::min(width, height);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double dx = x - cx, dy = y - cy;
            const bool inside = dx * dx + dy * dy < radius * radius;
            int r = 40 + 180 * x / width;
            int g = 60 + 150 * y / height;
            int b = inside ? 200 : 90 + 60 * (x + y) / (width + height);
            auto clamp = [](int v) { return std::clamp(v, 0, 255); };
            line[x] = qRgb(clamp(r + jitter(random)), clamp(g + jitter(random)),
                           clamp(b + jitter(random)));
        }
    }
    return image;
}

} // namespace photolike
