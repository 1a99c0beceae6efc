// The design view against the movie: for a table of shows, the design view
// of a slide and our player's picture of the built movie at that slide's
// first hold frame must agree, outside the anti-aliased edges of the texts,
// where two rasterisers of the same outlines may differ.
#include "GuiApplication.h"
#include "ImageDiff.h"
#include "PictureFixtures.h"
#include "generator/BuildMovie.h"
#include "generator/DesignView.h"
#include "generator/PictureGeometry.h"
#include "player/PlayerMovie.h"
#include "player/Render.h"
#include "swf/Streams.h"

#include <QPainter>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace generator {
namespace {

using namespace picturefixtures;
using model::TImageStyle;
using model::TNavigatorAlign;
using model::TNavigatorButtons;
using model::TNavigatorStyle;
using model::TTextAlign;
using model::TTextLayout;

// The mean difference per channel the two may show.
constexpr double MaxMeanDifference = 3;

// The pictures every show draws from, made once in a folder of their own.
class TPictures {
public:
    // Each picture is written once into Folder and only its path is kept, so every show reads the
    // same files from disk the way a real show would.
    TPictures() {
        // Noise that a shift of one pixel cannot hide, shown at its own size.
        Noisy = Folder.Save("noisy.png", PhotoLike(300, 200, 3, 40), "PNG");
        // The photo is written as encoded JPEG bytes rather than saved as PNG, so the shows that
        // use it also go through a JPEG source on both sides.
        Photo = Folder.Write("photo.jpg", EncodeJPEG(PhotoLike(600, 400, 4, 2), false, 95));
        Tall = Folder.Save("tall.png", PhotoLike(200, 400, 5, 2), "PNG");
        Tile = Folder.Save("tile.png", PhotoLike(70, 50, 6, 0), "PNG");
        Back = Folder.Save("back.png", PhotoLike(160, 120, 7, 0), "PNG");
        // A frame with a clear middle, its border fading in.
        QImage frame(240, 180, QImage::Format_ARGB32);
        // Alpha falls by 12 for each pixel from the nearest border. A border pixel has edge 0 and
        // is opaque, edge 10 gives 135, edge 21 gives 3, and from edge 22 on the clamp gives 0,
        // leaving the middle clear.
        for (int y = 0; y < frame.height(); ++y)
            for (int x = 0; x < frame.width(); ++x) {
                const int edge = std::min({x, y, frame.width() - 1 - x, frame.height() - 1 - y});
                frame.setPixel(x, y, qRgba(120, 60, 20, std::max(0, 255 - edge * 12)));
            }
        Frame = Folder.Save("frame.png", frame, "PNG");
    }

    // Public so the show lambdas can pick a path; each holds what Folder returned for its file.
    std::string Noisy, Photo, Tall, Tile, Back, Frame;

private:
    // Owns the files the paths above point to, so the paths are only good while this object lives.
    TPictureFolder Folder;
};

// Name labels the case in printed parameters and, with hyphens made underscores, in the test name;
// Make fills a show state from the shared pictures.
struct TShowCase {
    const char* Name;
    std::function<void(model::TShowState&, const TPictures&)> Make;
};

// Every show selects its middle slide.
constexpr int Selected = 1;

// gtest calls this overload to print the parameter, so failures show the case name instead of raw
// bytes.
void PrintTo(const TShowCase& c, std::ostream* out) {
    *out << c.Name;
}

// Three slides (the middle one selected, so that every navigator button
// leads somewhere and none is dimmed in the movie) on a 480 x 360 stage.
model::TShowState ThreeSlides(const TPictures& pictures, TImageStyle style,
                              const std::string& picture) {
    model::TShowState state;
    for (int i = 0; i < 3; ++i) {
        model::TSlideImage& slide = state.NewSlide();
        // Only the middle slide, the selected one, carries the case's picture; both neighbours
        // show the photo.
        slide.ImageFile = i == 1 ? picture : pictures.Photo;
        slide.ImageStyle = style;
        // The same short timing on every slide: no transition effect, one transition frame and two
        // interval frames.
        slide.TransitionEffect = 0;
        slide.TransitionFrames = 1;
        slide.IntervalFrames = 2;
    }
    return state;
}

// Index 1 matches Selected; callers need at least two slides, which ThreeSlides always gives.
model::TSlideImage& Middle(model::TShowState& state) {
    return *state.Slides[1];
}

// Fixed strings, sizes, colours and alphas; only alignment and layout vary between cases, and the
// text margins keep whatever value the slide already has.
void Texts(model::TSlideImage& slide, TTextAlign titleAlign, TTextLayout titleLayout,
           TTextAlign footAlign, TTextLayout footLayout) {
    slide.TitleText = "Summer by the lake";
    slide.TitleFont.Size = 20;
    slide.TitleFont.Color = 0x20FFFF; // yellow
    slide.TitleAlign = titleAlign;
    slide.TitleLayout = titleLayout;
    // Both texts are translucent (80 and 50), so the comparison also covers how each side blends
    // text over the picture.
    slide.TitleAlpha = 80;
    slide.FootText = "Day 3, evening";
    slide.FootFont.Size = 12;
    slide.FootFont.Color = 0x602010;
    slide.FootAlign = footAlign;
    slide.FootLayout = footLayout;
    slide.FootAlpha = 50;
}

// Only style, buttons and alignment vary; size, alpha and colours are fixed, so the cases differ
// in placement and content of the navigator.
void Navigator(model::TShowState& state, TNavigatorStyle style, TNavigatorButtons buttons,
               TNavigatorAlign align) {
    auto& show = state.SlideShow;
    show.NavigatorStyle = style;
    show.NavigatorButtons = buttons;
    show.NavigatorAlign = align;
    show.NavWidth = 36;
    show.NavHeight = 28;
    show.NavAlpha = 70;
    show.NavBackColor = 0xE0F0F0;
    show.NavFont.Color = 0x803000;
}

// Each case changes the default three-slide show in one area: picture style, stage shape,
// background, frame, or navigator.
const TShowCase ShowCases[] = {
    {"fit-size-at-own-size",
     [](model::TShowState& s, const TPictures& p) {
         s = ThreeSlides(p, TImageStyle::FitSize, p.Noisy);
         Texts(Middle(s), TTextAlign::Center, TTextLayout::Top, TTextAlign::Right,
               TTextLayout::Bottom);
     }},
    {"enlarge-fit-with-line",
     [](model::TShowState& s, const TPictures& p) {
         s = ThreeSlides(p, TImageStyle::EnlargeFit, p.Tall);
         s.SlideShow.BorderStyle = model::TBorderStyle::Line;
         s.SlideShow.BorderColor = 0x0000C0;
         Texts(Middle(s), TTextAlign::Left, TTextLayout::Center, TTextAlign::Center,
               TTextLayout::Center);
     }},
    {"stretch-with-margins",
     [](model::TShowState& s, const TPictures& p) {
         s = ThreeSlides(p, TImageStyle::Stretch, p.Photo);
         s.SlideShow.LeftMargin = 30;
         s.SlideShow.TopMargin = 20;
         s.SlideShow.RightMargin = 10;
         s.SlideShow.BottomMargin = 40;
         s.SlideShow.BackColor = 0x304050;
         Texts(Middle(s), TTextAlign::Right, TTextLayout::Top, TTextAlign::Left,
               TTextLayout::Bottom);
     }},
    // Texts beyond the 1638 pixels a text record reaches on its own.
    {"wide-stage-right-texts",
     [](model::TShowState& s, const TPictures& p) {
         s = ThreeSlides(p, TImageStyle::EnlargeFit, p.Photo);
         s.SlideShow.MovieWidth = 1920;
         s.SlideShow.MovieHeight = 1080;
         Texts(Middle(s), TTextAlign::Right, TTextLayout::Top, TTextAlign::Right,
               TTextLayout::Bottom);
     }},
    {"portrait-stage-bottom-texts",
     [](model::TShowState& s, const TPictures& p) {
         s = ThreeSlides(p, TImageStyle::FitSize, p.Noisy);
         s.SlideShow.MovieWidth = 1080;
         s.SlideShow.MovieHeight = 1920;
         Texts(Middle(s), TTextAlign::Center, TTextLayout::Bottom, TTextAlign::Left,
               TTextLayout::Bottom);
         // A title margin other than the default checks that both sides move the bottom title by
         // the same amount.
         Middle(s).TitleTextMargin = 40;
     }},
    {"frame-over-tiled-background",
     [](model::TShowState& s, const TPictures& p) {
         s = ThreeSlides(p, TImageStyle::FitSize, p.Noisy);
         s.SlideShow.BackStyle = model::TBackStyle::ImageTiled;
         s.SlideShow.BackImageFile = p.Tile;
         s.SlideShow.BorderStyle = model::TBorderStyle::FrameImage;
         s.SlideShow.FrameImageFile = p.Frame;
         // Wide side margins leave stage outside the picture area, where the tiled background and
         // the frame image must agree.
         s.SlideShow.LeftMargin = s.SlideShow.RightMargin = 60;
     }},
    {"stretched-background",
     [](model::TShowState& s, const TPictures& p) {
         s = ThreeSlides(p, TImageStyle::FitSize, p.Noisy);
         s.SlideShow.BackStyle = model::TBackStyle::ImageStretched;
         s.SlideShow.BackImageFile = p.Back;
     }},
    {"navigator-all-bottom-center",
     [](model::TShowState& s, const TPictures& p) {
         s = ThreeSlides(p, TImageStyle::FitSize, p.Noisy);
         Navigator(s, TNavigatorStyle::All, TNavigatorButtons::AllButtons,
                   TNavigatorAlign::BottomCenter);
     }},
    {"navigator-numbers-left-center",
     [](model::TShowState& s, const TPictures& p) {
         s = ThreeSlides(p, TImageStyle::Stretch, p.Photo);
         Navigator(s, TNavigatorStyle::ButtonsAndNumbers, TNavigatorButtons::PlayPause,
                   TNavigatorAlign::LeftCenter);
         // Rounded navigator plates, whose curved edges both sides must draw alike.
         s.SlideShow.NavRound = 12;
     }},
    {"navigator-thumbnails-top-right",
     [](model::TShowState& s, const TPictures& p) {
         s = ThreeSlides(p, TImageStyle::FitSize, p.Noisy);
         Navigator(s, TNavigatorStyle::ThumbnailsOnly, TNavigatorButtons::PrevNext,
                   TNavigatorAlign::TopRight);
         // A navigator border of two pixels around the thumbnails.
         s.SlideShow.NavBorderWidth = 2;
     }},
};

// The pixels a comparison leaves out (opaque in the mask): the texts'
// anti-aliased edges, pixels their pictures cover only partly, one pixel
// wider each way; with textsOnly also all that lies outside the texts.
QImage LeftOut(const model::TShowState& state, int selected, bool textsOnly) {
    // The mask has the stage's size so it lines up pixel for pixel with both pictures.
    const model::TSlideShow& show = state.SlideShow;
    QImage mask(show.MovieWidth, show.MovieHeight, QImage::Format_ARGB32);
    mask.fill(textsOnly ? Qt::black : Qt::transparent);
    // The caller must pass a valid slide index.
    const model::TSlideImage& slide = *state.Slides[size_t(selected)];
    struct TText {
        QImage Png;
        QPoint At;
    };
    std::vector<TText> texts;
    auto add = [&](const std::string& text, const model::TFontValue& font, TTextAlign align,
                   TTextLayout layout, int32_t margin) {
        // An empty text has no picture and is skipped, so it leaves nothing out.
        QImage png = TextPng(text, font);
        if (png.isNull())
            return;
        // The same placement the generator computes; only its top-left corner is used, and the
        // picture's own size gives the extent.
        const swf::TWinRect rect = TextRect(show, align, layout, margin, text, font);
        texts.push_back({std::move(png), QPoint(rect.Left, rect.Top)});
    };
    add(slide.TitleText, slide.TitleFont, slide.TitleAlign, slide.TitleLayout,
        slide.TitleTextMargin);
    add(slide.FootText, slide.FootFont, slide.FootAlign, slide.FootLayout, slide.FootTextMargin);
    QPainter painter(&mask);
    // Source mode makes a fill with Qt::transparent replace the black instead of blending over it,
    // which painting nothing would leave unchanged.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    // With textsOnly everything starts left out; clearing each text's rectangle brings just the
    // texts back into the comparison.
    if (textsOnly)
        for (const TText& text : texts)
            painter.fillRect(QRect(text.At, text.Png.size()), Qt::transparent);
    for (const TText& text : texts)
        for (int y = 0; y < text.Png.height(); ++y)
            for (int x = 0; x < text.Png.width(); ++x) {
                const int alpha = qAlpha(text.Png.pixel(x, y));
                // Fully clear and fully inked pixels are compared; only partly covered ones are
                // left out.
                if (alpha != 0 && alpha != 255)
                    painter.fillRect(text.At.x() + x - 1, text.At.y() + y - 1, 3, 3, Qt::black);
            }
    return mask;
}

// The player's picture of the built movie at the slide's first hold frame
QImage MovieFrame(const model::TShowState& state, int selected) {
    TNoProgress progress;
    // One build thread; any build warning fails the test, and a build without a movie yields a
    // null image, which the test then rejects.
    TBuildResult built = BuildMovie(state, progress, {.Threads = 1});
    EXPECT_TRUE(built.Warnings.empty());
    if (!built.Movie)
        return {};
    swf::TMemoryStream out;
    // The movie goes through its saved bytes and our player's loader, so the comparison covers
    // what a player would read, not the in-memory model.
    built.Movie->SaveToStream(out);
    const auto movie = player::LoadMovie(out.Data);
    return player::RenderFrame(*movie, SlideFrameNumber(state, selected) - 1);
}

QImage DesignView(const model::TShowState& state, int selected) {
    TNoProgress progress;
    std::vector<TBuildWarning> warnings;
    // No cache, and the navigator previews are built fresh from the state just as the build sees
    // it.
    const QImage view =
        DrawDesignView(state, selected, NavigatorPreviewPass(state, progress), nullptr, &warnings);
    // Any warning while drawing fails the test, like a build warning in MovieFrame.
    EXPECT_TRUE(warnings.empty());
    return view;
}

class DesignAgreement : public ::testing::TestWithParam<TShowCase> {
protected:
    // The GUI application must exist before text pictures or painters are made; the pictures are
    // made once per test suite and shared by all its tests.
    static void SetUpTestSuite() {
        EnsureGuiApplication();
        Pictures = new TPictures;
    }
    static void TearDownTestSuite() {
        delete Pictures;
        Pictures = nullptr;
    }

    // Owned by the suite: created in SetUpTestSuite, deleted in TearDownTestSuite.
    static TPictures* Pictures;
};

TPictures* DesignAgreement::Pictures = nullptr;

TEST_P(DesignAgreement, DesignViewShowsTheMovieAtRest) {
    const TShowCase& c = GetParam();
    model::TShowState state;
    // A fresh default state that the case's lambda overwrites.
    c.Make(state, *Pictures);
    const QImage movie = MovieFrame(state, Selected);
    const QImage view = DesignView(state, Selected);
    ASSERT_FALSE(movie.isNull());
    // The mean difference needs both pictures the same size, so a size mismatch stops the test
    // here.
    ASSERT_EQ(view.size(), movie.size());
    // Over the whole stage, and over the texts alone, where a text laid out
    // a little differently would hide in the whole.
    const difftest::TMeanDifference stage =
        difftest::MeanDifference(view, movie, LeftOut(state, Selected, false));
    const difftest::TMeanDifference texts =
        difftest::MeanDifference(view, movie, LeftOut(state, Selected, true));
    // Both values go to the test report even when the test passes, so margins below the limit can
    // be followed.
    RecordProperty("MeanDifference", std::to_string(stage.Largest()));
    RecordProperty("TextMeanDifference", std::to_string(texts.Largest()));
    EXPECT_LE(stage.Largest(), MaxMeanDifference)
        << "red " << stage.Red << ", green " << stage.Green << ", blue " << stage.Blue;
    EXPECT_LE(texts.Largest(), MaxMeanDifference)
        << "texts: red " << texts.Red << ", green " << texts.Green << ", blue " << texts.Blue;
    // On failure both pictures are written to gtest's temporary folder under the case name for
    // inspection.
    if (stage.Largest() > MaxMeanDifference || texts.Largest() > MaxMeanDifference) {
        const std::string base = ::testing::TempDir() + "design-" + c.Name;
        view.save(QString::fromStdString(base + "-view.png"));
        movie.save(QString::fromStdString(base + "-movie.png"));
        ADD_FAILURE() << "pictures written to " << base << "-*.png";
    }
}

INSTANTIATE_TEST_SUITE_P(Shows, DesignAgreement, ::testing::ValuesIn(ShowCases),
                         [](const auto& info) {
                             std::string name = info.param.Name;
                             // gtest test names allow only letters, digits and underscores, so the
                             // hyphens in the case names are replaced.
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

// Checks the comparison itself: a one-pixel shift of the noisy picture at its own size must push
// the difference over the limit, or the agreement test could pass on misplaced pictures.
TEST_F(DesignAgreement, APictureOnePixelOffIsCaught) {
    model::TShowState state;
    // The state is mutated below, so the movie is built first, from the unshifted state.
    ShowCases[0].Make(state, *Pictures);
    const QImage movie = MovieFrame(state, Selected);
    // The picture area moves one pixel right; its size stays.
    ++state.SlideShow.LeftMargin;
    --state.SlideShow.RightMargin;
    const QImage shifted = DesignView(state, Selected);
    EXPECT_GT(difftest::MeanDifference(shifted, movie, LeftOut(state, Selected, false)).Largest(),
              MaxMeanDifference);
}

} // namespace
} // namespace generator
