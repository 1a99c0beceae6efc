/*
 * Builds a movie as one ordered list of plain tags and movie objects, then writes that list as SWF
 * tags. The Add methods create characters, make this movie their owner, give them the next id and
 * append them. PlaceObject, RemoveObject, StartSound and ShowFrame append display-list and control
 * entries to the same list. Writing is a pass with three steps. BeginPass writes the stream-sound
 * head, WritePass writes objects from the pass's resume index while tracking frames, placements
 * and the highest version needed, and EndPass closes the tags and stores the frame count and
 * version. MakeStream runs a whole pass into the body stream, while BeginTags, WriteTags and
 * EndTags spread one pass over several calls.
 */
#include "FlashMovie.h"

#include "FlashButton.h"
#include "FlashFont.h"
#include "FlashImage.h"
#include "FlashShape.h"
#include "FlashSound.h"
#include "swf/SWFDisplayList.h"
#include "swf/SWFError.h"
#include "swf/SWFSounds.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace flash {

namespace {
// The version a new movie starts at; EndPass only ever raises it.
constexpr int InitialVersion = 5;
// Reserved on top of the summed size hints, 1 MiB, for tags whose hint does not cover what they
// write.
constexpr size_t BodyReserveSlack = 1 << 20; // tags without a size hint
constexpr uint16_t LastCharacterId = 0xFFFF;
} // namespace

TFlashMovie::TFlashMovie(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax, float frameRate,
                         bool pixelUnits)
    : TBasedSWFStream(xMin, yMin, xMax, yMax, frameRate, pixelUnits) {
    SetVersion(InitialVersion);
}

TFlashMovie::~TFlashMovie() = default;

void TFlashMovie::RegisterCharacter(std::unique_ptr<TFlashIDObject> object) {
    // Ids run from 1 to 65535. After 65535 is handed out, the counter is not incremented, which
    // would wrap to 0. The flag is set instead, so the next call throws, and the rejected object
    // is destroyed with its unique_ptr without being added.
    if (IdsExhausted)
        throw swf::ESWFError("The movie has more than 65535 characters", swf::TErrorKind::Limit);
    // SetOwner runs first so OwnerChanged can bind the object to this movie's units before the
    // caller draws into it.
    object->SetOwner(this);
    object->SetCharacterId(FNextCharacterId);
    Objects.push_back(std::move(object));
    if (FNextCharacterId == LastCharacterId)
        IdsExhausted = true;
    else
        ++FNextCharacterId;
}

TFlashButton& TFlashMovie::AddButton(bool trackAsMenu, bool advanced) {
    return AddCharacter(std::make_unique<TFlashButton>(trackAsMenu, advanced));
}

swf::TWinRect TFlashMovie::ScaledRect(const swf::TWinRect& rect) const {
    auto scaled = [&](int32_t v) {
        // The product is widened to 64 bits so it can be range-checked instead of overflowing;
        // with a factor of 20, 200 becomes 4000 twips.
        int64_t twips = int64_t(v) * UnitFactor();
        if (twips < std::numeric_limits<int32_t>::min() ||
            twips > std::numeric_limits<int32_t>::max())
            throw swf::ESWFError("Movie: coordinate " + std::to_string(v) + " is out of range",
                                 swf::TErrorKind::Limit);
        return int32_t(twips);
    };
    return {scaled(rect.Left), scaled(rect.Top), scaled(rect.Right), scaled(rect.Bottom)};
}

TFlashShape& TFlashMovie::AddShape(std::unique_ptr<TFlashShape> shape) {
    if (!shape)
        shape = std::make_unique<TFlashShape>();
    return AddCharacter(std::move(shape));
}

TFlashShape& TFlashMovie::AddRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return AddRectangle(swf::TWinRect{left, top, right, bottom});
}

TFlashShape& TFlashMovie::AddRectangle(const swf::TWinRect& rect) {
    // Scaled before the shape is created, so an out-of-range rectangle throws without adding a
    // shape.
    swf::TWinRect bounds = ScaledRect(rect);
    TFlashShape& shape = AddShape();
    shape.Bounds().SetWinRect(bounds);
    // Absolute corners draw the same edges as the deltas and cannot overflow.
    TFlashEdges& pen = shape.Edges();
    // The pen takes caller units because the shape's edges apply the owner's factor themselves,
    // which works only because AddShape has already set the owner.
    pen.MoveTo(rect.Left, rect.Top);
    pen.LineTo(rect.Right, rect.Top);
    pen.LineTo(rect.Right, rect.Bottom);
    pen.LineTo(rect.Left, rect.Bottom);
    pen.LineTo(rect.Left, rect.Top);
    pen.EndShape();
    return shape;
}

TFlashFont& TFlashMovie::AddFont(const TLogFont& font, bool asDevice) {
    // The abs of the widened value makes a negative height count by its size: -12 with a factor of
    // 20 gives 240 twips, which must fit 16 bits.
    int64_t size = std::abs(int64_t(font.Height)) * UnitFactor();
    if (size > std::numeric_limits<uint16_t>::max())
        throw swf::ESWFError("Font \"" + font.Name + "\": a height of " +
                                 std::to_string(font.Height) + " pixels is too large",
                             swf::TErrorKind::Limit);
    auto object =
        std::make_unique<TFlashFont>(font.Name, font.Bold, font.Italic, uint16_t(size), asDevice);
    TFlashFont& result = AddCharacter(std::move(object));
    result.SetCharset(font.Charset);
    return result;
}

TFlashText& TFlashMovie::AddText(std::u32string_view text, uint32_t color, TFlashFont& font,
                                 const swf::TWinRect& rect) {
    swf::TWinRect bounds = ScaledRect(rect);
    auto object = std::make_unique<TFlashText>(font);
    object->SetText(text);
    object->SetColor(color);
    object->Bounds().SetWinRect(bounds);
    object->SetTextHeight(font.Size());
    return AddCharacter(std::move(object));
}

TFlashText& TFlashMovie::AddText(std::string_view text, uint32_t color, TFlashFont& font,
                                 const swf::TWinRect& rect) {
    // The converted code points live in a temporary that lasts until the inner call returns.
    return AddText(std::u32string_view(Utf8ToCodePoints(text)), color, font, rect);
}

TFlashImage& TFlashMovie::AddImage(const std::string& fileName) {
    auto image = std::make_unique<TFlashImage>();
    // An exception from LoadFromFile skips AddCharacter, so the image is destroyed and never gets
    // an id.
    if (!fileName.empty())
        image->LoadFromFile(fileName);
    return AddCharacter(std::move(image));
}

TFlashSound& TFlashMovie::AddSound(const std::string& fileName) {
    auto sound = std::make_unique<TFlashSound>();
    if (!fileName.empty()) {
        // Only ESWFError is absorbed, and the sound is still added with an id. Other exceptions
        // propagate and nothing is added.
        try {
            sound->LoadFromFile(fileName);
        } catch (const swf::ESWFError&) {
            // Left empty; LoadError keeps the reason for the caller's warnings.
        }
    }
    return AddCharacter(std::move(sound));
}

TFlashSound& TFlashMovie::BackgroundSound() {
    // Not passed through RegisterCharacter, so it gets no id from the counter; the pass writes it
    // as a stream head and blocks, not as a list entry.
    if (!FBackgroundSound) {
        FBackgroundSound = std::make_unique<TFlashSound>();
        FBackgroundSound->SetOwner(this);
        FBackgroundSound->Loop = true;
    }
    return *FBackgroundSound;
}

void TFlashMovie::StartSound(const TFlashSound& sound) {
    auto tag = std::make_unique<swf::TSWFStartSound>();
    tag->SoundId = sound.CharacterId();
    AddTag(std::move(tag));
}

TFlashActionScript& TFlashMovie::FrameActions() {
    if (!FFrameActions) {
        FFrameActions = std::make_unique<TFlashActionScript>();
        FFrameActions->SetOwner(this);
    }
    return *FFrameActions;
}

TFlashPlaceObject& TFlashMovie::PlaceObject(const TFlashVisualObject& obj, uint16_t depth) {
    // A placement is not a character, so it takes no id of its own; it records obj's id as it is
    // at this moment.
    auto place = std::make_unique<TFlashPlaceObject>(this, depth, &obj);
    TFlashPlaceObject& result = *place;
    Objects.push_back(std::move(place));
    return result;
}

void TFlashMovie::RemoveObject(uint16_t depth, const TFlashIDObject* obj) {
    if (obj)
        AddTag(std::make_unique<swf::TSWFRemoveObject>(obj->CharacterId(), depth));
    else
        AddTag(std::make_unique<swf::TSWFRemoveObject2>(depth));
}

void TFlashMovie::AddTag(std::unique_ptr<swf::TSWFObject> tag) {
    Objects.push_back(std::move(tag));
}

void TFlashMovie::ShowFrame(uint16_t count) {
    // The pending script is moved in ahead of the ShowFrame tags, which ties it to the frame they
    // close. The moved-from pointer is null, so the next FrameActions call starts a new script.
    if (FFrameActions)
        Objects.push_back(std::move(FFrameActions));
    if (count == 0)
        count = 1;
    for (uint16_t i = 0; i < count; ++i)
        Objects.push_back(std::make_unique<swf::TSWFShowFrame>());
    // A running count for callers; EndPass replaces it with the number of ShowFrame tags actually
    // written.
    SetFrameCount(uint16_t(FrameCount() + count));
}

size_t TFlashMovie::IndexOf(const swf::TBasedSWFObject& object) const {
    auto it = std::find_if(Objects.begin(), Objects.end(),
                           [&](const auto& item) { return item.get() == &object; });
    // Returns Objects.size() when the object is not in the list, which MoveBefore treats as
    // nothing to do.
    return size_t(it - Objects.begin());
}

void TFlashMovie::MoveBefore(const swf::TBasedSWFObject& object,
                             const swf::TBasedSWFObject& before) {
    size_t from = IndexOf(object);
    size_t to = IndexOf(before);
    // Only an object that comes later is moved; from <= to also covers an object moved before
    // itself.
    if (from >= Objects.size() || to >= Objects.size() || from <= to)
        return;
    auto first = Objects.begin() + std::ptrdiff_t(to);
    auto last = Objects.begin() + std::ptrdiff_t(from);
    // Rotating [to, from] by one puts the object at to and shifts the rest up one place: A B C D
    // with D moved before B gives A D B C.
    std::rotate(first, last, last + 1);
}

void TFlashMovie::MakeStream() {
    BodyStream().Clear();
    // Sized once: growing a body of hundreds of megabytes step by step would
    // briefly hold it twice over.
    size_t hint = 0;
    for (const auto& item : Objects)
        hint += item->SizeHint();
    BodyStream().Data.reserve(hint + BodyReserveSlack);
    BeginPass(BodyStream());
    try {
        // false keeps every payload, so MakeStream can be run again on the same movie.
        WritePass(false);
    } catch (...) {
        // The half-done pass is dropped so the assert in BeginPass lets a later MakeStream or
        // BeginTags start again.
        Pass.reset();
        throw;
    }
    EndPass();
}

void TFlashMovie::BeginTags(swf::TStream& dest) {
    // A pass a failure left behind ends here.
    Pass.reset();
    BeginPass(dest);
}

void TFlashMovie::WriteTags() {
    // true frees each payload once it is written, so memory held by finished objects is returned
    // as the movie is written.
    WritePass(true);
}

void TFlashMovie::EndTags() {
    // Writes whatever was added after the last WriteTags before closing the pass.
    WritePass(true);
    EndPass();
}

void TFlashMovie::BeginPass(swf::TStream& dest) {
    assert(!Pass && "one pass over the objects at a time");
    Pass = std::make_unique<TTagPass>(dest);
    Pass->Version = Version();
    // Only a background sound that has data streams. Its head is written before any object in the
    // list.
    Pass->Stream =
        FBackgroundSound && FBackgroundSound->HasData() ? FBackgroundSound.get() : nullptr;
    if (Pass->Stream) {
        swf::TSWFSoundStreamHead2 head;
        Pass->Stream->FillStreamHead(head, FrameRate());
        // The version grows to what the stream sound and its head need, on top of the movie's
        // current version.
        Pass->Version = std::max({Pass->Version, Pass->Stream->MinVersion(), head.MinVersion()});
        head.WriteToStream(Pass->Engine);
    }
}

void TFlashMovie::WritePass(bool release) {
    assert(Pass && "BeginPass starts the pass");
    TTagPass& pass = *Pass;
    swf::TBitsEngine& be = pass.Engine;
    const size_t count = Objects.size();
    // i is a reference to pass.Next, so the index survives between WriteTags calls and each call
    // continues where the last one stopped. After an exception it stays on the object that failed.
    for (size_t& i = pass.Next; i < count; ++i) {
        swf::TBasedSWFObject& item = *Objects[i];
        if (OnProgress) {
            // Percent of the list reached: object 3 of 8 is 37.5, which nearbyint rounds to the
            // even 38.
            double percent = double(i + 1) / double(count) * 100.0;
            OnProgress(*this, int(std::nearbyint(percent)), swf::TProgressStage::Build);
        }
        // Raised before the object is written, so a placement sees a version that covers every
        // earlier object.
        pass.Version = std::max(pass.Version, item.MinVersion());
        if (item.ObjectKind() == swf::TObjectKind::SWFTag) {
            uint16_t code = static_cast<swf::TSWFObject&>(item).TagCode();
            if (code == uint16_t(swf::TTagCode::ShowFrame)) {
                // The stream block is written here, before the ShowFrame tag itself is written
                // below, so each frame carries one block.
                if (pass.Stream)
                    pass.Stream->WriteStreamBlock(be);
                ++pass.Frames;
            } else if (code == uint16_t(swf::TTagCode::PlaceObject) ||
                       code == uint16_t(swf::TTagCode::PlaceObject2) ||
                       code == uint16_t(swf::TTagCode::PlaceObject3))
                pass.Placed = true;
        } else if (auto* place = dynamic_cast<TFlashPlaceObject*>(&item)) {
            // The placement gets the version reached so far; objects after it may still raise the
            // movie's version.
            place->SetSWFVersion(uint8_t(pass.Version));
            pass.Placed = true;
        }
        item.WriteToStream(be);
        if (release)
            item.ReleasePayload();
    }
}

void TFlashMovie::EndPass() {
    assert(Pass && "BeginPass starts the pass");
    // Whatever happens, the pass is over.
    const std::unique_ptr<TTagPass> pass = std::move(Pass);
    // A movie that places something but never shows a frame gets one ShowFrame, so what was placed
    // is displayed and the count is 1.
    if (pass->Frames == 0 && pass->Placed) {
        swf::WriteTagHeader(pass->Engine, uint16_t(swf::TTagCode::ShowFrame), 0);
        pass->Frames = 1;
    }
    swf::WriteTagHeader(pass->Engine, uint16_t(swf::TTagCode::End), 0);
    SetFrameCount(pass->Frames);
    // The version is only raised, so a higher version set by the caller is kept.
    if (pass->Version > Version())
        SetVersion(pass->Version);
}

} // namespace flash
