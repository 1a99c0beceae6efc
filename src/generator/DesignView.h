#pragma once

#include "NavPreview.h"
#include "Progress.h"
#include "SlideThumbnail.h"
#include "model/ShowState.h"

#include <QImage>
#include <QSize>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace generator {

// The editor's still picture of a slide as it rests on the stage after its
// transition, drawn by the movie's own layout rules so that the user sees
// where things will be without building a movie.

// Decoded pictures scaled to the size they are drawn at, so that a redraw
// after a property change decodes nothing. Keyed by the file (resolved
// path, modification time and size, so an edited file is read again), the
// drawn size and the transparent colour of a keyed bitmap. Each file's
// decode is kept too (reduced as far as the drawn size allowed), so that a
// change of the drawn size (a margin, an image style) only scales again.
// Holds at most its capacity in pixel bytes, dropping the least recently
// used. Safe to use from several threads.
class TDesignPictureCache {
public:
    static constexpr size_t DefaultCapacityBytes = size_t(256) << 20;

    explicit TDesignPictureCache(size_t capacityBytes = DefaultCapacityBytes);
    TDesignPictureCache(const TDesignPictureCache&) = delete;
    TDesignPictureCache& operator=(const TDesignPictureCache&) = delete;

    // The picture file scaled to the size wanted gives for its upright
    // original size (exactly that size), loaded on a miss. A file that is
    // missing or fails is not kept.
    TThumbnailPicture Picture(const std::string& resolvedPath, const TWantedSize& wanted,
                              std::optional<model::TColor> bitmapKey = std::nullopt);

    size_t UsedBytes() const;
    // Pictures held: decodes and scaled ones.
    size_t Count() const;
    void Clear();

private:
    struct TFileKey {
        std::string Path;
        int64_t ModifiedTime = 0;
        uint64_t FileSize = 0;
        std::optional<model::TColor> BitmapKey;

        auto operator<=>(const TFileKey&) const = default;
    };
    // A file's decode, or the file scaled to a drawn size.
    enum class TKind : uint8_t { Decoded, Scaled };
    using TKey = std::tuple<TFileKey, TKind, int, int>;
    struct TEntry {
        TKey Key;
        TThumbnailPicture Picture;
        size_t Bytes = 0;
    };

    // Under the lock: the entry, most recently used now; null when missing.
    const TThumbnailPicture* Find(const TKey& key);
    // Under the lock: keeps the picture when it fits the capacity, dropping
    // the least recently used to make room, and the file's smaller decode
    // when it is a decode.
    void Store(const TKey& key, const TThumbnailPicture& picture);
    void Drop(std::list<TEntry>::iterator entry);

    // Most recently used first.
    std::list<TEntry> Entries;
    std::map<TKey, std::list<TEntry>::iterator> Index;
    // The key of each file's decode.
    std::map<TFileKey, TKey> Decodes;
    size_t Capacity;
    size_t Used = 0;
    mutable std::mutex Lock;
};

// The picture file scaled to the size wanted gives for its upright original
// size, as the cache loads it.
TThumbnailPicture LoadScaledPicture(const std::string& resolvedPath, const TWantedSize& wanted,
                                    std::optional<model::TColor> bitmapKey = std::nullopt);

// The text drawn anti-aliased in the font and its colour on a transparent
// ground (ARGB32, straight alpha), its glyphs where the movie's static text
// puts them: as high as the text's extent and as wide, or wider where the
// movie's pen ends beyond it. A null image for an empty text. Throws
// swf::ESWFError for a font the font service cannot draw.
QImage TextPng(const std::string& text, const model::TFontValue& font);

// The stage of the selected slide at rest (selected -1: none; only the
// background and the border then): background, picture, foot and title
// texts, border or frame picture and the navigator from nav, stage-sized
// (RGB32). Pictures come from the cache when one is given. A missing file
// is skipped; one that fails adds a warning. A null image for a stage
// without area or too large to draw (with a warning). Throws
// swf::ESWFError as TextPng does.
QImage DrawDesignView(const model::TShowState& state, int selected, const TNavPreviews& nav,
                      TDesignPictureCache* cache = nullptr,
                      std::vector<TBuildWarning>* warnings = nullptr);

} // namespace generator
