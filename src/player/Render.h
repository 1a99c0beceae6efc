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

namespace player {

enum class TButtonState { Up, Over, Down };

// The state of each button on the stage, by depth; a missing depth is Up.
using TButtonStates = std::map<uint16_t, TButtonState>;

class TDisplayList; // the placed objects after a frame, see DisplayList.h

// The display list after playing the movie from its first frame up to frame
// (0-based) without any action changing the way: each frame's control tags
// applied in order.
TDisplayList DisplayListAt(const TPlayerMovie& movie, int frame);

// The frame as playing the movie up to it shows it, drawn at stage size (or
// at size, scaled to fit, keeping proportions and centred), background
// included. Format ARGB32_Premultiplied.
QImage RenderFrame(const TPlayerMovie& movie, int frame, const TButtonStates& buttons = {},
                   QSize size = {});

// Draws a display list into target (stage coordinates mapped onto target).
void PaintDisplayList(QPainter& painter, const TPlayerMovie& movie, const TDisplayList& list,
                      const TButtonStates& buttons, const QRectF& target);

// RenderFrame for a display list the caller holds (a player's).
QImage RenderDisplayList(const TPlayerMovie& movie, const TDisplayList& list,
                         const TButtonStates& buttons, QSize size = {});

// The rectangle the stage takes in an image of size: scaled to fit, keeping
// proportions, centred.
QRectF StageTarget(const TPlayerMovie& movie, QSize size);

// The depth of the topmost button whose hit-test area holds the point (stage
// pixels), if any.
std::optional<uint16_t> ButtonAt(const TPlayerMovie& movie, const TDisplayList& list,
                                 QPointF stagePoint);

} // namespace player
