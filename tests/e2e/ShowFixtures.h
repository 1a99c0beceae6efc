#pragma once

// Shows built through the build driver for the end-to-end tests: a new show
// on a stage, slides from a recipe, picture files drawn from a colour for
// each pixel, and the movie and plan files written beside them.

#include "generator/BuildMovie.h"
#include "model/ShowState.h"

#include <QImage>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace showfixtures {

namespace fs = std::filesystem;
using model::TColor;

constexpr int MaxByte = 255;

// A model colour (red in the low byte) from its components.
constexpr TColor Rgb(uint32_t r, uint32_t g, uint32_t b) {
    return r | g << 8 | b << 16;
}

inline QRgb ToQRgb(TColor c, int alpha = MaxByte) {
    return qRgba(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF), alpha);
}

inline model::TShowState NewShow(int32_t stageWidth, int32_t stageHeight, int32_t fps) {
    model::TShowState state;
    auto& show = state.SlideShow;
    show.MovieWidth = stageWidth;
    show.MovieHeight = stageHeight;
    show.FramePerSecond = fps;
    return state;
}

struct TSlideRecipe {
    std::string File;
    model::TImageStyle Style = model::TImageStyle::Stretch;
    int Effect = 0;
    int Transition = 1;
    int Interval = 2;
};

inline model::TSlideImage& AddSlide(model::TShowState& state, const TSlideRecipe& recipe) {
    model::TSlideImage& slide = state.NewSlide();
    slide.ImageFile = recipe.File;
    slide.ImageStyle = recipe.Style;
    slide.TransitionEffect = recipe.Effect;
    slide.TransitionFrames = recipe.Transition;
    slide.IntervalFrames = recipe.Interval;
    return slide;
}

// The colour of the pixel at (x, y).
using TPixelColor = std::function<QRgb(int x, int y)>;

// A PNG file in its folder, made if missing; the format decides whether the
// file keeps an alpha channel. Returns the path.
inline std::string WritePicture(const fs::path& path, int width, int height, QImage::Format format,
                                const TPixelColor& color) {
    QImage image(width, height, format);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, color(x, y));
    fs::create_directories(path.parent_path());
    EXPECT_TRUE(image.save(QString::fromStdString(path.string()), "PNG")) << path;
    return path.string();
}

inline void WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    ASSERT_TRUE(out.good()) << path;
}

// Builds the show into the movie file; a warning fails the test.
inline void Build(const model::TShowState& state, const fs::path& movie) {
    generator::TNoProgress progress;
    generator::TBuildResult result = generator::BuildMovie(state, progress, {.Threads = 1});
    ASSERT_TRUE(result.Movie);
    for (const auto& warning : result.Warnings)
        ADD_FAILURE() << warning.FileName << ": " << warning.Message;
    result.Movie->SaveToFile(movie.string());
}

} // namespace showfixtures
