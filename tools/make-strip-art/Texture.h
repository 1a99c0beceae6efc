#pragma once

// Building blocks of the strip artwork: a fixed-seed random source, noise that
// repeats across the picture (so tiled backgrounds show no seams), blurring
// for soft shadows and per-pixel filling.
#include <QColor>
#include <QImage>
#include <cstdint>
#include <vector>

namespace art {

// A fixed-seed generator (32-bit LCG), so every run draws the same pictures;
// the standard library's distributions differ between implementations.
class TRandom {
public:
    explicit TRandom(uint32_t seed) : State(seed) {}
    uint32_t NextWord();
    // A value in [0, 1).
    double Uniform();
    // A value in [low, high).
    double Range(double low, double high) { return low + (high - low) * Uniform(); }

private:
    uint32_t State;
};

// Fractal value noise over one period: coordinates u and v in [0, 1) cover the
// whole pattern, which repeats beyond. The base lattice has CellsX by CellsY
// cells; each further octave doubles them and halves its weight.
class TNoise {
public:
    TNoise(uint32_t seed, int cellsX, int cellsY, int octaves);
    // About 0..1, mean 0.5.
    double At(double u, double v) const;

private:
    struct TOctave {
        int CellsX;
        int CellsY;
        std::vector<float> Values;
    };
    std::vector<TOctave> Octaves;
    double Scale = 1;
};

double Clamp01(double value);
double SmoothStep(double edge0, double edge1, double value);
QColor Mix(const QColor& a, const QColor& b, double t);

// Fills every pixel of a new image from colour(x, y); an ARGB32 image, so the
// colour's alpha counts.
template <typename F> QImage Field(int width, int height, F colour) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = colour(x, y);
    }
    return image;
}

// Three box blurs in each direction, close to a Gaussian of the radius; works
// on every channel of a premultiplied image, so shapes blur into soft shadows.
QImage Blurred(const QImage& image, int radius);

} // namespace art
