#pragma once

// Units, number formats, colours and the primitive SWF records. All bit-width
// rules of the writer live in the pure helpers here.

#include <cstdint>
#include <string>
#include <string_view>

namespace swf {

constexpr int TwipsPerPixel = 20;

// No deflate stream inflates to more than about 1032 times its own size.
// The largest stage our player shows, pixels each way: one frame of it is
// 256 MiB of pixels. The outputs it plays refuse a larger one before they
// build it.
inline constexpr int MaxPlayedStageSide = 8192;
constexpr uint64_t MaxDeflateRatio = 1032;

// --- bit counts -------------------------------------------------------------

// 0 for 0; otherwise the smallest c in 1..31 with v < 2^c.
constexpr int UnsignedBitsCount(uint32_t v) {
    int c = 0;
    while (v != 0 && c < 31) {
        ++c;
        v >>= 1;
    }
    return c;
}

// 0 for 0; otherwise one bit more than the magnitude needs (also for negative
// powers of two: -256 gives 10).
constexpr int SignedBitsCount(int32_t v) {
    if (v == 0)
        return 0;
    uint32_t magnitude = v < 0 ? 0u - static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
    return UnsignedBitsCount(magnitude) + 1;
}

// The bit count for a group of signed fields that share one nbits field.
template <typename... T> constexpr int SignedBitsCountOf(T... values) {
    int n = 0;
    ((n = SignedBitsCount(values) > n ? SignedBitsCount(values) : n), ...);
    return n;
}

// --- fixed point --------------------------------------------------------------

// 16.16, truncated toward zero.
int32_t FloatToFixed(double x);
double FixedToFloat(int32_t v);
// 8.8: trunc(x) << 8 plus round-half-even(frac(x) * 256), kept to 16 bits.
uint16_t FloatToFixed8(double x);
double Fixed8ToFloat(uint16_t w);

// --- colours ------------------------------------------------------------------

// A Windows colour value 0x00BBGGRR, or with its top bit set a system colour
// whose low byte is the index.
using TColor = uint32_t;

constexpr uint32_t MakeSWFRGBA(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}
constexpr uint32_t ReplaceAlpha(uint8_t alpha, uint32_t packed) {
    return (packed & 0x00FFFFFFu) | uint32_t(alpha) << 24;
}
// System colours resolve to the Windows default scheme.
TColor ResolveSystemColor(TColor color);
uint32_t ColorToSWFRGBA(TColor color, uint8_t alpha);

struct TSWFRGBRec {
    uint8_t R = 0, G = 0, B = 0;
    friend bool operator==(const TSWFRGBRec&, const TSWFRGBRec&) = default;
};
constexpr TSWFRGBRec MakeSWFRGB(uint8_t r, uint8_t g, uint8_t b) {
    return {r, g, b};
}
constexpr TSWFRGBRec PackedToSWFRGB(uint32_t packed) {
    return {uint8_t(packed), uint8_t(packed >> 8), uint8_t(packed >> 16)};
}
TSWFRGBRec ColorToSWFRGB(TColor color);

// --- text -----------------------------------------------------------------------

// Texts are held as UTF-8 here; bytes that are not valid UTF-8 are taken as
// Windows-1252, so texts made on Windows keep their accented letters.
std::string AnsiToUtf8(std::string_view text);
bool IsValidUtf8(std::string_view text);

// --- flattened records ------------------------------------------------------------

struct TWinRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    friend bool operator==(const TWinRect&, const TWinRect&) = default;
};

struct TRectRec {
    int32_t Xmin = 0, Xmax = 0, Ymin = 0, Ymax = 0;
    friend bool operator==(const TRectRec&, const TRectRec&) = default;
};

struct TMatrixRec {
    bool HasScale = false, HasRotate = false;
    int32_t ScaleX = 0, ScaleY = 0, RotateSkew1 = 0, RotateSkew0 = 0;
    int32_t TranslateX = 0, TranslateY = 0;
    friend bool operator==(const TMatrixRec&, const TMatrixRec&) = default;
};

struct TColorTransformRec {
    int16_t AddR = 0, AddG = 0, AddB = 0, AddA = 0;
    int16_t MultR = 0, MultG = 0, MultB = 0, MultA = 0;
    bool HasAdd = false, HasMult = false, HasAlpha = false;
    friend bool operator==(const TColorTransformRec&, const TColorTransformRec&) = default;
};

// Min/max of both pairs; all four times 20 when toTwips.
TRectRec NormalizeRect(const TWinRect& rect, bool toTwips);

// --- record objects -----------------------------------------------------------------

class TSWFRect {
public:
    TSWFRect() = default;
    explicit TSWFRect(const TRectRec& rec) { SetRec(rec); }

    int32_t Xmin() const { return FXmin; }
    int32_t Xmax() const { return FXmax; }
    int32_t Ymin() const { return FYmin; }
    int32_t Ymax() const { return FYmax; }
    // Each setter keeps max >= min by swapping the pair.
    void SetXmin(int32_t v);
    void SetXmax(int32_t v);
    void SetYmin(int32_t v);
    void SetYmax(int32_t v);
    void SetRec(const TRectRec& rec);
    void SetWinRect(const TWinRect& rect);
    TRectRec Rec() const { return {FXmin, FXmax, FYmin, FYmax}; }
    void Assign(const TSWFRect& source) { *this = source; }

    friend bool operator==(const TSWFRect&, const TSWFRect&) = default;

private:
    void NormalizeX();
    void NormalizeY();
    int32_t FXmax = 0, FXmin = 0, FYmax = 0, FYmin = 0;
};

class TSWFRGB {
public:
    TSWFRGB() = default;
    virtual ~TSWFRGB() = default;
    TSWFRGB(const TSWFRGB&) = default;
    TSWFRGB& operator=(const TSWFRGB&) = default;

    uint32_t RGB() const { return MakeSWFRGBA(R, G, B, 0); }
    virtual void SetRGB(uint32_t packed);
    virtual void Assign(const TSWFRGB& source);

    uint8_t B = 0, G = 0, R = 0;
};

class TSWFRGBA final : public TSWFRGB {
public:
    explicit TSWFRGBA(bool hasAlpha) { SetHasAlpha(hasAlpha); }

    uint8_t A() const { return FA; }
    // Any alpha but 255 switches HasAlpha on; 255 leaves it as it is.
    void SetA(uint8_t a);
    bool HasAlpha() const { return FHasAlpha; }
    // Switching alpha off forces A to 255.
    void SetHasAlpha(bool hasAlpha);
    uint32_t RGBA() const { return MakeSWFRGBA(R, G, B, FA); }
    void SetRGBA(uint32_t packed);
    void SetRGB(uint32_t packed) override;
    void Assign(const TSWFRGB& source) override;

private:
    uint8_t FA = 0;
    bool FHasAlpha = false;
};

class TSWFMatrix {
public:
    bool HasScale() const { return Rec.HasScale; }
    bool HasRotate() const { return Rec.HasRotate; }
    void SetScale(double sx, double sy);
    void SetScaleX(double sx);
    void SetScaleY(double sy);
    void SetSkew0(double r0);
    void SetSkew1(double r1);
    // Rotates by angle degrees about the origin, on top of the current scale and skew.
    void SetRotate(double angle);
    void SetTranslate(int32_t x, int32_t y);
    double ScaleXf() const { return FixedToFloat(Rec.ScaleX); }
    double ScaleYf() const { return FixedToFloat(Rec.ScaleY); }
    double Skew0f() const { return FixedToFloat(Rec.RotateSkew0); }
    double Skew1f() const { return FixedToFloat(Rec.RotateSkew1); }
    void Assign(const TSWFMatrix& source) { Rec = source.Rec; }
    const TMatrixRec& GetRec() const { return Rec; }
    void SetRec(const TMatrixRec& rec) { Rec = rec; }

    friend bool operator==(const TSWFMatrix&, const TSWFMatrix&) = default;

    TMatrixRec Rec;
};

class TSWFColorTransform {
public:
    void SetAddR(int32_t v);
    void SetAddG(int32_t v);
    void SetAddB(int32_t v);
    void SetAddA(int32_t v);
    void SetMultR(int32_t v);
    void SetMultG(int32_t v);
    void SetMultB(int32_t v);
    void SetMultA(int32_t v);
    // Copies the red, green and blue terms of each enabled group and the alpha
    // terms only with HasAlpha.
    TColorTransformRec Rec() const;
    void SetRec(const TColorTransformRec& rec);
    void Assign(const TSWFColorTransform& source) { *this = source; }

    friend bool operator==(const TSWFColorTransform&, const TSWFColorTransform&) = default;

    int32_t AddA = 0, AddB = 0, AddG = 0, AddR = 0;
    bool HasAdd = false, HasAlpha = false, HasMult = false;
    int32_t MultA = 0, MultB = 0, MultG = 0, MultR = 0;
};

} // namespace swf
