/*
 * Wraps a place-object tag for the movie's list. The setters scale caller units and edit the tag's
 * matrix, and MinVersion reports what the fields set so far need. WriteToStream chooses the
 * PlaceObject2 or PlaceObject3 encoding at the moment of writing.
 */
#include "FlashPlaceObject.h"

namespace flash {

namespace {
constexpr uint8_t NormalBlendModeLimit = 1; // 0 and 1 both mean normal
constexpr int PlaceObject3Version = 8;
constexpr int ClipActionsVersion = 5;
constexpr int PlaceObject2Version = 3;
} // namespace

TFlashPlaceObject::TFlashPlaceObject(TFlashMovie* owner, uint16_t depth,
                                     const TFlashVisualObject* obj) {
    SetOwner(owner);
    Tag.SetDepth(depth);
    if (obj)
        Tag.SetCharacterId(obj->CharacterId());
}

void TFlashPlaceObject::SetRotate(float angle) {
    Tag.Matrix().SetRotate(angle);
}

void TFlashPlaceObject::SetScale(float scaleX, float scaleY) {
    Tag.Matrix().SetScale(scaleX, scaleY);
}

void TFlashPlaceObject::SetTranslate(int32_t x, int32_t y) {
    // Returning before Tag.Matrix() is reached is what keeps an unmoved placement without a
    // matrix.
    if (x == 0 && y == 0 && !Tag.HasMatrix())
        return;
    int factor = UnitFactor();
    Tag.Matrix().SetTranslate(x * factor, y * factor);
}

void TFlashPlaceObject::Assign(const swf::TBasedSWFObject& source) {
    TFlashObject::Assign(source);
    Tag.Assign(static_cast<const TFlashPlaceObject&>(source).Tag);
}

bool TFlashPlaceObject::NeedsPlaceObject3() const {
    // Blend modes above 1, filter lists and cache-as-bitmap can only be written in the
    // PlaceObject3 form.
    return (Tag.HasBlendMode() && Tag.BlendMode() > NormalBlendModeLimit) || Tag.HasFilterList() ||
           Tag.HasCacheAsBitmap();
}

int TFlashPlaceObject::MinVersion() const {
    if (Tag.HasBlendMode() && Tag.BlendMode() > NormalBlendModeLimit)
        return PlaceObject3Version;
    return Tag.HasClipActions() ? ClipActionsVersion : PlaceObject2Version;
}

void TFlashPlaceObject::WriteToStream(swf::TBitsEngine& be) {
    // The form is chosen at write time, so setters called after creation still decide the
    // encoding.
    Tag.SetPlaceObject2Mode(!NeedsPlaceObject3());
    Tag.WriteToStream(be);
}

} // namespace flash
