#pragma once

// Button characters: the characters shown in each button state and the
// actions run on state transitions.

#include "SWFActions.h"
#include "SWFDisplayList.h"
#include "SWFObject.h"

#include <memory>
#include <vector>

namespace swf {

// The states a button record is shown in.
namespace ButtonState {
constexpr uint8_t Up = 1u << 0;
constexpr uint8_t Down = 1u << 1;
constexpr uint8_t Over = 1u << 2;
constexpr uint8_t HitTest = 1u << 3;
} // namespace ButtonState

// The transitions a condition action runs on.
namespace ButtonCondition {
constexpr uint16_t IdleToOverUp = 1u << 0;     // roll over
constexpr uint16_t OverUpToIdle = 1u << 1;     // roll out
constexpr uint16_t OverUpToOverDown = 1u << 2; // press
constexpr uint16_t OverDownToOverUp = 1u << 3; // release
constexpr uint16_t OutDownToOverDown = 1u << 4;
constexpr uint16_t OverDownToOutDown = 1u << 5;
constexpr uint16_t OutDownToIdle = 1u << 6;
constexpr uint16_t IdleToOverDown = 1u << 7;
constexpr uint16_t OverDownToIdle = 1u << 8;
} // namespace ButtonCondition

class TSWFButtonRecord {
public:
    explicit TSWFButtonRecord(uint16_t characterId = 0) : CharacterId(characterId) {}
    TSWFButtonRecord(const TSWFButtonRecord&) = delete;
    TSWFButtonRecord& operator=(const TSWFButtonRecord&) = delete;

    // Created with HasAlpha on first access, which sets HasColorTransform.
    TSWFColorTransform& ColorTransform();
    const TSWFColorTransform* FindColorTransform() const {
        return FHasColorTransform ? FColorTransform.get() : nullptr;
    }
    bool HasColorTransform() const { return FHasColorTransform; }
    // Created on first access; identity until then.
    TSWFMatrix& PlaceMatrix();
    TMatrixRec PlaceMatrixRec() const {
        return FPlaceMatrix ? FPlaceMatrix->GetRec() : TMatrixRec{};
    }
    // Created on first access, which sets HasFilterList.
    TSWFFilterList& Filters();

    // Copies states, character, depth and matrix, the colour transform only
    // when the source has one, and the version-8 parts.
    void Assign(const TSWFButtonRecord& source);
    // Records of DefineButton2 carry a colour transform and the version-8
    // parts; those of DefineButton do not.
    void Write(TBitsEngine& be, bool inDefineButton2) const;
    // flags: the record's first byte, already read.
    void Read(TBitsReader& reader, uint8_t flags, bool inDefineButton2);
    void Describe(TJsonWriter& out, bool inDefineButton2) const;

    uint8_t BlendMode = 0;
    bool HasBlendMode = false;
    bool HasFilterList = false;
    uint8_t ButtonStates = 0; // ButtonState bits
    uint16_t CharacterId;
    uint16_t PlaceDepth = 0;

    friend bool operator==(const TSWFButtonRecord& a, const TSWFButtonRecord& b);

private:
    std::unique_ptr<TSWFColorTransform> FColorTransform;
    bool FHasColorTransform = false;
    std::unique_ptr<TSWFMatrix> FPlaceMatrix;
    std::unique_ptr<TSWFFilterList> FFilters;
};

class TSWFButtonCondAction final : public TSWFActionList {
public:
    TSWFButtonCondAction() = default;
    explicit TSWFButtonCondAction(uint16_t conditions, uint8_t keyPress = 0)
        : Conditions(conditions), KeyPress(keyPress) {}

    void Assign(const TSWFButtonCondAction& source);
    // Transitions, key and actions with their 0 byte; the size word is the
    // button's business.
    void Write(TBitsEngine& be);
    void Read(TBitsReader& reader);
    void Describe(TJsonWriter& out) const;

    uint16_t Conditions = 0; // ButtonCondition bits
    uint8_t KeyPress = 0;    // 7 bits

    friend bool operator==(const TSWFButtonCondAction& a, const TSWFButtonCondAction& b) {
        return a.Conditions == b.Conditions && a.KeyPress == b.KeyPress && a.SameActions(b);
    }
};

class TSWFBasedButton : public TSWFObject {
public:
    explicit TSWFBasedButton(TTagCode code) : TSWFObject(code) {}

    TSWFButtonRecord& AddRecord(uint16_t characterId, uint8_t states, uint16_t depth);
    void Assign(const TBasedSWFObject& source) override;

    uint16_t ButtonId = 0;
    std::vector<std::unique_ptr<TSWFButtonRecord>> ButtonRecords;

protected:
    // The records, then their closing 0 byte.
    void WriteRecords(TBitsEngine& be, bool inDefineButton2) const;
    void ReadRecords(TBitsReader& reader, bool inDefineButton2);
    void DescribeRecords(TJsonWriter& out, bool inDefineButton2) const;
    bool SameRecords(const TSWFBasedButton& other) const;
};

// The first button tag: records without colour transforms and one action list.
class TSWFDefineButton final : public TSWFBasedButton {
public:
    TSWFDefineButton() : TSWFBasedButton(TTagCode::DefineButton) {}

    void Assign(const TBasedSWFObject& source) override;
    // 3, or the highest MinVersion of the actions.
    int MinVersion() const override;
    void WriteTagBody(TBitsEngine& be) override;
    void ReadFromStream(TBitsReader& reader) override;
    void Describe(TJsonWriter& out) const override;

    TSWFActionList Actions;

    friend bool operator==(const TSWFDefineButton& a, const TSWFDefineButton& b) {
        return a.ButtonId == b.ButtonId && a.SameRecords(b) && a.Actions == b.Actions;
    }
};

class TSWFDefineButton2 final : public TSWFBasedButton {
public:
    TSWFDefineButton2() : TSWFBasedButton(TTagCode::DefineButton2) {}

    TSWFButtonCondAction& AddCondAction(uint16_t conditions, uint8_t keyPress = 0);

    void Assign(const TBasedSWFObject& source) override;
    int MinVersion() const override { return 3; }
    // Gives every record a colour transform with alpha first.
    void WriteTagBody(TBitsEngine& be) override;
    void ReadFromStream(TBitsReader& reader) override;
    void Describe(TJsonWriter& out) const override;

    bool TrackAsMenu = false;
    std::vector<std::unique_ptr<TSWFButtonCondAction>> Actions;

    friend bool operator==(const TSWFDefineButton2& a, const TSWFDefineButton2& b);
};

} // namespace swf
