/*
 * Draws the editor's preview of the stage into one RGB32 image with a QPainter, in a fixed order:
 * background colour and image, slide picture, foot then title text, border or frame picture, then
 * navigator. Every picture is loaded through TPictureSource, which resolves the stored path, uses
 * the cache when there is one and records failures as warnings. TDesignPictureCache keeps decodes
 * and scaled copies in a least-recently-used list under one mutex. Entries puts the most recent
 * first, Index finds a key's list node and Decodes finds a file's decode key, and Store and Drop
 * keep these three and the byte count in step.
 */
#include "DesignView.h"

#include "Colors.h"
#include "Navigator.h"
#include "PictureGeometry.h"
#include "StagePictures.h"
#include "flash/FlashFont.h"
#include "flash/FontService.h"
#include "swf/SWFTools.h"

#include <QPainter>
#include <algorithm>
#include <filesystem>

namespace generator {
namespace {

namespace fs = std::filesystem;
using model::TBackStyle;
using model::TBorderStyle;

constexpr uint8_t Opaque = 255;
constexpr int32_t OpaqueAlpha = 255;
// The design view is one RGB32 picture of the stage; larger stages are not
// drawn (1 GiB of pixels).
constexpr int64_t MaxStagePixels = int64_t(1) << 28;

// Each side is held at 1 pixel at least, so a wanted size of 0 × 5 still draws a 1 × 5 picture and
// a scale never targets an empty size.
QSize DrawnSize(QSize original, const TWantedSize& wanted) {
    const QSize size = wanted(original);
    return {std::max(size.width(), 1), std::max(size.height(), 1)};
}

class TPictureSource {
public:
    TPictureSource(const model::TShowState& state, TDesignPictureCache* cache,
                   std::vector<TBuildWarning>* warnings)
        : State(state), Cache(cache), Warnings(warnings) {}

    // The stored path's picture at the size wanted; a null image when it is
    // missing or fails (with a warning).
    TThumbnailPicture Load(const std::string& storedPath, const TWantedSize& wanted,
                           std::optional<model::TColor> bitmapKey = std::nullopt) const {
        // An empty path means no picture is set: the result is a null image and no warning.
        if (storedPath.empty())
            return {};
        const std::string path = State.ResolvePath(storedPath);
        TThumbnailPicture picture = Cache ? Cache->Picture(path, wanted, bitmapKey)
                                          : LoadScaledPicture(path, wanted, bitmapKey);
        // A missing file (Exists false) passes silently; only a file that exists and fails adds a
        // warning, with the resolved path.
        if (Warnings && picture.Exists && !picture.Error.empty())
            Warnings->push_back({path, picture.Error});
        return picture;
    }

private:
    const model::TShowState& State;
    TDesignPictureCache* Cache;
    std::vector<TBuildWarning>* Warnings;
};

void DrawBackground(QPainter& painter, const model::TSlideShow& show, QSize stage,
                    const TPictureSource& source) {
    // Stretched means every original size maps to the stage, so the image covers it from the
    // origin. Tiled keeps the picture's own size and TilePicture repeats it. Other styles leave
    // the colour fill.
    if (show.BackStyle == TBackStyle::ImageStretched) {
        const TThumbnailPicture picture =
            source.Load(show.BackImageFile, [stage](QSize) { return stage; });
        if (!picture.Image.isNull())
            painter.drawImage(QPoint(0, 0), picture.Image);
    } else if (show.BackStyle == TBackStyle::ImageTiled) {
        const TThumbnailPicture picture =
            source.Load(show.BackImageFile, [](QSize original) { return original; });
        if (!picture.Image.isNull())
            TilePicture(painter, picture.Image, stage);
    }
}

bool DrawsPicture(model::TImageStyle style) {
    return style == model::TImageStyle::FitSize || style == model::TImageStyle::EnlargeFit ||
           style == model::TImageStyle::Stretch;
}

void DrawSlidePicture(QPainter& painter, const model::TSlideShow& show,
                      const model::TSlideImage& slide, const TPictureSource& source) {
    if (!DrawsPicture(slide.ImageStyle))
        return;
    swf::TWinRect rect{};
    // The loader calls wanted with the picture's original size; the lambda records the placed
    // rectangle as it answers, and the rectangle stays empty if the loader never asks.
    const TThumbnailPicture picture = source.Load(slide.ImageFile, [&](QSize original) {
        rect = PictureRect(show, slide.ImageStyle,
                           TPictureSize{original.width(), original.height()}, 0, 0);
        return QSize(rect.Right - rect.Left, rect.Bottom - rect.Top);
    });
    // A null image or a rectangle without area draws nothing, even though DrawnSize's 1-pixel
    // minimum would have produced a 1 × 1 picture.
    if (picture.Image.isNull() || rect.Right <= rect.Left || rect.Bottom <= rect.Top)
        return;
    painter.drawImage(QPoint(rect.Left, rect.Top), picture.Image);
}

void DrawText(QPainter& painter, const model::TSlideShow& show, const std::string& text,
              const model::TFontValue& font, model::TTextAlign align, model::TTextLayout layout,
              int32_t margin, int32_t alpha) {
    QImage png = TextPng(text, font);
    if (png.isNull())
        return;
    // The last argument is the text's alpha minus opaque, so it is 0 when the text is fully
    // opaque.
    AdjustPng(png, 0, 0, 0, PercentToAlpha(alpha) - OpaqueAlpha);
    const swf::TWinRect rect = TextRect(show, align, layout, margin, text, font);
    painter.drawImage(QPoint(rect.Left, rect.Top), png);
}

void DrawBorder(QPainter& painter, const model::TSlideShow& show, QSize stage,
                const TPictureSource& source) {
    if (show.BorderStyle == TBorderStyle::Line) {
        // A pen of width 0 draws one-pixel lines.
        painter.setPen(QPen(ToQColor(show.BorderColor), 0));
        painter.setBrush(Qt::NoBrush);
        // The outline's right and bottom edges are the stage's last pixels.
        painter.drawRect(QRect(0, 0, stage.width() - 1, stage.height() - 1));
        return;
    }
    if (show.BorderStyle != TBorderStyle::FrameImage)
        return;
    // The frame picture is stretched to the stage, and the show's transparent colour is passed as
    // the bitmap key.
    const TThumbnailPicture picture = source.Load(
        show.FrameImageFile, [stage](QSize) { return stage; }, show.FrameBMPTransparentColor);
    if (!picture.Image.isNull())
        painter.drawImage(QPoint(0, 0), picture.Image);
}

void DrawNavigator(QPainter& painter, const model::TShowState& state, int selected,
                   const TNavPreviews& nav) {
    const model::TSlideShow& show = state.SlideShow;
    const std::vector<TNavItem> items =
        NavigatorItems(show, int32_t(state.Slides.size()), selected);
    const auto n = int32_t(items.size());
    for (int32_t p = 0; p < n; ++p) {
        const TNavItem& item = items[size_t(p)];
        const QImage* png = nullptr;
        // Buttons take the glyph of their kind. Slide items take the target's highlighted preview
        // when it is the selected slide and the normal one otherwise. An item whose target lies
        // outside the previews, or whose image is null, is skipped, yet the others keep their
        // places because each rectangle comes from position p among n items.
        if (IsNavButton(item.Kind)) {
            png = &nav.Glyphs[size_t(item.Kind)];
        } else if (item.Target >= 0 && size_t(item.Target) < nav.Slides.size()) {
            const TSlideNavPictures& pictures = nav.Slides[size_t(item.Target)];
            png = item.Target == selected ? &pictures.NavItemHighlight : &pictures.NavItemNormal;
        }
        if (!png || png->isNull())
            continue;
        const swf::TWinRect rect = NavItemRect(show, n, p);
        painter.drawImage(QPoint(rect.Left, rect.Top), *png);
    }
}

} // namespace

TDesignPictureCache::TDesignPictureCache(size_t capacityBytes) : Capacity(capacityBytes) {}

TThumbnailPicture TDesignPictureCache::Picture(const std::string& resolvedPath,
                                               const TWantedSize& wanted,
                                               std::optional<model::TColor> bitmapKey) {
    // Anything that is not a regular file whose status, time and size can be read is loaded
    // without caching, so a missing file is never kept.
    std::error_code error;
    const fs::file_status status = fs::status(resolvedPath, error);
    if (error || !fs::is_regular_file(status))
        return LoadScaledPicture(resolvedPath, wanted, bitmapKey);
    const auto modified = fs::last_write_time(resolvedPath, error);
    const auto fileSize = fs::file_size(resolvedPath, error);
    if (error)
        return LoadScaledPicture(resolvedPath, wanted, bitmapKey);
    // The modification time and size are part of the key, so an edited file gets new entries and
    // the old ones age out at the back of the list.
    const TFileKey file{resolvedPath, int64_t(modified.time_since_epoch().count()),
                        uint64_t(fileSize), bitmapKey};

    TThumbnailPicture decoded;
    {
        std::lock_guard guard(Lock);
        // When the file has a decode, a scaled copy at exactly the drawn size is returned at once;
        // both lookups mark their entries as recently used.
        if (const auto found = Decodes.find(file); found != Decodes.end()) {
            const TThumbnailPicture& source = *Find(found->second);
            const QSize drawn = DrawnSize(source.OriginalSize, wanted);
            if (const TThumbnailPicture* scaled =
                    Find({file, TKind::Scaled, drawn.width(), drawn.height()}))
                return *scaled;
            // A decode serves every size it holds the pixels for.
            const QSize needed = drawn.boundedTo(source.OriginalSize);
            // Only as many pixels as the original has are needed. A decode of 800 × 600 from a
            // 1600 × 1200 original serves a drawn 400 × 300, but a drawn 1000 × 750 needs a new
            // decode.
            if (source.Image.width() >= needed.width() && source.Image.height() >= needed.height())
                decoded = source;
        }
    }
    // Decoded unlocked, so that other pictures are served meanwhile.
    if (decoded.Image.isNull()) {
        // Two threads may decode the same file at once; Store ignores the second copy of a key.
        decoded = LoadReducedPicture(resolvedPath, wanted, bitmapKey);
        if (decoded.Image.isNull())
            return decoded;
        std::lock_guard guard(Lock);
        Store({file, TKind::Decoded, decoded.Image.width(), decoded.Image.height()}, decoded);
    }
    const QSize drawn = DrawnSize(decoded.OriginalSize, wanted);
    // A decode already at the drawn size is returned as it is, without a second entry.
    if (decoded.Image.size() == drawn)
        return decoded;
    TThumbnailPicture scaled = decoded;
    scaled.Image = decoded.Image.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A failed scale returns the error and stores nothing.
    if (scaled.Image.isNull()) {
        scaled.Error = "Picture \"" + resolvedPath + "\": not enough memory to scale it";
        return scaled;
    }
    std::lock_guard guard(Lock);
    Store({file, TKind::Scaled, drawn.width(), drawn.height()}, scaled);
    return scaled;
}

const TThumbnailPicture* TDesignPictureCache::Find(const TKey& key) {
    const auto found = Index.find(key);
    if (found == Index.end())
        return nullptr;
    // Moving the node to the front marks it most recently used. List iterators stay valid, so
    // Index needs no update, but the pointer lasts only while the lock is held and the entry is
    // not dropped.
    Entries.splice(Entries.begin(), Entries, found->second);
    return &found->second->Picture;
}

void TDesignPictureCache::Drop(std::list<TEntry>::iterator entry) {
    // A dropped decode also leaves Decodes, so no file key points at a removed entry.
    const TFileKey& file = std::get<TFileKey>(entry->Key);
    if (std::get<TKind>(entry->Key) == TKind::Decoded)
        Decodes.erase(file);
    Used -= entry->Bytes;
    Index.erase(entry->Key);
    Entries.erase(entry);
}

void TDesignPictureCache::Store(const TKey& key, const TThumbnailPicture& picture) {
    const auto bytes = size_t(picture.Image.sizeInBytes());
    // A picture larger than the whole capacity is never kept, and a key already held keeps its
    // first picture.
    if (bytes > Capacity || Index.contains(key))
        return;
    const TFileKey& file = std::get<TFileKey>(key);
    // A new decode replaces the file's older one.
    if (std::get<TKind>(key) == TKind::Decoded)
        if (const auto older = Decodes.find(file); older != Decodes.end())
            Drop(Index.at(older->second));
    // Evicts from the back, the least recently used. With 256 MiB capacity and 250 MiB used, a 10
    // MiB picture drops entries until at most 246 MiB remain.
    while (Used + bytes > Capacity && !Entries.empty())
        Drop(std::prev(Entries.end()));
    Entries.push_front({key, picture, bytes});
    Index[key] = Entries.begin();
    if (std::get<TKind>(key) == TKind::Decoded)
        Decodes[file] = key;
    Used += bytes;
}

size_t TDesignPictureCache::UsedBytes() const {
    std::lock_guard guard(Lock);
    return Used;
}

size_t TDesignPictureCache::Count() const {
    std::lock_guard guard(Lock);
    return Entries.size();
}

void TDesignPictureCache::Clear() {
    std::lock_guard guard(Lock);
    Entries.clear();
    Index.clear();
    Decodes.clear();
    Used = 0;
}

TThumbnailPicture LoadScaledPicture(const std::string& resolvedPath, const TWantedSize& wanted,
                                    std::optional<model::TColor> bitmapKey) {
    // The uncached path does the same reduced decode and exact scale as the cache, so cached and
    // uncached drawings match.
    TThumbnailPicture picture = LoadReducedPicture(resolvedPath, wanted, bitmapKey);
    if (picture.Image.isNull())
        return picture;
    const QSize drawn = DrawnSize(picture.OriginalSize, wanted);
    if (picture.Image.size() != drawn)
        picture.Image =
            picture.Image.scaled(drawn, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // A scale that fails for lack of memory leaves a null image with an error, which the picture
    // source turns into a warning.
    if (picture.Image.isNull())
        picture.Error = "Picture \"" + resolvedPath + "\": not enough memory to scale it";
    return picture;
}

QImage TextPng(const std::string& text, const model::TFontValue& font) {
    if (text.empty())
        return {};
    // Only the bold and italic bits of the style reach the font request.
    const flash::TFontRequest request{font.Name, (font.Style & model::FontStyleBold) != 0,
                                      (font.Style & model::FontStyleItalic) != 0};
    const flash::TTextPicture picture = flash::TFontService::Shared().DrawARGB(
        request, flash::TFontService::PixelHeightForPoints(font.Size),
        flash::Utf8ToCodePoints(text), swf::ColorToSWFRGBA(font.Color, Opaque),
        flash::TTextAdvances::MovieTwips);
    // A text with no drawn extent gives a null image, as an empty text does.
    if (picture.Width <= 0 || picture.Height <= 0)
        return {};
    // A copy: the picture's bytes go with it.
    return QImage(picture.Bytes.data(), picture.Width, picture.Height, picture.Stride,
                  QImage::Format_ARGB32)
        .copy();
}

QImage DrawDesignView(const model::TShowState& state, int selected, const TNavPreviews& nav,
                      TDesignPictureCache* cache, std::vector<TBuildWarning>* warnings) {
    const model::TSlideShow& show = state.SlideShow;
    const QSize stage(show.MovieWidth, show.MovieHeight);
    // A stage without area draws nothing and gives no warning.
    if (stage.isEmpty())
        return {};
    // The product is taken in 64 bits: 16384 × 16384 is exactly 2^28 pixels and is drawn, while
    // one more row is refused with a warning that names no file.
    if (int64_t(stage.width()) * stage.height() > MaxStagePixels) {
        if (warnings)
            warnings->push_back({"", "The stage of " + std::to_string(stage.width()) + " x " +
                                         std::to_string(stage.height()) +
                                         " pixels is too large to draw"});
        return {};
    }
    QImage canvas(stage, QImage::Format_RGB32);
    // Allocating the canvas can fail; a null image is then returned without a warning.
    if (canvas.isNull())
        return {};
    canvas.fill(ToQColor(show.BackColor));
    const TPictureSource source(state, cache, warnings);
    // A selection outside the slide list, such as −1, draws only the background and the border.
    const bool hasSlide = selected >= 0 && size_t(selected) < state.Slides.size();

    QPainter painter(&canvas);
    DrawBackground(painter, show, stage, source);
    if (hasSlide) {
        const model::TSlideImage& slide = *state.Slides[size_t(selected)];
        DrawSlidePicture(painter, show, slide, source);
        // The title lies above the foot text.
        DrawText(painter, show, slide.FootText, slide.FootFont, slide.FootAlign, slide.FootLayout,
                 slide.FootTextMargin, slide.FootAlpha);
        DrawText(painter, show, slide.TitleText, slide.TitleFont, slide.TitleAlign,
                 slide.TitleLayout, slide.TitleTextMargin, slide.TitleAlpha);
    }
    DrawBorder(painter, show, stage, source);
    // The navigator lies above the border and is drawn only when a slide is selected.
    if (hasSlide)
        DrawNavigator(painter, state, selected, nav);
    return canvas;
}

} // namespace generator
