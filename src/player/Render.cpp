/*
 * Draws movie frames with QPainter and finds the button under a point, all under per-frame work
 * limits. DisplayListAt rebuilds a frame's display list from the nearest earlier snapshot.
 * PaintDisplayList walks the list's objects in order: it turns clip layers into united clip areas
 * that last up to their clip depth, and draws every other object through TPainterContext, which
 * goes down into shapes, text, bitmaps and button records. One TWork is shared by every step of a
 * frame; once any step would pass a limit, that step and all later ones are refused, so the frame
 * stops where it stood. ButtonAt uses CollectAreas with the hit-test bit and walks the objects
 * from the back.
 */
#include "player/Render.h"

#include "player/DisplayList.h"
#include "player/MovieData.h"
#include "swf/SWFButtons.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <algorithm>
#include <string>
#include <vector>

namespace player {

namespace {

// Buttons may hold buttons; a movie that nests them in a loop stops here.
constexpr int MaxNesting = 8;
// Gradients are defined on a square of this half-size in twips.
constexpr double GradientHalfSize = 16384.0;

// The values of a fill's spread mode as TFillStyle::SpreadMode stores them; SpreadOf casts the raw
// int to this.
enum class TSpreadMode { Pad = 0, Reflect = 1, Repeat = 2 };

// Maps a button state to the swf::ButtonState bit that button records carry in States, so records
// are chosen by AND-ing with it.
uint8_t StateBit(TButtonState state) {
    switch (state) {
    case TButtonState::Up:
        return swf::ButtonState::Up;
    case TButtonState::Over:
        return swf::ButtonState::Over;
    case TButtonState::Down:
        return swf::ButtonState::Down;
    }
    // Reached only for a value outside the enum; without asserts it falls back to Up.
    assert(false && "unknown button state");
    return swf::ButtonState::Up;
}

// Any mode other than 1 or 2, out-of-range values included, pads: the end colours go on past the
// gradient square.
QGradient::Spread SpreadOf(int mode) {
    switch (TSpreadMode(mode)) {
    case TSpreadMode::Reflect:
        return QGradient::ReflectSpread;
    case TSpreadMode::Repeat:
        return QGradient::RepeatSpread;
    default:
        return QGradient::PadSpread;
    }
}

// The work a frame has done so far against its limits. The first step that
// does not fit ends the frame's work, so the frame shows what came before.
class TWork {
public:
    // bounds: the device area drawn into; pixels outside it cost nothing.
    TWork(const TDrawLimits& limits, const QRectF& bounds)
        : Limits(limits), Bounds(bounds),
          MaxPixels(double(limits.MaxCoverage) * bounds.width() * bounds.height()) {}

    // True once any step has been refused; it stays true, so callers stop walking.
    bool Cut() const { return Over; }

    // Each call takes on its work when it fits and tells whether it did.
    bool Visit() { return Take(Objects, 1, Limits.MaxObjects); }
    // Every path costs at least one edge, so an empty path still counts against MaxEdges.
    bool Edges(int64_t count) {
        return Take(EdgeCount, std::max<int64_t>(count, 1), Limits.MaxEdges);
    }
    // A path filled through toDevice, its outline widened by reach (path units).
    bool Fill(const QPainterPath& path, const QTransform& toDevice, double reach = 0) {
        // The cost is estimated from the control-point box, widened by reach and mapped to device
        // space; for curves this box can be larger than what is painted.
        const QRectF local = path.controlPointRect().adjusted(-reach, -reach, reach, reach);
        return Edges(path.elementCount()) && Cover(toDevice.mapRect(local));
    }
    bool Cover(const QRectF& deviceRect) {
        // Only the part inside Bounds counts, and a rectangle wholly outside costs nothing. With
        // MaxCoverage 32 and a 550×400 target, MaxPixels is 7,040,000, the target filled 32 times
        // over.
        const QRectF shown = deviceRect.intersected(Bounds);
        const double count = shown.width() * shown.height();
        // Coverage is a double, so it does not go through Take, but it sets the same sticky Over
        // flag.
        if (Over || PixelCount + count > MaxPixels) {
            Over = true;
            return false;
        }
        PixelCount += count;
        return true;
    }
    bool Transform(int64_t pixels) {
        return Take(TransformedPixels, pixels, Limits.MaxTransformedPixels);
    }

private:
    // Refuses without charging when Over is already set or the step would pass max; a refusal also
    // makes every later step refused.
    bool Take(int64_t& used, int64_t count, int64_t max) {
        if (Over || used + count > max) {
            Over = true;
            return false;
        }
        used += count;
        return true;
    }

    // Held by reference: the TDrawLimits passed in must outlive this TWork.
    const TDrawLimits& Limits;
    QRectF Bounds;
    double MaxPixels;
    int64_t Objects = 0;
    int64_t EdgeCount = 0;
    int64_t TransformedPixels = 0;
    double PixelCount = 0;
    bool Over = false;
};

// Draws the characters of one frame through one painter: Base maps stage twips to device pixels,
// and each draw is first charged to the shared TWork.
class TPainterContext {
public:
    TPainterContext(QPainter& painter, const TPlayerMovieData& data, const QTransform& base,
                    TWork& work)
        : P(painter), D(data), Base(base), W(work) {}

    // m: character twips to stage twips.
    void DrawCharacter(uint16_t id, const QTransform& m, const TColorTransform& cx,
                       uint8_t stateBit, int nesting) {
        // The visit is charged before the nesting check, so characters dropped for depth still
        // count toward MaxObjects.
        if (!W.Visit())
            return;
        // Nesting 0 to MaxNesting is drawn; a record reached at nesting 9 is dropped, which ends a
        // button that contains itself.
        if (nesting > MaxNesting)
            return;
        const std::shared_ptr<const TCharacter> character = D.Character(id);
        // An id with no character defined draws nothing.
        if (!character)
            return;
        std::visit(
            [&](const auto& def) {
                using T = std::decay_t<decltype(def)>;
                if constexpr (std::is_same_v<T, TShapeDef>)
                    DrawShape(def, m, cx);
                else if constexpr (std::is_same_v<T, TTextDef>)
                    DrawText(def, m, cx);
                else if constexpr (std::is_same_v<T, TBitmapDef>)
                    DrawBitmap(def, id, m, cx);
                else if constexpr (std::is_same_v<T, TButtonDef>) {
                    // Records are drawn in stored order. r.Matrix is applied before m (Qt composes
                    // left to right), and the record's colour transform is combined with the
                    // inherited one. Nested characters get the Up bit, so only the outer button's
                    // state chooses records, and the walk stops once the work is cut.
                    for (const TButtonRecordDef& r : def.Records)
                        if ((r.States & stateBit) && !W.Cut())
                            DrawCharacter(r.CharacterId, r.Matrix * m, cx.After(r.ColorTransform),
                                          swf::ButtonState::Up, nesting + 1);
                }
            },
            *character);
    }

private:
    // Each layer draws all its fills, then all its lines, so its lines lie over its fills and a
    // later layer lies over both. The first refused fill or line ends the whole shape.
    void DrawShape(const TShapeDef& shape, const QTransform& m, const TColorTransform& cx) {
        // Character twips go through m to stage twips, then through Base to device pixels.
        const QTransform toDevice = m * Base;
        P.setTransform(toDevice);
        for (const TShapeLayer& layer : shape.Layers) {
            for (const auto& [fill, path] : layer.Fills) {
                if (!W.Fill(path, toDevice))
                    return;
                Fill(fill, path, cx);
            }
            for (const auto& [line, path] : layer.Lines) {
                // A stroke reaches half its width past the path, so the coverage box is widened by
                // that much; a negative width counts as zero.
                if (!W.Fill(path, toDevice, std::max(line.Width, 0.0) / 2))
                    return;
                QPen pen(cx.Apply(line.Color));
                pen.setCapStyle(Qt::RoundCap);
                pen.setJoinStyle(Qt::RoundJoin);
                // A width of zero or less is drawn as a one-pixel cosmetic line, which keeps that
                // device width under any scaling.
                if (line.Width <= 0) {
                    pen.setCosmetic(true);
                    pen.setWidthF(1);
                } else {
                    pen.setWidthF(line.Width);
                }
                P.strokePath(path, pen);
            }
        }
    }

    void Fill(const TFillStyle& fill, const QPainterPath& path, const TColorTransform& cx) {
        switch (fill.Kind) {
        case TFillStyle::TKind::Solid:
            P.fillPath(path, cx.Apply(fill.Color));
            return;
        case TFillStyle::TKind::LinearGradient:
        case TFillStyle::TKind::RadialGradient: {
            // A gradient with no stops draws nothing.
            if (fill.Stops.isEmpty())
                return;
            std::unique_ptr<QGradient> g;
            // Both kinds are built on the square from −16384 to 16384 twips and placed by
            // fill.Matrix through the brush transform; a focal point of 0.5 puts the focus at x =
            // 8192.
            if (fill.Kind == TFillStyle::TKind::LinearGradient)
                g = std::make_unique<QLinearGradient>(-GradientHalfSize, 0, GradientHalfSize, 0);
            else
                g = std::make_unique<QRadialGradient>(
                    QPointF(0, 0), GradientHalfSize,
                    QPointF(fill.FocalPoint * GradientHalfSize, 0));
            // The stops are copied so the colour transform is applied to each stop colour without
            // touching the shared definition.
            QGradientStops stops = fill.Stops;
            for (auto& stop : stops)
                stop.second = cx.Apply(stop.second);
            g->setStops(stops);
            g->setSpread(SpreadOf(fill.SpreadMode));
            QBrush brush(*g);
            brush.setTransform(fill.Matrix);
            P.fillPath(path, brush);
            return;
        }
        case TFillStyle::TKind::Bitmap:
            FillBitmap(fill, path, cx);
            return;
        }
    }

    // The padded bitmap with the colour transform applied: by opacity where
    // only alpha is scaled, else on its pixels, which costs as much as
    // filling them (null when that is over the limits).
    QImage Colored(uint16_t id, const TBitmapDef& bitmap, const TColorTransform& cx,
                   double& opacity) {
        // opacity is an out-parameter, reset here so every return leaves it set.
        opacity = 1;
        if (cx.IsIdentity())
            return bitmap.Padded;
        if (cx.IsAlphaOnly()) {
            // When only alpha is scaled, the painter's opacity does the work and the pixels stay
            // as they are; a MultA of 1.5 clamps to 1.
            opacity = std::clamp(cx.MultA, 0.0, 1.0);
            return bitmap.Padded;
        }
        // The charge is the padded image's width × height, so a 104×54 image costs 5,616 pixels;
        // once it is refused the bitmap is skipped.
        if (!W.Transform(int64_t(bitmap.Padded.width()) * bitmap.Padded.height()))
            return {};
        // A null padded image is returned as it is after the charge, and callers then draw
        // nothing.
        return bitmap.Padded.isNull() ? bitmap.Padded : D.TransformedBitmap(id, bitmap.Padded, cx);
    }

    void FillBitmap(const TFillStyle& fill, QPainterPath path, const TColorTransform& cx) {
        // The lookup is given DrawnReduction of the fill's whole mapping to device pixels;
        // P.transform() here is the toDevice that DrawShape set.
        const std::shared_ptr<const TBitmapDef> bitmap =
            D.Find<TBitmapDef>(fill.BitmapId, DrawnReduction(fill.Matrix * P.transform()));
        if (!bitmap || bitmap->Size.isEmpty())
            return;
        double opacity = 1;
        const QImage padded = Colored(fill.BitmapId, *bitmap, cx, opacity);
        if (padded.isNull())
            return;
        QBrush brush;
        // A repeating fill tiles the image without its padding, placed by PixelScale and then
        // fill.Matrix.
        if (fill.Repeat) {
            brush = QBrush(UnpaddedView(padded));
            brush.setTransform(bitmap->PixelScale * fill.Matrix);
        } else {
            // A clipped fill shows the bitmap once, its edge pixels going on
            // outward: the padded image holds them. Its outermost pixels stay
            // outside the path, as a smooth brush blends them with the
            // opposite side's.
            constexpr int Reach = BitmapClampMargin - 1;
            // The area the image may show is the bitmap's rectangle grown by Reach pixels on each
            // side and mapped by fill.Matrix; with a margin of M, one padding pixel on each side
            // stays outside.
            const QRectF shown =
                QRectF(QPointF(0, 0), bitmap->Size).adjusted(-Reach, -Reach, Reach, Reach);
            QPainterPath area;
            area.addPolygon(fill.Matrix.map(QPolygonF(shown)));
            area.closeSubpath();
            // When the area already holds the path's bounding box, the path is used as it is.
            if (!area.contains(path.boundingRect()))
                path = path.intersected(area);
            brush = QBrush(padded);
            // Shifting by −BitmapClampMargin puts the padded image's pixel (M, M) at the bitmap's
            // origin, so unpadded pixels line up as in the repeating case.
            brush.setTransform(QTransform::fromTranslate(-BitmapClampMargin, -BitmapClampMargin) *
                               bitmap->PixelScale * fill.Matrix);
        }
        // save and restore keep the opacity and the smoothing hint, which follows the fill's own
        // flag, from reaching later fills.
        P.save();
        P.setOpacity(opacity);
        P.setRenderHint(QPainter::SmoothPixmapTransform, fill.Smooth);
        P.fillPath(path, brush);
        P.restore();
    }

    void DrawText(const TTextDef& text, const QTransform& m, const TColorTransform& cx) {
        // Each glyph is mapped by its scale and origin into text space, then through the text's
        // matrix, m and Base. A glyph whose font is missing, or whose index is past the font's
        // glyphs, is skipped.
        QTransform textToDevice = text.Matrix * m * Base;
        for (const TTextGlyph& g : text.Glyphs) {
            const std::shared_ptr<const TFontDef> font = D.Find<TFontDef>(g.FontId);
            if (!font || g.GlyphIndex >= font->Glyphs.size())
                continue;
            QTransform glyph(g.Scale, 0, 0, g.Scale, g.Origin.x(), g.Origin.y());
            // A refused glyph ends the text; the glyphs before it stay drawn.
            if (!W.Fill(font->Glyphs[g.GlyphIndex], glyph * textToDevice))
                return;
            P.setTransform(glyph * textToDevice);
            P.fillPath(font->Glyphs[g.GlyphIndex], cx.Apply(g.Color));
        }
    }

    // A bitmap placed as a character: one pixel to the twips of a pixel.
    void DrawBitmap(const TBitmapDef& bitmap, uint16_t id, const QTransform& m,
                    const TColorTransform& cx) {
        if (bitmap.Size.isEmpty())
            return;
        // One bitmap pixel becomes TwipsPerPixel twips, and m and Base then take it to device
        // pixels; coverage is charged on the unpadded size.
        const QTransform toDevice =
            QTransform::fromScale(swf::TwipsPerPixel, swf::TwipsPerPixel) * m * Base;
        if (!W.Cover(toDevice.mapRect(QRectF(QPointF(0, 0), bitmap.Size))))
            return;
        double opacity = 1;
        const QImage padded = Colored(id, bitmap, cx, opacity);
        if (padded.isNull())
            return;
        P.save();
        P.setOpacity(opacity);
        P.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // PixelScale is applied first, then the pixel-to-device mapping.
        P.setTransform(bitmap.PixelScale * toDevice);
        P.drawImage(QPointF(0, 0), UnpaddedView(padded));
        P.restore();
    }

    QPainter& P;
    const TPlayerMovieData& D;
    QTransform Base;
    TWork& W;
};

// The filled areas of a character in stage twips: what clips and what is hit.
void CollectAreas(const TPlayerMovieData& data, uint16_t id, const QTransform& m, uint8_t stateBit,
                  std::vector<QPainterPath>& out, int nesting, TWork& work) {
    // Charged like DrawCharacter: one visit per character, before the nesting check.
    if (!work.Visit())
        return;
    if (nesting > MaxNesting)
        return;
    const std::shared_ptr<const TCharacter> character = data.Character(id);
    if (!character)
        return;
    // Mapping a path costs as much as filling its edges.
    auto add = [&](const QPainterPath& path, const QTransform& t) {
        // An area whose edges do not fit is left out, and the sticky cut then stops the rest.
        if (work.Edges(path.elementCount()))
            out.push_back(t.map(path));
    };
    std::visit(
        [&](const auto& def) {
            using T = std::decay_t<decltype(def)>;
            if constexpr (std::is_same_v<T, TShapeDef>) {
                // Only fills make areas; line strokes are not included.
                for (const TShapeLayer& layer : def.Layers)
                    for (const auto& fill : layer.Fills)
                        add(fill.second, m);
            } else if constexpr (std::is_same_v<T, TTextDef>) {
                for (const TTextGlyph& g : def.Glyphs) {
                    const std::shared_ptr<const TFontDef> font = data.Find<TFontDef>(g.FontId);
                    if (!font || g.GlyphIndex >= font->Glyphs.size())
                        continue;
                    QTransform glyph(g.Scale, 0, 0, g.Scale, g.Origin.x(), g.Origin.y());
                    add(font->Glyphs[g.GlyphIndex], glyph * def.Matrix * m);
                }
            } else if constexpr (std::is_same_v<T, TBitmapDef>) {
                // A bitmap character's area is its whole pixel rectangle scaled to twips; no edges
                // are charged for it.
                QPainterPath rect;
                rect.addRect(QRectF(QPointF(0, 0), def.Size));
                out.push_back(
                    (QTransform::fromScale(swf::TwipsPerPixel, swf::TwipsPerPixel) * m).map(rect));
            } else if constexpr (std::is_same_v<T, TButtonDef>) {
                // As in drawing, nested characters use their Up records and the walk stops once
                // the work is cut.
                for (const TButtonRecordDef& r : def.Records)
                    if ((r.States & stateBit) && !work.Cut())
                        CollectAreas(data, r.CharacterId, r.Matrix * m, swf::ButtonState::Up, out,
                                     nesting + 1, work);
            }
        },
        *character);
}

// Each union walks the edges united so far again.
QPainterPath UnitedArea(const std::vector<QPainterPath>& areas, TWork& work) {
    // The winding rule makes overlapping areas fill as one.
    QPainterPath united;
    united.setFillRule(Qt::WindingFill);
    for (const QPainterPath& a : areas) {
        // Each step charges the elements united so far plus the new area, so three areas of 10
        // elements each cost about 10, 20 and 30. When a charge is refused, the union stops and
        // returns what was merged so far.
        if (!work.Edges(united.elementCount() + a.elementCount()))
            break;
        // The first area is taken as it is, which spares a union with an empty path.
        united = united.isEmpty() ? a : united.united(a);
    }
    return united;
}

} // namespace

TDisplayList DisplayListAt(const TPlayerMovie& movie, int frame) {
    const TPlayerMovieData& data = movie.Data();
    // Frames past either end are clamped: −3 becomes 0, and frame 500 of a 100-frame movie becomes
    // 99.
    frame = std::clamp(frame, 0, movie.FrameCount() - 1);
    assert(!data.Snapshots.empty() && data.Snapshots.front().Frame == 0 &&
           "the loader takes a snapshot of the first frame");
    // The last snapshot at or before the frame.
    const auto after =
        std::upper_bound(data.Snapshots.begin(), data.Snapshots.end(), frame,
                         [](int f, const TPlayerMovieData::TSnapshot& s) { return f < s.Frame; });
    // With snapshots at frames 0, 100 and 200 and frame 150, upper_bound finds 200 and prev gives
    // 100; frames 101 to 150 are then applied to a copy of its list. The first-frame snapshot the
    // assert checks keeps prev valid.
    const TPlayerMovieData::TSnapshot& snapshot = *std::prev(after);
    TDisplayList list = snapshot.List;
    for (int f = snapshot.Frame + 1; f <= frame; ++f)
        ApplyFrame(data, f, list);
    return list;
}

// Returns the stage rectangle at the origin when size is empty or equals the stage size. Otherwise
// a 550×400 stage in 1100×1000 is scaled to 1100×800 and placed at (0, 100).
QRectF StageTarget(const TPlayerMovie& movie, QSize size) {
    QSizeF stage = movie.StageSize();
    if (size.isEmpty() || size == movie.StageSize())
        return QRectF(QPointF(0, 0), stage);
    QSizeF fitted = stage.scaled(size, Qt::KeepAspectRatio);
    return QRectF(
        QPointF((size.width() - fitted.width()) / 2, (size.height() - fitted.height()) / 2),
        fitted);
}

std::string DrawnInPartMessage(int frame) {
    return "Frame " + std::to_string(frame) +
           " needs more drawing work than the player gives one frame; it is drawn in part";
}

bool PaintDisplayList(QPainter& painter, const TPlayerMovie& movie, const TDisplayList& list,
                      const TButtonStates& buttons, const QRectF& target,
                      const TDrawLimits& limits) {
    const TPlayerMovieData& data = movie.Data();
    const QRectF& stage = data.StageRect;
    // An empty stage or target draws nothing and counts as complete.
    if (stage.isEmpty() || target.isEmpty())
        return true;
    // Base maps stage twips to target pixels: it moves the stage's top-left to the origin, scales,
    // then moves to the target's corner. A stage of 11000×8000 twips drawn onto 550×400 scales by
    // 0.05.
    QTransform base =
        QTransform::fromTranslate(-stage.x(), -stage.y()) *
        QTransform::fromScale(target.width() / stage.width(), target.height() / stage.height()) *
        QTransform::fromTranslate(target.x(), target.y());

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    // The clip keeps drawing inside the target, and the matching restore gives back the caller's
    // clip.
    painter.setClipRect(target, Qt::IntersectClip);
    painter.fillRect(target, data.Background);

    // A clip layer placed with ClipDepth clips each later object up to and including that depth.
    struct TClip {
        uint16_t LastDepth;
        QPainterPath Area; // stage twips
    };
    std::vector<TClip> clips;
    TWork work(limits, target);
    TPainterContext context(painter, data, base, work);
    for (const auto& [depth, placed] : list.Objects()) {
        if (work.Cut())
            break;
        // Clips whose last depth is below this object's depth have run out and are dropped.
        // Objects are visited in the list's order, which ButtonAt walks backwards to find the
        // topmost.
        std::erase_if(clips, [d = depth](const TClip& c) { return c.LastDepth < d; });
        // A clip layer is not drawn: its areas are united and kept as a clip for the depths after
        // it, paid from the same TWork.
        if (placed.ClipDepth != 0) {
            std::vector<QPainterPath> areas;
            CollectAreas(data, placed.CharacterId, placed.Matrix, swf::ButtonState::Up, areas, 0,
                         work);
            clips.push_back({placed.ClipDepth, UnitedArea(areas, work)});
            continue;
        }
        // Depths missing from buttons are Up; for characters other than buttons the bit is only
        // passed along.
        auto state = buttons.find(depth);
        TButtonState buttonState = state == buttons.end() ? TButtonState::Up : state->second;
        painter.save();
        // Each object starts from Base, with the clips applied in stage twips; the restore after
        // it drops both, so clips never pile up in the painter.
        painter.setTransform(base);
        // Every fill under a clip is cut by the clip's edges again.
        bool clipped = true;
        for (const TClip& c : clips) {
            // Each active clip's edges are charged again for every object under it; if one charge
            // is refused, the object is not drawn at all.
            clipped = work.Edges(c.Area.elementCount());
            if (!clipped)
                break;
            painter.setClipPath(c.Area, Qt::IntersectClip);
        }
        if (clipped)
            context.DrawCharacter(placed.CharacterId, placed.Matrix, placed.ColorTransform,
                                  StateBit(buttonState), 0);
        painter.restore();
    }
    painter.restore();
    // False when any step was refused; what fitted is already drawn.
    return !work.Cut();
}

QImage RenderDisplayList(const TPlayerMovie& movie, const TDisplayList& list,
                         const TButtonStates& buttons, QSize size, bool* complete,
                         const TDrawLimits& limits) {
    // An empty size means the stage size, which StageTarget maps one to one.
    if (size.isEmpty())
        size = movie.StageSize();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // The whole image, surround included, starts as the background colour; PaintDisplayList then
    // fills the target again.
    image.fill(movie.BackgroundColor());
    QPainter painter(&image);
    const bool whole =
        PaintDisplayList(painter, movie, list, buttons, StageTarget(movie, size), limits);
    // The painter is ended before the image is returned, which finishes the drawing into it.
    painter.end();
    // complete may be null.
    if (complete)
        *complete = whole;
    return image;
}

QImage RenderFrame(const TPlayerMovie& movie, int frame, const TButtonStates& buttons, QSize size,
                   bool* complete, const TDrawLimits& limits) {
    return RenderDisplayList(movie, DisplayListAt(movie, frame), buttons, size, complete, limits);
}

std::optional<uint16_t> ButtonAt(const TPlayerMovie& movie, const TDisplayList& list,
                                 QPointF stagePoint, const TDrawLimits& limits) {
    const TPlayerMovieData& data = movie.Data();
    // Stage pixels become stage twips, undoing Base's shift: point (10, 5) becomes
    // (10·TwipsPerPixel, 5·TwipsPerPixel) plus the stage's top-left.
    QPointF twips = stagePoint * swf::TwipsPerPixel + data.StageRect.topLeft();
    const auto& objects = list.Objects();
    // Nothing is drawn: only objects and edges count.
    TWork work(limits, QRectF());
    // Walking from the back means the first hit is the topmost button.
    for (auto it = objects.rbegin(); it != objects.rend() && !work.Cut(); ++it) {
        const TPlacedObject& placed = it->second;
        // Clip layers and characters other than buttons never take a hit.
        if (placed.ClipDepth != 0 || !data.IsButton(placed.CharacterId))
            continue;
        std::vector<QPainterPath> areas;
        // The HitTest bit selects the records of the button's hit area, and nested characters use
        // their Up records.
        CollectAreas(data, placed.CharacterId, placed.Matrix, swf::ButtonState::HitTest, areas, 0,
                     work);
        // Each area is tested with its own fill rule, and the first area that holds the point
        // returns the button's depth.
        for (const QPainterPath& area : areas)
            if (area.contains(twips))
                return it->first;
    }
    return std::nullopt;
}

} // namespace player
