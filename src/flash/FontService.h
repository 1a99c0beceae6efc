#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace flash {

// The installed fonts as the object layer sees them: glyph outlines, advances
// and metrics on a 1024-unit em for embedded fonts, and text extents and text
// pictures at a font's pixel height for layout and the design view. All of it
// comes from the same outlines, so the movie and the design view agree.

// Em square of the glyph outlines, advances and metrics.
inline constexpr int FontEmSize = 1024;

// A font as the project names it; the service finds the installed face.
struct TFontRequest {
    std::string Name;
    bool Bold = false;
    bool Italic = false;

    auto operator<=>(const TFontRequest&) const = default;
};

// The installed face the service chose for a request, after substitution.
struct TFontDescription {
    std::string Family;
    std::string Style;
    std::string File;
    int FaceIndex = 0;
    // The face lacks the requested weight or slant and the service makes it.
    bool SyntheticBold = false;
    bool SyntheticItalic = false;
};

enum class TGlyphPenKind : uint8_t { MoveTo, LineTo, CurveTo, Close };

// One pen stroke of a glyph outline in em units with Y up. X, Y is the target
// point (the anchor of a curve); ControlX, ControlY belong to CurveTo only.
// Close draws back to the start of the contour.
struct TGlyphPenCommand {
    TGlyphPenKind Kind = TGlyphPenKind::Close;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t ControlX = 0;
    int32_t ControlY = 0;

    static TGlyphPenCommand MoveTo(int32_t x, int32_t y) {
        return {TGlyphPenKind::MoveTo, x, y, 0, 0};
    }
    static TGlyphPenCommand LineTo(int32_t x, int32_t y) {
        return {TGlyphPenKind::LineTo, x, y, 0, 0};
    }
    static TGlyphPenCommand CurveTo(int32_t controlX, int32_t controlY, int32_t anchorX,
                                    int32_t anchorY) {
        return {TGlyphPenKind::CurveTo, anchorX, anchorY, controlX, controlY};
    }
    static TGlyphPenCommand Close() { return {}; }

    bool operator==(const TGlyphPenCommand&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TGlyphPenCommand& command);

// A glyph on the 1024-unit em. A character without outline (a space) has no
// commands but still its advance.
struct TGlyphOutline {
    std::vector<TGlyphPenCommand> Commands;
    int32_t Advance = 0;
};

enum class TOutlinePointKind : uint8_t { OnCurve, Conic, Cubic };

// A point of a font outline as the font engine gives it: 26.6 fixed, Y up.
struct TOutlinePoint {
    int64_t X = 0;
    int64_t Y = 0;
    TOutlinePointKind Kind = TOutlinePointKind::OnCurve;
};

using TOutlineContour = std::vector<TOutlinePoint>;

// The pen commands of an outline, in the quadratic form and with the rounding
// of the Windows glyph outline buffer: start, line and control points rounded
// half to even; inner spline anchors at the exact midpoint of two control
// points, rounded half to even; the last point of a spline run cut to its
// whole number. Cubic runs become quadratic pieces within about one unit.
// One Close ends each contour.
std::vector<TGlyphPenCommand> ConvertGlyphOutline(const std::vector<TOutlineContour>& contours);

// Text metrics of the font with a 1024-unit em (the em is ascent + descent
// minus the internal leading).
struct TFontTextMetrics {
    int32_t Ascent = 0;
    int32_t Descent = 0;
    int32_t InternalLeading = 0;
};

struct TTextExtent {
    int32_t Width = 0;
    int32_t Height = 0;
};

enum class TTextPictureFormat : uint8_t {
    // One byte per pixel: 0 no ink, 255 full ink.
    Coverage8,
    // One native-endian 32-bit word 0xAARRGGBB per pixel, not premultiplied
    // (QImage::Format_ARGB32).
    ARGB32,
};

// Where a text picture puts its glyphs.
enum class TTextAdvances : uint8_t {
    // Whole-pixel advances from the left edge, the baseline Ascent rows from
    // the top: the text's extent holds it exactly.
    WholePixels,
    // As the movie's static text lays them out: the em advances scaled to
    // the height and rounded to twips, the baseline at the em ascent so
    // scaled. The picture is wider than the extent where the pen ends
    // beyond it.
    MovieTwips,
};

// A text drawn anti-aliased: rows top to bottom, as high as the text's
// extent, the first pen position at the left edge.
struct TTextPicture {
    TTextPictureFormat Format = TTextPictureFormat::Coverage8;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Stride = 0; // bytes per row
    std::vector<uint8_t> Bytes;
};

class TFontService {
public:
    TFontService();
    ~TFontService();
    TFontService(const TFontService&) = delete;
    TFontService& operator=(const TFontService&) = delete;

    // The process-wide service; its faces stay open for the program's life.
    static TFontService& Shared();

    // The pixel height (em) of a font of the given points on a 96 dpi screen,
    // rounded as Windows' MulDiv rounds.
    static int32_t PixelHeightForPoints(int32_t points);

    TFontDescription Describe(const TFontRequest& font);
    TFontTextMetrics Metrics(const TFontRequest& font);
    // The outline of a Unicode character; a character the face lacks gets the
    // face's missing-glyph outline.
    TGlyphOutline Glyph(const TFontRequest& font, char32_t code);

    // Width (sum of whole-pixel advances) and height (ascent + descent) of a
    // text in the font with an em of pixelHeight pixels.
    TTextExtent TextExtent(const TFontRequest& font, int32_t pixelHeight, std::u32string_view text);
    // The text as coverage, the size of its extent (or wider, see
    // TTextAdvances).
    TTextPicture DrawCoverage(const TFontRequest& font, int32_t pixelHeight,
                              std::u32string_view text,
                              TTextAdvances advances = TTextAdvances::WholePixels);
    // The text in a colour packed R | G<<8 | B<<16 | A<<24; the colour's alpha
    // scales the coverage.
    TTextPicture DrawARGB(const TFontRequest& font, int32_t pixelHeight, std::u32string_view text,
                          uint32_t color, TTextAdvances advances = TTextAdvances::WholePixels);

private:
    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
    // FreeType faces are not safe for use from two threads at once.
    std::mutex FLock;
};

} // namespace flash
