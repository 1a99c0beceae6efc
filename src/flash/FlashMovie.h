#pragma once

#include "FlashActionScript.h"
#include "FlashObject.h"
#include "FlashPlaceObject.h"

#include "swf/SWFStream.h"

#include <cassert>
#include <memory>
#include <vector>

namespace flash {

class TFlashButton;

// The movie the generator talks to: an SWF stream that keeps one ordered list
// of everything the movie contains and turns it into tags in MakeStream. The
// list order is the file order.
class TFlashMovie : public swf::TBasedSWFStream {
public:
    using TObjectList = std::vector<std::unique_ptr<swf::TBasedSWFObject>>;

    // Coordinates times the unit factor that pixelUnits sets.
    TFlashMovie(int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax, float frameRate,
                bool pixelUnits);
    ~TFlashMovie() override;

    const TObjectList& ObjectList() const { return Objects; }
    uint16_t NextCharacterId() const { return FNextCharacterId; }

    // Gives a new character its owner and id and appends it. Throws when the
    // 16-bit ids are used up.
    template <typename T> T& AddCharacter(std::unique_ptr<T> object) {
        static_assert(std::is_base_of_v<TFlashIDObject, T>, "characters carry an id");
        T& result = *object;
        RegisterCharacter(std::move(object));
        return result;
    }
    TFlashButton& AddButton(bool trackAsMenu, bool advanced);

    // The script of the frame under construction; it enters the list at the
    // next ShowFrame.
    TFlashActionScript& FrameActions();
    // depth is unsigned: -1 from a caller is 65535, the top.
    TFlashPlaceObject& PlaceObject(const TFlashVisualObject& obj, uint16_t depth);
    // Without an object RemoveObject2 at the depth, else RemoveObject.
    void RemoveObject(uint16_t depth, const TFlashIDObject* obj = nullptr);
    // A count of 0 counts as 1.
    void ShowFrame(uint16_t count = 1);
    // Appends a plain tag object.
    void AddTag(std::unique_ptr<swf::TSWFObject> tag);

    // Moves an object to sit right before another, so a bitmap is defined
    // before the shape that fills with it. Nothing happens when it already
    // comes earlier.
    void MoveBefore(const swf::TBasedSWFObject& object, const swf::TBasedSWFObject& before);

    void MakeStream() override;

private:
    void RegisterCharacter(std::unique_ptr<TFlashIDObject> object);
    size_t IndexOf(const swf::TBasedSWFObject& object) const;

    TObjectList Objects;
    uint16_t FNextCharacterId = 1;
    bool IdsExhausted = false;
    std::unique_ptr<TFlashActionScript> FFrameActions;
};

} // namespace flash
