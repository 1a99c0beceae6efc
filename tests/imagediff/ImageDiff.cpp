/*
 * Decides whether two renderings of the same frame agree, tolerating small per-channel differences
 * and edges that are shifted or blended differently. CompareImages converts both pictures to RGB32
 * and marks the edges of both in one shared mask, which it then widens. It then sorts every pixel
 * outside the ignored margin as agreeing, excused or unexcused, and paints a map beside the two
 * pictures. MeanDifference averages the absolute per-channel differences over the pixels that an
 * alpha mask leaves in, and Summary turns a TDiffResult into one line.
 */
#include "ImageDiff.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cassert>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace difftest {
namespace {

// The picture strip: ours, theirs, the map, side by side with a gap.
constexpr int StripPanels = 3;
// The strip is 3w + 2·StripGap wide: for w = 100, that is 308 pixels.
constexpr int StripGap = 4;
const QColor StripBack(0x80, 0x80, 0x80);
const QRgb ExcusedColor = qRgb(0xFF, 0xD0, 0x00);
const QRgb UnexcusedColor = qRgb(0xFF, 0x00, 0x00);
const QRgb IgnoredColor = qRgb(0x40, 0x60, 0xFF);
// The map shows ours at this share of its brightness, so marks stand out.
constexpr int FadeNumerator = 1, FadeDenominator = 3, FadeBase = 128;

// Takes the largest single-channel difference and ignores alpha: for example, (10,20,30) against
// (15,10,30) gives 10.
int ChannelDistance(QRgb a, QRgb b) {
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b))});
}

// Pixels next to a strong step to a neighbour in picture, marked in edges.
void MarkEdges(const QImage& picture, int step, std::vector<uint8_t>& edges) {
    // Only sets marks and never clears them, so two calls on the same vector combine both
    // pictures' edges. The vector must hold w·h entries. Each pair of neighbours is checked once,
    // to the right and below, and both pixels of a strong step are marked.
    const int w = picture.width(), h = picture.height();
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        const auto* below =
            y + 1 < h ? reinterpret_cast<const QRgb*>(picture.constScanLine(y + 1)) : nullptr;
        for (int x = 0; x < w; ++x) {
            if (x + 1 < w && ChannelDistance(row[x], row[x + 1]) > step)
                edges[size_t(y) * size_t(w) + size_t(x)] =
                    edges[size_t(y) * size_t(w) + size_t(x) + 1] = 1;
            if (below && ChannelDistance(row[x], below[x]) > step)
                edges[size_t(y) * size_t(w) + size_t(x)] =
                    edges[size_t(y + 1) * size_t(w) + size_t(x)] = 1;
        }
    }
}

// Widens the marks by reach pixels each way (a square), a row pass then a
// column pass.
std::vector<uint8_t> Widen(const std::vector<uint8_t>& marks, int w, int h, int reach) {
    // The widening is separable: a mark at x = 5 with reach 2 first covers x = 3..7 in its row,
    // then the column pass turns that into a 5×5 square. The inner loops stop as soon as a pixel
    // is set, and a reach of 0 copies the marks unchanged.
    auto at = [w](int x, int y) { return size_t(y) * size_t(w) + size_t(x); };
    std::vector<uint8_t> rows(marks.size(), 0), out(marks.size(), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int d = std::max(0, x - reach); d <= std::min(w - 1, x + reach) && !rows[at(x, y)];
                 ++d)
                rows[at(x, y)] = marks[at(d, y)];
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int d = std::max(0, y - reach); d <= std::min(h - 1, y + reach) && !out[at(x, y)];
                 ++d)
                out[at(x, y)] = rows[at(x, d)];
    return out;
}

constexpr size_t Channels = 3;
constexpr int MaxChannel = 255;
using TChannels = std::array<int, Channels>;

TChannels ChannelsOf(QRgb c) {
    return {qRed(c), qGreen(c), qBlue(c)};
}

// Whether every channel of c lies within the range of the picture's pixels
// around (x, y), widened by slack.
bool WithinNeighbourhood(QRgb c, const QImage& picture, int x, int y, int reach, int slack) {
    // Low starts at the top and high at zero, so the first pixel in the window sets both bounds.
    // The window is clamped at the borders and covers up to (2·reach+1)² pixels.
    TChannels low, high;
    low.fill(MaxChannel);
    high.fill(0);
    for (int v = std::max(0, y - reach); v <= std::min(picture.height() - 1, y + reach); ++v) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(v));
        for (int u = std::max(0, x - reach); u <= std::min(picture.width() - 1, x + reach); ++u) {
            const TChannels channels = ChannelsOf(row[u]);
            for (size_t i = 0; i < Channels; ++i) {
                low[i] = std::min(low[i], channels[i]);
                high[i] = std::max(high[i], channels[i]);
            }
        }
    }
    const TChannels wanted = ChannelsOf(c);
    // If the window's red runs from 32 to 240 and slack is 12, a red of 250 still passes (250 ≤
    // 252) but 253 fails.
    for (size_t i = 0; i < Channels; ++i)
        if (wanted[i] < low[i] - slack || wanted[i] > high[i] + slack)
            return false;
    return true;
}

QRgb Faded(QRgb c) {
    // Maps grey 0..255 into 128..213 (for example, 255/3 + 128 = 213), so the red and yellow marks
    // stand out against the faded picture.
    const int grey = qGray(c) * FadeNumerator / FadeDenominator + FadeBase;
    return qRgb(grey, grey, grey);
}

QImage Strip(const QImage& ours, const QImage& theirs, const QImage& map) {
    const int w = ours.width(), h = ours.height();
    QImage strip(w * StripPanels + StripGap * (StripPanels - 1), h, QImage::Format_RGB32);
    strip.fill(StripBack);
    QPainter painter(&strip);
    // The panels are drawn at x = 0, w+gap and 2(w+gap), and the gaps keep StripBack.
    int x = 0;
    for (const QImage* panel : {&ours, &theirs, &map}) {
        painter.drawImage(x, 0, *panel);
        x += w + StripGap;
    }
    return strip;
}

} // namespace

TDiffResult CompareImages(const QImage& oursIn, const QImage& theirsIn,
                          const TDiffOptions& options) {
    if (oursIn.isNull() || theirsIn.isNull())
        throw std::invalid_argument("an empty picture");
    if (oursIn.size() != theirsIn.size())
        throw std::invalid_argument("sizes differ: ours " + std::to_string(oursIn.width()) + "x" +
                                    std::to_string(oursIn.height()) + ", theirs " +
                                    std::to_string(theirsIn.width()) + "x" +
                                    std::to_string(theirsIn.height()));
    const QImage ours = oursIn.convertToFormat(QImage::Format_RGB32);
    const QImage theirs = theirsIn.convertToFormat(QImage::Format_RGB32);
    const int w = ours.width(), h = ours.height();
    // A pixel is compared only when x < right and y < bottom. With w = 100 and IgnoreRight = 1,
    // right is 99. The clamp stops an oversized margin from going negative.
    const int right = std::max(0, w - options.IgnoreRight);
    const int bottom = std::max(0, h - options.IgnoreBottom);

    std::vector<uint8_t> edges(size_t(w) * size_t(h), 0);
    // Both pictures feed one mask, so an edge in either one counts as an edge at that place.
    MarkEdges(ours, options.EdgeStep, edges);
    MarkEdges(theirs, options.EdgeStep, edges);
    const std::vector<uint8_t> nearEdge = Widen(edges, w, h, options.EdgeReach);

    TDiffResult result;
    QImage map(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(ours.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(theirs.constScanLine(y));
        auto* m = reinterpret_cast<QRgb*>(map.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Every map pixel starts as faded ours, and agreeing pixels keep that.
            m[x] = Faded(a[x]);
            if (x >= right || y >= bottom) {
                m[x] = IgnoredColor;
                continue;
            }
            ++result.Compared;
            const int d = ChannelDistance(a[x], b[x]);
            // MaxDifference also counts differences within tolerance; a difference exactly equal
            // to Tolerance still agrees.
            result.MaxDifference = std::max(result.MaxDifference, d);
            if (d <= options.Tolerance)
                continue;
            ++result.Differing;
            // Both directions must hold, so a feature present in only one picture fails: the other
            // picture has no colour like it nearby. The neighbourhood scans run only for pixels
            // near an edge.
            const bool shifted =
                nearEdge[size_t(y) * size_t(w) + size_t(x)] &&
                WithinNeighbourhood(a[x], theirs, x, y, options.ColorReach, options.Tolerance) &&
                WithinNeighbourhood(b[x], ours, x, y, options.ColorReach, options.Tolerance);
            if (shifted) {
                ++result.Excused;
                m[x] = ExcusedColor;
                continue;
            }
            // The post-increment records the first unexcused pixel in row-major order and never
            // overwrites it.
            if (result.Unexcused++ == 0) {
                result.FirstX = x;
                result.FirstY = y;
            }
            m[x] = UnexcusedColor;
        }
    }
    assert(result.Differing == result.Excused + result.Unexcused && "every difference is sorted");
    // With 10000 compared pixels and a share of 0.02, up to 200 excused pixels pass.
    result.Agrees = result.Unexcused <= options.MaxUnexcused &&
                    double(result.Excused) <= options.MaxExcusedShare * double(result.Compared);
    // The strip is built from the converted copies, so any alpha in the inputs plays no part in
    // it.
    result.Picture = Strip(ours, theirs, map);
    return result;
}

double TMeanDifference::Largest() const {
    return std::max({Red, Green, Blue});
}

TMeanDifference MeanDifference(const QImage& oursIn, const QImage& theirsIn,
                               const QImage& excludedIn) {
    // A null excluded image skips the mask; a non-null one must match the size.
    if (oursIn.isNull() || theirsIn.isNull() || oursIn.size() != theirsIn.size() ||
        (!excludedIn.isNull() && excludedIn.size() != oursIn.size()))
        throw std::invalid_argument("pictures of different or empty sizes");
    const QImage ours = oursIn.convertToFormat(QImage::Format_RGB32);
    const QImage theirs = theirsIn.convertToFormat(QImage::Format_RGB32);
    // Converting to ARGB32 keeps the alpha that marks excluded pixels.
    const QImage excluded =
        excludedIn.isNull() ? QImage() : excludedIn.convertToFormat(QImage::Format_ARGB32);
    int64_t sums[Channels] = {0, 0, 0};
    TMeanDifference result;
    for (int y = 0; y < ours.height(); ++y) {
        const auto* a = reinterpret_cast<const QRgb*>(ours.constScanLine(y));
        const auto* b = reinterpret_cast<const QRgb*>(theirs.constScanLine(y));
        const auto* e =
            excluded.isNull() ? nullptr : reinterpret_cast<const QRgb*>(excluded.constScanLine(y));
        for (int x = 0; x < ours.width(); ++x) {
            // Any non-zero alpha leaves the pixel out, not only full opacity.
            if (e && qAlpha(e[x]) != 0)
                continue;
            ++result.Compared;
            sums[0] += std::abs(qRed(a[x]) - qRed(b[x]));
            sums[1] += std::abs(qGreen(a[x]) - qGreen(b[x]));
            sums[2] += std::abs(qBlue(a[x]) - qBlue(b[x]));
        }
    }
    // When every pixel is excluded, the means stay at zero instead of being divided by zero.
    if (result.Compared == 0)
        return result;
    const auto count = double(result.Compared);
    result.Red = double(sums[0]) / count;
    result.Green = double(sums[1]) / count;
    result.Blue = double(sums[2]) / count;
    return result;
}

QString Summary(const TDiffResult& result) {
    QString line = QStringLiteral("max diff %1, differing %2 of %3, excused %4, unexcused %5")
                       .arg(result.MaxDifference)
                       .arg(result.Differing)
                       .arg(result.Compared)
                       .arg(result.Excused)
                       .arg(result.Unexcused);
    // The position is added only when an unexcused pixel exists, since FirstX and FirstY are -1
    // otherwise.
    if (result.Unexcused > 0)
        line += QStringLiteral(" (first at %1,%2)").arg(result.FirstX).arg(result.FirstY);
    return line + (result.Agrees ? QStringLiteral(": ok") : QStringLiteral(": FAIL"));
}

} // namespace difftest
