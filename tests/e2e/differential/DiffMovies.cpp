// Builds the movies of the differential test (Ruffle against our player)
// through the build driver: every transition effect half-way and at rest, the
// image styles with titles, foot texts and a border line, two navigators (one
// over a stretched background picture), and a frame picture with alpha over a
// tiled background. Beside each movie goes a plan for play.mjs with a
// screenshot of every frame to compare; the steps' extra keys "label" and
// "moving" are read by the comparison, not the harness.
#include "ShowFixtures.h"
#include "generator/TransitionEffects.h"
#include "swf/JsonWriter.h"

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace showfixtures;
using model::TImageStyle;

const fs::path OutDir = PARVANE_DIFF_MOVIES;

constexpr int32_t StageWidth = 240, StageHeight = 180, Fps = 12;

// Four colours, one per quadrant of a picture.
using TPalette = std::array<TColor, 4>;
const std::array<TPalette, 4> Palettes{{
    {Rgb(0xE0, 0x30, 0x30), Rgb(0x30, 0xB0, 0x30), Rgb(0x30, 0x50, 0xE0), Rgb(0xF0, 0xD0, 0x20)},
    {Rgb(0x20, 0xC0, 0xC0), Rgb(0xC0, 0x20, 0xC0), Rgb(0xF0, 0xF0, 0xF0), Rgb(0x40, 0x40, 0x40)},
    {Rgb(0xF0, 0x90, 0x10), Rgb(0x10, 0x60, 0x90), Rgb(0x90, 0xF0, 0x60), Rgb(0x60, 0x10, 0x30)},
    {Rgb(0x80, 0x80, 0xF0), Rgb(0xF0, 0x80, 0x80), Rgb(0x10, 0x10, 0x10), Rgb(0x80, 0xF0, 0x80)},
}};
const TColor MarkerColor = Rgb(0xFF, 0xFF, 0xFF);

// A PNG in four quadrants with a small square near the top-left corner, so
// that a picture drawn mirrored or turned the wrong way shows.
std::string Picture(const std::string& name, int width, int height, const TPalette& palette) {
    constexpr int MarkerDivisor = 8; // the square's side and inset, as a part of the smaller side
    const int marker = std::max(1, std::min(width, height) / MarkerDivisor);
    return WritePicture(OutDir / name, width, height, QImage::Format_RGB32, [&](int x, int y) {
        const size_t quadrant = size_t(x >= width / 2) + size_t(y >= height / 2) * 2;
        const bool inMarker = x >= marker && x < 2 * marker && y >= marker && y < 2 * marker;
        return ToQRgb(inMarker ? MarkerColor : palette[quadrant]);
    });
}

model::TShowState NewShow() {
    return showfixtures::NewShow(StageWidth, StageHeight, Fps);
}

// The frames to compare (counted from 1, as the harness counts them), each
// with what it shows; "moving" frames lie inside a transition, where the
// neighbouring frames look different.
class TShots {
public:
    void Add(int frame, const std::string& label, bool moving = false) {
        ASSERT_GE(frame, 1) << label;
        auto [it, added] = Shots.try_emplace(frame, TShot{label, moving});
        if (!added) {
            it->second.Label += "; " + label;
            it->second.Moving = it->second.Moving || moving;
        }
    }

    // The first hold frame of each slide, and its transition half-way.
    void AddSlides(const model::TShowState& state, const std::vector<std::string>& names) {
        for (size_t i = 0; i < names.size(); ++i) {
            const auto& slide = *state.Slides[i];
            const int hold = generator::SlideFrameNumber(state, int(i));
            Add(hold, names[i] + " at rest");
            if (slide.TransitionFrames > 1)
                Add(HalfWay(hold, slide.TransitionFrames), names[i] + " half-way",
                    slide.TransitionEffect != 0);
        }
    }

    // A transition of t frames fills the frames before the hold; its frame k
    // (from 0) moves the incoming picture by (t - 1 - k) / t of the way and
    // the outgoing one by (k - 1) / t, both a third at k = t / 2 for t = 6.
    static int HalfWay(int hold, int t) { return hold - t + t / 2; }

    void Write(const std::string& movie) const {
        ASSERT_FALSE(Shots.empty());
        const std::string stem = fs::path(movie).stem().string();
        swf::TJsonWriter out;
        out.BeginObject().Field("movie", movie).Field("width", StageWidth);
        out.Field("height", StageHeight);
        auto shot = [&](int frame, const TShot& s) {
            out.Field("screenshot", stem + "-f" + std::to_string(frame) + ".png");
            out.Field("label", s.Label).Field("moving", s.Moving);
        };
        auto first = Shots.begin();
        out.Field("waitFrames", first->first);
        shot(first->first, first->second);
        out.Key("steps").BeginArray();
        int at = first->first;
        for (auto it = std::next(first); it != Shots.end(); ++it) {
            out.BeginObject().Field("waitFrames", it->first - at);
            shot(it->first, it->second);
            out.EndObject();
            at = it->first;
        }
        out.EndArray().EndObject();
        WriteText(OutDir / (stem + ".json"), out.Take());
    }

private:
    struct TShot {
        std::string Label;
        bool Moving = false;
    };
    std::map<int, TShot> Shots;
};

// Long enough that the outgoing picture moves too (Push, Squeeze) half-way.
constexpr int TransitionFrames = 6;
// Frames each slide holds still; the first of them is compared at rest.
constexpr int HoldFrames = 2;

// Effects first to last of the table, each entering over the one before,
// with pictures of the stage's size filling it.
void TransitionsMovie(size_t first, size_t last, const std::string& name) {
    model::TShowState state = NewShow();
    auto& show = state.SlideShow;
    show.BackColor = Rgb(0x10, 0x10, 0x10);
    show.LeftMargin = show.TopMargin = show.RightMargin = show.BottomMargin = 0;
    std::vector<std::string> names;
    // The first slide enters with no effect: the others have a picture to
    // cover.
    AddSlide(state, {Picture(name + "-start.png", StageWidth, StageHeight, Palettes[0])});
    names.push_back("first picture");
    for (size_t row = first; row <= last; ++row) {
        const generator::TTransEffect& effect = generator::TransitionEffectTable[row];
        const std::string file = name + "-" + std::to_string(effect.Id) + ".png";
        AddSlide(state,
                 {Picture(file, StageWidth, StageHeight, Palettes[(row + 1) % Palettes.size()]),
                  TImageStyle::Stretch, effect.Id, TransitionFrames, HoldFrames});
        names.push_back(generator::EffectText(effect.Id));
    }
    Build(state, OutDir / (name + ".swf"));
    TShots shots;
    shots.AddSlides(state, names);
    shots.Write(name + ".swf");
}

TEST(DiffMovies, TransitionsFirstHalf) {
    TransitionsMovie(0, generator::TransitionEffectCount / 2, "transitions-a");
}

TEST(DiffMovies, TransitionsSecondHalf) {
    TransitionsMovie(generator::TransitionEffectCount / 2 + 1, generator::TransitionEffectCount - 1,
                     "transitions-b");
}

// Each image style on pictures smaller, larger, wider and taller than the
// area inside the margins; titles and foot texts in every alignment, half
// and fully opaque; a border line round the stage.
TEST(DiffMovies, ImageStylesAndTexts) {
    model::TShowState state = NewShow();
    auto& show = state.SlideShow;
    show.BackColor = Rgb(0xD8, 0xD0, 0xC0);
    show.BorderStyle = model::TBorderStyle::Line;
    show.BorderColor = Rgb(0x80, 0x10, 0x10);
    show.LeftMargin = 12;
    show.TopMargin = 30;
    show.RightMargin = 20;
    show.BottomMargin = 34;
    struct TStyled {
        std::string Label;
        TImageStyle Style;
        int Width, Height;
    };
    const std::vector<TStyled> styled = {
        {"fit, smaller", TImageStyle::FitSize, 60, 40},
        {"fit, wider", TImageStyle::FitSize, 400, 160},
        {"enlarge, taller", TImageStyle::EnlargeFit, 30, 60},
        {"stretch", TImageStyle::Stretch, 50, 50},
        {"enlarge, wider", TImageStyle::EnlargeFit, 90, 30},
    };
    constexpr int FadeId = 1, Transition = 4, Interval = 3;
    const std::array aligns = {model::TTextAlign::Left, model::TTextAlign::Center,
                               model::TTextAlign::Right};
    const std::array layouts = {model::TTextLayout::Top, model::TTextLayout::Center,
                                model::TTextLayout::Bottom};
    constexpr std::array<int, 2> Alphas = {50, 100};
    constexpr std::array<int, 3> Points = {12, 16, 20};
    std::vector<std::string> names;
    for (size_t i = 0; i < styled.size(); ++i) {
        const TStyled& s = styled[i];
        auto& slide = AddSlide(state, {Picture("style-" + std::to_string(i) + ".png", s.Width,
                                               s.Height, Palettes[i % Palettes.size()]),
                                       s.Style, FadeId, Transition, Interval});
        slide.TitleText = "Slide " + std::to_string(i + 1) + " Wg";
        slide.FootText = "foot: " + s.Label;
        slide.TitleFont.Size = Points[i % Points.size()];
        slide.FootFont.Size = Points[(i + 1) % Points.size()];
        slide.TitleFont.Color = Rgb(0xFF, 0xFF, 0xFF);
        slide.FootFont.Color = Rgb(0x10, 0x20, 0x80);
        slide.FootFont.Style = i % 2 ? model::FontStyleItalic : model::FontStyleBold;
        slide.TitleAlign = aligns[i % aligns.size()];
        slide.FootAlign = aligns[(i + 1) % aligns.size()];
        slide.TitleLayout = layouts[i % layouts.size()];
        slide.FootLayout = layouts[(i + 2) % layouts.size()];
        slide.TitleAlpha = Alphas[i % Alphas.size()];
        slide.FootAlpha = Alphas[(i + 1) % Alphas.size()];
        names.push_back(s.Label);
    }
    Build(state, OutDir / "styles.swf");
    TShots shots;
    shots.AddSlides(state, names);
    shots.Write("styles.swf");
}

struct TNavigatorCase {
    std::string Name;
    model::TNavigatorStyle Style;
    model::TNavigatorButtons Buttons;
    model::TNavigatorAlign Align;
    int Alpha, Round, BorderWidth, Side, Items;
    bool BackPicture;
};

// Six slides, so that the window of slide items moves on; the glyph
// buttons, thumbnails and numbers on plates over the background or a
// stretched background picture.
void NavigatorMovie(const TNavigatorCase& c) {
    // The background picture's; the slides take the others.
    constexpr size_t BackPalette = Palettes.size() - 1;
    model::TShowState state = NewShow();
    auto& show = state.SlideShow;
    show.BackColor = Rgb(0x28, 0x30, 0x48);
    show.NavigatorStyle = c.Style;
    show.NavigatorButtons = c.Buttons;
    show.NavigatorAlign = c.Align;
    show.NavAlpha = c.Alpha;
    show.NavRound = c.Round;
    show.NavBorderWidth = c.BorderWidth;
    show.NavBorderColor = Rgb(0xF0, 0xE0, 0x40);
    show.NavBackColor = Rgb(0xF8, 0xF8, 0xF0);
    show.NavFont.Color = Rgb(0x20, 0x20, 0x60);
    show.NavWidth = show.NavHeight = c.Side;
    show.NavThumbnails = c.Items;
    show.LeftMargin = show.TopMargin = show.RightMargin = show.BottomMargin = 30;
    if (c.BackPicture) {
        constexpr int BackWidth = 30, BackHeight = 20;
        show.BackStyle = model::TBackStyle::ImageStretched;
        show.BackImageFile =
            Picture(c.Name + "-back.png", BackWidth, BackHeight, Palettes[BackPalette]);
    }
    constexpr int Slides = 6, SlideFromRightId = 4, Transition = 4, Interval = 3;
    constexpr int PictureWidth = 64, PictureHeight = 48;
    std::vector<std::string> names;
    for (int i = 0; i < Slides; ++i) {
        AddSlide(state, {Picture(c.Name + "-" + std::to_string(i) + ".png", PictureWidth,
                                 PictureHeight, Palettes[size_t(i) % BackPalette]),
                         TImageStyle::FitSize, SlideFromRightId, Transition, Interval});
        names.push_back("slide " + std::to_string(i + 1));
    }
    Build(state, OutDir / (c.Name + ".swf"));
    TShots shots;
    shots.AddSlides(state, names);
    shots.Write(c.Name + ".swf");
}

TEST(DiffMovies, Navigators) {
    using enum model::TNavigatorStyle;
    using enum model::TNavigatorButtons;
    using enum model::TNavigatorAlign;
    // Every glyph, thumbnails with numbers, opaque square plates, in a row.
    NavigatorMovie({"navigator-all", All, AllButtons, BottomCenter, 100, 0, 1, 18, 3, true});
    // Numbers, half transparent round plates with a wide border, in a column.
    NavigatorMovie({"navigator-numbers", ButtonsAndNumbers, RewindFastforwardPlayPause, RightCenter,
                    50, 6, 2, 18, 3, false});
}

// A PNG frame as large as the stage: an opaque rim, inside it a band whose
// alpha rises from clear to opaque, and a clear middle.
std::string FramePicture(const std::string& name, TColor color) {
    constexpr int Rim = 12, Band = 24;
    return WritePicture(
        OutDir / name, StageWidth, StageHeight, QImage::Format_ARGB32, [&](int x, int y) {
            const int inset = std::min({x, y, StageWidth - 1 - x, StageHeight - 1 - y});
            int alpha = 0;
            if (inset < Rim)
                alpha = MaxByte;
            else if (inset < Rim + Band)
                alpha = MaxByte * (Rim + Band - inset) / (Band + 1);
            return ToQRgb(color, alpha);
        });
}

// A frame picture with alpha over a tiled background picture and slides
// that leave the background free round them.
TEST(DiffMovies, FramePictureOverTiledBackground) {
    model::TShowState state = NewShow();
    auto& show = state.SlideShow;
    constexpr int Tile = 40;
    show.BackStyle = model::TBackStyle::ImageTiled;
    show.BackImageFile = Picture("frame-tile.png", Tile, Tile, Palettes[2]);
    show.BorderStyle = model::TBorderStyle::FrameImage;
    show.FrameImageFile = FramePicture("frame.png", Rgb(0x50, 0x18, 0x80));
    constexpr int ExpandCenterId = 36, FadeId = 1, Transition = 6, Interval = 3;
    constexpr int WideWidth = 100, WideHeight = 60, TallWidth = 60, TallHeight = 90;
    AddSlide(state, {Picture("frame-0.png", WideWidth, WideHeight, Palettes[0]),
                     TImageStyle::FitSize, 0, 1, Interval});
    AddSlide(state, {Picture("frame-1.png", TallWidth, TallHeight, Palettes[1]),
                     TImageStyle::EnlargeFit, ExpandCenterId, Transition, Interval});
    AddSlide(state, {"", TImageStyle::Stretch, FadeId, Transition, Interval});
    Build(state, OutDir / "frame.swf");
    TShots shots;
    shots.AddSlides(state, {"wide picture", "tall picture", "no picture"});
    shots.Write("frame.swf");
}

} // namespace
