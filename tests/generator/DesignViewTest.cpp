/*
 * Tests DrawDesignView against fixed numbers: where pictures and texts lie, how texts blend by
 * alpha, how the navigator marks the selected slide, how background and frame images are painted,
 * and how unreadable files turn into warnings. The fixture keeps a picture folder, a show state
 * and navigator previews, and Draw passes them with an optional cache and warning list. The last
 * three tests cover TDesignPictureCache: entries keyed by file and drawn size, a decode kept and
 * scaled again, a file change read anew, least-recently-used eviction within a byte limit, and
 * calls from several threads.
 */
#include "generator/DesignView.h"

#include "GuiApplication.h"
#include "PictureFixtures.h"
#include "generator/Navigator.h"
#include "generator/PictureGeometry.h"

#include <QPainter>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace generator {
namespace {

using namespace picturefixtures;
using model::TImageStyle;

constexpr QRgb White = qRgb(255, 255, 255);
constexpr QRgb Black = qRgb(0, 0, 0);
constexpr QRgb Red = qRgb(255, 0, 0);
constexpr QRgb Blue = qRgb(0, 0, 255);
// 0x00BBGGRR
constexpr model::TColor ModelGrey = 0x404040;
constexpr model::TColor ModelGreen = 0x00FF00;
constexpr QRgb Grey = qRgb(0x40, 0x40, 0x40);
constexpr QRgb Green = qRgb(0, 255, 0);

QImage Solid(QSize size, QRgb color) {
    // RGB32 is opaque, so every pixel of a solid picture has alpha 255.
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

class DesignViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }

    // Returns the new slide so the test can set its texts; the reference is into State.
    model::TSlideImage& AddSlide(const std::string& file, TImageStyle style) {
        model::TSlideImage& slide = State.NewSlide();
        slide.ImageFile = file;
        slide.ImageStyle = style;
        return slide;
    }
    // Without a cache and without a warning list unless a test passes them.
    QImage Draw(int selected, TDesignPictureCache* cache = nullptr,
                std::vector<TBuildWarning>* warnings = nullptr) const {
        return DrawDesignView(State, selected, Nav, cache, warnings);
    }

    TPictureFolder Folder;
    model::TShowState State;
    // Empty unless a test fills it with NavigatorPreviewPass, so most tests draw with no navigator
    // previews.
    TNavPreviews Nav;
};

TEST_F(DesignViewTest, WithoutASelectedSlideOnlyBackgroundAndBorder) {
    State.SlideShow.BackColor = ModelGrey;
    State.SlideShow.BorderStyle = model::TBorderStyle::Line;
    State.SlideShow.BorderColor = ModelGreen;
    State.SlideShow.NavigatorStyle = model::TNavigatorStyle::All;
    model::TSlideImage& slide =
        AddSlide(Folder.Save("red.png", Solid({100, 50}, Red), "PNG"), TImageStyle::Stretch);
    slide.TitleText = "Title";
    TNoProgress progress;
    Nav = NavigatorPreviewPass(State, progress);
    // Both no selection (-1) and an index past the only slide (1) must draw just the grey
    // background and the one-pixel green line, with no picture, title or navigator.
    for (const int selected : {-1, 1}) {
        SCOPED_TRACE(selected);
        const QImage view = Draw(selected);
        ASSERT_EQ(view.size(), QSize(480, 360));
        for (int y = 0; y < 360; ++y)
            for (int x = 0; x < 480; ++x) {
                const bool edge = x == 0 || y == 0 || x == 479 || y == 359;
                ASSERT_EQ(view.pixel(x, y), edge ? Green : Grey) << x << "," << y;
            }
    }
    // The slide itself shows the rest.
    EXPECT_EQ(Draw(0).pixel(240, 180), Red);
}

TEST_F(DesignViewTest, PicturesLieWhereTheMovieLaysThem) {
    // The 480 x 360 stage less margins of 1: a 478 x 358 area.
    struct TCase {
        TImageStyle Style;
        QSize Picture;
        QRect Expected; // empty: no picture
    };
    const TCase cases[] = {
        // Smaller than the area: centred, the odd pixel to the right.
        {TImageStyle::FitSize, {101, 50}, {189, 155, 101, 50}},
        {TImageStyle::EnlargeFit, {100, 50}, {1, 60, 478, 239}},
        {TImageStyle::FitSize, {956, 358}, {1, 90, 478, 179}},
        {TImageStyle::Stretch, {10, 10}, {1, 1, 478, 358}},
        {TImageStyle(7), {10, 10}, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Style));
        // Each case starts from one slide; the same file name is overwritten with the case's
        // picture.
        State.Slides.clear();
        AddSlide(Folder.Save("pic.png", Solid(c.Picture, Red), "PNG"), c.Style);
        const swf::TWinRect rect = PictureRect(
            State.SlideShow, c.Style, TPictureSize{c.Picture.width(), c.Picture.height()}, 0, 0);
        // PictureRect is only checked where a picture is expected; the view is checked pixel by
        // pixel in every case.
        if (!c.Expected.isEmpty()) {
            EXPECT_EQ(QRect(rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top),
                      c.Expected);
        }
        const QImage view = Draw(0);
        for (int y = 0; y < 360; ++y)
            for (int x = 0; x < 480; ++x)
                ASSERT_EQ(view.pixel(x, y), c.Expected.contains(x, y) ? Red : White)
                    << x << "," << y;
    }
}

// The pixels where the text is inked fully and where not at all, by the
// text's own picture.
struct TInk {
    // Partly inked pixels go in neither list, so the tests leave anti-aliased edges unchecked.
    std::vector<QPoint> Full, Clear;
};

TInk InkOf(const QImage& png, QPoint at) {
    TInk ink;
    for (int y = 0; y < png.height(); ++y)
        for (int x = 0; x < png.width(); ++x) {
            const int alpha = qAlpha(png.pixel(x, y));
            if (alpha == 255)
                ink.Full.push_back(at + QPoint(x, y));
            else if (alpha == 0)
                ink.Clear.push_back(at + QPoint(x, y));
        }
    return ink;
}

TEST_F(DesignViewTest, CentredTextWiderThanTheAreaStartsLeftOfIt) {
    model::TSlideImage& slide = AddSlide("", TImageStyle::Stretch);
    slide.TitleText = "A title far wider than this small stage";
    slide.TitleFont.Size = 20;
    slide.TitleAlpha = 100;
    slide.TitleAlign = model::TTextAlign::Center;
    slide.TitleLayout = model::TTextLayout::Center;
    State.SlideShow.MovieWidth = 200;
    State.SlideShow.MovieHeight = 100;
    const QImage png = TextPng(slide.TitleText, slide.TitleFont);
    ASSERT_GT(png.width(), 200);
    // Area from 1 + 10 = 11 over 200 - 22 = 178: (178 - w) div 2 + 11.
    const int left = (178 - png.width()) / 2 + 11;
    const int top = (78 - png.height()) / 2 + 11;
    // The test only means something if the text starts left of the stage.
    ASSERT_LT(left, 0);
    const QImage view = Draw(0);
    const TInk ink = InkOf(png, {left, top});
    int seen = 0;
    // Points outside the view are skipped; only the visible part of the text is checked.
    for (const QPoint p : ink.Full)
        if (view.rect().contains(p)) {
            ASSERT_EQ(view.pixel(p), Black) << p.x() << "," << p.y();
            // Ink left of x 11 proves the text is not clipped to its area.
            seen += p.x() < 11 ? 1 : 0;
        }
    EXPECT_GT(seen, 0) << "no ink left of the area";
    for (const QPoint p : ink.Clear)
        if (view.rect().contains(p)) {
            ASSERT_EQ(view.pixel(p), White) << p.x() << "," << p.y();
        }
}

// Both texts lie at (1, 1), the area's corner with margins of 0, so every fully inked title pixel
// is also fully inked foot: blue at 127 over opaque red gives red 255 × 128 / 255 = 128 and blue
// 127.
TEST_F(DesignViewTest, TextsAreBlendedByTheirAlphaTitleAboveFoot) {
    model::TSlideImage& slide = AddSlide("", TImageStyle::Stretch);
    slide.TitleText = slide.FootText = "MMMM";
    slide.TitleFont.Size = slide.FootFont.Size = 30;
    slide.TitleFont.Color = 0xFF0000; // blue
    slide.FootFont.Color = 0x0000FF;  // red
    slide.TitleAlpha = 50;            // 127
    slide.FootAlpha = 100;
    slide.TitleAlign = slide.FootAlign = model::TTextAlign::Left;
    slide.TitleLayout = slide.FootLayout = model::TTextLayout::Top;
    slide.TitleTextMargin = slide.FootTextMargin = 0;
    const QImage png = TextPng(slide.TitleText, slide.TitleFont);
    const QImage view = Draw(0);
    const TInk ink = InkOf(png, {1, 1});
    ASSERT_FALSE(ink.Full.empty());
    // Blue at 127 over opaque red.
    for (const QPoint p : ink.Full) {
        const QRgb c = view.pixel(p);
        ASSERT_NEAR(qRed(c), 128, 1);
        ASSERT_EQ(qGreen(c), 0);
        ASSERT_NEAR(qBlue(c), 127, 1);
    }
    for (const QPoint p : ink.Clear)
        ASSERT_EQ(view.pixel(p), White);
    // An empty text has no picture at all.
    EXPECT_TRUE(TextPng("", slide.TitleFont).isNull());
}

TEST_F(DesignViewTest, NavigatorShowsTheSelectedSlideBrighter) {
    auto& show = State.SlideShow;
    show.NavigatorStyle = model::TNavigatorStyle::NumbersOnly;
    show.NavigatorAlign = model::TNavigatorAlign::TopLeft;
    // With alpha 0 only the selected slide's item stays visible.
    show.NavAlpha = 0; // the other slides' items vanish
    show.BackColor = ModelGrey;
    for (int i = 0; i < 3; ++i)
        AddSlide("", TImageStyle::Stretch);
    TNoProgress progress;
    Nav = NavigatorPreviewPass(State, progress);
    const QImage view = Draw(1);
    for (int p = 0; p < 3; ++p) {
        const swf::TWinRect rect = NavItemRect(show, 3, p);
        const QRgb plate = view.pixel(rect.Left + 2, rect.Top + 2);
        // White plates brightened stay white; the rest show the background.
        EXPECT_EQ(plate, p == 1 ? White : Grey) << p;
    }
    // Stale previews of fewer slides leave those items out.
    Nav.Slides.resize(1);
    EXPECT_EQ(Draw(1).pixel(NavItemRect(show, 3, 1).Left + 2, 7), Grey);
}

TEST_F(DesignViewTest, BackgroundsAndFrames) {
    auto& show = State.SlideShow;
    show.MovieWidth = 100;
    show.MovieHeight = 80;
    // A 30 x 30 tile: a red quarter in its top-left corner.
    QImage tile = Solid({30, 30}, Blue);
    QPainter(&tile).fillRect(0, 0, 15, 15, QColor(Red));
    show.BackImageFile = Folder.Save("tile.png", tile, "PNG");
    show.BackStyle = model::TBackStyle::ImageTiled;
    QImage view = Draw(-1);
    EXPECT_EQ(view.pixel(0, 0), Red);
    EXPECT_EQ(view.pixel(16, 0), Blue);
    EXPECT_EQ(view.pixel(90, 60), Red); // the fourth column and third row, cut off
    EXPECT_EQ(view.pixel(99, 79), Blue);

    show.BackStyle = model::TBackStyle::ImageStretched;
    view = Draw(-1);
    // Stretched to 100 x 80, the red quarter covers x below 50 and y below 40.
    EXPECT_EQ(view.pixel(10, 10), Red);
    EXPECT_EQ(view.pixel(90, 70), Blue);

    // A bitmap frame: its key colour (magenta) is transparent.
    QImage frame = Solid({50, 40}, qRgb(255, 0, 255));
    QPainter(&frame).fillRect(0, 0, 50, 5, QColor(Black));
    show.FrameImageFile = Folder.Save("frame.bmp", frame, "BMP");
    show.BorderStyle = model::TBorderStyle::FrameImage;
    view = Draw(-1);
    // The black band shows at the top; at (10, 20) the BMP's magenta is keyed out, so the
    // stretched background's red shows through.
    EXPECT_EQ(view.pixel(50, 2), Black);
    EXPECT_EQ(view.pixel(10, 20), Red);
    // The same picture as PNG keeps its colour.
    show.FrameImageFile = Folder.Save("frame.png", frame, "PNG");
    EXPECT_EQ(Draw(-1).pixel(10, 20), qRgb(255, 0, 255));
}

TEST_F(DesignViewTest, FilesThatFailAreSkippedWithAWarning) {
    // Three bytes of a JPEG header that cannot be decoded; the background file does not exist.
    AddSlide(Folder.Write("damaged.jpg", {0xFF, 0xD8, 0xFF}), TImageStyle::Stretch);
    State.SlideShow.BackStyle = model::TBackStyle::ImageStretched;
    State.SlideShow.BackImageFile = Folder.Path("missing.png");
    std::vector<TBuildWarning> warnings;
    const QImage view = Draw(0, nullptr, &warnings);
    EXPECT_EQ(view.pixel(240, 180), White);
    // One warning, naming the damaged slide picture; the missing background adds none.
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_EQ(warnings[0].FileName, Folder.Path("damaged.jpg"));

    State.SlideShow.MovieWidth = 0;
    // A stage of width 0 gives a null view.
    EXPECT_TRUE(Draw(0).isNull());
    State.SlideShow.MovieWidth = 40000;
    State.SlideShow.MovieHeight = 40000;
    // Cleared so the count below holds only this draw's warnings.
    warnings.clear();
    EXPECT_TRUE(Draw(0, nullptr, &warnings).isNull());
    EXPECT_EQ(warnings.size(), 1U);
}

TEST_F(DesignViewTest, CacheKeepsScaledPicturesUntilTheFileChanges) {
    const std::string file = Folder.Save("photo.png", Solid({800, 600}, Red), "PNG");
    model::TSlideImage& slide = AddSlide(file, TImageStyle::FitSize);
    TDesignPictureCache cache;
    const QImage first = Draw(0, &cache);
    EXPECT_EQ(cache.Count(), 1U);
    // 800 x 600 drawn at 477 x 358.
    EXPECT_EQ(cache.UsedBytes(), size_t(477) * 358 * 4);
    slide.TitleText = "New title";
    // A changed title changes the view but not the cache: the cache holds scaled pictures, not
    // whole views.
    EXPECT_NE(Draw(0, &cache), first);
    EXPECT_EQ(cache.Count(), 1U);
    slide.TitleText.clear();
    EXPECT_EQ(Draw(0, &cache), first);

    // Another drawn size is another entry.
    State.SlideShow.LeftMargin = 50;
    Draw(0, &cache);
    // A left margin of 50 makes a smaller area and so another drawn size, another entry.
    EXPECT_EQ(cache.Count(), 2U);
    State.SlideShow.LeftMargin = 1;

    // A changed file is read again.
    Folder.Save("photo.png", Solid({800, 601}, Blue), "PNG");
    EXPECT_EQ(Draw(0, &cache).pixel(240, 180), Blue);
    // The old entries stay alongside the new one until dropped, hence three.
    EXPECT_EQ(cache.Count(), 3U);
    cache.Clear();
    EXPECT_EQ(cache.Count(), 0U);
    EXPECT_EQ(cache.UsedBytes(), 0U);
}

TEST_F(DesignViewTest, CacheScalesItsDecodeAgainForANewSize) {
    // A JPEG of 1600 x 1200 fits the 478 x 358 area at 477 x 358: a half
    // (800 x 600) is decoded and kept.
    const std::string file =
        Folder.Write("photo.jpg", EncodeJPEG(Solid({1600, 1200}, Red), false, 90));
    model::TSlideImage& slide = AddSlide(file, TImageStyle::FitSize);
    TDesignPictureCache cache;
    Draw(0, &cache);
    EXPECT_EQ(cache.Count(), 2U);
    // Two entries: the 800 x 600 decode and the 477 x 358 picture scaled from it, each 4 bytes a
    // pixel.
    EXPECT_EQ(cache.UsedBytes(), size_t(800 * 600 + 477 * 358) * 4);

    // The same bytes no longer decode: only a decode of the file would notice.
    const auto modified = std::filesystem::last_write_time(file);
    // Same size and, after the next two lines, same modification time as the good file, so nothing
    // but a decode could tell it changed.
    Bytes garbage(std::filesystem::file_size(file), 0x55);
    WriteBytes(file, garbage);
    std::filesystem::last_write_time(file, modified);

    // Wider margins, a smaller picture: scaled from the decode.
    State.SlideShow.LeftMargin = State.SlideShow.RightMargin = 100;
    std::vector<TBuildWarning> warnings;
    QImage view = Draw(0, &cache, &warnings);
    EXPECT_TRUE(warnings.empty());
    const QRgb shown = view.pixel(240, 180);
    EXPECT_TRUE(qRed(shown) > 240 && qGreen(shown) < 16 && qBlue(shown) < 16) << std::hex << shown;
    EXPECT_EQ(cache.Count(), 3U);
    // Stretched larger than the decode holds: the file is read again, and fails.
    slide.ImageStyle = TImageStyle::Stretch;
    State.SlideShow.LeftMargin = State.SlideShow.RightMargin = 1;
    // Stretch to 478 x 998 needs more than the 800 x 600 decode holds, so the file is read again;
    // the garbage fails with one warning and the slide stays white.
    State.SlideShow.MovieHeight = 1000;
    view = Draw(0, &cache, &warnings);
    EXPECT_EQ(warnings.size(), 1U);
    EXPECT_EQ(view.pixel(240, 180), White);
}

TEST_F(DesignViewTest, CacheDropsTheLeastRecentlyUsed) {
    // Makes a size function that ignores its argument and always returns the given size, so each
    // call asks for exactly that entry.
    const auto entry = [](QSize size) { return [size](QSize) { return size; }; };
    const std::string a = Folder.Save("a.png", Solid({64, 64}, Red), "PNG");
    const std::string b = Folder.Save("b.png", Solid({64, 64}, Blue), "PNG");
    const std::string c = Folder.Save("c.png", Solid({64, 64}, Black), "PNG");
    const size_t one = 32 * 32 * 4;
    // Room for exactly two 32 x 32 entries at 4 bytes a pixel.
    TDesignPictureCache cache(2 * one);
    cache.Picture(a, entry({32, 32}));
    cache.Picture(b, entry({32, 32}));
    cache.Picture(a, entry({32, 32})); // a is the most recent now
    // Adding c over the limit drops b, the least recently used, since a was just read again.
    cache.Picture(c, entry({32, 32}));
    EXPECT_EQ(cache.Count(), 2U);
    EXPECT_EQ(cache.UsedBytes(), 2 * one);
    // b went: reading it again evicts a's partner, c.
    std::filesystem::remove(b);
    // b's file is gone, so reading it gives a null picture.
    EXPECT_TRUE(cache.Picture(b, entry({32, 32})).Image.isNull());
    EXPECT_EQ(cache.Picture(a, entry({32, 32})).Image.pixel(0, 0), Red);
    // Larger than the whole cache: served, not kept.
    EXPECT_FALSE(cache.Picture(a, entry({64, 64})).Image.isNull());
    EXPECT_EQ(cache.Count(), 2U);

    // Many threads at once.
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 20; ++i)
                EXPECT_FALSE(cache.Picture(t % 2 ? a : c, entry({16 + i % 5, 16})).Image.isNull());
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_LE(cache.UsedBytes(), 2 * one);
}

} // namespace
} // namespace generator
