#pragma once

// Shape records and the fill and line styles they carry: the bit-packed
// SHAPE of DefineShape tags and of font glyphs, with the helpers both use.

#include "SWFError.h"
#include "SWFObject.h"

#include <memory>
#include <string>
#include <vector>

namespace swf {

// --- encoding parameters ---------------------------------------------------------

// How the styles of one DefineShape variant are encoded.
struct TStyleFormat {
    bool HasAlpha = false;   // colours as RGBA (DefineShape3 and 4) or RGB
    bool LineStyle2 = false; // line styles in the DefineShape4 form
};

// The widths of the style indices while records are written or read.
struct TShapeBits {
    int Fill = 0;
    int Line = 0;
    friend bool operator==(const TShapeBits&, const TShapeBits&) = default;
};

// The two uses of shape records.
enum class TShapeForm : uint8_t {
    // DefineShape: style flags whose array is empty are dropped.
    Shape,
    // Font glyphs: one fill bit, no line bits, and the first record selects
    // FillStyle1 = 1.
    Glyph,
};

// --- bit-width rules ---------------------------------------------------------------

// NumFillBits and NumLineBits are 4-bit fields.
constexpr int MaxStyleIndexBits = 15;
// Straight and curved edges store nbits - 2 in 4 bits.
constexpr int MinEdgeBits = 2;
constexpr int MaxEdgeBits = 17;
// A style change stores its move nbits in 5 bits.
constexpr int MaxMoveBits = 31;

// The index width for an array of count styles.
constexpr int StyleIndexBits(size_t count) {
    return UnsignedBitsCount(uint32_t(count));
}

// The nbits of an edge record; 0 for an edge of all zeros, which is not
// written.
template <typename... T> constexpr int EdgeBits(T... deltas) {
    int n = SignedBitsCountOf(deltas...);
    return n == 0 ? 0 : (n < MinEdgeBits ? MinEdgeBits : n);
}

// --- records ------------------------------------------------------------------------

// A RECT as read, its pairs normalised once all four values are in (setting
// them one by one would swap a positive min against the max still 0).
TSWFRect MakeSWFRect(const TRectRec& rec);

// --- colours -----------------------------------------------------------------------

void WriteStyleColor(TBitsEngine& be, uint32_t rgba, bool hasAlpha);
// An RGB colour reads as opaque.
uint32_t ReadStyleColor(TBitsReader& reader, bool hasAlpha);

// Runs read and prefixes an ESWFError it throws with the record's name.
template <typename F> auto ReadNamed(const char* name, F&& read) -> decltype(read()) {
    try {
        return read();
    } catch (const ESWFError& e) {
        throw e.Within(name);
    }
}

// Deep equality of two owned lists of polymorphic records.
template <typename T>
bool EqualLists(const std::vector<std::unique_ptr<T>>& a,
                const std::vector<std::unique_ptr<T>>& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(*a[i] == *b[i]))
            return false;
    return true;
}

template <typename T>
std::vector<std::unique_ptr<T>> CloneList(const std::vector<std::unique_ptr<T>>& list) {
    std::vector<std::unique_ptr<T>> copy;
    copy.reserve(list.size());
    for (const auto& item : list)
        copy.push_back(item->Clone());
    return copy;
}

// --- fill styles -------------------------------------------------------------------

enum class TFillStyleType : uint8_t {
    Solid = 0x00,
    LinearGradient = 0x10,
    RadialGradient = 0x12,
    FocalRadialGradient = 0x13,
    RepeatingBitmap = 0x40,
    ClippedBitmap = 0x41,
    NonSmoothedRepeatingBitmap = 0x42,
    NonSmoothedClippedBitmap = 0x43,
};

class TSWFFillStyle {
public:
    explicit TSWFFillStyle(TFillStyleType type) : Type(type) {}
    virtual ~TSWFFillStyle() = default;

    TFillStyleType FillStyleType() const { return Type; }
    virtual std::unique_ptr<TSWFFillStyle> Clone() const = 0;
    // Reads what follows the type byte.
    virtual void ReadFromStream(TBitsReader& reader, TStyleFormat format) = 0;
    // Writes the type byte and the style.
    virtual void WriteToStream(TBitsEngine& be, TStyleFormat format) const = 0;
    virtual void Describe(TJsonWriter& out, TStyleFormat format) const = 0;
    virtual bool Equals(const TSWFFillStyle& other) const = 0;
    friend bool operator==(const TSWFFillStyle& a, const TSWFFillStyle& b) { return a.Equals(b); }

protected:
    TFillStyleType Type;
};

using TSWFFillStyleList = std::vector<std::unique_ptr<TSWFFillStyle>>;

class TSWFColorFill final : public TSWFFillStyle {
public:
    explicit TSWFColorFill(uint32_t rgba = MakeSWFRGBA(0, 0, 0, 255));

    std::unique_ptr<TSWFFillStyle> Clone() const override;
    void ReadFromStream(TBitsReader& reader, TStyleFormat format) override;
    void WriteToStream(TBitsEngine& be, TStyleFormat format) const override;
    void Describe(TJsonWriter& out, TStyleFormat format) const override;
    bool Equals(const TSWFFillStyle& other) const override;

    TSWFRGBA Color{false};
};

class TSWFImageFill final : public TSWFFillStyle {
public:
    explicit TSWFImageFill(TFillStyleType type = TFillStyleType::ClippedBitmap);

    // One of the four bitmap fill types.
    void SetFillStyleType(TFillStyleType type);
    std::unique_ptr<TSWFFillStyle> Clone() const override;
    void ReadFromStream(TBitsReader& reader, TStyleFormat format) override;
    void WriteToStream(TBitsEngine& be, TStyleFormat format) const override;
    void Describe(TJsonWriter& out, TStyleFormat format) const override;
    bool Equals(const TSWFFillStyle& other) const override;

    uint16_t BitmapId = 0;
    // Bitmap pixels to shape twips.
    TSWFMatrix Matrix;
};

struct TSWFGradientRecord {
    uint8_t Ratio = 0;
    uint32_t Color = 0; // packed RGBA
    friend bool operator==(const TSWFGradientRecord&, const TSWFGradientRecord&) = default;
};

// Linear, radial and focal gradients share the matrix and the gradient records.
class TSWFBaseGradientFill : public TSWFFillStyle {
public:
    static constexpr size_t MaxGradientRecords = 15;

    void ReadFromStream(TBitsReader& reader, TStyleFormat format) override;
    void WriteToStream(TBitsEngine& be, TStyleFormat format) const override;
    void Describe(TJsonWriter& out, TStyleFormat format) const override;
    bool Equals(const TSWFFillStyle& other) const override;

    TSWFMatrix Matrix;
    uint8_t SpreadMode = 0;        // 2 bits: pad, reflect, repeat
    uint8_t InterpolationMode = 0; // 2 bits: normal RGB, linear RGB
    std::vector<TSWFGradientRecord> GradientRecords;

protected:
    using TSWFFillStyle::TSWFFillStyle;
    // The fields inside the style's object.
    void DescribeGradient(TJsonWriter& out, TStyleFormat format) const;
};

class TSWFGradientFill final : public TSWFBaseGradientFill {
public:
    explicit TSWFGradientFill(TFillStyleType type = TFillStyleType::LinearGradient);

    // Linear or radial.
    void SetFillStyleType(TFillStyleType type);
    std::unique_ptr<TSWFFillStyle> Clone() const override;
};

class TSWFFocalGradientFill final : public TSWFBaseGradientFill {
public:
    TSWFFocalGradientFill() : TSWFBaseGradientFill(TFillStyleType::FocalRadialGradient) {}

    // Clamped to -1..1.
    void SetFocalPoint(double focalPoint);
    double FocalPointf() const { return FocalPoint / 256.0; }

    std::unique_ptr<TSWFFillStyle> Clone() const override;
    void ReadFromStream(TBitsReader& reader, TStyleFormat format) override;
    void WriteToStream(TBitsEngine& be, TStyleFormat format) const override;
    void Describe(TJsonWriter& out, TStyleFormat format) const override;
    bool Equals(const TSWFFillStyle& other) const override;

    int16_t FocalPoint = 0; // signed 8.8
};

// --- line styles -------------------------------------------------------------------

class TSWFLineStyle {
public:
    TSWFLineStyle() = default;
    TSWFLineStyle(uint16_t width, uint32_t rgba);
    virtual ~TSWFLineStyle() = default;

    // DefineShape4 takes LINESTYLE2, the other shapes LINESTYLE.
    virtual bool IsLineStyle2() const { return false; }
    virtual std::unique_ptr<TSWFLineStyle> Clone() const;
    virtual void ReadFromStream(TBitsReader& reader, TStyleFormat format);
    virtual void WriteToStream(TBitsEngine& be, TStyleFormat format) const;
    virtual void Describe(TJsonWriter& out, TStyleFormat format) const;
    virtual bool Equals(const TSWFLineStyle& other) const;
    friend bool operator==(const TSWFLineStyle& a, const TSWFLineStyle& b) { return a.Equals(b); }

    uint16_t Width = 0; // twips
    TSWFRGBA Color{false};
};

using TSWFLineStyleList = std::vector<std::unique_ptr<TSWFLineStyle>>;

class TSWFLineStyle2 final : public TSWFLineStyle {
public:
    enum TCapStyle : uint8_t { RoundCap = 0, NoCap = 1, SquareCap = 2 };
    enum TJoinStyle : uint8_t { RoundJoin = 0, BevelJoin = 1, MiterJoin = 2 };

    TSWFLineStyle2() = default;
    TSWFLineStyle2(const TSWFLineStyle2& source);
    TSWFLineStyle2& operator=(const TSWFLineStyle2&) = delete;

    bool IsLineStyle2() const override { return true; }
    std::unique_ptr<TSWFLineStyle> Clone() const override;
    void ReadFromStream(TBitsReader& reader, TStyleFormat format) override;
    void WriteToStream(TBitsEngine& be, TStyleFormat format) const override;
    void Describe(TJsonWriter& out, TStyleFormat format) const override;
    bool Equals(const TSWFLineStyle& other) const override;

    // Miter limit as 8.8, written only with the miter join.
    void SetMiterLimitFactor(double factor) { MiterLimitFactor = FloatToFixed8(factor); }

    uint8_t StartCapStyle = RoundCap;
    uint8_t JoinStyle = RoundJoin;
    uint8_t EndCapStyle = RoundCap;
    bool NoHScaleFlag = false;
    bool NoVScaleFlag = false;
    bool PixelHintingFlag = false;
    bool NoClose = false;
    uint16_t MiterLimitFactor = 0;
    // A fill in place of the colour (HasFillFlag).
    std::unique_ptr<TSWFFillStyle> FillType;
};

// --- shape records -----------------------------------------------------------------

enum class TShapeRecordKind : uint8_t {
    End = 0,
    StyleChange = 1,
    StraightEdge = 2,
    CurvedEdge = 3
};

class TSWFShapeRecord {
public:
    explicit TSWFShapeRecord(TShapeRecordKind kind) : Kind(kind) {}
    virtual ~TSWFShapeRecord() = default;

    TShapeRecordKind RecordKind() const { return Kind; }
    virtual std::unique_ptr<TSWFShapeRecord> Clone() const = 0;
    virtual bool Equals(const TSWFShapeRecord& other) const = 0;
    friend bool operator==(const TSWFShapeRecord& a, const TSWFShapeRecord& b) {
        return a.Equals(b);
    }

private:
    TShapeRecordKind Kind;
};

using TSWFShapeRecordList = std::vector<std::unique_ptr<TSWFShapeRecord>>;

class TSWFEndShapeRecord final : public TSWFShapeRecord {
public:
    TSWFEndShapeRecord() : TSWFShapeRecord(TShapeRecordKind::End) {}
    std::unique_ptr<TSWFShapeRecord> Clone() const override;
    bool Equals(const TSWFShapeRecord& other) const override;
};

class TSWFStraightEdgeRecord final : public TSWFShapeRecord {
public:
    TSWFStraightEdgeRecord(int32_t dx = 0, int32_t dy = 0)
        : TSWFShapeRecord(TShapeRecordKind::StraightEdge), DeltaX(dx), DeltaY(dy) {}
    std::unique_ptr<TSWFShapeRecord> Clone() const override;
    bool Equals(const TSWFShapeRecord& other) const override;

    int32_t DeltaX = 0, DeltaY = 0;
};

class TSWFCurvedEdgeRecord final : public TSWFShapeRecord {
public:
    // The control point is relative to the current point, the anchor to the
    // control point.
    TSWFCurvedEdgeRecord(int32_t cx = 0, int32_t cy = 0, int32_t ax = 0, int32_t ay = 0)
        : TSWFShapeRecord(TShapeRecordKind::CurvedEdge), ControlDeltaX(cx), ControlDeltaY(cy),
          AnchorDeltaX(ax), AnchorDeltaY(ay) {}
    std::unique_ptr<TSWFShapeRecord> Clone() const override;
    bool Equals(const TSWFShapeRecord& other) const override;

    int32_t ControlDeltaX = 0, ControlDeltaY = 0;
    int32_t AnchorDeltaX = 0, AnchorDeltaY = 0;
};

class TSWFStyleChangeRecord final : public TSWFShapeRecord {
public:
    TSWFStyleChangeRecord() : TSWFShapeRecord(TShapeRecordKind::StyleChange) {}
    TSWFStyleChangeRecord(const TSWFStyleChangeRecord& source);
    TSWFStyleChangeRecord& operator=(const TSWFStyleChangeRecord&) = delete;

    std::unique_ptr<TSWFShapeRecord> Clone() const override;
    bool Equals(const TSWFShapeRecord& other) const override;

    // Each sets its flag and stores the 1-based index (0: no style).
    void SetFillStyle0(uint16_t index);
    void SetFillStyle1(uint16_t index);
    void SetLineStyle(uint16_t index);
    // Absolute from the shape origin.
    void SetMoveTo(int32_t x, int32_t y);

    // Access for filling switches StateNewStyles on.
    TSWFFillStyleList& NewFillStyles() {
        StateNewStyles = true;
        return NewFills;
    }
    TSWFLineStyleList& NewLineStyles() {
        StateNewStyles = true;
        return NewLines;
    }
    const TSWFFillStyleList& NewFillStyles() const { return NewFills; }
    const TSWFLineStyleList& NewLineStyles() const { return NewLines; }

    bool StateNewStyles = false;
    bool StateLineStyle = false;
    bool StateFillStyle1 = false;
    bool StateFillStyle0 = false;
    bool StateMoveTo = false;
    int32_t MoveDeltaX = 0, MoveDeltaY = 0;
    uint16_t FillStyle0 = 0, FillStyle1 = 0, LineStyle = 0;

private:
    TSWFFillStyleList NewFills;
    TSWFLineStyleList NewLines;
};

// --- style arrays and record lists -------------------------------------------------

// Counts up to 254 take one byte, larger ones 0xFF and a word.
void WriteFillStyles(TBitsEngine& be, const TSWFFillStyleList& styles, TStyleFormat format);
void WriteLineStyles(TBitsEngine& be, const TSWFLineStyleList& styles, TStyleFormat format);
TSWFFillStyleList ReadFillStyles(TBitsReader& reader, TStyleFormat format);
TSWFLineStyleList ReadLineStyles(TBitsReader& reader, TStyleFormat format);
// Both arrays and the index widths that follow them.
TShapeBits WriteStyleArrays(TBitsEngine& be, const TSWFFillStyleList& fills,
                            const TSWFLineStyleList& lines, TStyleFormat format);
TShapeBits ReadStyleArrays(TBitsReader& reader, TSWFFillStyleList& fills, TSWFLineStyleList& lines,
                           TStyleFormat format);

// Writes the records bit-packed from the current position, with the index
// widths in force at the start, ending with one end record (end records
// inside the list are skipped) and leaving the bits unaligned. Throws
// ESWFError for a value that does not fit its field.
void WriteShapeRecords(TBitsEngine& be, const TSWFShapeRecordList& records, TShapeBits bits,
                       TStyleFormat format, TShapeForm form);
// Reads up to and including the end record; running out of data first throws.
TSWFShapeRecordList ReadShapeRecords(TBitsReader& reader, TShapeBits bits, TStyleFormat format);

// A glyph outline: a SHAPE with one fill bit and no line bits, padded.
void WriteGlyphShape(TBitsEngine& be, const TSWFShapeRecordList& records);
TSWFShapeRecordList ReadGlyphShape(TBitsReader& reader);

// A compact summary: record counts, and with withStyleChanges each style
// change's fields.
void DescribeShapeRecords(TJsonWriter& out, const TSWFShapeRecordList& records,
                          bool withStyleChanges, TStyleFormat format);

} // namespace swf
