#pragma once

// What a loaded movie holds for playing: the character dictionary, already
// turned into paths and images, and the control tags of every frame. Shared
// read-only by players and renderers; only the colour-transformed bitmap
// cache changes, under its own lock.

#include "player/DisplayList.h"
#include "player/PlayerMovie.h"
#include "swf/SWFFile.h"

#include <QBrush>
#include <QImage>
#include <QPainterPath>
#include <QTransform>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace swf {
class TSWFActionList;
class TSWFDoAction;
class TSWFObject;
} // namespace swf

namespace player {

// --- characters ------------------------------------------------------------------

struct TFillStyle {
    enum class TKind { Solid, Bitmap, LinearGradient, RadialGradient };
    TKind Kind = TKind::Solid;
    QColor Color = Qt::black; // Solid
    uint16_t BitmapId = 0;    // Bitmap
    bool Repeat = false;      // Bitmap: tiled, else clipped to the bitmap
    bool Smooth = true;       // Bitmap: filtered when scaled
    QTransform Matrix;        // Bitmap: pixels to shape twips; gradients: gradient square to twips
    QGradientStops Stops;     // gradients, colours straight
    int SpreadMode = 0;       // gradients: pad, reflect, repeat
    double FocalPoint = 0;    // radial gradients, -1..1
};

struct TLineStyle {
    double Width = 0; // twips; 0 is a hairline
    QColor Color = Qt::black;
};

// The shapes of one style group (the records between two new-styles
// changes): its fills are drawn first, then its lines.
struct TShapeLayer {
    std::vector<std::pair<TFillStyle, QPainterPath>> Fills;
    std::vector<std::pair<TLineStyle, QPainterPath>> Lines;
};

struct TShapeDef {
    std::vector<TShapeLayer> Layers;
};

// A clipped bitmap fill continues the bitmap's edge pixels outward. The
// bitmap is kept with that many of them on every side, so a fill reaching a
// little beyond the bitmap, smoothed or not, shows its edges there.
constexpr int BitmapClampMargin = 8;

struct TBitmapDef {
    TBitmapDef() = default;
    // image: ARGB32_Premultiplied, or null for an empty bitmap.
    explicit TBitmapDef(const QImage& image);

    // ARGB32_Premultiplied, BitmapClampMargin pixels larger on every side;
    // null for an empty bitmap and for one whose pixels were let go (Decode).
    QImage Padded;
    QSize Size; // of the bitmap itself; empty for an empty bitmap
    // Decodes the bitmap again (unpadded) when Padded was let go, so a movie
    // of many large pictures does not hold them all at once.
    std::function<QImage()> Decode;
};

struct TFontDef {
    std::vector<QPainterPath> Glyphs; // in the 1024-unit em square, baseline at y 0
};

struct TTextGlyph {
    uint16_t FontId = 0;
    uint16_t GlyphIndex = 0;
    double Scale = 0; // text height / em square
    QPointF Origin;   // text twips
    QColor Color;
};

struct TTextDef {
    QTransform Matrix; // text twips to character twips
    std::vector<TTextGlyph> Glyphs;
};

struct TButtonRecordDef {
    uint8_t States = 0; // swf::ButtonState bits
    uint16_t CharacterId = 0;
    uint16_t Depth = 0;
    QTransform Matrix;
    TColorTransform ColorTransform;
};

struct TButtonActionDef {
    uint16_t Conditions = 0;                      // swf::ButtonCondition bits
    const swf::TSWFActionList* Actions = nullptr; // inside Tag
};

struct TButtonDef {
    std::vector<TButtonRecordDef> Records; // by depth
    std::vector<TButtonActionDef> Actions;
    std::shared_ptr<const swf::TSWFObject> Tag; // keeps the action lists
};

using TCharacter = std::variant<TShapeDef, TBitmapDef, TFontDef, TTextDef, TButtonDef>;

// --- frames --------------------------------------------------------------------------

// One change of the display list: a placement (new, move or replace) or a
// removal.
struct TDisplayOp {
    enum class TKind { Place, Remove };
    TKind Kind = TKind::Place;
    uint16_t Depth = 0;
    bool Move = false;
    std::optional<uint16_t> CharacterId; // Remove: the character RemoveObject names
    std::optional<QTransform> Matrix;
    std::optional<TColorTransform> ColorTransform;
    std::optional<uint16_t> Ratio;
    std::optional<uint16_t> ClipDepth;
    std::optional<std::string> Name;
};

struct TFrame {
    std::vector<TDisplayOp> Ops;
    std::vector<std::shared_ptr<const swf::TSWFDoAction>> Actions;
    std::vector<std::string> Labels;
};

class TPlayerMovieData {
public:
    swf::TSWFFile File;
    QSize StageSize;
    QRectF StageRect; // twips, from the header's frame rectangle
    double FrameRate = 0;
    QColor Background = Qt::white;
    std::map<uint16_t, TCharacter> Characters;
    std::vector<TFrame> Frames;
    std::map<std::string, int> Labels; // frame label -> frame

    // Display lists after frames 0, SnapshotInterval, 2 * SnapshotInterval, ...
    static constexpr int SnapshotInterval = 64;
    std::vector<TDisplayList> Snapshots;

    template <typename T> const T* Find(uint16_t id) const {
        auto it = Characters.find(id);
        return it == Characters.end() ? nullptr : std::get_if<T>(&it->second);
    }

    // The padded pixels of a bitmap: those kept, or decoded again (and held
    // in a cache of bounded size) for one whose pixels were let go. Null for
    // an empty bitmap.
    QImage BitmapPixels(uint16_t id, const TBitmapDef& bitmap) const;

    // The bitmap with a colour transform applied to its pixels.
    QImage TransformedBitmap(uint16_t id, const QImage& image, const TColorTransform& cx) const;

private:
    struct TCachedBitmap {
        uint16_t Id;
        TColorTransform Transform;
        QImage Image;
    };
    // Each cache holds at most this many bytes (and at least its newest
    // entry): two 1920x1080 pictures, the two slides of a transition.
    static constexpr int64_t CacheBytes = int64_t(24) << 20;
    mutable std::mutex CacheLock;
    mutable std::list<TCachedBitmap> BitmapCache;                // most recent first
    mutable std::list<std::pair<uint16_t, QImage>> DecodedCache; // most recent first
    // Drops the oldest entries beyond CacheBytes.
    template <typename TList, typename TBytes> static void TrimCache(TList& cache, TBytes bytesOf);
};

// Applies one frame's display-list changes.
void ApplyFrame(const TPlayerMovieData& data, int frame, TDisplayList& list);

// --- conversion helpers (Shapes.cpp, Bitmaps.cpp) ---------------------------------------

// Every pixel through the colour transform, premultiplied in and out. The
// transform works on the straight colour; a clear pixel stays clear.
QImage ApplyColorTransform(const QImage& image, const TColorTransform& cx);

// The image (ARGB32_Premultiplied) with its edge pixels repeated
// BitmapClampMargin times outward on every side.
QImage PadEdges(const QImage& image);
// The bitmap inside an image PadEdges made: a view of its pixels, no copy,
// valid while padded lives unchanged.
QImage UnpaddedView(const QImage& padded);

} // namespace player
