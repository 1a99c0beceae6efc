/*
 * Converts text between code points and the UTF-8 bytes used as the ANSI code page, keeps an
 * embedded font's character list sorted by code, and writes DefineFont2 and DefineText tags. A
 * text hands its characters to its font through SetText, which calls AddChars, and AddChar keeps
 * each code once at its sorted place. BuildGlyphs asks the shared font service only for characters
 * whose outline is not done yet, so it can run for each text and again for the font. A text's
 * glyph index is the character's position in the font's Chars, as IndexOf finds it. Text metrics
 * are fetched once and then cached.
 */
#include "FlashFont.h"

#include "FlashMovie.h"
#include "swf/SWFError.h"
#include "swf/SWFFonts.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

namespace flash {

namespace {

// Minimum movie versions that MinVersion reports for a font and for a text.
constexpr int FontVersion = 3;
constexpr int TextVersion = 3;
// Wide characters need a movie of this version.
constexpr int WideModeVersion = 6;
// The font tag's name encoding when there is no movie.
constexpr uint8_t DefaultSWFVersion = 6;
// Codes above this switch a font to wide mode in AddChar.
constexpr char32_t LastAnsiCode = 255;
// The font's code table entries are 16 bits, so larger codes are written as U+FFFD.
constexpr char32_t LastBMPCode = 0xFFFF;
constexpr char32_t LastCodePoint = 0x10FFFF;
constexpr char32_t FirstSurrogate = 0xD800;
constexpr char32_t LastSurrogate = 0xDFFF;
constexpr char32_t ReplacementCharacter = 0xFFFD;
constexpr uint8_t Opaque = 255;

// SWF language codes.
constexpr uint8_t NoLanguage = 0;
constexpr uint8_t JapaneseLanguage = 2;
constexpr uint8_t KoreanLanguage = 3;
constexpr uint8_t SimplifiedChineseLanguage = 4;
constexpr uint8_t TraditionalChineseLanguage = 5;
constexpr uint8_t OtherLanguage = 64;

// Excludes surrogates and values past U+10FFFF: 0xD800 and 0x110000 both give false, so UTF-8
// output never carries them.
bool IsCodePoint(char32_t c) {
    return c <= LastCodePoint && (c < FirstSurrogate || c > LastSurrogate);
}

// At least four upper-case hex digits, built from the lowest digit up: 0x41 gives "U+0041",
// 0x1F600 gives "U+1F600", 0 gives "U+0000".
std::string Hex(char32_t code) {
    constexpr char Digits[] = "0123456789ABCDEF";
    constexpr int MinDigits = 4;
    std::string out;
    for (char32_t v = code; v != 0 || int(out.size()) < MinDigits; v >>= 4)
        out.insert(out.begin(), Digits[v & 0xF]);
    return "U+" + out;
}

} // namespace

// --- code page ------------------------------------------------------------------------

std::string CodePointsToUtf8(std::u32string_view text) {
    std::string out;
    // The input size is only a lower bound; ASCII text needs one byte per code point.
    out.reserve(text.size());
    for (char32_t c : text) {
        // Invalid values are replaced rather than rejected, so every input converts.
        if (!IsCodePoint(c))
            c = ReplacementCharacter;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | c >> 6);
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | c >> 12);
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | c >> 18);
            out += char(0x80 | (c >> 12 & 0x3F));
            out += char(0x80 | (c >> 6 & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::u32string Utf8ToCodePoints(std::string_view text) {
    // Valid UTF-8 from here on, so every sequence is complete.
    std::string valid = swf::AnsiToUtf8(text);
    std::u32string out;
    out.reserve(valid.size());
    for (size_t i = 0; i < valid.size();) {
        auto c = uint8_t(valid[i]);
        // Only lead bytes reach here, because the input is valid UTF-8 and each step skips the
        // whole sequence: below 0x80 is a single byte, below 0xE0 starts two bytes, below 0xF0
        // three, otherwise four.
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        constexpr uint8_t LeadMasks[] = {0x7F, 0x1F, 0x0F, 0x07};
        // Strips the length marker from the lead byte. For C3 A9: 0xC3 & 0x1F = 3, then 3 << 6 |
        // 0x29 = 0xE9.
        char32_t cp = c & LeadMasks[extra];
        assert(i + size_t(extra) < valid.size() && "AnsiToUtf8 gives complete sequences");
        for (int k = 1; k <= extra; ++k)
            cp = cp << 6 | (uint8_t(valid[i + size_t(k)]) & 0x3F);
        out += cp;
        i += size_t(extra) + 1;
    }
    return out;
}

// --- TFlashFont -------------------------------------------------------------------------

TFlashFont::TFlashFont(std::string name, bool bold, bool italic, uint16_t size, bool asDevice)
    : FName(std::move(name)), FBold(bold), FItalic(italic), FSize(size), FAsDevice(asDevice) {}

// For Hangul, GB2312 and Big5 only the language changes; the encoding keeps its earlier value,
// which is ANSI on a new font.
void TFlashFont::SetCharset(uint8_t charset) {
    switch (charset) {
    case AnsiCharset:
    case SymbolCharset:
        FLanguageCode = NoLanguage;
        FEncoding = TFontEncoding::ANSI;
        break;
    case DefaultCharset:
        FLanguageCode = NoLanguage;
        FEncoding = TFontEncoding::Unicode;
        break;
    case ShiftJisCharset:
        FLanguageCode = JapaneseLanguage;
        FEncoding = TFontEncoding::ShiftJIS;
        break;
    case HangulCharset:
        FLanguageCode = KoreanLanguage;
        break;
    case GB2312Charset:
        FLanguageCode = SimplifiedChineseLanguage;
        break;
    case ChineseBig5Charset:
        FLanguageCode = TraditionalChineseLanguage;
        break;
    default:
        FLanguageCode = OtherLanguage;
        FEncoding = TFontEncoding::Unicode;
        break;
    }
}

// A binary search on Code. This works because AddChar inserts each code at its lower_bound
// position, keeping Chars sorted.
std::optional<size_t> TFlashFont::IndexOf(char32_t code) const {
    auto it = std::lower_bound(FChars.begin(), FChars.end(), code,
                               [](const auto& ch, char32_t c) { return ch->Code < c; });
    if (it == FChars.end() || (*it)->Code != code)
        return std::nullopt;
    return size_t(it - FChars.begin());
}

void TFlashFont::AddChar(char32_t code) {
    // The ANSI code page being UTF-8, a code converts to Unicode as itself, so
    // Code and UnicodeCode agree and one order serves both comparisons.
    if (code > LastAnsiCode)
        FWideMode = true;
    // Finding the insert point by lower_bound keeps the list sorted without duplicates. Adding a
    // code that is already there marks it Used again.
    auto it = std::lower_bound(FChars.begin(), FChars.end(), code,
                               [](const auto& ch, char32_t c) { return ch->Code < c; });
    if (it != FChars.end() && (*it)->Code == code)
        (*it)->Used = true;
    else
        FChars.insert(it, std::make_unique<TFlashChar>(code, code, FWideMode));
    // The owner's version is only ever raised, never lowered.
    if (FWideMode && Owner() && Owner()->Version() < WideModeVersion)
        Owner()->SetVersion(WideModeVersion);
}

void TFlashFont::AddChars(std::u32string_view text) {
    if (text.empty())
        return;
    // Wide mode is set before any character is added, even if every code is below 256, so each new
    // character is marked wide.
    FWideMode = true;
    for (char32_t c : text)
        AddChar(c);
}

void TFlashFont::AddChars(std::string_view ansiText) {
    // Wide mode here comes only from a decoded code above 255.
    for (char32_t c : Utf8ToCodePoints(ansiText))
        AddChar(c);
}

TFontRequest TFlashFont::Request() const {
    return TFontRequest{FName, FBold, FItalic};
}

const TFontTextMetrics& TFlashFont::Metrics() {
    // The first call asks the font service, and later calls reuse the cached metrics. This is why
    // Ascent, Descent and Leading are not const.
    if (!FMetrics)
        FMetrics = TFontService::Shared().Metrics(Request());
    return *FMetrics;
}

int32_t TFlashFont::Ascent() {
    return Metrics().Ascent;
}
int32_t TFlashFont::Descent() {
    return Metrics().Descent;
}
int32_t TFlashFont::Leading() {
    return Metrics().InternalLeading;
}

void TFlashFont::BuildGlyphs() {
    TFontRequest request = Request();
    for (auto& ch : FChars) {
        // Characters drawn by an earlier call are skipped, so each outline is requested once.
        if (ch->OutlineDone)
            continue;
        TGlyphOutline outline = TFontService::Shared().Glyph(request, ch->UnicodeCode);
        ch->OutlineDone = true;
        // The pen draws into the character's own Records, to which Edges is bound, and these
        // records are what the font tag references.
        TFlashEdges& pen = ch->Edges;
        for (const TGlyphPenCommand& command : outline.Commands) {
            switch (command.Kind) {
            case TGlyphPenKind::MoveTo:
                pen.MoveTo(command.X, command.Y);
                break;
            case TGlyphPenKind::LineTo:
                pen.LineTo(command.X, command.Y);
                break;
            case TGlyphPenKind::CurveTo:
                pen.CurveTo(command.ControlX, command.ControlY, command.X, command.Y);
                break;
            case TGlyphPenKind::Close:
                pen.CloseShape();
                break;
            }
        }
        // The outline's Y grows upwards, the movie's downwards.
        pen.FlipEdges(false, true);
        // The advance stays in em units; TFlashText converts it to twips with ToTwips.
        ch->Advance = outline.Advance;
    }
}

// Wide codes are used for a Unicode encoding, for wide mode, or for a wide character in a font
// that is not a device font. An ANSI font holding only 'A' to 'z' with no wide mode writes 8-bit
// codes.
bool TFlashFont::WideCodes() const {
    bool anyWide =
        std::any_of(FChars.begin(), FChars.end(), [](const auto& ch) { return ch->Wide; });
    return FEncoding == TFontEncoding::Unicode || FWideMode || (anyWide && !FAsDevice);
}

void TFlashFont::Assign(const swf::TBasedSWFObject& source) {
    TFlashIDObject::Assign(source);
    const auto& font = static_cast<const TFlashFont&>(source);
    FName = font.FName;
    FBold = font.FBold;
    FItalic = font.FItalic;
    FSize = font.FSize;
    FAsDevice = font.FAsDevice;
    FUsedByText = font.FUsedByText;
    FLanguageCode = font.FLanguageCode;
    FEncoding = font.FEncoding;
    FWideMode = font.FWideMode;
    FMetrics = font.FMetrics;
    FChars.clear();
    // TFlashChar cannot be copied, so each character is rebuilt with its records cloned and the
    // pen assigned from the source's pen.
    for (const auto& ch : font.FChars) {
        auto copy = std::make_unique<TFlashChar>(ch->Code, ch->UnicodeCode, ch->Wide);
        copy->Used = ch->Used;
        copy->Advance = ch->Advance;
        copy->OutlineDone = ch->OutlineDone;
        copy->Records = swf::CloneList(ch->Records);
        copy->Edges.AssignPen(ch->Edges);
        FChars.push_back(std::move(copy));
    }
    SetCharacterId(font.CharacterId());
}

int TFlashFont::MinVersion() const {
    return FontVersion;
}

void TFlashFont::WriteToStream(swf::TBitsEngine& be) {
    // The font name's encoding follows the owner movie's version, or 6 when there is no movie.
    swf::TSWFDefineFont2 tag(Owner() ? Owner()->Version() : DefaultSWFVersion);
    tag.FontId = CharacterId();
    tag.FontName = FName;
    tag.FontFlagsBold = FBold;
    tag.FontFlagsItalic = FItalic;
    tag.FontFlagsANSI = FEncoding == TFontEncoding::ANSI;
    tag.FontFlagsShiftJIS = FEncoding == TFontEncoding::ShiftJIS;
    bool wideCodes = WideCodes();
    tag.FontFlagsWideCodes = wideCodes;
    tag.LanguageCode = FLanguageCode;
    // Fills the metrics cache before writing, but only when there are characters to measure.
    if (!FChars.empty())
        Metrics();
    // A device font that no text uses is written with no glyphs.
    if (FAsDevice && !FUsedByText) {
        tag.WriteToStream(be);
        return;
    }
    BuildGlyphs();
    for (const auto& ch : FChars) {
        if (!ch->Used)
            continue;
        tag.AddGlyphRef(ch->Records);
        // In wide mode the Unicode code is written; otherwise the code as stored. In this list
        // both codes are the same value.
        char32_t code = wideCodes ? ch->UnicodeCode : ch->Code;
        // The code table holds 16 bits; the glyph itself is found by index.
        tag.CodeTable.push_back(uint16_t(code > LastBMPCode ? ReplacementCharacter : code));
    }
    // Without wide codes every code is below 256 and the list order is the
    // code order already.
    assert((wideCodes || std::is_sorted(tag.CodeTable.begin(), tag.CodeTable.end())) &&
           "ANSI codes in ascending order");
    tag.WriteToStream(be);
}

// --- TFlashText -------------------------------------------------------------------------

TFlashText::TFlashText(TFlashFont& font) : FFont(&font) {
    // Marks the font as used, so a device font still writes glyphs for this text.
    font.SetUsedByText(true);
}

void TFlashText::SetText(std::u32string_view text) {
    // The text is added only when it changes, so setting the same text again adds nothing.
    if (text != FText) {
        FFont->AddChars(text);
        FText = text;
    }
    // The UTF-8 form goes through the ANSI path as well. Codes already added are only marked Used
    // again.
    std::string ansi = CodePointsToUtf8(text);
    if (ansi != FAnsiText) {
        FFont->AddChars(std::string_view(ansi));
        FAnsiText = std::move(ansi);
    }
}

void TFlashText::Assign(const swf::TBasedSWFObject& source) {
    TFlashVisualObject::Assign(source);
    const auto& text = static_cast<const TFlashText&>(source);
    FFont = text.FFont;
    FText = text.FText;
    FAnsiText = text.FAnsiText;
    FColor = text.FColor;
    FBounds = text.FBounds;
    FTextHeight = text.FTextHeight;
    FMatrix = text.FMatrix;
    LetterSpacing = text.LetterSpacing;
    SetCharacterId(text.CharacterId());
}

int64_t TFlashText::ToTwips(int64_t units) const {
    // Em units are scaled by the text height: an ascent of 900 at 240 twips gives 900 / 1024 × 240
    // = 210.94, which rounds to 211.
    return int64_t(std::nearbyint(double(units) / FontEmSize * FTextHeight));
}

TTextRecordOffsets TFlashText::RecordOffsets() {
    // An offset the record cannot hold moves wholly to the matrix, so the
    // texts that fit are written as they always were.
    auto split = [](int64_t v, const char* what, int32_t& moved) {
        // An offset that fits is returned as is, and nothing moves into the matrix.
        if (swf::FitsTextOffset(v))
            return int16_t(v);
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            throw swf::ESWFError(std::string(what) + " " + std::to_string(v) +
                                 " twips does not fit in 32 bits");
        // The whole offset moves, and the record keeps 0.
        moved = int32_t(v);
        return int16_t(0);
    };
    TTextRecordOffsets offsets;
    offsets.X = split(FBounds.Xmin(), "XOffset", offsets.MoveX);
    // The baseline lies one ascent below the top of the bounds: a Ymin of 100 plus an ascent of
    // 211 twips gives 311.
    offsets.Y = split(int64_t(FBounds.Ymin()) + ToTwips(FFont->Ascent()), "YOffset", offsets.MoveY);
    return offsets;
}

swf::TSWFMatrix TFlashText::MovedMatrix(const TTextRecordOffsets& offsets) const {
    swf::TSWFMatrix matrix = FMatrix;
    // Texts whose offsets fit keep their matrix unchanged.
    if (offsets.MoveX == 0 && offsets.MoveY == 0)
        return matrix;
    // The move is in the glyphs' space, so the matrix's own scale and skew
    // apply to it.
    const swf::TMatrixRec& rec = FMatrix.GetRec();
    const double scaleX = rec.HasScale ? FMatrix.ScaleXf() : 1;
    const double scaleY = rec.HasScale ? FMatrix.ScaleYf() : 1;
    const double skew0 = rec.HasRotate ? FMatrix.Skew0f() : 0;
    const double skew1 = rec.HasRotate ? FMatrix.Skew1f() : 0;
    // The move passes through the matrix's scale and skew: with scaleX 2 and no rotation, MoveX
    // 40000 adds 80000 to TranslateX.
    const double x = double(rec.TranslateX) + scaleX * offsets.MoveX + skew1 * offsets.MoveY;
    const double y = double(rec.TranslateY) + skew0 * offsets.MoveX + scaleY * offsets.MoveY;
    auto checked = [](double v) {
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            throw swf::ESWFError("TextMatrix: translation " + std::to_string(int64_t(v)) +
                                 " twips does not fit in 32 bits");
        // Rounds to the nearest integer twip after the 32-bit range check.
        return int32_t(std::nearbyint(v));
    };
    matrix.SetTranslate(checked(x), checked(y));
    return matrix;
}

int TFlashText::MinVersion() const {
    return TextVersion;
}

void TFlashText::WriteToStream(swf::TBitsEngine& be) {
    // An empty text writes no tag at all, matching the header's promise.
    if (FText.empty())
        return;
    std::string name = "Text " + std::to_string(CharacterId());
    // Builds any outlines still missing, because the advances below read them.
    FFont->BuildGlyphs();
    std::unique_ptr<swf::TSWFDefineText> tag;
    // An opaque colour uses DefineText; any other alpha needs DefineText2, which carries RGBA.
    if (FColor.A() == Opaque)
        tag = std::make_unique<swf::TSWFDefineText>();
    else
        tag = std::make_unique<swf::TSWFDefineText2>();
    tag->TextId = CharacterId();
    tag->TextBounds = FBounds;

    auto record = std::make_unique<swf::TSWFTextRecord>();
    record->SetFontId(FFont->CharacterId());
    record->TextColor().SetRGBA(FColor.RGBA());
    record->SetTextHeight(FTextHeight);
    TTextRecordOffsets offsets;
    try {
        offsets = RecordOffsets();
    } catch (const swf::ESWFError& e) {
        // Adds the text's name to the error, so the message says which text failed.
        throw e.Within(name);
    }
    tag->TextMatrix = MovedMatrix(offsets);
    record->SetYOffset(offsets.Y);
    // XOffset is written only when it is not zero; YOffset is always written.
    if (offsets.X != 0)
        record->SetXOffset(offsets.X);
    auto checked = [&](int64_t v, const char* what) {
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            throw swf::ESWFError(name + ": " + what + " out of range");
        return int32_t(v);
    };
    record->GlyphEntries.reserve(FText.size());
    for (char32_t c : FText) {
        std::optional<size_t> index = FFont->IndexOf(c);
        // A character that never reached the font, for example after its text was assigned without
        // SetText, stops the write.
        if (!index)
            throw swf::ESWFError(name + ": " + Hex(c) + " is not in font " +
                                 std::to_string(FFont->CharacterId()));
        // Glyph entries hold 16-bit indices, so a font with more than 65536 characters cannot be
        // referenced past that point.
        if (*index > std::numeric_limits<uint16_t>::max())
            throw swf::ESWFError(name + ": glyph index " + std::to_string(*index) +
                                 " beyond 65535");
        const TFlashChar& ch = *FFont->Chars()[*index];
        swf::TSWFGlyphEntry entry;
        entry.GlyphIndex = uint16_t(*index);
        // LetterSpacing is added to every glyph's advance, including the last one.
        entry.GlyphAdvance = checked(ToTwips(ch.Advance) + LetterSpacing, "GlyphAdvance");
        record->GlyphEntries.push_back(entry);
    }
    tag->TextRecords.push_back(std::move(record));
    // The bit widths are computed only after every glyph entry exists, because they must cover the
    // largest index and advance.
    tag->GlyphBits = uint8_t(swf::RequiredGlyphBits(tag->TextRecords));
    tag->AdvanceBits = uint8_t(swf::RequiredAdvanceBits(tag->TextRecords));
    tag->WriteToStream(be);
}

} // namespace flash
