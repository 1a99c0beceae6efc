#pragma once

// Drawing a frame: a pure function of the movie, the frame and the buttons'
// states, so tests, the command line and the window share it.

#include "player/PlayerMovie.h"

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace player {

enum class TButtonState { Up, Over, Down };

// The state of each button on the stage, by depth; a missing depth is Up.
using TButtonStates = std::map<uint16_t, TButtonState>;

class TDisplayList; // the placed objects after a frame, see DisplayList.h

// What drawing one frame may cost. A small movie can ask for any amount of
// work (a button that places itself N times over draws about N^depth
// objects), so each frame is drawn only as far as these reach.
struct TDrawLimits {
    int64_t MaxObjects = int64_t(1) << 14; // characters visited, those inside buttons included
    int64_t MaxEdges = int64_t(1) << 21;   // path elements filled, stroked, clipped or hit-tested
    int64_t MaxCoverage = 32;              // pixels filled, in images of the target's size
    // Bitmap pixels put through colour transforms: any one bitmap the player
    // takes on fits.
    int64_t MaxTransformedPixels = TPlayerLimits{}.MaxBitmapPixels;
};

// The one line that tells a frame was drawn in part; frame counts from 1.
std::string DrawnInPartMessage(int frame);

// The display list after playing the movie from its first frame up to frame
// (0-based) without any action changing the way: each frame's control tags
// applied in order.
TDisplayList DisplayListAt(const TPlayerMovie& movie, int frame);

// The frame as playing the movie up to it shows it, drawn at stage size (or
// at size, scaled to fit, keeping proportions and centred), background
// included. Format ARGB32_Premultiplied. complete, when given, tells
// whether the whole frame fitted in the limits.
QImage RenderFrame(const TPlayerMovie& movie, int frame, const TButtonStates& buttons = {},
                   QSize size = {}, bool* complete = nullptr, const TDrawLimits& limits = {});

// Draws a display list into target (stage coordinates mapped onto target).
// Returns false when the frame needed more work than limits allow: what fitted
// is drawn.
bool PaintDisplayList(QPainter& painter, const TPlayerMovie& movie, const TDisplayList& list,
                      const TButtonStates& buttons, const QRectF& target,
                      const TDrawLimits& limits = {});

// RenderFrame for a display list the caller holds (a player's).
QImage RenderDisplayList(const TPlayerMovie& movie, const TDisplayList& list,
                         const TButtonStates& buttons, QSize size = {}, bool* complete = nullptr,
                         const TDrawLimits& limits = {});

// The rectangle the stage takes in an image of size: scaled to fit, keeping
// proportions, centred.
QRectF StageTarget(const TPlayerMovie& movie, QSize size);

// The depth of the topmost button whose hit-test area holds the point (stage
// pixels), if any. Buttons beyond the limits' objects and edges are not
// found.
std::optional<uint16_t> ButtonAt(const TPlayerMovie& movie, const TDisplayList& list,
                                 QPointF stagePoint, const TDrawLimits& limits = {});

} // namespace player
