// Builds small whole shows through the build driver and writes the pixel
// checks the end-to-end tests run on them in Ruffle: the stage layers and
// image styles at rest (stage.swf), transitions mid-way (transitions.swf), the
// navigator and a slide link (navigator.swf), a stretched background
// picture (backpicture.swf), background music (music.swf) and a show made
// by a script of parvane-cli commands (scripted.swf). Every expected place
// comes from the generator's own geometry, every colour from the show's
// values.
#include "ShowFixtures.h"
#include "TextCoverage.h"
#include "flash/FontService.h"
#include "generator/Navigator.h"
#include "generator/PictureGeometry.h"
#include "project/ProjectFile.h"
#include "swf/JsonWriter.h"

#include <QProcess>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>

namespace {

using namespace showfixtures;
using namespace textcoverage;

const fs::path OutDir = PARVANE_E2E_SHOWS;

constexpr int32_t StageWidth = 240, StageHeight = 180, Fps = 12;
// Ruffle's anti-aliasing and colour conversion stay within this.
constexpr int Tol = 8;
// Checks this far inside or outside a rectangle's edge stay clear of its
// anti-aliased boundary.
constexpr int Inset = 3;
constexpr int HalfAlpha = 128;
// Text checks keep this far apart (in x plus y).
constexpr int MinDistance = 8;

constexpr uint32_t Red(TColor c) {
    return c & 0xFF;
}
constexpr uint32_t Green(TColor c) {
    return c >> 8 & 0xFF;
}
constexpr uint32_t Blue(TColor c) {
    return c >> 16 & 0xFF;
}

std::string Hex(TColor c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", Red(c), Green(c), Blue(c));
    return text;
}

// Source over destination at alpha / 255, per channel.
TColor Blend(TColor source, TColor destination, int alpha) {
    auto mix = [&](uint32_t s, uint32_t d) {
        return uint32_t(std::lround((double(s) * alpha + double(d) * (MaxByte - alpha)) / MaxByte));
    };
    return Rgb(mix(Red(source), Red(destination)), mix(Green(source), Green(destination)),
               mix(Blue(source), Blue(destination)));
}

TColor AddToChannels(TColor c, int delta) {
    auto add = [&](uint32_t v) { return uint32_t(std::clamp(int(v) + delta, 0, MaxByte)); };
    return Rgb(add(Red(c)), add(Green(c)), add(Blue(c)));
}

int ChannelDistance(TColor a, TColor b) {
    auto d = [](uint32_t x, uint32_t y) { return std::abs(int(x) - int(y)); };
    return std::max({d(Red(a), Red(b)), d(Green(a), Green(b)), d(Blue(a), Blue(b))});
}

struct TCheck {
    int X, Y;
    TColor Color;
    int Tol;
    std::string Label;
};

// Checks by frame, and clicks made at a frame before its checks.
struct TPlan {
    std::map<int, std::vector<TCheck>> Checks;
    std::map<int, std::pair<int, int>> Clicks;
    std::string Extra;

    void Add(int frame, int x, int y, TColor color, const std::string& label, int tol = Tol) {
        Checks[frame].push_back({x, y, color, tol, label});
    }

    // Colour well inside the rectangle, the background just outside it.
    void Rect(int frame, const swf::TWinRect& r, TColor inside, TColor outside,
              const std::string& label) {
        const int cx = (r.Left + r.Right) / 2, cy = (r.Top + r.Bottom) / 2;
        Add(frame, cx, cy, inside, label + " centre");
        Add(frame, r.Left + Inset, r.Top + Inset, inside, label + " top-left");
        Add(frame, r.Right - Inset, r.Bottom - Inset, inside, label + " bottom-right");
        if (r.Left - Inset > 1)
            Add(frame, r.Left - Inset, cy, outside, label + " left of it");
        if (r.Right + Inset < StageWidth - 2)
            Add(frame, r.Right + Inset, cy, outside, label + " right of it");
        if (r.Top - Inset > 1)
            Add(frame, cx, r.Top - Inset, outside, label + " above it");
        if (r.Bottom + Inset < StageHeight - 2)
            Add(frame, cx, r.Bottom + Inset, outside, label + " below it");
    }

    std::string Json(const std::string& movie) const {
        swf::TJsonWriter out;
        out.BeginObject().Field("movie", movie).Field("width", StageWidth);
        out.Field("height", StageHeight);
        std::vector<int> frames;
        for (const auto& [frame, checks] : Checks)
            frames.push_back(frame);
        for (const auto& [frame, click] : Clicks)
            frames.push_back(frame);
        std::sort(frames.begin(), frames.end());
        frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
        auto writeChecks = [&](int frame) {
            out.Key("checks").BeginArray();
            if (auto it = Checks.find(frame); it != Checks.end())
                for (const TCheck& c : it->second) {
                    out.BeginObject().Field("x", c.X).Field("y", c.Y).Field("rgb", Hex(c.Color));
                    out.Field("tol", c.Tol).Field("label", c.Label).EndObject();
                }
            out.EndArray();
        };
        out.Field("waitFrames", frames.front());
        writeChecks(frames.front());
        out.Key("steps").BeginArray();
        int at = frames.front();
        for (size_t i = 1; i < frames.size(); ++i) {
            out.BeginObject();
            if (auto it = Clicks.find(frames[i]); it != Clicks.end())
                out.Key("click")
                    .BeginArray()
                    .Value(it->second.first)
                    .Value(it->second.second)
                    .EndArray();
            out.Field("waitFrames", frames[i] - at);
            writeChecks(frames[i]);
            out.EndObject();
            at = frames[i];
        }
        out.EndArray();
        return out.Take() + Extra + "}";
    }
};

// A picture file in one colour, or in two halves side by side.
std::string Picture(const std::string& name, int width, int height, TColor left,
                    std::optional<TColor> right = {}) {
    return WritePicture(OutDir / name, width, height, QImage::Format_RGB32, [&](int x, int) {
        return ToQRgb(right && x >= width / 2 ? *right : left);
    });
}

model::TShowState NewShow() {
    return showfixtures::NewShow(StageWidth, StageHeight, Fps);
}

swf::TWinRect RestingRect(const model::TShowState& state, size_t index, int width, int height) {
    return generator::PictureRect(state.SlideShow, state.Slides[index]->ImageStyle,
                                  generator::TPictureSize{width, height}, 0, 0);
}

// Points the font service draws as full ink (and between strokes as none)
// for a text laid into its TextRect, in stage coordinates.
void TextChecks(TPlan& plan, int frame, const model::TShowState& state,
                const model::TSlideImage& slide, bool title, TColor paper) {
    const std::string& text = title ? slide.TitleText : slide.FootText;
    const model::TFontValue& font = title ? slide.TitleFont : slide.FootFont;
    const swf::TWinRect rect =
        generator::TextRect(state.SlideShow, title ? slide.TitleAlign : slide.FootAlign,
                            title ? slide.TitleLayout : slide.FootLayout,
                            title ? slide.TitleTextMargin : slide.FootTextMargin, text, font);
    const std::string label = title ? "title" : "foot";
    const flash::TFontRequest request{font.Name, (font.Style & model::FontStyleBold) != 0,
                                      (font.Style & model::FontStyleItalic) != 0};
    const int pixelHeight = flash::TFontService::PixelHeightForPoints(font.Size);
    auto& service = flash::TFontService::Shared();
    const std::u32string text32(text.begin(), text.end()); // ASCII texts only
    const flash::TTextPicture picture = service.DrawCoverage(request, pixelHeight, text32);
    constexpr int Wanted = 3, FullInk = 255;
    std::vector<std::pair<int, int>> inks, papers;
    auto farFrom = [](const std::vector<std::pair<int, int>>& points, int x, int y) {
        return std::none_of(points.begin(), points.end(), [&](auto p) {
            return std::abs(p.first - x) + std::abs(p.second - y) < MinDistance;
        });
    };
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x) {
            if (int(inks.size()) < Wanted && farFrom(inks, x, y) &&
                CoverageAllAround(picture, x, y, 1, FullInk))
                inks.emplace_back(x, y);
            else if (int(papers.size()) < Wanted && farFrom(papers, x, y) &&
                     CoverageAllAround(picture, x, y, 2, 0) &&
                     CoverageAt(picture, x - Inset - 1, y) > 0 &&
                     CoverageAt(picture, x + Inset + 1, y) > 0)
                papers.emplace_back(x, y);
        }
    ASSERT_EQ(int(inks.size()), Wanted) << label;
    EXPECT_FALSE(papers.empty()) << label;
    // The glyphs hang from the rectangle's top by the font's ascent, as the
    // coverage picture does; anti-aliasing between two layouts of the same
    // outlines allows a wide tolerance.
    constexpr int TextTol = 64;
    for (auto [x, y] : inks)
        plan.Add(frame, rect.Left + x, rect.Top + y, font.Color, label + " ink", TextTol);
    for (auto [x, y] : papers)
        plan.Add(frame, rect.Left + x, rect.Top + y, paper, label + " between strokes", TextTol);
    EXPECT_LE(rect.Right, StageWidth) << label;
    EXPECT_LE(rect.Bottom, StageHeight) << label;
}

// Background colour, the border line and the three image styles, each at
// rest on its first hold frame, and the title and foot texts.
TEST(ShowMovies, StageAndImageStylesAtRest) {
    model::TShowState state = NewShow();
    auto& show = state.SlideShow;
    show.BackColor = Rgb(0x20, 0x40, 0xC0);
    show.BorderStyle = model::TBorderStyle::Line;
    show.BorderColor = Rgb(0xFF, 0xE0, 0x00);
    show.LeftMargin = show.TopMargin = show.RightMargin = show.BottomMargin = 10;

    struct TStyled {
        model::TImageStyle Style;
        int Width, Height;
        TColor Color;
        const char* Label;
    };
    const std::vector<TStyled> styled = {
        {model::TImageStyle::FitSize, 60, 40, Rgb(0xE0, 0x10, 0x10), "FitSize"},
        {model::TImageStyle::EnlargeFit, 40, 60, Rgb(0x10, 0xD0, 0x10), "EnlargeFit"},
        {model::TImageStyle::Stretch, 30, 30, Rgb(0xF0, 0xF0, 0xF0), "Stretch"},
        {model::TImageStyle::FitSize, 400, 100, Rgb(0x80, 0x00, 0x80), "FitSize, too wide"},
    };
    constexpr int Transition = 1, Interval = 4;
    for (const TStyled& s : styled)
        AddSlide(state,
                 {Picture(std::string("stage-") + std::to_string(&s - styled.data()) + ".png",
                          s.Width, s.Height, s.Color),
                  s.Style, 0, Transition, Interval});
    auto& first = *state.Slides[0];
    first.TitleText = "Harbour";
    first.FootText = "Mole";
    constexpr int TextPoints = 20; // large enough for whole-ink pixels
    first.TitleFont.Size = first.FootFont.Size = TextPoints;
    first.TitleFont.Color = Rgb(0xFF, 0xFF, 0xFF);
    first.FootFont.Color = Rgb(0x00, 0x00, 0x00);
    first.TitleAlpha = first.FootAlpha = 100;
    Build(state, OutDir / "stage.swf");

    TPlan plan;
    for (size_t i = 0; i < styled.size(); ++i) {
        // The second hold frame: the removal pending from the transition has landed.
        const int frame = generator::SlideFrameNumber(state, int(i)) + 1;
        const swf::TWinRect rect = RestingRect(state, i, styled[i].Width, styled[i].Height);
        plan.Rect(frame, rect, styled[i].Color, show.BackColor, styled[i].Label);
    }
    const int firstHold = generator::SlideFrameNumber(state, 0) + 1;
    // The 1-pixel line is centred on the stage's left and top edges: half of
    // it covers the edge pixel, half lies off the stage.
    const TColor halfBorder = Blend(show.BorderColor, show.BackColor, HalfAlpha);
    plan.Add(firstHold, 0, StageHeight / 2, halfBorder, "border, left edge", Tol * 2);
    plan.Add(firstHold, StageWidth / 2, 0, halfBorder, "border, top edge", Tol * 2);
    plan.Add(firstHold, Inset, StageHeight / 2, show.BackColor, "inside the border");
    TextChecks(plan, firstHold, state, first, true, show.BackColor);
    TextChecks(plan, firstHold, state, first, false, show.BackColor);
    WriteText(OutDir / "stage.json", plan.Json("stage.swf"));
}

// A fade half-way, a slide-in under way and a rotation about the centre.
TEST(ShowMovies, TransitionsMidWay) {
    model::TShowState state = NewShow();
    auto& show = state.SlideShow;
    show.BackColor = Rgb(0, 0, 0);
    show.LeftMargin = show.TopMargin = show.RightMargin = show.BottomMargin = 0;
    constexpr int Hold = 3, FadeFrames = 8, SlideFrames = 4, TurnFrames = 4;
    constexpr int FadeId = 1, SlideFromLeftId = 2, RotateCenterId = 45;
    const TColor red = Rgb(0xF0, 0, 0), green = Rgb(0, 0xC0, 0), blue = Rgb(0, 0, 0xF0),
                 yellow = Rgb(0xF0, 0xF0, 0);
    constexpr int Full = 8, WideW = 100, WideH = 40;
    AddSlide(state,
             {Picture("trans-red.png", Full, Full, red), model::TImageStyle::Stretch, 0, 1, Hold});
    AddSlide(state, {Picture("trans-green.png", Full, Full, green), model::TImageStyle::Stretch,
                     FadeId, FadeFrames, Hold});
    AddSlide(state, {Picture("trans-blue.png", Full, Full, blue), model::TImageStyle::Stretch,
                     SlideFromLeftId, SlideFrames, Hold});
    AddSlide(state, {Picture("trans-yellow.png", WideW, WideH, yellow), model::TImageStyle::FitSize,
                     RotateCenterId, TurnFrames, Hold});
    Build(state, OutDir / "transitions.swf");

    TPlan plan;
    const int cx = StageWidth / 2, cy = StageHeight / 2;
    // Fade, frame k of T: each picture's alpha is lowered by q = (T-1-k) * 255 / T
    // (incoming) and (k-1) * 255 / T (outgoing), truncated.
    const int fadeStart = generator::SlideFrameNumber(state, 1) - FadeFrames;
    const int k = FadeFrames / 2;
    auto fadedAt = [&](int step) {
        const int inAlpha = MaxByte - (FadeFrames - 1 - step) * MaxByte / FadeFrames;
        const int outAlpha = MaxByte - (step - 1) * MaxByte / FadeFrames;
        return Blend(green, Blend(red, show.BackColor, outAlpha), inAlpha);
    };
    const TColor faded = fadedAt(k);
    // Tight enough to tell the neighbouring frames apart.
    const int fadeTol = std::max(Tol, std::min(ChannelDistance(faded, fadedAt(k - 1)),
                                               ChannelDistance(faded, fadedAt(k + 1))) /
                                          2);
    plan.Add(fadeStart + k, cx, cy, faded, "fade half-way", fadeTol);
    plan.Add(generator::SlideFrameNumber(state, 1), cx, cy, green, "fade done");

    // Slide from left, frame 1 of 4: moved by q = 2 * -W / 4.
    const int slideStart = generator::SlideFrameNumber(state, 2) - SlideFrames;
    const int offset = (SlideFrames - 1 - 1) * -StageWidth / SlideFrames;
    const swf::TWinRect full = RestingRect(state, 2, Full, Full);
    const int arrived = full.Right + offset; // the incoming picture's right edge
    plan.Add(slideStart + 1, arrived - Inset * 2, cy, blue, "slid-in part");
    plan.Add(slideStart + 1, arrived + Inset * 2, cy, green, "not reached yet");

    // Rotate about the centre, frame 1 of 4: turned by 2 * -180 / 4 = -90, so the
    // wide picture stands upright and covers what it leaves free at rest.
    const int turnStart = generator::SlideFrameNumber(state, 3) - TurnFrames;
    const swf::TWinRect wide = RestingRect(state, 3, WideW, WideH);
    const int halfHeight = (wide.Right - wide.Left) / 2;
    EXPECT_LT(cy - halfHeight + Inset * 2, wide.Top);
    plan.Add(turnStart + 1, cx, cy - halfHeight + Inset * 2, yellow, "turned picture, top end");
    plan.Add(turnStart + 1, wide.Left + Inset, cy, blue, "where it lies at rest, not yet");
    // The outgoing picture is gone on the second hold frame.
    plan.Add(generator::SlideFrameNumber(state, 3) + 1, cx, cy - halfHeight + Inset * 2,
             show.BackColor, "at rest, beyond it");
    plan.Add(generator::SlideFrameNumber(state, 3) + 1, wide.Left + Inset, cy, yellow, "at rest");
    WriteText(OutDir / "transitions.json", plan.Json("transitions.swf"));
}

// The navigator of three slides with previous and next buttons and thumbnails:
// the current item highlighted, the disabled button dimmed, clicks that jump,
// and a slide whose picture opens its link.
TEST(ShowMovies, NavigatorAndLink) {
    model::TShowState state = NewShow();
    auto& show = state.SlideShow;
    show.AutoPlay = false;
    show.BackColor = Rgb(0x30, 0x30, 0x30);
    show.LeftMargin = show.TopMargin = show.RightMargin = 10;
    show.BottomMargin = 40; // the navigator lies on the bare background
    show.NavigatorStyle = model::TNavigatorStyle::ButtonsAndThumbnails;
    show.NavigatorButtons = model::TNavigatorButtons::PrevNext;
    show.NavigatorAlign = model::TNavigatorAlign::BottomRight;
    show.NavAlpha = 100;
    const std::vector<TColor> colors = {Rgb(0xC0, 0x20, 0x20), Rgb(0x20, 0xA0, 0x20),
                                        Rgb(0x20, 0x20, 0xC0)};
    constexpr int Side = 16, Transition = 2, Interval = 3;
    for (size_t i = 0; i < colors.size(); ++i)
        AddSlide(state, {Picture("nav-" + std::to_string(i) + ".png", Side, Side, colors[i]),
                         model::TImageStyle::Stretch, 0, Transition, Interval});
    state.Slides[2]->LinkURL = "next.html";
    state.Slides[2]->LinkTarget = "_blank";
    Build(state, OutDir / "navigator.swf");

    // Items: previous, the three thumbnails, next.
    const int n = int(generator::NavigatorItems(show, int(colors.size()), 0).size());
    ASSERT_EQ(n, 5);
    constexpr int Previous = 0, FirstThumb = 1, Next = 4;
    auto centre = [&](int p) {
        const swf::TWinRect r = generator::NavItemRect(show, n, p);
        return std::pair{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
    };
    constexpr int HighlightAdd = 64, DisabledAlpha = MaxByte - 200;
    const swf::TWinRect picture = RestingRect(state, 0, Side, Side);
    const int px = (picture.Left + picture.Right) / 2, py = (picture.Top + picture.Bottom) / 2;

    TPlan plan;
    auto slideChecks = [&](int frame, int cur) {
        plan.Add(frame, px, py, colors[size_t(cur)], "picture of slide " + std::to_string(cur));
        for (int s = 0; s < int(colors.size()); ++s) {
            auto [x, y] = centre(FirstThumb + s);
            const TColor thumb =
                s == cur ? AddToChannels(colors[size_t(s)], HighlightAdd) : colors[size_t(s)];
            plan.Add(frame, x, y, thumb,
                     "thumbnail " + std::to_string(s) + (s == cur ? ", highlighted" : ""));
        }
    };
    // Left of the glyph, inside the plate's border: the plate dimmed while
    // the button leads nowhere, opaque (NavAlpha 100) while it is clickable.
    const TColor dimmed = Blend(show.NavBackColor, show.BackColor, DisabledAlpha);
    auto plate = [&](int frame, int p, TColor color, const std::string& label) {
        const swf::TWinRect r = generator::NavItemRect(show, n, p);
        plan.Add(frame, r.Left + Inset, (r.Top + r.Bottom) / 2, color, label, Tol * 2);
    };
    const int first = generator::SlideFrameNumber(state, 0) + 1;
    slideChecks(first, 0);
    plate(first, Previous, dimmed, "previous on the first slide, dimmed");
    plate(first, Next, show.NavBackColor, "next on the first slide");
    // AutoPlay off: each click jumps to the slide's first hold frame and stops.
    const int afterNext = first + 2;
    plan.Clicks[afterNext] = centre(Next);
    slideChecks(afterNext, 1);
    const int afterThumb = afterNext + 2;
    plan.Clicks[afterThumb] = centre(FirstThumb + 2);
    slideChecks(afterThumb, 2);
    plate(afterThumb, Previous, show.NavBackColor, "previous on the last slide");
    plate(afterThumb, Next, dimmed, "next on the last slide, dimmed");
    plan.Clicks[afterThumb + 2] = {px, py};
    plan.Extra = R"(,"expectNavigations":[{"url":"next.html","target":"_blank"}])";
    WriteText(OutDir / "navigator.json", plan.Json("navigator.swf"));
}

// A background picture stretched over the whole stage behind a slide without
// a picture.
TEST(ShowMovies, StretchedBackgroundPicture) {
    model::TShowState state = NewShow();
    auto& show = state.SlideShow;
    const TColor left = Rgb(0x00, 0xE0, 0xE0), right = Rgb(0xE0, 0x00, 0xE0);
    show.BackStyle = model::TBackStyle::ImageStretched;
    constexpr int BackWidth = 20, BackHeight = 10, Interval = 2;
    show.BackImageFile = Picture("back.png", BackWidth, BackHeight, left, right);
    AddSlide(state, {"", model::TImageStyle::Stretch, 0, 1, Interval});
    Build(state, OutDir / "backpicture.swf");

    TPlan plan;
    const int frame = generator::SlideFrameNumber(state, 0);
    // Each half of the picture widens to half the stage and keeps its height.
    plan.Add(frame, StageWidth / 4, StageHeight / 2, left, "left half");
    plan.Add(frame, StageWidth * 3 / 4, StageHeight / 2, right, "right half");
    plan.Add(frame, Inset, StageHeight - Inset, left, "bottom-left corner");
    plan.Add(frame, StageWidth - Inset, Inset, right, "top-right corner");
    WriteText(OutDir / "backpicture.json", plan.Json("backpicture.swf"));
}

// A background picture tiled over the stage, under a frame picture whose
// transparent middle shows it.
TEST(ShowMovies, TiledBackgroundUnderAFramePicture) {
    model::TShowState state = NewShow();
    auto& show = state.SlideShow;
    const TColor left = Rgb(0x20, 0xA0, 0x20), right = Rgb(0xF0, 0xC0, 0x10);
    const TColor frameColor = Rgb(0x60, 0x20, 0x90);
    constexpr int Tile = 50, Rim = 16, Interval = 2;
    show.BackStyle = model::TBackStyle::ImageTiled;
    show.BackImageFile = Picture("tile.png", Tile, Tile, left, right);

    // Opaque rim, clear middle, as a PNG with its own alpha.
    show.BorderStyle = model::TBorderStyle::FrameImage;
    show.FrameImageFile = WritePicture(
        OutDir / "frame.png", StageWidth, StageHeight, QImage::Format_ARGB32, [&](int x, int y) {
            const bool rim = x < Rim || y < Rim || x >= StageWidth - Rim || y >= StageHeight - Rim;
            return rim ? ToQRgb(frameColor) : qRgba(0, 0, 0, 0);
        });
    AddSlide(state, {"", model::TImageStyle::Stretch, 0, 1, Interval});
    Build(state, OutDir / "tiled.swf");

    TPlan plan;
    const int at = generator::SlideFrameNumber(state, 0);
    auto tileColor = [&](int x) { return x % Tile < Tile / 2 ? left : right; };
    for (auto [x, y] : {std::pair{30, 40}, {45, 60}, {80, 100}, {130, 70}, {170, 140}, {205, 90}})
        plan.Add(at, x, y, tileColor(x), "tile at " + std::to_string(x));
    plan.Add(at, Rim / 2, StageHeight / 2, frameColor, "frame rim, left");
    plan.Add(at, StageWidth / 2, Rim / 2, frameColor, "frame rim, top");
    plan.Add(at, StageWidth - Rim / 2, StageHeight / 2, frameColor, "frame rim, right");
    WriteText(OutDir / "tiled.json", plan.Json("tiled.swf"));
}

// A second of a 440 Hz tone as a mono 16-bit WAV file.
std::string ToneWav(const std::string& name) {
    constexpr uint32_t Rate = 22050, Hz = 440, Amplitude = 8000, HeaderSize = 44, FmtSize = 16;
    constexpr uint16_t Pcm = 1, Channels = 1, Bits = 16, BlockAlign = 2;
    std::string wav;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav.push_back(char(v >> (8 * i) & 0xFF));
    };
    const uint32_t dataSize = Rate * BlockAlign;
    wav += "RIFF";
    put(HeaderSize - 8 + dataSize, 4);
    wav += "WAVEfmt ";
    put(FmtSize, 4);
    put(Pcm, 2);
    put(Channels, 2);
    put(Rate, 4);
    put(Rate * BlockAlign, 4);
    put(BlockAlign, 2);
    put(Bits, 2);
    wav += "data";
    put(dataSize, 4);
    for (uint32_t i = 0; i < Rate; ++i)
        put(uint16_t(int16_t(Amplitude * std::sin(2 * M_PI * Hz * double(i) / Rate))), 2);
    const fs::path path = OutDir / name;
    std::ofstream(path, std::ios::binary) << wav;
    return path.string();
}

// A show with looping background music keeps to its frame count: each slide
// shows on its own hold frames.
TEST(ShowMovies, BackgroundMusicKeepsTheFrames) {
    model::TShowState state = NewShow();
    auto& show = state.SlideShow;
    show.BackSound = true;
    show.BackSoundLoop = true;
    fs::create_directories(OutDir);
    show.BackSoundFile = ToneWav("music.wav");
    const std::vector<TColor> colors = {Rgb(0xD0, 0x30, 0x30), Rgb(0x30, 0xD0, 0x30),
                                        Rgb(0x30, 0x30, 0xD0)};
    constexpr int Side = 8, Interval = 6;
    for (size_t i = 0; i < colors.size(); ++i)
        AddSlide(state, {Picture("music-" + std::to_string(i) + ".png", Side, Side, colors[i]),
                         model::TImageStyle::Stretch, 0, 1, Interval});
    Build(state, OutDir / "music.swf");

    TPlan plan;
    const int cx = StageWidth / 2, cy = StageHeight / 2;
    for (size_t i = 0; i < colors.size(); ++i) {
        const int hold = generator::SlideFrameNumber(state, int(i));
        plan.Add(hold + 1, cx, cy, colors[i], "slide " + std::to_string(i) + ", held");
        plan.Add(hold + Interval - 1, cx, cy, colors[i],
                 "slide " + std::to_string(i) + ", last hold frame");
    }
    WriteText(OutDir / "music.json", plan.Json("music.swf"));
}

// The show that scripted-show.sh makes with parvane-cli new and set alone and
// builds: what the script set is in the project, and the movie shows it in
// place: the background round the pictures, the navigator's plate, the
// transition from the left and each slide's title at its hold frame.
TEST(ShowMovies, ScriptedWithNewAndSet) {
    const TColor first = Rgb(0xD0, 0x30, 0x20), second = Rgb(0x20, 0x90, 0x40);
    constexpr int Side = 16;
    const std::string project = (OutDir / "scripted.pvs").string();
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedChannels);
    script.start("sh", {PARVANE_E2E_SCRIPT, PARVANE_CLI, QString::fromStdString(project),
                        QString::fromStdString(Picture("scripted-1.png", Side, Side, first)),
                        QString::fromStdString(Picture("scripted-2.png", Side, Side, second)),
                        QString::fromStdString((OutDir / "scripted.swf").string())});
    ASSERT_TRUE(script.waitForFinished(-1));
    ASSERT_EQ(script.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(script.exitCode(), 0);

    // The values the script gives, not the project's own, so that a key the
    // script could not set fails here.
    model::TShowState state;
    ASSERT_TRUE(project::ReadProject(state, project));
    const auto& show = state.SlideShow;
    const TColor background = Rgb(0x20, 0x40, 0xC0), plateColor = Rgb(0xFF, 0xFF, 0x00),
                 white = Rgb(0xFF, 0xFF, 0xFF);
    ASSERT_EQ(show.MovieWidth, StageWidth);
    ASSERT_EQ(show.MovieHeight, StageHeight);
    ASSERT_EQ(show.FramePerSecond, Fps);
    ASSERT_EQ(show.BackColor, background);
    ASSERT_EQ(show.NavigatorStyle, model::TNavigatorStyle::ButtonsOnly);
    ASSERT_EQ(show.NavBackColor, plateColor);
    ASSERT_EQ(show.NavAlpha, 100);
    ASSERT_EQ(state.Slides.size(), 2u);
    // Short titles: the checks lay the text out as the design view does, in
    // whole pixels, which drifts from the movie's advances by about a pixel
    // every few letters.
    const std::vector<std::string> titles = {"Harbour", "Mole"};
    constexpr int NoneId = 0, SlideFromLeftId = 2;
    for (size_t i = 0; i < titles.size(); ++i) {
        const model::TSlideImage& slide = *state.Slides[i];
        ASSERT_EQ(slide.TitleText, titles[i]);
        ASSERT_EQ(slide.TitleFont.Color, white);
        ASSERT_EQ(slide.TitleAlpha, 100);
        ASSERT_EQ(slide.TransitionEffect, i == 0 ? NoneId : SlideFromLeftId);
    }

    TPlan plan;
    const int hold = generator::SlideFrameNumber(state, 0) + 1;
    const int cy = (show.TopMargin + StageHeight - show.BottomMargin) / 2;
    plan.Add(hold, StageWidth / 2, cy, first, "first picture");
    plan.Add(hold, show.LeftMargin / 2, cy, background, "background left of it");
    plan.Add(hold, Inset, StageHeight - Inset, background, "background below it");
    const int n = int(generator::NavigatorItems(show, 2, 0).size());
    ASSERT_EQ(n, 2);
    const swf::TWinRect next = generator::NavItemRect(show, n, 1);
    plan.Add(hold, next.Left + Inset, (next.Top + next.Bottom) / 2, plateColor,
             "the next button's plate", Tol * 2);
    TextChecks(plan, hold, state, *state.Slides[0], true, first);

    // Slide from left, its first frame: the new picture has come half-way
    // in over the old one.
    const int moving =
        generator::SlideFrameNumber(state, 1) - state.Slides[1]->TransitionFrames + 1;
    plan.Add(moving, show.LeftMargin + Inset * 3, cy, second, "sliding in, its right part");
    plan.Add(moving, StageWidth - show.RightMargin - Inset * 3, cy, first, "not reached yet");
    const int secondHold = generator::SlideFrameNumber(state, 1) + 1;
    plan.Add(secondHold, StageWidth - show.RightMargin - Inset * 3, cy, second, "second picture");
    TextChecks(plan, secondHold, state, *state.Slides[1], true, second);
    WriteText(OutDir / "scripted.json", plan.Json("scripted.swf"));
}

} // namespace
