/*
 * Matches font requests to installed faces through fontconfig, opens them with FreeType and serves
 * descriptions, metrics, glyph outlines, text widths and antialiased text pictures. TImpl keeps
 * one opened face per request; the face's current pixel size and its glyph slot change with each
 * call, so every public method holds FLock for its whole work. Glyph outlines go through
 * ReadOutline into contours, and TContourWriter turns each contour into pen commands with the
 * rounding of the Windows quadratic outline buffer, splitting cubics into quadratics. Pictures are
 * drawn as 8-bit coverage by Draw and, for DrawARGB, recoloured into 32-bit pixels. Shared returns
 * one service for the process.
 */
#include "flash/FontService.h"

#include "swf/SWFError.h"
#include "swf/SWFTools.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

namespace flash {

namespace {

constexpr int FixedShift = 16; // 16.16, as the Windows outline buffers hold points
constexpr int64_t FixedOne = int64_t(1) << FixedShift;
// 26.6 values become 16.16 by a shift of 10: 64 becomes 65536.
constexpr int F26Dot6ToFixedShift = FixedShift - 6;
constexpr int64_t F26Dot6One = 64;
// Outlines are taken unhinted and never from embedded bitmaps.
constexpr FT_Int32 LoadFlags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;
constexpr uint16_t NoOS2Version = 0xFFFF; // FreeType's mark for a missing OS/2 table

// Far beyond any screen text; keeps sizes and pictures within reason.
constexpr int32_t MaxPixelHeight = 8192;
// 256 MiB, checked against the four-byte-per-pixel ARGB size of a picture.
constexpr int64_t MaxPictureBytes = int64_t(256) << 20;
constexpr int64_t MaxTextWidth = std::numeric_limits<int32_t>::max();

// Cubic outlines become quadratic pieces whose distance from the cubic stays
// below this many em units before rounding.
constexpr double CubicTolerance = 0.5;
// Error of the one-quadratic approximation per unit of the cubic's third
// difference: sqrt(3) / 36.
constexpr double CubicErrorFactor = 0.0481125224324688;
constexpr int MaxCubicPieces = 64;

// Symbol fonts map the byte codes into the private-use page.
constexpr char32_t SymbolPageBase = 0xF000;
// Only codes 0 to 0xFF are retried in the symbol page.
constexpr char32_t MaxSymbolByte = 0xFF;

constexpr int CoverageMax = 255;
constexpr int RedShift = 16; // in 0xAARRGGBB
constexpr int GreenShift = 8;
constexpr int AlphaShift = 24;
constexpr int PackedGreenShift = 8; // in R | G<<8 | B<<16 | A<<24
constexpr int PackedBlueShift = 16;
constexpr int PackedAlphaShift = 24;
constexpr uint32_t ByteMask = 0xFF;
constexpr int ARGBBytes = 4;

// Points become pixels at 96 pixels per 72 points.
constexpr int DpiScreen = 96;
constexpr int PointsPerInch = 72;

// Rounds toward minus infinity where C++ division truncates: -7 / 2 gives -4, not -3.
int64_t FloorDiv(int64_t num, int64_t den) {
    assert(den > 0 && "divisor must be positive");
    int64_t q = num / den;
    if (num % den != 0 && num < 0)
        --q;
    return q;
}

// Examples: 5/2 gives 2, 7/2 gives 4, -5/2 gives -2; an exact half goes to the even neighbour.
int64_t RoundHalfEven(int64_t num, int64_t den) {
    int64_t q = FloorDiv(num, den);
    int64_t twiceRest = 2 * (num - q * den);
    if (twiceRest > den || (twiceRest == den && (q & 1) != 0))
        ++q;
    return q;
}

// Halves go toward plus infinity: 5/2 gives 3, -5/2 gives -2.
int64_t RoundHalfUp(int64_t num, int64_t den) {
    return FloorDiv(2 * num + den, 2 * den);
}

int32_t ToInt32(int64_t value) {
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        throw swf::ESWFError("glyph outline: coordinate out of range");
    return int32_t(value);
}

// 16.16 to a whole number, halves to even: 1.5 gives 2 and 2.5 gives 2.
int32_t RoundFixed(int64_t fixed) {
    return ToInt32(RoundHalfEven(fixed, FixedOne));
}

int32_t RoundUnits(double value) {
    // nearbyint rounds half to even in the default rounding mode.
    double rounded = std::nearbyint(value);
    // Written as a negated range test so that NaN, which fails both comparisons, also throws.
    if (!(rounded >= std::numeric_limits<int32_t>::min() &&
          rounded <= std::numeric_limits<int32_t>::max()))
        throw swf::ESWFError("glyph outline: coordinate out of range");
    return int32_t(rounded);
}

struct TFixedPoint {
    int64_t X = 0;
    int64_t Y = 0;
};

// Each whole 26.6 value gains ten fraction bits, so every 16.16 point here is a multiple of 1024.
TFixedPoint ToFixed(const TOutlinePoint& point) {
    return {point.X * (int64_t(1) << F26Dot6ToFixedShift),
            point.Y * (int64_t(1) << F26Dot6ToFixedShift)};
}

struct TUnitPoint {
    double X = 0;
    double Y = 0;
};

TUnitPoint ToUnits(TFixedPoint point) {
    return {double(point.X) / double(FixedOne), double(point.Y) / double(FixedOne)};
}

TUnitPoint Lerp(TUnitPoint a, TUnitPoint b, double t) {
    return {a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t};
}

// Writes one contour in the quadratic form of the Windows outline buffer: a
// start point, runs of line points, spline runs whose inner anchors are the
// exact midpoints of their control points and whose last point is cut to its
// whole-number field.
class TContourWriter {
public:
    // Holds references only; the contour and the output vector must outlive the writer.
    TContourWriter(const TOutlineContour& contour, std::vector<TGlyphPenCommand>& out)
        : FContour(contour), FOut(out) {}

    void Write() {
        size_t count = FContour.size();
        if (count == 0)
            return;
        // The path starts at the first on-curve point, and FWalk lists the other points in order
        // after it, wrapping round. The start itself is not in FWalk; a run that reaches the end
        // of FWalk ends at FStart through RunEnd, which closes the contour. Example: [conic A, on
        // P, conic B] starts at P and walks B, A back to P.
        auto firstOn = std::find_if(FContour.begin(), FContour.end(), [](const auto& p) {
            return p.Kind == TOutlinePointKind::OnCurve;
        });
        if (firstOn != FContour.end()) {
            size_t start = size_t(firstOn - FContour.begin());
            FStart = ToFixed(*firstOn);
            for (size_t k = 1; k < count; ++k)
                FWalk.push_back(&FContour[(start + k) % count]);
        } else {
            // Only control points: the contour starts between the last and the first.
            TFixedPoint last = ToFixed(FContour.back());
            TFixedPoint first = ToFixed(FContour.front());
            // 26.6 values in 16.16 are even, so the midpoint is exact.
            FStart = {(last.X + first.X) / 2, (last.Y + first.Y) / 2};
            for (const auto& point : FContour)
                FWalk.push_back(&point);
        }
        // FStart itself stays in 16.16, so the closing run ends on the exact point.
        FOut.push_back(TGlyphPenCommand::MoveTo(RoundFixed(FStart.X), RoundFixed(FStart.Y)));
        FCurrent = FStart;
        size_t i = 0;
        // Each writer returns the index past the points it used, so the loop always moves forward.
        while (i < FWalk.size()) {
            switch (FWalk[i]->Kind) {
            case TOutlinePointKind::OnCurve:
                i = WriteLines(i);
                break;
            case TOutlinePointKind::Conic:
                i = WriteSpline(i);
                break;
            case TOutlinePointKind::Cubic:
                i = WriteCubic(i);
                break;
            }
        }
        FOut.push_back(TGlyphPenCommand::Close());
    }

private:
    bool IsKind(size_t i, TOutlinePointKind kind) const {
        return i < FWalk.size() && FWalk[i]->Kind == kind;
    }

    // The on-curve point that ends a run at i: that point, or the start when
    // the contour wraps around. Advances i past a consumed point.
    TFixedPoint RunEnd(size_t& i) const {
        if (i >= FWalk.size())
            return FStart;
        if (FWalk[i]->Kind != TOutlinePointKind::OnCurve)
            throw swf::ESWFError("glyph outline: control points of different kinds in one run");
        return ToFixed(*FWalk[i++]);
    }

    size_t WriteLines(size_t i) {
        for (; IsKind(i, TOutlinePointKind::OnCurve); ++i) {
            FCurrent = ToFixed(*FWalk[i]);
            FOut.push_back(
                TGlyphPenCommand::LineTo(RoundFixed(FCurrent.X), RoundFixed(FCurrent.Y)));
        }
        return i;
    }

    // The on-curve anchors between consecutive conic controls are their midpoints rounded half to
    // even; the run's last anchor is floored instead. Example: controls at 3.5 and 5.0 give an
    // anchor at 4.25, written as 4; an end at 7.75 is written as 7, where a line to it would give
    // 8.
    size_t WriteSpline(size_t i) {
        std::vector<TFixedPoint> points;
        for (; IsKind(i, TOutlinePointKind::Conic); ++i)
            points.push_back(ToFixed(*FWalk[i]));
        points.push_back(RunEnd(i));
        TFixedPoint control = points.front();
        for (size_t q = 1; q < points.size(); ++q) {
            TFixedPoint next = points[q];
            int32_t anchorX = 0;
            int32_t anchorY = 0;
            if (q + 1 < points.size()) {
                anchorX = ToInt32(RoundHalfEven(control.X + next.X, 2 * FixedOne));
                anchorY = ToInt32(RoundHalfEven(control.Y + next.Y, 2 * FixedOne));
            } else {
                // FloorDiv floors negatives as well: -0.5 becomes -1.
                anchorX = ToInt32(FloorDiv(next.X, FixedOne));
                anchorY = ToInt32(FloorDiv(next.Y, FixedOne));
            }
            FOut.push_back(TGlyphPenCommand::CurveTo(RoundFixed(control.X), RoundFixed(control.Y),
                                                     anchorX, anchorY));
            control = next;
        }
        // The exact end is kept, so the next run starts from it rather than from the rounded
        // output.
        FCurrent = points.back();
        return i;
    }

    // A cubic needs two cubic controls followed by an on-curve end or the wrap back to the start.
    size_t WriteCubic(size_t i) {
        if (!IsKind(i + 1, TOutlinePointKind::Cubic))
            throw swf::ESWFError("glyph outline: cubic control point without its partner");
        TFixedPoint c1 = ToFixed(*FWalk[i]);
        TFixedPoint c2 = ToFixed(*FWalk[i + 1]);
        i += 2;
        TFixedPoint end = RunEnd(i);
        WriteCubicAsQuadratics(FCurrent, c1, c2, end);
        FCurrent = end;
        return i;
    }

    // Splits the cubic evenly so that each piece's one-quadratic
    // approximation stays within the tolerance; the error shrinks with the
    // cube of the piece count.
    void WriteCubicAsQuadratics(TFixedPoint p0f, TFixedPoint p1f, TFixedPoint p2f,
                                TFixedPoint p3f) {
        TUnitPoint p0 = ToUnits(p0f), p1 = ToUnits(p1f), p2 = ToUnits(p2f), p3 = ToUnits(p3f);
        // The cubic's third difference; a straight or quadratic-shaped cubic gives 0 and one
        // piece.
        double dx = p3.X - 3 * p2.X + 3 * p1.X - p0.X;
        double dy = p3.Y - 3 * p2.Y + 3 * p1.Y - p0.Y;
        double error = CubicErrorFactor * std::hypot(dx, dy);
        // Example: a third difference of length 100 gives an error of 4.81, cbrt(9.62) = 2.13, so
        // 3 pieces; the count stays between 1 and 64.
        int pieces = int(
            std::clamp(std::ceil(std::cbrt(error / CubicTolerance)), 1.0, double(MaxCubicPieces)));
        auto at = [&](double t) {
            TUnitPoint a = Lerp(p0, p1, t), b = Lerp(p1, p2, t), c = Lerp(p2, p3, t);
            return Lerp(Lerp(a, b, t), Lerp(b, c, t), t);
        };
        // Derivative over three: the control-point offset of a piece of length 1.
        auto slope = [&](double t) {
            TUnitPoint a = Lerp(p0, p1, t), b = Lerp(p1, p2, t), c = Lerp(p2, p3, t);
            TUnitPoint ab = Lerp(a, b, t), bc = Lerp(b, c, t);
            return TUnitPoint{bc.X - ab.X, bc.Y - ab.Y};
        };
        // Each piece is rebuilt as its own cubic from the end points and scaled slopes, then
        // reduced to the one quadratic control (3(q1 + q2) - q0 - q3) / 4.
        double step = 1.0 / pieces;
        for (int k = 0; k < pieces; ++k) {
            double t0 = k * step, t1 = (k + 1) * step;
            TUnitPoint q0 = at(t0), q3 = at(t1), d0 = slope(t0), d1 = slope(t1);
            TUnitPoint q1{q0.X + d0.X * step, q0.Y + d0.Y * step};
            TUnitPoint q2{q3.X - d1.X * step, q3.Y - d1.Y * step};
            TUnitPoint control{(3 * (q1.X + q2.X) - q0.X - q3.X) / 4,
                               (3 * (q1.Y + q2.Y) - q0.Y - q3.Y) / 4};
            bool last = k + 1 == pieces;
            // The last anchor comes from the exact 16.16 end with RoundFixed, so it matches the
            // point the next run starts from; inner anchors are rounded from doubles.
            int32_t anchorX = last ? RoundFixed(p3f.X) : RoundUnits(q3.X);
            int32_t anchorY = last ? RoundFixed(p3f.Y) : RoundUnits(q3.Y);
            FOut.push_back(TGlyphPenCommand::CurveTo(RoundUnits(control.X), RoundUnits(control.Y),
                                                     anchorX, anchorY));
        }
    }

    const TOutlineContour& FContour;
    std::vector<TGlyphPenCommand>& FOut;
    std::vector<const TOutlinePoint*> FWalk;
    TFixedPoint FStart;
    TFixedPoint FCurrent;
};

// Lets unique_ptr release a C object through its library's destroy function.
template <typename T, void (*Destroy)(T*)> struct TDeleter {
    void operator()(T* p) const { Destroy(p); }
};
using TPatternPtr = std::unique_ptr<FcPattern, TDeleter<FcPattern, FcPatternDestroy>>;

// Gives an empty string when the pattern lacks the value.
std::string PatternString(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || value == nullptr)
        return {};
    return reinterpret_cast<const char*>(value);
}

// At least four hex digits: 0x41 gives "U+0041".
std::string CodeName(char32_t code) {
    constexpr size_t CodeNameSize = 16; // "U+10FFFF" and more
    char text[CodeNameSize];
    std::snprintf(text, sizeof text, "U+%04X", unsigned(code));
    return text;
}

// Contour end indices must rise and stay within the points, or the outline is rejected. Tags other
// than on-curve and conic are taken as cubic controls.
std::vector<TOutlineContour> ReadOutline(const FT_Outline& outline) {
    std::vector<TOutlineContour> contours;
    int first = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
        int last = outline.contours[c];
        if (last < first || last >= outline.n_points)
            throw swf::ESWFError("glyph outline: contour end out of range");
        TOutlineContour contour;
        contour.reserve(size_t(last - first + 1));
        for (int p = first; p <= last; ++p) {
            TOutlinePointKind kind = TOutlinePointKind::OnCurve;
            switch (FT_CURVE_TAG(outline.tags[p])) {
            case FT_CURVE_TAG_ON:
                break;
            case FT_CURVE_TAG_CONIC:
                kind = TOutlinePointKind::Conic;
                break;
            default:
                kind = TOutlinePointKind::Cubic;
                break;
            }
            contour.push_back({outline.points[p].x, outline.points[p].y, kind});
        }
        contours.push_back(std::move(contour));
        first = last + 1;
    }
    return contours;
}

// Where a text picture's spans land.
struct TRasterTarget {
    uint8_t* Bytes = nullptr;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Stride = 0;
    int32_t OriginX = 0;
    int32_t Baseline = 0;
};

// Overlapping glyphs add up as two independent coverages do.
void BlendSpans(int y, int count, const FT_Span* spans, void* user) {
    auto& target = *static_cast<TRasterTarget*>(user);
    int64_t row = int64_t(target.Baseline) - 1 - y;
    if (row < 0 || row >= target.Height)
        return;
    uint8_t* line = target.Bytes + row * target.Stride;
    for (int s = 0; s < count; ++s) {
        int64_t x0 = int64_t(target.OriginX) + spans[s].x;
        int64_t x1 = x0 + spans[s].len;
        x0 = std::max<int64_t>(x0, 0);
        x1 = std::min<int64_t>(x1, target.Width);
        int cover = spans[s].coverage;
        for (int64_t x = x0; x < x1; ++x) {
            int old = line[x];
            line[x] = uint8_t(old + cover - old * cover / CoverageMax);
        }
    }
}

} // namespace

std::ostream& operator<<(std::ostream& out, const TGlyphPenCommand& command) {
    switch (command.Kind) {
    case TGlyphPenKind::MoveTo:
        return out << "MoveTo(" << command.X << ", " << command.Y << ")";
    case TGlyphPenKind::LineTo:
        return out << "LineTo(" << command.X << ", " << command.Y << ")";
    case TGlyphPenKind::CurveTo:
        return out << "CurveTo(" << command.ControlX << ", " << command.ControlY << ", "
                   << command.X << ", " << command.Y << ")";
    case TGlyphPenKind::Close:
        return out << "Close";
    }
    return out;
}

// Contours are written one after another into one list, each ending with Close.
std::vector<TGlyphPenCommand> ConvertGlyphOutline(const std::vector<TOutlineContour>& contours) {
    std::vector<TGlyphPenCommand> commands;
    for (const auto& contour : contours)
        TContourWriter(contour, commands).Write();
    return commands;
}

struct TFontService::TImpl {
    struct TFace {
        FT_Face Face = nullptr;
        TFontDescription Description;
        FT_Matrix Slant{};
        bool Unicode = false;
        bool Symbol = false;

        // The face must be freed before the library, which is why ~TImpl clears Faces first.
        ~TFace() {
            if (Face != nullptr)
                FT_Done_Face(Face);
        }
    };

    FT_Library Library = nullptr;
    // A configuration of our own, so that ours is freed with the service and
    // never disturbs another user of fontconfig in the process.
    FcConfig* Config = nullptr;
    // Entries are never removed and are held by unique_ptr, so a face reference returned by Open
    // stays valid for the service's life.
    std::map<TFontRequest, std::unique_ptr<TFace>> Faces;

    TImpl() {
        if (FT_Init_FreeType(&Library) != 0)
            throw swf::ESWFError("FreeType: cannot start the font engine");
        Config = FcInitLoadConfigAndFonts();
        if (Config == nullptr) {
            // The destructor does not run when the constructor throws, so the library is released
            // here.
            FT_Done_FreeType(Library);
            throw swf::ESWFError("fontconfig: cannot load the font configuration");
        }
    }

    ~TImpl() {
        Faces.clear();
        FT_Done_FreeType(Library);
        FcConfigDestroy(Config);
    }

    static std::string Quoted(const TFontRequest& font) { return "font \"" + font.Name + "\""; }

    // The installed face for a request, and the oblique fontconfig asks for
    // when the face has no italic of its own.
    TFontDescription Match(const TFontRequest& font, FT_Matrix& slant) const {
        TPatternPtr pattern(FcPatternCreate());
        if (!pattern)
            throw swf::ESWFError(Quoted(font) + ": out of memory", swf::TErrorKind::Limit);
        FcPatternAddString(pattern.get(), FC_FAMILY,
                           reinterpret_cast<const FcChar8*>(font.Name.c_str()));
        FcPatternAddInteger(pattern.get(), FC_WEIGHT,
                            font.Bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern.get(), FC_SLANT,
                            font.Italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddBool(pattern.get(), FC_OUTLINE, FcTrue);
        FcConfigSubstitute(Config, pattern.get(), FcMatchPattern);
        FcDefaultSubstitute(pattern.get());
        FcResult result = FcResultNoMatch;
        TPatternPtr match(FcFontMatch(Config, pattern.get(), &result));
        if (!match || result != FcResultMatch)
            throw swf::ESWFError(Quoted(font) + ": no installed font matches",
                                 swf::TErrorKind::InputFile);
        TFontDescription description;
        description.Family = PatternString(match.get(), FC_FAMILY);
        description.Style = PatternString(match.get(), FC_STYLE);
        description.File = PatternString(match.get(), FC_FILE);
        if (description.File.empty())
            throw swf::ESWFError(Quoted(font) + ": the matching font has no file",
                                 swf::TErrorKind::InputFile);
        int index = 0;
        if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) == FcResultMatch)
            description.FaceIndex = index;
        FcBool embolden = FcFalse;
        if (FcPatternGetBool(match.get(), FC_EMBOLDEN, 0, &embolden) == FcResultMatch)
            description.SyntheticBold = embolden == FcTrue;
        FcMatrix* matrix = nullptr;
        if (FcPatternGetMatrix(match.get(), FC_MATRIX, 0, &matrix) == FcResultMatch &&
            matrix != nullptr && (matrix->xy != 0 || matrix->yx != 0)) {
            description.SyntheticItalic = true;
            slant = {FT_Fixed(std::lround(matrix->xx * FixedOne)),
                     FT_Fixed(std::lround(matrix->xy * FixedOne)),
                     FT_Fixed(std::lround(matrix->yx * FixedOne)),
                     FT_Fixed(std::lround(matrix->yy * FixedOne))};
        }
        return description;
    }

    // A request is looked up first; a new face enters the cache only after it opens and proves
    // scalable, so a failing request is tried afresh next time.
    TFace& Open(const TFontRequest& font) {
        auto found = Faces.find(font);
        if (found != Faces.end())
            return *found->second;
        auto face = std::make_unique<TFace>();
        face->Description = Match(font, face->Slant);
        const std::string& file = face->Description.File;
        FT_Error error =
            FT_New_Face(Library, file.c_str(), face->Description.FaceIndex, &face->Face);
        if (error != 0) {
            // Cleared so that ~TFace does not free a face FreeType never made.
            face->Face = nullptr;
            throw swf::ESWFError("font file \"" + file + "\": FreeType cannot open it (error " +
                                     std::to_string(error) + ")",
                                 swf::TErrorKind::InputFile);
        }
        if (!FT_IS_SCALABLE(face->Face) || face->Face->units_per_EM == 0)
            throw swf::ESWFError("font file \"" + file + "\": has no glyph outlines");
        // A Unicode map is preferred; the symbol map is tried only when there is none.
        face->Unicode = FT_Select_Charmap(face->Face, FT_ENCODING_UNICODE) == 0;
        if (!face->Unicode)
            face->Symbol = FT_Select_Charmap(face->Face, FT_ENCODING_MS_SYMBOL) == 0;
        TFace& result = *face;
        Faces.emplace(font, std::move(face));
        return result;
    }

    static std::string FileName(const TFace& face) {
        return "font file \"" + face.Description.File + "\"";
    }

    // Width 0 makes FreeType take the width from the height.
    void SetPixelHeight(TFace& face, int32_t pixelHeight) {
        if (FT_Set_Pixel_Sizes(face.Face, 0, FT_UInt(pixelHeight)) != 0)
            throw swf::ESWFError(FileName(face) + ": cannot be scaled to " +
                                 std::to_string(pixelHeight) + " pixels");
    }

    // Symbol faces retry a byte code in the private-use page: 0x41 becomes 0xF041. A code still
    // not found gives index 0, which loads the face's missing-glyph shape.
    FT_UInt CharIndex(const TFace& face, char32_t code) const {
        FT_UInt index = FT_Get_Char_Index(face.Face, FT_ULong(code));
        if (index == 0 && face.Symbol && code <= MaxSymbolByte)
            index = FT_Get_Char_Index(face.Face, FT_ULong(SymbolPageBase + code));
        return index;
    }

    // Loads the unhinted outline at the current size, with the face's
    // synthetic weight and slant.
    FT_GlyphSlot Load(TFace& face, char32_t code) {
        if (FT_Load_Glyph(face.Face, CharIndex(face, code), LoadFlags) != 0)
            throw swf::ESWFError(FileName(face) + ": glyph " + CodeName(code) +
                                 " cannot be loaded");
        FT_GlyphSlot slot = face.Face->glyph;
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
            throw swf::ESWFError(FileName(face) + ": glyph " + CodeName(code) + " has no outline");
        if (face.Description.SyntheticBold)
            FT_GlyphSlot_Embolden(slot);
        if (face.Description.SyntheticItalic)
            FT_Outline_Transform(&slot->outline, &face.Slant);
        return slot;
    }

    // The 26.6 advance rounded half up to whole pixels: 672 (10.5) gives 11.
    static int32_t Advance(FT_GlyphSlot slot) {
        return ToInt32(RoundHalfUp(slot->advance.x, F26Dot6One));
    }

    // Ascent and descent in font units, as Windows takes them.
    static std::pair<int64_t, int64_t> VerticalUnits(const TFace& face) {
        auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face.Face, FT_SFNT_OS2));
        if (os2 != nullptr && os2->version != NoOS2Version &&
            (os2->usWinAscent != 0 || os2->usWinDescent != 0))
            return {os2->usWinAscent, os2->usWinDescent};
        return {face.Face->ascender, -int64_t(face.Face->descender)};
    }

    // Example: ascent 1900, descent 500, 2048 units per em, 16 pixels: 14.84 gives 15, 3.91 gives
    // 4, internal leading 15 + 4 - 16 = 3.
    static TFontTextMetrics MetricsAt(const TFace& face, int32_t pixelHeight) {
        auto [ascent, descent] = VerticalUnits(face);
        int64_t units = face.Face->units_per_EM;
        TFontTextMetrics metrics;
        metrics.Ascent = ToInt32(RoundHalfUp(ascent * pixelHeight, units));
        metrics.Descent = ToInt32(RoundHalfUp(descent * pixelHeight, units));
        metrics.InternalLeading = metrics.Ascent + metrics.Descent - pixelHeight;
        return metrics;
    }

    static void CheckPixelHeight(const TFontRequest& font, int32_t pixelHeight) {
        if (pixelHeight <= 0 || pixelHeight > MaxPixelHeight)
            throw swf::ESWFError(Quoted(font) + ": pixel height " + std::to_string(pixelHeight) +
                                     " is out of range",
                                 swf::TErrorKind::Limit);
    }

    // Whole-pixel advances at the size, and their sum.
    std::vector<int32_t> Advances(TFace& face, const TFontRequest& font, std::u32string_view text,
                                  int64_t& width) {
        std::vector<int32_t> advances;
        advances.reserve(text.size());
        width = 0;
        for (char32_t code : text) {
            advances.push_back(Advance(Load(face, code)));
            width += advances.back();
            if (width > MaxTextWidth || width < -MaxTextWidth)
                throw swf::ESWFError(Quoted(font) + ": text is too wide", swf::TErrorKind::Limit);
        }
        return advances;
    }

    // The pen positions of a text's glyphs and its baseline, in 26.6 pixels
    // from the picture's top-left corner, and where the pen ends.
    struct TPenPositions {
        std::vector<int64_t> Pens;
        int64_t End = 0;
        int64_t Baseline = 0;
    };

    // Whole pixels at the face's current size (pixelHeight).
    TPenPositions WholePixelPens(TFace& face, const TFontRequest& font, std::u32string_view text,
                                 int32_t pixelHeight) {
        TPenPositions pens;
        int64_t width = 0;
        std::vector<int32_t> advances = Advances(face, font, text, width);
        pens.Pens.reserve(advances.size());
        int64_t pen = 0;
        for (int32_t advance : advances) {
            pens.Pens.push_back(pen * F26Dot6One);
            pen += advance;
        }
        pens.End = pen * F26Dot6One;
        pens.Baseline = int64_t(MetricsAt(face, pixelHeight).Ascent) * F26Dot6One;
        return pens;
    }

    // As a static text of the movie places them: em units to twips at the
    // text's height, rounded half to even. Leaves the face at the em size.
    TPenPositions MoviePens(TFace& face, const TFontRequest& font, std::u32string_view text,
                            int32_t pixelHeight) {
        SetPixelHeight(face, FontEmSize);
        const double textHeight = double(pixelHeight) * swf::TwipsPerPixel;
        auto toTwips = [&](int64_t units) {
            return int64_t(std::nearbyint(double(units) / FontEmSize * textHeight));
        };
        auto toFixed = [](int64_t twips) {
            return RoundHalfUp(twips * F26Dot6One, swf::TwipsPerPixel);
        };
        TPenPositions pens;
        pens.Pens.reserve(text.size());
        int64_t twips = 0;
        for (char32_t code : text) {
            pens.Pens.push_back(toFixed(twips));
            twips += toTwips(Advance(Load(face, code)));
            if (twips > MaxTextWidth * swf::TwipsPerPixel)
                throw swf::ESWFError(Quoted(font) + ": text is too wide", swf::TErrorKind::Limit);
        }
        pens.End = toFixed(twips);
        pens.Baseline = toFixed(toTwips(MetricsAt(face, FontEmSize).Ascent));
        return pens;
    }

    // With MovieTwips the movie's pens place the glyphs, yet the whole-pixel end still counts
    // toward the width, so either spacing fits. Width is the end rounded up to whole pixels;
    // height is ascent plus descent.
    TTextPicture Draw(const TFontRequest& font, int32_t pixelHeight, std::u32string_view text,
                      TTextAdvances advances) {
        CheckPixelHeight(font, pixelHeight);
        TFace& face = Open(font);
        TPenPositions pens;
        if (advances == TTextAdvances::MovieTwips)
            pens = MoviePens(face, font, text, pixelHeight);
        SetPixelHeight(face, pixelHeight);
        const TPenPositions whole = WholePixelPens(face, font, text, pixelHeight);
        if (advances == TTextAdvances::WholePixels)
            pens = whole;
        TFontTextMetrics metrics = MetricsAt(face, pixelHeight);
        TTextPicture picture;
        const int64_t end = std::max(pens.End, whole.End);
        // Example: an end of 650 (10.16 pixels) gives (650 + 63) / 64 = 11.
        picture.Width = int32_t(std::max<int64_t>((end + F26Dot6One - 1) / F26Dot6One, 0));
        picture.Height = std::max(metrics.Ascent + metrics.Descent, 0);
        picture.Stride = picture.Width;
        // Room for the ARGB copy as well.
        if (int64_t(picture.Stride) * picture.Height * ARGBBytes > MaxPictureBytes)
            throw swf::ESWFError(Quoted(font) + ": text picture is too large",
                                 swf::TErrorKind::Limit);
        picture.Bytes.assign(size_t(picture.Stride) * size_t(picture.Height), 0);
        // Empty text or a zero height gives an empty picture with no drawing.
        if (picture.Bytes.empty())
            return picture;
        // The whole pixel of the baseline; the outline moves down by the rest.
        const int64_t baselineFraction = pens.Baseline % F26Dot6One;
        TRasterTarget target{picture.Bytes.data(),
                             picture.Width,
                             picture.Height,
                             picture.Stride,
                             0,
                             int32_t(pens.Baseline / F26Dot6One)};
        for (size_t i = 0; i < text.size(); ++i) {
            FT_GlyphSlot slot = Load(face, text[i]);
            target.OriginX = int32_t(pens.Pens[i] / F26Dot6One);
            // The pen's whole pixels go to OriginX and its fraction moves the outline, so every
            // glyph is rastered relative to a whole-pixel origin.
            FT_Outline_Translate(&slot->outline, FT_Pos(pens.Pens[i] % F26Dot6One),
                                 FT_Pos(-baselineFraction));
            FT_Raster_Params params{};
            // The clip box is in the outline's own pixels: x from -OriginX to Width - OriginX, y
            // from Baseline - Height to Baseline, which is the picture's area; BlendSpans still
            // clamps each span.
            params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
            params.gray_spans = BlendSpans;
            params.user = &target;
            params.clip_box.xMin = -target.OriginX;
            params.clip_box.yMin = target.Baseline - target.Height;
            params.clip_box.xMax = target.Width - target.OriginX;
            params.clip_box.yMax = target.Baseline;
            if (FT_Outline_Render(Library, &slot->outline, &params) != 0)
                throw swf::ESWFError(FileName(face) + ": glyph " + CodeName(text[i]) +
                                     " cannot be drawn");
        }
        return picture;
    }
};

TFontService::TFontService() : FImpl(std::make_unique<TImpl>()) {}

TFontService::~TFontService() = default;

// A function-local static, built on first use; C++ makes that first construction thread-safe.
TFontService& TFontService::Shared() {
    static TFontService service;
    return service;
}

// Example: 10 points gives 960 / 72 = 13.33, so 13; 11 points gives 14.67, so 15; -10 gives -13.
int32_t TFontService::PixelHeightForPoints(int32_t points) {
    int64_t scaled = int64_t(points) * DpiScreen;
    // MulDiv rounds half away from zero.
    int64_t magnitude = (std::abs(scaled) * 2 + PointsPerInch) / (2 * PointsPerInch);
    return int32_t(scaled < 0 ? -magnitude : magnitude);
}

TFontDescription TFontService::Describe(const TFontRequest& font) {
    std::lock_guard lock(FLock);
    // The first request for a font opens its face, which can throw.
    return FImpl->Open(font).Description;
}

TFontTextMetrics TFontService::Metrics(const TFontRequest& font) {
    std::lock_guard lock(FLock);
    // Computed from the face's tables alone, so the current pixel size is not changed.
    return TImpl::MetricsAt(FImpl->Open(font), FontEmSize);
}

TGlyphOutline TFontService::Glyph(const TFontRequest& font, char32_t code) {
    std::lock_guard lock(FLock);
    auto& face = FImpl->Open(font);
    // At FontEmSize pixels, the outline's whole 26.6 values are the em units the commands carry.
    // Conversion errors are rethrown with the file and the glyph named.
    FImpl->SetPixelHeight(face, FontEmSize);
    FT_GlyphSlot slot = FImpl->Load(face, code);
    TGlyphOutline glyph;
    try {
        glyph.Commands = ConvertGlyphOutline(ReadOutline(slot->outline));
    } catch (const swf::ESWFError& error) {
        throw swf::ESWFError(TImpl::FileName(face) + ": glyph " + CodeName(code) + ": " +
                             error.what());
    }
    glyph.Advance = TImpl::Advance(slot);
    return glyph;
}

TTextExtent TFontService::TextExtent(const TFontRequest& font, int32_t pixelHeight,
                                     std::u32string_view text) {
    std::lock_guard lock(FLock);
    TImpl::CheckPixelHeight(font, pixelHeight);
    auto& face = FImpl->Open(font);
    FImpl->SetPixelHeight(face, pixelHeight);
    TFontTextMetrics metrics = TImpl::MetricsAt(face, pixelHeight);
    int64_t width = 0;
    // The width is the sum of whole-pixel advances, already held within the int32 range by
    // Advances.
    FImpl->Advances(face, font, text, width);
    return {int32_t(width), metrics.Ascent + metrics.Descent};
}

TTextPicture TFontService::DrawCoverage(const TFontRequest& font, int32_t pixelHeight,
                                        std::u32string_view text, TTextAdvances advances) {
    std::lock_guard lock(FLock);
    return FImpl->Draw(font, pixelHeight, text, advances);
}

TTextPicture TFontService::DrawARGB(const TFontRequest& font, int32_t pixelHeight,
                                    std::u32string_view text, uint32_t color,
                                    TTextAdvances advances) {
    std::lock_guard lock(FLock);
    // The lock covers both the drawing and the conversion. Each pixel's alpha is coverage times
    // the colour's alpha over 255, rounded half up: coverage 128 at alpha 128 gives 64. RGB stays
    // unpremultiplied and a zero alpha writes an all-zero pixel; each pixel is copied in the
    // machine's own byte order.
    TTextPicture coverage = FImpl->Draw(font, pixelHeight, text, advances);
    uint32_t red = color & ByteMask;
    uint32_t green = (color >> PackedGreenShift) & ByteMask;
    uint32_t blue = (color >> PackedBlueShift) & ByteMask;
    uint32_t alpha = (color >> PackedAlphaShift) & ByteMask;
    uint32_t rgb = red << RedShift | green << GreenShift | blue;
    TTextPicture picture;
    picture.Format = TTextPictureFormat::ARGB32;
    picture.Width = coverage.Width;
    picture.Height = coverage.Height;
    picture.Stride = coverage.Width * ARGBBytes;
    picture.Bytes.resize(coverage.Bytes.size() * ARGBBytes);
    for (size_t i = 0; i < coverage.Bytes.size(); ++i) {
        auto a = uint32_t(RoundHalfUp(int64_t(coverage.Bytes[i]) * alpha, CoverageMax));
        uint32_t pixel = a == 0 ? 0 : (a << AlphaShift | rgb);
        std::memcpy(&picture.Bytes[i * ARGBBytes], &pixel, sizeof pixel);
    }
    return picture;
}

} // namespace flash
