/*
 * Builds shape characters. TFlashEdges appends style-change, straight and curved edge records to a
 * list it points to but does not own. It keeps a pen in twips and scales caller units by the
 * owning movie's factor unless Raw is set. TFlashShape owns that list together with its fill
 * styles, line styles and bounds. Equal styles are shared, and the latest style added is selected
 * on the first style-change record. A bitmap fill moves its image ahead of the shape in the
 * movie's list, and writing grows the bounds by half the widest line before emitting a
 * TSWFDefineShape3.
 */
#include "FlashShape.h"

#include "FlashImage.h"
#include "FlashMovie.h"
#include "swf/SWFError.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <limits>
#include <string>

namespace flash {

namespace {

// A straight edge stores each delta in at most 17 signed bits.
constexpr int64_t MaxEdgeDelta = 65535;
// The bitmap fill starts this many twips up and left of the shape's corner.
constexpr int32_t BitmapFillInset = 5;
// Added to a fitted bitmap's scale so the bitmap covers the whole shape.
constexpr double FitScaleMargin = 15.0 / 4096.0;
// Cap on a fitted scale, also used when the image has no pixels along an axis.
constexpr double MaxFitScale = 16383.0;
// The versions MinVersion reports with and without transparent colours.
constexpr int AlphaShapeVersion = 3;
constexpr int OpaqueShapeVersion = 2;
constexpr uint8_t Opaque = 255;

bool FitsInt32(int64_t v) {
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// num / den rounded half to even; den > 0.
int64_t RoundDivHalfEven(int64_t num, int64_t den) {
    assert(den > 0 && "a positive divisor");
    // Floor division: C++ truncates toward zero, so a negative remainder is moved into [0, den) by
    // stepping q down. For -7/2, q -3 and r -1 become q -4 and r 1, and the tie stays on the even
    // -4; 7/2 rounds to 4 and 5/2 to 2.
    int64_t q = num / den;
    int64_t r = num % den;
    if (r < 0) {
        --q;
        r += den;
    }
    if (2 * r > den || (2 * r == den && (q & 1) != 0))
        ++q;
    return q;
}

int64_t CeilDiv(int64_t num, int64_t den) {
    // For num >= 0 and den > 0: 65536 over 65535 gives 2.
    return (num + den - 1) / den;
}

// Negation that cannot overflow: -2^31 stays as it is.
int32_t Negated(int32_t v) {
    // Negating in unsigned arithmetic wraps instead of overflowing, and the conversion back is
    // modulo 2^32 under C++20.
    return int32_t(0u - uint32_t(v));
}

uint8_t AlphaOf(uint32_t rgba) {
    // Alpha sits in the top byte of the packed R | G<<8 | B<<16 | A<<24 colour.
    return uint8_t(rgba >> 24);
}

} // namespace

// --- TFlashEdges -------------------------------------------------------------------

int TFlashEdges::Factor() const {
    // Raw edges take twips directly; without a movie there is no factor to apply.
    if (Raw || !Movie)
        return 1;
    return Movie->UnitFactor();
}

int32_t TFlashEdges::Scaled(int64_t v) const {
    // Only a range check; callers have already multiplied by the factor.
    if (!FitsInt32(v))
        throw swf::ESWFError("Shape records: coordinate " + std::to_string(v) +
                             " twips is out of range");
    return int32_t(v);
}

swf::TSWFStyleChangeRecord& TFlashEdges::MoveTo(int32_t x, int32_t y) {
    int f = Factor();
    int32_t tx = Scaled(int64_t(x) * f);
    int32_t ty = Scaled(int64_t(y) * f);
    swf::TSWFStyleChangeRecord* record = nullptr;
    // A trailing style-change record is reused, so successive moves or style changes merge into
    // one record.
    if (!Records->empty() && Records->back()->RecordKind() == swf::TShapeRecordKind::StyleChange) {
        record = static_cast<swf::TSWFStyleChangeRecord*>(Records->back().get());
    } else {
        Records->push_back(std::make_unique<swf::TSWFStyleChangeRecord>());
        record = static_cast<swf::TSWFStyleChangeRecord*>(Records->back().get());
    }
    // At the very start, a move to where the pen already is adds no move to the record.
    if (tx == FPenX && ty == FPenY && Records->size() <= 1)
        return *record;
    // The start point is what CloseShape draws back to.
    FPenX = StartX = tx;
    FPenY = StartY = ty;
    record->SetMoveTo(tx, ty);
    return *record;
}

void TFlashEdges::AddLine(int64_t dx, int64_t dy) {
    if (dx == 0 && dy == 0)
        return;
    // Both end coordinates are checked before any record is pushed, so a throw leaves the list
    // unchanged.
    int32_t endX = Scaled(FPenX + dx);
    int32_t endY = Scaled(FPenY + dy);
    // Enough pieces that each delta stays within MaxEdgeDelta on both axes.
    int64_t pieces =
        std::max(CeilDiv(std::abs(dx), MaxEdgeDelta), CeilDiv(std::abs(dy), MaxEdgeDelta));
    int64_t doneX = 0, doneY = 0;
    for (int64_t g = 1; g <= pieces; ++g) {
        // Cumulative positions are rounded and then differenced, so the pieces sum exactly to dx
        // and dy. For example, dx 150000 needs 3 pieces, ending at 50000, 100000 and 150000.
        int64_t x = RoundDivHalfEven(dx * g, pieces);
        int64_t y = RoundDivHalfEven(dy * g, pieces);
        Records->push_back(
            std::make_unique<swf::TSWFStraightEdgeRecord>(int32_t(x - doneX), int32_t(y - doneY)));
        doneX = x;
        doneY = y;
    }
    FPenX = endX;
    FPenY = endY;
}

void TFlashEdges::LineTo(int32_t x, int32_t y) {
    int f = Factor();
    // The absolute point becomes a delta from the pen, both in twips.
    AddLine(int64_t(x) * f - FPenX, int64_t(y) * f - FPenY);
}

void TFlashEdges::LineDelta(int32_t dx, int32_t dy) {
    int f = Factor();
    AddLine(int64_t(dx) * f, int64_t(dy) * f);
}

void TFlashEdges::CurveTo(int32_t controlX, int32_t controlY, int32_t anchorX, int32_t anchorY) {
    int f = Factor();
    int32_t endX = Scaled(int64_t(anchorX) * f);
    int32_t endY = Scaled(int64_t(anchorY) * f);
    // A curve that ends where it starts draws nothing, even when its control point is elsewhere.
    if (endX == FPenX && endY == FPenY)
        return;
    // The control is taken relative to the pen and the anchor relative to the control, the way
    // curved edge records store them.
    int64_t cdx = int64_t(controlX) * f - FPenX;
    int64_t cdy = int64_t(controlY) * f - FPenY;
    int64_t adx = (int64_t(anchorX) - controlX) * f;
    int64_t ady = (int64_t(anchorY) - controlY) * f;
    // Degenerate curves become straight lines: the control on the pen, the anchor on the control,
    // or all three points on one horizontal or vertical line.
    if (cdx == 0 && cdy == 0) {
        AddLine(adx, ady);
    } else if (adx == 0 && ady == 0) {
        AddLine(cdx, cdy);
    } else if (cdy == 0 && ady == 0) {
        AddLine(cdx + adx, 0);
    } else if (cdx == 0 && adx == 0) {
        AddLine(0, cdy + ady);
    } else {
        // A curved edge is not split the way a line is, so each delta must fit 32 bits on its own.
        if (!FitsInt32(cdx) || !FitsInt32(cdy) || !FitsInt32(adx) || !FitsInt32(ady))
            throw swf::ESWFError("Shape records: a curve too long for a curved edge");
        Records->push_back(std::make_unique<swf::TSWFCurvedEdgeRecord>(int32_t(cdx), int32_t(cdy),
                                                                       int32_t(adx), int32_t(ady)));
    }
    FPenX = endX;
    FPenY = endY;
}

void TFlashEdges::DrawRectangle(int32_t width, int32_t height) {
    // Deltas from the current pen, so the rectangle starts wherever the pen is; Negated keeps the
    // negation of -2^31 from overflowing.
    LineDelta(width, 0);
    LineDelta(0, height);
    LineDelta(Negated(width), 0);
    LineDelta(0, Negated(height));
}

void TFlashEdges::CloseShape() {
    // Draws back to the point of the last MoveTo; AddLine adds nothing when the pen is already
    // there.
    AddLine(int64_t(StartX) - FPenX, int64_t(StartY) - FPenY);
}

void TFlashEdges::EndShape() {
    Records->push_back(std::make_unique<swf::TSWFEndShapeRecord>());
}

void TFlashEdges::FlipEdges(bool flipX, bool flipY) {
    // Flips in place by negating every delta, including the move stored in a style-change record.
    for (auto& record : *Records) {
        switch (record->RecordKind()) {
        case swf::TShapeRecordKind::StyleChange: {
            auto& change = static_cast<swf::TSWFStyleChangeRecord&>(*record);
            if (flipX)
                change.MoveDeltaX = Negated(change.MoveDeltaX);
            if (flipY)
                change.MoveDeltaY = Negated(change.MoveDeltaY);
            break;
        }
        case swf::TShapeRecordKind::StraightEdge: {
            auto& edge = static_cast<swf::TSWFStraightEdgeRecord&>(*record);
            if (flipX)
                edge.DeltaX = Negated(edge.DeltaX);
            if (flipY)
                edge.DeltaY = Negated(edge.DeltaY);
            break;
        }
        case swf::TShapeRecordKind::CurvedEdge: {
            auto& curve = static_cast<swf::TSWFCurvedEdgeRecord&>(*record);
            if (flipX) {
                curve.ControlDeltaX = Negated(curve.ControlDeltaX);
                curve.AnchorDeltaX = Negated(curve.AnchorDeltaX);
            }
            if (flipY) {
                curve.ControlDeltaY = Negated(curve.ControlDeltaY);
                curve.AnchorDeltaY = Negated(curve.AnchorDeltaY);
            }
            break;
        }
        case swf::TShapeRecordKind::End:
            break;
        }
    }
}

void TFlashEdges::AssignPen(const TFlashEdges& source) {
    // Copies only the pen state and the Raw flag; the records pointer and the movie stay with this
    // object.
    FPenX = source.FPenX;
    FPenY = source.FPenY;
    StartX = source.StartX;
    StartY = source.StartY;
    Raw = source.Raw;
}

// --- TFlashShape -------------------------------------------------------------------

TFlashShape::TFlashShape() : FEdges(FRecords) {
    // Starts the list with a style-change record that has fill style 1 turned on, so AddFillStyle
    // and AddLineStyle have a record to select their style on.
    FEdges.MoveTo(0, 0).StateFillStyle1 = true;
}

void TFlashShape::OwnerChanged() {
    // The edges read the owner's factor, so drawing is scaled only after the shape has been added
    // to a movie.
    FEdges.SetMovie(Owner());
}

swf::TSWFStyleChangeRecord* TFlashShape::FirstStyleChange() {
    if (FRecords.empty() || FRecords.front()->RecordKind() != swf::TShapeRecordKind::StyleChange)
        return nullptr;
    return static_cast<swf::TSWFStyleChangeRecord*>(FRecords.front().get());
}

namespace {

// The 1-based index of an equal style, appending it when there is none.
template <typename T>
size_t IndexOrAppend(std::vector<std::unique_ptr<T>>& list, std::unique_ptr<T> style,
                     const std::string& what) {
    // An equal style is shared instead of stored twice. The index is 1-based because index 0
    // selects no style.
    auto it =
        std::find_if(list.begin(), list.end(), [&](const auto& item) { return *item == *style; });
    if (it != list.end())
        return size_t(it - list.begin()) + 1;
    // The limit keeps every index within uint16_t.
    if (list.size() >= std::numeric_limits<uint16_t>::max())
        throw swf::ESWFError(what + ": more than 65535 styles");
    list.push_back(std::move(style));
    return list.size();
}

} // namespace

swf::TSWFFillStyle& TFlashShape::AddFillStyle(std::unique_ptr<swf::TSWFFillStyle> fill) {
    assert(fill && "a fill style to add");
    size_t index =
        IndexOrAppend(FFillStyles, std::move(fill), "Shape " + std::to_string(CharacterId()));
    // The style just added or matched becomes the one the first style-change record selects.
    if (auto* first = FirstStyleChange())
        first->SetFillStyle1(uint16_t(index));
    return *FFillStyles[index - 1];
}

swf::TSWFLineStyle& TFlashShape::AddLineStyle(std::unique_ptr<swf::TSWFLineStyle> line) {
    assert(line && "a line style to add");
    size_t index =
        IndexOrAppend(FLineStyles, std::move(line), "Shape " + std::to_string(CharacterId()));
    if (auto* first = FirstStyleChange())
        first->SetLineStyle(uint16_t(index));
    return *FLineStyles[index - 1];
}

swf::TSWFLineStyle& TFlashShape::SetLineStyle(uint16_t width, uint32_t rgba) {
    int64_t twips = int64_t(width) * UnitFactor();
    // The scaled width must fit 16 bits: 3277 with a factor of 20 is 65540 twips and throws.
    if (twips > std::numeric_limits<uint16_t>::max())
        throw swf::ESWFError("Shape " + std::to_string(CharacterId()) + ": line width " +
                             std::to_string(twips) + " twips does not fit in 16 bits");
    // Any transparent colour switches the shape to alpha colours and raises MinVersion.
    if (AlphaOf(rgba) < Opaque)
        FHasAlpha = true;
    return AddLineStyle(std::make_unique<swf::TSWFLineStyle>(uint16_t(twips), rgba));
}

swf::TSWFLineStyle& TFlashShape::SetLineStyle(uint16_t width, swf::TSWFRGBRec rgb) {
    return SetLineStyle(width, swf::MakeSWFRGBA(rgb.R, rgb.G, rgb.B, Opaque));
}

swf::TSWFFillStyle& TFlashShape::SetSolidFill(uint32_t rgba) {
    if (AlphaOf(rgba) < Opaque)
        FHasAlpha = true;
    return AddFillStyle(std::make_unique<swf::TSWFColorFill>(rgba));
}

swf::TSWFFillStyle& TFlashShape::SetSolidFill(swf::TSWFRGBRec rgb) {
    return SetSolidFill(swf::MakeSWFRGBA(rgb.R, rgb.G, rgb.B, Opaque));
}

swf::TSWFFillStyle& TFlashShape::SetBitmapFill(const TFlashImage& image, TBitmapFillMode mode,
                                               float scaleX, float scaleY) {
    auto fill = std::make_unique<swf::TSWFImageFill>();
    fill->BitmapId = image.CharacterId();
    // Computed from the bounds as they are now, so bounds changed later do not move the bitmap.
    int32_t left = FBounds.Xmin() - BitmapFillInset;
    int32_t top = FBounds.Ymin() - BitmapFillInset;
    switch (mode) {
    case TBitmapFillMode::Clipped:
    case TBitmapFillMode::Tiled:
        if (mode == TBitmapFillMode::Tiled)
            fill->SetFillStyleType(swf::TFillStyleType::RepeatingBitmap);
        // At scale 1, each bitmap pixel spans TwipsPerPixel twips.
        fill->Matrix.SetScale(double(swf::TwipsPerPixel) * scaleX,
                              double(swf::TwipsPerPixel) * scaleY);
        fill->Matrix.SetTranslate(left, top);
        break;
    case TBitmapFillMode::Fit: {
        auto fit = [](int64_t twips, int64_t pixels) {
            if (pixels <= 0)
                return MaxFitScale;
            // The shape span over the image pixels, plus a small margin: 2000 twips across 100
            // pixels gives about 20.0037.
            return std::min(double(twips) / double(pixels) + FitScaleMargin, MaxFitScale);
        };
        fill->Matrix.SetScale(fit(int64_t(FBounds.Xmax()) - FBounds.Xmin(), image.Width()),
                              fit(int64_t(FBounds.Ymax()) - FBounds.Ymin(), image.Height()));
        fill->Matrix.SetTranslate(left, top);
        break;
    }
    }
    swf::TSWFFillStyle& result = AddFillStyle(std::move(fill));
    // The image must be defined before a shape that fills with it; MoveBefore leaves the image
    // alone when it already comes first.
    if (Owner())
        Owner()->MoveBefore(image, *this);
    return result;
}

void TFlashShape::Assign(const swf::TBasedSWFObject& source) {
    TFlashVisualObject::Assign(source);
    const auto& shape = static_cast<const TFlashShape&>(source);
    // Deep copies, so the two shapes share no records or styles.
    FRecords = swf::CloneList(shape.FRecords);
    FFillStyles = swf::CloneList(shape.FFillStyles);
    FLineStyles = swf::CloneList(shape.FLineStyles);
    FBounds = shape.FBounds;
    FHasAlpha = shape.FHasAlpha;
    // FEdges still points at this shape's own records; only its pen state is copied.
    FEdges.AssignPen(shape.FEdges);
    SetCharacterId(shape.CharacterId());
}

int TFlashShape::MinVersion() const {
    return FHasAlpha ? AlphaShapeVersion : OpaqueShapeVersion;
}

void TFlashShape::WriteToStream(swf::TBitsEngine& be) {
    int64_t widest = 0;
    for (const auto& line : FLineStyles)
        widest = std::max<int64_t>(widest, line->Width);
    // The bounds grow by half the widest line, so a 40-twip line adds 20 on every side.
    int64_t grow = widest / 2;
    auto edge = [&](int64_t v) {
        if (!FitsInt32(v))
            throw swf::ESWFError("Shape " + std::to_string(CharacterId()) +
                                 ": bounds out of range");
        return int32_t(v);
    };
    swf::TRectRec grown{edge(FBounds.Xmin() - grow), edge(FBounds.Xmax() + grow),
                        edge(FBounds.Ymin() - grow), edge(FBounds.Ymax() + grow)};
    // The flag selects alpha colours for the shape's styles.
    swf::TSWFDefineShape3 tag(FHasAlpha);
    tag.ShapeId = CharacterId();
    tag.ShapeBounds.SetRec(grown);
    tag.BorrowLists(FFillStyles, FLineStyles, FRecords);
    tag.WriteToStream(be);
}

} // namespace flash
