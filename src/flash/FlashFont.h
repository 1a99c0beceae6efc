#pragma once

#include "FlashObject.h"
#include "FlashShape.h"
#include "FontService.h"
#include "swf/SWFShapeRecords.h"
#include "swf/SWFTools.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace flash {

// Windows character sets a font description can name.
inline constexpr uint8_t AnsiCharset = 0;
inline constexpr uint8_t DefaultCharset = 1;
inline constexpr uint8_t SymbolCharset = 2;
inline constexpr uint8_t ShiftJisCharset = 128;
inline constexpr uint8_t HangulCharset = 129;
inline constexpr uint8_t GB2312Charset = 134;
inline constexpr uint8_t ChineseBig5Charset = 136;

// A font as a Windows font description gives it to AddFont.
struct TLogFont {
    std::string Name;
    // Pixels; negative for the character height, as Windows gives it.
    int32_t Height = 0;
    bool Bold = false;
    bool Italic = false;
    uint8_t Charset = AnsiCharset;
};

enum class TFontEncoding : uint8_t { ANSI = 0, ShiftJIS = 1, Unicode = 2 };

// The "ANSI" code page of this system is UTF-8: a text's ANSI form is its
// UTF-8 bytes. Code points that UTF-8 cannot carry become U+FFFD.
std::string CodePointsToUtf8(std::u32string_view text);
// Bytes that are not valid UTF-8 are taken as Windows-1252.
std::u32string Utf8ToCodePoints(std::string_view text);

// One character of an embedded font with its glyph, drawn by its own pen on
// the 1024-unit em.
struct TFlashChar {
    TFlashChar(char32_t code, char32_t unicodeCode, bool wide)
        : Code(code), UnicodeCode(unicodeCode), Wide(wide) {}
    TFlashChar(const TFlashChar&) = delete;
    TFlashChar& operator=(const TFlashChar&) = delete;

    char32_t Code;
    char32_t UnicodeCode;
    bool Wide;
    bool Used = true;
    int32_t Advance = 0; // em units
    bool OutlineDone = false;
    swf::TSWFShapeRecordList Records;
    TFlashEdges Edges{Records};
};

// An embedded font holding exactly the characters its texts use; the glyph
// outlines come from the font service when the movie is written.
class TFlashFont : public TFlashIDObject {
public:
    using TCharList = std::vector<std::unique_ptr<TFlashChar>>;

    // size: the em in twips.
    TFlashFont(std::string name, bool bold, bool italic, uint16_t size, bool asDevice);

    const std::string& Name() const { return FName; }
    bool Bold() const { return FBold; }
    bool Italic() const { return FItalic; }
    uint16_t Size() const { return FSize; }
    bool AsDevice() const { return FAsDevice; }
    bool UsedByText() const { return FUsedByText; }
    void SetUsedByText(bool used) { FUsedByText = used; }
    uint8_t LanguageCode() const { return FLanguageCode; }
    TFontEncoding Encoding() const { return FEncoding; }
    bool WideMode() const { return FWideMode; }
    // Sorted by code, each code once.
    const TCharList& Chars() const { return FChars; }
    // The position of a character in Chars.
    std::optional<size_t> IndexOf(char32_t code) const;

    // A Windows character set: language code and encoding.
    void SetCharset(uint8_t charset);
    // Each character once; a code above 255 switches to wide mode, which needs
    // a movie of version 6.
    void AddChar(char32_t code);
    // A non-empty wide text switches to wide mode first.
    void AddChars(std::u32string_view text);
    // A text in the ANSI code page (UTF-8).
    void AddChars(std::string_view ansiText);

    // Metrics of the 1024-unit font, measured on first use.
    int32_t Ascent();
    int32_t Descent();
    int32_t Leading();
    // Outlines and advances of the characters that have none yet.
    void BuildGlyphs();

    void Assign(const swf::TBasedSWFObject& source) override;
    int MinVersion() const override;
    void WriteToStream(swf::TBitsEngine& be) override;

private:
    TFontRequest Request() const;
    const TFontTextMetrics& Metrics();
    bool WideCodes() const;

    std::string FName;
    bool FBold;
    bool FItalic;
    uint16_t FSize;
    bool FAsDevice;
    bool FUsedByText = false;
    uint8_t FLanguageCode = 0;
    TFontEncoding FEncoding = TFontEncoding::ANSI;
    bool FWideMode = false;
    TCharList FChars;
    std::optional<TFontTextMetrics> FMetrics;
};

// Where a text's record starts, in twips from the text's origin.
struct TTextRecordOffsets {
    int16_t X = 0; // the bounds' left edge
    int16_t Y = 0; // the baseline
};

// A static text: one line in one font and one colour.
class TFlashText : public TFlashVisualObject {
public:
    // Marks the font as used by a text; the font must outlive the text.
    explicit TFlashText(TFlashFont& font);

    TFlashFont& Font() const { return *FFont; }
    const std::u32string& Text() const { return FText; }
    const std::string& AnsiText() const { return FAnsiText; }
    // Adds the characters to the font.
    void SetText(std::u32string_view text);

    // Packed R | G<<8 | B<<16 | A<<24.
    const swf::TSWFRGBA& Color() const { return FColor; }
    void SetColor(uint32_t rgba) { FColor.SetRGBA(rgba); }
    // Twips.
    swf::TSWFRect& Bounds() { return FBounds; }
    const swf::TSWFRect& Bounds() const { return FBounds; }
    // Twips.
    uint16_t TextHeight() const { return FTextHeight; }
    void SetTextHeight(uint16_t height) { FTextHeight = height; }
    swf::TSWFMatrix& Matrix() { return FMatrix; }
    // Twips added to every advance.
    int32_t LetterSpacing = 0;

    // Throws ESWFError naming the offset when one does not fit the record's
    // 16 bits, so a caller can tell which text it is before the movie is
    // written.
    TTextRecordOffsets RecordOffsets();

    void Assign(const swf::TBasedSWFObject& source) override;
    int MinVersion() const override;
    // Writes nothing for an empty text.
    void WriteToStream(swf::TBitsEngine& be) override;

private:
    // Em units to twips at the text's height, rounded half to even.
    int64_t ToTwips(int64_t units) const;

    TFlashFont* FFont;
    std::u32string FText;
    std::string FAnsiText;
    swf::TSWFRGBA FColor{true};
    swf::TSWFRect FBounds;
    uint16_t FTextHeight = 0;
    swf::TSWFMatrix FMatrix;
};

} // namespace flash
