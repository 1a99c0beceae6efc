#pragma once

#include "FlashObject.h"
#include "swf/SWFDisplayList.h"

namespace flash {

// One display-list entry: a character at a depth, moved, scaled, rotated and
// coloured as set. Written as PlaceObject2.
class TFlashPlaceObject : public TFlashObject {
public:
    TFlashPlaceObject(TFlashMovie* owner, uint16_t depth, const TFlashVisualObject* obj);

    uint16_t Depth() const { return Tag.Depth(); }
    // The placed character's id, 0 when none.
    virtual uint16_t GetCharacterId() const { return Tag.HasCharacter() ? Tag.CharacterId() : 0; }

    // Created on first use with alpha and no terms.
    swf::TSWFColorTransform& ColorTransform() { return Tag.ColorTransform(); }
    // Degrees, combined with the scale and skew already set.
    void SetRotate(float angle);
    // 1 is unscaled; replaces the scale part of the matrix.
    void SetScale(float scaleX, float scaleY);
    // Caller units. (0, 0) on a placement without a matrix keeps it without one.
    void SetTranslate(int32_t x, int32_t y);
    // The movie's version, for the encoding of clip-event flags.
    void SetSWFVersion(uint8_t version) { Tag.SetSWFVersion(version); }

    const swf::TSWFPlaceObject3& PlaceTag() const { return Tag; }
    swf::TSWFPlaceObject3& PlaceTag() { return Tag; }

    void Assign(const swf::TBasedSWFObject& source) override;
    int MinVersion() const override;
    void WriteToStream(swf::TBitsEngine& be) override;

private:
    bool NeedsPlaceObject3() const;

    swf::TSWFPlaceObject3 Tag;
};

} // namespace flash
