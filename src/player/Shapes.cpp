/*
 * Turns shape records into Qt paths grouped in layers, and converts fill and line styles.
 * TShapeWalker follows the pen through the records, filing each edge under the fill styles on its
 * two sides and under its line style; a record with new styles closes the current group as a
 * layer. When a group closes, LinkContours links each fill's edges into closed contours and
 * LinePath joins each line's edges in record order. BuildShape runs the walker with the shape's
 * own styles, and BuildGlyph runs it with a single fill that every non-zero index selects.
 */
#include "player/Shapes.h"

#include <unordered_map>

namespace player {

namespace {

// Gradient ratios run from 0 to 255; dividing by this gives Qt stop positions from 0 to 1, so 128
// becomes about 0.502.
constexpr double GradientRatioMax = 255.0;
// Version 8 brought the non-smoothed bitmap fill types; players draw the
// bitmap fills of earlier movies unsmoothed, whatever their type says.
constexpr uint8_t SmoothedFillsVersion = 8;

// Red is the low byte and alpha the high one: 0x80FF0000 gives red 0, green 0, blue 255 and alpha
// 128.
QColor ColorOfRGBA(uint32_t rgba) {
    return QColor(int(rgba & 0xFF), int(rgba >> 8 & 0xFF), int(rgba >> 16 & 0xFF),
                  int(rgba >> 24 & 0xFF));
}

QColor ColorOf(const swf::TSWFRGBA& c) {
    return ColorOfRGBA(c.RGBA());
}

// Shape coordinates in twips, kept as running sums of the records' deltas.
struct TPoint {
    int64_t X = 0, Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Packs the low 32 bits of X and Y into one key: (1, −1) becomes 0x00000001FFFFFFFF.
uint64_t PointKey(TPoint p) {
    return uint64_t(uint32_t(int32_t(p.X))) << 32 | uint32_t(int32_t(p.Y));
}

struct TEdge {
    TPoint From, Control, To;
    bool Curved = false;

    // Swapping the ends and keeping the control point traces the same quadratic backwards; a
    // straight edge keeps its unused control point.
    TEdge Reversed() const { return {To, Control, From, Curved}; }
};

void AddEdgeTo(QPainterPath& path, const TEdge& e) {
    if (e.Curved)
        path.quadTo(QPointF(e.Control.X, e.Control.Y), QPointF(e.To.X, e.To.Y));
    else
        path.lineTo(QPointF(e.To.X, e.To.Y));
}

// Links edges that all keep the fill on one side into closed contours: each
// contour follows the edge that starts where the last one ended.
QPainterPath LinkContours(const std::vector<TEdge>& edges, Qt::FillRule rule) {
    // The path keeps the shape's fill rule.
    QPainterPath path;
    path.setFillRule(rule);
    std::unordered_map<uint64_t, std::vector<size_t>> byStart;
    // Indices are pushed from last to first, so each list's back holds the lowest index and
    // takeFrom prefers earlier edges.
    for (size_t i = edges.size(); i-- > 0;)
        byStart[PointKey(edges[i].From)].push_back(i);
    std::vector<bool> used(edges.size(), false);
    // Returns the earliest unused edge that starts at p and drops used entries on the way; with
    // the used flags, each edge is taken at most once.
    auto takeFrom = [&](TPoint p) -> std::optional<size_t> {
        auto it = byStart.find(PointKey(p));
        if (it == byStart.end())
            return std::nullopt;
        auto& list = it->second;
        while (!list.empty()) {
            size_t i = list.back();
            list.pop_back();
            if (!used[i])
                return i;
        }
        return std::nullopt;
    };
    // Edges A (0,0)→(10,0), B (10,0)→(10,10) and C (10,10)→(0,0) make one contour: A starts it, B
    // starts at A's end, and C returns to the start.
    for (size_t first = 0; first < edges.size(); ++first) {
        if (used[first])
            continue;
        used[first] = true;
        TPoint start = edges[first].From;
        path.moveTo(QPointF(start.X, start.Y));
        AddEdgeTo(path, edges[first]);
        TPoint at = edges[first].To;
        while (!(at == start)) {
            auto next = takeFrom(at);
            // A chain with no edge to go on with ends here, and closeSubpath joins it to its start
            // with a straight line.
            if (!next)
                break;
            used[*next] = true;
            AddEdgeTo(path, edges[*next]);
            at = edges[*next].To;
        }
        path.closeSubpath();
    }
    return path;
}

// Lines keep the record order; a gap starts a new subpath.
QPainterPath LinePath(const std::vector<TEdge>& edges) {
    QPainterPath path;
    bool started = false;
    TPoint at;
    // Edges (0,0)→(5,0) and (5,0)→(5,5) form one subpath; a following edge from (9,9) starts
    // another.
    for (const TEdge& e : edges) {
        if (!started || !(e.From == at))
            path.moveTo(QPointF(e.From.X, e.From.Y));
        AddEdgeTo(path, e);
        at = e.To;
        started = true;
    }
    return path;
}

// Walks the records, collecting edges per fill and line style of the style
// group in force; a new-styles change closes the group as a layer.
class TShapeWalker {
public:
    // The shape's own styles form the first group; Rule fills every contour, and Version decides
    // bitmap smoothing for styles met later.
    TShapeWalker(std::vector<TFillStyle> fills, std::vector<TLineStyle> lines, Qt::FillRule rule,
                 uint8_t swfVersion)
        : Rule(rule), Version(swfVersion) {
        StartGroup(std::move(fills), std::move(lines));
    }

    // When glyph is set, any non-zero fill index maps to 1. The walk stops at the End record, so
    // records after it are ignored.
    void Walk(const swf::TSWFShapeRecordList& records, bool glyph) {
        for (const auto& record : records) {
            switch (record->RecordKind()) {
            case swf::TShapeRecordKind::End:
                return;
            case swf::TShapeRecordKind::StyleChange:
                StyleChange(static_cast<const swf::TSWFStyleChangeRecord&>(*record), glyph);
                break;
            case swf::TShapeRecordKind::StraightEdge: {
                const auto& r = static_cast<const swf::TSWFStraightEdgeRecord&>(*record);
                // A straight edge keeps At as its unused control point.
                TPoint to{At.X + r.DeltaX, At.Y + r.DeltaY};
                AddEdge({At, At, to, false});
                break;
            }
            case swf::TShapeRecordKind::CurvedEdge: {
                const auto& r = static_cast<const swf::TSWFCurvedEdgeRecord&>(*record);
                TPoint control{At.X + r.ControlDeltaX, At.Y + r.ControlDeltaY};
                // The anchor delta is relative to the control point: At (0,0) with control delta
                // (10,0) and anchor delta (0,10) gives control (10,0) and end (10,10).
                TPoint to{control.X + r.AnchorDeltaX, control.Y + r.AnchorDeltaY};
                AddEdge({At, control, to, true});
                break;
            }
            }
        }
    }

    // Closes the last group; Layers is moved out, so each walker is finished once.
    std::vector<TShapeLayer> Finish() {
        FlushGroup();
        return std::move(Layers);
    }

private:
    void StartGroup(std::vector<TFillStyle> fills, std::vector<TLineStyle> lines) {
        Fills = std::move(fills);
        Lines = std::move(lines);
        // Edge lists are 0-based while style indices are 1-based, with 0 meaning none; every
        // selection resets to none for the new group.
        FillEdges.assign(Fills.size(), {});
        LineEdges.assign(Lines.size(), {});
        Fill0 = Fill1 = Line = 0;
    }

    void FlushGroup() {
        TShapeLayer layer;
        // Styles that took no edges make no entry, and a group with no edges at all makes no
        // layer.
        for (size_t i = 0; i < Fills.size(); ++i)
            if (!FillEdges[i].empty())
                layer.Fills.emplace_back(Fills[i], LinkContours(FillEdges[i], Rule));
        for (size_t i = 0; i < Lines.size(); ++i)
            if (!LineEdges[i].empty())
                layer.Lines.emplace_back(Lines[i], LinePath(LineEdges[i]));
        if (!layer.Fills.empty() || !layer.Lines.empty())
            Layers.push_back(std::move(layer));
    }

    void StyleChange(const swf::TSWFStyleChangeRecord& r, bool glyph) {
        // New styles are handled first, so a fill or line index in the same record selects from
        // the new group.
        if (r.StateNewStyles) {
            FlushGroup();
            std::vector<TFillStyle> fills;
            for (const auto& f : r.NewFillStyles())
                fills.push_back(ConvertFillStyle(*f, Version));
            std::vector<TLineStyle> lines;
            for (const auto& l : r.NewLineStyles())
                lines.push_back(ConvertLineStyle(*l));
            StartGroup(std::move(fills), std::move(lines));
        }
        // MoveTo sets At directly; it is not added to the current position.
        if (r.StateMoveTo)
            At = {r.MoveDeltaX, r.MoveDeltaY};
        // A glyph has one fill: any index selects it.
        auto index = [glyph](uint16_t i) -> uint16_t { return glyph && i != 0 ? 1 : i; };
        if (r.StateFillStyle0)
            Fill0 = index(r.FillStyle0);
        if (r.StateFillStyle1)
            Fill1 = index(r.FillStyle1);
        // Line indices are not remapped for glyphs.
        if (r.StateLineStyle)
            Line = r.LineStyle;
    }

    void AddEdge(const TEdge& e) {
        // FillStyle1 lies right of the edge as drawn; FillStyle0's edges are
        // turned round so both keep their fill on the same side. An edge with
        // the same fill on both sides bounds nothing.
        if (Fill0 != Fill1) {
            // Index 0 and indices past the group's styles are ignored.
            if (Fill1 >= 1 && Fill1 <= FillEdges.size())
                FillEdges[Fill1 - 1].push_back(e);
            if (Fill0 >= 1 && Fill0 <= FillEdges.size())
                FillEdges[Fill0 - 1].push_back(e.Reversed());
        }
        if (Line >= 1 && Line <= LineEdges.size())
            LineEdges[Line - 1].push_back(e);
        // The pen moves even when no style took the edge.
        At = e.To;
    }

    Qt::FillRule Rule;
    uint8_t Version;
    std::vector<TFillStyle> Fills;
    std::vector<TLineStyle> Lines;
    std::vector<std::vector<TEdge>> FillEdges;
    std::vector<std::vector<TEdge>> LineEdges;
    // The current selections, 1-based into Fills and Lines; 0 selects none.
    size_t Fill0 = 0, Fill1 = 0, Line = 0;
    TPoint At;
    std::vector<TShapeLayer> Layers;
};

} // namespace

TFillStyle ConvertFillStyle(const swf::TSWFFillStyle& style, uint8_t swfVersion) {
    TFillStyle f;
    using swf::TFillStyleType;
    switch (style.FillStyleType()) {
    case TFillStyleType::Solid:
        f.Kind = TFillStyle::TKind::Solid;
        f.Color = ColorOf(static_cast<const swf::TSWFColorFill&>(style).Color);
        break;
    case TFillStyleType::RepeatingBitmap:
    case TFillStyleType::ClippedBitmap:
    case TFillStyleType::NonSmoothedRepeatingBitmap:
    case TFillStyleType::NonSmoothedClippedBitmap: {
        const auto& image = static_cast<const swf::TSWFImageFill&>(style);
        f.Kind = TFillStyle::TKind::Bitmap;
        f.BitmapId = image.BitmapId;
        f.Matrix = ToTransform(image.Matrix.GetRec());
        // Repeat and Smooth come from the fill type; before version 8, Smooth stays false for
        // every bitmap fill.
        f.Repeat = style.FillStyleType() == TFillStyleType::RepeatingBitmap ||
                   style.FillStyleType() == TFillStyleType::NonSmoothedRepeatingBitmap;
        f.Smooth = swfVersion >= SmoothedFillsVersion &&
                   (style.FillStyleType() == TFillStyleType::RepeatingBitmap ||
                    style.FillStyleType() == TFillStyleType::ClippedBitmap);
        break;
    }
    case TFillStyleType::LinearGradient:
    case TFillStyleType::RadialGradient:
    case TFillStyleType::FocalRadialGradient: {
        const auto& g = static_cast<const swf::TSWFBaseGradientFill&>(style);
        f.Kind = style.FillStyleType() == TFillStyleType::LinearGradient
                     ? TFillStyle::TKind::LinearGradient
                     : TFillStyle::TKind::RadialGradient;
        f.Matrix = ToTransform(g.Matrix.GetRec());
        f.SpreadMode = g.SpreadMode;
        // The stops keep the records' order.
        for (const auto& r : g.GradientRecords)
            f.Stops.append({r.Ratio / GradientRatioMax, ColorOfRGBA(r.Color)});
        // Other gradients keep FocalPoint's default.
        if (style.FillStyleType() == TFillStyleType::FocalRadialGradient)
            f.FocalPoint = static_cast<const swf::TSWFFocalGradientFill&>(style).FocalPointf();
        break;
    }
    }
    // Fill types not listed leave f default-constructed.
    return f;
}

TLineStyle ConvertLineStyle(const swf::TSWFLineStyle& style) {
    TLineStyle l;
    l.Width = style.Width;
    l.Color = ColorOf(style.Color);
    // A LineStyle2 with a solid fill takes that fill's colour; any other fill type keeps Color.
    if (style.IsLineStyle2()) {
        const auto& l2 = static_cast<const swf::TSWFLineStyle2&>(style);
        if (l2.FillType && l2.FillType->FillStyleType() == swf::TFillStyleType::Solid)
            l.Color = ColorOf(static_cast<const swf::TSWFColorFill&>(*l2.FillType).Color);
    }
    return l;
}

TShapeDef BuildShape(const swf::TSWFDefineShape& shape, bool windingFill, uint8_t swfVersion) {
    std::vector<TFillStyle> fills;
    for (const auto& f : shape.FillStyles())
        fills.push_back(ConvertFillStyle(*f, swfVersion));
    std::vector<TLineStyle> lines;
    for (const auto& l : shape.LineStyles())
        lines.push_back(ConvertLineStyle(*l));
    // windingFill picks the winding rule, and its absence picks odd-even.
    TShapeWalker walker(std::move(fills), std::move(lines),
                        windingFill ? Qt::WindingFill : Qt::OddEvenFill, swfVersion);
    walker.Walk(shape.Records(), false);
    return TShapeDef{walker.Finish()};
}

QPainterPath BuildGlyph(const swf::TSWFShapeRecordList& records) {
    // Glyph records hold no fill styles, so no version matters.
    TShapeWalker walker({TFillStyle{}}, {}, Qt::OddEvenFill, SmoothedFillsVersion);
    walker.Walk(records, true);
    std::vector<TShapeLayer> layers = walker.Finish();
    // A glyph with no edges yields an empty path; otherwise the first layer's one fill is its
    // outline.
    if (layers.empty() || layers.front().Fills.empty())
        return {};
    return layers.front().Fills.front().second;
}

} // namespace player
