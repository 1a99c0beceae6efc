// Writes the demo show: the five pictures beside the project, each with its
// own image style, transition, title and foot text; a link on the garden; a
// border line; a navigator of buttons and numbered thumbnails down the left
// edge, clear of the titles, captions and foot texts; and the tune of
// tools/make-demo-music as background music. Paths are stored relative, so
// the show builds from wherever its folder is.
#include "model/ShowState.h"
#include "project/ProjectFile.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace {

using model::TImageStyle;
using model::TTextAlign;
using model::TTextLayout;

// Colours are 0x00BBGGRR.
constexpr model::TColor Midnight = 0x402018;
constexpr model::TColor Slate = 0x604838;
constexpr model::TColor Cream = 0xE0F8FF;
constexpr model::TColor White = 0xFFFFFF;

constexpr int32_t FramesPerSecond = 30;
constexpr int32_t TransitionFrames = 24;
constexpr int32_t HoldFrames = 60;
constexpr int32_t TitlePoints = 18;
constexpr int32_t FootPoints = 10;
constexpr int32_t TitleOpacity = 90;
constexpr int32_t FootOpacity = 75;
// Navigator items large enough to show a thumbnail.
constexpr int32_t NavItemWidth = 32;
constexpr int32_t NavItemHeight = 24;
constexpr int32_t NavCornerRadius = 4;
constexpr int32_t NavOpacity = 70;

// Ids of the transition effect table.
constexpr int32_t Fade = 1;
constexpr int32_t SlideFromTop = 3;
constexpr int32_t SlideFromRightPush = 12;
constexpr int32_t ExpandFromCenterMiddle = 36;
constexpr int32_t RotateCenter = 45;

struct TDemoSlide {
    const char* Picture;
    TImageStyle Style;
    int32_t Effect;
    const char* Title;
    TTextAlign TitleAlign;
    TTextLayout TitleLayout;
    const char* Foot;
    const char* Link;
};

// The pictures carry captions of their own; the titles keep clear of them.
constexpr TDemoSlide Slides[] = {
    {"\\1-dawn.jpg", TImageStyle::Stretch, Fade, "A day in pictures", TTextAlign::Center,
     TTextLayout::Center, "Stretch", ""},
    {"\\2-butterfly.png", TImageStyle::FitSize, ExpandFromCenterMiddle, "Butterfly",
     TTextAlign::Center, TTextLayout::Top, "FitSize", ""},
    {"\\3-garden.png", TImageStyle::EnlargeFit, SlideFromRightPush, "In bloom", TTextAlign::Left,
     TTextLayout::Top, "Click for flowers", "https://en.wikipedia.org/wiki/Flower"},
    {"\\4-mosaic.bmp", TImageStyle::Stretch, RotateCenter, "Tiles", TTextAlign::Right,
     TTextLayout::Top, "Stretch", ""},
    {"\\5-night.jpg", TImageStyle::FitSize, SlideFromTop, "Sweet dreams", TTextAlign::Left,
     TTextLayout::Top, "", ""},
};

model::TFontValue Font(model::TColor color, int32_t points) {
    model::TFontValue font = model::DefaultFont();
    font.Color = color;
    font.Size = points;
    return font;
}

void FillShow(model::TShowState& state) {
    model::TSlideShow& show = state.SlideShow;
    show.FramePerSecond = FramesPerSecond;
    show.AutoPlay = true;
    show.Loop = true;
    show.BorderStyle = model::TBorderStyle::Line;
    show.BorderColor = Slate;
    show.BackStyle = model::TBackStyle::ColorOnly;
    show.BackColor = Midnight;
    show.BackSound = true;
    show.BackSoundLoop = true;
    show.BackSoundFile = "\\music.mp3";
    show.NavigatorStyle = model::TNavigatorStyle::All;
    show.NavigatorButtons = model::TNavigatorButtons::PrevNext;
    show.NavigatorAlign = model::TNavigatorAlign::LeftCenter;
    show.NavWidth = NavItemWidth;
    show.NavHeight = NavItemHeight;
    show.NavRound = NavCornerRadius;
    show.NavBorderColor = Slate;
    show.NavBackColor = Cream;
    show.NavAlpha = NavOpacity;

    for (const TDemoSlide& entry : Slides) {
        model::TSlideImage& slide = state.NewSlide();
        slide.ImageFile = entry.Picture;
        slide.ImageStyle = entry.Style;
        slide.TransitionEffect = entry.Effect;
        slide.TransitionFrames = TransitionFrames;
        slide.IntervalFrames = HoldFrames;
        slide.TitleText = entry.Title;
        slide.TitleFont = Font(White, TitlePoints);
        slide.TitleAlign = entry.TitleAlign;
        slide.TitleLayout = entry.TitleLayout;
        slide.TitleAlpha = TitleOpacity;
        slide.FootText = entry.Foot;
        slide.FootFont = Font(Cream, FootPoints);
        slide.FootAlpha = FootOpacity;
        slide.LinkURL = entry.Link;
        slide.LinkTarget = "_blank";
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-demo-project OUT.pvs\n");
        return 2;
    }
    model::TShowState state;
    FillShow(state);
    if (auto written = project::WriteProject(state, argv[1]); !written) {
        std::fprintf(stderr, "make-demo-project: %s\n", written.Message.c_str());
        return 1;
    }
    std::printf("%s: %zu slides\n", argv[1], state.Slides.size());
    return 0;
}
