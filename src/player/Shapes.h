#pragma once

// Turns SWF shape records into painter paths. An SWF edge carries a fill on
// each side (FillStyle0 left, FillStyle1 right); each fill style's edges are
// gathered with a common orientation and linked into closed contours.

#include "player/MovieData.h"
#include "swf/SWFShapes.h"

namespace player {

// swfVersion: the movie's, which decides whether bitmap fills are smoothed.
TFillStyle ConvertFillStyle(const swf::TSWFFillStyle& style, uint8_t swfVersion);
TLineStyle ConvertLineStyle(const swf::TSWFLineStyle& style);

// windingFill: DefineShape4's non-zero rule instead of even-odd.
TShapeDef BuildShape(const swf::TSWFDefineShape& shape, bool windingFill, uint8_t swfVersion);

// A font glyph: every fill index stands for the one glyph fill.
QPainterPath BuildGlyph(const swf::TSWFShapeRecordList& records);

} // namespace player
