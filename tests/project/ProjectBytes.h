/*
 * Builds the expected bytes of project files by hand, field by field, so tests can check a
 * writer's output and feed a reader exact or damaged input. TBytes appends little-endian 32-bit
 * words, single bytes, length-prefixed strings and four-part fonts, and each call returns the
 * builder so calls chain in file order. DefaultShow and AppendDefaultSlide lay down the
 * all-default show and slide records. SampleState and SampleFile give the same non-default show
 * twice: once as a model and once as bytes. SampleFile also records where each slide begins.
 */
#pragma once

// Project files typed from the layout, field by field, for the writer to
// match and the reader to take apart.

#include "model/ShowState.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace project::testdata {

using Bytes = std::vector<uint8_t>;

// Appends little-endian fields.
class TBytes {
public:
    // The bytes so far; callers read, index and resize it directly.
    Bytes Data;

    TBytes& I32(int64_t value) {
        // Keeps only the low 32 bits, so negative values and colors up to 0xFFFFFFFF both fit: -6
        // is written as FA FF FF FF.
        auto v = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            Data.push_back(static_cast<uint8_t>(v >> shift));
        return *this;
    }
    TBytes& Byte(uint8_t value) {
        Data.push_back(value);
        return *this;
    }
    TBytes& Str(std::string_view text) {
        // A 4-byte length and then the raw bytes with no terminator, so an empty string takes
        // exactly 4 bytes.
        I32(static_cast<int64_t>(text.size()));
        Data.insert(Data.end(), text.begin(), text.end());
        return *this;
    }
    TBytes& Font(std::string_view name, uint32_t color, int32_t size, uint8_t style) {
        // Name, color, size and one style byte; no character set is written.
        return Str(name).I32(color).I32(size).Byte(style);
    }
};

// A show with every field at its default and slideCount after it.
inline TBytes DefaultShow(int32_t slideCount = 0) {
    // Offsets in the result are MovieHeight at 8, FrameImageFile's length at 26, BackImageFile's
    // length at 58, NavFont size at 121 and the slide count at 142, for 146 bytes in all.
    TBytes b;
    b.I32(0).I32(480).I32(360).I32(30).Byte(1).Byte(1).I32(0).I32(0x000000);
    b.Str("").I32(0xFF00FF).I32(1).I32(1).I32(1).I32(1).I32(0).I32(0xFFFFFF);
    b.Str("").Byte(0).Byte(1).Str("");
    b.I32(0).I32(0).I32(11).I32(5).I32(5).I32(5).I32(20).I32(20).I32(2).I32(0);
    b.Font("Arial", 0, 9, 0x01).I32(0x000000).I32(1).I32(0xFFFFFF).I32(50);
    b.I32(slideCount);
    return b;
}

inline void AppendDefaultSlide(TBytes& b, std::string_view imageFile) {
    // A default slide takes 123 bytes plus the image file's length: 30 plus the name on this line,
    // then 42, 38 and 13 on the next three.
    b.I32(0).Str(imageFile).I32(2).I32(30).I32(20).I32(1).Byte(0).Byte(0).I32(0);
    b.Str("").Str("").Font("Arial", 0, 9, 0x01).I32(1).I32(0).I32(10).I32(50);
    b.Str("").Font("Arial", 0, 9, 0x01).I32(2).I32(2).I32(8).I32(50);
    b.Str("").Str("_self");
}

// A show and two slides with every field off its default, and its bytes.
inline model::TShowState SampleState() {
    using namespace model;
    TShowState state;
    TSlideShow& s = state.SlideShow;
    s.MovieWidth = 640;
    s.MovieHeight = 400;
    s.FramePerSecond = 25;
    s.AutoPlay = false;
    s.Loop = true;
    s.BorderStyle = TBorderStyle::FrameImage;
    s.BorderColor = 0x112233;
    s.FrameImageFile = "\\frame.png";
    s.FrameBMPTransparentColor = 0x010203;
    s.LeftMargin = 3;
    s.TopMargin = 4;
    s.RightMargin = 5;
    s.BottomMargin = -6;
    s.BackStyle = TBackStyle::ImageStretched;
    s.BackColor = 0xC0FFEE;
    s.BackImageFile = "/home/ann/back.jpg";
    s.BackSound = true;
    s.BackSoundLoop = false;
    s.BackSoundFile = "\\music.mp3";
    s.NavigatorStyle = TNavigatorStyle::All;
    s.NavigatorButtons = TNavigatorButtons::FirstLastRewindFastforward;
    s.NavigatorAlign = TNavigatorAlign(12);
    s.NavHorizSpace = 11;
    s.NavVertSpace = 12;
    s.NavThumbnails = 13;
    s.NavWidth = 24;
    s.NavHeight = 26;
    s.NavSpace = -2;
    s.NavRound = 4;
    s.NavFont = {"Liberation Serif", 0xFF0000, 14, 0x0F, 0};
    s.NavBorderColor = 0xA0B0C0;
    s.NavBorderWidth = 3;
    s.NavBackColor = 0x101010;
    s.NavAlpha = 75;

    TSlideImage& a = state.NewSlide();
    a.ImageFile = "\\photo1.jpg";
    a.ImageStyle = TImageStyle::EnlargeFit;
    a.IntervalFrames = 45;
    a.TransitionFrames = 15;
    a.TransitionEffect = 46;
    a.Sound = true;
    a.Reserved1 = 0xAB;
    a.Reserved2 = -7;
    a.SoundFile = "/s.wav";
    a.TitleText = "Caf\xE9";
    a.TitleFont = {"Arial", 0x0000FF, 12, 0x06, 0};
    a.TitleAlign = TTextAlign::Left;
    a.TitleLayout = TTextLayout::Bottom;
    a.TitleTextMargin = -3;
    a.TitleAlpha = 100;
    a.FootText = "foot";
    a.FootFont = {"Verdana", 0xFFFFFF, 8, 0x08, 0};
    a.FootAlign = TTextAlign::Center;
    a.FootLayout = TTextLayout::Center;
    a.FootTextMargin = 9;
    a.FootAlpha = 0;
    a.LinkURL = "http://example.org/?a=1&b=2";
    a.LinkTarget = "_blank";

    state.NewSlide().ImageFile = "/home/ann/2.png";
    state.Modified = false;
    return state;
}

struct TSampleFile {
    Bytes Data;
    size_t FirstSlide;  // offset of slide 1's header word
    size_t SecondSlide; // offset of slide 2's header word
};

inline TSampleFile SampleFile() {
    TSampleFile file;
    TBytes b;
    // Each call writes the matching SampleState field in the order the reader takes them, so
    // enumerations appear as their stored numbers, for example the FrameImage border as 2.
    b.I32(0).I32(640).I32(400).I32(25).Byte(0).Byte(1).I32(2).I32(0x112233);
    b.Str("\\frame.png").I32(0x010203).I32(3).I32(4).I32(5).I32(-6).I32(1).I32(0xC0FFEE);
    b.Str("/home/ann/back.jpg").Byte(1).Byte(0).Str("\\music.mp3");
    // NavigatorStyle, NavigatorButtons and NavigatorAlign come first as plain numbers, then the
    // six spacing and size fields, NavSpace and NavRound.
    b.I32(7).I32(4).I32(12).I32(11).I32(12).I32(13).I32(24).I32(26).I32(-2).I32(4);
    b.Font("Liberation Serif", 0xFF0000, 14, 0x0F).I32(0xA0B0C0).I32(3).I32(0x101010).I32(75);
    b.I32(2);
    // Taken right after the slide count, so it points at slide 1's header word.
    file.FirstSlide = b.Data.size();
    b.I32(0).Str("\\photo1.jpg").I32(1).I32(45).I32(15).I32(46).Byte(1).Byte(0xAB).I32(-7);
    b.Str("/s.wav").Str("Caf\xE9").Font("Arial", 0x0000FF, 12, 0x06);
    // TitleAlign Left and TitleLayout Bottom as 0 and 2, then the margin and alpha.
    b.I32(0).I32(2).I32(-3).I32(100);
    b.Str("foot").Font("Verdana", 0xFFFFFF, 8, 0x08).I32(1).I32(1).I32(9).I32(0);
    b.Str("http://example.org/?a=1&b=2").Str("_blank");
    file.SecondSlide = b.Data.size();
    // Slide 2 differs from a default slide only in its image file, as set in SampleState.
    AppendDefaultSlide(b, "/home/ann/2.png");
    file.Data = b.Data;
    return file;
}

inline Bytes SampleBytes() {
    return SampleFile().Data;
}

} // namespace project::testdata
