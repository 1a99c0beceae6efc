/*
 * Defines the transition effects and writes a slide's transition frames. Each table row gives the
 * incoming picture's family, the edges it comes from on x and y, what the outgoing picture does,
 * and a rotation angle. EffectParams turns a row and the stage size into starting offsets (alpha,
 * position, size change, rotation) for each picture. AddTransition places the incoming picture,
 * optionally inside a link button, and the outgoing picture below it once per frame, with each
 * offset scaled by Progress. The incoming offsets shrink to 0 on the last frame, while the
 * outgoing step runs in the reverse direction.
 */
#include "TransitionEffects.h"

#include "flash/FlashButton.h"
#include "flash/FlashImage.h"
#include "flash/FlashMovie.h"
#include "flash/FlashShape.h"
#include "swf/SWFButtons.h"
#include "swf/SWFError.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <optional>

namespace generator {

using enum TEffectFamily;
using enum TEffectEdge;
using enum TOutgoingMotion;

// Here each Id equals its row. EffectText reports the row, and FindEffect searches by Id. Only
// Rotate rows carry an angle, and every Squeeze row has Start, End or Off edges as SqueezeOut
// asserts.
const std::array<TTransEffect, TransitionEffectCount> TransitionEffectTable{{
    {0, "None", None, Off, Off, Stay, 0},
    {1, "Fade", Fade, Off, Off, FadeOut, 0},
    {2, "Slide from left", Slide, Start, Off, Stay, 0},
    {3, "Slide from top", Slide, Off, Start, Stay, 0},
    {4, "Slide from right", Slide, End, Off, Stay, 0},
    {5, "Slide from bottom", Slide, Off, End, Stay, 0},
    {6, "Slide from leftTop", Slide, Start, Start, Stay, 0},
    {7, "Slide from TopRight", Slide, End, Start, Stay, 0},
    {8, "Slide from RightBottom", Slide, End, End, Stay, 0},
    {9, "Slide from BottomLeft", Slide, Start, End, Stay, 0},
    {10, "Slide from left (Push)", Slide, Start, Off, Push, 0},
    {11, "Slide from top (Push)", Slide, Off, Start, Push, 0},
    {12, "Slide from right (Push)", Slide, End, Off, Push, 0},
    {13, "Slide from bottom (Push)", Slide, Off, End, Push, 0},
    {14, "Slide from left (Squeeze)", Slide, Start, Off, Squeeze, 0},
    {15, "Slide from top (Squeeze)", Slide, Off, Start, Squeeze, 0},
    {16, "Slide from right (Squeeze)", Slide, End, Off, Squeeze, 0},
    {17, "Slide from bottom (Squeeze)", Slide, Off, End, Squeeze, 0},
    {18, "Expand from left", Expand, Start, Off, Stay, 0},
    {19, "Expand from top", Expand, Off, Start, Stay, 0},
    {20, "Expand from right", Expand, End, Off, Stay, 0},
    {21, "Expand from bottom", Expand, Off, End, Stay, 0},
    {22, "Expand from leftTop", Expand, Start, Start, Stay, 0},
    {23, "Expand from TopRight", Expand, End, Start, Stay, 0},
    {24, "Expand from RightBottom", Expand, End, End, Stay, 0},
    {25, "Expand from BottomLeft", Expand, Start, End, Stay, 0},
    {26, "Expand from left (Push)", Expand, Start, Off, Push, 0},
    {27, "Expand from top (Push)", Expand, Off, Start, Push, 0},
    {28, "Expand from right (Push)", Expand, End, Off, Push, 0},
    {29, "Expand from bottom (Push)", Expand, Off, End, Push, 0},
    {30, "Expand from left (Squeeze)", Expand, Start, Off, Squeeze, 0},
    {31, "Expand from top (Squeeze)", Expand, Off, Start, Squeeze, 0},
    {32, "Expand from right (Squeeze)", Expand, End, Off, Squeeze, 0},
    {33, "Expand from bottom (Squeeze)", Expand, Off, End, Squeeze, 0},
    {34, "Expand from Center", Expand, Middle, Off, Stay, 0},
    {35, "Expand from Middle", Expand, Off, Middle, Stay, 0},
    {36, "Expand from CenterMiddle", Expand, Middle, Middle, Stay, 0},
    {37, "Rotate lefttop", Rotate, Start, Start, Stay, 90},
    {38, "Rotate topright", Rotate, End, Start, Stay, 90},
    {39, "Rotate rightbottom", Rotate, End, End, Stay, 90},
    {40, "Rotate bottomleft", Rotate, Start, End, Stay, 90},
    {41, "Rotate topleft", Rotate, Start, Start, Stay, -90},
    {42, "Rotate righttop", Rotate, End, Start, Stay, -90},
    {43, "Rotate bottomright", Rotate, End, End, Stay, -90},
    {44, "Rotate leftbottom", Rotate, Start, End, Stay, -90},
    {45, "Rotate center", Rotate, Middle, Middle, Stay, -180},
    {46, "Rotate center", Rotate, Middle, Middle, Stay, 180},
}};

namespace {

// Added to the alpha channel by a colour transform, -255 takes a fully opaque picture to fully
// transparent.
constexpr int32_t FullyTransparent = -255;
constexpr uint16_t OutgoingDepth = 1;
// The incoming picture's depth is above the outgoing one, so it is drawn on top.
constexpr uint16_t IncomingDepth = 2;
// Inside the link button.
constexpr uint16_t ButtonRecordDepth = 1;
// With all states, the link shows the picture in every state, and the whole picture is the hit
// area.
constexpr uint8_t AllButtonStates = swf::ButtonState::Up | swf::ButtonState::Over |
                                    swf::ButtonState::Down | swf::ButtonState::HitTest;
constexpr uint32_t TransparentBlack = 0;
constexpr uint16_t HairlineWidth = 0;
constexpr float FitScale = 1;
// A movie counts its frames in 16 bits.
constexpr int32_t MaxTransitionFrames = std::numeric_limits<uint16_t>::max();

// Unknown ids give null, which EffectParams turns into empty parameter sets.
const TTransEffect* FindEffect(int32_t id) {
    auto row = std::find_if(TransitionEffectTable.begin(), TransitionEffectTable.end(),
                            [id](const TTransEffect& effect) { return effect.Id == id; });
    return row == TransitionEffectTable.end() ? nullptr : &*row;
}

// Stage sizes come from project files unchecked; offsets derived from them
// are held at the ends of the 32-bit range.
int32_t Saturated(int64_t value) {
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

// -1 from the left or top, +1 from the right or bottom.
int32_t Direction(TEffectEdge edge) {
    // Middle and Off both give 0, i.e. no movement on that axis.
    if (edge == Start)
        return -1;
    return edge == End ? 1 : 0;
}

// The stage coordinate of an edge on an axis of the given size.
int32_t Anchor(TEffectEdge edge, int32_t size) {
    // On a 640-wide axis, Middle gives 320, End gives 640, and Start or Off gives 0.
    if (edge == Middle)
        return size / 2;
    return edge == End ? size : 0;
}

int32_t Shrink(TEffectEdge edge, int32_t size) {
    // An Off axis keeps its full size; otherwise the size starts reduced by all of it, to zero
    // width or height. Negating INT32_MIN saturates to INT32_MAX.
    return edge == Off ? 0 : Saturated(-int64_t(size));
}

// --- the families: the incoming picture ------------------------------------------------

TEffectParams FadeIn() {
    return {.A = FullyTransparent};
}

TEffectParams SlideIn(const TTransEffect& e, int32_t w, int32_t h) {
    // Slide from left on a 640-wide stage gives Dx -640, so the picture starts one stage width to
    // the left and ends at 0.
    return {.Dx = Saturated(int64_t(Direction(e.EdgeX)) * w),
            .Dy = Saturated(int64_t(Direction(e.EdgeY)) * h)};
}

TEffectParams ExpandIn(const TTransEffect& e, int32_t w, int32_t h) {
    // The pivot sits on the edge the picture grows from: x 0 for left, x w for right, w/2 for
    // Center.
    return {.Px = Anchor(e.EdgeX, w),
            .Py = Anchor(e.EdgeY, h),
            .Dw = Shrink(e.EdgeX, w),
            .Dh = Shrink(e.EdgeY, h)};
}

TEffectParams RotateIn(const TTransEffect& e, int32_t w, int32_t h) {
    // The picture turns about the corner or centre pivot, starting rotated by Angle and ending
    // unrotated.
    return {.Px = Anchor(e.EdgeX, w), .Py = Anchor(e.EdgeY, h), .R = e.Angle};
}

// --- the outgoing picture --------------------------------------------------------------

TEffectParams FadeOutParams() {
    return {.A = FullyTransparent};
}

TEffectParams PushOut(const TTransEffect& e, int32_t w, int32_t h) {
    // The outgoing picture moves opposite to the incoming one's start: slide from left gives Dx
    // +640 on a 640 stage, toward the right.
    return {.Dx = Saturated(-int64_t(Direction(e.EdgeX)) * w),
            .Dy = Saturated(-int64_t(Direction(e.EdgeY)) * h)};
}

// Toward the far edge: the pivot sits on it while the size shrinks.
TEffectParams SqueezeOut(const TTransEffect& e, int32_t w, int32_t h) {
    assert(e.EdgeX != Middle && e.EdgeY != Middle && "a squeeze has a far edge");
    // Squeeze from left puts the pivot at x w, the right edge, so the outgoing width collapses
    // toward that edge.
    return {.Px = e.EdgeX == Start ? w : 0,
            .Py = e.EdgeY == Start ? h : 0,
            .Dw = Shrink(e.EdgeX, w),
            .Dh = Shrink(e.EdgeY, h)};
}

// --- frames ----------------------------------------------------------------------------

// The offset left of start offset c at step value b of t frames: it reaches 0
// at b = t - 1. Taken in 64 bits, which equals the 32-bit result wherever that
// one does not overflow.
int64_t Progress(int64_t c, int32_t b, int32_t t) {
    assert(t > 0 && "a transition has frames");
    // With t 4 and c -640, b = 0 to 3 gives -480, -320, -160 and 0. Division truncates toward
    // zero.
    return (int64_t(t) - b - 1) * c / t;
}

double ScaleFactor(int64_t size, int32_t basis) {
    // A picture fitted to no width has nothing to scale.
    if (basis == 0)
        return 1;
    return double(size) / basis;
}

// The size the picture's scale factors refer to: the picture as it would
// fill the whole stage.
TPictureSize ScaleBasis(const model::TSlideShow& show, const TSlidePicture& slide) {
    // Without a character, StyledPictureSize gets no picture size and works from the style and
    // stage alone.
    std::optional<TPictureSize> picture;
    if (slide.SlideFlashImage)
        picture = TPictureSize{slide.SlideFlashImage->Width(), slide.SlideFlashImage->Height()};
    return StyledPictureSize(slide.Slide.ImageStyle, picture, show.MovieWidth, show.MovieHeight);
}

// A position in pixels the placement can hold once in the movie's units.
int32_t PlacementCoordinate(const flash::TFlashMovie& movie, int64_t pixels) {
    // With a unit factor of 20, the limit is 107,374,182 pixels either way; beyond it, the
    // transition throws a Limit error.
    const int64_t limit = std::numeric_limits<int32_t>::max() / movie.UnitFactor();
    if (pixels < -limit || pixels > limit)
        throw swf::ESWFError("Transition: position " + std::to_string(pixels) +
                                 " is out of the movie's range",
                             swf::TErrorKind::Limit);
    return int32_t(pixels);
}

void ApplyFrameTransform(const flash::TFlashMovie& movie, flash::TFlashPlaceObject& place,
                         const TEffectParams& p, TPictureSize basis, int32_t b, int32_t t) {
    // Offsets that work out to 0 leave the placement untouched, so the incoming picture's last
    // frame carries only a translation.
    const int64_t alpha = Progress(p.A, b, t);
    if (alpha != 0)
        place.ColorTransform().SetAddA(Saturated(alpha));
    const int64_t angle = Progress(p.R, b, t);
    if (angle != 0)
        place.SetRotate(float(angle));
    // The size is clamped at 0, and scale is the size over the basis. Basis 640, Dw -640, t 4, b
    // 0: progress is -480, the width is 160, and the scale is 0.25.
    const int64_t width = std::max<int64_t>(basis.Width + Progress(p.Dw, b, t), 0);
    const int64_t height = std::max<int64_t>(basis.Height + Progress(p.Dh, b, t), 0);
    if (width != basis.Width || height != basis.Height)
        place.SetScale(float(ScaleFactor(width, basis.Width)),
                       float(ScaleFactor(height, basis.Height)));
    // The position is the pivot plus what remains of the slide offset, checked against the movie's
    // unit range.
    place.SetTranslate(PlacementCoordinate(movie, p.Px + Progress(p.Dx, b, t)),
                       PlacementCoordinate(movie, p.Py + Progress(p.Dy, b, t)));
}

// The picture's rectangle drawn about its pivot, filled with its bitmap
// stretched over it; without a bitmap only a transparent outline.
flash::TFlashShape& AddPictureShape(flash::TFlashMovie& movie, const model::TSlideShow& show,
                                    const TSlidePicture& slide, const TEffectParams& p) {
    flash::TFlashShape& shape = movie.AddRectangle(PictureRect(show, slide, p.Px, p.Py));
    shape.SetLineStyle(HairlineWidth, TransparentBlack);
    if (slide.SlideFlashImage)
        shape.SetBitmapFill(*slide.SlideFlashImage, flash::TBitmapFillMode::Fit, FitScale,
                            FitScale);
    return shape;
}

} // namespace

// Id 1 gives "1 - Fade"; an unknown id gives an empty string.
std::string EffectText(int32_t id) {
    for (size_t row = 0; row < TransitionEffectTable.size(); ++row) {
        if (TransitionEffectTable[row].Id == id)
            return std::to_string(row) + " - " + std::string(TransitionEffectTable[row].Name);
    }
    return {};
}

// The stage sizes are used as given; FindEffect failing yields default sets, so neither picture
// moves.
TEffectParamSets EffectParams(int32_t id, int32_t movieWidth, int32_t movieHeight) {
    const TTransEffect* effect = FindEffect(id);
    if (!effect)
        return {};
    const int32_t w = movieWidth;
    const int32_t h = movieHeight;
    TEffectParamSets sets;
    switch (effect->Family) {
    case None:
        break;
    case Fade:
        sets.Incoming = FadeIn();
        break;
    case Slide:
        sets.Incoming = SlideIn(*effect, w, h);
        break;
    case Expand:
        sets.Incoming = ExpandIn(*effect, w, h);
        break;
    case Rotate:
        sets.Incoming = RotateIn(*effect, w, h);
        break;
    }
    switch (effect->Outgoing) {
    case Stay:
        break;
    case FadeOut:
        sets.Outgoing = FadeOutParams();
        break;
    case Push:
        sets.Outgoing = PushOut(*effect, w, h);
        break;
    case Squeeze:
        sets.Outgoing = SqueezeOut(*effect, w, h);
        break;
    }
    return sets;
}

bool AddTransition(flash::TFlashMovie& movie, const model::TSlideShow& show,
                   const TSlidePicture& incoming, const TSlidePicture* outgoing) {
    // With 0 or fewer frames the loop never runs: the shapes are still added, but no frame is
    // shown.
    const int32_t frames = incoming.Slide.TransitionFrames;
    if (frames > MaxTransitionFrames)
        throw swf::ESWFError("Transition: TransitionFrames " + std::to_string(frames) +
                                 " exceeds the " + std::to_string(MaxTransitionFrames) +
                                 " frames of a movie",
                             swf::TErrorKind::Limit);
    const TEffectParamSets params =
        EffectParams(incoming.Slide.TransitionEffect, show.MovieWidth, show.MovieHeight);

    const flash::TFlashVisualObject* incomingObject =
        &AddPictureShape(movie, show, incoming, params.Incoming);
    // A link wraps the incoming shape in a button, and the button is what gets placed each frame.
    if (!incoming.Slide.LinkURL.empty()) {
        flash::TFlashButton& button = movie.AddButton(false, true);
        button.AddRecord(*incomingObject, AllButtonStates, ButtonRecordDepth);
        button.ReleaseActions().GetURL(incoming.Slide.LinkURL, incoming.Slide.LinkTarget);
        incomingObject = &button;
    }
    // The outgoing shape is built with the outgoing parameters, so it is drawn about its own
    // pivot.
    const flash::TFlashShape* outgoingShape =
        outgoing ? &AddPictureShape(movie, show, *outgoing, params.Outgoing) : nullptr;

    const TPictureSize incomingBasis = ScaleBasis(show, incoming);
    const TPictureSize outgoingBasis = outgoing ? ScaleBasis(show, *outgoing) : TPictureSize{};
    for (int32_t k = 0; k < frames; ++k) {
        // Both depths are cleared and placed anew each frame, so a frame's transform never builds
        // on the previous one.
        movie.RemoveObject(OutgoingDepth);
        movie.RemoveObject(IncomingDepth);
        ApplyFrameTransform(movie, movie.PlaceObject(*incomingObject, IncomingDepth),
                            params.Incoming, incomingBasis, k, frames);
        if (outgoingShape)
            ApplyFrameTransform(movie, movie.PlaceObject(*outgoingShape, OutgoingDepth),
                                params.Outgoing, outgoingBasis, frames - k, frames);
        movie.ShowFrame(1);
    }
    // Lands in the slide's first hold frame.
    movie.RemoveObject(OutgoingDepth);
    // Every path that does not throw returns true.
    return true;
}

} // namespace generator
