/*
 * Reads, writes, copies, describes and compares the button character tags and their parts. Each
 * button record starts with a flag byte whose low four bits name the states it shows in, and a
 * zero byte ends the record list, so WriteRecords and ReadRecords agree on that terminator.
 * DefineButton records stop after the matrix. DefineButton2 records go on to a colour transform
 * with alpha and, when flagged, a filter list and a blend mode. DefineButton2 writes its records
 * and each condition action into memory first, so that the ActionOffset and CondActionSize words
 * in front of them can be filled in; reading checks those words and gives each condition action
 * its own bounded reader.
 */
#include "SWFButtons.h"

#include "SWFError.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <string_view>
#include <utility>

namespace swf {

namespace {

// The record flag byte from the top: two reserved zero bits, the blend-mode bit (0x20), the
// filter-list bit (0x10), then the four state bits.
constexpr int ButtonRecordReservedBits = 2;
constexpr uint8_t ButtonRecordHasBlendMode = 0x20;
constexpr uint8_t ButtonRecordHasFilterList = 0x10;

// Only bit 0 of DefineButton2's flag byte is used, and reading ignores the other seven bits.
constexpr uint8_t TrackAsMenuFlag = 0x01;
// ActionOffset and CondActionSize count their own word.
constexpr size_t OffsetFieldSize = 2;
// KeyPress sits in 7 bits between the first condition byte and the OverDownToIdle bit, so a
// condition action's header is 8 + 7 + 1 = 16 bits.
constexpr int KeyPressBits = 7;

// The states of a record's first byte, from its bit 3 down to bit 0.
constexpr std::array StateBitOrder = {ButtonState::HitTest, ButtonState::Down, ButtonState::Over,
                                      ButtonState::Up};

// DescribeFlagNames lists names in this table's order, not in bit order.
constexpr std::array<std::pair<uint8_t, std::string_view>, 4> StateNames = {{
    {ButtonState::Up, "Up"},
    {ButtonState::Down, "Down"},
    {ButtonState::Over, "Over"},
    {ButtonState::HitTest, "HitTest"},
}};

// The transitions of a condition action's first byte, most significant bit
// first; OverDownToIdle follows the key code in the second byte.
constexpr std::array ConditionBitOrder = {
    ButtonCondition::IdleToOverDown,    ButtonCondition::OutDownToIdle,
    ButtonCondition::OutDownToOverDown, ButtonCondition::OverDownToOutDown,
    ButtonCondition::OverDownToOverUp,  ButtonCondition::OverUpToOverDown,
    ButtonCondition::OverUpToIdle,      ButtonCondition::IdleToOverUp,
};

constexpr std::array<std::pair<uint16_t, std::string_view>, 9> ConditionNames = {{
    {ButtonCondition::IdleToOverUp, "IdleToOverUp"},
    {ButtonCondition::OverUpToIdle, "OverUpToIdle"},
    {ButtonCondition::OverUpToOverDown, "OverUpToOverDown"},
    {ButtonCondition::OverDownToOverUp, "OverDownToOverUp"},
    {ButtonCondition::OutDownToOverDown, "OutDownToOverDown"},
    {ButtonCondition::OverDownToOutDown, "OverDownToOutDown"},
    {ButtonCondition::OutDownToIdle, "OutDownToIdle"},
    {ButtonCondition::IdleToOverDown, "IdleToOverDown"},
    {ButtonCondition::OverDownToIdle, "OverDownToIdle"},
}};

// Emits the name of each set bit in the table's order; bits that have no entry in the table are
// left out of the array.
template <typename Names>
void DescribeFlagNames(TJsonWriter& out, unsigned bits, const Names& names) {
    out.BeginArray();
    for (const auto& [bit, name] : names) {
        if (bits & bit)
            out.Value(name);
    }
    out.EndArray();
}

// Reports trailing bytes through the reader's Fail, so a body that reads short of its length is
// refused rather than cut off without notice.
void ExpectEnd(TBitsReader& reader, const char* record) {
    if (!reader.AtEnd())
        reader.Fail(std::string("trailing bytes after the ") + record);
}

// Narrows a byte count to a 16-bit offset word; counts above 65535 throw ESWFError naming the
// field instead of wrapping.
uint16_t OffsetWord(size_t value, const char* field) {
    if (value > UINT16_MAX)
        throw ESWFError(std::string("The button's ") + field + " exceeds 65535 bytes");
    return uint16_t(value);
}

} // namespace

// --- TSWFButtonRecord ---------------------------------------------------------------------

TSWFColorTransform& TSWFButtonRecord::ColorTransform() {
    // The transform gets alpha only when it is first created, and an existing one keeps its
    // HasAlpha. The flag is set on every call, so even asking for the transform makes Write,
    // Describe and operator== treat it as present.
    if (!FColorTransform) {
        FColorTransform = std::make_unique<TSWFColorTransform>();
        FColorTransform->HasAlpha = true;
    }
    FHasColorTransform = true;
    return *FColorTransform;
}

TSWFMatrix& TSWFButtonRecord::PlaceMatrix() {
    // Unlike ColorTransform and Filters there is no flag here: a record always writes a matrix,
    // the identity from PlaceMatrixRec while none exists.
    if (!FPlaceMatrix)
        FPlaceMatrix = std::make_unique<TSWFMatrix>();
    return *FPlaceMatrix;
}

// Asking for the filter list sets HasFilterList, so a DefineButton2 record then writes the list
// even when it is empty.
TSWFFilterList& TSWFButtonRecord::Filters() {
    if (!FFilters)
        FFilters = std::make_unique<TSWFFilterList>();
    HasFilterList = true;
    return *FFilters;
}

void TSWFButtonRecord::Assign(const TSWFButtonRecord& source) {
    BlendMode = source.BlendMode;
    HasBlendMode = source.HasBlendMode;
    HasFilterList = source.HasFilterList;
    ButtonStates = source.ButtonStates;
    CharacterId = source.CharacterId;
    PlaceDepth = source.PlaceDepth;
    FPlaceMatrix =
        source.FPlaceMatrix ? std::make_unique<TSWFMatrix>(*source.FPlaceMatrix) : nullptr;
    // A colour transform is copied only when the source both flags it and holds one, so the copy
    // never has the flag without an object behind it.
    FHasColorTransform = source.FHasColorTransform && source.FColorTransform;
    FColorTransform = FHasColorTransform
                          ? std::make_unique<TSWFColorTransform>(*source.FColorTransform)
                          : nullptr;
    // The filter list is copied whenever the source holds one, whatever its HasFilterList, which
    // was copied on its own above.
    FFilters = source.FFilters ? std::make_unique<TSWFFilterList>(*source.FFilters) : nullptr;
}

void TSWFButtonRecord::Write(TBitsEngine& be, bool inDefineButton2) const {
    // Example: a DefineButton2 record shown Up and Over with a blend mode writes 00 1 0 0 0 1 1,
    // that is 0x25: reserved bits, blend mode, no filters, then HitTest, Down, Over and Up.
    be.WriteBits(0, ButtonRecordReservedBits);
    // The version-8 bits are forced off in DefineButton records, whose layout carries none of the
    // parts they would announce.
    be.WriteBit(inDefineButton2 && HasBlendMode);
    be.WriteBit(inDefineButton2 && HasFilterList);
    for (uint8_t state : StateBitOrder)
        be.WriteBit(ButtonStates & state);
    be.WriteWord(CharacterId);
    be.WriteWord(PlaceDepth);
    be.WriteMatrix(PlaceMatrixRec());
    if (!inDefineButton2)
        return;
    // Every DefineButton2 record carries a colour transform. Without one, a default-constructed
    // record is written, and HasAlpha is forced on whatever the stored transform says, since this
    // layout always holds the alpha terms.
    TColorTransformRec cxform =
        FindColorTransform() ? FColorTransform->Rec() : TColorTransformRec{};
    cxform.HasAlpha = true;
    be.WriteColorTransform(cxform);
    // A record flagged for filters but holding no list writes the shared empty list, a count byte
    // of 0, so the flag and the data stay in step.
    static const TSWFFilterList noFilters;
    if (HasFilterList)
        (FFilters ? *FFilters : noFilters).Write(be);
    if (HasBlendMode)
        be.WriteByte(BlendMode);
}

void TSWFButtonRecord::Read(TBitsReader& reader, uint8_t flags, bool inDefineButton2) {
    // Flag bit 3 maps to HitTest and bit 0 to Up, since for i from 0 the mask is 1 << (3 - i);
    // flags 0x05 give Over and Up.
    ButtonStates = 0;
    for (size_t i = 0; i < StateBitOrder.size(); ++i) {
        if (flags & 1u << (StateBitOrder.size() - 1 - i))
            ButtonStates |= StateBitOrder[i];
    }
    HasBlendMode = inDefineButton2 && (flags & ButtonRecordHasBlendMode);
    HasFilterList = inDefineButton2 && (flags & ButtonRecordHasFilterList);
    CharacterId = reader.ReadWord();
    PlaceDepth = reader.ReadWord();
    PlaceMatrix().SetRec(reader.ReadMatrix());
    // Parts from an earlier read are dropped first, so a reused record holds only what this record
    // carries; DefineButton records end here with no colour transform.
    FColorTransform.reset();
    FHasColorTransform = false;
    FFilters.reset();
    BlendMode = 0;
    if (!inDefineButton2)
        return;
    // Creating the transform through ColorTransform sets its presence flag, so every record read
    // from DefineButton2 has one.
    ColorTransform().SetRec(reader.ReadColorTransform(true));
    if (HasFilterList)
        Filters().Read(reader);
    if (HasBlendMode)
        BlendMode = reader.ReadByte();
}

void TSWFButtonRecord::Describe(TJsonWriter& out, bool inDefineButton2) const {
    out.BeginObject().Key("ButtonStates");
    DescribeFlagNames(out, ButtonStates, StateNames);
    out.Field("CharacterId", unsigned(CharacterId)).Field("PlaceDepth", unsigned(PlaceDepth));
    out.Key("PlaceMatrix").Matrix(PlaceMatrixRec());
    if (inDefineButton2 && FHasColorTransform)
        out.Key("ColorTransform").ColorTransform(FColorTransform->Rec());
    if (inDefineButton2 && HasFilterList && FFilters)
        FFilters->Describe(out);
    if (inDefineButton2 && HasBlendMode)
        out.Field("BlendMode", unsigned(BlendMode));
    out.EndObject();
}

bool operator==(const TSWFButtonRecord& a, const TSWFButtonRecord& b) {
    // A missing filter list compares equal to an empty one.
    auto sameFilters = [&] {
        TSWFFilterList none;
        return (a.FFilters ? *a.FFilters : none) == (b.FFilters ? *b.FFilters : none);
    };
    // The colour transforms are dereferenced only when flagged, and ColorTransform and Assign set
    // the flag only together with an object.
    return a.ButtonStates == b.ButtonStates && a.CharacterId == b.CharacterId &&
           a.PlaceDepth == b.PlaceDepth && a.PlaceMatrixRec() == b.PlaceMatrixRec() &&
           a.FHasColorTransform == b.FHasColorTransform &&
           (!a.FHasColorTransform || *a.FColorTransform == *b.FColorTransform) &&
           a.HasBlendMode == b.HasBlendMode && a.BlendMode == b.BlendMode &&
           a.HasFilterList == b.HasFilterList && sameFilters();
}

// --- TSWFButtonCondAction -----------------------------------------------------------------

void TSWFButtonCondAction::Assign(const TSWFButtonCondAction& source) {
    Conditions = source.Conditions;
    KeyPress = source.KeyPress;
    AssignActions(source);
}

// Example: Conditions OverUpToOverDown | OverDownToIdle with KeyPress 0 write 0x04 then 0x01.
// OverUpToOverDown is the sixth of the eight bits of the first byte, and OverDownToIdle is the
// last bit of the second byte.
void TSWFButtonCondAction::Write(TBitsEngine& be) {
    for (uint16_t condition : ConditionBitOrder)
        be.WriteBit(Conditions & condition);
    be.WriteBits(KeyPress, KeyPressBits);
    be.WriteBit(Conditions & ButtonCondition::OverDownToIdle);
    WriteActions(be);
}

void TSWFButtonCondAction::Read(TBitsReader& reader) {
    Conditions = 0;
    for (uint16_t condition : ConditionBitOrder) {
        if (reader.ReadBit())
            Conditions |= condition;
    }
    // Read in the same order as Write, so OverDownToIdle comes from the bit after the 7-bit key
    // code.
    KeyPress = uint8_t(reader.ReadUBits(KeyPressBits));
    if (reader.ReadBit())
        Conditions |= ButtonCondition::OverDownToIdle;
    ReadActions(reader);
}

void TSWFButtonCondAction::Describe(TJsonWriter& out) const {
    out.BeginObject().Key("Conditions");
    DescribeFlagNames(out, Conditions, ConditionNames);
    if (KeyPress != 0)
        out.Field("KeyPress", unsigned(KeyPress));
    DescribeActions(out);
    out.EndObject();
}

// --- buttons -----------------------------------------------------------------------------------

TSWFButtonRecord& TSWFBasedButton::AddRecord(uint16_t characterId, uint8_t states, uint16_t depth) {
    // Records are held through unique_ptr, so the returned reference stays valid as more records
    // are added.
    auto record = std::make_unique<TSWFButtonRecord>(characterId);
    record->ButtonStates = states;
    record->PlaceDepth = depth;
    ButtonRecords.push_back(std::move(record));
    return *ButtonRecords.back();
}

// Records are deep-copied one at a time because TSWFButtonRecord cannot be copy-constructed.
void TSWFBasedButton::Assign(const TBasedSWFObject& source) {
    TSWFObject::Assign(source);
    const auto& s = static_cast<const TSWFBasedButton&>(source);
    ButtonId = s.ButtonId;
    ButtonRecords.clear();
    for (const auto& record : s.ButtonRecords) {
        auto copy = std::make_unique<TSWFButtonRecord>();
        copy->Assign(*record);
        ButtonRecords.push_back(std::move(copy));
    }
}

void TSWFBasedButton::WriteRecords(TBitsEngine& be, bool inDefineButton2) const {
    for (const auto& record : ButtonRecords)
        record->Write(be, inDefineButton2);
    // ReadRecords stops on a flag byte of 0, so this byte closes the list.
    be.WriteByte(0);
}

void TSWFBasedButton::ReadRecords(TBitsReader& reader, bool inDefineButton2) {
    ButtonRecords.clear();
    for (;;) {
        uint8_t flags = reader.ReadByte();
        if (flags == 0)
            return;
        auto record = std::make_unique<TSWFButtonRecord>();
        record->Read(reader, flags, inDefineButton2);
        ButtonRecords.push_back(std::move(record));
    }
}

void TSWFBasedButton::DescribeRecords(TJsonWriter& out, bool inDefineButton2) const {
    out.Key("ButtonRecords").BeginArray();
    for (const auto& record : ButtonRecords)
        record->Describe(out, inDefineButton2);
    out.EndArray();
}

bool TSWFBasedButton::SameRecords(const TSWFBasedButton& other) const {
    return std::equal(ButtonRecords.begin(), ButtonRecords.end(), other.ButtonRecords.begin(),
                      other.ButtonRecords.end(),
                      [](const auto& a, const auto& b) { return *a == *b; });
}

void TSWFDefineButton::Assign(const TBasedSWFObject& source) {
    TSWFBasedButton::Assign(source);
    Actions.AssignActions(static_cast<const TSWFDefineButton&>(source).Actions);
}

int TSWFDefineButton::MinVersion() const {
    return std::max(3, Actions.ActionsMinVersion());
}

void TSWFDefineButton::WriteTagBody(TBitsEngine& be) {
    be.WriteWord(ButtonId);
    WriteRecords(be, false);
    Actions.WriteActions(be);
}

// DefineButton has no length fields: the records end at their 0 byte, and once the action list is
// read the body must be used up.
void TSWFDefineButton::ReadFromStream(TBitsReader& reader) {
    ButtonId = reader.ReadWord();
    ReadRecords(reader, false);
    Actions.ReadActions(reader);
    ExpectEnd(reader, "DefineButton actions");
}

void TSWFDefineButton::Describe(TJsonWriter& out) const {
    out.Field("ButtonId", unsigned(ButtonId));
    DescribeRecords(out, false);
    Actions.DescribeActions(out);
}

TSWFButtonCondAction& TSWFDefineButton2::AddCondAction(uint16_t conditions, uint8_t keyPress) {
    Actions.push_back(std::make_unique<TSWFButtonCondAction>(conditions, keyPress));
    return *Actions.back();
}

void TSWFDefineButton2::Assign(const TBasedSWFObject& source) {
    TSWFBasedButton::Assign(source);
    const auto& s = static_cast<const TSWFDefineButton2&>(source);
    TrackAsMenu = s.TrackAsMenu;
    Actions.clear();
    for (const auto& condAction : s.Actions) {
        auto copy = std::make_unique<TSWFButtonCondAction>();
        copy->Assign(*condAction);
        Actions.push_back(std::move(copy));
    }
}

void TSWFDefineButton2::WriteTagBody(TBitsEngine& be) {
    // Reading a DefineButton2 record always creates a colour transform, so creating one on each
    // record here makes the object match a copy read back from its output under operator==.
    for (auto& record : ButtonRecords)
        record->ColorTransform().HasAlpha = true;
    be.WriteWord(ButtonId);
    be.WriteByte(TrackAsMenu ? TrackAsMenuFlag : 0);
    // Records are buffered because ActionOffset precedes them and depends on their length: records
    // taking 30 bytes give ActionOffset 2 + 30 = 32, while a button with no condition actions
    // writes 0.
    TMemoryStream records;
    {
        TBitsEngine recordsEngine(records);
        WriteRecords(recordsEngine, true);
    }
    // ActionOffset counts from its own field to the first condition action.
    be.WriteWord(Actions.empty() ? 0
                                 : OffsetWord(OffsetFieldSize + records.Size(), "ActionOffset"));
    be.Target().Write(records.Data);
    // Each condition action is buffered to learn its size. A size word counts itself, so an action
    // of 10 bytes gets CondActionSize 12; the last action gets 0.
    for (size_t i = 0; i < Actions.size(); ++i) {
        TMemoryStream condAction;
        {
            TBitsEngine condEngine(condAction);
            Actions[i]->Write(condEngine);
        }
        // The last condition action keeps a size of 0.
        bool last = i + 1 == Actions.size();
        be.WriteWord(last ? 0 : OffsetWord(OffsetFieldSize + condAction.Size(), "CondActionSize"));
        be.Target().Write(condAction.Data);
    }
}

void TSWFDefineButton2::ReadFromStream(TBitsReader& reader) {
    ButtonId = reader.ReadWord();
    TrackAsMenu = reader.ReadByte() & TrackAsMenuFlag;
    // The position before the ActionOffset word is kept because the offset counts from there:
    // after 30 bytes of records the reader has moved 2 + 30 = 32, which must equal actionOffset.
    size_t offsetField = reader.Position();
    uint16_t actionOffset = reader.ReadWord();
    ReadRecords(reader, true);
    Actions.clear();
    // An offset of 0 means the button has no condition actions, so the records must fill the rest
    // of the body.
    if (actionOffset == 0) {
        ExpectEnd(reader, "DefineButton2 records");
        return;
    }
    if (reader.Position() - offsetField != actionOffset)
        reader.Fail("ActionOffset " + std::to_string(actionOffset) +
                    " does not point behind the button records");
    for (;;) {
        uint16_t size = reader.ReadWord();
        // A nonzero size must cover its own word and fit the remaining bytes; a size of 0 marks
        // the last action, which takes everything left.
        if (size != 0 && (size < OffsetFieldSize || size - OffsetFieldSize > reader.Remaining()))
            reader.Fail("CondActionSize " + std::to_string(size) + " does not fit the data");
        size_t bodyOffset = reader.FileOffset();
        size_t bodySize = size == 0 ? reader.Remaining() : size - OffsetFieldSize;
        // Each action gets a reader over just its own bytes, carrying their file offset, so
        // ExpectEnd catches leftover bytes inside a single action.
        TBitsReader body(reader.ReadBytes(bodySize), bodyOffset);
        auto condAction = std::make_unique<TSWFButtonCondAction>();
        condAction->Read(body);
        ExpectEnd(body, "actions of a button condition");
        Actions.push_back(std::move(condAction));
        // The loop also stops when the body runs out after an action whose size was not 0, so a
        // nonzero size on the final action is accepted.
        if (size == 0 || reader.AtEnd())
            return;
    }
}

void TSWFDefineButton2::Describe(TJsonWriter& out) const {
    out.Field("ButtonId", unsigned(ButtonId)).Field("TrackAsMenu", TrackAsMenu);
    DescribeRecords(out, true);
    out.Key("Actions").BeginArray();
    for (const auto& condAction : Actions)
        condAction->Describe(out);
    out.EndArray();
}

// Records and condition actions compare element by element, so both their order and their count
// matter.
bool operator==(const TSWFDefineButton2& a, const TSWFDefineButton2& b) {
    return a.ButtonId == b.ButtonId && a.TrackAsMenu == b.TrackAsMenu && a.SameRecords(b) &&
           std::equal(a.Actions.begin(), a.Actions.end(), b.Actions.begin(), b.Actions.end(),
                      [](const auto& x, const auto& y) { return *x == *y; });
}

} // namespace swf
