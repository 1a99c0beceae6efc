#pragma once

#include "FlashActionScript.h"
#include "FlashObject.h"
#include "swf/SWFButtons.h"
#include "swf/SWFSounds.h"

#include <memory>

namespace flash {

// A button character: records showing characters in the up, over, down and
// hit states, and actions run when the button is released.
class TFlashButton : public TFlashVisualObject {
public:
    // advanced: DefineButton2 (records with colour transforms, conditional
    // actions); otherwise DefineButton.
    TFlashButton(bool trackAsMenu, bool advanced);

    bool Advanced() const { return Button2 != nullptr; }
    // states: swf::ButtonState bits. An advanced button's record carries a
    // colour transform with alpha, which the caller may set.
    swf::TSWFButtonRecord& AddRecord(const TFlashVisualObject& obj, uint8_t states, uint16_t depth);
    // The script pointed at the list run on a release over the button.
    TFlashActionScript& ReleaseActions();
    // The state sounds; the tag is written only when one of them is set.
    swf::TSWFDefineButtonSound& SoundTag() { return Sounds; }

    swf::TSWFBasedButton& ButtonTag() {
        if (Advanced())
            return *Button2;
        return *Button1;
    }

    void SetCharacterId(uint16_t id) override;
    void Assign(const swf::TBasedSWFObject& source) override;
    int MinVersion() const override;
    void WriteToStream(swf::TBitsEngine& be) override;

private:
    bool HasSounds() const;

    std::unique_ptr<swf::TSWFDefineButton2> Button2;
    std::unique_ptr<swf::TSWFDefineButton> Button1;
    swf::TSWFDefineButtonSound Sounds;
    TFlashActionScript Script;
};

} // namespace flash
