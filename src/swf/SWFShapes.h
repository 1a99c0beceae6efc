#pragma once

// Shape characters: the DefineShape tags. Their styles and records are in
// SWFShapeRecords.h, which font glyphs use too.

#include "SWFShapeRecords.h"

namespace swf {

// --- shape tags ----------------------------------------------------------------------

// DefineShape (code 2) and the base of the later forms. The tag owns its
// lists unless BorrowLists hands it the caller's.
class TSWFDefineShape : public TSWFObject {
public:
    TSWFDefineShape() : TSWFDefineShape(TTagCode::DefineShape, false) {}
    TSWFDefineShape(const TSWFDefineShape&) = delete;
    TSWFDefineShape& operator=(const TSWFDefineShape&) = delete;

    TSWFShapeRecordList& Records() { return *RecordsRef; }
    const TSWFShapeRecordList& Records() const { return *RecordsRef; }
    TSWFFillStyleList& FillStyles() { return *FillsRef; }
    const TSWFFillStyleList& FillStyles() const { return *FillsRef; }
    TSWFLineStyleList& LineStyles() { return *LinesRef; }
    const TSWFLineStyleList& LineStyles() const { return *LinesRef; }

    // Uses the caller's lists, which must outlive the tag's use of them; the
    // writer never changes them.
    void BorrowLists(TSWFFillStyleList& fills, TSWFLineStyleList& lines,
                     TSWFShapeRecordList& records);
    bool OwnsLists() const { return RecordsRef == &OwnRecords; }

    // Copies bounds, alpha flag, styles and records into lists of its own.
    void Assign(const TBasedSWFObject& source) override;
    void ReadFromStream(TBitsReader& reader) override;
    void WriteTagBody(TBitsEngine& be) override;
    void Describe(TJsonWriter& out) const override;
    virtual bool Equals(const TSWFDefineShape& other) const;
    friend bool operator==(const TSWFDefineShape& a, const TSWFDefineShape& b) {
        return a.Equals(b);
    }

    uint16_t ShapeId = 0;
    TSWFRect ShapeBounds;
    // Colours as RGBA (true) or RGB (false).
    bool HasAlpha = false;

protected:
    TSWFDefineShape(TTagCode code, bool hasAlpha);
    virtual TStyleFormat Format() const { return {HasAlpha, false}; }
    // DefineShape4 writes its edge bounds and flags after ShapeBounds.
    virtual void WriteBoundsExtension(TBitsEngine& be) const { (void)be; }
    virtual void ReadBoundsExtension(TBitsReader& reader) { (void)reader; }
    virtual void DescribeBoundsExtension(TJsonWriter& out) const { (void)out; }

private:
    TSWFShapeRecordList OwnRecords;
    TSWFFillStyleList OwnFills;
    TSWFLineStyleList OwnLines;
    TSWFShapeRecordList* RecordsRef = &OwnRecords;
    TSWFFillStyleList* FillsRef = &OwnFills;
    TSWFLineStyleList* LinesRef = &OwnLines;
};

// Written as DefineShape3 (code 32, RGBA) or DefineShape2 (code 22, RGB).
class TSWFDefineShape3 : public TSWFDefineShape {
public:
    explicit TSWFDefineShape3(bool hasAlpha = true)
        : TSWFDefineShape(hasAlpha ? TTagCode::DefineShape3 : TTagCode::DefineShape2, hasAlpha) {}

    // DefineShape2 or DefineShape3; HasAlpha is set apart.
    void SetTagCode(TTagCode code);
    int MinVersion() const override { return 3; }
};

class TSWFDefineShape4 final : public TSWFDefineShape {
public:
    TSWFDefineShape4() : TSWFDefineShape(TTagCode::DefineShape4, true) {}

    int MinVersion() const override { return 8; }
    void Assign(const TBasedSWFObject& source) override;
    bool Equals(const TSWFDefineShape& other) const override;

    TSWFRect EdgeBounds;
    bool UsesFillWindingRule = false;
    bool UsesNonScalingStrokes = false;
    bool UsesScalingStrokes = false;

protected:
    TStyleFormat Format() const override { return {HasAlpha, true}; }
    void WriteBoundsExtension(TBitsEngine& be) const override;
    void ReadBoundsExtension(TBitsReader& reader) override;
    void DescribeBoundsExtension(TJsonWriter& out) const override;
};

} // namespace swf
