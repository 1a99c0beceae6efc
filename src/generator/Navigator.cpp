/*
 * Lays out, draws and builds the slide show's navigator, a row or column of buttons and slide
 * items. NavigatorItems chooses the items for the current slide, and NavItemRect places item p of
 * n on the stage. DrawNavPng draws an item's picture in two passes: the plate's shape first
 * becomes the alpha, then colours, glyph, thumbnail and number are painted. AddNavItem puts one
 * item into the movie as a rectangle with a bitmap fill. A clickable item becomes a button with
 * mouse states and a jump, and any other item is placed plainly, dimmed or highlighted.
 * PlaceNavigator does this for one current slide at depths NavFirstDepth + p.
 */
#include "Navigator.h"

#include "Colors.h"
#include "PictureGeometry.h"
#include "PictureImport.h"
#include "flash/FlashButton.h"
#include "flash/FlashImage.h"
#include "flash/FlashMovie.h"
#include "flash/FlashShape.h"
#include "flash/FontService.h"
#include "swf/SWFButtons.h"
#include "swf/SWFError.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cassert>
#include <limits>
#include <string>

namespace generator {

namespace {

using model::TNavigatorAlign;
using model::TNavigatorButtons;
using model::TNavigatorStyle;

constexpr int32_t ByteMax = 255;
// Adding the full 255 to alpha makes a state opaque whatever the bitmap's alpha.
constexpr int32_t OpaqueAdd = 255;
// Colour additions of a clickable item under the mouse and while pressed.
constexpr int32_t OverColorAdd = 32;
// A pressed item is drawn darker by this much in red, green and blue.
constexpr int32_t DownColorAdd = -32;
// The current slide's item is brightened, a button that leads nowhere dimmed.
constexpr int32_t HighlightColorAdd = 64;
// For example, a disabled button's opaque pixels drop from alpha 255 to 55.
constexpr int32_t DisabledAlphaAdd = -200;
// Every state record of a navigator button shows the item at this depth.
constexpr uint16_t ButtonRecordDepth = 1;
// One record serves both the normal look and the clickable area, so the whole item rectangle
// reacts to the mouse.
constexpr uint8_t UpAndHitStates = swf::ButtonState::Up | swf::ButtonState::HitTest;
// The last position whose depth still fits 16 bits.
constexpr int32_t MaxNavPosition = std::numeric_limits<uint16_t>::max() - NavFirstDepth;
// Glyphs are this percentage of the picture's height.
constexpr int32_t GlyphPercent = 70;
constexpr int32_t FullPercent = 100;
// A navigator picture is a bitmap character; larger sides are refused
// rather than allocated.
constexpr int32_t MaxNavSide = 4096;

// Clamps 64-bit layout sums to the int32 range, so extreme project values stop at the limits
// instead of wrapping.
int32_t Saturated(int64_t value) {
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                       std::numeric_limits<int32_t>::max()));
}

bool ShowsButtons(TNavigatorStyle style) {
    return style == TNavigatorStyle::ButtonsOnly ||
           style == TNavigatorStyle::ButtonsAndThumbnails ||
           style == TNavigatorStyle::ButtonsAndNumbers || style == TNavigatorStyle::All;
}

// This relies on the slide-item styles lying in one run of the enum, from ThumbnailsOnly to All.
bool ShowsSlideItems(TNavigatorStyle style) {
    return int32_t(style) >= int32_t(TNavigatorStyle::ThumbnailsOnly) &&
           int32_t(style) <= int32_t(TNavigatorStyle::All);
}

struct TButtonSides {
    std::vector<TNavKind> Left;
    std::vector<TNavKind> Right;
};

// Kinds are listed left to right on each side of the slide items. A value outside the enum gives
// no buttons.
TButtonSides ButtonSides(TNavigatorButtons buttons) {
    using K = TNavKind;
    switch (buttons) {
    case TNavigatorButtons::PrevNext:
        return {{K::Previous}, {K::Next}};
    case TNavigatorButtons::FirstLast:
        return {{K::First, K::Previous}, {K::Next, K::Last}};
    case TNavigatorButtons::RewindFastforward:
        return {{K::Rewind, K::Previous}, {K::Next, K::FastForward}};
    case TNavigatorButtons::PlayPause:
        return {{K::Previous, K::Pause}, {K::Play, K::Next}};
    case TNavigatorButtons::FirstLastRewindFastforward:
        return {{K::First, K::Rewind, K::Previous}, {K::Next, K::FastForward, K::Last}};
    case TNavigatorButtons::FirstLastPlayPause:
        return {{K::First, K::Previous, K::Pause}, {K::Play, K::Next, K::Last}};
    case TNavigatorButtons::RewindFastforwardPlayPause:
        return {{K::Rewind, K::Previous, K::Pause}, {K::Play, K::Next, K::FastForward}};
    case TNavigatorButtons::AllButtons:
        return {{K::First, K::Rewind, K::Previous, K::Pause},
                {K::Play, K::Next, K::FastForward, K::Last}};
    }
    return {};
}

// The number of slide items: NavThumbnails, at most the slide count.
int32_t SlideItemCount(const model::TSlideShow& show, int32_t slideCount) {
    return std::clamp(show.NavThumbnails, 0, std::max(slideCount, 0));
}

// Previous and Next can give -1 or slideCount at the ends, and Last gives -1 without slides. Such
// targets fail AddNavItem's validTarget check. For example, Rewind from slide 7 with 5 items goes
// to 2, and from slide 3 goes to 0.
int32_t ButtonTarget(TNavKind kind, int32_t cur, int32_t slideCount, int32_t thumbnails) {
    switch (kind) {
    case TNavKind::First:
        return 0;
    case TNavKind::Last:
        return slideCount - 1;
    case TNavKind::Rewind:
        return std::max(cur - thumbnails, 0);
    case TNavKind::FastForward:
        return std::min(cur + thumbnails, slideCount - 1);
    case TNavKind::Previous:
        return cur - 1;
    case TNavKind::Next:
        return cur + 1;
    default:
        return cur;
    }
}

// The plate of a navigator picture. GDI draws the outline on the pixels of
// the rectangle (h, h) to (Wn - h - 1, Hn - h - 1) without its right and
// bottom edges, its pen of the border width centred on them and with round
// joins; without a border it fills that rectangle from (0, 0) to (Wn, Hn),
// one pixel less wide and high for the missing pen. Both leave the last
// column and row of the picture outside the plate.
struct TPlate {
    QPainterPath Outer;
    // The interior inside the border; empty without a border or when the
    // border fills the plate.
    QPainterPath Inner;
    bool HasBorder = false;
};

// A rectangle without area gives an empty path, and a negative radius gives square corners.
QPainterPath RoundedRect(double left, double top, double right, double bottom, double radius) {
    QPainterPath path;
    if (right <= left || bottom <= top)
        return path;
    path.addRoundedRect(QRectF(left, top, right - left, bottom - top), std::max(radius, 0.0),
                        std::max(radius, 0.0), Qt::AbsoluteSize);
    return path;
}

// For example, with wn 100 and border width 3, h is 1 and the outline pixels run from 1 to 97. The
// pen then covers 0 to 98, so Outer spans 0 to 99 and Inner spans 3 to 96. With NavRound 10 the
// outer corner radius is 6.5 and the inner one is 3.5.
TPlate PlateOf(const model::TSlideShow& show, int32_t wn, int32_t hn) {
    // GDI's corner ellipse is NavRound wide; its radius is half that.
    const double radius = std::max(show.NavRound, 0) / 2.0;
    TPlate plate;
    if (show.NavBorderWidth <= 0) {
        plate.Outer = RoundedRect(0, 0, wn - 1, hn - 1, radius);
        return plate;
    }
    plate.HasBorder = true;
    const int64_t width = show.NavBorderWidth;
    const int64_t h = width / 2;
    // The pen covers width pixels around each outline pixel, the extra one
    // of an even width towards the top left.
    const int64_t outerLeft = h - width / 2;
    const int64_t outerTop = h - width / 2;
    const int64_t outerRight = int64_t(wn) - h - 2 - width / 2 + width;
    const int64_t outerBottom = int64_t(hn) - h - 2 - width / 2 + width;
    const double halfPen = double(width) / 2;
    plate.Outer = RoundedRect(double(outerLeft), double(outerTop), double(outerRight),
                              double(outerBottom), radius + halfPen);
    plate.Inner =
        RoundedRect(double(outerLeft + width), double(outerTop + width), double(outerRight - width),
                    double(outerBottom - width), radius - halfPen);
    return plate;
}

// The border alone: the plate less its interior.
QPainterPath BorderRing(const TPlate& plate) {
    QPainterPath ring = plate.Outer;
    ring.addPath(plate.Inner);
    ring.setFillRule(Qt::OddEvenFill);
    return ring;
}

// The border colour fills the whole plate, and the back colour then covers only the interior.
void DrawPlate(QPainter& painter, const TPlate& plate, const QColor& back, const QColor& border) {
    if (!plate.HasBorder) {
        painter.fillPath(plate.Outer, back);
        return;
    }
    painter.fillPath(plate.Outer, border);
    painter.fillPath(plate.Inner, back);
}

struct TGlyphMetrics {
    int32_t S, A, B, E, Y0, Yt, Yb, Yc;
};

// For example, hn 40 gives S 28, A 14, B 7, E 9, Y0 6, Yt 5, Yb 33 and Yc 19.
TGlyphMetrics GlyphMetrics(int32_t hn) {
    TGlyphMetrics m{};
    m.S = int32_t(int64_t(hn) * GlyphPercent / FullPercent);
    m.A = m.S / 2;
    m.B = m.S / 4;
    m.E = m.S / 3;
    m.Y0 = (hn - m.S) / 2;
    m.Yt = m.Y0 - 1;
    m.Yb = m.Y0 - 1 + m.S;
    m.Yc = hn / 2 - 1;
    return m;
}

// The tip lies at tipX on the centre line, and the vertical base lies A pixels to its right, from
// Yt to Yb.
QPolygon LeftTriangle(const TGlyphMetrics& m, int32_t tipX) {
    return QPolygon({QPoint(tipX, m.Yc), QPoint(tipX + m.A, m.Yt), QPoint(tipX + m.A, m.Yb)});
}

// The base lies at baseX, and the tip lies A pixels to its right on the centre line.
QPolygon RightTriangle(const TGlyphMetrics& m, int32_t baseX) {
    return QPolygon({QPoint(baseX + m.A, m.Yc), QPoint(baseX, m.Yt), QPoint(baseX, m.Yb)});
}

// Outlines are one pixel wide on the pixels of their corners; GDI rectangles
// leave out their right and bottom edges.
void OutlineRect(QPainter& painter, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (right <= left || bottom <= top)
        return;
    // A rectangle outlined with a one-pixel pen covers one pixel more than its size each way.
    // Subtracting 1 therefore covers left to right - 1 and top to bottom - 1.
    painter.drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
}

// For example, First at wn 40 and hn 40 has x = (40 - 21) / 2 = 9: its bar covers columns 9 to 15,
// and its triangle's tip stands at 16. Play and Pause are outlined, and all other glyphs are
// filled. Kinds that are not buttons draw nothing.
void DrawGlyph(QPainter& painter, TNavKind kind, int32_t wn, int32_t hn, const QColor& color) {
    const TGlyphMetrics m = GlyphMetrics(hn);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    switch (kind) {
    case TNavKind::First: {
        const int32_t x = (wn - (m.A + m.B)) / 2;
        painter.fillRect(QRect(x, m.Y0, m.B, m.S), color);
        painter.drawPolygon(LeftTriangle(m, x + m.B));
        break;
    }
    case TNavKind::Last: {
        const int32_t x = (wn - (m.A + m.B)) / 2;
        painter.fillRect(QRect(x + m.A, m.Y0, m.B, m.S), color);
        painter.drawPolygon(RightTriangle(m, x - 1));
        break;
    }
    case TNavKind::Rewind: {
        const int32_t x = (wn - m.S) / 2;
        painter.drawPolygon(LeftTriangle(m, x));
        painter.drawPolygon(LeftTriangle(m, x + m.A));
        break;
    }
    case TNavKind::FastForward: {
        const int32_t x = (wn - m.S) / 2;
        painter.drawPolygon(RightTriangle(m, x));
        painter.drawPolygon(RightTriangle(m, x + m.A));
        break;
    }
    case TNavKind::Previous:
        painter.drawPolygon(LeftTriangle(m, (wn - m.A) / 2));
        break;
    case TNavKind::Next:
        painter.drawPolygon(RightTriangle(m, (wn - m.A) / 2));
        break;
    case TNavKind::Play:
        painter.setPen(QPen(color, 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(RightTriangle(m, (wn - m.A) / 2));
        break;
    case TNavKind::Pause: {
        painter.setPen(QPen(color, 0));
        painter.setBrush(Qt::NoBrush);
        const int32_t x1 = (wn - (m.E + m.A)) / 2;
        const int32_t x2 = (wn - (m.A + m.B)) / 2 + m.A + m.B;
        OutlineRect(painter, x1, m.Y0, x1 + m.E, m.Y0 + m.S);
        OutlineRect(painter, x2 - m.E, m.Y0, x2, m.Y0 + m.S);
        break;
    }
    default:
        break;
    }
}

void DrawThumbnail(QPainter& painter, const model::TShowState& state, const TPlate& plate,
                   int32_t index, int32_t wn, int32_t hn, const TDecodedPicture* given,
                   std::vector<TBuildWarning>* warnings) {
    const model::TSlideImage& slide = *state.Slides[size_t(index)];
    TPicture loaded;
    TThumbnailPicture reduced;
    // The picture comes from the caller, else from a reduced decode where the format allows one,
    // else from a full load. A failed or empty full load leaves only the plate.
    if (!given) {
        // As the build makes the thumbnail: from a reduced decode where it can.
        const std::string path = state.ResolvePath(slide.ImageFile);
        if (ThumbnailsReadReduced(PictureFormatOf(path))) {
            reduced = LoadReducedThumbnail(path, {slide.ImageStyle, wn, hn});
            if (warnings && !reduced.Error.empty())
                warnings->push_back({path, reduced.Error});
        } else if (!LoadPicture(loaded, slide.ImageFile, state.ProjectFileName, warnings) ||
                   loaded.Empty()) {
            return;
        }
    }
    const QImage& image = given                    ? given->Image
                          : reduced.Image.isNull() ? loaded.Image
                                                   : reduced.Image;
    if (image.isNull())
        return;
    // The original size is used for the styled fit, so a reduced decode comes out at the same size
    // as a full one.
    const TPictureSize original =
        given ? given->OriginalSize
        : !reduced.Image.isNull()
            ? TPictureSize{reduced.OriginalSize.width(), reduced.OriginalSize.height()}
            : TPictureSize{image.width(), image.height()};
    const TPictureSize size = StyledPictureSize(slide.ImageStyle, original, wn, hn);
    if (size.Width > 0 && size.Height > 0) {
        const QImage scaled = size == TPictureSize{image.width(), image.height()}
                                  ? image
                                  : image.scaled(size.Width, size.Height, Qt::IgnoreAspectRatio,
                                                 Qt::SmoothTransformation);
        // The picture is centred and may stand over the plate's edge. DrawNavPng's alpha later
        // hides anything outside the plate.
        painter.drawImage(QPoint((wn - size.Width) / 2, (hn - size.Height) / 2), scaled);
    }
    // The border is painted again over the picture, so the picture never covers it.
    if (plate.HasBorder)
        painter.fillPath(BorderRing(plate), ToQColor(state.SlideShow.NavBorderColor));
}

// The number shown is index + 1, so slide 0 shows "1". The digits are ASCII, so copying them char
// by char gives the right code points.
void DrawNumber(QPainter& painter, const model::TFontValue& font, int32_t index, int32_t wn,
                int32_t hn) {
    const flash::TFontRequest request{font.Name, (font.Style & model::FontStyleBold) != 0,
                                      (font.Style & model::FontStyleItalic) != 0};
    const int32_t pixelHeight = flash::TFontService::PixelHeightForPoints(font.Size);
    const std::string digits = std::to_string(int64_t(index) + 1);
    const std::u32string text(digits.begin(), digits.end());
    flash::TFontService& service = flash::TFontService::Shared();
    const flash::TTextExtent extent = service.TextExtent(request, pixelHeight, text);
    const flash::TTextPicture picture =
        service.DrawARGB(request, pixelHeight, text, swf::ColorToSWFRGBA(font.Color, ByteMax));
    if (picture.Width <= 0 || picture.Height <= 0)
        return;
    // The QImage wraps the picture's bytes without copying them. It is drawn while picture still
    // lives.
    const QImage image(picture.Bytes.data(), picture.Width, picture.Height, picture.Stride,
                       QImage::Format_ARGB32);
    // The number is centred by its text extent, not by the drawn picture's size.
    painter.drawImage(QPoint((wn - extent.Width) / 2, (hn - extent.Height) / 2), image);
}

} // namespace

// Styles without slide items give no kind.
std::optional<TNavKind> NavSlideImageKind(TNavigatorStyle style) {
    switch (style) {
    case TNavigatorStyle::ThumbnailsOnly:
    case TNavigatorStyle::ButtonsAndThumbnails:
        return TNavKind::Thumbnail;
    case TNavigatorStyle::NumbersOnly:
    case TNavigatorStyle::ButtonsAndNumbers:
        return TNavKind::Number;
    case TNavigatorStyle::ThumbnailsAndNumbers:
    case TNavigatorStyle::All:
        return TNavKind::ThumbnailAndNumber;
    default:
        return std::nullopt;
    }
}

// With one slide, cur 0 disables the buttons on both sides, and only Play and Pause stay enabled.
bool NavButtonEnabled(TNavKind kind, int32_t cur, int32_t slideCount) {
    switch (kind) {
    case TNavKind::First:
    case TNavKind::Rewind:
    case TNavKind::Previous:
        return cur != 0;
    case TNavKind::Last:
    case TNavKind::FastForward:
    case TNavKind::Next:
        return cur != slideCount - 1;
    case TNavKind::Play:
    case TNavKind::Pause:
        return true;
    default:
        assert(false && "not a navigator button");
        return false;
    }
}

std::vector<TNavItem> NavigatorItems(const model::TSlideShow& show, int32_t slideCount,
                                     int32_t cur) {
    const bool buttons = ShowsButtons(show.NavigatorStyle);
    const bool slideItems = ShowsSlideItems(show.NavigatorStyle);
    const int32_t thumbnails = SlideItemCount(show, slideCount);
    const TButtonSides sides = buttons ? ButtonSides(show.NavigatorButtons) : TButtonSides{};

    std::vector<TNavItem> items;
    auto addButton = [&](TNavKind kind) {
        items.push_back({kind, ButtonTarget(kind, cur, slideCount, thumbnails),
                         NavButtonEnabled(kind, cur, slideCount)});
    };
    std::for_each(sides.Left.begin(), sides.Left.end(), addButton);
    if (slideItems) {
        // The window of slide items is centred on cur and pushed back inside the slides. For
        // example, with 10 slides, 5 items and cur 8, first is 6, then min(6, 5) gives items 5 to
        // 9. With cur 1, first becomes 0.
        int32_t first = cur - thumbnails / 2;
        first = std::max(std::min(first, slideCount - thumbnails), 0);
        for (int32_t slide = first; slide < first + thumbnails; ++slide)
            items.push_back({TNavKind::Thumbnail, slide, slide != cur});
    }
    std::for_each(sides.Right.begin(), sides.Right.end(), addButton);
    return items;
}

namespace {

// Where a navigator's items stand for one alignment: in a column (Vertical)
// or a row, on the near (left, top) or far side of the stage across it, and
// at the start, the centre or the end along it.
enum class TNavAlong { Start, Center, End };
// One entry of NavPlacements: whether the items stand in a column, whether they lie on the far
// side of the stage, and where along their line they start.
struct TNavPlacement {
    bool Vertical;
    bool FarSide;
    TNavAlong Along;
};

// In TNavigatorAlign's order.
constexpr std::array<TNavPlacement, 12> NavPlacements = {{
    {true, false, TNavAlong::Start},   // LeftTop
    {true, false, TNavAlong::Center},  // LeftCenter
    {true, false, TNavAlong::End},     // LeftBottom
    {false, false, TNavAlong::Start},  // TopLeft
    {false, false, TNavAlong::Center}, // TopCenter
    {false, false, TNavAlong::End},    // TopRight
    {true, true, TNavAlong::Start},    // RightTop
    {true, true, TNavAlong::Center},   // RightCenter
    {true, true, TNavAlong::End},      // RightBottom
    {false, true, TNavAlong::Start},   // BottomLeft
    {false, true, TNavAlong::Center},  // BottomCenter
    {false, true, TNavAlong::End},     // BottomRight
}};
static_assert(NavPlacements.size() == size_t(TNavigatorAlign::BottomRight) + 1,
              "one placement for each alignment");

// One axis of the stage: an item's size on it, the margin and the stage's size.
struct TNavAxis {
    int64_t Item;
    int64_t Margin;
    int64_t Stage;
};

} // namespace

swf::TWinRect NavItemRect(const model::TSlideShow& show, int32_t n, int32_t p) {
    const size_t align = size_t(show.NavigatorAlign);
    // A value no alignment has (a damaged project) puts the items at the origin.
    if (align >= NavPlacements.size())
        return {0, 0, Saturated(show.NavWidth), Saturated(show.NavHeight)};
    const TNavPlacement placement = NavPlacements[align];
    const TNavAxis horizontal{show.NavWidth, show.NavHorizSpace, show.MovieWidth};
    const TNavAxis vertical{show.NavHeight, show.NavVertSpace, show.MovieHeight};
    const TNavAxis& along = placement.Vertical ? vertical : horizontal;
    const TNavAxis& across = placement.Vertical ? horizontal : vertical;
    const int64_t space = show.NavSpace;

    // This is the length of the whole run. For example, 3 items of 40 with spacing 5 give 130, and
    // item p starts p * 45 into it.
    const int64_t length = Saturated((int64_t(n) - 1) * space + int64_t(n) * along.Item);
    const int64_t offset = int64_t(p) * (space + along.Item);
    int64_t position = 0;
    switch (placement.Along) {
    case TNavAlong::Start:
        position = along.Margin + offset;
        break;
    case TNavAlong::Center:
        // For example, on a 640 stage the 130-long run starts at 255, and item 1 stands at 300.
        position = (along.Stage - length) / 2 + offset;
        break;
    case TNavAlong::End:
        position = along.Stage - length - along.Margin + offset;
        break;
    }
    // On the far side the items are inset by their own size plus the margin from the stage's end.
    const int64_t side =
        placement.FarSide ? across.Stage - across.Item - across.Margin : across.Margin;
    const int64_t x = placement.Vertical ? side : position;
    const int64_t y = placement.Vertical ? position : side;
    // The rectangle always has the navigator's width and height, whichever axis the items run
    // along.
    return {Saturated(x), Saturated(y), Saturated(x + show.NavWidth),
            Saturated(y + show.NavHeight)};
}

QImage DrawNavPng(const model::TShowState& state, int32_t index, TNavKind kind,
                  std::vector<TBuildWarning>* warnings, const TDecodedPicture* picture) {
    const model::TSlideShow& show = state.SlideShow;
    const int32_t wn = show.NavWidth;
    const int32_t hn = show.NavHeight;
    if (wn <= 0 || hn <= 0)
        return {};
    // Oversized navigator settings are refused as a limit error instead of allocating the picture.
    if (wn > MaxNavSide || hn > MaxNavSide)
        throw swf::ESWFError("Navigator picture: " + std::to_string(wn) + " x " +
                                 std::to_string(hn) + " pixels is too large",
                             swf::TErrorKind::Limit);

    const TPlate plate = PlateOf(show, wn, hn);
    // The first pass paints the plate white on black, so the canvas becomes a mask of the plate.
    // QPainter does not antialias paths by default, so every mask pixel is either on or off.
    QImage canvas(wn, hn, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        painter.fillPath(plate.Outer, Qt::white);
    }
    // The plate's area is the alpha; whatever the colour pass draws keeps it.
    std::vector<uint8_t> alpha(size_t(wn) * size_t(hn));
    for (int32_t y = 0; y < hn; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
        for (int32_t x = 0; x < wn; ++x)
            alpha[size_t(y) * size_t(wn) + size_t(x)] = qBlue(line[x]) != 0 ? ByteMax : 0;
    }

    {
        QPainter painter(&canvas);
        DrawPlate(painter, plate, ToQColor(show.NavBackColor), ToQColor(show.NavBorderColor));
        // An index outside the slides draws no thumbnail, but a number is still drawn for it.
        const bool slideIndex = index >= 0 && size_t(index) < state.Slides.size();
        if (IsNavButton(kind))
            DrawGlyph(painter, kind, wn, hn, ToQColor(show.NavFont.Color));
        if (ShowsThumbnail(kind) && slideIndex)
            DrawThumbnail(painter, state, plate, index, wn, hn, picture, warnings);
        if (kind == TNavKind::Number || kind == TNavKind::ThumbnailAndNumber)
            DrawNumber(painter, show.NavFont, index, wn, hn);
    }

    // The mask's alpha replaces whatever alpha the colours carry, so everything painted outside
    // the plate becomes fully transparent.
    QImage png = canvas.convertToFormat(QImage::Format_ARGB32);
    for (int32_t y = 0; y < hn; ++y) {
        auto* line = reinterpret_cast<QRgb*>(png.scanLine(y));
        for (int32_t x = 0; x < wn; ++x)
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]),
                            alpha[size_t(y) * size_t(wn) + size_t(x)]);
    }
    return png;
}

// The image is first made straight ARGB32, so the additions act on unpremultiplied values. For
// example, 230 + 64 clamps to 255 and 20 - 32 clamps to 0.
void AdjustPng(QImage& png, int32_t dR, int32_t dG, int32_t dB, int32_t dA) {
    if (png.isNull())
        return;
    if (png.format() != QImage::Format_ARGB32)
        png = png.convertToFormat(QImage::Format_ARGB32);
    auto add = [](int32_t value, int32_t delta) {
        return int32_t(std::clamp<int64_t>(int64_t(value) + delta, 0, ByteMax));
    };
    for (int32_t y = 0; y < png.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(png.scanLine(y));
        for (int32_t x = 0; x < png.width(); ++x)
            line[x] = qRgba(add(qRed(line[x]), dR), add(qGreen(line[x]), dG),
                            add(qBlue(line[x]), dB), add(qAlpha(line[x]), dA));
    }
}

bool ShowsThumbnail(TNavKind kind) {
    return kind == TNavKind::Thumbnail || kind == TNavKind::ThumbnailAndNumber;
}

void RenderNavImage(flash::TFlashImage& image, const model::TShowState& state, int32_t index,
                    TNavKind kind, std::vector<TBuildWarning>* warnings,
                    const TDecodedPicture* picture) {
    // A navigator with a non-positive side gives a null picture, and the image is then left
    // untouched.
    const QImage png = DrawNavPng(state, index, kind, warnings, picture);
    if (!png.isNull())
        GraphicToFlashImage(png, image);
}

void AddNavItem(flash::TFlashMovie& movie, const TNavBuild& build, int32_t n, int32_t p,
                TNavKind kind, int32_t target, int32_t cur) {
    assert(p >= 0 && p <= MaxNavPosition && "navigator item beyond the last depth");
    const model::TSlideShow& show = build.Show;
    const int32_t slideCount = int32_t(build.Slides.size());
    const bool button = IsNavButton(kind);
    const bool validTarget = target >= 0 && target < slideCount;

    // A button takes its kind's shared bitmap, and a slide item takes its target slide's bitmap.
    // Without one, the rectangle gets no bitmap fill.
    flash::TFlashShape& shape = movie.AddRectangle(NavItemRect(show, n, p));
    const flash::TFlashImage* fill = nullptr;
    if (button)
        fill = build.NavButtonImages[size_t(kind)];
    else if (validTarget)
        fill = build.Slides[size_t(target)].NavFlashImage;
    if (fill)
        shape.SetBitmapFill(*fill, flash::TBitmapFillMode::Clipped, 1, 1);

    const auto depth = uint16_t(NavFirstDepth + p);
    const bool clickable = button ? NavButtonEnabled(kind, cur, slideCount) : target != cur;
    // An item that cannot be clicked is placed as a plain shape. A disabled button is dimmed, and
    // the current slide's item is made opaque and brighter, like the preview's highlight.
    if (!clickable) {
        swf::TSWFColorTransform& transform = movie.PlaceObject(shape, depth).ColorTransform();
        if (button) {
            transform.SetAddA(DisabledAlphaAdd);
            return;
        }
        transform.SetAddA(OpaqueAdd);
        transform.SetAddR(HighlightColorAdd);
        transform.SetAddG(HighlightColorAdd);
        transform.SetAddB(HighlightColorAdd);
        return;
    }

    flash::TFlashButton& item = movie.AddButton(false, true);
    // The Up and HitTest record has no colour transform, so the normal state shows the bitmap as
    // drawn.
    item.AddRecord(shape, UpAndHitStates, ButtonRecordDepth);
    auto stateRecord = [&](uint8_t states, int32_t colorAdd) {
        swf::TSWFColorTransform& transform =
            item.AddRecord(shape, states, ButtonRecordDepth).ColorTransform();
        transform.SetAddA(OpaqueAdd);
        transform.SetAddR(colorAdd);
        transform.SetAddG(colorAdd);
        transform.SetAddB(colorAdd);
    };
    stateRecord(swf::ButtonState::Over, OverColorAdd);
    stateRecord(swf::ButtonState::Down, DownColorAdd);

    flash::TFlashActionScript& script = item.ReleaseActions();
    if (kind == TNavKind::Play) {
        script.Play();
    } else if (kind == TNavKind::Pause) {
        script.Stop();
    } else {
        // A frame number beyond 16 bits cannot be pushed; the jump is left out.
        const int32_t frame = validTarget ? build.Slides[size_t(target)].SlideFrameNumber : 0;
        if (frame >= 0 && frame <= std::numeric_limits<uint16_t>::max()) {
            // With AutoPlay the movie keeps playing from the slide's frame, and otherwise it stops
            // there.
            if (show.AutoPlay)
                script.GotoAndPlay(uint16_t(frame));
            else
                script.GotoAndStop(uint16_t(frame));
        }
    }
    // The button is placed with the navigator's translucency, the same alpha change the preview
    // applies.
    movie.PlaceObject(item, depth)
        .ColorTransform()
        .SetAddA(PercentToAlpha(show.NavAlpha) - OpaqueAdd);
}

void PlaceNavigator(flash::TFlashMovie& movie, const TNavBuild& build, int32_t cur) {
    const std::vector<TNavItem> items =
        NavigatorItems(build.Show, int32_t(build.Slides.size()), cur);
    const auto n = int32_t(items.size());
    // Items beyond MaxNavPosition are left out so every depth fits 16 bits. n still counts every
    // item, so the layout does not change.
    for (int32_t p = 0; p < n && p <= MaxNavPosition; ++p)
        AddNavItem(movie, build, n, p, items[size_t(p)].Kind, items[size_t(p)].Target, cur);
}

} // namespace generator
