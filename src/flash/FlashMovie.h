#pragma once

#include "FlashActionScript.h"
#include "FlashObject.h"
#include "FlashPlaceObject.h"
#include "swf/SWFStream.h"

#include <cassert>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace flash {

class TFlashButton;
class TFlashFont;
class TFlashImage;
class TFlashShape;
class TFlashText;
struct TLogFont;
class TFlashSound;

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
    // A new empty shape when none is given.
    TFlashShape& AddShape(std::unique_ptr<TFlashShape> shape = nullptr);
    // A rectangle outline with its bounds, in caller units; no styles yet.
    TFlashShape& AddRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
    TFlashShape& AddRectangle(const swf::TWinRect& rect);
    TFlashFont& AddFont(const TLogFont& font, bool asDevice);
    // color packed R | G<<8 | B<<16 | A<<24; rect in caller units. The UTF-8
    // form takes the text in the ANSI code page.
    TFlashText& AddText(std::u32string_view text, uint32_t color, TFlashFont& font,
                        const swf::TWinRect& rect);
    TFlashText& AddText(std::string_view text, uint32_t color, TFlashFont& font,
                        const swf::TWinRect& rect);
    // Loads the file when a name is given; an image that fails to load is not
    // added.
    TFlashImage& AddImage(const std::string& fileName = {});
    // An event sound. A file that is missing or cannot be used gives an
    // empty sound whose LoadError says why, for the caller to report.
    TFlashSound& AddSound(const std::string& fileName);
    // The stream sound, made (looping, without an id) on first use; owned by
    // the movie and not in the object list.
    TFlashSound& BackgroundSound();
    bool HasBackgroundSound() const { return FBackgroundSound != nullptr; }
    // Starts an event sound in the frame under construction.
    void StartSound(const TFlashSound& sound);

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

    // The tags of MakeStream written piece by piece into a stream of the
    // caller's, for a movie too large to hold: BeginTags, then WriteTags
    // whenever the objects added so far are final (nothing added later moves
    // before them or changes them), then EndTags. Written payloads are freed,
    // so such a movie is written once. EndTags sets the frame count and the
    // version as MakeStream does.
    void BeginTags(swf::TStream& dest);
    void WriteTags();
    void EndTags();

private:
    // The state of one pass over the object list.
    struct TTagPass {
        explicit TTagPass(swf::TStream& dest) : Engine(dest) {}
        swf::TBitsEngine Engine;
        TFlashSound* Stream = nullptr;
        int Version = 0;
        uint16_t Frames = 0;
        bool Placed = false;
        // The first object not written yet.
        size_t Next = 0;
    };
    void BeginPass(swf::TStream& dest);
    void WritePass(bool release);
    void EndPass();

    void RegisterCharacter(std::unique_ptr<TFlashIDObject> object);
    size_t IndexOf(const swf::TBasedSWFObject& object) const;
    // Caller units to twips; throws when a value does not fit.
    swf::TWinRect ScaledRect(const swf::TWinRect& rect) const;

    TObjectList Objects;
    uint16_t FNextCharacterId = 1;
    bool IdsExhausted = false;
    std::unique_ptr<TFlashActionScript> FFrameActions;
    std::unique_ptr<TFlashSound> FBackgroundSound;
    std::unique_ptr<TTagPass> Pass;
};

} // namespace flash
