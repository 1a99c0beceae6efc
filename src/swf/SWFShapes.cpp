/*
 * Reads, writes, describes and compares DefineShape tags. Reading goes in stream order: id,
 * bounds, a bounds-extension hook, the style arrays (which yield the index widths), then the shape
 * records read with those widths; writing mirrors that order. The tag reaches its lists only
 * through three pointers, which point at its own lists or at lists handed over by BorrowLists;
 * Assign and ReadFromStream point them back at the owned lists. DefineShape4 overrides the hooks
 * to add edge bounds and a flag byte, and extends Assign and Equals.
 */
#include "SWFShapes.h"

#include <cassert>
#include <typeinfo>

namespace swf {

namespace {

// DefineShape4's flag byte.
constexpr uint8_t UsesFillWindingRuleFlag = 0x04;
constexpr uint8_t UsesNonScalingStrokesFlag = 0x02;
constexpr uint8_t UsesScalingStrokesFlag = 0x01;

} // namespace

// --- shape tags --------------------------------------------------------------------------------

TSWFDefineShape::TSWFDefineShape(TTagCode code, bool hasAlpha)
    : TSWFObject(code), HasAlpha(hasAlpha) {}

// Stores pointers only. Nothing is copied and the owned lists are left as they were; OwnsLists
// then reports false.
void TSWFDefineShape::BorrowLists(TSWFFillStyleList& fills, TSWFLineStyleList& lines,
                                  TSWFShapeRecordList& records) {
    FillsRef = &fills;
    LinesRef = &lines;
    RecordsRef = &records;
}

void TSWFDefineShape::Assign(const TBasedSWFObject& source) {
    TSWFObject::Assign(source);
    // The source must be a TSWFDefineShape or a subclass, since the cast is not checked.
    const auto& s = static_cast<const TSWFDefineShape&>(source);
    ShapeBounds = s.ShapeBounds;
    HasAlpha = s.HasAlpha;
    // Deep clones make the copy independent of the source even when the source borrows its lists;
    // the pointers below then end any borrow of our own.
    OwnFills = CloneList(s.FillStyles());
    OwnLines = CloneList(s.LineStyles());
    OwnRecords = CloneList(s.Records());
    FillsRef = &OwnFills;
    LinesRef = &OwnLines;
    RecordsRef = &OwnRecords;
}

void TSWFDefineShape::ReadFromStream(TBitsReader& reader) {
    // Alpha follows the tag code, so only DefineShape3 and DefineShape4 read RGBA colours.
    HasAlpha = TagCode() == uint16_t(TTagCode::DefineShape3) ||
               TagCode() == uint16_t(TTagCode::DefineShape4);
    ShapeId = reader.ReadWord();
    ShapeBounds = MakeSWFRect(reader.ReadRect());
    // Does nothing except in DefineShape4, where the edge bounds and flags sit between ShapeBounds
    // and the styles.
    ReadBoundsExtension(reader);
    // The arrays are read into the owned lists, so the accessors must point there to see them.
    FillsRef = &OwnFills;
    LinesRef = &OwnLines;
    RecordsRef = &OwnRecords;
    TShapeBits bits = ReadStyleArrays(reader, OwnFills, OwnLines, Format());
    // The index widths that end the style arrays fix the field sizes of every style-change record.
    OwnRecords = ReadShapeRecords(reader, bits, Format());
}

void TSWFDefineShape::WriteTagBody(TBitsEngine& be) {
    be.WriteWord(ShapeId);
    be.WriteRect(ShapeBounds.Rec());
    WriteBoundsExtension(be);
    TShapeBits bits = WriteStyleArrays(be, FillStyles(), LineStyles(), Format());
    WriteShapeRecords(be, Records(), bits, Format(), TShapeForm::Shape);
    // The records end unaligned, so the pending bits are flushed to close the tag body.
    be.FlushBits(true);
}

void TSWFDefineShape::Describe(TJsonWriter& out) const {
    TStyleFormat format = Format();
    out.Field("ShapeId", ShapeId);
    out.Key("ShapeBounds").Rect(ShapeBounds.Rec());
    DescribeBoundsExtension(out);
    out.Key("FillStyles").BeginArray();
    for (const auto& style : FillStyles())
        style->Describe(out, format);
    out.EndArray().Key("LineStyles").BeginArray();
    for (const auto& style : LineStyles())
        style->Describe(out, format);
    out.EndArray().Key("ShapeRecords");
    DescribeShapeRecords(out, Records(), true, format);
}

bool TSWFDefineShape::Equals(const TSWFDefineShape& other) const {
    // The typeid test comes first, so a DefineShape4 never equals a plain DefineShape and its
    // override may cast. The lists are compared by content, so a borrowing tag can equal an owning
    // one.
    return typeid(*this) == typeid(other) && other.TagCode() == TagCode() &&
           other.ShapeId == ShapeId && other.ShapeBounds == ShapeBounds &&
           other.HasAlpha == HasAlpha && EqualLists(other.FillStyles(), FillStyles()) &&
           EqualLists(other.LineStyles(), LineStyles()) && EqualLists(other.Records(), Records());
}

void TSWFDefineShape3::SetTagCode(TTagCode code) {
    // Only the code changes. HasAlpha keeps its value and alone picks the colour format on write.
    assert((code == TTagCode::DefineShape2 || code == TTagCode::DefineShape3) &&
           "DefineShape3 is written as DefineShape2 or DefineShape3");
    TSWFObject::SetTagCode(uint16_t(code));
}

void TSWFDefineShape4::Assign(const TBasedSWFObject& source) {
    TSWFDefineShape::Assign(source);
    const auto& s = static_cast<const TSWFDefineShape4&>(source);
    EdgeBounds = s.EdgeBounds;
    UsesFillWindingRule = s.UsesFillWindingRule;
    UsesNonScalingStrokes = s.UsesNonScalingStrokes;
    UsesScalingStrokes = s.UsesScalingStrokes;
}

bool TSWFDefineShape4::Equals(const TSWFDefineShape& other) const {
    if (!TSWFDefineShape::Equals(other))
        return false;
    const auto& o = static_cast<const TSWFDefineShape4&>(other);
    return o.EdgeBounds == EdgeBounds && o.UsesFillWindingRule == UsesFillWindingRule &&
           o.UsesNonScalingStrokes == UsesNonScalingStrokes &&
           o.UsesScalingStrokes == UsesScalingStrokes;
}

void TSWFDefineShape4::WriteBoundsExtension(TBitsEngine& be) const {
    be.WriteRect(EdgeBounds.Rec());
    // Example: winding rule plus scaling strokes gives 0x04 | 0x01 = 0x05, with all other bits
    // zero.
    be.WriteByte(uint8_t((UsesFillWindingRule ? UsesFillWindingRuleFlag : 0) |
                         (UsesNonScalingStrokes ? UsesNonScalingStrokesFlag : 0) |
                         (UsesScalingStrokes ? UsesScalingStrokesFlag : 0)));
}

void TSWFDefineShape4::ReadBoundsExtension(TBitsReader& reader) {
    EdgeBounds = MakeSWFRect(reader.ReadRect());
    uint8_t flags = reader.ReadByte();
    // Bits outside the three masks are ignored.
    UsesFillWindingRule = (flags & UsesFillWindingRuleFlag) != 0;
    UsesNonScalingStrokes = (flags & UsesNonScalingStrokesFlag) != 0;
    UsesScalingStrokes = (flags & UsesScalingStrokesFlag) != 0;
}

void TSWFDefineShape4::DescribeBoundsExtension(TJsonWriter& out) const {
    out.Key("EdgeBounds").Rect(EdgeBounds.Rec());
    out.Field("UsesFillWindingRule", UsesFillWindingRule);
    out.Field("UsesNonScalingStrokes", UsesNonScalingStrokes);
    out.Field("UsesScalingStrokes", UsesScalingStrokes);
}

} // namespace swf
