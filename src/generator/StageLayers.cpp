/*
 * Builds the layers that stay for the whole movie: background sound, background rectangle, border
 * or frame, navigator button images, and each slide's picture and navigator item. StageTasks plans
 * the picture preparations in a fixed order: background, frame, then one per slide. BuildStage
 * hands that list to a TPreparationRunner and takes the results back by index in the same order
 * while it adds the matching objects to the movie, so the movie's characters come in list order
 * whatever the thread count. Results go into the shared TMovieBuild: warnings are appended, and
 * SlideFlashImages and Nav point at image characters the movie owns.
 */
#include "StageLayers.h"

#include "PictureImport.h"
#include "StagePictures.h"
#include "flash/FlashImage.h"
#include "flash/FlashMovie.h"
#include "flash/FlashShape.h"
#include "flash/FlashSound.h"
#include "model/Paths.h"
#include "swf/SWFError.h"
#include "swf/SWFTools.h"

#include <algorithm>
#include <cassert>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

namespace generator {
namespace {

using model::TBackStyle;
using model::TBorderStyle;
using TTask = TPreparationRunner::TTask;

constexpr uint8_t Opaque = 255;
constexpr uint8_t Transparent = 0;
constexpr uint16_t HairlineWidth = 0;
constexpr uint16_t BorderLineWidth = 1;
constexpr float FitScale = 1;
// Background and border are never moved.
constexpr int32_t NoOffset = 0;

// The right or bottom edge one pixel inside a stage side.
int32_t InnerEdge(int32_t side) {
    // Subtracts in 64 bits so a side of INT32_MIN cannot wrap, and clamps at the low end: side 640
    // gives 639, while INT32_MIN stays INT32_MIN.
    return int32_t(std::max<int64_t>(int64_t(side) - 1, std::numeric_limits<int32_t>::min()));
}

void Append(std::vector<TBuildWarning>& to, const std::vector<TBuildWarning>& from) {
    to.insert(to.end(), from.begin(), from.end());
}

// Which preparations the stage pass runs, and where each lies in the list.
struct TStageTasks {
    // Preparations in the order BuildStage takes them: an optional background, an optional frame,
    // then exactly one per slide.
    std::vector<TTask> Tasks;
    // Index of the background task in Tasks; empty when the back style draws no picture.
    std::optional<size_t> Background;
    // Index of the frame-picture task; set only for the FrameImage border style.
    std::optional<size_t> Frame;
    // Slide k's task sits at FirstSlide + k; this is 0 when neither background nor frame needs a
    // picture.
    size_t FirstSlide = 0;
};

// Every lambda captures its inputs by value: file names, the project name and, for tiling, a copy
// of the show. Tasks can therefore run on worker threads without touching build.
TStageTasks StageTasks(const TMovieBuild& build) {
    TStageTasks plan;
    const model::TSlideShow& show = build.Show();
    const std::string project = build.State.ProjectFileName;
    if (show.BackStyle == TBackStyle::ImageStretched) {
        // Read before push_back, so it is the index the task is about to get.
        plan.Background = plan.Tasks.size();
        plan.Tasks.push_back(
            [file = show.BackImageFile, project] { return PrepareFlashImage(file, project); });
    } else if (show.BackStyle == TBackStyle::ImageTiled) {
        plan.Background = plan.Tasks.size();
        plan.Tasks.push_back([show, project] { return PrepareTiledBackground(show, project); });
    }
    if (show.BorderStyle == TBorderStyle::FrameImage) {
        plan.Frame = plan.Tasks.size();
        plan.Tasks.push_back(
            [file = show.FrameImageFile, project] { return PreparePicture(file, project); });
    }
    plan.FirstSlide = plan.Tasks.size();
    // The navigator's thumbnails come from the decode that embeds the picture.
    const std::optional<TNavKind> navKind = NavSlideImageKind(show.NavigatorStyle);
    // Thumbnails are requested only when the navigator shows slide thumbnails and both navigator
    // sizes are positive; a width or height of 0 turns them off for every slide.
    const bool thumbnails =
        navKind && ShowsThumbnail(*navKind) && show.NavWidth > 0 && show.NavHeight > 0;
    for (const auto& slide : build.State.Slides) {
        std::optional<TFitArea> fit;
        // Without FitPictures, fit stays empty and each picture is prepared without a fit area.
        if (build.Options.FitPictures)
            fit = FitAreaOf(show, slide->ImageStyle);
        std::optional<TThumbnailWish> thumbnail;
        if (thumbnails)
            thumbnail = TThumbnailWish{slide->ImageStyle, show.NavWidth, show.NavHeight};
        plan.Tasks.push_back([file = slide->ImageFile, project, fit, thumbnail] {
            return PrepareFlashImage(file, project, fit, thumbnail);
        });
    }
    return plan;
}

// Does nothing when background sound is off or names no file. Loop is set even when LoadSoundFile
// fails and leaves a warning.
void AddBackgroundSound(flash::TFlashMovie& movie, TMovieBuild& build) {
    const model::TSlideShow& show = build.Show();
    if (!show.BackSound || show.BackSoundFile.empty())
        return;
    flash::TFlashSound& sound = movie.BackgroundSound();
    // The show stores the file relative to the project; ResolvePath makes the path that is checked
    // and loaded.
    LoadSoundFile(sound, build.State.ResolvePath(show.BackSoundFile), build.Warnings);
    sound.Loop = show.BackSoundLoop;
}

// The rectangle is placed at BackgroundDepth in every case, filled and outlined in the back
// colour. A usable prepared picture adds a bitmap fill on the same shape.
void AddBackground(flash::TFlashMovie& movie, TMovieBuild& build,
                   std::optional<TPreparedImage> picture) {
    const model::TSlideShow& show = build.Show();
    // Covers pixel 0 to side - 1 on each axis: a 640 x 480 stage gives the rectangle 0,0 to
    // 639,479.
    flash::TFlashShape& back =
        movie.AddRectangle(0, 0, InnerEdge(show.MovieWidth), InnerEdge(show.MovieHeight));
    back.SetLineStyle(HairlineWidth, swf::ColorToSWFRGBA(show.BackColor, Opaque));
    back.SetSolidFill(swf::ColorToSWFRGBA(show.BackColor, Opaque));

    if (picture) {
        // The picture's warnings are kept even when no image character is added for it.
        Append(build.Warnings, picture->Warnings);
        // A stretched picture gets its character once the file is found, a
        // tiled one once the tiling is made.
        const bool addImage = show.BackStyle == TBackStyle::ImageStretched
                                  ? !picture->FileName.empty()
                                  : picture->Kind != TPreparedImage::TKind::None;
        // When ApplyPreparedImage fails, the shape gets no bitmap fill and shows only the back
        // colour.
        if (addImage) {
            flash::TFlashImage& image = movie.AddImage();
            if (ApplyPreparedImage(image, *picture, build.Warnings))
                back.SetBitmapFill(image, flash::TBitmapFillMode::Fit, FitScale, FitScale);
        }
    }
    movie.PlaceObject(back, BackgroundDepth).SetTranslate(NoOffset, NoOffset);
}

// The frame's warnings are appended first. A picture that did not decode leaves the border with
// only its transparent fill.
void AddFrameImage(flash::TFlashMovie& movie, TMovieBuild& build, flash::TFlashShape& border,
                   TPreparedImage prepared) {
    Append(build.Warnings, prepared.Warnings);
    if (!prepared.Decoded)
        return;
    const model::TSlideShow& show = build.Show();
    const QImage& picture = prepared.Picture.Image;
    flash::TFlashImage& image = movie.AddImage();
    // BMP frames are converted with the show's FrameBMPTransparentColor as key; other formats go
    // through GraphicToFlashImage.
    const bool converted =
        prepared.Picture.Format == TPictureFormat::BMP
            ? KeyedBitmapToFlashImage(picture, image, show.FrameBMPTransparentColor)
            : GraphicToFlashImage(picture, image);
    // The warning gives the decoded size, e.g. "the picture of 70000 x 20 pixels does not fit a
    // bitmap". The border then stays transparent.
    if (!converted) {
        build.Warnings.push_back({prepared.FileName, "Picture \"" + prepared.FileName +
                                                         "\": the picture of " +
                                                         std::to_string(picture.width()) + " x " +
                                                         std::to_string(picture.height()) +
                                                         " pixels does not fit a bitmap"});
        return;
    }
    border.SetBitmapFill(image, flash::TBitmapFillMode::Fit, FitScale, FitScale);
}

// A border shape is always placed at BorderDepth, even for style None, where it is a fully
// transparent rectangle.
void AddBorder(flash::TFlashMovie& movie, TMovieBuild& build, std::optional<TPreparedImage> frame) {
    const model::TSlideShow& show = build.Show();
    const int32_t right = InnerEdge(show.MovieWidth);
    const int32_t bottom = InnerEdge(show.MovieHeight);
    const uint32_t opaque = swf::ColorToSWFRGBA(show.BorderColor, Opaque);
    const uint32_t transparent = swf::ColorToSWFRGBA(show.BorderColor, Transparent);
    flash::TFlashShape* border = nullptr;
    switch (show.BorderStyle) {
    case TBorderStyle::None:
        border = &movie.AddRectangle(0, 0, right, bottom);
        border->SetLineStyle(HairlineWidth, transparent);
        border->SetSolidFill(transparent);
        break;
    case TBorderStyle::Line:
        border = &movie.AddRectangle(0, 0, right, bottom);
        // A one-unit line in the border colour, with a transparent fill so that the layers below
        // show through.
        border->SetLineStyle(BorderLineWidth, opaque);
        border->SetSolidFill(transparent);
        break;
    case TBorderStyle::FrameImage:
        // One pixel larger, so that the frame picture covers the whole stage.
        border = &movie.AddRectangle(0, 0, show.MovieWidth, show.MovieHeight);
        border->SetLineStyle(HairlineWidth, transparent);
        border->SetSolidFill(transparent);
        // StageTasks plans a frame task exactly when the style is FrameImage, and BuildStage takes
        // it into frame, so this branch receives a value.
        assert(frame && "the frame picture is prepared for its style");
        AddFrameImage(movie, build, *border, std::move(*frame));
        break;
    default:
        // Any other style gets the rectangle with no line or fill style set.
        border = &movie.AddRectangle(0, 0, right, bottom);
        break;
    }
    // BorderDepth 64999 is far above the transition depths 1 and 2, so the border is drawn over
    // the slides.
    movie.PlaceObject(*border, BorderDepth).SetTranslate(NoOffset, NoOffset);
}

// Adds one image per button kind, 0 to NavButtonKindCount - 1, stores it under the same index in
// Nav.NavButtonImages, and renders it with slide index 0.
void AddNavButtonImages(flash::TFlashMovie& movie, TMovieBuild& build) {
    for (int32_t kind = 0; kind < NavButtonKindCount; ++kind) {
        flash::TFlashImage& image = movie.AddImage();
        build.Nav.NavButtonImages[size_t(kind)] = &image;
        RenderNavImage(image, build.State, 0, TNavKind(kind), &build.Warnings);
    }
}

} // namespace

// SlideFlashImages starts with one null per slide. Nav.Slides gets one entry per frame number,
// each with a null image, which BuildStage fills in.
TMovieBuild::TMovieBuild(const model::TShowState& state, TProgress& progress,
                         const TBuildOptions& options)
    : State(state), Progress(progress), Options(options), Nav{state.SlideShow, {}, {}},
      SlideFlashImages(state.Slides.size(), nullptr) {
    // BuildStage writes Nav.Slides[k] for every slide k, so this list must hold at least one entry
    // per slide.
    const std::vector<int> frames = SlideFrameNumbers(state);
    Nav.Slides.reserve(frames.size());
    for (const int frame : frames)
        Nav.Slides.push_back({nullptr, frame});
}

// The character is null when the slide's picture failed to apply.
TSlidePicture TMovieBuild::SlidePicture(size_t index) const {
    assert(index < SlideCount() && "a slide of the list");
    return {*State.Slides[index], SlideFlashImages[index]};
}

bool LoadSoundFile(flash::TFlashSound& sound, const std::string& path,
                   std::vector<TBuildWarning>& warnings) {
    std::error_code error;
    // The error_code overload returns false on a filesystem error instead of throwing, so an
    // unreadable path also counts as missing.
    if (!std::filesystem::exists(path, error)) {
        warnings.push_back({path, "Sound \"" + path + "\": the file does not exist"});
        return false;
    }
    try {
        sound.LoadFromFile(path);
        return true;
    } catch (const swf::ESWFError& e) {
        // The sound's readers name the file.
        warnings.push_back({path, e.what()});
        return false;
    }
}

// The runner is created before any object is added, so workers can decode pictures while the
// sound, background and border go in. Takes then follow the task order (background, frame,
// slides), which is what moves the runner's window forward.
bool BuildStage(flash::TFlashMovie* movie, TMovieBuild& build) {
    if (!movie)
        return false;
    TStageTasks plan = StageTasks(build);
    // The indexes are copied out before plan.Tasks is moved into the runner.
    const size_t firstSlide = plan.FirstSlide;
    const std::optional<size_t> background = plan.Background;
    const std::optional<size_t> frame = plan.Frame;
    TPreparationRunner runner(std::move(plan.Tasks), build.Options.Threads, &build.Progress);

    AddBackgroundSound(*movie, build);
    std::optional<TPreparedImage> backPicture;
    if (background)
        backPicture = runner.Take(*background);
    AddBackground(*movie, build, std::move(backPicture));
    std::optional<TPreparedImage> framePicture;
    if (frame)
        framePicture = runner.Take(*frame);
    AddBorder(*movie, build, std::move(framePicture));
    AddNavButtonImages(*movie, build);

    const std::optional<TNavKind> navKind = NavSlideImageKind(build.Show().NavigatorStyle);
    for (size_t k = 0; k < build.SlideCount(); ++k) {
        // Progress positions run 1 to the slide count, one per slide.
        build.Progress.ProgressPosition(int(k + 1));
        CheckCancelled(build.Progress);
        flash::TFlashImage& image = movie->AddImage();
        // Blocks until this slide's preparation is done. With one thread, the preparation runs
        // right here.
        TPreparedImage picture = runner.Take(firstSlide + k);
        Append(build.Warnings, picture.Warnings);
        // Null when the picture cannot be applied; transitions then draw only a transparent
        // outline for this slide.
        build.SlideFlashImages[k] =
            ApplyPreparedImage(image, picture, build.Warnings) ? &image : nullptr;
        // Reset on every slide, so navigator styles without slide items leave it null.
        build.Nav.Slides[k].NavFlashImage = nullptr;
        if (navKind) {
            flash::TFlashImage& item = movie->AddImage();
            build.Nav.Slides[k].NavFlashImage = &item;
            // A picture that failed has said so already; it is not read again.
            const TDecodedPicture thumbnail{picture.Thumbnail, picture.ThumbnailOriginal};
            RenderNavImage(item, build.State, int32_t(k), *navKind, &build.Warnings,
                           ShowsThumbnail(*navKind) ? &thumbnail : nullptr);
        }
        // PartDone is optional; an empty function is skipped.
        if (build.PartDone)
            build.PartDone();
    }
    return true;
}

} // namespace generator
