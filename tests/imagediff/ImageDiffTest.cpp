// The comparison of the differential test on small made-up pictures: what it
// lets pass as anti-aliasing and what it must catch.
#include "ImageDiff.h"

#include <QPainter>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <stdexcept>

namespace {

using difftest::CompareImages;
using difftest::TDiffOptions;

constexpr int Side = 100;
const QColor Back(0x20, 0x40, 0x80);
const QColor Ink(0xF0, 0xE0, 0x30);
// On the 100×100 picture, the box covers x 30..69 and y 35..64.
const QRect Box(30, 35, 40, 30);

QImage Base() {
    QImage image(Side, Side, QImage::Format_RGB32);
    image.fill(Back);
    QPainter(&image).fillRect(Box, Ink);
    return image;
}

// Agrees, Excused and Unexcused are the expected verdict, and whether any pixel is expected to be
// excused or unexcused.
struct TCase {
    const char* Name;
    std::function<void(QImage&)> Ours, Theirs; // each changes a copy of Base()
    bool Agrees;
    bool Excused; // some difference excused
    bool Unexcused;
};

// Names the case in test listings in place of its bytes.
void PrintTo(const TCase& c, std::ostream* out) {
    *out << c.Name;
}

// Halfway between Back and Ink in each channel: (0x88, 0x90, 0x58).
const QColor Half((Back.red() + Ink.red()) / 2, (Back.green() + Ink.green()) / 2,
                  (Back.blue() + Ink.blue()) / 2);

void Keep(QImage&) {}

template <int Offset> void Stripes(QImage& image) {
    constexpr int Period = 6;
    image.fill(Back);
    QPainter p(&image);
    // Clear of the sides, where the shift would cut a stripe off.
    for (int x = Period + Offset; x < Side - 2 * Period; x += Period)
        p.fillRect(QRect(x, 0, Period / 2, Side), Ink);
}

class ImageDiffCases : public testing::TestWithParam<TCase> {};

TEST_P(ImageDiffCases, Verdict) {
    const TCase& c = GetParam();
    QImage ours = Base(), theirs = Base();
    c.Ours(ours);
    c.Theirs(theirs);
    // The default options leave no margin out, so all 10000 pixels are compared.
    const difftest::TDiffResult r = CompareImages(ours, theirs, TDiffOptions{});
    EXPECT_EQ(r.Agrees, c.Agrees) << difftest::Summary(r).toStdString();
    EXPECT_EQ(r.Excused > 0, c.Excused) << difftest::Summary(r).toStdString();
    EXPECT_EQ(r.Unexcused > 0, c.Unexcused) << difftest::Summary(r).toStdString();
    EXPECT_EQ(r.Compared, int64_t(Side) * Side);
    EXPECT_EQ(r.Picture.height(), Side);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, ImageDiffCases,
    testing::Values(TCase{"Same", Keep, Keep, true, false, false},
                    TCase{"WithinTolerance",
                          [](QImage& i) {
                              // The background differs in red by exactly the default tolerance,
                              // which still agrees because the comparison uses ≤.
                              constexpr int Tolerance = 12;
                              i.fill(QColor(Back.red() + Tolerance, Back.green(), Back.blue()));
                              QPainter(&i).fillRect(Box, Ink);
                          },
                          Keep, true, false, false},
                    TCase{"EdgeOnePixelOver", Keep,
                          [](QImage& i) { QPainter(&i).fillRect(Box.translated(1, 1), Ink); }, true,
                          true, false},
                    TCase{"EdgeBlended", Keep,
                          [](QImage& i) {
                              QPainter p(&i);
                              // QRect::right() is 69, so the left strip sits just outside the box
                              // while the right strip overwrites the box's last column. Half lies
                              // between the two colours found nearby, so these pixels are excused.
                              p.fillRect(QRect(Box.left() - 1, Box.top(), 1, Box.height()), Half);
                              p.fillRect(QRect(Box.right(), Box.top(), 1, Box.height()), Half);
                          },
                          true, true, false},
                    TCase{"ColourOff", Keep,
                          [](QImage& i) { QPainter(&i).fillRect(Box, Ink.darker(120)); }, false,
                          false, true},
                    // Thin enough that all of it lies next to its own edges.
                    TCase{"ThinLineMissingInOurs", Keep,
                          [](QImage& i) { QPainter(&i).fillRect(QRect(5, 80, 60, 2), Ink); }, false,
                          false, true},
                    TCase{"BoxMoved", Keep,
                          [](QImage& i) {
                              // The distance is larger than ColorReach. Pixels of the old and new
                              // strips farthest from the opposite edge find no pixel of their
                              // colour in the other picture's window, while those nearer it are
                              // excused.
                              constexpr int Distance = 4;
                              i.fill(Back);
                              QPainter(&i).fillRect(Box.translated(Distance, 0), Ink);
                          },
                          false, true, true},
                    // Every edge a pixel off: each difference alone is excused, but far
                    // too many of them.
                    TCase{"StripesShifted", Stripes<0>, Stripes<1>, false, true, false}),
    [](const testing::TestParamInfo<TCase>& info) { return std::string(info.param.Name); });

// Ruffle leaves the last column and row in the movie's background colour;
// the option leaves them out, and only them.
TEST(ImageDiff, IgnoredMargin) {
    QImage theirs = Base();
    QPainter p(&theirs);
    p.fillRect(QRect(Side - 1, 0, 1, Side), Qt::white);
    p.fillRect(QRect(0, Side - 1, Side, 1), Qt::white);
    // Ends painting so theirs is finished before it is compared and before a second painter opens
    // it below.
    p.end();
    TDiffOptions options;
    EXPECT_FALSE(CompareImages(Base(), theirs, options).Agrees);
    options.IgnoreRight = options.IgnoreBottom = 1;
    const difftest::TDiffResult r = CompareImages(Base(), theirs, options);
    EXPECT_TRUE(r.Agrees) << difftest::Summary(r).toStdString();
    // Leaving out one column and one row compares 99 × 99 = 9801 pixels.
    EXPECT_EQ(r.Compared, int64_t(Side - 1) * (Side - 1));

    // A lone white pixel inside the compared area has no white in ours nearby. It stays unexcused,
    // and MaxUnexcused is 0.
    QPainter(&theirs).fillRect(QRect(Side - 2, Side / 2, 1, 1), Qt::white);
    EXPECT_FALSE(CompareImages(Base(), theirs, options).Agrees);
}

TEST(ImageDiff, SizesMustMatch) {
    EXPECT_THROW(CompareImages(Base(), Base().copy(0, 0, Side, Side - 1), {}),
                 std::invalid_argument);
    EXPECT_THROW(CompareImages(QImage(), Base(), {}), std::invalid_argument);
}

} // namespace

TEST(ImageDiff, MeanDifferenceLeavesOutExcludedPixels) {
    QImage ours(4, 2, QImage::Format_RGB32), theirs(4, 2, QImage::Format_RGB32);
    ours.fill(qRgb(100, 100, 100));
    theirs.fill(qRgb(100, 100, 100));
    theirs.setPixel(0, 0, qRgb(140, 100, 92)); // red 40 and blue 8 apart
    theirs.setPixel(3, 1, qRgb(255, 255, 255));
    QImage excluded(4, 2, QImage::Format_ARGB32);
    excluded.fill(Qt::transparent);
    // Only (3,1) is opaque in the mask, so the white pixel there is left out, leaving 7 of the 8
    // pixels.
    excluded.setPixel(3, 1, qRgba(0, 0, 0, 255));

    const difftest::TMeanDifference mean = difftest::MeanDifference(ours, theirs, excluded);
    EXPECT_EQ(mean.Compared, 7);
    EXPECT_DOUBLE_EQ(mean.Red, 40.0 / 7);
    EXPECT_DOUBLE_EQ(mean.Green, 0);
    EXPECT_DOUBLE_EQ(mean.Blue, 8.0 / 7);
    EXPECT_DOUBLE_EQ(mean.Largest(), 40.0 / 7);
    // Without a mask, all 8 pixels count, the white one included.
    EXPECT_EQ(difftest::MeanDifference(ours, theirs).Compared, 8);
    EXPECT_THROW(difftest::MeanDifference(ours, QImage(3, 2, QImage::Format_RGB32)),
                 std::invalid_argument);
}
