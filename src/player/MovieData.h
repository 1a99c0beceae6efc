#pragma once

// What a loaded movie holds for playing: where each frame's tags and each
// character's definition lie in the file, and display lists at chosen frames.
// Characters are built (shapes into paths, bitmaps decoded) when drawn and
// held in a cache of bounded size, so memory follows what a frame shows, not
// the length of the movie. Shared read-only by players and renderers; only the
// caches change, under their lock.

#include "player/DisplayList.h"
#include "player/PlayerMovie.h"
#include "swf/SWFFile.h"
#include "swf/SWFSource.h"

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
#include <set>
#include <span>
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
    // image: ARGB32_Premultiplied, or null for an empty bitmap; size: the
    // bitmap's own when image was decoded smaller.
    explicit TBitmapDef(const QImage& image, QSize size = {});

    // ARGB32_Premultiplied, BitmapClampMargin pixels larger on every side;
    // null for an empty bitmap.
    QImage Padded;
    QSize Size; // of the bitmap itself; empty for an empty bitmap
    // Decoded pixels to the bitmap's own: more than one where it was decoded
    // smaller.
    QTransform PixelScale;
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

// What one frame's control tags say.
struct TFrame {
    std::vector<TDisplayOp> Ops;
    std::vector<std::shared_ptr<const swf::TSWFDoAction>> Actions;
    std::vector<std::string> Labels;
};

class TPlayerMovieData {
public:
    std::shared_ptr<const swf::TSWFSource> Source;
    TPlayerLimits Limits;
    QSize StageSize;
    QRectF StageRect; // twips, from the header's frame rectangle
    double FrameRate = 0;
    QColor Background = Qt::white;
    // Where each frame's tags begin in the uncompressed file; a frame runs up
    // to its ShowFrame.
    std::vector<uint64_t> FrameStarts;
    std::map<std::string, int> Labels; // frame label -> frame
    // The frames that hold sound tags, ascending: the sound track reads only
    // these.
    std::vector<int> SoundFrames;
    // The tag that defines each character id; the first definition holds.
    std::map<uint16_t, swf::TRawTag> Dictionary;

    // The display list after a frame. They are taken where replaying the
    // frames since the last one would cost more than copying the list, within
    // a bound on all of them together, so jumps cost little and long movies
    // hold few.
    struct TSnapshot {
        int Frame = 0;
        TDisplayList List;
    };
    std::vector<TSnapshot> Snapshots; // by frame, the first at frame 0

    int FrameCount() const { return int(FrameStarts.size()); }

    // The control tags of a frame, read again from the file. The loader read
    // them all once; a frame that no longer reads (the disk failed) comes
    // back as far as it read, and the failure is noted in Problems().
    TFrame ReadFrame(int frame) const;

    // The character, built from its tag or taken from the cache; null for an
    // id without a definition and for one that cannot be built (noted in
    // Problems() the first time). reduction: a JPEG bitmap is decoded at
    // 1/reduction of its size (1, 2, 4 or 8), for one drawn that much smaller.
    std::shared_ptr<const TCharacter> Character(uint16_t id, int reduction = 1) const;
    template <typename T> std::shared_ptr<const T> Find(uint16_t id, int reduction = 1) const {
        std::shared_ptr<const TCharacter> character = Character(id, reduction);
        const T* typed = character ? std::get_if<T>(character.get()) : nullptr;
        return typed ? std::shared_ptr<const T>(character, typed) : nullptr;
    }
    // Whether the id names a button, without building it.
    bool IsButton(uint16_t id) const;

    // The bitmap with a colour transform applied to its pixels.
    QImage TransformedBitmap(uint16_t id, const QImage& image, const TColorTransform& cx) const;

    // What could not be read or built while playing, one line each, in the
    // order met.
    std::vector<std::string> Problems() const;
    void NoteProblem(const std::string& problem) const;

private:
    struct TBuilt {
        uint16_t Id;
        int Reduction;
        std::shared_ptr<const TCharacter> Character;
        int64_t Bytes;
    };
    struct TCachedBitmap {
        uint16_t Id;
        TColorTransform Transform;
        QImage Image;
    };
    mutable std::mutex CacheLock;
    mutable std::list<TBuilt> Built;              // most recent first
    mutable std::set<uint16_t> Failed;            // ids that did not build
    mutable std::list<TCachedBitmap> BitmapCache; // most recent first
    mutable std::vector<std::string> FProblems;
    // Drops the oldest entries beyond bytes, keeping the newest.
    template <typename TList, typename TBytes>
    static void TrimCache(TList& cache, int64_t bytes, TBytes bytesOf) {
        int64_t held = 0;
        for (auto it = cache.begin(); it != cache.end(); ++it) {
            held += bytesOf(*it);
            if (held > bytes && it != cache.begin()) {
                cache.erase(it, cache.end());
                return;
            }
        }
    }
};

// Builds a character from its tag, a JPEG bitmap at 1/reduction of its
// size; throws swf::ESWFError.
TCharacter BuildCharacter(const TPlayerMovieData& data, const swf::TRawTag& tag, int reduction = 1);

// The largest of 1, 2, 4 and 8 by which a bitmap drawn through toDevice
// (bitmap pixels to device pixels) may be decoded smaller and still give a
// device pixel at least one decoded pixel.
int DrawnReduction(const QTransform& toDevice);
// The bytes a built character holds, roughly, for the cache.
int64_t CharacterBytes(const TCharacter& character);

// Adds what one control tag says to the frame: a display-list change, a
// script or a label; other tags add nothing. Throws swf::ESWFError.
void ReadControlTag(uint8_t swfVersion, const swf::TRawTag& tag, std::span<const uint8_t> body,
                    TFrame& frame);

// Applies a frame's display-list changes.
void ApplyOps(const std::vector<TDisplayOp>& ops, TDisplayList& list);

// Applies one frame's display-list changes, read from the file.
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
