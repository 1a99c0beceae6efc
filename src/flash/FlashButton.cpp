/*
 * Wraps either a DefineButton or a DefineButton2 tag; the constructor and Assign each leave only
 * one of Button1 and Button2 set. ReleaseActions points the shared Script at the list run on
 * release: the plain button's single list, or the DefineButton2 condition carrying the
 * OverDownToOverUp flag, added when missing. Writing emits the button tag, followed by a sound tag
 * with the same character id only when some transition has a sound.
 */
#include "FlashButton.h"

#include <array>

namespace flash {

namespace {
constexpr int AdvancedButtonVersion = 3;
constexpr int PlainButtonVersion = 1;
constexpr std::array AllSoundSlots = {
    swf::TButtonSoundSlot::OverUpToIdle, swf::TButtonSoundSlot::IdleToOverUp,
    swf::TButtonSoundSlot::OverUpToOverDown, swf::TButtonSoundSlot::OverDownToOverUp};
} // namespace

TFlashButton::TFlashButton(bool trackAsMenu, bool advanced) : Script(nullptr) {
    if (advanced) {
        Button2 = std::make_unique<swf::TSWFDefineButton2>();
        Button2->TrackAsMenu = trackAsMenu;
    } else {
        Button1 = std::make_unique<swf::TSWFDefineButton>();
    }
}

swf::TSWFButtonRecord& TFlashButton::AddRecord(const TFlashVisualObject& obj, uint8_t states,
                                               uint16_t depth) {
    swf::TSWFButtonRecord& record = ButtonTag().AddRecord(obj.CharacterId(), states, depth);
    if (Advanced())
        record.ColorTransform();
    return record;
}

TFlashActionScript& TFlashButton::ReleaseActions() {
    if (!Advanced()) {
        Script.SetList(Button1->Actions);
        return Script;
    }
    for (auto& condition : Button2->Actions) {
        // The first condition with the release bit is reused even if other bits are also set, so
        // repeated calls add to the same list.
        if (condition->Conditions & swf::ButtonCondition::OverDownToOverUp) {
            Script.SetList(*condition);
            return Script;
        }
    }
    Script.SetList(Button2->AddCondAction(swf::ButtonCondition::OverDownToOverUp));
    return Script;
}

void TFlashButton::SetCharacterId(uint16_t id) {
    TFlashVisualObject::SetCharacterId(id);
    // Keeps the tag's id equal to the object's id.
    ButtonTag().ButtonId = id;
}

void TFlashButton::Assign(const swf::TBasedSWFObject& source) {
    TFlashVisualObject::Assign(source);
    const auto& button = static_cast<const TFlashButton&>(source);
    if (button.Advanced()) {
        Button1.reset();
        Button2 = std::make_unique<swf::TSWFDefineButton2>();
        Button2->Assign(*button.Button2);
    } else {
        Button2.reset();
        Button1 = std::make_unique<swf::TSWFDefineButton>();
        Button1->Assign(*button.Button1);
    }
    Sounds.Assign(button.Sounds);
    // Runs last so the newly built tag takes the copied id.
    SetCharacterId(button.CharacterId());
}

int TFlashButton::MinVersion() const {
    return Advanced() ? AdvancedButtonVersion : PlainButtonVersion;
}

bool TFlashButton::HasSounds() const {
    // A button has sounds when any of the four transitions has one.
    for (auto slot : AllSoundSlots) {
        if (Sounds.FindSound(slot))
            return true;
    }
    return false;
}

void TFlashButton::WriteToStream(swf::TBitsEngine& be) {
    ButtonTag().WriteToStream(be);
    if (!HasSounds())
        return;
    // The sound tag names its button by character id, set at write time.
    Sounds.ButtonId = CharacterId();
    Sounds.WriteToStream(be);
}

} // namespace flash
