#pragma once

// Small movies written through the object layer for the player widget and
// the stand-alone player: a background colour, a red left half, optionally a
// link button on the right, a button that places itself over and over, an
// event sound and a Stop in some frame.

#include "flash/FlashButton.h"
#include "flash/FlashMovie.h"
#include "flash/FlashShape.h"
#include "flash/FlashSound.h"
#include "swf/SWFButtons.h"
#include "swf/SWFDisplayList.h"
#include "swf/Streams.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace widgetmovies {

constexpr int TwipsPerPixel = 20;
constexpr int SwfVersion = 6;

constexpr uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) {
    return swf::MakeSWFRGBA(r, g, b, 255);
}

struct TMovieRecipe {
    int Width = 100;
    int Height = 50;
    float FrameRate = 10;
    int Frames = 1;
    uint32_t Background = Rgb(0, 0, 255);
    // A Stop action in this frame (0-based).
    std::optional<int> StopFrame;
    // A button over the right part, x 60..90 and y 10..40, whose release
    // opens this address.
    std::optional<std::string> ButtonUrl;
    // Above that button's place, at depth 3, a yellow button that places
    // itself this many times too: drawn in full, N^(nesting + 1) objects.
    int SelfPlacements = 0;
    // An event sound from this WAV file, started in SoundFrame.
    std::optional<std::string> SoundFile;
    int SoundFrame = 0;
};

// Stage pixels the button covers.
constexpr int ButtonLeft = 60, ButtonTop = 10, ButtonRight = 90, ButtonBottom = 40;

inline std::vector<uint8_t> MovieBytes(const TMovieRecipe& recipe) {
    flash::TFlashMovie movie(0, 0, recipe.Width * TwipsPerPixel, recipe.Height * TwipsPerPixel,
                             recipe.FrameRate, false);
    movie.SetPixelUnits(true);
    movie.SetVersion(SwfVersion);
    movie.SetCompressed(true);

    auto background = std::make_unique<swf::TSWFSetBackgroundColor>();
    background->Color.SetRGB(recipe.Background);
    movie.AddTag(std::move(background));

    auto& red = movie.AddRectangle(0, 0, recipe.Width / 2, recipe.Height);
    red.SetSolidFill(Rgb(255, 0, 0));
    movie.PlaceObject(red, 1);

    if (recipe.ButtonUrl) {
        auto& face = movie.AddRectangle(ButtonLeft, ButtonTop, ButtonRight, ButtonBottom);
        face.SetSolidFill(Rgb(255, 255, 0));
        auto& button = movie.AddButton(false, true);
        constexpr uint8_t AllStates = 15;
        button.AddRecord(face, AllStates, 1);
        button.ReleaseActions().GetURL(*recipe.ButtonUrl, "_blank");
        movie.PlaceObject(button, 2);
    }
    if (recipe.SelfPlacements > 0) {
        auto& face = movie.AddRectangle(ButtonLeft, ButtonTop, ButtonRight, ButtonBottom);
        face.SetSolidFill(Rgb(255, 255, 0));
        auto& button = movie.AddButton(false, true);
        constexpr uint8_t UpAndHit = swf::ButtonState::Up | swf::ButtonState::HitTest;
        button.AddRecord(face, UpAndHit, 1);
        for (int i = 0; i < recipe.SelfPlacements; ++i)
            button.AddRecord(button, UpAndHit, uint16_t(2 + i));
        movie.PlaceObject(button, 3);
    }

    const flash::TFlashSound* sound =
        recipe.SoundFile ? &movie.AddSound(*recipe.SoundFile) : nullptr;
    for (int frame = 0; frame < recipe.Frames; ++frame) {
        if (sound && recipe.SoundFrame == frame)
            movie.StartSound(*sound);
        if (recipe.StopFrame == frame)
            movie.FrameActions().Stop();
        movie.ShowFrame();
    }
    movie.MakeStream();
    swf::TMemoryStream out;
    movie.SaveToStream(out);
    return out.Data;
}

} // namespace widgetmovies
