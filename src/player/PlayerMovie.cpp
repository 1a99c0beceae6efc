/*
 * Reads a movie's tag stream once into TPlayerMovieData: the start offset and labels of each
 * frame, the tag of each character id, the frames that hold sound tags, and display-list snapshots
 * at spaced frames. While playing, ReadFrame reads one frame's control tags again from the source
 * and ApplyOps replays them onto a list. Character builds shapes, bitmaps, fonts, texts and
 * buttons when first drawn, into a cache bounded in bytes, kept most recent first and shared
 * between threads under CacheLock. Failures while playing become problem lines rather than
 * exceptions. The load functions open a byte span or a file as a source with size limits and spill
 * folders, check the stage size and frame rate, then run TLoader.
 */
#include "player/PlayerMovie.h"

#include "player/Bitmaps.h"
#include "player/MovieData.h"
#include "player/Shapes.h"
#include "swf/SWFBitmaps.h"
#include "swf/SWFButtons.h"
#include "swf/SWFDisplayList.h"
#include "swf/SWFFile.h"
#include "swf/SWFFonts.h"
#include "swf/SWFSource.h"
#include "swf/SWFTagFactory.h"
#include "swf/Streams.h"

#include <QDir>
#include <QStandardPaths>
#include <algorithm>
#include <cassert>
#include <cmath>
#include <new>

namespace player {

namespace {

using swf::TTagCode;

// Used when the header's frame rate is zero or negative.
constexpr double DefaultFrameRate = 12.0;
// A glyph's scale is its text height over this em square; a height of 240 twips gives 0.234375.
constexpr double GlyphEmSquare = 1024.0;
constexpr int BitsPerByte = 8;

// The low byte is red, then green, then blue, with alpha in the top byte.
QColor ColorOfRGBA(uint32_t rgba) {
    return QColor(int(rgba & 0xFF), int(rgba >> 8 & 0xFF), int(rgba >> 16 & 0xFF),
                  int(rgba >> 24 & 0xFF));
}

// The body is parsed by the generic reader and kept only if it is of the class asked for; a body
// parsed as any other class is destroyed and gives null, which callers treat as a tag that adds
// nothing.
template <typename T>
std::unique_ptr<T> ReadTag(uint8_t version, const swf::TRawTag& tag,
                           std::span<const uint8_t> body) {
    // Unnamed: the caller names the tag around all it does with it.
    std::unique_ptr<swf::TSWFObject> object = swf::ReadTagBody(version, tag, body);
    auto* typed = dynamic_cast<T*>(object.get());
    if (!typed)
        return nullptr;
    // The owner lets go only after the cast succeeded, so the object is owned by exactly one
    // pointer at each step.
    object.release();
    return std::unique_ptr<T>(typed);
}

// Only the ids of these tags go into the dictionary, and BuildCharacter has a case for each of
// these codes.
bool DefinesCharacter(uint16_t code) {
    switch (TTagCode(code)) {
    case TTagCode::DefineShape:
    case TTagCode::DefineShape2:
    case TTagCode::DefineShape3:
    case TTagCode::DefineShape4:
    case TTagCode::DefineBitsJPEG2:
    case TTagCode::DefineBitsJPEG3:
    case TTagCode::DefineBitsLossless:
    case TTagCode::DefineBitsLossless2:
    case TTagCode::DefineFont:
    case TTagCode::DefineFont2:
    case TTagCode::DefineText:
    case TTagCode::DefineText2:
    case TTagCode::DefineButton:
    case TTagCode::DefineButton2:
        return true;
    default:
        return false;
    }
}

// Tags of these codes are only noted by frame, for the sound track.
bool IsSoundTag(uint16_t code) {
    switch (TTagCode(code)) {
    case TTagCode::DefineSound:
    case TTagCode::StartSound:
    case TTagCode::SoundStreamHead:
    case TTagCode::SoundStreamHead2:
    case TTagCode::SoundStreamBlock:
        return true;
    default:
        return false;
    }
}

// ReadOne and ReadFrame both keep only these tags, so a frame read again gives what the loader
// saw.
bool IsControlTag(uint16_t code) {
    switch (TTagCode(code)) {
    case TTagCode::PlaceObject:
    case TTagCode::PlaceObject2:
    case TTagCode::PlaceObject3:
    case TTagCode::RemoveObject:
    case TTagCode::RemoveObject2:
    case TTagCode::DoAction:
    case TTagCode::FrameLabel:
        return true;
    default:
        return false;
    }
}

// Font, height, colour and pen position carry over from one text record to the next until a record
// sets them again, and each glyph takes that state. For example, two glyphs with advances 200 and
// 300 starting at x 100 get origins 100 and 300, leaving the pen at 600.
TTextDef BuildText(const swf::TSWFDefineText& text) {
    TTextDef def;
    def.Matrix = ToTransform(text.TextMatrix.GetRec());
    uint16_t fontId = 0;
    double height = 0;
    QColor color = Qt::black;
    double x = 0, y = 0;
    for (const auto& record : text.TextRecords) {
        if (record->HasFont()) {
            fontId = record->FontId();
            height = record->TextHeight();
        }
        if (record->HasColor())
            color = ColorOfRGBA(record->TextColor().RGBA());
        if (record->HasXOffset())
            x = record->XOffset();
        if (record->HasYOffset())
            y = record->YOffset();
        for (const auto& entry : record->GlyphEntries) {
            def.Glyphs.push_back(
                {fontId, entry.GlyphIndex, height / GlyphEmSquare, QPointF(x, y), color});
            x += entry.GlyphAdvance;
        }
    }
    return def;
}

TButtonDef BuildButton(std::shared_ptr<swf::TSWFBasedButton> button) {
    TButtonDef def;
    for (const auto& r : button->ButtonRecords) {
        TButtonRecordDef record;
        record.States = r->ButtonStates;
        record.CharacterId = r->CharacterId;
        record.Depth = r->PlaceDepth;
        record.Matrix = ToTransform(r->PlaceMatrixRec());
        if (const auto* cx = r->FindColorTransform())
            record.ColorTransform = TColorTransform::FromRec(cx->Rec());
        def.Records.push_back(record);
    }
    // A stable sort, so records at the same depth keep their order in the file.
    std::stable_sort(def.Records.begin(), def.Records.end(),
                     [](const auto& a, const auto& b) { return a.Depth < b.Depth; });
    if (auto* b2 = dynamic_cast<const swf::TSWFDefineButton2*>(button.get())) {
        for (const auto& cond : b2->Actions)
            def.Actions.push_back({cond->Conditions, cond.get()});
    } else if (auto* b1 = dynamic_cast<const swf::TSWFDefineButton*>(button.get())) {
        // The first button tag's one list runs on release.
        def.Actions.push_back({swf::ButtonCondition::OverDownToOverUp, &b1->Actions});
    }
    // The action lists point into this object, so holding it in Tag keeps them valid as long as
    // the definition lives.
    def.Tag = std::move(button);
    return def;
}

// Only the fields the tag carries are set; the rest stay empty, so ApplyOps leaves those values of
// a moved object as they were.
TDisplayOp PlaceOp(const swf::TSWFPlaceObject2& place) {
    TDisplayOp op;
    op.Depth = place.Depth();
    op.Move = place.Move();
    if (place.HasCharacter())
        op.CharacterId = place.CharacterId();
    if (const auto* m = place.FindMatrix())
        op.Matrix = ToTransform(m->GetRec());
    if (const auto* cx = place.FindColorTransform())
        op.ColorTransform = TColorTransform::FromRec(cx->Rec());
    if (place.HasRatio())
        op.Ratio = place.Ratio();
    if (place.HasClipDepth())
        op.ClipDepth = place.ClipDepth();
    if (place.HasName())
        op.Name = place.Name();
    return op;
}

// PlaceObject has no class of its own: character, depth, matrix and an
// optional colour transform without alpha.
TDisplayOp ReadPlaceObject(const swf::TRawTag& tag, std::span<const uint8_t> body) {
    swf::TBitsReader reader(body, tag.BodyOffset);
    TDisplayOp op;
    op.CharacterId = reader.ReadWord();
    op.Depth = reader.ReadWord();
    op.Matrix = ToTransform(reader.ReadMatrix());
    // The colour transform is optional: it is read only when bytes remain after the matrix.
    if (reader.Remaining() > 0)
        op.ColorTransform = TColorTransform::FromRec(reader.ReadColorTransform(false));
    return op;
}

// Bytes a path holds beside its elements, roughly.
constexpr int64_t PathOverhead = 64;
constexpr int64_t CharacterOverhead = 256;

int64_t PathBytes(const QPainterPath& path) {
    return PathOverhead + int64_t(path.elementCount()) * int64_t(sizeof(QPainterPath::Element));
}

// Reads the tags of a movie once: the frames, the dictionary, the labels,
// the background and the snapshots.
class TLoader {
public:
    explicit TLoader(TPlayerMovieData& data) : D(data), Limits(data.Limits) {}

    // The tags are read from the first tag until End or the end of the stream; each ShowFrame
    // closes the frame collected since the last one.
    void Run() {
        const swf::TSWFSource& source = *D.Source;
        swf::TTagCursor cursor(source, source.Header().FirstTagOffset);
        uint64_t frameStart = cursor.Offset();
        TFrame frame;
        TDisplayList list;
        while (const std::optional<swf::TRawTag> tag = cursor.Next()) {
            if (tag->Code == uint16_t(TTagCode::End))
                break;
            if (tag->Code == uint16_t(TTagCode::ShowFrame)) {
                EndFrame(frameStart, frame, list);
                frameStart = cursor.Offset();
                frame = {};
                continue;
            }
            try {
                ReadOne(cursor, *tag, frame);
            } catch (const swf::ESWFError& e) {
                // The error is thrown again with the failing tag named.
                throw e.Within(swf::TagLabel(*tag));
            }
        }
        // Control tags after the last ShowFrame never show, except in a
        // movie without any ShowFrame, which is then one frame.
        if (D.FrameStarts.empty())
            EndFrame(source.Header().FirstTagOffset, frame, list);
        // A sound tag after the last ShowFrame was noted for a frame that never began, so it is
        // dropped. For example, with 3 frames, such a tag noted at index 3 goes.
        std::erase_if(D.SoundFrames, [this](int f) { return f >= D.FrameCount(); });
    }

private:
    void ReadOne(const swf::TTagCursor& cursor, const swf::TRawTag& tag, TFrame& frame) {
        const uint8_t version = D.Source->Header().Version;
        // emplace does not replace, so a second tag defining an id is ignored. The id is the
        // little-endian first two bytes: 0x05 then 0x01 gives 261.
        if (DefinesCharacter(tag.Code)) {
            constexpr size_t IdBytes = 2;
            // The id only: a picture's data is read when it is drawn.
            const std::vector<uint8_t> head = cursor.Head(tag, IdBytes);
            if (head.size() < IdBytes)
                throw swf::ESWFError("The tag is too short for a character id");
            D.Dictionary.emplace(uint16_t(head[0] | head[1] << BitsPerByte), tag);
            return;
        }
        if (tag.Code == uint16_t(TTagCode::SetBackgroundColor)) {
            const std::vector<uint8_t> body = cursor.Body(tag, Limits.MaxTagBytes);
            if (auto background = ReadTag<swf::TSWFSetBackgroundColor>(version, tag, body))
                D.Background =
                    QColor(background->Color.R, background->Color.G, background->Color.B);
            return;
        }
        if (IsSoundTag(tag.Code)) {
            // The sound track's (SoundTrack.h): where they lie is all it needs.
            const int frameIndex = D.FrameCount();
            if (D.SoundFrames.empty() || D.SoundFrames.back() != frameIndex)
                D.SoundFrames.push_back(frameIndex);
            return;
        }
        if (!IsControlTag(tag.Code))
            return; // not drawn
        ReadControlTag(version, tag, cursor.Body(tag, Limits.MaxTagBytes), frame);
        // The limit is checked as each tag is read, so a run of labels fails on the tag that
        // crosses it rather than at the end of the frame.
        for (const std::string& label : frame.Labels)
            LabelBytes += label.size();
        if (LabelBytes > Limits.MaxLabelBytes)
            throw swf::ESWFError("The frame labels exceed the limit of " +
                                     std::to_string(Limits.MaxLabelBytes) + " bytes",
                                 swf::TErrorKind::Limit);
    }

    void EndFrame(uint64_t start, TFrame& frame, TDisplayList& list) {
        // The limit is checked before the frame is recorded, so at most MaxFrames frames are ever
        // kept.
        if (D.FrameCount() >= Limits.MaxFrames)
            throw swf::ESWFError("The movie has more than " + std::to_string(Limits.MaxFrames) +
                                     " frames",
                                 swf::TErrorKind::Limit);
        const int index = D.FrameCount();
        D.FrameStarts.push_back(start);
        for (const std::string& label : frame.Labels)
            D.Labels.emplace(label, index);
        // Labels were counted as their tags were read.
        LabelBytes = 0;
        for (const auto& [label, at] : D.Labels)
            LabelBytes += label.size();
        // The same list goes from frame to frame, so after each frame it holds what playing up to
        // that frame shows.
        ApplyOps(frame.Ops, list);
        // Replaying a frame costs its changes and the reading of its tags.
        ReplayCost += int64_t(frame.Ops.size()) + 1;
        // Frame 0 always gets a snapshot; any later frame gets one once the replay cost since the
        // last snapshot reaches the larger of 64 and the list size, times Spacing. For example,
        // with 10 objects, Spacing 1 and one op per frame, each frame costs 2, so a snapshot
        // follows every 32 frames.
        if (index == 0 ||
            ReplayCost >= std::max<int64_t>(MinReplayCost, int64_t(list.Size())) * Spacing)
            TakeSnapshot(index, list);
    }

    void TakeSnapshot(int frame, const TDisplayList& list) {
        D.Snapshots.push_back({frame, list});
        ReplayCost = 0;
        // Each snapshot counts its objects plus one, so even empty lists use part of the bound.
        SnapshotObjects += int64_t(list.Size()) + 1;
        // Over the bound: every other one goes, and they are taken half as
        // often from now on.
        while (SnapshotObjects > Limits.MaxSnapshotObjects && D.Snapshots.size() > 1) {
            std::vector<TPlayerMovieData::TSnapshot> kept;
            SnapshotObjects = 0;
            // Indices 0, 2, 4 and so on are kept, so the snapshot at frame 0 stays first; for
            // example, 5 snapshots become 3.
            for (size_t i = 0; i < D.Snapshots.size(); i += 2) {
                SnapshotObjects += int64_t(D.Snapshots[i].List.Size()) + 1;
                kept.push_back(std::move(D.Snapshots[i]));
            }
            D.Snapshots = std::move(kept);
            Spacing *= 2;
        }
    }

    // Frames between snapshots when the display list is small.
    static constexpr int64_t MinReplayCost = 64;

    TPlayerMovieData& D;
    const TPlayerLimits& Limits;
    uint64_t LabelBytes = 0;
    int64_t ReplayCost = 0;
    int64_t SnapshotObjects = 0;
    int64_t Spacing = 1;
};

// The folders a large compressed movie is inflated into: the user's cache
// (on disk, where the temporary folder may be memory), then the temporary ones.
std::vector<std::string> SpillFolders(const TPlayerLimits& limits) {
    // Folders given in the limits replace the defaults entirely.
    if (!limits.SpillFolders.empty())
        return limits.SpillFolders;
    std::vector<std::string> folders;
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty() && QDir().mkpath(cache))
        folders.push_back(cache.toStdString());
    folders.push_back(QDir::tempPath().toStdString());
    // The source's own default folders come last, each only once.
    for (const std::string& folder : swf::TSourceOptions{}.SpillFolders)
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    return folders;
}

swf::TSourceOptions SourceOptions(const TPlayerLimits& limits) {
    swf::TSourceOptions options;
    options.MaxLength = limits.MaxFileSize;
    options.SpillFolders = SpillFolders(limits);
    return options;
}

} // namespace

// Each tag adds at most one op, script or label; a body that parses as another class adds nothing.
void ReadControlTag(uint8_t swfVersion, const swf::TRawTag& tag, std::span<const uint8_t> body,
                    TFrame& frame) {
    switch (TTagCode(tag.Code)) {
    case TTagCode::PlaceObject:
        frame.Ops.push_back(ReadPlaceObject(tag, body));
        return;
    case TTagCode::PlaceObject2:
    case TTagCode::PlaceObject3:
        if (auto place = ReadTag<swf::TSWFPlaceObject2>(swfVersion, tag, body))
            frame.Ops.push_back(PlaceOp(*place));
        return;
    case TTagCode::RemoveObject:
        if (auto remove = ReadTag<swf::TSWFRemoveObject>(swfVersion, tag, body)) {
            TDisplayOp op;
            op.Kind = TDisplayOp::TKind::Remove;
            op.Depth = remove->Depth;
            // RemoveObject names a character, so ApplyOps removes only if the depth still holds
            // it; RemoveObject2 removes whatever lies at the depth.
            op.CharacterId = remove->CharacterId;
            frame.Ops.push_back(op);
        }
        return;
    case TTagCode::RemoveObject2:
        if (auto remove = ReadTag<swf::TSWFRemoveObject2>(swfVersion, tag, body)) {
            TDisplayOp op;
            op.Kind = TDisplayOp::TKind::Remove;
            op.Depth = remove->Depth;
            frame.Ops.push_back(op);
        }
        return;
    case TTagCode::DoAction:
        if (auto action = ReadTag<swf::TSWFDoAction>(swfVersion, tag, body))
            frame.Actions.push_back(std::move(action));
        return;
    case TTagCode::FrameLabel:
        if (auto label = ReadTag<swf::TSWFFrameLabel>(swfVersion, tag, body))
            frame.Labels.push_back(label->Name);
        return;
    default:
        return;
    }
}

// The whole body is read, up to MaxTagBytes, and bitmaps are decoded within MaxBitmapPixels. Every
// path that does not return ends in the throw below, which Character turns into a problem line.
TCharacter BuildCharacter(const TPlayerMovieData& data, const swf::TRawTag& tag, int reduction) {
    const uint8_t version = data.Source->Header().Version;
    const std::vector<uint8_t> body = data.Source->Body(tag, data.Limits.MaxTagBytes);
    const int64_t pixels = data.Limits.MaxBitmapPixels;
    switch (TTagCode(tag.Code)) {
    case TTagCode::DefineShape:
    case TTagCode::DefineShape2:
    case TTagCode::DefineShape3:
    case TTagCode::DefineShape4: {
        auto shape = ReadTag<swf::TSWFDefineShape>(version, tag, body);
        if (!shape)
            break;
        bool winding = false;
        // Only DefineShape4 carries a winding rule; other shapes use the default.
        if (auto* s4 = dynamic_cast<const swf::TSWFDefineShape4*>(shape.get()))
            winding = s4->UsesFillWindingRule;
        return BuildShape(*shape, winding, version);
    }
    case TTagCode::DefineBitsJPEG2:
    case TTagCode::DefineBitsJPEG3: {
        auto bits = ReadTag<swf::TSWFDefineBits>(version, tag, body);
        if (!bits)
            break;
        std::span<const uint8_t> alpha;
        if (auto* j3 = dynamic_cast<const swf::TSWFDefineBitsJPEG3*>(bits.get()))
            alpha = j3->AlphaData;
        QSize size;
        QImage image = DecodeJPEG(bits->Data, alpha, pixels, &size, reduction);
        return TBitmapDef(image, size);
    }
    case TTagCode::DefineBitsLossless:
    case TTagCode::DefineBitsLossless2: {
        auto bits = ReadTag<swf::TSWFDefineBitsLossless>(version, tag, body);
        if (!bits)
            break;
        QSize size;
        QImage image = DecodeLossless(*bits, pixels, &size);
        return TBitmapDef(image, size);
    }
    case TTagCode::DefineFont:
    case TTagCode::DefineFont2: {
        auto font = ReadTag<swf::TSWFDefineFont>(version, tag, body);
        if (!font)
            break;
        TFontDef def;
        for (size_t g = 0; g < font->GlyphCount(); ++g)
            def.Glyphs.push_back(BuildGlyph(font->Glyph(g)));
        return def;
    }
    case TTagCode::DefineText:
    case TTagCode::DefineText2:
        if (auto text = ReadTag<swf::TSWFDefineText>(version, tag, body))
            return BuildText(*text);
        break;
    case TTagCode::DefineButton:
    case TTagCode::DefineButton2:
        if (auto button = ReadTag<swf::TSWFBasedButton>(version, tag, body))
            return BuildButton(std::shared_ptr<swf::TSWFBasedButton>(std::move(button)));
        break;
    default:
        break;
    }
    throw swf::ESWFError("The tag does not define a character the player draws");
}

// A rough size: paths by their element counts, bitmaps by their padded pixels, the rest by the
// size of their records, plus a fixed overhead per character.
int64_t CharacterBytes(const TCharacter& character) {
    const auto bytesOf = [](const auto& def) -> int64_t {
        using T = std::decay_t<decltype(def)>;
        int64_t bytes = 0;
        if constexpr (std::is_same_v<T, TShapeDef>) {
            for (const TShapeLayer& layer : def.Layers) {
                for (const auto& fill : layer.Fills)
                    bytes += PathBytes(fill.second) + int64_t(sizeof(fill.first));
                for (const auto& line : layer.Lines)
                    bytes += PathBytes(line.second) + int64_t(sizeof(line.first));
            }
        } else if constexpr (std::is_same_v<T, TBitmapDef>) {
            bytes = def.Padded.sizeInBytes();
        } else if constexpr (std::is_same_v<T, TFontDef>) {
            for (const QPainterPath& glyph : def.Glyphs)
                bytes += PathBytes(glyph);
        } else if constexpr (std::is_same_v<T, TTextDef>) {
            bytes = int64_t(def.Glyphs.size() * sizeof(TTextGlyph));
        } else if constexpr (std::is_same_v<T, TButtonDef>) {
            bytes = int64_t(def.Records.size() * sizeof(TButtonRecordDef) +
                            def.Actions.size() * sizeof(TButtonActionDef));
        }
        return bytes;
    };
    return CharacterOverhead + std::visit(bytesOf, character);
}

// A Remove with a character id removes only when that id is still at the depth. A Place that is
// not a move, or a move to an empty depth, needs a character and starts from a fresh object; a
// move onto an object changes only the fields the op carries. For example, a move with only a
// matrix at depth 3 keeps that object's character, colour transform and name.
void ApplyOps(const std::vector<TDisplayOp>& ops, TDisplayList& list) {
    for (const TDisplayOp& op : ops) {
        if (op.Kind == TDisplayOp::TKind::Remove) {
            const TPlacedObject* placed = list.Find(op.Depth);
            if (placed && (!op.CharacterId || *op.CharacterId == placed->CharacterId))
                list.Remove(op.Depth);
            continue;
        }
        TPlacedObject* placed = list.Find(op.Depth);
        if (!op.Move || !placed) {
            // A new placement needs a character; without one there is
            // nothing to show.
            if (!op.CharacterId)
                continue;
            TPlacedObject fresh;
            // Assigning a default object clears every field of one being replaced.
            placed = &(list.Objects()[op.Depth] = fresh);
        }
        if (op.CharacterId)
            placed->CharacterId = *op.CharacterId;
        if (op.Matrix)
            placed->Matrix = *op.Matrix;
        if (op.ColorTransform)
            placed->ColorTransform = *op.ColorTransform;
        if (op.Ratio)
            placed->Ratio = *op.Ratio;
        if (op.ClipDepth)
            placed->ClipDepth = *op.ClipDepth;
        if (op.Name)
            placed->Name = *op.Name;
    }
}

void ApplyFrame(const TPlayerMovieData& data, int frame, TDisplayList& list) {
    ApplyOps(data.ReadFrame(frame).Ops, list);
}

TFrame TPlayerMovieData::ReadFrame(int frame) const {
    assert(frame >= 0 && frame < FrameCount() && "frame out of range");
    TFrame read;
    // The assert marks the precondition: frame must lie in 0..FrameCount()-1.
    swf::TTagCursor cursor(*Source, FrameStarts[size_t(frame)]);
    std::optional<swf::TRawTag> tag;
    try {
        // Tags that are not control tags are skipped without their bodies being read.
        while ((tag = cursor.Next()) && tag->Code != uint16_t(TTagCode::ShowFrame) &&
               tag->Code != uint16_t(TTagCode::End)) {
            if (IsControlTag(tag->Code))
                ReadControlTag(Source->Header().Version, *tag,
                               cursor.Body(*tag, Limits.MaxTagBytes), read);
        }
    } catch (const swf::ESWFError& e) {
        // The ops read before the failure are still returned; the message numbers the frame from
        // 1.
        NoteProblem("Frame " + std::to_string(frame + 1) + ": " +
                    (tag ? swf::TagLabel(*tag) + ": " : std::string()) + e.what());
    }
    return read;
}

bool TPlayerMovieData::IsButton(uint16_t id) const {
    auto it = Dictionary.find(id);
    // Only the dictionary's tag code is looked at, so nothing is built or cached.
    return it != Dictionary.end() && (it->second.Code == uint16_t(TTagCode::DefineButton) ||
                                      it->second.Code == uint16_t(TTagCode::DefineButton2));
}

int DrawnReduction(const QTransform& toDevice) {
    constexpr int MaxReduction = 8;
    // Device pixels per bitmap pixel, along the way that shows more of them.
    const double scale = std::max(std::hypot(toDevice.m11(), toDevice.m12()),
                                  std::hypot(toDevice.m21(), toDevice.m22()));
    int reduction = 1;
    // The reduction doubles while a pixel decoded that much smaller still covers no more than one
    // device pixel. For example, a scale of 0.3 gives 2, since 0.6 fits and 1.2 does not; a scale
    // of 0.1 reaches the cap of 8; any scale of 0.5 or more gives 1.
    while (reduction < MaxReduction && scale * reduction * 2 <= 1)
        reduction *= 2;
    return reduction;
}

std::shared_ptr<const TCharacter> TPlayerMovieData::Character(uint16_t id, int reduction) const {
    const auto definition = Dictionary.find(id);
    if (definition == Dictionary.end())
        return nullptr;
    // Only JPEG data is decoded smaller.
    const uint16_t code = definition->second.Code;
    // Every other kind is held under reduction 1, so all requests for it share one cache entry.
    if (code != uint16_t(TTagCode::DefineBitsJPEG2) && code != uint16_t(TTagCode::DefineBitsJPEG3))
        reduction = 1;
    {
        std::lock_guard lock(CacheLock);
        // An id that failed once gives null from then on, without another try.
        if (Failed.contains(id))
            return nullptr;
        for (auto it = Built.begin(); it != Built.end(); ++it) {
            if (it->Id == id && it->Reduction == reduction) {
                // A hit moves to the front, so the trim below drops the least recently used
                // entries.
                Built.splice(Built.begin(), Built, it);
                return it->Character;
            }
        }
    }
    // Built outside the lock, so other threads draw on meanwhile; of two that
    // build the same character, the first to finish is kept.
    std::shared_ptr<const TCharacter> built;
    std::string problem;
    try {
        built = std::make_shared<const TCharacter>(
            BuildCharacter(*this, definition->second, reduction));
    } catch (const swf::ESWFError& e) {
        problem = swf::TagLabel(definition->second) + ": " + e.what();
    } catch (const std::bad_alloc&) {
        problem = swf::TagLabel(definition->second) + ": not enough memory to build it";
    }
    std::lock_guard lock(CacheLock);
    if (!built) {
        // The problem is noted only the first time the id fails.
        if (Failed.insert(id).second)
            FProblems.push_back(problem);
        return nullptr;
    }
    // Another thread may have cached the same character meanwhile; its entry is returned, and this
    // build is dropped.
    for (const TBuilt& entry : Built)
        if (entry.Id == id && entry.Reduction == reduction)
            return entry.Character;
    Built.push_front({id, reduction, built, CharacterBytes(*built)});
    // The newest entry is always kept, even when it alone is over CacheBytes. For example, with a
    // budget of 100 and entries of 60, 50 and 30 bytes, the total passes 100 at the second entry,
    // so the second and third go.
    TrimCache(Built, Limits.CacheBytes, [](const TBuilt& entry) { return entry.Bytes; });
    return built;
}

std::vector<std::string> TPlayerMovieData::Problems() const {
    std::lock_guard lock(CacheLock);
    return FProblems;
}

void TPlayerMovieData::NoteProblem(const std::string& problem) const {
    std::lock_guard lock(CacheLock);
    FProblems.push_back(problem);
}

TPlayerMovie::TPlayerMovie(std::unique_ptr<TPlayerMovieData> data) : D(std::move(data)) {}

TPlayerMovie::~TPlayerMovie() = default;

int TPlayerMovie::FrameCount() const {
    return D->FrameCount();
}

double TPlayerMovie::FrameRate() const {
    return D->FrameRate;
}

QSize TPlayerMovie::StageSize() const {
    return D->StageSize;
}

QColor TPlayerMovie::BackgroundColor() const {
    return D->Background;
}

const swf::TSWFSource& TPlayerMovie::Source() const {
    return *D->Source;
}

std::vector<std::string> TPlayerMovie::Problems() const {
    return D->Problems();
}

std::shared_ptr<const TPlayerMovie> LoadMovieSource(std::shared_ptr<const swf::TSWFSource> source,
                                                    const TPlayerLimits& limits) {
    auto data = std::make_unique<TPlayerMovieData>();
    data->Source = std::move(source);
    data->Limits = limits;
    const swf::TSWFHeader& header = data->Source->Header();
    const swf::TRectRec& r = header.FrameSize;
    // The rectangle is in twips, and the pixel size is rounded: with 20 twips a pixel, from 0 to
    // 11000 gives 550 pixels.
    data->StageRect = QRectF(r.Xmin, r.Ymin, double(r.Xmax) - r.Xmin, double(r.Ymax) - r.Ymin);
    int width = int(std::lround(data->StageRect.width() / swf::TwipsPerPixel));
    int height = int(std::lround(data->StageRect.height() / swf::TwipsPerPixel));
    if (width <= 0 || height <= 0 || width > limits.MaxStageSide || height > limits.MaxStageSide)
        throw swf::ESWFError("The stage of " + std::to_string(width) + "x" +
                                 std::to_string(height) + " pixels is empty or exceeds " +
                                 std::to_string(limits.MaxStageSide) + " pixels a side",
                             swf::TErrorKind::Limit);
    data->StageSize = QSize(width, height);
    // The header's rate is 8.8 fixed point; zero falls back to DefaultFrameRate.
    double rate = swf::Fixed8ToFloat(header.FrameRate);
    data->FrameRate = rate > 0 ? rate : DefaultFrameRate;

    TLoader(*data).Run();
    return std::shared_ptr<const TPlayerMovie>(new TPlayerMovie(std::move(data)));
}

std::shared_ptr<const TPlayerMovie> LoadMovie(std::span<const uint8_t> bytes,
                                              const TPlayerLimits& limits) {
    return LoadMovieSource(swf::TSWFSource::FromBytes(bytes, SourceOptions(limits)), limits);
}

namespace {

std::shared_ptr<const TPlayerMovie> LoadFilePart(const std::string& fileName, uint64_t offset,
                                                 std::optional<uint64_t> length,
                                                 const TPlayerLimits& limits) {
    // The source refuses anything but a regular file: a FIFO or a device
    // would block or never end.
    auto source = swf::TSWFSource::Open(fileName, offset, length, SourceOptions(limits));
    // Only errors from reading the movie get the quoted file name; those Open throws pass through
    // as they are.
    try {
        return LoadMovieSource(std::move(source), limits);
    } catch (const swf::ESWFError& e) {
        throw e.Within("\"" + fileName + "\"");
    }
}

} // namespace

std::shared_ptr<const TPlayerMovie> LoadMovieFile(const std::string& fileName,
                                                  const TPlayerLimits& limits) {
    // The whole file: from offset 0, with no length.
    return LoadFilePart(fileName, 0, std::nullopt, limits);
}

std::shared_ptr<const TPlayerMovie> LoadMovieFile(const std::string& fileName, uint64_t offset,
                                                  uint64_t length, const TPlayerLimits& limits) {
    // A movie lying inside a larger file: length bytes from offset.
    return LoadFilePart(fileName, offset, length, limits);
}

} // namespace player
