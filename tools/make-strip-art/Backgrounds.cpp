// The background pictures: opaque, photo-friendly surfaces. The textures
// (linen, paper, wood grain, marble) repeat seamlessly, so they also suit the
// tiled background style; the gradients are made to be stretched.
#include "Artwork.h"
#include "Texture.h"

#include <QPainter>
#include <QRadialGradient>
#include <array>
#include <cmath>
#include <numbers>

namespace art {

namespace {

constexpr int Width = PictureSize.width();
constexpr int Height = PictureSize.height();
constexpr double Pi = std::numbers::pi;
// A trace of noise on smooth gradients, so they show no bands.
constexpr double Dither = 1.5 / 255;

// Adds the tone (about -1..1) to a colour as a lighter or darker shade.
QRgb Shade(const QColor& colour, double tone) {
    return (tone >= 0 ? Mix(colour, Qt::white, tone) : Mix(colour, Qt::black, -tone)).rgb();
}

// Plain-woven linen: threads four pixels wide with slubs along them, rounded
// across, over and under in turn.
QImage Linen() {
    constexpr int Thread = 4;
    constexpr int Columns = Width / Thread;
    constexpr int Rows = Height / Thread;
    const QColor flax(218, 206, 182);
    // One noise cell per thread across it, a few along it.
    const TNoise warpSlubs(102, Columns, 5, 2);
    const TNoise weftSlubs(103, 7, Rows, 2);
    const TNoise cloud(104, 4, 3, 3);
    return Field(Width, Height, [&](int x, int y) {
        const double u = x / double(Width);
        const double v = y / double(Height);
        const bool warpOnTop = (x / Thread + y / Thread) % 2 == 0;
        const double within = ((warpOnTop ? x : y) % Thread + 0.5) / Thread;
        const double round = std::sin(Pi * within); // 0 at the thread's edges, 1 in its middle
        const double slub = warpOnTop ? warpSlubs.At((x / Thread + 0.5) / Columns, v)
                                      : weftSlubs.At(u, (y / Thread + 0.5) / Rows);
        const double tone = 0.16 * (slub - 0.5) + 0.08 * SmoothStep(0.6, 0.8, slub) -
                            0.13 * (1 - round) + 0.08 * (cloud.At(u, v) - 0.5) +
                            (warpOnTop ? 0.02 : -0.02);
        return Shade(flax, tone);
    });
}

// Handmade paper: warm, softly mottled, with a fine grain and a few specks.
QImage Paper() {
    const QColor cream(243, 236, 220);
    const TNoise mottle(111, 6, 5, 5);
    const TNoise grain(112, 160, 120, 2);
    const TNoise specks(113, 200, 150, 1);
    return Field(Width, Height, [&](int x, int y) {
        const double u = x / double(Width);
        const double v = y / double(Height);
        const double tone = 0.14 * (mottle.At(u, v) - 0.5) + 0.06 * (grain.At(u, v) - 0.5) -
                            0.10 * SmoothStep(0.88, 0.97, specks.At(u, v));
        return Shade(cream, tone);
    });
}

// A summer sky: deep blue above, pale at the horizon, with drifting clouds.
QImage Sky() {
    const QColor zenith(46, 104, 186);
    const QColor middle(110, 164, 222);
    const QColor horizon(206, 228, 246);
    // Cells wider than high: clouds stretch along the horizon.
    const TNoise clouds(121, 3, 5, 6);
    TRandom dither(122);
    return Field(Width, Height, [&](int x, int y) {
        const double v = y / double(Height);
        QColor sky =
            v < 0.55 ? Mix(zenith, middle, v / 0.55) : Mix(middle, horizon, (v - 0.55) / 0.45);
        // Clouds thin out towards the top and flatten towards the horizon.
        const double c = clouds.At(x / double(Width), v);
        const double cover = SmoothStep(0.46, 0.68, c) * (0.3 + 0.7 * SmoothStep(0.0, 0.7, v));
        const QColor cloud =
            Mix(QColor(255, 255, 255), QColor(196, 206, 222), SmoothStep(0.6, 0.85, c) * 0.6);
        return Shade(Mix(sky, cloud, cover), dither.Range(-Dither, Dither));
    });
}

// Soft out-of-focus lights on a deep evening gradient.
QImage Bokeh() {
    constexpr int Lights = 90;
    const QColor top(18, 22, 48);
    const QColor bottom(58, 26, 62);
    TRandom dither(131);
    QImage image = Field(Width, Height, [&](int x, int y) {
        const double t = (y / double(Height)) * 0.8 + (x / double(Width)) * 0.2;
        return Shade(Mix(top, bottom, t), dither.Range(-Dither, Dither));
    });
    const std::array<QColor, 5> palette = {QColor(255, 196, 110), QColor(255, 150, 90),
                                           QColor(255, 232, 170), QColor(200, 160, 255),
                                           QColor(130, 200, 255)};
    TRandom random(132);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setCompositionMode(QPainter::CompositionMode_Plus);
    for (int i = 0; i < Lights; ++i) {
        // Large faint lights first, small bright ones last; more of them low down.
        const double size = 1 - double(i) / Lights;
        const double radius = 8 + 52 * size * random.Range(0.6, 1.0);
        const QPointF centre(random.Range(-20, Width + 20),
                             Height * (0.15 + 0.85 * std::sqrt(random.Uniform())));
        QColor colour = palette[random.NextWord() % palette.size()];
        const double strength = random.Range(0.10, 0.30) + 0.2 * (1 - size);
        QRadialGradient light(centre, radius);
        auto at = [&colour](double alpha) {
            QColor c = colour;
            c.setAlphaF(static_cast<float>(Clamp01(alpha)));
            return c;
        };
        light.setColorAt(0, at(strength * 0.75));
        light.setColorAt(0.82, at(strength * 0.9));
        light.setColorAt(0.93, at(strength));
        light.setColorAt(1, at(0));
        p.setBrush(light);
        p.drawEllipse(centre, radius, radius);
    }
    p.end();
    return Blurred(image, 1).convertToFormat(QImage::Format_RGB32);
}

// Light oak floor boards laid lengthwise, with staggered joints.
QImage WoodGrain() {
    constexpr int Boards = 5;
    constexpr int BoardHeight = Height / Boards;
    const QColor dark(142, 94, 54);
    const QColor light(206, 160, 108);
    const TNoise streaks(141, 3, 10, 5);
    // Fine lines of grain: one noise cell per pixel row, long along the board.
    const TNoise fibres(142, 3, Height, 2);
    TRandom random(143);
    std::array<double, Boards> joint{};
    std::array<double, Boards> tint{};
    for (int b = 0; b < Boards; ++b) {
        joint[b] = random.Range(0, Width);
        tint[b] = random.Range(-0.08, 0.08);
    }
    return Field(Width, Height, [&](int x, int y) {
        const int board = y / BoardHeight;
        const int within = y % BoardHeight;
        // Each board its own stretch of the grain.
        const double u = x / double(Width) + board * 0.37;
        const double v = y / double(Height) + board * 0.21;
        const double warp = streaks.At(u, v);
        // The growth rings: dark late wood between wide light bands.
        const double ring = 0.5 + 0.5 * std::sin((within * 0.24 + warp * 18.0) * 1.3);
        double tone = 0.62 + 0.5 * (warp - 0.5) - 0.42 * std::pow(ring, 6.0) -
                      0.22 * (fibres.At(u, v) - 0.5) + tint[board];
        // Each board's upper edge catches the light, its lower edge is in shade.
        tone += 0.10 * SmoothStep(4, 0, within) -
                0.10 * SmoothStep(BoardHeight - 6.0, BoardHeight - 1.0, within);
        QColor wood = Mix(dark, light, tone);
        // Grooves between boards and at the joints.
        const double dx = std::abs(x - joint[board]);
        const double seam =
            std::min({double(within), double(BoardHeight - 1 - within), std::min(dx, Width - dx)});
        if (seam < 1.5)
            wood = Mix(wood, QColor(60, 36, 20), 0.7 - 0.3 * seam);
        return wood.rgb();
    });
}

// Charcoal, lighter in the middle and falling off to near black at the corners.
QImage DarkVignette() {
    const QColor centre(74, 74, 80);
    const QColor edge(8, 8, 10);
    TRandom dither(151);
    const double cx = Width / 2.0;
    const double cy = Height / 2.0;
    return Field(Width, Height, [&](int x, int y) {
        const double dx = (x - cx) / cx;
        const double dy = (y - cy) / cy;
        const double d = std::sqrt(dx * dx + dy * dy) / std::sqrt(2.0);
        return Shade(Mix(centre, edge, SmoothStep(0.1, 1.0, d)), dither.Range(-Dither, Dither));
    });
}

// Blended soft colours: pink, peach, lavender, mint and sky.
QImage Pastel() {
    struct TBlob {
        QPointF Centre; // in picture fractions
        QColor Colour;
    };
    const std::array<TBlob, 5> blobs = {{{{0.05, 0.1}, QColor(250, 206, 222)},
                                         {{0.85, 0.05}, QColor(255, 222, 190)},
                                         {{0.5, 0.55}, QColor(232, 222, 250)},
                                         {{0.1, 0.95}, QColor(200, 238, 224)},
                                         {{0.95, 0.9}, QColor(198, 222, 252)}}};
    constexpr double Spread = 0.18;
    TRandom dither(161);
    return Field(Width, Height, [&](int x, int y) {
        const double u = x / double(Width);
        const double v = y / double(Height);
        double r = 0, g = 0, b = 0, total = 0;
        for (const TBlob& blob : blobs) {
            const double du = u - blob.Centre.x();
            const double dv = v - blob.Centre.y();
            const double w = std::exp(-(du * du + dv * dv) / Spread);
            r += w * blob.Colour.redF();
            g += w * blob.Colour.greenF();
            b += w * blob.Colour.blueF();
            total += w;
        }
        const QColor colour =
            QColor::fromRgbF(static_cast<float>(r / total), static_cast<float>(g / total),
                             static_cast<float>(b / total));
        return Shade(colour, dither.Range(-Dither, Dither));
    });
}

// White marble with soft grey clouds and veins that drift across it.
QImage Marble() {
    const QColor stone(243, 242, 239);
    const QColor vein(104, 106, 116);
    const TNoise turbulence(171, 3, 3, 6);
    const TNoise drift(172, 4, 4, 5);
    const TNoise cloud(173, 3, 3, 4);
    return Field(Width, Height, [&](int x, int y) {
        const double u = x / double(Width);
        const double v = y / double(Height);
        // Whole periods across the picture, so the veins continue over its edges.
        const double main =
            1 - std::abs(std::sin(Pi * (2 * u + 1 * v + 0.9 * turbulence.At(u, v))));
        const double side = 1 - std::abs(std::sin(Pi * (1 * u - 3 * v + 0.8 * drift.At(u, v))));
        const double veins = 0.38 * std::pow(main, 6.0) + 0.32 * std::pow(main, 50.0) +
                             0.16 * std::pow(side, 5.0) + 0.16 * std::pow(side, 60.0);
        const QColor base =
            Mix(stone, QColor(218, 216, 214), 0.7 * SmoothStep(0.4, 0.8, cloud.At(u, v)));
        return Mix(base, vein, veins).rgb();
    });
}

// A warm evening: gold at the horizon rising to rose and violet, the sun low and hazy.
QImage Sunset() {
    const std::array<std::pair<double, QColor>, 4> sky = {{{0.0, QColor(62, 52, 112)},
                                                           {0.45, QColor(196, 92, 112)},
                                                           {0.78, QColor(250, 164, 92)},
                                                           {1.0, QColor(255, 214, 140)}}};
    const QPointF sun(Width * 0.68, Height * 0.86);
    constexpr double Glow = 230;
    TRandom dither(181);
    return Field(Width, Height, [&](int x, int y) {
        const double v = y / double(Height);
        QColor colour = sky.back().second;
        for (size_t i = 0; i + 1 < sky.size(); ++i)
            if (v <= sky[i + 1].first) {
                colour = Mix(sky[i].second, sky[i + 1].second,
                             (v - sky[i].first) / (sky[i + 1].first - sky[i].first));
                break;
            }
        const double d = std::hypot(x - sun.x(), (y - sun.y()) * 1.3) / Glow;
        const double glow = std::exp(-d * d * 3) * 0.75;
        return Shade(Mix(colour, QColor(255, 240, 200), glow), dither.Range(-Dither, Dither));
    });
}

constexpr TArtwork Backs[] = {
    {"Bokeh", Bokeh},
    {"Dark Vignette", DarkVignette},
    {"Linen", Linen},
    {"Marble", Marble},
    {"Paper", Paper},
    {"Pastel", Pastel},
    {"Sky", Sky},
    {"Sunset", Sunset},
    {"Wood Grain", WoodGrain},
};

} // namespace

std::span<const TArtwork> BackPictures() {
    return Backs;
}

} // namespace art
