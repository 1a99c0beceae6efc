#pragma once

#include "model/Enumerations.h"

#include <cstdint>
#include <string>

namespace model {

// A colour in the 0x00BBGGRR layout: red in the low byte. A value with the
// top bit set names a system colour.
using TColor = uint32_t;

inline constexpr TColor ColorBlack = 0x000000;
inline constexpr TColor ColorWhite = 0xFFFFFF;
inline constexpr TColor ColorMagenta = 0xFF00FF;

// Style bits of a font, as stored in the project file.
inline constexpr uint8_t FontStyleBold = 0x01;
inline constexpr uint8_t FontStyleItalic = 0x02;
inline constexpr uint8_t FontStyleUnderline = 0x04;
inline constexpr uint8_t FontStyleStrikeOut = 0x08;

inline constexpr uint8_t AnsiCharset = 0;

// A font value owned by the record that holds it.
struct TFontValue {
    std::string Name = "Arial";
    TColor Color = ColorBlack;
    int32_t Size = 9; // points
    uint8_t Style = FontStyleBold;
    uint8_t Charset = AnsiCharset;

    bool operator==(const TFontValue&) const = default;
};

// Arial, bold, 9 points, ANSI character set, black.
inline TFontValue DefaultFont() {
    return TFontValue{};
}

// The show-wide settings. Values read from a project file are kept as stored,
// so enumerations may hold values outside their names.
struct TSlideShow {
    int32_t MovieWidth = 480;
    int32_t MovieHeight = 360;
    int32_t FramePerSecond = 30;
    bool AutoPlay = true;
    bool Loop = true;
    TBorderStyle BorderStyle = TBorderStyle::None;
    TColor BorderColor = ColorBlack;
    std::string FrameImageFile;
    TColor FrameBMPTransparentColor = ColorMagenta;
    int32_t LeftMargin = 1;
    int32_t TopMargin = 1;
    int32_t RightMargin = 1;
    int32_t BottomMargin = 1;
    TBackStyle BackStyle = TBackStyle::ColorOnly;
    TColor BackColor = ColorWhite;
    std::string BackImageFile;
    bool BackSound = false;
    bool BackSoundLoop = true;
    std::string BackSoundFile;
    TNavigatorStyle NavigatorStyle = TNavigatorStyle::None;
    TNavigatorButtons NavigatorButtons = TNavigatorButtons::PrevNext;
    TNavigatorAlign NavigatorAlign = TNavigatorAlign::BottomRight;
    int32_t NavHorizSpace = 5;
    int32_t NavVertSpace = 5;
    int32_t NavThumbnails = 5;
    int32_t NavWidth = 20;
    int32_t NavHeight = 20;
    int32_t NavSpace = 2;
    int32_t NavRound = 0;
    TFontValue NavFont;
    TColor NavBorderColor = ColorBlack;
    int32_t NavBorderWidth = 1;
    TColor NavBackColor = ColorWhite;
    int32_t NavAlpha = 50; // percent

    bool operator==(const TSlideShow&) const = default;
};

// Id of "Fade" in the transition effect table.
inline constexpr int32_t DefaultTransitionEffect = 1;

// One slide of the show.
struct TSlideImage {
    std::string ImageFile;
    TImageStyle ImageStyle = TImageStyle::Stretch;
    int32_t IntervalFrames = 30;
    int32_t TransitionFrames = 20;
    int32_t TransitionEffect = DefaultTransitionEffect;
    bool Sound = false;
    uint8_t Reserved1 = 0;
    int32_t Reserved2 = 0;
    std::string SoundFile;
    std::string TitleText;
    TFontValue TitleFont;
    TTextAlign TitleAlign = TTextAlign::Center;
    TTextLayout TitleLayout = TTextLayout::Top;
    int32_t TitleTextMargin = 10;
    int32_t TitleAlpha = 50; // percent
    std::string FootText;
    TFontValue FootFont;
    TTextAlign FootAlign = TTextAlign::Right;
    TTextLayout FootLayout = TTextLayout::Bottom;
    int32_t FootTextMargin = 8;
    int32_t FootAlpha = 50; // percent
    std::string LinkURL;
    std::string LinkTarget = "_self";

    bool operator==(const TSlideImage&) const = default;
};

} // namespace model
