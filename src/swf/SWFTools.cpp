/*
 * Numeric conversions, colour resolution and text re-encoding, plus the setters of the record
 * objects declared alongside. The fixed-point converters turn doubles into the 16.16 and 8.8 forms
 * that the records hold. The colour helpers resolve Windows colour values, system colours
 * included, to packed SWF RGB or RGBA. AnsiToUtf8 returns valid UTF-8 as it is and otherwise reads
 * every byte as Windows-1252. The record classes keep their rules in their setters: rectangles
 * stay ordered, RGBA alpha and its flag move together, and matrix and colour-transform setters
 * switch on the group they touch, with the colour-transform setters also clamping.
 */
#include "SWFTools.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace swf {

int32_t FloatToFixed(double x) {
    // Example: 1.5 gives 98304 and -1.5 gives -98304; 0.00001 times 65536 is about 0.66, which
    // truncates to 0.
    double scaled = std::trunc(x * 65536.0);
    // Out-of-range values saturate instead of overflowing the conversion.
    scaled = std::clamp(scaled, double(INT32_MIN), double(INT32_MAX));
    return static_cast<int32_t>(scaled);
}

double FixedToFloat(int32_t v) {
    // Inverse of FloatToFixed apart from the lost truncation: 98304 gives 1.5.
    return v / 65536.0;
}

uint16_t FloatToFixed8(double x) {
    double whole = std::trunc(x);
    // nearbyint rounds half to even in the default rounding mode; a fraction
    // that rounds to 256 carries into the integer part through the addition.
    double fraction = std::nearbyint((x - whole) * 256.0);
    // Example: 1.999 has fraction 0.999 * 256 = 255.744, which rounds to 256, so 256 + 256 = 512,
    // which is 2.0 in 8.8.
    int64_t value = (static_cast<int64_t>(whole) << 8) + static_cast<int64_t>(fraction);
    // Only 16 bits are kept, so a whole part of 256 or more wraps: 256.0 gives 65536, masked to 0.
    return static_cast<uint16_t>(value & 0xFFFF);
}

double Fixed8ToFloat(uint16_t w) {
    // The high byte is the whole part and the low byte counts 256ths: 0x0180 gives 1 + 128/256 =
    // 1.5.
    return (w >> 8) + (w & 0xFF) / 256.0;
}

namespace {

// The default Windows scheme, as 0x00BBGGRR, indexed by system colour number.
constexpr std::array<TColor, 31> SystemColors = {
    0xC8C8C8, // scroll bar
    0x000000, // desktop
    0xD1B499, // active caption
    0xDBCDBF, // inactive caption
    0xF0F0F0, // menu
    0xFFFFFF, // window
    0x646464, // window frame
    0x000000, // menu text
    0x000000, // window text
    0x000000, // caption text
    0xB4B4B4, // active border
    0xFCF7F4, // inactive border
    0xABABAB, // application workspace
    0xD77800, // highlight
    0xFFFFFF, // highlight text
    0xF0F0F0, // button face
    0xA0A0A0, // button shadow
    0x6D6D6D, // grey text
    0x000000, // button text
    0x000000, // inactive caption text
    0xFFFFFF, // button highlight
    0x696969, // 3D dark shadow
    0xE3E3E3, // 3D light
    0x000000, // info text
    0xE1FFFF, // info background
    0xB5B5B5, // (unused slot)
    0xCC6600, // hot light
    0xEAD1B9, // gradient active caption
    0xF2E4D7, // gradient inactive caption
    0xFF9933, // menu highlight
    0xF0F0F0, // menu bar
};

} // namespace

TColor ResolveSystemColor(TColor color) {
    // Top bit clear means a plain colour, whose top byte is dropped.
    if ((color & 0x80000000u) == 0)
        return color & 0x00FFFFFFu;
    uint32_t index = color & 0xFFu;
    // Only the low byte indexes the table, and an index past its 31 entries gives 0. Either way
    // the result has a zero top byte.
    return index < SystemColors.size() ? SystemColors[index] : 0;
}

uint32_t ColorToSWFRGBA(TColor color, uint8_t alpha) {
    // A resolved colour already has red in its low byte, the same order as MakeSWFRGBA, so only
    // the alpha byte needs setting.
    return ReplaceAlpha(alpha, ResolveSystemColor(color));
}

TSWFRGBRec ColorToSWFRGB(TColor color) {
    return PackedToSWFRGB(ResolveSystemColor(color));
}

// Accepts one- to four-byte sequences. It rejects truncated sequences, overlong forms, code points
// above 0x10FFFF and surrogates; an empty text is valid.
bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<uint8_t>(text[i]);
        size_t extra;
        uint32_t cp;
        // Lead bytes 110xxxxx, 1110xxxx and 11110xxx start sequences with one, two and three
        // continuation bytes. Anything else, a stray continuation byte included, fails.
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + extra, which has to fall inside the text.
        if (i + extra >= text.size())
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            auto cc = static_cast<uint8_t>(text[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            // Example: C3 A9 gives 0x03 << 6 | 0x29 = 0xE9.
            cp = cp << 6 | (cc & 0x3F);
        }
        static constexpr uint32_t MinForLength[] = {0, 0x80, 0x800, 0x10000};
        // MinForLength rejects overlong forms: C0 80 decodes to 0, which is below the 0x80
        // required for a two-byte sequence.
        if (cp < MinForLength[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

namespace {

// Windows-1252 code points of 0x80..0x9F; the undefined five map to themselves.
constexpr std::array<char16_t, 32> Cp1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Only the one- to three-byte forms are written. That covers every value AnsiToUtf8 passes here:
// byte values below 0x100 and the char16_t table entries, which are all below 0x10000.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

} // namespace

std::string AnsiToUtf8(std::string_view text) {
    // Validity is judged on the whole text: a single bad byte makes every byte convert, including
    // bytes that had formed valid sequences.
    if (IsValidUtf8(text))
        return std::string(text);
    std::string out;
    // A reservation only; three-byte characters can make the output longer than this.
    out.reserve(text.size() * 2);
    for (char ch : text) {
        auto c = static_cast<uint8_t>(ch);
        // Only 0x80..0x9F are looked up in the table; every other byte is its own code point, so
        // 0xE9 becomes C3 A9.
        uint32_t cp = (c >= 0x80 && c < 0xA0) ? Cp1252High[c - 0x80] : c;
        AppendUtf8(out, cp);
    }
    return out;
}

TRectRec NormalizeRect(const TWinRect& rect, bool toTwips) {
    int32_t m = toTwips ? TwipsPerPixel : 1;
    // Example: Left 10 and Right 2 with toTwips give Xmin 40 and Xmax 200.
    return {std::min(rect.Left, rect.Right) * m, std::max(rect.Left, rect.Right) * m,
            std::min(rect.Top, rect.Bottom) * m, std::max(rect.Top, rect.Bottom) * m};
}

// --- TSWFRect -------------------------------------------------------------------------

void TSWFRect::NormalizeX() {
    if (FXmax < FXmin)
        std::swap(FXmax, FXmin);
}
void TSWFRect::NormalizeY() {
    if (FYmax < FYmin)
        std::swap(FYmax, FYmin);
}
// Example: with Xmin 0 and Xmax 10, SetXmin(20) stores 20 and then swaps, leaving Xmin 10 and Xmax
// 20.
void TSWFRect::SetXmin(int32_t v) {
    FXmin = v;
    NormalizeX();
}
void TSWFRect::SetXmax(int32_t v) {
    FXmax = v;
    NormalizeX();
}
void TSWFRect::SetYmin(int32_t v) {
    FYmin = v;
    NormalizeY();
}
void TSWFRect::SetYmax(int32_t v) {
    FYmax = v;
    NormalizeY();
}
void TSWFRect::SetRec(const TRectRec& rec) {
    // Both values of a pair first, then normalise: one at a time would swap
    // against the old partner.
    FXmin = rec.Xmin;
    FXmax = rec.Xmax;
    FYmin = rec.Ymin;
    FYmax = rec.Ymax;
    NormalizeX();
    NormalizeY();
}
void TSWFRect::SetWinRect(const TWinRect& rect) {
    // Left and Right become the x pair and Top and Bottom the y pair, each ordered afterwards as
    // in SetRec.
    FXmin = rect.Left;
    FXmax = rect.Right;
    FYmin = rect.Top;
    FYmax = rect.Bottom;
    NormalizeX();
    NormalizeY();
}

// --- TSWFRGB / TSWFRGBA ------------------------------------------------------------------

void TSWFRGB::SetRGB(uint32_t packed) {
    // The low byte is red, the same order as MakeSWFRGBA; the top byte is ignored.
    R = uint8_t(packed);
    G = uint8_t(packed >> 8);
    B = uint8_t(packed >> 16);
}

void TSWFRGB::Assign(const TSWFRGB& source) {
    R = source.R;
    G = source.G;
    B = source.B;
}

void TSWFRGBA::SetA(uint8_t a) {
    FA = a;
    // 255 counts as no alpha, so it neither switches alpha on nor switches it off.
    if (a != 255)
        FHasAlpha = true;
}

void TSWFRGBA::SetHasAlpha(bool hasAlpha) {
    FHasAlpha = hasAlpha;
    if (!hasAlpha)
        FA = 255;
}

void TSWFRGBA::SetRGBA(uint32_t packed) {
    TSWFRGB::SetRGB(packed);
    // The top byte becomes alpha through SetA, so an opaque value leaves HasAlpha as it was.
    SetA(uint8_t(packed >> 24));
}

void TSWFRGBA::SetRGB(uint32_t packed) {
    TSWFRGB::SetRGB(packed);
    // A colour set through the TSWFRGB interface comes out opaque, whatever alpha was held before.
    SetA(255);
}

void TSWFRGBA::Assign(const TSWFRGB& source) {
    // For an RGBA source, its alpha goes through SetA, which switches HasAlpha on only when that
    // alpha is not 255. The source's HasAlpha flag itself is not copied.
    if (auto* rgba = dynamic_cast<const TSWFRGBA*>(&source)) {
        SetRGBA(rgba->RGBA());
        return;
    }
    // A plain RGB source becomes opaque.
    TSWFRGB::Assign(source);
    SetA(255);
}

// --- TSWFMatrix ------------------------------------------------------------------------

void TSWFMatrix::SetScale(double sx, double sy) {
    SetScaleX(sx);
    SetScaleY(sy);
}
void TSWFMatrix::SetScaleX(double sx) {
    Rec.ScaleX = FloatToFixed(sx);
    // Either scale setter switches on the whole scale group, and the other scale keeps its value,
    // which is 0 on a fresh matrix.
    Rec.HasScale = true;
}
void TSWFMatrix::SetScaleY(double sy) {
    Rec.ScaleY = FloatToFixed(sy);
    Rec.HasScale = true;
}
void TSWFMatrix::SetSkew0(double r0) {
    Rec.RotateSkew0 = FloatToFixed(r0);
    // The same holds for the rotate group: the other skew keeps its value.
    Rec.HasRotate = true;
}
void TSWFMatrix::SetSkew1(double r1) {
    Rec.RotateSkew1 = FloatToFixed(r1);
    Rec.HasRotate = true;
}

void TSWFMatrix::SetRotate(double angle) {
    double theta = angle * std::numbers::pi / 180.0;
    double c = std::cos(theta), s = std::sin(theta);
    // A missing scale group counts as scale 1 and a missing rotate group as skew 0, which together
    // make the identity.
    double sx = Rec.HasScale ? ScaleXf() : 1.0;
    double sy = Rec.HasScale ? ScaleYf() : 1.0;
    double r0 = Rec.HasRotate ? Skew0f() : 0.0;
    double r1 = Rec.HasRotate ? Skew1f() : 0.0;
    // All four old values are read before any setter runs, because setting one first would mix old
    // and new terms. Both groups always end up on. Example: angle 90 on a fresh matrix gives c
    // near 0 and s of 1, so ScaleX and ScaleY truncate to 0, Skew1 becomes 1 and Skew0 becomes -1.
    SetScaleX(sx * c + r0 * s);
    SetScaleY(sy * c - r1 * s);
    SetSkew1(sy * s + r1 * c);
    SetSkew0(-sx * s + r0 * c);
}

void TSWFMatrix::SetTranslate(int32_t x, int32_t y) {
    // The translation is stored as given and has no flag of its own.
    Rec.TranslateX = x;
    Rec.TranslateY = y;
}

// --- TSWFColorTransform ------------------------------------------------------------------

namespace {
int32_t ClampAdd(int32_t v) {
    // Add terms are kept to -255..255 and multipliers to 0..256, so SetMultR(300) stores 256 and
    // SetAddG(-400) stores -255.
    return std::clamp(v, -255, 255);
}
int32_t ClampMult(int32_t v) {
    return std::clamp(v, 0, 256);
}
} // namespace

void TSWFColorTransform::SetAddR(int32_t v) {
    AddR = ClampAdd(v);
    HasAdd = true;
}
void TSWFColorTransform::SetAddG(int32_t v) {
    AddG = ClampAdd(v);
    HasAdd = true;
}
void TSWFColorTransform::SetAddB(int32_t v) {
    AddB = ClampAdd(v);
    HasAdd = true;
}
void TSWFColorTransform::SetAddA(int32_t v) {
    AddA = ClampAdd(v);
    HasAdd = true;
    // An alpha term also switches alpha on, so that Rec carries it.
    HasAlpha = true;
}
void TSWFColorTransform::SetMultR(int32_t v) {
    MultR = ClampMult(v);
    HasMult = true;
}
void TSWFColorTransform::SetMultG(int32_t v) {
    MultG = ClampMult(v);
    HasMult = true;
}
void TSWFColorTransform::SetMultB(int32_t v) {
    MultB = ClampMult(v);
    HasMult = true;
}
void TSWFColorTransform::SetMultA(int32_t v) {
    MultA = ClampMult(v);
    HasMult = true;
    HasAlpha = true;
}

// Terms of a disabled group stay 0 in the record, whatever the fields hold.
TColorTransformRec TSWFColorTransform::Rec() const {
    TColorTransformRec rec;
    rec.HasAdd = HasAdd;
    rec.HasMult = HasMult;
    rec.HasAlpha = HasAlpha;
    if (HasAdd) {
        rec.AddR = int16_t(AddR);
        rec.AddG = int16_t(AddG);
        rec.AddB = int16_t(AddB);
        if (HasAlpha)
            rec.AddA = int16_t(AddA);
    }
    if (HasMult) {
        rec.MultR = int16_t(MultR);
        rec.MultG = int16_t(MultG);
        rec.MultB = int16_t(MultB);
        if (HasAlpha)
            rec.MultA = int16_t(MultA);
    }
    return rec;
}

void TSWFColorTransform::SetRec(const TColorTransformRec& rec) {
    HasAdd = rec.HasAdd;
    HasMult = rec.HasMult;
    HasAlpha = rec.HasAlpha;
    // Values are copied as given, without the clamping the setters apply, and for every term
    // whether or not its group is on.
    AddR = rec.AddR;
    AddG = rec.AddG;
    AddB = rec.AddB;
    AddA = rec.AddA;
    MultR = rec.MultR;
    MultG = rec.MultG;
    MultB = rec.MultB;
    MultA = rec.MultA;
}

} // namespace swf
