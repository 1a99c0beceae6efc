#include "FlashMovie.h"

#include "FlashButton.h"

#include "swf/SWFDisplayList.h"
#include "swf/SWFError.h"

#include <algorithm>
#include <cmath>

namespace flash {

namespace {
constexpr int InitialVersion = 5;
constexpr uint16_t LastCharacterId = 0xFFFF;
} // namespace

TFlashMovie::TFlashMovie(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax, float frameRate,
                         bool pixelUnits)
    : TBasedSWFStream(xMin, yMin, xMax, yMax, frameRate, pixelUnits) {
    SetVersion(InitialVersion);
}

TFlashMovie::~TFlashMovie() = default;

void TFlashMovie::RegisterCharacter(std::unique_ptr<TFlashIDObject> object) {
    if (IdsExhausted)
        throw swf::ESWFError("The movie has more than 65535 characters");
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

TFlashActionScript& TFlashMovie::FrameActions() {
    if (!FFrameActions) {
        FFrameActions = std::make_unique<TFlashActionScript>();
        FFrameActions->SetOwner(this);
    }
    return *FFrameActions;
}

TFlashPlaceObject& TFlashMovie::PlaceObject(const TFlashVisualObject& obj, uint16_t depth) {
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

void TFlashMovie::AddTag(std::unique_ptr<swf::TSWFObject> tag) { Objects.push_back(std::move(tag)); }

void TFlashMovie::ShowFrame(uint16_t count) {
    if (FFrameActions)
        Objects.push_back(std::move(FFrameActions));
    if (count == 0)
        count = 1;
    for (uint16_t i = 0; i < count; ++i)
        Objects.push_back(std::make_unique<swf::TSWFShowFrame>());
    SetFrameCount(uint16_t(FrameCount() + count));
}

size_t TFlashMovie::IndexOf(const swf::TBasedSWFObject& object) const {
    auto it = std::find_if(Objects.begin(), Objects.end(),
                           [&](const auto& item) { return item.get() == &object; });
    return size_t(it - Objects.begin());
}

void TFlashMovie::MoveBefore(const swf::TBasedSWFObject& object,
                             const swf::TBasedSWFObject& before) {
    size_t from = IndexOf(object);
    size_t to = IndexOf(before);
    if (from >= Objects.size() || to >= Objects.size() || from <= to)
        return;
    auto first = Objects.begin() + std::ptrdiff_t(to);
    auto last = Objects.begin() + std::ptrdiff_t(from);
    std::rotate(first, last, last + 1);
}

void TFlashMovie::MakeStream() {
    BodyStream().Clear();
    int version = Version();
    uint16_t frames = 0;
    bool placed = false;
    {
        swf::TBitsEngine be(BodyStream());
        size_t count = Objects.size();
        for (size_t i = 0; i < count; ++i) {
            swf::TBasedSWFObject& item = *Objects[i];
            if (OnProgress) {
                double percent = double(i + 1) / double(count) * 100.0;
                OnProgress(*this, int(std::nearbyint(percent)), swf::TProgressStage::Build);
            }
            version = std::max(version, item.MinVersion());
            if (item.ObjectKind() == swf::TObjectKind::SWFTag) {
                uint16_t code = static_cast<swf::TSWFObject&>(item).TagCode();
                if (code == uint16_t(swf::TTagCode::ShowFrame))
                    ++frames;
                else if (code == uint16_t(swf::TTagCode::PlaceObject) ||
                         code == uint16_t(swf::TTagCode::PlaceObject2) ||
                         code == uint16_t(swf::TTagCode::PlaceObject3))
                    placed = true;
            } else if (auto* place = dynamic_cast<TFlashPlaceObject*>(&item)) {
                place->SetSWFVersion(uint8_t(version));
                placed = true;
            }
            item.WriteToStream(be);
        }
        if (frames == 0 && placed) {
            swf::WriteTagHeader(be, uint16_t(swf::TTagCode::ShowFrame), 0);
            frames = 1;
        }
        swf::WriteTagHeader(be, uint16_t(swf::TTagCode::End), 0);
    }
    SetFrameCount(frames);
    if (version > Version())
        SetVersion(version);
}

} // namespace flash
