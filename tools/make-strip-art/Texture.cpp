/*
 * Supplies the artwork building blocks: a repeatable random source, tiling value noise, colour
 * mixing and a separable blur. TNoise draws every lattice value from one TRandom seeded by the
 * caller, so the same seed always yields the same pattern. At then blends the octaves with the
 * same Smooth curve that SmoothStep uses. Blurred copies a premultiplied image into doubles, runs
 * BoxBlurLines across rows and then columns for each pass, and rounds the result back into a new
 * image.
 */
#include "Texture.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace art {

namespace {

// One step is State * Multiplier + Increment, and unsigned wraparound makes it modulo 2^32.
constexpr uint32_t Multiplier = 1664525u;
constexpr uint32_t Increment = 1013904223u;
// This is 2^32, so dividing any 32-bit word by it gives a value in [0, 1).
constexpr double WordRange = 4294967296.0;
constexpr int BlurPasses = 3;

// Cubic ease over [0, 1]: 0 maps to 0, 0.5 to 0.5 and 1 to 1, with zero slope at both ends.
double Smooth(double t) {
    return t * t * (3 - 2 * t);
}

// A box blur of the given radius along one axis of every channel.
void BoxBlurLines(std::vector<double>& data, int width, int height, int channels, int radius,
                  bool alongX) {
    const int length = alongX ? width : height;
    const int lines = alongX ? height : width;
    const int stride = alongX ? channels : width * channels;
    const int lineStep = alongX ? width * channels : channels;
    // The line is copied out first because the loop below overwrites data in place while the
    // window still needs the unblurred values.
    std::vector<double> line(length);
    for (int l = 0; l < lines; ++l) {
        for (int c = 0; c < channels; ++c) {
            double* start = data.data() + l * lineStep + c;
            for (int i = 0; i < length; ++i)
                line[i] = start[i * stride];
            // Edges repeat the outermost value, so blurred borders do not darken.
            double sum = 0;
            // Seeds the window centred on index 0; the clamp counts line[0] radius + 1 times.
            for (int i = -radius; i <= radius; ++i)
                sum += line[std::clamp(i, 0, length - 1)];
            const double count = 2 * radius + 1;
            for (int i = 0; i < length; ++i) {
                start[i * stride] = sum / count;
                // Slides the window one step. With radius 1 and length 4, the start is line[0]*2 +
                // line[1]; index 0 then adds line[2] and drops line[0], leaving line[0..2] for
                // index 1.
                sum += line[std::min(i + radius + 1, length - 1)];
                sum -= line[std::max(i - radius, 0)];
            }
        }
    }
}

} // namespace

uint32_t TRandom::NextWord() {
    State = State * Multiplier + Increment;
    // The low bits of an LCG are weak; mix the high ones down.
    return State ^ (State >> 16);
}

double TRandom::Uniform() {
    return NextWord() / WordRange;
}

TNoise::TNoise(uint32_t seed, int cellsX, int cellsY, int octaves) {
    assert(cellsX > 0 && cellsY > 0 && octaves > 0 && "noise needs cells and octaves");
    TRandom random(seed);
    double weight = 1;
    double total = 0;
    for (int o = 0; o < octaves; ++o) {
        // Octave o has the base counts shifted left by o, so 4 base cells become 4, 8, 16 and so
        // on.
        TOctave octave{cellsX << o, cellsY << o, {}};
        octave.Values.resize(static_cast<size_t>(octave.CellsX) * octave.CellsY);
        for (float& value : octave.Values)
            value = static_cast<float>(random.Uniform() * weight);
        Octaves.push_back(std::move(octave));
        total += weight;
        weight /= 2;
    }
    // With three octaves the weights are 1, 0.5 and 0.25, giving a total of 1.75, so Scale =
    // 1/1.75 keeps the sum below 1.
    Scale = 1 / total;
}

double TNoise::At(double u, double v) const {
    double sum = 0;
    for (const TOctave& o : Octaves) {
        // Only the fractional part of u is used, so any u wraps into one period.
        const double x = (u - std::floor(u)) * o.CellsX;
        const double y = (v - std::floor(v)) * o.CellsY;
        // The modulo keeps the index in range if rounding makes x reach CellsX.
        const int x0 = static_cast<int>(x) % o.CellsX;
        const int y0 = static_cast<int>(y) % o.CellsY;
        // The last cell blends with cell 0, so the pattern joins seamlessly when tiled.
        const int x1 = (x0 + 1) % o.CellsX;
        const int y1 = (y0 + 1) % o.CellsY;
        const double fx = Smooth(x - std::floor(x));
        const double fy = Smooth(y - std::floor(y));
        auto at = [&o](int cx, int cy) {
            return o.Values[static_cast<size_t>(cy) * o.CellsX + cx];
        };
        const double top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fx;
        const double bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * fx;
        sum += top + (bottom - top) * fy;
    }
    return sum * Scale;
}

double Clamp01(double value) {
    return std::clamp(value, 0.0, 1.0);
}

double SmoothStep(double edge0, double edge1, double value) {
    // Maps edge0 to 0 and edge1 to 1, eased between the two and held flat outside them.
    return Smooth(Clamp01((value - edge0) / (edge1 - edge0)));
}

QColor Mix(const QColor& a, const QColor& b, double t) {
    // Each channel, alpha included, is interpolated on its own in floating point.
    t = Clamp01(t);
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                            static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

QImage Blurred(const QImage& image, int radius) {
    constexpr int Channels = 4;
    // Premultiplied channels stop the colour of transparent pixels bleeding into their neighbours.
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int width = source.width();
    const int height = source.height();
    std::vector<double> data(static_cast<size_t>(width) * height * Channels);
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            double* pixel = data.data() + (static_cast<size_t>(y) * width + x) * Channels;
            pixel[0] = qRed(line[x]);
            pixel[1] = qGreen(line[x]);
            pixel[2] = qBlue(line[x]);
            pixel[3] = qAlpha(line[x]);
        }
    }
    for (int pass = 0; pass < BlurPasses; ++pass) {
        BoxBlurLines(data, width, height, Channels, radius, true);
        BoxBlurLines(data, width, height, Channels, radius, false);
    }
    QImage result(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double* pixel = data.data() + (static_cast<size_t>(y) * width + x) * Channels;
            auto channel = [](double v) {
                // Rounds each channel and clamps it to 0..255 before packing.
                return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0)));
            };
            line[x] =
                qRgba(channel(pixel[0]), channel(pixel[1]), channel(pixel[2]), channel(pixel[3]));
        }
    }
    return result;
}

} // namespace art
