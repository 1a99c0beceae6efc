#pragma once

#include "FlashObject.h"
#include "swf/SWFShapes.h"
#include "swf/SWFStream.h"

#include <cstdint>
#include <memory>

namespace flash {

class TFlashImage;

// The pen that draws shape records: shapes and font glyphs. Coordinates are
// in the movie's units and are stored as twips; without a movie, and in raw
// mode, they are taken as twips.
class TFlashEdges {
public:
    // Appends to records, which it does not own.
    explicit TFlashEdges(swf::TSWFShapeRecordList& records,
                         const swf::TBasedSWFStream* movie = nullptr)
        : Records(&records), Movie(movie) {}

    void SetMovie(const swf::TBasedSWFStream* movie) { Movie = movie; }
    bool RawMode() const { return Raw; }
    void SetRawMode(bool raw) { Raw = raw; }
    int32_t PenX() const { return FPenX; }
    int32_t PenY() const { return FPenY; }

    // Reuses a style change that ends the list; a move to where the pen is
    // before anything was drawn is left out.
    swf::TSWFStyleChangeRecord& MoveTo(int32_t x, int32_t y);
    // Lines longer than an edge record holds become several edges.
    void LineTo(int32_t x, int32_t y);
    void LineDelta(int32_t dx, int32_t dy);
    // A quadratic curve; degenerate ones become straight edges.
    void CurveTo(int32_t controlX, int32_t controlY, int32_t anchorX, int32_t anchorY);
    void DrawRectangle(int32_t width, int32_t height);
    // Back to the start of the path.
    void CloseShape();
    void EndShape();
    // Mirrors every record drawn so far.
    void FlipEdges(bool flipX, bool flipY);

    // Copies the pen state; the record list and the movie stay.
    void AssignPen(const TFlashEdges& source);

private:
    int Factor() const;
    // A coordinate in twips; throws when it does not fit.
    int32_t Scaled(int64_t v) const;
    // Straight edges by a delta in twips, then the pen moves by it.
    void AddLine(int64_t dx, int64_t dy);

    swf::TSWFShapeRecordList* Records;
    const swf::TBasedSWFStream* Movie;
    int32_t FPenX = 0, FPenY = 0;
    int32_t StartX = 0, StartY = 0;
    bool Raw = false;
};

// How a bitmap fills a shape.
enum class TBitmapFillMode : uint8_t {
    // Clipped at the given scale.
    Clipped = 0,
    // Stretched over the shape's bounds.
    Fit = 1,
    // Repeated at the given scale.
    Tiled = 2,
};

// A vector character: shape records with fill and line styles, drawn through
// Edges. Styles are selected on the first record, so they may be set in any
// order.
class TFlashShape : public TFlashVisualObject {
public:
    TFlashShape();
    TFlashShape(const TFlashShape&) = delete;
    TFlashShape& operator=(const TFlashShape&) = delete;

    swf::TSWFShapeRecordList& Records() { return FRecords; }
    const swf::TSWFShapeRecordList& Records() const { return FRecords; }
    // Twips.
    swf::TSWFRect& Bounds() { return FBounds; }
    const swf::TSWFRect& Bounds() const { return FBounds; }
    TFlashEdges& Edges() { return FEdges; }
    const swf::TSWFFillStyleList& FillStyles() const { return FFillStyles; }
    const swf::TSWFLineStyleList& LineStyles() const { return FLineStyles; }
    bool HasAlpha() const { return FHasAlpha; }

    // width in caller units; colours packed R | G<<8 | B<<16 | A<<24, or
    // without alpha (opaque).
    swf::TSWFLineStyle& SetLineStyle(uint16_t width, uint32_t rgba);
    swf::TSWFLineStyle& SetLineStyle(uint16_t width, swf::TSWFRGBRec rgb);
    swf::TSWFFillStyle& SetSolidFill(uint32_t rgba);
    swf::TSWFFillStyle& SetSolidFill(swf::TSWFRGBRec rgb);
    // Fills with the image and makes sure the movie defines the image before
    // the shape. The scales apply to the clipped and tiled modes.
    swf::TSWFFillStyle& SetBitmapFill(const TFlashImage& image, TBitmapFillMode mode,
                                      float scaleX = 1, float scaleY = 1);

    // Selects the style; a style equal to one the shape has selects that one
    // instead of adding a copy. Returns the style in the list.
    swf::TSWFFillStyle& AddFillStyle(std::unique_ptr<swf::TSWFFillStyle> fill);
    swf::TSWFLineStyle& AddLineStyle(std::unique_ptr<swf::TSWFLineStyle> line);

    void Assign(const swf::TBasedSWFObject& source) override;
    int MinVersion() const override;
    void WriteToStream(swf::TBitsEngine& be) override;

protected:
    void OwnerChanged() override;

private:
    swf::TSWFStyleChangeRecord* FirstStyleChange();

    swf::TSWFShapeRecordList FRecords;
    swf::TSWFRect FBounds;
    TFlashEdges FEdges;
    swf::TSWFFillStyleList FFillStyles;
    swf::TSWFLineStyleList FLineStyles;
    bool FHasAlpha = false;
};

} // namespace flash
