/*
 * Reads, writes, copies, compares and describes action records. A table generated from
 * SWFActions.def gives each known code its name, minimum version, body kind and field name.
 * CreateAction picks a dedicated class for the codes the .def marks with one, and a
 * TSWFCarriedAction, which handles its body by kind, for every other code.
 * TSWFAction::WriteToStream frames each body with its code and length, while TSWFActionList parses
 * a whole list record by record and writes it through a buffer so that offset markers can patch
 * distances into bytes already written. The two pseudo-codes, ByteCode and OffsetMarker, are
 * written without any header.
 */
#include "SWFActions.h"

#include "SWFError.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cmath>

namespace swf {

namespace {

using enum TActionCode;
using B = TActionBody;

// One row per .def entry; entries with their own class get the Special body kind and no field
// name, since their class reads and describes them.
constexpr std::array ActionTable = {
#define SWF_ACTION(Name, Code, MinVersion, Body, Field)                                            \
    TActionInfo{Name, #Name, MinVersion, B::Body, Field},
#define SWF_ACTION_CLASS(Name, Code, MinVersion, Class)                                            \
    TActionInfo{Name, #Name, MinVersion, B::Special, ""},
#include "SWFActions.def"
};

// GetURL2's flag byte: SendVarsMethod in the top two bits.
constexpr int SendVarsMethodShift = 6;
constexpr uint8_t LoadTargetFlagBit = 0x02;
constexpr uint8_t LoadVariablesFlagBit = 0x01;

// GotoFrame2's flag byte.
constexpr uint8_t SceneBiasFlagBit = 0x02;
constexpr uint8_t PlayFlagBit = 0x01;

// The 16-bit length word bounds every action body.
constexpr size_t MaxActionBody = UINT16_MAX;

// These codes stand for library-side records, which WriteToStream emits without a code or length
// and ReadActions keeps as raw bytes.
bool IsPseudoAction(uint8_t code) {
    return code == uint8_t(ByteCode) || code == uint8_t(OffsetMarker);
}

// Codes without a table row are named by number, e.g. "code 200".
std::string NameForMessage(uint8_t code) {
    std::string_view name = ActionName(code);
    return name.empty() ? "code " + std::to_string(code) : std::string(name);
}

// Lets each Assign reach the source's own fields; only the assert checks that the classes match.
template <typename T> const T& SameClass(const TSWFAction& source) {
    const T* typed = dynamic_cast<const T*>(&source);
    assert(typed && "Assign copies an action of the same class");
    return *typed;
}

// --- push values ---------------------------------------------------------------

int64_t PushInteger(const TPushVariant& v) {
    // Booleans become 0 or 1, floating values are truncated toward zero, and strings, null and
    // undefined give 0.
    if (auto* i = std::get_if<int64_t>(&v))
        return *i;
    if (auto* b = std::get_if<bool>(&v))
        return *b ? 1 : 0;
    if (auto* f = std::get_if<float>(&v))
        return int64_t(*f);
    if (auto* d = std::get_if<double>(&v))
        return int64_t(*d);
    return 0;
}

double PushDouble(const TPushVariant& v) {
    if (auto* f = std::get_if<float>(&v))
        return *f;
    if (auto* d = std::get_if<double>(&v))
        return *d;
    return double(PushInteger(v));
}

// The view points into the variant's string, so it lives only as long as that value; non-strings
// give an empty view.
std::string_view PushString(const TPushVariant& v) {
    if (auto* s = std::get_if<std::string>(&v))
        return *s;
    return {};
}

void WritePushValue(TBitsEngine& be, const TPushValueInfo& info) {
    // The declared ValueType decides the encoding, not the variant's alternative, so the value is
    // coerced. An Integer holding 2.7 writes 2, and a String holding a number writes an empty
    // string.
    be.WriteByte(info.ValueType);
    switch (TPushType(info.ValueType)) {
    case TPushType::String:
        be.WriteString(PushString(info.Value));
        return;
    case TPushType::Float:
        be.WriteSingle(float(PushDouble(info.Value)));
        return;
    case TPushType::Null:
    case TPushType::Undefined:
        return;
    case TPushType::Register:
    case TPushType::Boolean:
    case TPushType::Constant8:
        be.WriteByte(uint8_t(PushInteger(info.Value)));
        return;
    case TPushType::Double: {
        // The high half first, each half little-endian.
        uint64_t bits = std::bit_cast<uint64_t>(PushDouble(info.Value));
        be.WriteDWord(uint32_t(bits >> 32));
        be.WriteDWord(uint32_t(bits));
        return;
    }
    case TPushType::Integer:
        // Only the low 32 bits of the integer survive.
        be.WriteDWord(uint32_t(int32_t(PushInteger(info.Value))));
        return;
    case TPushType::Constant16:
        be.WriteWord(uint16_t(PushInteger(info.Value)));
        return;
    }
    // Reached only for a ValueType outside the enumerated types; nothing after the type byte is
    // written then.
    assert(false && "push value types are 0 to 9");
}

TPushValueInfo ReadPushValue(TBitsReader& reader) {
    TPushValueInfo info;
    // Mirrors WritePushValue; register and constant indexes are kept as int64_t, and any nonzero
    // boolean byte reads as true.
    info.ValueType = reader.ReadByte();
    switch (TPushType(info.ValueType)) {
    case TPushType::String:
        info.Value = reader.ReadString();
        return info;
    case TPushType::Float:
        info.Value = reader.ReadSingle();
        return info;
    case TPushType::Null:
        info.Value = nullptr;
        return info;
    case TPushType::Undefined:
        info.Value = std::monostate{};
        return info;
    case TPushType::Register:
    case TPushType::Constant8:
        info.Value = int64_t(reader.ReadByte());
        return info;
    case TPushType::Boolean:
        info.Value = reader.ReadByte() != 0;
        return info;
    case TPushType::Double: {
        uint64_t high = reader.ReadDWord();
        uint64_t low = reader.ReadDWord();
        // Reassembles the halves in the order WritePushValue writes them.
        info.Value = std::bit_cast<double>(high << 32 | low);
        return info;
    }
    case TPushType::Integer:
        info.Value = int64_t(int32_t(reader.ReadDWord()));
        return info;
    case TPushType::Constant16:
        info.Value = int64_t(reader.ReadWord());
        return info;
    }
    // Fail does not return, so no value is needed after it.
    reader.Fail("unknown push value type " + std::to_string(info.ValueType));
}

void DescribePushValue(TJsonWriter& out, const TPushValueInfo& info) {
    // Each value becomes an object with its type code and one field named after the type; Null and
    // Undefined carry only the type.
    out.BeginObject().Field("Type", unsigned(info.ValueType));
    switch (TPushType(info.ValueType)) {
    case TPushType::String:
        out.Field("String", PushString(info.Value));
        break;
    case TPushType::Float:
        out.Field("Float", PushDouble(info.Value));
        break;
    case TPushType::Null:
    case TPushType::Undefined:
        break;
    case TPushType::Register:
        out.Field("RegisterNumber", PushInteger(info.Value));
        break;
    case TPushType::Boolean:
        out.Field("Boolean", PushInteger(info.Value) != 0);
        break;
    case TPushType::Double:
        out.Field("Double", PushDouble(info.Value));
        break;
    case TPushType::Integer:
        out.Field("Integer", PushInteger(info.Value));
        break;
    case TPushType::Constant8:
        out.Field("Constant8", PushInteger(info.Value));
        break;
    case TPushType::Constant16:
        out.Field("Constant16", PushInteger(info.Value));
        break;
    }
    out.EndObject();
}

} // namespace

const TActionInfo* FindActionInfo(uint8_t code) {
    // A linear scan of the table; codes without a row give nullptr.
    auto row = std::find_if(ActionTable.begin(), ActionTable.end(),
                            [code](const TActionInfo& info) { return uint8_t(info.Code) == code; });
    return row == ActionTable.end() ? nullptr : &*row;
}

std::string_view ActionName(uint8_t code) {
    const TActionInfo* info = FindActionInfo(code);
    return info ? info->Name : std::string_view();
}

// --- TSWFAction -----------------------------------------------------------------------

void TSWFAction::Assign(const TSWFAction& source) {
    // Only the length is stored here; each subclass copies its own fields after calling this.
    assert(source.FActionCode == FActionCode && "Assign copies an action of the same code");
    FLength = source.FLength;
}

void TSWFAction::WriteToStream(TBitsEngine& be) {
    if (IsPseudoAction(FActionCode)) {
        WriteActionBody(be);
        return;
    }
    be.WriteByte(FActionCode);
    // Codes below FirstActionWithBody are a single byte with no length word or body.
    if (FActionCode < FirstActionWithBody) {
        FLength = 0;
        return;
    }
    // The body goes to its own stream first so that its length can be written ahead of it.
    TMemoryStream body;
    {
        TBitsEngine bodyEngine(body);
        WriteActionBody(bodyEngine);
        assert(bodyEngine.PendingBits() == 0 && "an action body ends on a byte boundary");
    }
    // A body of 65536 bytes or more cannot be framed, so it throws instead of writing a truncated
    // length.
    if (body.Size() > MaxActionBody)
        throw ESWFError("The body of action " + NameForMessage(FActionCode) +
                        " is longer than 65535 bytes");
    FLength = uint16_t(body.Size());
    be.WriteWord(FLength);
    be.Target().Write(body.Data);
}

std::unique_ptr<TSWFAction> TSWFAction::Clone() const {
    // CreateAction picks the class for the code, and a carried action's constructor derives its
    // body kind, before Assign copies the fields.
    auto copy = CreateAction(FActionCode);
    copy->Assign(*this);
    return copy;
}

// --- emitted actions ---------------------------------------------------------------

void TSWFActionGetUrl::Assign(const TSWFAction& source) {
    TSWFAction::Assign(source);
    const auto& s = SameClass<TSWFActionGetUrl>(source);
    URL = s.URL;
    Target = s.Target;
}

void TSWFActionGetUrl::ReadActionBody(TBitsReader& reader) {
    URL = reader.ReadString();
    Target = reader.ReadString();
}

void TSWFActionGetUrl::WriteActionBody(TBitsEngine& be) {
    be.WriteString(URL, true, true);
    be.WriteString(Target);
}

void TSWFActionGetUrl::Describe(TJsonWriter& out) const {
    out.Field("UrlString", URL).Field("TargetString", Target);
}

bool TSWFActionGetUrl::Equals(const TSWFAction& other) const {
    auto* o = dynamic_cast<const TSWFActionGetUrl*>(&other);
    return o && URL == o->URL && Target == o->Target;
}

// Maps the variant's alternative to a type code. Register and Constant8/16 are never chosen here;
// SetValueType sets them afterwards. The strings FlashVar_undefined and FlashVar_null are read as
// Undefined and Null, and since those types write only their type byte, the string itself never
// reaches the output. TPushUnsupported gives -1.
int ClassifyPushValue(const TPushVariant& value) {
    struct Classifier {
        int operator()(std::monostate) const { return int(TPushType::Undefined); }
        int operator()(std::nullptr_t) const { return int(TPushType::Null); }
        int operator()(bool) const { return int(TPushType::Boolean); }
        int operator()(int64_t) const { return int(TPushType::Integer); }
        int operator()(float) const { return int(TPushType::Float); }
        int operator()(double) const { return int(TPushType::Double); }
        int operator()(const std::string& s) const {
            if (s == "FlashVar_undefined")
                return int(TPushType::Undefined);
            if (s == "FlashVar_null")
                return int(TPushType::Null);
            return int(TPushType::String);
        }
        int operator()(TPushUnsupported) const { return -1; }
    };
    return std::visit(Classifier{}, value);
}

TPushValueInfo::TPushValueInfo(TPushVariant value) : Value(std::move(value)) {
    // A value that cannot be classified is marked invalid and given the Undefined type; Push
    // writes and Describe skip invalid values.
    int type = ClassifyPushValue(Value);
    IsValid = type >= 0;
    ValueType = IsValid ? uint8_t(type) : uint8_t(TPushType::Undefined);
}

void TPushValueInfo::SetValueType(TPushType type) {
    assert(uint8_t(type) < PushTypeCount && "push value types are 0 to 9");
    ValueType = uint8_t(type);
}

TPushValueInfo& TSWFActionPush::AddValue(TPushVariant value) {
    return Values.emplace_back(std::move(value));
}

void TSWFActionPush::Assign(const TSWFAction& source) {
    TSWFAction::Assign(source);
    Values = SameClass<TSWFActionPush>(source).Values;
}

int TSWFActionPush::MinVersion() const {
    // Any valid value with a type code above Float's needs version 5. Invalid values are ignored,
    // so an empty Push needs 4.
    bool needsVersion5 = std::any_of(Values.begin(), Values.end(), [](const TPushValueInfo& v) {
        return v.IsValid && v.ValueType > uint8_t(TPushType::Float);
    });
    return needsVersion5 ? 5 : 4;
}

void TSWFActionPush::ReadActionBody(TBitsReader& reader) {
    Values.clear();
    // The body reader spans exactly this action's body, so values are read until it is used up.
    // Values is cleared first so a second read does not append.
    while (!reader.AtEnd())
        Values.push_back(ReadPushValue(reader));
}

void TSWFActionPush::WriteActionBody(TBitsEngine& be) {
    for (const TPushValueInfo& info : Values) {
        // Invalid values are left out, so the written body can hold fewer values than Values.
        if (info.IsValid)
            WritePushValue(be, info);
    }
}

void TSWFActionPush::Describe(TJsonWriter& out) const {
    out.Key("Values").BeginArray();
    for (const TPushValueInfo& info : Values) {
        if (info.IsValid)
            DescribePushValue(out, info);
    }
    out.EndArray();
}

bool TSWFActionPush::Equals(const TSWFAction& other) const {
    auto* o = dynamic_cast<const TSWFActionPush*>(&other);
    return o && Values == o->Values;
}

void TSWFActionGotoFrame2::Assign(const TSWFAction& source) {
    TSWFAction::Assign(source);
    const auto& s = SameClass<TSWFActionGotoFrame2>(source);
    PlayFlag = s.PlayFlag;
    SceneBias = s.SceneBias;
    SceneBiasFlag = s.SceneBiasFlag;
}

void TSWFActionGotoFrame2::ReadActionBody(TBitsReader& reader) {
    // SceneBias follows the flag byte only when its flag bit is set; otherwise it reads as 0.
    uint8_t flags = reader.ReadByte();
    SceneBiasFlag = flags & SceneBiasFlagBit;
    PlayFlag = flags & PlayFlagBit;
    SceneBias = SceneBiasFlag ? reader.ReadWord() : 0;
}

void TSWFActionGotoFrame2::WriteActionBody(TBitsEngine& be) {
    // Six zero bits and the two flags fill exactly one byte, so the optional SceneBias word starts
    // on a byte boundary.
    be.WriteBits(0, 6);
    be.WriteBit(SceneBiasFlag);
    be.WriteBit(PlayFlag);
    if (SceneBiasFlag)
        be.WriteWord(SceneBias);
}

void TSWFActionGotoFrame2::Describe(TJsonWriter& out) const {
    out.Field("SceneBiasFlag", SceneBiasFlag).Field("PlayFlag", PlayFlag);
    if (SceneBiasFlag)
        out.Field("SceneBias", unsigned(SceneBias));
}

bool TSWFActionGotoFrame2::Equals(const TSWFAction& other) const {
    auto* o = dynamic_cast<const TSWFActionGotoFrame2*>(&other);
    return o && PlayFlag == o->PlayFlag && SceneBiasFlag == o->SceneBiasFlag &&
           SceneBias == o->SceneBias;
}

// --- carried actions --------------------------------------------------------------

TSWFCarriedAction::TSWFCarriedAction(uint8_t code) : TSWFAction(code) {
    const TActionInfo* info = FindActionInfo(code);
    // Codes with a row take its body kind. Unknown codes at or above FirstActionWithBody keep
    // their body as raw bytes, and lower ones have none.
    Kind = info ? info->Body : code >= FirstActionWithBody ? B::Raw : B::None;
    // CreateAction builds carried actions only for codes without a class of their own, which keeps
    // this assert true.
    assert(Kind != B::Special && "this action has a class of its own");
}

void TSWFCarriedAction::Assign(const TSWFAction& source) {
    TSWFAction::Assign(source);
    Body = SameClass<TSWFCarriedAction>(source).Body;
}

int TSWFCarriedAction::MinVersion() const {
    const TActionInfo* info = FindActionInfo(ActionCode());
    // Codes without a row fall back to the base class's minimum version.
    return info ? info->MinVersion : TSWFAction::MinVersion();
}

void TSWFCarriedAction::ReadActionBody(TBitsReader& reader) {
    switch (Kind) {
    case B::None:
    case B::Special:
        return;
    case B::Word:
        Body.Number = reader.ReadWord();
        return;
    case B::SignedWord:
        // The word is sign-extended, e.g. 0xFFFE reads as -2.
        Body.Number = int16_t(reader.ReadWord());
        return;
    case B::Byte:
    case B::UrlFlags:
        Body.Number = reader.ReadByte();
        return;
    case B::WordAndByte:
        Body.Number = reader.ReadWord();
        Body.SkipCount = reader.ReadByte();
        return;
    case B::String:
        Body.Text = reader.ReadString();
        return;
    case B::StringList: {
        uint16_t count = reader.ReadWord();
        // Each string needs at least its terminator byte. A count larger than the remaining bytes
        // therefore fails here before any string is read, e.g. 1000 strings in a 10-byte
        // remainder.
        reader.RequireItems(count, 1, "constant pool strings");
        Body.Strings.clear();
        for (uint16_t i = 0; i < count; ++i)
            Body.Strings.push_back(reader.ReadString());
        return;
    }
    case B::Raw: {
        // A raw body takes everything left in the body reader.
        auto bytes = reader.ReadBytes(reader.Remaining());
        Body.Bytes.assign(bytes.begin(), bytes.end());
        return;
    }
    }
}

void TSWFCarriedAction::WriteActionBody(TBitsEngine& be) {
    switch (Kind) {
    case B::None:
    case B::Special:
        return;
    case B::Word:
        assert(Body.Number >= 0 && Body.Number <= UINT16_MAX && "the value fits its word");
        be.WriteWord(uint16_t(Body.Number));
        return;
    case B::SignedWord:
        assert(Body.Number >= INT16_MIN && Body.Number <= INT16_MAX && "the offset fits its word");
        be.WriteWord(uint16_t(int16_t(Body.Number)));
        return;
    case B::Byte:
    case B::UrlFlags:
        assert(Body.Number >= 0 && Body.Number <= UINT8_MAX && "the value fits its byte");
        be.WriteByte(uint8_t(Body.Number));
        return;
    case B::WordAndByte:
        be.WriteWord(uint16_t(Body.Number));
        be.WriteByte(Body.SkipCount);
        return;
    case B::String:
        be.WriteString(Body.Text);
        return;
    case B::StringList:
        // The count word limits a pool to 65535 strings; more than that throws rather than writing
        // a wrapped count.
        if (Body.Strings.size() > UINT16_MAX)
            throw ESWFError("A constant pool holds more than 65535 strings");
        be.WriteWord(uint16_t(Body.Strings.size()));
        for (const std::string& s : Body.Strings)
            be.WriteString(s);
        return;
    case B::Raw:
        be.WriteBytes(Body.Bytes);
        return;
    }
}

void TSWFCarriedAction::Describe(TJsonWriter& out) const {
    const TActionInfo* info = FindActionInfo(ActionCode());
    // The field name comes from the table row. It is empty only for codes without a row, whose Raw
    // kind does not use it.
    std::string_view field = info ? info->Field : "";
    switch (Kind) {
    case B::None:
    case B::Special:
        return;
    case B::Word:
    case B::SignedWord:
    case B::Byte:
        out.Field(field, Body.Number);
        return;
    case B::WordAndByte:
        out.Field(field, Body.Number).Field("SkipCount", unsigned(Body.SkipCount));
        return;
    case B::UrlFlags:
        // The flag byte is split into its parts, e.g. 0x42 gives SendVarsMethod 1, LoadTargetFlag
        // true and LoadVariablesFlag false.
        out.Field("SendVarsMethod", Body.Number >> SendVarsMethodShift)
            .Field("LoadTargetFlag", (Body.Number & LoadTargetFlagBit) != 0)
            .Field("LoadVariablesFlag", (Body.Number & LoadVariablesFlagBit) != 0);
        return;
    case B::String:
        out.Field(field, Body.Text);
        return;
    case B::StringList:
        out.Key(field).BeginArray();
        for (const std::string& s : Body.Strings)
            out.Value(s);
        out.EndArray();
        return;
    case B::Raw:
        // Raw bodies are described only by their length.
        out.Field("BodyLength", uint64_t(Body.Bytes.size()));
        return;
    }
}

bool TSWFCarriedAction::Equals(const TSWFAction& other) const {
    auto* o = dynamic_cast<const TSWFCarriedAction*>(&other);
    // The code must match too, because different carried codes can share a body kind and hold
    // equal bodies.
    return o && ActionCode() == o->ActionCode() && Body == o->Body;
}

// --- pseudo-actions -------------------------------------------------------------------

void TSWFActionByteCode::Assign(const TSWFAction& source) {
    TSWFAction::Assign(source);
    ByteCode = SameClass<TSWFActionByteCode>(source).ByteCode;
}

void TSWFActionByteCode::WriteActionBody(TBitsEngine& be) {
    // When read from a file, these bytes include the original code and length, so writing them
    // verbatim without a header reproduces the record.
    be.WriteBytes(ByteCode);
}

void TSWFActionByteCode::Describe(TJsonWriter& out) const {
    out.Field("ByteCodeLength", uint64_t(ByteCode.size()));
}

bool TSWFActionByteCode::Equals(const TSWFAction& other) const {
    auto* o = dynamic_cast<const TSWFActionByteCode*>(&other);
    return o && ByteCode == o->ByteCode;
}

void TSWFOffsetMarker::Assign(const TSWFAction& source) {
    TSWFAction::Assign(source);
    const auto& s = SameClass<TSWFOffsetMarker>(source);
    Origin = s.Origin;
    FieldSize = s.FieldSize;
    FieldBack = s.FieldBack;
}

bool TSWFOffsetMarker::Equals(const TSWFAction& other) const {
    auto* o = dynamic_cast<const TSWFOffsetMarker*>(&other);
    // Origins are compared only by whether they are set, so a marker and its copy in another list
    // compare equal.
    return o && (Origin != nullptr) == (o->Origin != nullptr) && FieldSize == o->FieldSize &&
           FieldBack == o->FieldBack;
}

std::unique_ptr<TSWFAction> CreateAction(uint8_t code) {
    // SWF_ACTION rows expand to nothing, and each class row expands to a case that builds its
    // class; every other code, known or not, becomes a carried action.
    switch (TActionCode(code)) {
#define SWF_ACTION(Name, Code, MinVersion, Body, Field)
#define SWF_ACTION_CLASS(Name, Code, MinVersion, Class)                                            \
    case Name:                                                                                     \
        return std::make_unique<Class>();
#include "SWFActions.def"
    default:
        return std::make_unique<TSWFCarriedAction>(code);
    }
}

// --- TSWFActionList ------------------------------------------------------------------------

TSWFAction& TSWFActionList::Add(std::unique_ptr<TSWFAction> action) {
    // The list owns its actions through unique_ptr, so the returned reference stays valid while
    // the action remains in the list, even as the vector grows.
    assert(action && "a list holds actions");
    Actions.push_back(std::move(action));
    return *Actions.back();
}

void TSWFActionList::AssignActions(const TSWFActionList& source) {
    assert(&source != this && "a list is not assigned to itself");
    // All actions are cloned before any marker is fixed, because an origin can lie after the
    // marker that points at it.
    Actions.clear();
    for (const auto& action : source.Actions)
        Actions.push_back(action->Clone());
    auto indexOf = [&source](const TSWFAction* action) {
        auto it = std::find_if(source.Actions.begin(), source.Actions.end(),
                               [action](const auto& a) { return a.get() == action; });
        assert(it != source.Actions.end() && "an offset marker's origin lies in its list");
        return size_t(it - source.Actions.begin());
    };
    // Copied markers still point at origins in source; each is redirected to the clone at the same
    // index.
    for (size_t i = 0; i < Actions.size(); ++i) {
        auto* marker = dynamic_cast<TSWFOffsetMarker*>(Actions[i].get());
        if (marker && marker->Origin)
            marker->Origin =
                static_cast<const TSWFOffsetMarker*>(Actions[indexOf(marker->Origin)].get());
    }
}

int TSWFActionList::ActionsMinVersion() const {
    // An empty list gives 0.
    int version = 0;
    for (const auto& action : Actions)
        version = std::max(version, action->MinVersion());
    return version;
}

void TSWFActionList::WriteActions(TBitsEngine& be) {
    assert(be.PendingBits() == 0 && "an action list starts on a byte boundary");
    // The list is assembled first so that offset markers can patch it.
    TMemoryStream buffer;
    // offsets[i] is where action i starts in the buffer.
    std::vector<size_t> offsets;
    {
        TBitsEngine listEngine(buffer);
        for (const auto& action : Actions) {
            offsets.push_back(buffer.Size());
            action->WriteToStream(listEngine);
        }
        // An End byte is appended unless the last action already is End.
        if (Actions.empty() || Actions.back()->ActionCode() != uint8_t(End))
            listEngine.WriteByte(0);
    }
    auto offsetOf = [&](const TSWFAction* action) {
        for (size_t i = 0; i < Actions.size(); ++i) {
            if (Actions[i].get() == action)
                return offsets[i];
        }
        assert(false && "an offset marker's origin lies in its list");
        return size_t(0);
    };
    for (size_t i = 0; i < Actions.size(); ++i) {
        auto* marker = dynamic_cast<const TSWFOffsetMarker*>(Actions[i].get());
        if (!marker || !marker->Origin)
            continue;
        size_t origin = offsetOf(marker->Origin);
        // The distance runs from the origin's start to the marker's start, and the field sits
        // FieldBack bytes before the origin. With the origin at 10, the marker at 30, FieldBack 2
        // and FieldSize 2, bytes 8 and 9 become 0x14 0x00. A marker before its origin gives a
        // negative distance, e.g. -5 is stored as 0xFB 0xFF.
        int64_t distance = int64_t(offsets[i]) - int64_t(origin);
        assert((marker->FieldSize == 2 || marker->FieldSize == 4) && "offsets have 2 or 4 bytes");
        assert(marker->FieldBack <= origin &&
               origin - marker->FieldBack + marker->FieldSize <= buffer.Size() &&
               "the offset field lies inside the list");
        // A 2-byte field accepts anything from INT16_MIN to UINT16_MAX, so it can be read as
        // signed or unsigned.
        if (marker->FieldSize == 2 && (distance < INT16_MIN || distance > UINT16_MAX))
            throw ESWFError("An action offset of " + std::to_string(distance) +
                            " bytes does not fit its 16-bit field");
        size_t field = origin - marker->FieldBack;
        for (int b = 0; b < marker->FieldSize; ++b)
            buffer.Data[field + b] = uint8_t(uint64_t(distance) >> (8 * b));
    }
    be.Target().Write(buffer.Data);
}

void TSWFActionList::ReadActions(TBitsReader& reader) {
    Actions.clear();
    // Reading stops at an End code, which is not stored, or when the data runs out, which is not
    // an error.
    while (reader.Remaining() > 0) {
        size_t recordOffset = reader.FileOffset();
        uint8_t code = reader.ReadByte();
        if (code == uint8_t(End))
            return;
        // Only codes at or above FirstActionWithBody carry a length word.
        uint16_t length = code >= FirstActionWithBody ? reader.ReadWord() : 0;
        if (length > reader.Remaining())
            reader.Fail("action " + NameForMessage(code) + " of length " + std::to_string(length) +
                        " exceeds the data");
        size_t bodyOffset = reader.FileOffset();
        auto body = reader.ReadBytes(length);
        if (IsPseudoAction(code)) {
            // Not an action this library writes: keep the record verbatim.
            std::vector<uint8_t> bytes = {code, uint8_t(length), uint8_t(length >> 8)};
            bytes.insert(bytes.end(), body.begin(), body.end());
            Add(std::make_unique<TSWFActionByteCode>(std::move(bytes)));
            continue;
        }
        auto action = CreateAction(code);
        // The body reader's base is the body's file offset, so errors inside it report positions
        // in the file.
        TBitsReader bodyReader(body, bodyOffset);
        try {
            action->ReadActionBody(bodyReader);
        } catch (const ESWFError& e) {
            // Errors from the body are rethrown with the action's name and record offset added.
            throw e.Within("action " + NameForMessage(code) + " at offset " +
                           std::to_string(recordOffset));
        }
        // The body must be read exactly. For example, a GotoFrame2 of length 3 whose flag byte
        // lacks the SceneBias bit leaves two bytes unread and fails.
        if (!bodyReader.AtEnd())
            bodyReader.Fail("trailing bytes in action " + NameForMessage(code));
        // The length is kept as read.
        action->SetLength(length);
        Add(std::move(action));
    }
}

void TSWFActionList::DescribeActions(TJsonWriter& out) const {
    out.Key("Actions").BeginArray();
    for (const auto& action : Actions) {
        // Each action becomes an object with its code, its name (or null for unknown codes), and
        // then the fields its class describes.
        out.BeginObject().Field("Code", unsigned(action->ActionCode()));
        std::string_view name = ActionName(action->ActionCode());
        if (name.empty())
            out.Key("Name").Null();
        else
            out.Field("Name", name);
        action->Describe(out);
        out.EndObject();
    }
    out.EndArray();
}

bool TSWFActionList::SameActions(const TSWFActionList& other) const {
    // Lists of different lengths differ; lists of equal length are compared pair by pair through
    // the actions' == operator.
    return std::equal(Actions.begin(), Actions.end(), other.Actions.begin(), other.Actions.end(),
                      [](const auto& a, const auto& b) { return *a == *b; });
}

} // namespace swf
