#pragma once

#include "BuildMovie.h"
#include "Navigator.h"
#include "PictureGeometry.h"
#include "Progress.h"
#include "model/ShowState.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace flash {
class TFlashImage;
class TFlashMovie;
class TFlashSound;
} // namespace flash

namespace generator {

// Depths of the layers that stay for the whole movie.
inline constexpr uint16_t BackgroundDepth = 0;
inline constexpr uint16_t BorderDepth = 64999;

// One build under way: the show it reads, and its references into the movie
// being built, which the stage pass sets before any slide is composed. The
// movie owns the characters; the references are stale once it is freed.
struct TMovieBuild {
    TMovieBuild(const model::TShowState& state, TProgress& progress,
                const TBuildOptions& options = {});

    const model::TShowState& State;
    TProgress& Progress;
    TBuildOptions Options;
    // What the navigator reads: the eight button images (NavButtonImages),
    // and of every slide its item image (NavFlashImage, null when the style
    // shows no slide items) and its first hold frame.
    TNavBuild Nav;
    // Of every slide, in list order: its picture's character, null when the
    // picture failed to load.
    std::vector<const flash::TFlashImage*> SlideFlashImages;
    // Files the build skipped, in the order it met them.
    std::vector<TBuildWarning> Warnings;
    // Told whenever the objects added so far are final: after each slide's
    // picture and navigator item in the stage pass, and after each slide.
    std::function<void()> PartDone;

    const model::TSlideShow& Show() const { return State.SlideShow; }
    size_t SlideCount() const { return State.Slides.size(); }
    // Slide index with its picture character.
    TSlidePicture SlidePicture(size_t index) const;
};

// Writes the background music, the background layer at depth 0, the border
// or frame layer at depth 64999, the eight navigator button images and every
// slide's picture and navigator item image, all before the first frame ends,
// and sets the build's references to them. Pictures are decoded and encoded
// on build.Options.Threads threads; the movie's objects come in list order
// all the same. Files that are missing or fail are skipped with a warning.
// False, writing nothing, when no movie is given.
bool BuildStage(flash::TFlashMovie* movie, TMovieBuild& build);

// Loads the sound file at path (resolved) into sound; false, with a warning,
// when the file is missing or fails, which leaves the sound empty.
bool LoadSoundFile(flash::TFlashSound& sound, const std::string& path,
                   std::vector<TBuildWarning>& warnings);

} // namespace generator
