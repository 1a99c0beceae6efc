#pragma once

#include "swf/SWFObject.h"

#include <cstdint>

namespace flash {

class TFlashMovie;

// Anything the movie's object list holds that is not a plain tag. Coordinates
// given to an object are in the owner movie's units.
class TFlashObject : public swf::TBasedSWFObject {
public:
    swf::TObjectKind ObjectKind() const override { return swf::TObjectKind::FlashObject; }
    void Assign(const swf::TBasedSWFObject& source) override;

    TFlashMovie* Owner() const { return FOwner; }
    void SetOwner(TFlashMovie* owner);
    // The factor from caller units to twips: the owner's, or 1 without one.
    int UnitFactor() const;

protected:
    virtual void OwnerChanged() {}

private:
    TFlashMovie* FOwner = nullptr;
};

class TFlashIDObject : public TFlashObject {
public:
    uint16_t CharacterId() const { return GetCharacterId(); }
    virtual uint16_t GetCharacterId() const { return FCharacterId; }
    virtual void SetCharacterId(uint16_t id) { FCharacterId = id; }

private:
    uint16_t FCharacterId = 0;
};

// A character that can be placed on the display list.
class TFlashVisualObject : public TFlashIDObject {};

} // namespace flash
