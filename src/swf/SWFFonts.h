#pragma once

// Embedded fonts and static texts: DefineFont, DefineFont2, DefineText,
// DefineText2 and DefineEditText. Glyph outlines are shape records.

#include "SWFShapeRecords.h"

#include <memory>
#include <span>
#include <string>
#include <vector>

namespace swf {

// Font names and edit texts are written as UTF-8 from this movie version on.
constexpr uint8_t FirstUTF8FontVersion = 6;

// 16-bit glyph offsets reach no further than this.
constexpr size_t MaxNarrowGlyphOffset = 0xFFFF;

// A DefineFont2 needs 32-bit offsets when the offset table (with 16-bit
// entries) and the glyph data reach 65536 bytes, since the code table offset
// would not fit.
constexpr bool FontNeedsWideOffsets(size_t numGlyphs, size_t glyphDataSize) {
    return 2 * (numGlyphs + 1) + glyphDataSize > MaxNarrowGlyphOffset;
}

// DefineFont (code 10): glyph outlines only. The outlines are the tag's own
// or, through AddGlyphRef, kept by the caller.
class TSWFDefineFont : public TSWFObject {
public:
    TSWFDefineFont() : TSWFDefineFont(TTagCode::DefineFont) {}
    TSWFDefineFont(const TSWFDefineFont&) = delete;
    TSWFDefineFont& operator=(const TSWFDefineFont&) = delete;

    // Appends an empty outline of the tag's own and returns it for filling.
    TSWFShapeRecordList& AddGlyph();
    // Appends an outline the caller keeps; it must outlive the tag's use of it.
    void AddGlyphRef(const TSWFShapeRecordList& records);
    size_t GlyphCount() const { return Glyphs.size(); }
    const TSWFShapeRecordList& Glyph(size_t index) const;
    void ClearGlyphs() { Glyphs.clear(); }

    // Copies the id and every outline into outlines of its own.
    void Assign(const TBasedSWFObject& source) override;
    void ReadFromStream(TBitsReader& reader) override;
    void WriteTagBody(TBitsEngine& be) override;
    void Describe(TJsonWriter& out) const override;
    virtual bool Equals(const TSWFDefineFont& other) const;
    friend bool operator==(const TSWFDefineFont& a, const TSWFDefineFont& b) { return a.Equals(b); }

    uint16_t FontId = 0;

protected:
    explicit TSWFDefineFont(TTagCode code) : TSWFObject(code) {}

    // The encoded glyph shapes and where each starts in them.
    struct TGlyphData {
        std::vector<uint8_t> Bytes;
        std::vector<size_t> Starts;
    };
    TGlyphData EncodeGlyphs() const;
    // The offset table: one entry per glyph and, withEnd, one for the end of
    // the glyph data; offsets count from the table's first byte.
    static void WriteOffsetTable(TBitsEngine& be, const TGlyphData& glyphs, bool withEnd,
                                 bool wide);
    // Reads the glyph data after an offset table of tableSize bytes; offsets
    // has one entry per glyph and a last one for the end of the data.
    void ReadGlyphShapes(TBitsReader& reader, const std::vector<uint32_t>& offsets,
                         size_t tableSize);
    void DescribeGlyphs(TJsonWriter& out) const;

private:
    struct TGlyph {
        std::unique_ptr<TSWFShapeRecordList> Owned;
        const TSWFShapeRecordList* Records = nullptr;
    };
    std::vector<TGlyph> Glyphs;
};

struct TSWFKerningRecord {
    uint16_t FontKerningCode1 = 0;
    uint16_t FontKerningCode2 = 0;
    int16_t KerningAdjustment = 0;
    friend bool operator==(const TSWFKerningRecord&, const TSWFKerningRecord&) = default;
};

// DefineFont2 (code 48): outlines with their code table and optional layout.
class TSWFDefineFont2 final : public TSWFDefineFont {
public:
    // swfVersion selects the encoding of the name.
    explicit TSWFDefineFont2(uint8_t swfVersion = FirstUTF8FontVersion)
        : TSWFDefineFont(TTagCode::DefineFont2), SWFVersion(swfVersion) {}

    int MinVersion() const override { return 3; }
    void Assign(const TBasedSWFObject& source) override;
    void ReadFromStream(TBitsReader& reader) override;
    // Switches to 32-bit offsets by itself when 16 bits cannot reach the
    // code table; the flag field is left as it is.
    void WriteTagBody(TBitsEngine& be) override;
    void Describe(TJsonWriter& out) const override;
    bool Equals(const TSWFDefineFont& other) const override;

    // One code per glyph, in glyph order.
    std::vector<uint16_t> CodeTable;
    // Layout: one advance and one bounds rectangle per glyph.
    std::vector<int16_t> AdvanceTable;
    int16_t FontAscent = 0, FontDescent = 0, FontLeading = 0;
    std::vector<TSWFRect> BoundsTable;
    bool FontFlagsANSI = false;
    bool FontFlagsBold = false;
    bool FontFlagsHasLayout = false;
    bool FontFlagsItalic = false;
    bool FontFlagsShiftJIS = false;
    bool FontFlagsSmallText = false;
    bool FontFlagsWideCodes = false;
    bool FontFlagsWideOffsets = false;
    std::vector<TSWFKerningRecord> KerningTable;
    std::string FontName;
    uint8_t LanguageCode = 0;
    uint8_t SWFVersion;
};

struct TSWFGlyphEntry {
    int32_t GlyphAdvance = 0; // twips
    uint16_t GlyphIndex = 0;  // into the font's glyphs
    friend bool operator==(const TSWFGlyphEntry&, const TSWFGlyphEntry&) = default;
};

// One run of glyphs with the style changes before it. Setting the font id or
// the height switches HasFont on, setting an offset its flag.
class TSWFTextRecord {
public:
    std::unique_ptr<TSWFTextRecord> Clone() const {
        return std::make_unique<TSWFTextRecord>(*this);
    }

    uint16_t FontId() const { return FFontId; }
    void SetFontId(uint16_t id);
    uint16_t TextHeight() const { return FTextHeight; }
    void SetTextHeight(uint16_t height);
    int32_t XOffset() const { return FXOffset; }
    void SetXOffset(int32_t x);
    int32_t YOffset() const { return FYOffset; }
    void SetYOffset(int32_t y);
    // Access for filling switches HasColor on.
    TSWFRGBA& TextColor() {
        FHasColor = true;
        return Color;
    }
    const TSWFRGBA& TextColor() const { return Color; }

    bool HasFont() const { return FHasFont; }
    bool HasColor() const { return FHasColor; }
    bool HasXOffset() const { return FHasXOffset; }
    bool HasYOffset() const { return FHasYOffset; }

    friend bool operator==(const TSWFTextRecord& a, const TSWFTextRecord& b);

    std::vector<TSWFGlyphEntry> GlyphEntries;

private:
    uint16_t FFontId = 0;
    uint16_t FTextHeight = 0;
    int32_t FXOffset = 0, FYOffset = 0;
    TSWFRGBA Color{false};
    bool FHasFont = false, FHasColor = false, FHasXOffset = false, FHasYOffset = false;
};

using TSWFTextRecordList = std::vector<std::unique_ptr<TSWFTextRecord>>;

// A text record holds at most this many glyphs; the writer splits longer ones.
constexpr size_t MaxGlyphEntriesPerRecord = 255;

// The widths that hold every glyph index and every advance of the records.
int RequiredGlyphBits(const TSWFTextRecordList& records);
int RequiredAdvanceBits(const TSWFTextRecordList& records);

// DefineText (code 11, RGB colours); DefineText2 (code 33) writes RGBA.
class TSWFDefineText : public TSWFObject {
public:
    TSWFDefineText() : TSWFDefineText(TTagCode::DefineText, false) {}
    TSWFDefineText(const TSWFDefineText&) = delete;
    TSWFDefineText& operator=(const TSWFDefineText&) = delete;

    void Assign(const TBasedSWFObject& source) override;
    void ReadFromStream(TBitsReader& reader) override;
    // A record of more than 255 glyphs is written as several, each after the
    // first with an XOffset where the previous one ended. Throws ESWFError
    // when GlyphBits or AdvanceBits are too small for the entries.
    void WriteTagBody(TBitsEngine& be) override;
    void Describe(TJsonWriter& out) const override;
    virtual bool Equals(const TSWFDefineText& other) const;
    friend bool operator==(const TSWFDefineText& a, const TSWFDefineText& b) { return a.Equals(b); }

    uint8_t AdvanceBits = 0;
    uint16_t TextId = 0;
    uint8_t GlyphBits = 0;
    bool HasAlpha = false;
    TSWFRect TextBounds;
    TSWFMatrix TextMatrix;
    TSWFTextRecordList TextRecords;

protected:
    TSWFDefineText(TTagCode code, bool hasAlpha) : TSWFObject(code), HasAlpha(hasAlpha) {}
};

class TSWFDefineText2 final : public TSWFDefineText {
public:
    TSWFDefineText2() : TSWFDefineText(TTagCode::DefineText2, true) {}
    int MinVersion() const override { return 3; }
};

// DefineEditText (code 37), carried for reading and describing movies.
class TSWFDefineEditText final : public TSWFObject {
public:
    // swfVersion selects the encoding of the strings.
    explicit TSWFDefineEditText(uint8_t swfVersion = FirstUTF8FontVersion)
        : TSWFObject(TTagCode::DefineEditText), SWFVersion(swfVersion) {}

    int MinVersion() const override { return HTML ? 6 : 4; }
    void Assign(const TBasedSWFObject& source) override;
    void ReadFromStream(TBitsReader& reader) override;
    void WriteTagBody(TBitsEngine& be) override;
    void Describe(TJsonWriter& out) const override;
    friend bool operator==(const TSWFDefineEditText& a, const TSWFDefineEditText& b);

    uint16_t CharacterId = 0;
    TSWFRect Bounds;
    bool HasText = false;
    bool WordWrap = false;
    bool Multiline = false;
    bool Password = false;
    bool ReadOnly = false;
    bool HasTextColor = false;
    bool HasMaxLength = false;
    bool HasFont = false;
    bool HasFontClass = false;
    bool AutoSize = false;
    bool HasLayout = false;
    bool NoSelect = false;
    bool Border = false;
    bool WasStatic = false;
    bool HTML = false;
    bool UseOutlines = false;
    uint16_t FontId = 0;
    std::string FontClass;
    uint16_t FontHeight = 0;
    uint32_t TextColor = 0; // packed RGBA
    uint16_t MaxLength = 0;
    uint8_t Align = 0;
    uint16_t LeftMargin = 0, RightMargin = 0, Indent = 0;
    int16_t Leading = 0;
    std::string VariableName;
    std::string InitialText;
    uint8_t SWFVersion;
};

} // namespace swf
