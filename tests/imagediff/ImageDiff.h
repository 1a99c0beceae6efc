#pragma once

// Pixel comparison of two renderings of the same frame by different players:
// equal within a tolerance per channel, where anti-aliasing and sampling may
// differ next to edges.

#include <QImage>
#include <QString>
#include <cstdint>

namespace difftest {

struct TDiffOptions {
    // A pixel agrees when no channel differs by more than this.
    int Tolerance = 12;
    // Neighbours differing by more than this in a channel, in either picture,
    // make an edge.
    int EdgeStep = 24;
    // A disagreeing pixel this close to an edge (in pixels, either way) is
    // excused when each picture's colour there lies within the range of the
    // other's colours up to ColorReach away, widened by Tolerance: an edge
    // drawn a little elsewhere or blended differently, not something
    // missing. ColorReach is one more, since a pixel in a gap narrower than
    // a pixel mixes in a colour shown whole only beyond it.
    int EdgeReach = 2;
    int ColorReach = 3;
    // The test fails when excused pixels are more than this share of those
    // compared...
    double MaxExcusedShare = 0.02;
    // ...or unexcused ones more than this.
    int64_t MaxUnexcused = 0;
    // Columns at the right and rows at the bottom left out.
    int IgnoreRight = 0;
    int IgnoreBottom = 0;
};

struct TDiffResult {
    int64_t Compared = 0;
    int MaxDifference = 0; // largest channel difference seen
    int64_t Differing = 0;
    int64_t Excused = 0;
    int64_t Unexcused = 0;
    bool Agrees = false;
    // The first unexcused pixel, for the message; -1 without one.
    int FirstX = -1, FirstY = -1;
    // The reference beside ours, and a map: ours faded to grey, excused
    // pixels yellow, unexcused ones red, the ignored margin blue.
    QImage Picture;
};

// Compares ours with theirs (same size; any format, alpha ignored). Throws
// std::invalid_argument for pictures of different or empty sizes.
TDiffResult CompareImages(const QImage& ours, const QImage& theirs, const TDiffOptions& options);

// The mean absolute difference of each channel (red, green, blue) over the
// pixels that excluded (same size, non-zero alpha marks a pixel) leaves in;
// a null excluded leaves all in. Same size required, as for CompareImages.
struct TMeanDifference {
    double Red = 0, Green = 0, Blue = 0;
    int64_t Compared = 0;

    double Largest() const;
};
TMeanDifference MeanDifference(const QImage& ours, const QImage& theirs,
                               const QImage& excluded = {});

// One line: the figures and the verdict.
QString Summary(const TDiffResult& result);

} // namespace difftest
