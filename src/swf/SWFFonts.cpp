/*
 * Reads, writes, describes as JSON and compares the font and text tags: DefineFont, DefineFont2,
 * DefineText with its text records, and DefineEditText. Each class follows the same cycle:
 * ReadFromStream parses a tag body from a TBitsReader, WriteTagBody lays the fields out on a
 * TBitsEngine in the same order, Describe gives them to TJsonWriter, and Assign with Equals or
 * operator== copy and compare. DefineFont2 reuses DefineFont's glyph list, glyph encoding, offset
 * table and glyph-shape reading. Long glyph runs in text records are written as several records
 * that carry the pen position forward. Single flag bits map to booleans through FlagBit and
 * HasBit.
 */
#include "SWFFonts.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <tuple>
#include <typeinfo>

namespace swf {

namespace {

// Glyph offsets take two bytes each unless DefineFont2's wide-offsets flag is set, which makes
// them four.
constexpr size_t NarrowOffsetSize = 2;
constexpr size_t WideOffsetSize = 4;
// DefineFont2 stores the name's length in one byte.
constexpr size_t MaxFontNameLength = 0xFF;
// Without the wide-codes flag, a code takes one byte.
constexpr uint16_t MaxNarrowCode = 0xFF;
// GlyphBits and AdvanceBits above this are refused on both read and write.
constexpr int MaxFieldBits = 32;

// DefineFont2's flag byte.
constexpr uint8_t FontFlagsHasLayoutBit = 0x80;
constexpr uint8_t FontFlagsShiftJISBit = 0x40;
constexpr uint8_t FontFlagsSmallTextBit = 0x20;
constexpr uint8_t FontFlagsANSIBit = 0x10;
constexpr uint8_t FontFlagsWideOffsetsBit = 0x08;
constexpr uint8_t FontFlagsWideCodesBit = 0x04;
constexpr uint8_t FontFlagsItalicBit = 0x02;
constexpr uint8_t FontFlagsBoldBit = 0x01;

// A text record's first byte: TextRecordType, three reserved bits, then the
// style flags. A 0 byte ends the records.
constexpr uint8_t TextRecordTypeBit = 0x80;
constexpr uint8_t StyleFlagsHasFontBit = 0x08;
constexpr uint8_t StyleFlagsHasColorBit = 0x04;
constexpr uint8_t StyleFlagsHasYOffsetBit = 0x02;
constexpr uint8_t StyleFlagsHasXOffsetBit = 0x01;
constexpr uint8_t EndOfRecordsFlag = 0x00;

// DefineEditText's two flag bytes.
constexpr uint8_t HasTextBit = 0x80;
constexpr uint8_t WordWrapBit = 0x40;
constexpr uint8_t MultilineBit = 0x20;
constexpr uint8_t PasswordBit = 0x10;
constexpr uint8_t ReadOnlyBit = 0x08;
constexpr uint8_t HasTextColorBit = 0x04;
constexpr uint8_t HasMaxLengthBit = 0x02;
constexpr uint8_t HasFontBit = 0x01;
// The masks from here on apply to the second flag byte, so their values repeat those of the first.
constexpr uint8_t HasFontClassBit = 0x80;
constexpr uint8_t AutoSizeBit = 0x40;
constexpr uint8_t HasLayoutBit = 0x20;
constexpr uint8_t NoSelectBit = 0x10;
constexpr uint8_t BorderBit = 0x08;
constexpr uint8_t WasStaticBit = 0x04;
constexpr uint8_t HTMLBit = 0x02;
constexpr uint8_t UseOutlinesBit = 0x01;

uint8_t FlagBit(bool set, uint8_t bit) {
    return set ? bit : 0;
}
bool HasBit(uint8_t flags, uint8_t bit) {
    return (flags & bit) != 0;
}

// table names the table in the error. A narrow code above 255 is refused rather than cut to its
// low byte.
void WriteFontCode(TBitsEngine& be, uint16_t code, bool wideCodes, const char* table) {
    if (wideCodes) {
        be.WriteWord(code);
        return;
    }
    if (code > MaxNarrowCode)
        throw ESWFError(std::string("DefineFont2: ") + table + " code " + std::to_string(code) +
                        " needs FontFlagsWideCodes");
    be.WriteByte(uint8_t(code));
}

uint16_t ReadFontCode(TBitsReader& reader, bool wideCodes) {
    return wideCodes ? reader.ReadWord() : reader.ReadByte();
}

// The style part of a text record, as the writer lays it out.
struct TTextRecordStyle {
    bool HasFont = false, HasColor = false, HasXOffset = false, HasYOffset = false;
    uint16_t FontId = 0;
    uint32_t Color = 0;
    int64_t XOffset = 0, YOffset = 0;
    uint16_t TextHeight = 0;
};

TTextRecordStyle StyleOf(const TSWFTextRecord& rec) {
    TTextRecordStyle style;
    style.HasFont = rec.HasFont();
    style.HasColor = rec.HasColor();
    style.HasXOffset = rec.HasXOffset();
    style.HasYOffset = rec.HasYOffset();
    style.FontId = rec.FontId();
    // The colour is carried packed as RGBA; WriteStyleColor decides with hasAlpha how much of it
    // is written.
    style.Color = rec.TextColor().RGBA();
    style.XOffset = rec.XOffset();
    style.YOffset = rec.YOffset();
    style.TextHeight = rec.TextHeight();
    return style;
}

// The part of a split record after the first: it only moves to where the
// previous part ended. A reader carries the pen on from one record to the
// next, so a position beyond the offset's 16 bits is left unsaid.
TTextRecordStyle ContinuationStyle(int64_t x) {
    TTextRecordStyle style;
    // When FitsTextOffset rejects x, HasXOffset stays false, so no offset is written and
    // WriteTextOffset never sees it.
    style.HasXOffset = FitsTextOffset(x);
    style.XOffset = x;
    return style;
}

void WriteTextOffset(TBitsEngine& be, int64_t offset, const char* field) {
    if (!FitsTextOffset(offset))
        throw ESWFError(std::string("TextRecord: ") + field + " " + std::to_string(offset) +
                        " does not fit in 16 bits");
    // Stored as 16-bit two's complement; for example, -20 becomes 0xFFEC.
    be.WriteWord(uint16_t(int16_t(offset)));
}

// The widths in bits of each glyph entry's two fields, taken from the tag's GlyphBits and
// AdvanceBits.
struct TTextBits {
    int Glyph = 0;
    int Advance = 0;
};

void WriteTextRecord(TBitsEngine& be, const TTextRecordStyle& style,
                     std::span<const TSWFGlyphEntry> entries, TTextBits bits, bool hasAlpha) {
    assert(entries.size() <= MaxGlyphEntriesPerRecord && "a text record counts glyphs in a byte");
    // Field order is flag byte, FontId, colour, XOffset, YOffset, TextHeight, glyph count, then
    // the entries; ReadTextRecord reads in the same order.
    be.WriteByte(uint8_t(TextRecordTypeBit | FlagBit(style.HasFont, StyleFlagsHasFontBit) |
                         FlagBit(style.HasColor, StyleFlagsHasColorBit) |
                         FlagBit(style.HasYOffset, StyleFlagsHasYOffsetBit) |
                         FlagBit(style.HasXOffset, StyleFlagsHasXOffsetBit)));
    if (style.HasFont)
        be.WriteWord(style.FontId);
    if (style.HasColor)
        WriteStyleColor(be, style.Color, hasAlpha);
    if (style.HasXOffset)
        WriteTextOffset(be, style.XOffset, "XOffset");
    if (style.HasYOffset)
        WriteTextOffset(be, style.YOffset, "YOffset");
    // TextHeight shares the font flag, so it is written only together with FontId.
    if (style.HasFont)
        be.WriteWord(style.TextHeight);
    be.WriteByte(uint8_t(entries.size()));
    for (const auto& entry : entries) {
        be.WriteBits(entry.GlyphIndex, bits.Glyph);
        // The advance is handed over as its two's-complement bit pattern.
        be.WriteBits(uint32_t(entry.GlyphAdvance), bits.Advance);
    }
    // Pads to a byte boundary so the next record or the end byte starts on a whole byte, as
    // ReadTextRecord's AlignBits expects.
    be.FlushBits(true);
}

// The caller has already read flags, because a 0 byte there means the list ends rather than a
// record.
std::unique_ptr<TSWFTextRecord> ReadTextRecord(TBitsReader& reader, uint8_t flags, TTextBits bits,
                                               bool hasAlpha) {
    if (!HasBit(flags, TextRecordTypeBit))
        reader.Fail("TextRecordType 0 in a record that is not the end");
    auto rec = std::make_unique<TSWFTextRecord>();
    if (HasBit(flags, StyleFlagsHasFontBit))
        rec->SetFontId(reader.ReadWord());
    if (HasBit(flags, StyleFlagsHasColorBit))
        rec->TextColor().SetRGBA(ReadStyleColor(reader, hasAlpha));
    if (HasBit(flags, StyleFlagsHasXOffsetBit))
        rec->SetXOffset(int16_t(reader.ReadWord()));
    if (HasBit(flags, StyleFlagsHasYOffsetBit))
        rec->SetYOffset(int16_t(reader.ReadWord()));
    if (HasBit(flags, StyleFlagsHasFontBit))
        rec->SetTextHeight(reader.ReadWord());
    // The count comes from one byte, so at most 255 entries are made.
    size_t count = reader.ReadByte();
    rec->GlyphEntries.resize(count);
    for (auto& entry : rec->GlyphEntries) {
        uint32_t index = reader.ReadUBits(bits.Glyph);
        // Glyph may be as wide as 32 bits, so a decoded index can exceed what GlyphIndex holds.
        if (index > std::numeric_limits<uint16_t>::max())
            reader.Fail("GlyphIndex " + std::to_string(index) + " beyond 65535");
        entry.GlyphIndex = uint16_t(index);
        entry.GlyphAdvance = reader.ReadSBits(bits.Advance);
    }
    // Skips the padding that WriteTextRecord adds after the entries.
    reader.AlignBits();
    return rec;
}

void DescribeTextRecord(TJsonWriter& out, const TSWFTextRecord& rec, bool hasAlpha) {
    out.BeginObject();
    // Only fields whose flags are set are emitted, so an absent key means the record leaves that
    // style unchanged.
    if (rec.HasFont())
        out.Field("FontId", rec.FontId());
    if (rec.HasColor())
        out.Key("TextColor").Color(rec.TextColor().RGBA(), hasAlpha);
    if (rec.HasXOffset())
        out.Field("XOffset", rec.XOffset());
    if (rec.HasYOffset())
        out.Field("YOffset", rec.YOffset());
    if (rec.HasFont())
        out.Field("TextHeight", rec.TextHeight());
    out.Key("GlyphEntries").BeginArray();
    for (const auto& entry : rec.GlyphEntries) {
        out.BeginObject().Field("GlyphIndex", entry.GlyphIndex);
        out.Field("GlyphAdvance", entry.GlyphAdvance).EndObject();
    }
    out.EndArray().EndObject();
}

std::string ReadLengthPrefixedString(TBitsReader& reader) {
    // The length is one byte and no terminator follows, so names are 0 to 255 bytes.
    size_t length = reader.ReadByte();
    auto bytes = reader.ReadBytes(length);
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

// --- DefineFont ------------------------------------------------------------------------

TSWFShapeRecordList& TSWFDefineFont::AddGlyph() {
    // Each entry keeps an owning pointer and a raw Records pointer. For glyphs made here, both
    // point at the same list.
    auto owned = std::make_unique<TSWFShapeRecordList>();
    TSWFShapeRecordList* records = owned.get();
    Glyphs.push_back({std::move(owned), records});
    return *records;
}

void TSWFDefineFont::AddGlyphRef(const TSWFShapeRecordList& records) {
    // A borrowed glyph: Owned is null, so the caller must keep records alive for as long as this
    // font uses it.
    Glyphs.push_back({nullptr, &records});
}

const TSWFShapeRecordList& TSWFDefineFont::Glyph(size_t index) const {
    assert(index < Glyphs.size() && "glyph index in range");
    return *Glyphs[index].Records;
}

void TSWFDefineFont::Assign(const TBasedSWFObject& source) {
    TSWFObject::Assign(source);
    // source must be a DefineFont or a subclass, since the cast is not checked.
    const auto& s = static_cast<const TSWFDefineFont&>(source);
    FontId = s.FontId;
    std::vector<TGlyph> copies;
    copies.reserve(s.Glyphs.size());
    for (const auto& glyph : s.Glyphs) {
        // Every glyph is cloned, borrowed ones included, so the copy owns all of its glyphs and
        // does not depend on source living on.
        auto owned = std::make_unique<TSWFShapeRecordList>(CloneList(*glyph.Records));
        TSWFShapeRecordList* records = owned.get();
        copies.push_back({std::move(owned), records});
    }
    Glyphs = std::move(copies);
}

TSWFDefineFont::TGlyphData TSWFDefineFont::EncodeGlyphs() const {
    TMemoryStream data;
    TBitsEngine be(data);
    TGlyphData glyphs;
    glyphs.Starts.reserve(Glyphs.size());
    for (const auto& glyph : Glyphs) {
        // The start is recorded before each shape, relative to the start of glyph data. For
        // example, shapes of 10 and 6 bytes give Starts {0, 10} and 16 bytes.
        glyphs.Starts.push_back(data.Size());
        WriteGlyphShape(be, *glyph.Records);
    }
    glyphs.Bytes = std::move(data.Data);
    return glyphs;
}

void TSWFDefineFont::WriteOffsetTable(TBitsEngine& be, const TGlyphData& glyphs, bool withEnd,
                                      bool wide) {
    // Offsets count from the start of the table, so each one adds the table's own size. For the
    // example above, narrow with the end entry: tableSize 6 and offsets 6, 16, 22.
    size_t entries = glyphs.Starts.size() + (withEnd ? 1 : 0);
    size_t tableSize = entries * (wide ? WideOffsetSize : NarrowOffsetSize);
    auto writeOffset = [&](size_t offset) {
        if (wide) {
            be.WriteDWord(uint32_t(offset));
            return;
        }
        if (offset > MaxNarrowGlyphOffset)
            throw ESWFError("Glyph offset " + std::to_string(offset) + " does not fit in 16 bits");
        be.WriteWord(uint16_t(offset));
    };
    for (size_t start : glyphs.Starts)
        writeOffset(tableSize + start);
    // withEnd adds one offset to just past the glyph data. DefineFont2 needs it to find its code
    // table; DefineFont writes none.
    if (withEnd)
        writeOffset(tableSize + glyphs.Bytes.size());
}

void TSWFDefineFont::ReadGlyphShapes(TBitsReader& reader, const std::vector<uint32_t>& offsets,
                                     size_t tableSize) {
    // offsets holds one start per glyph plus the end of the glyph data, so n offsets give n - 1
    // glyphs.
    assert(!offsets.empty() && "the offsets end with the end of the glyph data");
    ReadNamed("GlyphShapeTable", [&] {
        for (size_t i = 0; i < offsets.size(); ++i) {
            // The first offset may not point into the table; the rest must not decrease. Equal
            // neighbours make an empty glyph.
            bool ordered = i == 0 ? offsets[i] >= tableSize : offsets[i] >= offsets[i - 1];
            if (!ordered)
                reader.Fail("offset " + std::to_string(offsets[i]) + " of glyph " +
                            std::to_string(i) + " out of order");
        }
        size_t base = reader.FileOffset();
        // The reader sits right after the table, so the glyph data is the span from tableSize to
        // the last offset. For example, offsets {6, 16, 22} read 16 bytes, and the glyphs are
        // bytes 0 to 10 and 10 to 16.
        auto data = reader.ReadBytes(offsets.back() - tableSize);
        Glyphs.clear();
        for (size_t i = 0; i + 1 < offsets.size(); ++i) {
            auto span = data.subspan(offsets[i] - tableSize, offsets[i + 1] - offsets[i]);
            // Each glyph gets its own reader whose base is the glyph's file offset, so errors name
            // where that glyph starts.
            TBitsReader glyphReader(span, base + offsets[i] - tableSize);
            // An outline of no bytes is an empty glyph.
            if (!span.empty())
                AddGlyph() = ReadGlyphShape(glyphReader);
            else
                AddGlyph();
        }
    });
}

void TSWFDefineFont::ReadFromStream(TBitsReader& reader) {
    FontId = reader.ReadWord();
    Glyphs.clear();
    // A body with only a FontId has no offset table and no glyphs.
    if (reader.Remaining() == 0)
        return;
    // The first offset tells the table's size, so the number of glyphs.
    size_t tableAndData = reader.Remaining();
    uint16_t first = reader.ReadWord();
    if (first == 0 || first % NarrowOffsetSize != 0)
        reader.Fail("DefineFont: first glyph offset " + std::to_string(first) +
                    " is not a table size");
    // For example, a first offset of 6 means a six-byte table, so 3 glyphs and 2 more offsets to
    // read.
    size_t numGlyphs = first / NarrowOffsetSize;
    reader.RequireItems(numGlyphs - 1, NarrowOffsetSize, "OffsetTable");
    std::vector<uint32_t> offsets{first};
    for (size_t i = 1; i < numGlyphs; ++i)
        offsets.push_back(reader.ReadWord());
    offsets.push_back(uint32_t(tableAndData));
    ReadGlyphShapes(reader, offsets, first);
}

void TSWFDefineFont::WriteTagBody(TBitsEngine& be) {
    be.WriteWord(FontId);
    TGlyphData glyphs = EncodeGlyphs();
    // DefineFont has no end entry; the data simply runs to the end of the tag.
    WriteOffsetTable(be, glyphs, false, false);
    be.WriteBytes(glyphs.Bytes);
}

void TSWFDefineFont::DescribeGlyphs(TJsonWriter& out) const {
    out.Key("GlyphShapeTable").BeginArray();
    for (const auto& glyph : Glyphs)
        DescribeShapeRecords(out, *glyph.Records, false, TStyleFormat{});
    out.EndArray();
}

void TSWFDefineFont::Describe(TJsonWriter& out) const {
    out.Field("FontId", FontId).Field("NumGlyphs", unsigned(Glyphs.size()));
    DescribeGlyphs(out);
}

bool TSWFDefineFont::Equals(const TSWFDefineFont& other) const {
    // typeid makes a DefineFont and a DefineFont2 with the same id and glyphs unequal. Glyphs are
    // compared by content, whether owned or borrowed.
    if (typeid(*this) != typeid(other) || other.FontId != FontId ||
        other.Glyphs.size() != Glyphs.size())
        return false;
    for (size_t i = 0; i < Glyphs.size(); ++i)
        if (!EqualLists(*other.Glyphs[i].Records, *Glyphs[i].Records))
            return false;
    return true;
}

// --- DefineFont2 -------------------------------------------------------------------------

void TSWFDefineFont2::Assign(const TBasedSWFObject& source) {
    // The base call copies FontId and deep-copies the glyphs.
    TSWFDefineFont::Assign(source);
    const auto& s = static_cast<const TSWFDefineFont2&>(source);
    CodeTable = s.CodeTable;
    AdvanceTable = s.AdvanceTable;
    FontAscent = s.FontAscent;
    FontDescent = s.FontDescent;
    FontLeading = s.FontLeading;
    BoundsTable = s.BoundsTable;
    FontFlagsANSI = s.FontFlagsANSI;
    FontFlagsBold = s.FontFlagsBold;
    FontFlagsHasLayout = s.FontFlagsHasLayout;
    FontFlagsItalic = s.FontFlagsItalic;
    FontFlagsShiftJIS = s.FontFlagsShiftJIS;
    FontFlagsSmallText = s.FontFlagsSmallText;
    FontFlagsWideCodes = s.FontFlagsWideCodes;
    FontFlagsWideOffsets = s.FontFlagsWideOffsets;
    KerningTable = s.KerningTable;
    FontName = s.FontName;
    LanguageCode = s.LanguageCode;
    SWFVersion = s.SWFVersion;
}

void TSWFDefineFont2::WriteTagBody(TBitsEngine& be) {
    size_t numGlyphs = CodeTable.size();
    // One code per glyph is required; a mismatch is refused before any byte is written.
    if (GlyphCount() != numGlyphs)
        throw ESWFError("DefineFont2: " + std::to_string(GlyphCount()) + " glyphs for " +
                        std::to_string(numGlyphs) + " codes");
    // The layout block is left out for a font without glyphs, even when the flag is set.
    bool hasLayout = FontFlagsHasLayout && numGlyphs > 0;
    if (hasLayout && (AdvanceTable.size() != numGlyphs || BoundsTable.size() != numGlyphs))
        throw ESWFError("DefineFont2: the layout tables do not have one entry per glyph");
    if (numGlyphs > std::numeric_limits<uint16_t>::max())
        throw ESWFError("DefineFont2: more than 65535 glyphs");
    // The name is converted to UTF-8 from FirstUTF8FontVersion on, and its length is checked after
    // conversion, since UTF-8 may be longer than the stored text.
    std::string name = SWFVersion >= FirstUTF8FontVersion ? AnsiToUtf8(FontName) : FontName;
    if (name.size() > MaxFontNameLength)
        throw ESWFError("DefineFont2: a FontName of " + std::to_string(name.size()) +
                        " bytes, more than 255");
    TGlyphData glyphs = EncodeGlyphs();
    // Wide offsets are used when the flag asks for them, or when FontNeedsWideOffsets says the
    // count and data size call for them.
    bool wideOffsets = FontFlagsWideOffsets || FontNeedsWideOffsets(numGlyphs, glyphs.Bytes.size());

    be.WriteWord(FontId);
    be.WriteByte(FlagBit(hasLayout, FontFlagsHasLayoutBit) |
                 FlagBit(FontFlagsShiftJIS, FontFlagsShiftJISBit) |
                 FlagBit(FontFlagsSmallText, FontFlagsSmallTextBit) |
                 FlagBit(FontFlagsANSI || numGlyphs == 0, FontFlagsANSIBit) |
                 FlagBit(wideOffsets, FontFlagsWideOffsetsBit) |
                 FlagBit(FontFlagsWideCodes, FontFlagsWideCodesBit) |
                 FlagBit(FontFlagsItalic, FontFlagsItalicBit) |
                 FlagBit(FontFlagsBold, FontFlagsBoldBit));
    be.WriteByte(LanguageCode);
    be.WriteByte(uint8_t(name.size()));
    be.WriteString(name, false, false);
    be.WriteWord(uint16_t(numGlyphs));
    // numGlyphs + 1 offsets; the last is where the code table starts.
    WriteOffsetTable(be, glyphs, true, wideOffsets);
    be.WriteBytes(glyphs.Bytes);
    for (uint16_t code : CodeTable)
        WriteFontCode(be, code, FontFlagsWideCodes, "CodeTable");
    if (!hasLayout)
        return;
    // Signed layout values are written as their 16-bit two's-complement pattern.
    be.WriteWord(uint16_t(FontAscent));
    be.WriteWord(uint16_t(FontDescent));
    be.WriteWord(uint16_t(FontLeading));
    for (int16_t advance : AdvanceTable)
        be.WriteWord(uint16_t(advance));
    for (const auto& bounds : BoundsTable)
        be.WriteRect(bounds.Rec());
    if (KerningTable.size() > std::numeric_limits<uint16_t>::max())
        throw ESWFError("DefineFont2: more than 65535 kerning records");
    be.WriteWord(uint16_t(KerningTable.size()));
    for (const auto& kerning : KerningTable) {
        WriteFontCode(be, kerning.FontKerningCode1, FontFlagsWideCodes, "FontKerningTable");
        WriteFontCode(be, kerning.FontKerningCode2, FontFlagsWideCodes, "FontKerningTable");
        be.WriteWord(uint16_t(kerning.KerningAdjustment));
    }
}

void TSWFDefineFont2::ReadFromStream(TBitsReader& reader) {
    FontId = reader.ReadWord();
    uint8_t flags = reader.ReadByte();
    FontFlagsHasLayout = HasBit(flags, FontFlagsHasLayoutBit);
    FontFlagsShiftJIS = HasBit(flags, FontFlagsShiftJISBit);
    FontFlagsSmallText = HasBit(flags, FontFlagsSmallTextBit);
    FontFlagsANSI = HasBit(flags, FontFlagsANSIBit);
    FontFlagsWideOffsets = HasBit(flags, FontFlagsWideOffsetsBit);
    FontFlagsWideCodes = HasBit(flags, FontFlagsWideCodesBit);
    FontFlagsItalic = HasBit(flags, FontFlagsItalicBit);
    FontFlagsBold = HasBit(flags, FontFlagsBoldBit);
    LanguageCode = reader.ReadByte();
    FontName = ReadNamed("FontName", [&] { return ReadLengthPrefixedString(reader); });
    size_t numGlyphs = reader.ReadWord();
    // Every table is cleared before reading, so reading into a used object keeps no earlier
    // entries.
    ClearGlyphs();
    CodeTable.clear();
    AdvanceTable.clear();
    BoundsTable.clear();
    KerningTable.clear();
    // Some writers leave out the code table offset of a font without glyphs.
    if (numGlyphs == 0 && reader.Remaining() == 0)
        return;

    size_t offsetSize = FontFlagsWideOffsets ? WideOffsetSize : NarrowOffsetSize;
    reader.RequireItems(numGlyphs + 1, offsetSize, "OffsetTable");
    std::vector<uint32_t> offsets(numGlyphs + 1);
    for (auto& offset : offsets)
        offset = FontFlagsWideOffsets ? reader.ReadDWord() : reader.ReadWord();
    // The table holds numGlyphs + 1 entries, the last being the code table offset. For example, 2
    // narrow glyphs give a six-byte table.
    ReadGlyphShapes(reader, offsets, (numGlyphs + 1) * offsetSize);

    size_t codeSize = FontFlagsWideCodes ? 2 : 1;
    reader.RequireItems(numGlyphs, codeSize, "CodeTable");
    CodeTable.resize(numGlyphs);
    for (auto& code : CodeTable)
        code = ReadFontCode(reader, FontFlagsWideCodes);
    if (!FontFlagsHasLayout)
        return;

    FontAscent = int16_t(reader.ReadWord());
    FontDescent = int16_t(reader.ReadWord());
    FontLeading = int16_t(reader.ReadWord());
    reader.RequireItems(numGlyphs, sizeof(int16_t), "FontAdvanceTable");
    AdvanceTable.resize(numGlyphs);
    for (auto& advance : AdvanceTable)
        advance = int16_t(reader.ReadWord());
    // A rect takes at least one byte, its five-bit size field, so one byte per glyph is the least
    // the bounds table can take.
    reader.RequireItems(numGlyphs, 1, "FontBoundsTable");
    BoundsTable.resize(numGlyphs);
    for (auto& bounds : BoundsTable)
        bounds = MakeSWFRect(reader.ReadRect());
    size_t kerningCount = reader.ReadWord();
    // Each kerning record is two codes plus a two-byte adjustment: 4 bytes narrow, 6 bytes wide.
    reader.RequireItems(kerningCount, 2 * codeSize + sizeof(int16_t), "FontKerningTable");
    KerningTable.resize(kerningCount);
    for (auto& kerning : KerningTable) {
        kerning.FontKerningCode1 = ReadFontCode(reader, FontFlagsWideCodes);
        kerning.FontKerningCode2 = ReadFontCode(reader, FontFlagsWideCodes);
        kerning.KerningAdjustment = int16_t(reader.ReadWord());
    }
}

void TSWFDefineFont2::Describe(TJsonWriter& out) const {
    out.Field("FontId", FontId);
    out.Field("FontFlagsHasLayout", FontFlagsHasLayout);
    out.Field("FontFlagsShiftJIS", FontFlagsShiftJIS);
    out.Field("FontFlagsSmallText", FontFlagsSmallText);
    out.Field("FontFlagsANSI", FontFlagsANSI);
    out.Field("FontFlagsWideOffsets", FontFlagsWideOffsets);
    out.Field("FontFlagsWideCodes", FontFlagsWideCodes);
    out.Field("FontFlagsItalic", FontFlagsItalic);
    out.Field("FontFlagsBold", FontFlagsBold);
    out.Field("LanguageCode", LanguageCode);
    out.Field("FontName", FontName);
    // NumGlyphs comes from the glyph list, not from CodeTable.
    out.Field("NumGlyphs", unsigned(GlyphCount()));
    out.Key("CodeTable").BeginArray();
    for (uint16_t code : CodeTable)
        out.Value(code);
    out.EndArray();
    DescribeGlyphs(out);
    // The layout fields appear only when the flag read or set says there is a layout block.
    if (!FontFlagsHasLayout)
        return;
    out.Field("FontAscent", FontAscent).Field("FontDescent", FontDescent);
    out.Field("FontLeading", FontLeading);
    out.Key("FontAdvanceTable").BeginArray();
    for (int16_t advance : AdvanceTable)
        out.Value(advance);
    out.EndArray().Key("FontBoundsTable").BeginArray();
    for (const auto& bounds : BoundsTable)
        out.Rect(bounds.Rec());
    out.EndArray().Field("KerningCount", unsigned(KerningTable.size()));
    out.Key("FontKerningTable").BeginArray();
    for (const auto& kerning : KerningTable) {
        out.BeginObject().Field("FontKerningCode1", kerning.FontKerningCode1);
        out.Field("FontKerningCode2", kerning.FontKerningCode2);
        out.Field("FontKerningAdjustment", kerning.KerningAdjustment).EndObject();
    }
    out.EndArray();
}

bool TSWFDefineFont2::Equals(const TSWFDefineFont& other) const {
    if (!TSWFDefineFont::Equals(other))
        return false;
    // The base Equals has already matched typeid, so other is known to be a DefineFont2 here.
    const auto& o = static_cast<const TSWFDefineFont2&>(other);
    auto fields = [](const TSWFDefineFont2& f) {
        return std::tie(f.CodeTable, f.AdvanceTable, f.FontAscent, f.FontDescent, f.FontLeading,
                        f.BoundsTable, f.FontFlagsANSI, f.FontFlagsBold, f.FontFlagsHasLayout,
                        f.FontFlagsItalic, f.FontFlagsShiftJIS, f.FontFlagsSmallText,
                        f.FontFlagsWideCodes, f.FontFlagsWideOffsets, f.KerningTable, f.FontName,
                        f.LanguageCode, f.SWFVersion);
    };
    return fields(*this) == fields(o);
}

// --- text records ---------------------------------------------------------------------------

void TSWFTextRecord::SetFontId(uint16_t id) {
    FFontId = id;
    FHasFont = true;
}

void TSWFTextRecord::SetTextHeight(uint16_t height) {
    // TextHeight is written under the same font flag as FontId, so setting either marks the record
    // as having a font.
    FTextHeight = height;
    FHasFont = true;
}

void TSWFTextRecord::SetXOffset(int32_t x) {
    FXOffset = x;
    FHasXOffset = true;
}

void TSWFTextRecord::SetYOffset(int32_t y) {
    FYOffset = y;
    FHasYOffset = true;
}

bool operator==(const TSWFTextRecord& a, const TSWFTextRecord& b) {
    auto fields = [](const TSWFTextRecord& r) {
        // The colour is compared by its packed RGBA value.
        return std::make_tuple(r.FHasFont, r.FHasColor, r.FHasXOffset, r.FHasYOffset, r.FFontId,
                               r.FTextHeight, r.FXOffset, r.FYOffset, r.Color.RGBA());
    };
    return fields(a) == fields(b) && a.GlyphEntries == b.GlyphEntries;
}

int RequiredGlyphBits(const TSWFTextRecordList& records) {
    // Starts at 0, so records with no glyph entries need no bits at all.
    int bits = 0;
    for (const auto& rec : records)
        for (const auto& entry : rec->GlyphEntries)
            bits = std::max(bits, UnsignedBitsCount(entry.GlyphIndex));
    return bits;
}

int RequiredAdvanceBits(const TSWFTextRecordList& records) {
    // Uses signed counts, since advances may be negative.
    int bits = 0;
    for (const auto& rec : records)
        for (const auto& entry : rec->GlyphEntries)
            bits = std::max(bits, SignedBitsCount(entry.GlyphAdvance));
    return bits;
}

// --- DefineText / DefineText2 -------------------------------------------------------------------

void TSWFDefineText::Assign(const TBasedSWFObject& source) {
    TSWFObject::Assign(source);
    const auto& s = static_cast<const TSWFDefineText&>(source);
    AdvanceBits = s.AdvanceBits;
    TextId = s.TextId;
    GlyphBits = s.GlyphBits;
    HasAlpha = s.HasAlpha;
    TextBounds = s.TextBounds;
    TextMatrix = s.TextMatrix;
    // Records are cloned, so the copy owns its own list.
    TextRecords = CloneList(s.TextRecords);
}

void TSWFDefineText::WriteTagBody(TBitsEngine& be) {
    int glyphBits = RequiredGlyphBits(TextRecords);
    int advanceBits = RequiredAdvanceBits(TextRecords);
    // The stored widths are written as they are, so each must be at least what the entries need
    // and at most 32.
    if (GlyphBits > MaxFieldBits || glyphBits > GlyphBits)
        throw ESWFError("DefineText: GlyphBits " + std::to_string(GlyphBits) +
                        " where the glyph indices need " + std::to_string(glyphBits));
    if (AdvanceBits > MaxFieldBits || advanceBits > AdvanceBits)
        throw ESWFError("DefineText: AdvanceBits " + std::to_string(AdvanceBits) +
                        " where the advances need " + std::to_string(advanceBits));
    be.WriteWord(TextId);
    be.WriteRect(TextBounds.Rec());
    be.WriteMatrix(TextMatrix.GetRec());
    be.WriteByte(GlyphBits);
    be.WriteByte(AdvanceBits);
    TTextBits bits{GlyphBits, AdvanceBits};
    // The pen's x position, for the parts of a split record.
    int64_t x = 0;
    for (const auto& rec : TextRecords) {
        if (rec->HasXOffset())
            x = rec->XOffset();
        std::span<const TSWFGlyphEntry> entries(rec->GlyphEntries);
        size_t start = 0;
        // do-while runs once even for a record with no entries, so it is still written, with a
        // count of 0.
        do {
            auto part =
                entries.subspan(start, std::min(MaxGlyphEntriesPerRecord, entries.size() - start));
            WriteTextRecord(be, start == 0 ? StyleOf(*rec) : ContinuationStyle(x), part, bits,
                            HasAlpha);
            for (const auto& entry : part)
                x += entry.GlyphAdvance;
            start += part.size();
        } while (start < entries.size());
    }
    be.WriteByte(EndOfRecordsFlag);
}

void TSWFDefineText::ReadFromStream(TBitsReader& reader) {
    TextId = reader.ReadWord();
    TextBounds = MakeSWFRect(reader.ReadRect());
    TextMatrix.SetRec(reader.ReadMatrix());
    GlyphBits = reader.ReadByte();
    AdvanceBits = reader.ReadByte();
    // The widths are checked before any record is decoded with them.
    if (GlyphBits > MaxFieldBits || AdvanceBits > MaxFieldBits)
        reader.Fail("DefineText: GlyphBits " + std::to_string(GlyphBits) + " or AdvanceBits " +
                    std::to_string(AdvanceBits) + " beyond 32");
    TextRecords.clear();
    ReadNamed("TextRecords", [&] {
        // Every record takes at least two bytes, so the list is bounded by the data.
        for (;;) {
            uint8_t flags = reader.ReadByte();
            if (flags == EndOfRecordsFlag)
                return;
            TextRecords.push_back(
                ReadTextRecord(reader, flags, TTextBits{GlyphBits, AdvanceBits}, HasAlpha));
        }
    });
}

void TSWFDefineText::Describe(TJsonWriter& out) const {
    // TextId is emitted under the key CharacterId.
    out.Field("CharacterId", TextId);
    out.Key("TextBounds").Rect(TextBounds.Rec());
    out.Key("TextMatrix").Matrix(TextMatrix.GetRec());
    out.Field("GlyphBits", GlyphBits).Field("AdvanceBits", AdvanceBits);
    out.Key("TextRecords").BeginArray();
    for (const auto& rec : TextRecords)
        DescribeTextRecord(out, *rec, HasAlpha);
    out.EndArray();
}

bool TSWFDefineText::Equals(const TSWFDefineText& other) const {
    // typeid keeps objects of different classes in this hierarchy from comparing equal.
    return typeid(*this) == typeid(other) && other.AdvanceBits == AdvanceBits &&
           other.TextId == TextId && other.GlyphBits == GlyphBits && other.HasAlpha == HasAlpha &&
           other.TextBounds == TextBounds && other.TextMatrix == TextMatrix &&
           EqualLists(other.TextRecords, TextRecords);
}

// --- DefineEditText
// -------------------------------------------------------------------------------

void TSWFDefineEditText::Assign(const TBasedSWFObject& source) {
    TSWFObject::Assign(source);
    const auto& s = static_cast<const TSWFDefineEditText&>(source);
    // Every field is a value, so a member-wise copy is a deep one; the base
    // part was copied above.
    CharacterId = s.CharacterId;
    Bounds = s.Bounds;
    HasText = s.HasText;
    WordWrap = s.WordWrap;
    Multiline = s.Multiline;
    Password = s.Password;
    ReadOnly = s.ReadOnly;
    HasTextColor = s.HasTextColor;
    HasMaxLength = s.HasMaxLength;
    HasFont = s.HasFont;
    HasFontClass = s.HasFontClass;
    AutoSize = s.AutoSize;
    HasLayout = s.HasLayout;
    NoSelect = s.NoSelect;
    Border = s.Border;
    WasStatic = s.WasStatic;
    HTML = s.HTML;
    UseOutlines = s.UseOutlines;
    FontId = s.FontId;
    FontClass = s.FontClass;
    FontHeight = s.FontHeight;
    TextColor = s.TextColor;
    MaxLength = s.MaxLength;
    Align = s.Align;
    LeftMargin = s.LeftMargin;
    RightMargin = s.RightMargin;
    Indent = s.Indent;
    Leading = s.Leading;
    VariableName = s.VariableName;
    InitialText = s.InitialText;
    SWFVersion = s.SWFVersion;
}

void TSWFDefineEditText::WriteTagBody(TBitsEngine& be) {
    // Strings are written as UTF-8 from FirstUTF8FontVersion on.
    bool utf8 = SWFVersion >= FirstUTF8FontVersion;
    be.WriteWord(CharacterId);
    be.WriteRect(Bounds.Rec());
    be.WriteByte(FlagBit(HasText, HasTextBit) | FlagBit(WordWrap, WordWrapBit) |
                 FlagBit(Multiline, MultilineBit) | FlagBit(Password, PasswordBit) |
                 FlagBit(ReadOnly, ReadOnlyBit) | FlagBit(HasTextColor, HasTextColorBit) |
                 FlagBit(HasMaxLength, HasMaxLengthBit) | FlagBit(HasFont, HasFontBit));
    be.WriteByte(FlagBit(HasFontClass, HasFontClassBit) | FlagBit(AutoSize, AutoSizeBit) |
                 FlagBit(HasLayout, HasLayoutBit) | FlagBit(NoSelect, NoSelectBit) |
                 FlagBit(Border, BorderBit) | FlagBit(WasStatic, WasStaticBit) |
                 FlagBit(HTML, HTMLBit) | FlagBit(UseOutlines, UseOutlinesBit));
    if (HasFont)
        be.WriteWord(FontId);
    if (HasFontClass)
        be.WriteString(FontClass, true, utf8);
    // FontHeight follows either a font id or a font class, and the reader checks the same pair.
    if (HasFont || HasFontClass)
        be.WriteWord(FontHeight);
    if (HasTextColor)
        be.WriteRGBA(TextColor);
    if (HasMaxLength)
        be.WriteWord(MaxLength);
    // The layout block is Align as one byte, then four words; Leading is signed and is written as
    // its bit pattern.
    if (HasLayout) {
        be.WriteByte(Align);
        be.WriteWord(LeftMargin);
        be.WriteWord(RightMargin);
        be.WriteWord(Indent);
        be.WriteWord(uint16_t(Leading));
    }
    be.WriteString(VariableName, true, utf8);
    if (HasText)
        be.WriteString(InitialText, true, utf8);
}

// Reads in the writer's order. A field whose flag is clear is not assigned here, so it keeps
// whatever value it held before.
void TSWFDefineEditText::ReadFromStream(TBitsReader& reader) {
    CharacterId = reader.ReadWord();
    Bounds = MakeSWFRect(reader.ReadRect());
    uint8_t flags1 = reader.ReadByte();
    uint8_t flags2 = reader.ReadByte();
    HasText = HasBit(flags1, HasTextBit);
    WordWrap = HasBit(flags1, WordWrapBit);
    Multiline = HasBit(flags1, MultilineBit);
    Password = HasBit(flags1, PasswordBit);
    ReadOnly = HasBit(flags1, ReadOnlyBit);
    HasTextColor = HasBit(flags1, HasTextColorBit);
    HasMaxLength = HasBit(flags1, HasMaxLengthBit);
    HasFont = HasBit(flags1, HasFontBit);
    HasFontClass = HasBit(flags2, HasFontClassBit);
    AutoSize = HasBit(flags2, AutoSizeBit);
    HasLayout = HasBit(flags2, HasLayoutBit);
    NoSelect = HasBit(flags2, NoSelectBit);
    Border = HasBit(flags2, BorderBit);
    WasStatic = HasBit(flags2, WasStaticBit);
    HTML = HasBit(flags2, HTMLBit);
    UseOutlines = HasBit(flags2, UseOutlinesBit);
    if (HasFont)
        FontId = reader.ReadWord();
    if (HasFontClass)
        FontClass = reader.ReadString();
    if (HasFont || HasFontClass)
        FontHeight = reader.ReadWord();
    if (HasTextColor)
        TextColor = reader.ReadRGBA();
    if (HasMaxLength)
        MaxLength = reader.ReadWord();
    if (HasLayout) {
        Align = reader.ReadByte();
        LeftMargin = reader.ReadWord();
        RightMargin = reader.ReadWord();
        Indent = reader.ReadWord();
        Leading = int16_t(reader.ReadWord());
    }
    VariableName = reader.ReadString();
    if (HasText)
        InitialText = reader.ReadString();
}

void TSWFDefineEditText::Describe(TJsonWriter& out) const {
    out.Field("CharacterId", CharacterId);
    out.Key("Bounds").Rect(Bounds.Rec());
    out.Field("WordWrap", WordWrap).Field("Multiline", Multiline).Field("Password", Password);
    out.Field("ReadOnly", ReadOnly).Field("AutoSize", AutoSize).Field("NoSelect", NoSelect);
    out.Field("Border", Border).Field("WasStatic", WasStatic).Field("HTML", HTML);
    out.Field("UseOutlines", UseOutlines);
    // The Has flags themselves are not emitted; whether a key is present shows them.
    if (HasFont)
        out.Field("FontId", FontId);
    if (HasFontClass)
        out.Field("FontClass", FontClass);
    if (HasFont || HasFontClass)
        out.Field("FontHeight", FontHeight);
    if (HasTextColor)
        out.Key("TextColor").Color(TextColor, true);
    if (HasMaxLength)
        out.Field("MaxLength", MaxLength);
    if (HasLayout) {
        out.Field("Align", Align).Field("LeftMargin", LeftMargin);
        out.Field("RightMargin", RightMargin).Field("Indent", Indent).Field("Leading", Leading);
    }
    out.Field("VariableName", VariableName);
    if (HasText)
        out.Field("InitialText", InitialText);
}

bool operator==(const TSWFDefineEditText& a, const TSWFDefineEditText& b) {
    // Compares every field, including values behind cleared flags and SWFVersion.
    auto fields = [](const TSWFDefineEditText& e) {
        return std::tie(e.CharacterId, e.Bounds, e.HasText, e.WordWrap, e.Multiline, e.Password,
                        e.ReadOnly, e.HasTextColor, e.HasMaxLength, e.HasFont, e.HasFontClass,
                        e.AutoSize, e.HasLayout, e.NoSelect, e.Border, e.WasStatic, e.HTML,
                        e.UseOutlines, e.FontId, e.FontClass, e.FontHeight, e.TextColor,
                        e.MaxLength, e.Align, e.LeftMargin, e.RightMargin, e.Indent, e.Leading,
                        e.VariableName, e.InitialText, e.SWFVersion);
    };
    return fields(a) == fields(b);
}

} // namespace swf
