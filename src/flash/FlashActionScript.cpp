/*
 * Appends frame actions to an action list that the script either owns or borrows. GotoAndPlay and
 * GotoAndStop push the frame number and add a GotoFrame2, and Push merges consecutive values into
 * one Push action. Writing wraps the list in a DoAction tag.
 */
#include "FlashActionScript.h"

#include "swf/SWFDisplayList.h"

#include <algorithm>
#include <cassert>

namespace flash {

TFlashActionScript::TFlashActionScript(swf::TSWFActionList* list) {
    // A null list makes the script own a new one, so List is set after construction.
    if (list == nullptr) {
        OwnedList = std::make_unique<swf::TSWFActionList>();
        list = OwnedList.get();
    }
    List = list;
}

void TFlashActionScript::SetList(swf::TSWFActionList& list) {
    // Any owned list is destroyed along with the actions added to it, and List then points at the
    // caller's list.
    OwnedList.reset();
    List = &list;
}

void TFlashActionScript::Push(swf::TPushVariant value) {
    swf::TSWFAction* last = List->Last();
    // Values are merged only when the last action is already a Push; after any other action a new
    // Push starts.
    if (last && last->ActionCode() == uint8_t(swf::TActionCode::Push)) {
        static_cast<swf::TSWFActionPush*>(last)->AddValue(std::move(value));
        return;
    }
    List->Add<swf::TSWFActionPush>().AddValue(std::move(value));
}

void TFlashActionScript::GotoAndPlay(uint16_t frame) {
    Push(int64_t(frame));
    List->Add<swf::TSWFActionGotoFrame2>(true);
}

void TFlashActionScript::GotoAndStop(uint16_t frame) {
    Push(int64_t(frame));
    List->Add<swf::TSWFActionGotoFrame2>(false);
}

void TFlashActionScript::Play() {
    List->Add<swf::TSWFActionPlay>();
}

void TFlashActionScript::Stop() {
    List->Add<swf::TSWFActionStop>();
}

void TFlashActionScript::GetURL(const std::string& url, const std::string& target) {
    List->Add<swf::TSWFActionGetUrl>(url, target);
}

void TFlashActionScript::Assign(const swf::TBasedSWFObject& source) {
    TFlashObject::Assign(source);
    const auto& script = static_cast<const TFlashActionScript&>(source);
    // A borrowed list is first replaced by an owned one, so Assign never writes into the list it
    // was pointed at.
    if (!OwnedList) {
        OwnedList = std::make_unique<swf::TSWFActionList>();
        List = OwnedList.get();
    }
    List->AssignActions(*script.List);
}

int TFlashActionScript::MinVersion() const {
    // At least version 1, even for an empty list.
    return std::max(1, List->ActionsMinVersion());
}

void TFlashActionScript::WriteToStream(swf::TBitsEngine& be) {
    swf::TSWFDoAction tag(*List);
    tag.WriteToStream(be);
}

} // namespace flash
