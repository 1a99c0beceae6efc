/*
 * Handles the owner link of movie objects: Assign and SetOwner both pass through OwnerChanged, and
 * UnitFactor falls back to 1 without an owner.
 */
#include "FlashObject.h"

#include "FlashMovie.h"

#include <cassert>
#include <typeinfo>

namespace flash {

void TFlashObject::Assign(const swf::TBasedSWFObject& source) {
    assert(typeid(source) == typeid(*this) && "Assign copies an object of the same class");
    SetOwner(static_cast<const TFlashObject&>(source).FOwner);
}

void TFlashObject::SetOwner(TFlashMovie* owner) {
    FOwner = owner;
    OwnerChanged();
}

int TFlashObject::UnitFactor() const {
    return FOwner ? FOwner->UnitFactor() : 1;
}

} // namespace flash
