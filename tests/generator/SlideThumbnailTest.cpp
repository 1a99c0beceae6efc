/*
 * Tests for loading pictures as slide-list thumbnails and for drawing the list entry around them.
 * LoadThumbnailPicture is checked for decoded size, original size, EXIF orientation and the errors
 * it reports. DrawSlideThumbnail is checked pixel by pixel for the card, the outline, where the
 * picture sits, the frame-count text and dense screens. DrawThumbnailNumber is checked to change
 * only its own box. Picture files are written through the picturefixtures helpers into each test's
 * Folder, and the suite sets up the GUI application before any image or font work.
 */
#include "generator/SlideThumbnail.h"

#include "GuiApplication.h"
#include "ImageDiff.h"
#include "PictureFixtures.h"
#include "flash/FontService.h"
#include "generator/JPEGOrientation.h"

#include <QBuffer>
#include <QImageReader>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace generator {
namespace {

using namespace picturefixtures;

// These colours are compared exactly against drawn pixels. Card is the outer card, PictureCard the
// area behind the picture, and Outline is used both for the card's border and for the border
// around the picture.
constexpr QRgb Card = qRgb(230, 230, 230);
constexpr QRgb PictureCard = qRgb(250, 250, 250);
constexpr QRgb Outline = qRgb(0x80, 0x80, 0x80);
constexpr QRgb Red = qRgb(255, 0, 0);
// The list thumbnail's picture area.
const QSize ListArea(113, 75);

class SlideThumbnailTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }
    // Folder is a fixture member, so every test builds its own and writes its files there.
    TPictureFolder Folder;
};

// Auto-transform applies the EXIF orientation, so this full decode is the upright reference that
// the reduced thumbnail must match.
QImage QtDecoded(const Bytes& jpeg) {
    QByteArray data(reinterpret_cast<const char*>(jpeg.data()), qsizetype(jpeg.size()));
    QBuffer buffer(&data);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(true);
    return reader.read();
}

TEST_F(SlideThumbnailTest, ReducedJPEGIsUprightWithItsOriginalSize) {
    // 640 x 480 fits the list area as 100 x 75: a quarter (160 x 120) is the
    // smallest DCT scale that is still large enough. Upright 480 x 640 fits
    // as 56 x 75, and an eighth (60 x 80) does.
    const QImage stored = PhotoLike(640, 480, 7);
    // Every orientation up to OrientationLast is tried, and the segment's second argument
    // alternates with the orientation's parity, so both of its values are read.
    for (uint16_t orientation = 1; orientation <= OrientationLast; ++orientation) {
        SCOPED_TRACE(orientation);
        const Bytes jpeg = WithExif(EncodeJPEG(stored), ExifSegment(orientation, orientation % 2));
        const std::string file = Folder.Write("photo.jpg", jpeg);
        const TThumbnailPicture picture = LoadThumbnailPicture(file, ListArea);
        ASSERT_TRUE(picture.Error.empty()) << picture.Error;
        EXPECT_TRUE(picture.Exists);
        const bool turned = SwapsSides(orientation);
        EXPECT_EQ(picture.OriginalSize, turned ? QSize(480, 640) : QSize(640, 480));
        EXPECT_EQ(picture.Image.size(), turned ? QSize(60, 80) : QSize(160, 120));
        // As the full decode that the movie turns, reduced.
        const QImage full = QtDecoded(jpeg).scaled(picture.Image.size(), Qt::IgnoreAspectRatio,
                                                   Qt::SmoothTransformation);
        // Four levels of mean difference allow for the DCT reduction; a wrongly turned or mirrored
        // picture differs by far more.
        EXPECT_LT(difftest::MeanDifference(picture.Image, full).Largest(), 4);
    }
}

TEST_F(SlideThumbnailTest, PicturesAreReducedOnlyAsFarAsTheBoundNeeds) {
    struct TCase {
        const char* Name;
        QSize Size;
        QSize Bound;
        QSize Decoded;
    };
    // JPEGs shrink only by DCT scales, to the smallest one still covering the fitted size. For
    // example, 1600 x 1200 fits as 100 x 75, and an eighth (200 x 150) is the smallest scale that
    // covers it. Other formats reach the fitted size exactly, as 400 x 200 gives 113 x 56.
    const TCase cases[] = {
        {"small.jpg", {100, 60}, ListArea, {100, 60}},      // fits already: whole
        {"quarter.jpg", {400, 300}, ListArea, {100, 75}},   // 100 x 75 wanted: a quarter
        {"half.jpg", {300, 200}, ListArea, {150, 100}},     // 112 x 75 wanted: a half
        {"eighth.jpg", {1600, 1200}, ListArea, {200, 150}}, // an eighth
        {"wide.png", {400, 200}, ListArea, {113, 56}},      // the reader scales exactly
        {"icon.ico", {64, 48}, ListArea, {64, 48}},
        {"big.bmp", {226, 150}, ListArea, {113, 75}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QImage image = PhotoLike(c.Size.width(), c.Size.height());
        const std::string name = c.Name;
        const std::string file = name.ends_with(".jpg") ? Folder.Write(name, EncodeJPEG(image))
                                                        : Folder.Save(name, image, nullptr);
        const TThumbnailPicture picture = LoadThumbnailPicture(file, c.Bound);
        ASSERT_TRUE(picture.Error.empty()) << picture.Error;
        EXPECT_EQ(picture.OriginalSize, c.Size);
        EXPECT_EQ(picture.Image.size(), c.Decoded);
        // This bound is looser than the JPEG test's because scaled decodes of other formats are
        // compared with one smooth scaling of the source.
        EXPECT_LT(
            difftest::MeanDifference(picture.Image, image.scaled(c.Decoded, Qt::IgnoreAspectRatio,
                                                                 Qt::SmoothTransformation))
                .Largest(),
            6);
    }
}

TEST_F(SlideThumbnailTest, FilesThatDoNotLoad) {
    // A missing file, or an empty path, is not an error: it just does not exist, and nothing is
    // drawn for it.
    const TThumbnailPicture missing = LoadThumbnailPicture(Folder.Path("none.jpg"), ListArea);
    EXPECT_FALSE(missing.Exists);
    EXPECT_TRUE(missing.Error.empty());
    EXPECT_TRUE(missing.Image.isNull());
    EXPECT_FALSE(LoadThumbnailPicture("", ListArea).Exists);

    // A folder named like a picture, a few bytes that do not make a whole JPEG, and an unknown
    // format all exist yet fail, and each error must name the path.
    std::filesystem::create_directory(Folder.Path("folder.jpg"));
    const std::string damaged = Folder.Write("damaged.jpg", {0xFF, 0xD8, 0xFF, 0xC0, 0, 2, 1});
    const std::string unknown = Folder.Write("picture.tga", {1, 2, 3});
    for (const std::string& file : {Folder.Path("folder.jpg"), damaged, unknown}) {
        SCOPED_TRACE(file);
        const TThumbnailPicture picture = LoadThumbnailPicture(file, ListArea);
        EXPECT_TRUE(picture.Exists);
        EXPECT_NE(picture.Error.find(file), std::string::npos) << picture.Error;
        EXPECT_TRUE(picture.Image.isNull());
    }
}

// A solid picture as loaded for a thumbnail.
TThumbnailPicture Solid(QSize size, QRgb color) {
    // This builds a loaded picture without a file, so the drawing tests do not depend on decoding.
    TThumbnailPicture picture;
    picture.Exists = true;
    picture.OriginalSize = size;
    picture.Image = QImage(size, QImage::Format_RGB32);
    picture.Image.fill(color);
    return picture;
}

// Whether any pixel of the rectangle is such.
template <typename TTest> bool Holds(const QImage& image, const QRect& rect, TTest such) {
    // QRect's right and bottom are inclusive, hence the <= bounds.
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (such(image.pixel(x, y)))
                return true;
    return false;
}

TEST_F(SlideThumbnailTest, CardPictureOutlineAndFrames) {
    model::TSlideImage slide;
    slide.IntervalFrames = 30;
    slide.TransitionFrames = 20;
    // 400 x 200 fits as 113 x 56 at (7, 15); drawn 112 x 55, outlined one
    // pixel outside.
    const QImage thumbnail = DrawSlideThumbnail(slide, Solid({400, 200}, Red));
    ASSERT_EQ(thumbnail.size(), QSize(ListThumbnailWidth, ListThumbnailHeight));
    EXPECT_EQ(thumbnail.devicePixelRatio(), 1);
    struct TPixel {
        int X, Y;
        QRgb Color;
    };
    // The card's outline runs at x 2 and 123 and at y 2 and 95. The picture's outline is one pixel
    // outside the drawn 7..118 by 15..69. The pixel at (60, 13), just above that outline, is still
    // picture card.
    const TPixel pixels[] = {
        {2, 50, Outline},
        {123, 50, Outline},
        {60, 2, Outline},
        {60, 95, Outline},
        {3, 50, Card},
        {122, 90, Card},
        {124, 50, qRgb(255, 255, 255)},
        {6, 10, PictureCard},
        {119, 10, PictureCard},
        {60, 80, PictureCard},
        {6, 40, Outline},
        {119, 40, Outline},
        {60, 14, Outline},
        {60, 70, Outline},
        {7, 15, Red},
        {118, 69, Red},
        {60, 13, PictureCard},
    };
    for (const TPixel& p : pixels)
        EXPECT_EQ(thumbnail.pixel(p.X, p.Y), p.Color) << p.X << ", " << p.Y;

    // "50 Frames" in its grey, right of the number box and below the card.
    const flash::TTextExtent extent = flash::TFontService::Shared().TextExtent(
        {"Arial"}, flash::TFontService::PixelHeightForPoints(8), U"50 Frames");
    // The frame count is interval plus transition, 30 + 20 = 50. The text box is measured with the
    // same font service and size, so it covers the drawn words.
    const QRect text(30, 81, extent.Width, extent.Height);
    EXPECT_TRUE(Holds(thumbnail, text, [](QRgb c) { return qGray(c) <= 160; }));
    // Another length changes only the text.
    slide.TransitionFrames = 21;
    const QImage other = DrawSlideThumbnail(slide, Solid({400, 200}, Red));
    for (int y = 0; y < ListThumbnailHeight; ++y)
        for (int x = 0; x < ListThumbnailWidth; ++x)
            if (!text.contains(x, y)) {
                ASSERT_EQ(other.pixel(x, y), thumbnail.pixel(x, y)) << x << ", " << y;
            }
    // This checks that the text really changed, so the loop above did not pass trivially.
    EXPECT_NE(other, thumbnail);
}

TEST_F(SlideThumbnailTest, SmallPicturesAreCentredUnscaled) {
    // 50 x 30 stays: left 7 + 63 / 2 = 38, top 6 + 45 / 2 = 28.
    const QImage thumbnail = DrawSlideThumbnail({}, Solid({50, 30}, Red));
    EXPECT_EQ(thumbnail.pixel(38, 28), Red);
    // As with the large picture, red stops one pixel short of the size, at 86 and 56, and the
    // outline sits at 87 and 57.
    EXPECT_EQ(thumbnail.pixel(86, 56), Red);
    EXPECT_EQ(thumbnail.pixel(37, 28), Outline);
    EXPECT_EQ(thumbnail.pixel(87, 56), Outline);
    EXPECT_EQ(thumbnail.pixel(38, 27), Outline);
    EXPECT_EQ(thumbnail.pixel(38, 57), Outline);
}

TEST_F(SlideThumbnailTest, APictureThatDidNotLoadLeavesTheCardBlank) {
    TThumbnailPicture failed;
    failed.Exists = true;
    failed.Error = "damaged";
    const QImage thumbnail = DrawSlideThumbnail({}, failed);
    // With no image, neither the picture nor its outline is drawn: only the two card colours
    // appear.
    EXPECT_FALSE(Holds(thumbnail, QRect(6, 5, 114, 90),
                       [](QRgb c) { return c != PictureCard && c != Card; }));
    EXPECT_EQ(thumbnail.pixel(60, 40), PictureCard);
}

TEST_F(SlideThumbnailTest, DenseScreensGetMorePixels) {
    const QImage single = DrawSlideThumbnail({}, Solid({400, 200}, Red));
    // At ratio 2 every pixel becomes a 2 x 2 block. Both opposite corners of each block are
    // compared with the single-ratio pixel.
    const QImage dense = DrawSlideThumbnail({}, Solid({400, 200}, Red), 2);
    ASSERT_EQ(dense.size(), QSize(2 * ListThumbnailWidth, 2 * ListThumbnailHeight));
    EXPECT_EQ(dense.devicePixelRatio(), 2);
    for (const QPoint p : {QPoint(2, 50), QPoint(60, 40), QPoint(6, 40), QPoint(60, 80)}) {
        EXPECT_EQ(dense.pixel(2 * p.x(), 2 * p.y()), single.pixel(p)) << p.x() << ", " << p.y();
        EXPECT_EQ(dense.pixel(2 * p.x() + 1, 2 * p.y() + 1), single.pixel(p));
    }
}

TEST_F(SlideThumbnailTest, NumberBoxIsDrawnIntoACopy) {
    const QImage thumbnail = DrawSlideThumbnail({}, Solid({400, 200}, Red));
    // QImage copies share data until written, so drawing into entry leaves thumbnail as it was.
    QImage entry = thumbnail;
    DrawThumbnailNumber(entry, 12);
    const QRect box(6, 81, 22, 13);
    EXPECT_TRUE(Holds(entry, box, [](QRgb c) { return qGray(c) < 64; }));
    // The box's bottom-right corner keeps the card colour.
    EXPECT_EQ(entry.pixel(27, 93), Card);
    for (int y = 0; y < ListThumbnailHeight; ++y)
        for (int x = 0; x < ListThumbnailWidth; ++x)
            if (!box.contains(x, y)) {
                ASSERT_EQ(entry.pixel(x, y), thumbnail.pixel(x, y)) << x << ", " << y;
            }
    // Another number, another box, drawn over the first.
    QImage again = entry;
    DrawThumbnailNumber(again, 3);
    EXPECT_NE(again, entry);
    QImage fresh = thumbnail;
    DrawThumbnailNumber(fresh, 3);
    // A new number fully covers the old box, so drawing 3 over 12 equals drawing 3 on a fresh
    // copy.
    EXPECT_EQ(again, fresh);
}

} // namespace
} // namespace generator
