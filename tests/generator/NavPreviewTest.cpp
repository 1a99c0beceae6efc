/*
 * Tests the navigator's preview pictures. BuildSlideNavPictures turns what DrawNavPng draws for a
 * slide into a normal and a highlighted item picture. NavigatorPreviewPass makes those pictures
 * for every slide, plus the button glyphs, and reports progress. The fixture sets a 40 x 30 item
 * with a light back colour and two JPEG photo slides (FitSize) in a picture folder. Every test
 * compares pixel by pixel with DrawNavPng's own output, reached through Drawn. The GUI application
 * must exist before any drawing, so the suite creates it once before its first test.
 */
#include "generator/NavPreview.h"

#include "GuiApplication.h"
#include "ImageDiff.h"
#include "PictureFixtures.h"
#include "RecordingProgress.h"
#include "generator/Navigator.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace generator {
namespace {

using namespace picturefixtures;
using model::TNavigatorStyle;
using K = TNavKind;

class NavPreviewTest : public ::testing::Test {
protected:
    // Decoding the photos and drawing the numbers' font need a GUI application, so it exists
    // before any test of the suite draws.
    static void SetUpTestSuite() { EnsureGuiApplication(); }

    void SetUp() override {
        auto& show = State.SlideShow;
        show.NavWidth = 40;
        show.NavHeight = 30;
        show.NavBackColor = 0xF0E0D0; // light enough for the highlight to reach 255
        show.NavFont.Color = 0x0000FF;
        // Two seeds give two different photos, so the pass test can tell the slides' pictures
        // apart.
        for (unsigned seed : {1U, 2U}) {
            model::TSlideImage& slide = State.NewSlide();
            slide.ImageFile = Folder.Write("photo" + std::to_string(seed) + ".jpg",
                                           EncodeJPEG(PhotoLike(640, 480, seed), false, 90));
            slide.ImageStyle = model::TImageStyle::FitSize;
        }
    }

    // The item picture of slide i as the navigator draws it for the movie.
    QImage Drawn(int i, K kind) const { return DrawNavPng(State, i, kind); }

    TPictureFolder Folder;
    model::TShowState State;
};

// The normal item must equal the drawing of exactly one kind and differ from the other two, so the
// style alone picks the kind. Styles that show no slide items (None, ButtonsOnly) still fall back
// to thumbnail and number.
TEST_F(NavPreviewTest, ItemKindFollowsTheStyle) {
    const std::pair<TNavigatorStyle, K> cases[] = {
        {TNavigatorStyle::None, K::ThumbnailAndNumber},
        {TNavigatorStyle::ButtonsOnly, K::ThumbnailAndNumber},
        {TNavigatorStyle::ThumbnailsOnly, K::Thumbnail},
        {TNavigatorStyle::NumbersOnly, K::Number},
        {TNavigatorStyle::ButtonsAndThumbnails, K::Thumbnail},
        {TNavigatorStyle::ButtonsAndNumbers, K::Number},
        {TNavigatorStyle::ThumbnailsAndNumbers, K::ThumbnailAndNumber},
        {TNavigatorStyle::All, K::ThumbnailAndNumber},
    };
    // At 100 percent the normal picture keeps the drawn alpha, so it can be compared for equality
    // with Drawn.
    State.SlideShow.NavAlpha = 100;
    for (const auto& [style, kind] : cases) {
        SCOPED_TRACE(int(style));
        State.SlideShow.NavigatorStyle = style;
        const TSlideNavPictures pictures = BuildSlideNavPictures(State, 1);
        EXPECT_EQ(pictures.NavItemNormal, Drawn(1, kind));
        for (const K other : {K::Number, K::Thumbnail, K::ThumbnailAndNumber})
            if (other != kind) {
                EXPECT_NE(pictures.NavItemNormal, Drawn(1, other)) << int(other);
            }
    }
}

TEST_F(NavPreviewTest, NormalIsAsTranslucentAsTheNavigatorAndHighlightBrighter) {
    State.SlideShow.NavigatorStyle = TNavigatorStyle::NumbersOnly;
    const QImage drawn = Drawn(0, K::Number);
    struct TCase {
        int NavAlpha;
        int AlphaAdd; // PercentToAlpha - 255
    };
    // The alpha add is PercentToAlpha(NavAlpha) - 255. At 100 percent it is 0. At 0 percent it is
    // -255, so every pixel turns transparent. At 50 percent PercentToAlpha gives 127, so the add
    // is -128 and a drawn alpha of 255 becomes 127.
    for (const TCase c : {TCase{100, 0}, TCase{0, -255}, TCase{50, 127 - 255}}) {
        SCOPED_TRACE(c.NavAlpha);
        State.SlideShow.NavAlpha = c.NavAlpha;
        const TSlideNavPictures pictures = BuildSlideNavPictures(State, 0);
        ASSERT_EQ(pictures.NavItemNormal.size(), drawn.size());
        ASSERT_EQ(pictures.NavItemHighlight.size(), drawn.size());
        for (int y = 0; y < drawn.height(); ++y) {
            for (int x = 0; x < drawn.width(); ++x) {
                const QRgb d = drawn.pixel(x, y);
                const QRgb normal = pictures.NavItemNormal.pixel(x, y);
                // The normal picture only lowers alpha, clamped at 0. Its colours are compared
                // only where some alpha is left, since a fully transparent pixel's colour is not
                // checked.
                ASSERT_EQ(qAlpha(normal), std::max(qAlpha(d) + c.AlphaAdd, 0)) << x << "," << y;
                if (qAlpha(normal) != 0) {
                    ASSERT_EQ(qRgb(qRed(normal), qGreen(normal), qBlue(normal)),
                              qRgb(qRed(d), qGreen(d), qBlue(d)));
                }
                const QRgb high = pictures.NavItemHighlight.pixel(x, y);
                // The highlight ignores NavAlpha: it keeps the drawn alpha and adds 64 to each
                // colour channel, clamped at 255, so a channel of 0xE0 (224) becomes 255.
                ASSERT_EQ(high, qRgba(std::min(qRed(d) + 64, 255), std::min(qGreen(d) + 64, 255),
                                      std::min(qBlue(d) + 64, 255), qAlpha(d)))
                    << x << "," << y;
            }
        }
    }
    // The back colour's red (0xD0) clamps at 255, its blue (0xF0) too.
    const QRgb plate = BuildSlideNavPictures(State, 0).NavItemHighlight.pixel(3, 3);
    EXPECT_EQ(qRed(plate), 255);
    EXPECT_EQ(qBlue(plate), 255);
}

TEST_F(NavPreviewTest, AGivenPictureIsShownInPlaceOfTheFile) {
    State.SlideShow.NavigatorStyle = TNavigatorStyle::ThumbnailsOnly;
    State.SlideShow.NavBorderWidth = 0;
    State.SlideShow.NavAlpha = 100;
    QImage blue(64, 48, QImage::Format_RGB32);
    blue.fill(qRgb(0, 0, 255));
    // With no border and full alpha the item shows only the picture. 64 x 48 has the item's 4:3
    // shape, so fitting fills all of 40 x 30, and the highlight brightens its blue.
    const QImage shown = BuildSlideNavPictures(State, 0, &blue).NavItemHighlight;
    // Fitted 40 x 30, brightened.
    EXPECT_EQ(shown.pixel(20, 15), qRgba(64, 64, 255, 255));
    // A picture that did not load leaves the plate: no file is read.
    TThumbnailPicture failed;
    failed.Exists = true;
    failed.Error = "Picture \"x\": damaged";
    std::vector<TBuildWarning> warnings;
    // The failed picture's Error text becomes the one warning, and the item equals the drawing for
    // an index with no slide, that is the bare plate.
    const QImage plate = BuildSlideNavPictures(State, 0, failed, &warnings).NavItemNormal;
    EXPECT_EQ(plate, Drawn(-1, K::Thumbnail));
    ASSERT_EQ(warnings.size(), 1U);
    EXPECT_EQ(warnings[0].Message, failed.Error);
}

// The pass draws each slide's pictures and each glyph and reports progress around them.
TEST_F(NavPreviewTest, PassDrawsEverySlideAndGlyphWithProgress) {
    State.SlideShow.NavigatorStyle = TNavigatorStyle::ThumbnailsAndNumbers;
    State.SlideShow.NavAlpha = 60;
    TRecordingProgress progress;
    const TNavPreviews previews = NavigatorPreviewPass(State, progress);
    // The progress range runs from 0 to the slide count, with one Position per slide. With no
    // slides the range is 0..0 and no Position is reported.
    EXPECT_EQ(progress.Calls, (std::vector<std::string>{"Show Create Thumbnails 0..2 at 0",
                                                        "Position 0", "Position 1", "Close"}));
    ASSERT_EQ(previews.Slides.size(), 2U);
    for (int glyph = 0; glyph < NavButtonKindCount; ++glyph) {
        QImage expected = Drawn(0, K(glyph));
        // Each glyph is the index-0 drawing of that kind made as translucent as the normal items,
        // by the same NavAlpha alpha add.
        AdjustPng(expected, 0, 0, 0, PercentToAlpha(60) - 255);
        EXPECT_EQ(previews.Glyphs[size_t(glyph)], expected) << glyph;
    }
    // The photos are decoded reduced, yet fitted as the movie fits them.
    for (int i = 0; i < 2; ++i) {
        const TSlideNavPictures full = BuildSlideNavPictures(State, i);
        const QImage& reduced = previews.Slides[size_t(i)].NavItemHighlight;
        ASSERT_EQ(reduced.size(), full.NavItemHighlight.size());
        for (int y = 0; y < reduced.height(); ++y)
            for (int x = 0; x < reduced.width(); ++x)
                ASSERT_EQ(qAlpha(reduced.pixel(x, y)), qAlpha(full.NavItemHighlight.pixel(x, y)));
        EXPECT_LT(difftest::MeanDifference(reduced, full.NavItemHighlight).Largest(), 4) << i;
        // The two seeds make different photos, so each slide's preview must come from its own
        // picture.
        EXPECT_NE(reduced, previews.Slides[size_t(1 - i)].NavItemHighlight);
    }
    // No slides: the glyphs alone.
    State.Slides.clear();
    TRecordingProgress empty;
    const TNavPreviews glyphsOnly = NavigatorPreviewPass(State, empty);
    EXPECT_TRUE(glyphsOnly.Slides.empty());
    EXPECT_FALSE(glyphsOnly.Glyphs[0].isNull());
    EXPECT_EQ(empty.Calls, (std::vector<std::string>{"Show Create Thumbnails 0..0 at 0", "Close"}));
}

} // namespace
} // namespace generator
