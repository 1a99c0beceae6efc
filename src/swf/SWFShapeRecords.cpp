/*
 * Reads, writes and describes as JSON the style arrays and shape records of SWF shapes and font
 * glyphs. Fill styles are created from their type byte through CreateFillStyle. Line styles are
 * LINESTYLE or LINESTYLE2, as TStyleFormat chooses. Record lists are walked with a TShapeBits
 * holding the current fill and line index widths, and a style change that carries new style arrays
 * replaces those widths for the records after it. On writing, EffectiveStyleChange adjusts each
 * style change's flags to its shape form without touching the record, and the writer always closes
 * the list with exactly one end record.
 */
#include "SWFShapeRecords.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <typeinfo>

namespace swf {

namespace {

// Style counts from 255 on are stored as this byte followed by a word.
constexpr uint8_t ExtendedCount = 0xFF;
// The extended form stores the count in a word, so larger counts cannot be written.
constexpr size_t MaxStyleCount = 0xFFFF;
// The smallest encodings, for checking counts against the data: a gradient
// (type, empty matrix, count byte) and a line style (width, RGB).
constexpr size_t MinFillStyleSize = 3;
constexpr size_t MinLineStyleSize = 5;
// A gradient record is a ratio byte plus one of these colour sizes: 4 bytes with RGB, 5 with RGBA.
constexpr size_t RGBSize = 3;
constexpr size_t RGBASize = 4;

// Bit widths of the NumFillBits/NumLineBits fields, the move-width field and the edge-width field,
// and the number of flags after a record's TypeFlag.
constexpr int StyleBitsField = 4;
constexpr int MoveBitsField = 5;
constexpr int EdgeBitsField = 4;
// A non-edge record whose five flags are all zero is the end record.
constexpr int StyleChangeFlagCount = 5;

// The five flags after a style change's TypeFlag.
constexpr uint32_t NewStylesFlag = 0x10;
constexpr uint32_t LineStyleFlag = 0x08;
constexpr uint32_t FillStyle1Flag = 0x04;
constexpr uint32_t FillStyle0Flag = 0x02;
constexpr uint32_t MoveToFlag = 0x01;

// The gradient byte: spread mode, interpolation mode, record count.
constexpr int SpreadModeShift = 6;
constexpr int InterpolationModeShift = 4;
constexpr uint8_t TwoBitMask = 0x03;
constexpr uint8_t GradientCountMask = 0x0F;

[[maybe_unused]] constexpr int MaxTwoBitValue = 3;
constexpr int LineStyle2ReservedBits = 5;

// A glyph is a SHAPE with one fill bit and no line bits.
constexpr TShapeBits GlyphShapeBits{1, 0};

// FocalPoint is signed 8.8 fixed point, so 0.5 is stored as 128.
constexpr int FocalPointOne = 256; // 1.0 in 8.8

[[maybe_unused]] bool IsBitmapFill(TFillStyleType type) {
    return type >= TFillStyleType::RepeatingBitmap &&
           type <= TFillStyleType::NonSmoothedClippedBitmap;
}

// other as self's own class, or null when it is of another class.
template <typename T> const T* SameClass(const T& self, const TSWFFillStyle& other) {
    // Compares dynamic classes exactly, so a focal gradient never matches a plain gradient,
    // although the focal class derives from the base gradient class.
    if (typeid(self) != typeid(other))
        return nullptr;
    return static_cast<const T*>(&other);
}

// The index widths for arrays of the given sizes; both fields have 4 bits.
TShapeBits StyleArrayBits(size_t fills, size_t lines) {
    // Each width is written into a 4-bit field, so a width above 15 cannot be stored and is
    // rejected before anything is written.
    TShapeBits bits{StyleIndexBits(fills), StyleIndexBits(lines)};
    if (bits.Fill > MaxStyleIndexBits || bits.Line > MaxStyleIndexBits)
        throw ESWFError("Style arrays of " + std::to_string(fills) + " fills and " +
                        std::to_string(lines) + " lines need more than 15 index bits");
    return bits;
}

void CheckEdgeBits(int n, const char* record) {
    if (n > MaxEdgeBits)
        throw ESWFError(std::string(record) + ": a delta needs " + std::to_string(n) +
                        " bits, more than the 17 the record holds");
}

// Example: a count of 254 writes the single byte 0xFE. A count of 255 writes 0xFF and then the
// word 255, because 0xFF alone marks the extended form.
void WriteStyleCount(TBitsEngine& be, size_t count, const char* what) {
    if (count > MaxStyleCount)
        throw ESWFError(std::string(what) + ": " + std::to_string(count) +
                        " styles, more than 65535");
    if (count < ExtendedCount) {
        be.WriteByte(uint8_t(count));
        return;
    }
    be.WriteByte(ExtendedCount);
    be.WriteWord(uint16_t(count));
}

// The marker is accepted with any word after it, including values below 255.
size_t ReadStyleCount(TBitsReader& reader) {
    size_t count = reader.ReadByte();
    if (count == ExtendedCount)
        count = reader.ReadWord();
    return count;
}

// Linear and radial gradients share one class, and the four bitmap types share another. The
// constructor receives the type so it can be written back. Any unlisted type gives null.
std::unique_ptr<TSWFFillStyle> CreateFillStyle(uint8_t type) {
    switch (TFillStyleType(type)) {
    case TFillStyleType::Solid:
        return std::make_unique<TSWFColorFill>();
    case TFillStyleType::LinearGradient:
    case TFillStyleType::RadialGradient:
        return std::make_unique<TSWFGradientFill>(TFillStyleType(type));
    case TFillStyleType::FocalRadialGradient:
        return std::make_unique<TSWFFocalGradientFill>();
    case TFillStyleType::RepeatingBitmap:
    case TFillStyleType::ClippedBitmap:
    case TFillStyleType::NonSmoothedRepeatingBitmap:
    case TFillStyleType::NonSmoothedClippedBitmap:
        return std::make_unique<TSWFImageFill>(TFillStyleType(type));
    }
    return nullptr;
}

// The type byte is consumed here to choose the class, so each style's ReadFromStream starts just
// after it, while its WriteToStream writes the byte itself.
std::unique_ptr<TSWFFillStyle> ReadFillStyle(TBitsReader& reader, TStyleFormat format) {
    uint8_t type = reader.ReadByte();
    auto style = CreateFillStyle(type);
    if (!style)
        reader.Fail("unknown FillStyleType " + std::to_string(type));
    style->ReadFromStream(reader, format);
    return style;
}

// --- record writers ------------------------------------------------------------------

// What a style change writes once the rules of its form are applied; the
// record itself is left as it is.
struct TStyleChangeFields {
    bool NewStyles, LineStyle, FillStyle1, FillStyle0, MoveTo;
    uint16_t FillStyle0Index, FillStyle1Index, LineStyleIndex;
};

// Returns the flags and indices to write for one style change. first is true only for the list's
// first record, which is the only one the glyph rule touches.
TStyleChangeFields EffectiveStyleChange(const TSWFStyleChangeRecord& rec, TShapeBits bits,
                                        TShapeForm form, bool first) {
    TStyleChangeFields f{rec.StateNewStyles,  rec.StateLineStyle, rec.StateFillStyle1,
                         rec.StateFillStyle0, rec.StateMoveTo,    rec.FillStyle0,
                         rec.FillStyle1,      rec.LineStyle};
    // With no new arrays, the indices point into the current arrays. A width of 0 means there is
    // no index to write, so those flags are dropped.
    if (form == TShapeForm::Shape && !f.NewStyles) {
        if (bits.Fill == 0)
            f.FillStyle0 = f.FillStyle1 = false;
        if (bits.Line == 0)
            f.LineStyle = false;
    }
    // The record selects no fill when it sets neither fill flag, or when it sets FillStyle1 to
    // index 0.
    bool selectsNoFill =
        (!f.FillStyle0 && !f.FillStyle1) || (f.FillStyle1 && f.FillStyle1Index == 0);
    // Example: a glyph whose first record only moves gets FillStyle1 = 1 and LineStyle = 0 added,
    // and its FillStyle0 flag is cleared.
    if (form == TShapeForm::Glyph && first && selectsNoFill) {
        // A glyph's outline is filled with FillStyle1 = 1; the line index takes 0 bits.
        f.FillStyle0 = false;
        f.LineStyle = true;
        f.LineStyleIndex = 0;
        f.FillStyle1 = true;
        f.FillStyle1Index = 1;
    }
    // Without a style flag the record would read as an end record unless it moves.
    if (!f.LineStyle && !f.FillStyle1 && !f.FillStyle0)
        f.MoveTo = true;
    return f;
}

// Example: index 4 needs 3 bits, so it is rejected when the current width is 2.
void WriteStyleIndex(TBitsEngine& be, uint16_t index, int bits, const char* field) {
    if (UnsignedBitsCount(index) > bits)
        throw ESWFError(std::string("StyleChangeRecord: ") + field + " " + std::to_string(index) +
                        " does not fit in " + std::to_string(bits) + " bits");
    be.WriteBits(index, bits);
}

// The flag order matches the masks ReadShapeRecord decodes. bits is replaced when new arrays are
// written, so the records after this one use the new widths.
void WriteStyleChangeRecord(TBitsEngine& be, const TSWFStyleChangeRecord& rec,
                            const TStyleChangeFields& f, TShapeBits& bits, TStyleFormat format) {
    be.WriteBit(false); // TypeFlag
    be.WriteBit(f.NewStyles);
    be.WriteBit(f.LineStyle);
    be.WriteBit(f.FillStyle1);
    be.WriteBit(f.FillStyle0);
    be.WriteBit(f.MoveTo);
    if (f.MoveTo) {
        // Both deltas share one signed width n, which the 5-bit field limits to 31.
        int n = SignedBitsCountOf(rec.MoveDeltaX, rec.MoveDeltaY);
        if (n > MaxMoveBits)
            throw ESWFError("StyleChangeRecord: the move needs more than 31 bits");
        be.WriteBits(uint32_t(n), MoveBitsField);
        be.WriteBits(uint32_t(rec.MoveDeltaX), n);
        be.WriteBits(uint32_t(rec.MoveDeltaY), n);
    }
    if (f.FillStyle0)
        WriteStyleIndex(be, f.FillStyle0Index, bits.Fill, "FillStyle0");
    if (f.FillStyle1)
        WriteStyleIndex(be, f.FillStyle1Index, bits.Fill, "FillStyle1");
    if (f.LineStyle)
        WriteStyleIndex(be, f.LineStyleIndex, bits.Line, "LineStyle");
    if (!f.NewStyles)
        return;
    // New style arrays start on a byte boundary, so the bits written so far are padded out.
    // ReadShapeRecord's AlignBits skips the same padding.
    be.FlushBits(true);
    bits = WriteStyleArrays(be, rec.NewFillStyles(), rec.NewLineStyles(), format);
}

void WriteStraightEdgeRecord(TBitsEngine& be, const TSWFStraightEdgeRecord& rec) {
    // The 4-bit field stores n minus MinEdgeBits, and CheckEdgeBits bounds n from above.
    int n = EdgeBits(rec.DeltaX, rec.DeltaY);
    if (n == 0)
        return; // a zero-length edge draws nothing
    CheckEdgeBits(n, "StraightEdgeRecord");
    be.WriteBit(true); // TypeFlag
    be.WriteBit(true); // StraightFlag
    be.WriteBits(uint32_t(n - MinEdgeBits), EdgeBitsField);
    // A general line stores both deltas. A line along an axis stores one flag and one delta, which
    // saves n - 1 bits.
    bool general = rec.DeltaX != 0 && rec.DeltaY != 0;
    be.WriteBit(general);
    if (general) {
        be.WriteBits(uint32_t(rec.DeltaX), n);
        be.WriteBits(uint32_t(rec.DeltaY), n);
        return;
    }
    // The flag tells the reader which axis the single delta belongs to.
    bool vertical = rec.DeltaX == 0;
    be.WriteBit(vertical);
    be.WriteBits(uint32_t(vertical ? rec.DeltaY : rec.DeltaX), n);
}

void WriteCurvedEdgeRecord(TBitsEngine& be, const TSWFCurvedEdgeRecord& rec) {
    // All four deltas share one width, which is set by the widest of them.
    int n = EdgeBits(rec.ControlDeltaX, rec.ControlDeltaY, rec.AnchorDeltaX, rec.AnchorDeltaY);
    if (n == 0)
        return;
    CheckEdgeBits(n, "CurvedEdgeRecord");
    be.WriteBit(true);  // TypeFlag
    be.WriteBit(false); // StraightFlag
    be.WriteBits(uint32_t(n - MinEdgeBits), EdgeBitsField);
    be.WriteBits(uint32_t(rec.ControlDeltaX), n);
    be.WriteBits(uint32_t(rec.ControlDeltaY), n);
    be.WriteBits(uint32_t(rec.AnchorDeltaX), n);
    be.WriteBits(uint32_t(rec.AnchorDeltaY), n);
}

// The end record is TypeFlag 0 followed by five zero flags, which is 6 bits in all.
void WriteEndShapeRecord(TBitsEngine& be) {
    be.WriteBit(false); // TypeFlag
    be.WriteBits(0, StyleChangeFlagCount);
}

// --- record readers ----------------------------------------------------------------

std::unique_ptr<TSWFShapeRecord> ReadEdgeRecord(TBitsReader& reader) {
    // This is called after a TypeFlag of 1. The StraightFlag comes next, and then the stored
    // width, which is offset by MinEdgeBits.
    bool straight = reader.ReadBit();
    int n = int(reader.ReadUBits(EdgeBitsField)) + MinEdgeBits;
    if (!straight) {
        auto rec = std::make_unique<TSWFCurvedEdgeRecord>();
        rec->ControlDeltaX = reader.ReadSBits(n);
        rec->ControlDeltaY = reader.ReadSBits(n);
        rec->AnchorDeltaX = reader.ReadSBits(n);
        rec->AnchorDeltaY = reader.ReadSBits(n);
        return rec;
    }
    auto rec = std::make_unique<TSWFStraightEdgeRecord>();
    if (reader.ReadBit()) { // GeneralLineFlag
        rec->DeltaX = reader.ReadSBits(n);
        rec->DeltaY = reader.ReadSBits(n);
        return rec;
    }
    bool vertical = reader.ReadBit();
    (vertical ? rec->DeltaY : rec->DeltaX) = reader.ReadSBits(n);
    return rec;
}

// bits is passed by reference because a style change with new arrays changes the widths for every
// record that follows it.
std::unique_ptr<TSWFShapeRecord> ReadShapeRecord(TBitsReader& reader, TShapeBits& bits,
                                                 TStyleFormat format) {
    if (reader.ReadBit())
        return ReadEdgeRecord(reader);
    uint32_t flags = reader.ReadUBits(StyleChangeFlagCount);
    // All five flags at zero end the list.
    if (flags == 0)
        return std::make_unique<TSWFEndShapeRecord>();
    auto rec = std::make_unique<TSWFStyleChangeRecord>();
    rec->StateNewStyles = (flags & NewStylesFlag) != 0;
    rec->StateLineStyle = (flags & LineStyleFlag) != 0;
    rec->StateFillStyle1 = (flags & FillStyle1Flag) != 0;
    rec->StateFillStyle0 = (flags & FillStyle0Flag) != 0;
    rec->StateMoveTo = (flags & MoveToFlag) != 0;
    if (rec->StateMoveTo) {
        int n = int(reader.ReadUBits(MoveBitsField));
        rec->MoveDeltaX = reader.ReadSBits(n);
        rec->MoveDeltaY = reader.ReadSBits(n);
    }
    // Index widths are at most 15, so the indices fit their 16-bit fields.
    if (rec->StateFillStyle0)
        rec->FillStyle0 = uint16_t(reader.ReadUBits(bits.Fill));
    if (rec->StateFillStyle1)
        rec->FillStyle1 = uint16_t(reader.ReadUBits(bits.Fill));
    if (rec->StateLineStyle)
        rec->LineStyle = uint16_t(reader.ReadUBits(bits.Line));
    if (rec->StateNewStyles) {
        reader.AlignBits();
        // The new arrays are stored inside this record, and the widths read after them replace
        // bits.
        bits = ReadStyleArrays(reader, rec->NewFillStyles(), rec->NewLineStyles(), format);
    }
    return rec;
}

// Emits only the fields whose flags are set, plus any new style arrays, described with the shape's
// format.
void DescribeStyleChange(TJsonWriter& out, const TSWFStyleChangeRecord& rec, TStyleFormat format) {
    out.BeginObject();
    if (rec.StateMoveTo)
        out.Field("MoveDeltaX", rec.MoveDeltaX).Field("MoveDeltaY", rec.MoveDeltaY);
    if (rec.StateFillStyle0)
        out.Field("FillStyle0", rec.FillStyle0);
    if (rec.StateFillStyle1)
        out.Field("FillStyle1", rec.FillStyle1);
    if (rec.StateLineStyle)
        out.Field("LineStyle", rec.LineStyle);
    if (rec.StateNewStyles) {
        out.Key("FillStyles").BeginArray();
        for (const auto& style : rec.NewFillStyles())
            style->Describe(out, format);
        out.EndArray().Key("LineStyles").BeginArray();
        for (const auto& style : rec.NewLineStyles())
            style->Describe(out, format);
        out.EndArray();
    }
    out.EndObject();
}

} // namespace

TSWFRect MakeSWFRect(const TRectRec& rec) {
    TSWFRect rect;
    // The four bounds are copied in the order SetWinRect takes them: Xmin, Ymin, Xmax, Ymax.
    rect.SetWinRect({rec.Xmin, rec.Ymin, rec.Xmax, rec.Ymax});
    return rect;
}

// --- colours -------------------------------------------------------------------------

void WriteStyleColor(TBitsEngine& be, uint32_t rgba, bool hasAlpha) {
    // With alpha the colour takes 4 bytes, without it 3.
    if (hasAlpha)
        be.WriteRGBA(rgba);
    else
        be.WriteRGB(rgba);
}

uint32_t ReadStyleColor(TBitsReader& reader, bool hasAlpha) {
    // An RGB colour is given alpha 255, so a colour read without alpha still holds a full RGBA
    // value.
    return hasAlpha ? reader.ReadRGBA() : ReplaceAlpha(255, reader.ReadRGB());
}

// --- fill styles -----------------------------------------------------------------------

TSWFColorFill::TSWFColorFill(uint32_t rgba) : TSWFFillStyle(TFillStyleType::Solid) {
    Color.SetRGBA(rgba);
}

std::unique_ptr<TSWFFillStyle> TSWFColorFill::Clone() const {
    return std::make_unique<TSWFColorFill>(*this);
}

void TSWFColorFill::ReadFromStream(TBitsReader& reader, TStyleFormat format) {
    // The type byte has already been read by ReadFillStyle; only the colour remains.
    Color.SetRGBA(ReadStyleColor(reader, format.HasAlpha));
}

void TSWFColorFill::WriteToStream(TBitsEngine& be, TStyleFormat format) const {
    // The type byte is written here because ReadFillStyle, not ReadFromStream, reads it back.
    be.WriteByte(uint8_t(Type));
    WriteStyleColor(be, Color.RGBA(), format.HasAlpha);
}

void TSWFColorFill::Describe(TJsonWriter& out, TStyleFormat format) const {
    out.BeginObject().Field("FillStyleType", unsigned(Type));
    out.Key("Color").Color(Color.RGBA(), format.HasAlpha);
    out.EndObject();
}

bool TSWFColorFill::Equals(const TSWFFillStyle& other) const {
    // Two fills are equal when both are solid fills with the same RGBA.
    auto* o = SameClass(*this, other);
    return o && o->Color.RGBA() == Color.RGBA();
}

TSWFImageFill::TSWFImageFill(TFillStyleType type) : TSWFFillStyle(type) {
    assert(IsBitmapFill(type) && "a bitmap fill has type 0x40 to 0x43");
}

void TSWFImageFill::SetFillStyleType(TFillStyleType type) {
    assert(IsBitmapFill(type) && "a bitmap fill has type 0x40 to 0x43");
    Type = type;
}

std::unique_ptr<TSWFFillStyle> TSWFImageFill::Clone() const {
    return std::make_unique<TSWFImageFill>(*this);
}

void TSWFImageFill::ReadFromStream(TBitsReader& reader, TStyleFormat format) {
    (void)format;
    // The bitmap fill body is a character id followed by a matrix, and it is the same whether or
    // not the format has alpha.
    BitmapId = reader.ReadWord();
    Matrix.SetRec(reader.ReadMatrix());
}

void TSWFImageFill::WriteToStream(TBitsEngine& be, TStyleFormat format) const {
    (void)format;
    be.WriteByte(uint8_t(Type));
    be.WriteWord(BitmapId);
    be.WriteMatrix(Matrix.GetRec());
}

void TSWFImageFill::Describe(TJsonWriter& out, TStyleFormat format) const {
    (void)format;
    out.BeginObject().Field("FillStyleType", unsigned(Type)).Field("BitmapId", BitmapId);
    out.Key("BitmapMatrix").Matrix(Matrix.GetRec());
    out.EndObject();
}

bool TSWFImageFill::Equals(const TSWFFillStyle& other) const {
    auto* o = SameClass(*this, other);
    // The type is compared as well, because one class covers all four bitmap types.
    return o && o->Type == Type && o->BitmapId == BitmapId && o->Matrix == Matrix;
}

// Reads the body after the type byte: matrix, mode byte, then the records. Example: a mode byte of
// 0x52 gives spread 1, interpolation 1 and 2 records.
void TSWFBaseGradientFill::ReadFromStream(TBitsReader& reader, TStyleFormat format) {
    Matrix.SetRec(reader.ReadMatrix());
    uint8_t modes = reader.ReadByte();
    SpreadMode = modes >> SpreadModeShift & TwoBitMask;
    InterpolationMode = modes >> InterpolationModeShift & TwoBitMask;
    size_t count = modes & GradientCountMask;
    // The count is checked against the data still left before the vector is resized, so a corrupt
    // count fails instead of allocating.
    reader.RequireItems(count, 1 + (format.HasAlpha ? RGBASize : RGBSize), "GradientRecords");
    GradientRecords.resize(count);
    for (auto& rec : GradientRecords) {
        rec.Ratio = reader.ReadByte();
        rec.Color = ReadStyleColor(reader, format.HasAlpha);
    }
}

void TSWFBaseGradientFill::WriteToStream(TBitsEngine& be, TStyleFormat format) const {
    // The record count must fit the 4-bit low part of the mode byte.
    if (GradientRecords.size() > MaxGradientRecords)
        throw ESWFError("Gradient: " + std::to_string(GradientRecords.size()) +
                        " records, more than 15");
    assert(SpreadMode <= MaxTwoBitValue && InterpolationMode <= MaxTwoBitValue &&
           "spread and interpolation modes have 2 bits");
    be.WriteByte(uint8_t(Type));
    be.WriteMatrix(Matrix.GetRec());
    // No field can spill into its neighbour, because the count is at most 15 and the asserted
    // modes are at most 3.
    be.WriteByte(uint8_t(SpreadMode << SpreadModeShift |
                         InterpolationMode << InterpolationModeShift | GradientRecords.size()));
    for (const auto& rec : GradientRecords) {
        be.WriteByte(rec.Ratio);
        WriteStyleColor(be, rec.Color, format.HasAlpha);
    }
}

// Writes only the fields, with no enclosing object, so the focal gradient can add FocalPoint
// inside the same JSON object.
void TSWFBaseGradientFill::DescribeGradient(TJsonWriter& out, TStyleFormat format) const {
    out.Field("FillStyleType", unsigned(Type));
    out.Key("GradientMatrix").Matrix(Matrix.GetRec());
    out.Field("SpreadMode", SpreadMode).Field("InterpolationMode", InterpolationMode);
    out.Key("GradientRecords").BeginArray();
    for (const auto& rec : GradientRecords) {
        out.BeginObject().Field("Ratio", rec.Ratio);
        out.Key("Color").Color(rec.Color, format.HasAlpha);
        out.EndObject();
    }
    out.EndArray();
}

void TSWFBaseGradientFill::Describe(TJsonWriter& out, TStyleFormat format) const {
    out.BeginObject();
    DescribeGradient(out, format);
    out.EndObject();
}

bool TSWFBaseGradientFill::Equals(const TSWFFillStyle& other) const {
    auto* o = SameClass(*this, other);
    return o && o->Type == Type && o->Matrix == Matrix && o->SpreadMode == SpreadMode &&
           o->InterpolationMode == InterpolationMode && o->GradientRecords == GradientRecords;
}

TSWFGradientFill::TSWFGradientFill(TFillStyleType type) : TSWFBaseGradientFill(type) {
    // The base constructor has already stored the type; this call checks that the type is linear
    // or radial.
    SetFillStyleType(type);
}

void TSWFGradientFill::SetFillStyleType(TFillStyleType type) {
    assert((type == TFillStyleType::LinearGradient || type == TFillStyleType::RadialGradient) &&
           "a gradient fill is linear or radial");
    Type = type;
}

std::unique_ptr<TSWFFillStyle> TSWFGradientFill::Clone() const {
    return std::make_unique<TSWFGradientFill>(*this);
}

void TSWFFocalGradientFill::SetFocalPoint(double focalPoint) {
    // Example: 0.3 becomes 76.8, which rounds to 77. An input of -2 is clamped to -1 and stored as
    // -256.
    FocalPoint = int16_t(std::lround(std::clamp(focalPoint, -1.0, 1.0) * FocalPointOne));
}

std::unique_ptr<TSWFFillStyle> TSWFFocalGradientFill::Clone() const {
    return std::make_unique<TSWFFocalGradientFill>(*this);
}

void TSWFFocalGradientFill::ReadFromStream(TBitsReader& reader, TStyleFormat format) {
    TSWFBaseGradientFill::ReadFromStream(reader, format);
    // The focal point follows the gradient fields as a signed 16-bit word.
    FocalPoint = int16_t(reader.ReadWord());
}

void TSWFFocalGradientFill::WriteToStream(TBitsEngine& be, TStyleFormat format) const {
    TSWFBaseGradientFill::WriteToStream(be, format);
    be.WriteWord(uint16_t(FocalPoint));
}

void TSWFFocalGradientFill::Describe(TJsonWriter& out, TStyleFormat format) const {
    out.BeginObject();
    DescribeGradient(out, format);
    out.Field("FocalPoint", FocalPointf());
    out.EndObject();
}

bool TSWFFocalGradientFill::Equals(const TSWFFillStyle& other) const {
    // The base Equals fails unless other has the same dynamic class, so the cast reaches a focal
    // gradient.
    return TSWFBaseGradientFill::Equals(other) &&
           static_cast<const TSWFFocalGradientFill&>(other).FocalPoint == FocalPoint;
}

// --- line styles -------------------------------------------------------------------------

TSWFLineStyle::TSWFLineStyle(uint16_t width, uint32_t rgba) : Width(width) {
    Color.SetRGBA(rgba);
}

std::unique_ptr<TSWFLineStyle> TSWFLineStyle::Clone() const {
    return std::make_unique<TSWFLineStyle>(*this);
}

void TSWFLineStyle::ReadFromStream(TBitsReader& reader, TStyleFormat format) {
    // A LINESTYLE is a width word followed by a colour.
    Width = reader.ReadWord();
    Color.SetRGBA(ReadStyleColor(reader, format.HasAlpha));
}

void TSWFLineStyle::WriteToStream(TBitsEngine& be, TStyleFormat format) const {
    be.WriteWord(Width);
    WriteStyleColor(be, Color.RGBA(), format.HasAlpha);
}

void TSWFLineStyle::Describe(TJsonWriter& out, TStyleFormat format) const {
    out.BeginObject().Field("Width", Width);
    out.Key("Color").Color(Color.RGBA(), format.HasAlpha);
    out.EndObject();
}

bool TSWFLineStyle::Equals(const TSWFLineStyle& other) const {
    // Comparing classes keeps a LINESTYLE from ever equalling a LINESTYLE2, and
    // TSWFLineStyle2::Equals relies on this for its cast.
    return typeid(*this) == typeid(other) && other.Width == Width &&
           other.Color.RGBA() == Color.RGBA();
}

// The fill is cloned, so the copy owns a fill of its own.
TSWFLineStyle2::TSWFLineStyle2(const TSWFLineStyle2& source)
    : TSWFLineStyle(source), StartCapStyle(source.StartCapStyle), JoinStyle(source.JoinStyle),
      EndCapStyle(source.EndCapStyle), NoHScaleFlag(source.NoHScaleFlag),
      NoVScaleFlag(source.NoVScaleFlag), PixelHintingFlag(source.PixelHintingFlag),
      NoClose(source.NoClose), MiterLimitFactor(source.MiterLimitFactor),
      FillType(source.FillType ? source.FillType->Clone() : nullptr) {}

std::unique_ptr<TSWFLineStyle> TSWFLineStyle2::Clone() const {
    return std::make_unique<TSWFLineStyle2>(*this);
}

// The fields after Width take 16 bits: start cap 2, join 2, HasFill, NoHScale, NoVScale and
// PixelHinting 1 each, 5 reserved, NoClose 1, end cap 2.
void TSWFLineStyle2::ReadFromStream(TBitsReader& reader, TStyleFormat format) {
    Width = reader.ReadWord();
    StartCapStyle = uint8_t(reader.ReadUBits(2));
    JoinStyle = uint8_t(reader.ReadUBits(2));
    bool hasFill = reader.ReadBit();
    NoHScaleFlag = reader.ReadBit();
    NoVScaleFlag = reader.ReadBit();
    PixelHintingFlag = reader.ReadBit();
    reader.ReadUBits(LineStyle2ReservedBits);
    NoClose = reader.ReadBit();
    EndCapStyle = uint8_t(reader.ReadUBits(2));
    // The miter limit is present only when the join style is miter.
    if (JoinStyle == MiterJoin)
        MiterLimitFactor = reader.ReadWord();
    // A fill brings its own type byte. When a fill is read, Color is left unchanged.
    if (hasFill)
        FillType = ReadFillStyle(reader, format);
    else
        Color.SetRGBA(ReadStyleColor(reader, format.HasAlpha));
}

void TSWFLineStyle2::WriteToStream(TBitsEngine& be, TStyleFormat format) const {
    assert(StartCapStyle <= MaxTwoBitValue && JoinStyle <= MaxTwoBitValue &&
           EndCapStyle <= MaxTwoBitValue && "cap and join styles have 2 bits");
    // The fields are written in the same order and widths that ReadFromStream reads them.
    be.WriteWord(Width);
    be.WriteBits(StartCapStyle, 2);
    be.WriteBits(JoinStyle, 2);
    // HasFillFlag is derived from whether a fill is present, so it cannot disagree with FillType.
    be.WriteBit(FillType != nullptr);
    be.WriteBit(NoHScaleFlag);
    be.WriteBit(NoVScaleFlag);
    be.WriteBit(PixelHintingFlag);
    be.WriteBits(0, LineStyle2ReservedBits);
    be.WriteBit(NoClose);
    be.WriteBits(EndCapStyle, 2);
    if (JoinStyle == MiterJoin)
        be.WriteWord(MiterLimitFactor);
    if (FillType)
        FillType->WriteToStream(be, format);
    else
        WriteStyleColor(be, Color.RGBA(), format.HasAlpha);
}

void TSWFLineStyle2::Describe(TJsonWriter& out, TStyleFormat format) const {
    out.BeginObject().Field("Width", Width);
    out.Field("StartCapStyle", StartCapStyle).Field("JoinStyle", JoinStyle);
    out.Field("HasFillFlag", FillType != nullptr);
    out.Field("NoHScaleFlag", NoHScaleFlag).Field("NoVScaleFlag", NoVScaleFlag);
    out.Field("PixelHintingFlag", PixelHintingFlag).Field("NoClose", NoClose);
    out.Field("EndCapStyle", EndCapStyle);
    if (JoinStyle == MiterJoin)
        out.Field("MiterLimitFactor", Fixed8ToFloat(MiterLimitFactor));
    if (FillType) {
        out.Key("FillType");
        FillType->Describe(out, format);
    } else {
        out.Key("Color").Color(Color.RGBA(), format.HasAlpha);
    }
    out.EndObject();
}

bool TSWFLineStyle2::Equals(const TSWFLineStyle& other) const {
    if (!TSWFLineStyle::Equals(other))
        return false;
    const auto& o = static_cast<const TSWFLineStyle2&>(other);
    // The fills are equal when both are present and equal, or when both are absent.
    bool sameFill = FillType && o.FillType ? *FillType == *o.FillType : !FillType && !o.FillType;
    return sameFill && o.StartCapStyle == StartCapStyle && o.JoinStyle == JoinStyle &&
           o.EndCapStyle == EndCapStyle && o.NoHScaleFlag == NoHScaleFlag &&
           o.NoVScaleFlag == NoVScaleFlag && o.PixelHintingFlag == PixelHintingFlag &&
           o.NoClose == NoClose && o.MiterLimitFactor == MiterLimitFactor;
}

// --- shape records ---------------------------------------------------------------------------

std::unique_ptr<TSWFShapeRecord> TSWFEndShapeRecord::Clone() const {
    return std::make_unique<TSWFEndShapeRecord>();
}

bool TSWFEndShapeRecord::Equals(const TSWFShapeRecord& other) const {
    // End records carry no data, so any two of them are equal.
    return other.RecordKind() == TShapeRecordKind::End;
}

std::unique_ptr<TSWFShapeRecord> TSWFStraightEdgeRecord::Clone() const {
    return std::make_unique<TSWFStraightEdgeRecord>(*this);
}

bool TSWFStraightEdgeRecord::Equals(const TSWFShapeRecord& other) const {
    // The kind is checked first so that the cast below only ever sees a straight edge.
    if (other.RecordKind() != RecordKind())
        return false;
    const auto& o = static_cast<const TSWFStraightEdgeRecord&>(other);
    return o.DeltaX == DeltaX && o.DeltaY == DeltaY;
}

std::unique_ptr<TSWFShapeRecord> TSWFCurvedEdgeRecord::Clone() const {
    return std::make_unique<TSWFCurvedEdgeRecord>(*this);
}

bool TSWFCurvedEdgeRecord::Equals(const TSWFShapeRecord& other) const {
    if (other.RecordKind() != RecordKind())
        return false;
    const auto& o = static_cast<const TSWFCurvedEdgeRecord&>(other);
    return o.ControlDeltaX == ControlDeltaX && o.ControlDeltaY == ControlDeltaY &&
           o.AnchorDeltaX == AnchorDeltaX && o.AnchorDeltaY == AnchorDeltaY;
}

// The new style lists are deep-copied through CloneList, so the copy does not share styles with
// the source.
TSWFStyleChangeRecord::TSWFStyleChangeRecord(const TSWFStyleChangeRecord& source)
    : TSWFShapeRecord(TShapeRecordKind::StyleChange), StateNewStyles(source.StateNewStyles),
      StateLineStyle(source.StateLineStyle), StateFillStyle1(source.StateFillStyle1),
      StateFillStyle0(source.StateFillStyle0), StateMoveTo(source.StateMoveTo),
      MoveDeltaX(source.MoveDeltaX), MoveDeltaY(source.MoveDeltaY), FillStyle0(source.FillStyle0),
      FillStyle1(source.FillStyle1), LineStyle(source.LineStyle),
      NewFills(CloneList(source.NewFills)), NewLines(CloneList(source.NewLines)) {}

std::unique_ptr<TSWFShapeRecord> TSWFStyleChangeRecord::Clone() const {
    return std::make_unique<TSWFStyleChangeRecord>(*this);
}

bool TSWFStyleChangeRecord::Equals(const TSWFShapeRecord& other) const {
    if (other.RecordKind() != RecordKind())
        return false;
    const auto& o = static_cast<const TSWFStyleChangeRecord&>(other);
    return o.StateNewStyles == StateNewStyles && o.StateLineStyle == StateLineStyle &&
           o.StateFillStyle1 == StateFillStyle1 && o.StateFillStyle0 == StateFillStyle0 &&
           o.StateMoveTo == StateMoveTo && o.MoveDeltaX == MoveDeltaX &&
           o.MoveDeltaY == MoveDeltaY && o.FillStyle0 == FillStyle0 && o.FillStyle1 == FillStyle1 &&
           o.LineStyle == LineStyle && EqualLists(o.NewFills, NewFills) &&
           EqualLists(o.NewLines, NewLines);
}

void TSWFStyleChangeRecord::SetFillStyle0(uint16_t index) {
    // Each setter also raises its state flag, so the writer emits the value. Without the flag the
    // value would be ignored.
    StateFillStyle0 = true;
    FillStyle0 = index;
}

void TSWFStyleChangeRecord::SetFillStyle1(uint16_t index) {
    StateFillStyle1 = true;
    FillStyle1 = index;
}

void TSWFStyleChangeRecord::SetLineStyle(uint16_t index) {
    StateLineStyle = true;
    LineStyle = index;
}

void TSWFStyleChangeRecord::SetMoveTo(int32_t x, int32_t y) {
    StateMoveTo = true;
    MoveDeltaX = x;
    MoveDeltaY = y;
}

// --- style arrays and record lists -------------------------------------------------------

void WriteFillStyles(TBitsEngine& be, const TSWFFillStyleList& styles, TStyleFormat format) {
    // The count is written first, in one byte or three, followed by each style with its own type
    // byte.
    WriteStyleCount(be, styles.size(), "FillStyles");
    for (const auto& style : styles)
        style->WriteToStream(be, format);
}

void WriteLineStyles(TBitsEngine& be, const TSWFLineStyleList& styles, TStyleFormat format) {
    WriteStyleCount(be, styles.size(), "LineStyles");
    for (const auto& style : styles) {
        // A LINESTYLE in a LINESTYLE2 format, or the reverse, would write a layout the reader
        // cannot parse.
        assert(style->IsLineStyle2() == format.LineStyle2 &&
               "DefineShape4 takes LINESTYLE2, the other shapes LINESTYLE");
        style->WriteToStream(be, format);
    }
}

TSWFFillStyleList ReadFillStyles(TBitsReader& reader, TStyleFormat format) {
    return ReadNamed("FillStyles", [&] {
        // The arrays start on a byte boundary, which also drops any bits left over from a
        // style-change record.
        reader.AlignBits();
        size_t count = ReadStyleCount(reader);
        // Each fill takes at least 3 bytes, so a count larger than the data can hold fails before
        // reserve allocates.
        reader.RequireItems(count, MinFillStyleSize, "FillStyles");
        TSWFFillStyleList styles;
        styles.reserve(count);
        for (size_t i = 0; i < count; ++i)
            styles.push_back(ReadFillStyle(reader, format));
        return styles;
    });
}

TSWFLineStyleList ReadLineStyles(TBitsReader& reader, TStyleFormat format) {
    return ReadNamed("LineStyles", [&] {
        reader.AlignBits();
        size_t count = ReadStyleCount(reader);
        reader.RequireItems(count, MinLineStyleSize, "LineStyles");
        TSWFLineStyleList styles;
        styles.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            std::unique_ptr<TSWFLineStyle> style;
            // The format picks the class for every style in the array; the data has no per-style
            // marker.
            if (format.LineStyle2)
                style = std::make_unique<TSWFLineStyle2>();
            else
                style = std::make_unique<TSWFLineStyle>();
            style->ReadFromStream(reader, format);
            styles.push_back(std::move(style));
        }
        return styles;
    });
}

TShapeBits WriteStyleArrays(TBitsEngine& be, const TSWFFillStyleList& fills,
                            const TSWFLineStyleList& lines, TStyleFormat format) {
    // The widths are computed before anything is written, so too many styles throw before any
    // output. The widths are written after both arrays.
    TShapeBits bits = StyleArrayBits(fills.size(), lines.size());
    WriteFillStyles(be, fills, format);
    WriteLineStyles(be, lines, format);
    be.WriteBits(uint32_t(bits.Fill), StyleBitsField);
    be.WriteBits(uint32_t(bits.Line), StyleBitsField);
    return bits;
}

TShapeBits ReadStyleArrays(TBitsReader& reader, TSWFFillStyleList& fills, TSWFLineStyleList& lines,
                           TStyleFormat format) {
    fills = ReadFillStyles(reader, format);
    lines = ReadLineStyles(reader, format);
    TShapeBits bits;
    // The widths come from the data and are not checked against the sizes of the arrays just read.
    bits.Fill = int(reader.ReadUBits(StyleBitsField));
    bits.Line = int(reader.ReadUBits(StyleBitsField));
    return bits;
}

void WriteShapeRecords(TBitsEngine& be, const TSWFShapeRecordList& records, TShapeBits bits,
                       TStyleFormat format, TShapeForm form) {
    // The position matters only for the glyph rule, which applies to the record at index 0.
    for (size_t i = 0; i < records.size(); ++i) {
        const TSWFShapeRecord& rec = *records[i];
        switch (rec.RecordKind()) {
        case TShapeRecordKind::End:
            // Any end records inside the list are skipped, so a list read with its end record
            // writes back with exactly one.
            break; // the list's one end record follows the loop
        case TShapeRecordKind::StyleChange: {
            const auto& change = static_cast<const TSWFStyleChangeRecord&>(rec);
            // bits is updated when the change carries new arrays.
            WriteStyleChangeRecord(be, change, EffectiveStyleChange(change, bits, form, i == 0),
                                   bits, format);
            break;
        }
        case TShapeRecordKind::StraightEdge:
            WriteStraightEdgeRecord(be, static_cast<const TSWFStraightEdgeRecord&>(rec));
            break;
        case TShapeRecordKind::CurvedEdge:
            WriteCurvedEdgeRecord(be, static_cast<const TSWFCurvedEdgeRecord&>(rec));
            break;
        }
    }
    WriteEndShapeRecord(be);
}

TSWFShapeRecordList ReadShapeRecords(TBitsReader& reader, TShapeBits bits, TStyleFormat format) {
    // Unlike the writer, the reader keeps the end record as the list's last element.
    return ReadNamed("ShapeRecords", [&] {
        // Every record takes at least six bits, so the list is bounded by the data.
        TSWFShapeRecordList records;
        for (;;) {
            auto rec = ReadShapeRecord(reader, bits, format);
            bool end = rec->RecordKind() == TShapeRecordKind::End;
            records.push_back(std::move(rec));
            if (end)
                return records;
        }
    });
}

void WriteGlyphShape(TBitsEngine& be, const TSWFShapeRecordList& records) {
    // A glyph always declares 1 fill bit and 0 line bits. Its records use the default format, and
    // the shape ends padded to a byte.
    be.WriteBits(uint32_t(GlyphShapeBits.Fill), StyleBitsField);
    be.WriteBits(uint32_t(GlyphShapeBits.Line), StyleBitsField);
    WriteShapeRecords(be, records, GlyphShapeBits, TStyleFormat{}, TShapeForm::Glyph);
    be.FlushBits(true);
}

TSWFShapeRecordList ReadGlyphShape(TBitsReader& reader) {
    TShapeBits bits;
    // The widths are taken from the data rather than assumed to be 1 and 0.
    bits.Fill = int(reader.ReadUBits(StyleBitsField));
    bits.Line = int(reader.ReadUBits(StyleBitsField));
    auto records = ReadShapeRecords(reader, bits, TStyleFormat{});
    // Skips the padding that ends the glyph, so the next glyph starts on a byte boundary.
    reader.AlignBits();
    return records;
}

void DescribeShapeRecords(TJsonWriter& out, const TSWFShapeRecordList& records,
                          bool withStyleChanges, TStyleFormat format) {
    // Counts the records of one kind; the trailing end record is never counted.
    auto count = [&](TShapeRecordKind kind) {
        return unsigned(std::count_if(records.begin(), records.end(),
                                      [kind](const auto& r) { return r->RecordKind() == kind; }));
    };
    out.BeginObject();
    out.Field("StyleChangeRecords", count(TShapeRecordKind::StyleChange));
    out.Field("StraightEdgeRecords", count(TShapeRecordKind::StraightEdge));
    out.Field("CurvedEdgeRecords", count(TShapeRecordKind::CurvedEdge));
    // The per-record detail is optional; the counts are always written.
    if (withStyleChanges) {
        out.Key("StyleChanges").BeginArray();
        for (const auto& rec : records)
            if (rec->RecordKind() == TShapeRecordKind::StyleChange)
                DescribeStyleChange(out, static_cast<const TSWFStyleChangeRecord&>(*rec), format);
        out.EndArray();
    }
    out.EndObject();
}

} // namespace swf
