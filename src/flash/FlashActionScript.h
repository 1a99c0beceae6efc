#pragma once

#include "FlashObject.h"
#include "swf/SWFActions.h"

#include <memory>
#include <string>

namespace flash {

// Builds an action list: as the movie's frame actions it becomes a DoAction
// tag; as a button's script it fills the button's list.
class TFlashActionScript : public TFlashObject {
public:
    // Without a list the script makes and owns one.
    explicit TFlashActionScript(swf::TSWFActionList* list = nullptr);

    swf::TSWFActionList& Actions() { return *List; }
    const swf::TSWFActionList& Actions() const { return *List; }
    bool OwnsList() const { return OwnedList != nullptr; }
    // Points the script at a list it does not own.
    void SetList(swf::TSWFActionList& list);

    void GotoAndPlay(uint16_t frame);
    void GotoAndStop(uint16_t frame);
    void Play();
    void Stop();
    void GetURL(const std::string& url, const std::string& target);
    // Adds the value to the last action when it is a Push, else appends one.
    void Push(swf::TPushVariant value);

    void Assign(const swf::TBasedSWFObject& source) override;
    int MinVersion() const override;
    void WriteToStream(swf::TBitsEngine& be) override;

private:
    std::unique_ptr<swf::TSWFActionList> OwnedList;
    swf::TSWFActionList* List;
};

} // namespace flash
