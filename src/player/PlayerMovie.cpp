#include "player/PlayerMovie.h"

#include "player/Bitmaps.h"
#include "player/MovieData.h"
#include "player/Shapes.h"
#include "swf/SWFBitmaps.h"
#include "swf/SWFButtons.h"
#include "swf/SWFDisplayList.h"
#include "swf/SWFFile.h"
#include "swf/SWFFonts.h"
#include "swf/SWFTagFactory.h"
#include "swf/Streams.h"

#include <algorithm>
#include <cmath>

namespace player {

namespace {

using swf::TTagCode;

constexpr double DefaultFrameRate = 12.0;
constexpr double GlyphEmSquare = 1024.0;

QColor ColorOfRGBA(uint32_t rgba) {
    return QColor(int(rgba & 0xFF), int(rgba >> 8 & 0xFF), int(rgba >> 16 & 0xFF),
                  int(rgba >> 24 & 0xFF));
}

template <typename T>
std::unique_ptr<T> ReadTag(const swf::TSWFFile& file, const swf::TRawTag& tag) {
    // Unnamed: the loader names the tag around all it does with it.
    std::unique_ptr<swf::TSWFObject> object = swf::ReadTagBody(file.Version, tag, file.Body(tag));
    auto* typed = dynamic_cast<T*>(object.get());
    if (!typed)
        return nullptr;
    object.release();
    return std::unique_ptr<T>(typed);
}

class TLoader {
public:
    TLoader(TPlayerMovieData& data, const TPlayerLimits& limits) : D(data), Limits(limits) {}

    void Run() {
        TFrame frame;
        for (const swf::TRawTag& tag : D.File.Tags) {
            if (tag.Code == uint16_t(TTagCode::End))
                break;
            if (tag.Code == uint16_t(TTagCode::ShowFrame)) {
                D.Frames.push_back(std::move(frame));
                frame = {};
                continue;
            }
            try {
                ReadOne(tag, frame);
            } catch (const swf::ESWFError& e) {
                throw e.Within(swf::TagLabel(tag));
            }
        }
        // Control tags after the last ShowFrame never show, except in a
        // movie without any ShowFrame, which is then one frame.
        if (D.Frames.empty())
            D.Frames.push_back(std::move(frame));
        for (size_t f = 0; f < D.Frames.size(); ++f)
            for (const std::string& label : D.Frames[f].Labels)
                D.Labels.emplace(label, int(f));
        MakeSnapshots();
    }

private:
    // Reads one tag into the dictionary or the frame under construction.
    void ReadOne(const swf::TRawTag& tag, TFrame& frame) {
        const swf::TSWFFile& file = D.File;
        switch (TTagCode(tag.Code)) {
        case TTagCode::DefineShape:
        case TTagCode::DefineShape2:
        case TTagCode::DefineShape3:
        case TTagCode::DefineShape4: {
            auto shape = ReadTag<swf::TSWFDefineShape>(file, tag);
            if (!shape)
                return;
            bool winding = false;
            if (auto* s4 = dynamic_cast<const swf::TSWFDefineShape4*>(shape.get()))
                winding = s4->UsesFillWindingRule;
            Define(shape->ShapeId, BuildShape(*shape, winding, file.Version));
            return;
        }
        case TTagCode::DefineBitsJPEG2:
        case TTagCode::DefineBitsJPEG3: {
            std::shared_ptr<const swf::TSWFDefineBits> bits =
                ReadTag<swf::TSWFDefineBits>(file, tag);
            if (!bits)
                return;
            std::span<const uint8_t> alpha;
            if (auto* j3 = dynamic_cast<const swf::TSWFDefineBitsJPEG3*>(bits.get()))
                alpha = j3->AlphaData;
            const int64_t limit = PixelLimit();
            DefineBitmap(
                bits->CharacterId, DecodeJPEG(JPEGBytes(*bits), alpha, limit),
                [bits, alpha, limit] { return DecodeJPEG(JPEGBytes(*bits), alpha, limit); });
            return;
        }
        case TTagCode::DefineBitsLossless:
        case TTagCode::DefineBitsLossless2: {
            std::shared_ptr<const swf::TSWFDefineBitsLossless> bits =
                ReadTag<swf::TSWFDefineBitsLossless>(file, tag);
            if (!bits)
                return;
            const int64_t limit = PixelLimit();
            DefineBitmap(bits->CharacterId, DecodeLossless(*bits, limit),
                         [bits, limit] { return DecodeLossless(*bits, limit); });
            return;
        }
        case TTagCode::DefineFont:
        case TTagCode::DefineFont2: {
            auto font = ReadTag<swf::TSWFDefineFont>(file, tag);
            if (!font)
                return;
            TFontDef def;
            for (size_t g = 0; g < font->GlyphCount(); ++g)
                def.Glyphs.push_back(BuildGlyph(font->Glyph(g)));
            Define(font->FontId, std::move(def));
            return;
        }
        case TTagCode::DefineText:
        case TTagCode::DefineText2: {
            auto text = ReadTag<swf::TSWFDefineText>(file, tag);
            if (text)
                Define(text->TextId, BuildText(*text));
            return;
        }
        case TTagCode::DefineButton:
        case TTagCode::DefineButton2: {
            auto button = ReadTag<swf::TSWFBasedButton>(file, tag);
            if (button)
                DefineButton(std::shared_ptr<swf::TSWFBasedButton>(std::move(button)));
            return;
        }
        case TTagCode::PlaceObject:
            frame.Ops.push_back(ReadPlaceObject(tag));
            return;
        case TTagCode::PlaceObject2:
        case TTagCode::PlaceObject3: {
            auto place = ReadTag<swf::TSWFPlaceObject2>(file, tag);
            if (!place)
                return;
            frame.Ops.push_back(PlaceOp(*place));
            return;
        }
        case TTagCode::RemoveObject: {
            auto remove = ReadTag<swf::TSWFRemoveObject>(file, tag);
            if (!remove)
                return;
            TDisplayOp op;
            op.Kind = TDisplayOp::TKind::Remove;
            op.Depth = remove->Depth;
            op.CharacterId = remove->CharacterId;
            frame.Ops.push_back(op);
            return;
        }
        case TTagCode::RemoveObject2: {
            auto remove = ReadTag<swf::TSWFRemoveObject2>(file, tag);
            if (!remove)
                return;
            TDisplayOp op;
            op.Kind = TDisplayOp::TKind::Remove;
            op.Depth = remove->Depth;
            frame.Ops.push_back(op);
            return;
        }
        case TTagCode::DoAction: {
            auto action = ReadTag<swf::TSWFDoAction>(file, tag);
            if (!action)
                return;
            frame.Actions.push_back(std::move(action));
            return;
        }
        case TTagCode::SetBackgroundColor: {
            auto background = ReadTag<swf::TSWFSetBackgroundColor>(file, tag);
            if (background)
                D.Background =
                    QColor(background->Color.R, background->Color.G, background->Color.B);
            return;
        }
        case TTagCode::FrameLabel: {
            auto label = ReadTag<swf::TSWFFrameLabel>(file, tag);
            if (!label)
                return;
            frame.Labels.push_back(label->Name);
            return;
        }
        default:
            // Not drawn; the sound tags are the sound track's (SoundTrack.h).
            return;
        }
    }

    int64_t PixelLimit() const {
        return std::min(Limits.MaxBitmapPixels, Limits.MaxTotalBitmapPixels - TotalPixels);
    }

    static std::span<const uint8_t> JPEGBytes(const swf::TSWFDefineBits& bits) { return bits.Data; }

    template <typename T> void Define(uint16_t id, T&& def) {
        // The first definition of an id holds.
        D.Characters.emplace(id, TCharacter(std::forward<T>(def)));
    }

    // Decoding checked the data; a bitmap over the bytes kept keeps only
    // its tag, to be decoded again by decode when drawn.
    void DefineBitmap(uint16_t id, QImage image, std::function<QImage()> decode) {
        TotalPixels += int64_t(image.width()) * image.height();
        TBitmapDef def{image};
        image = QImage();
        const int64_t bytes = def.Padded.sizeInBytes();
        if (KeptBytes + bytes > Limits.MaxKeptBitmapBytes) {
            def.Padded = QImage();
            def.Decode = std::move(decode);
        } else {
            KeptBytes += bytes;
        }
        Define(id, std::move(def));
    }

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

    void DefineButton(std::shared_ptr<swf::TSWFBasedButton> button) {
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
        std::stable_sort(def.Records.begin(), def.Records.end(),
                         [](const auto& a, const auto& b) { return a.Depth < b.Depth; });
        if (auto* b2 = dynamic_cast<const swf::TSWFDefineButton2*>(button.get())) {
            for (const auto& cond : b2->Actions)
                def.Actions.push_back({cond->Conditions, cond.get()});
        } else if (auto* b1 = dynamic_cast<const swf::TSWFDefineButton*>(button.get())) {
            // The first button tag's one list runs on release.
            def.Actions.push_back({swf::ButtonCondition::OverDownToOverUp, &b1->Actions});
        }
        uint16_t id = button->ButtonId;
        def.Tag = std::move(button);
        Define(id, std::move(def));
    }

    static TDisplayOp PlaceOp(const swf::TSWFPlaceObject2& place) {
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
    TDisplayOp ReadPlaceObject(const swf::TRawTag& tag) const {
        swf::TBitsReader reader(D.File.Body(tag), tag.BodyOffset);
        TDisplayOp op;
        op.CharacterId = reader.ReadWord();
        op.Depth = reader.ReadWord();
        op.Matrix = ToTransform(reader.ReadMatrix());
        if (reader.Remaining() > 0)
            op.ColorTransform = TColorTransform::FromRec(reader.ReadColorTransform(false));
        return op;
    }

    void MakeSnapshots() {
        TDisplayList list;
        for (int f = 0; f < int(D.Frames.size()); ++f) {
            ApplyFrame(D, f, list);
            if (f % TPlayerMovieData::SnapshotInterval == 0)
                D.Snapshots.push_back(list);
        }
    }

    TPlayerMovieData& D;
    const TPlayerLimits& Limits;
    int64_t TotalPixels = 0;
    int64_t KeptBytes = 0;
};

// The header's length is checked by the reader, before it inflates.
void CheckFileSize(std::span<const uint8_t> bytes, const TPlayerLimits& limits) {
    if (bytes.size() > limits.MaxFileSize)
        throw swf::ESWFError("The movie of " + std::to_string(bytes.size()) +
                                 " bytes exceeds the limit of " +
                                 std::to_string(limits.MaxFileSize),
                             swf::TErrorKind::Limit);
}

} // namespace

void ApplyFrame(const TPlayerMovieData& data, int frame, TDisplayList& list) {
    assert(frame >= 0 && frame < int(data.Frames.size()) && "frame out of range");
    for (const TDisplayOp& op : data.Frames[size_t(frame)].Ops) {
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

TPlayerMovie::TPlayerMovie(std::unique_ptr<TPlayerMovieData> data) : D(std::move(data)) {}

TPlayerMovie::~TPlayerMovie() = default;

int TPlayerMovie::FrameCount() const {
    return int(D->Frames.size());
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

const swf::TSWFFile& TPlayerMovie::File() const {
    return D->File;
}

std::shared_ptr<const TPlayerMovie> LoadMovie(std::span<const uint8_t> bytes,
                                              const TPlayerLimits& limits) {
    CheckFileSize(bytes, limits);
    auto data = std::make_unique<TPlayerMovieData>();
    data->File = swf::ReadSWFFile(bytes, limits.MaxFileSize);
    const swf::TRectRec& r = data->File.FrameSize;
    data->StageRect = QRectF(r.Xmin, r.Ymin, double(r.Xmax) - r.Xmin, double(r.Ymax) - r.Ymin);
    int width = int(std::lround(data->StageRect.width() / swf::TwipsPerPixel));
    int height = int(std::lround(data->StageRect.height() / swf::TwipsPerPixel));
    if (width <= 0 || height <= 0 || width > limits.MaxStageSide || height > limits.MaxStageSide)
        throw swf::ESWFError("The stage of " + std::to_string(width) + "x" +
                                 std::to_string(height) + " pixels is empty or exceeds " +
                                 std::to_string(limits.MaxStageSide) + " pixels a side",
                             swf::TErrorKind::Limit);
    data->StageSize = QSize(width, height);
    double rate = swf::Fixed8ToFloat(data->File.FrameRate);
    data->FrameRate = rate > 0 ? rate : DefaultFrameRate;

    TLoader(*data, limits).Run();
    return std::shared_ptr<const TPlayerMovie>(new TPlayerMovie(std::move(data)));
}

std::shared_ptr<const TPlayerMovie> LoadMovieFile(const std::string& fileName,
                                                  const TPlayerLimits& limits) {
    // A regular file only, read no further than the size it had when opened:
    // a FIFO or a device would block or never end.
    const std::vector<uint8_t> bytes = swf::ReadWholeFile(fileName, limits.MaxFileSize);
    try {
        return LoadMovie(bytes, limits);
    } catch (const swf::ESWFError& e) {
        throw e.Within("\"" + fileName + "\"");
    }
}

} // namespace player
