#pragma once

#include "PictureGeometry.h"
#include "model/SlideShow.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace flash {
class TFlashMovie;
}

namespace generator {

// How the incoming picture enters.
enum class TEffectFamily : uint8_t { None, Fade, Slide, Expand, Rotate };

// Where on one axis an effect starts: the left or top edge (Start), the
// centre (Middle), the right or bottom edge (End), or not on this axis.
enum class TEffectEdge : uint8_t { Off, Start, Middle, End };

// What the outgoing picture does beneath the incoming one.
enum class TOutgoingMotion : uint8_t {
    Stay,
    FadeOut,
    // Moves out on the side opposite to where the incoming picture comes from.
    Push,
    // Shrinks toward the edge opposite to where the incoming picture comes from.
    Squeeze,
};

// One row of the effect table: the id stored in a slide, the name the user
// sees, and how the effect moves both pictures.
struct TTransEffect {
    int32_t Id = 0;
    std::string_view Name;
    TEffectFamily Family = TEffectFamily::None;
    TEffectEdge EdgeX = TEffectEdge::Off;
    TEffectEdge EdgeY = TEffectEdge::Off;
    TOutgoingMotion Outgoing = TOutgoingMotion::Stay;
    int32_t Angle = 0; // degrees, Rotate only
};

inline constexpr size_t TransitionEffectCount = 47;

// Ids 0 to 46 in row order; row 0 is "None", row 1 "Fade".
extern const std::array<TTransEffect, TransitionEffectCount> TransitionEffectTable;

// The row's position, " - " and its name ("1 - Fade"); empty for an id in no
// row.
std::string EffectText(int32_t id);

// The start offsets of one picture, all zero for a picture that stays.
struct TEffectParams {
    int32_t Px = 0, Py = 0; // pivot: the stage point the picture scales and turns about
    int32_t A = 0;          // alpha added at the start, -255 is fully transparent
    int32_t R = 0;          // start angle in degrees
    int32_t Dw = 0, Dh = 0; // start change of width and height in pixels
    int32_t Dx = 0, Dy = 0; // start displacement in pixels

    bool operator==(const TEffectParams&) const = default;
};

struct TEffectParamSets {
    TEffectParams Incoming;
    TEffectParams Outgoing;
};

// The offsets of an effect on a stage of movieWidth × movieHeight; an id in no
// row moves nothing.
TEffectParamSets EffectParams(int32_t id, int32_t movieWidth, int32_t movieHeight);

// Writes the incoming slide's TransitionFrames frames from the current frame
// on: its picture (or, with a LinkURL, a button that opens the link) at depth
// 2 over the outgoing slide's picture at depth 1, animated by the incoming
// slide's TransitionEffect, ending with the incoming picture at rest. The
// removal of depth 1 is left pending for the next frame. Throws
// swf::ESWFError for more frames than a movie holds or a position out of the
// movie's range.
bool AddTransition(flash::TFlashMovie& movie, const model::TSlideShow& show,
                   const TSlidePicture& incoming, const TSlidePicture* outgoing);

} // namespace generator
