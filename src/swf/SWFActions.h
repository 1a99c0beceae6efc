#pragma once

// Action records: the frame scripts and button handlers of a movie. Every
// action knows its code and writes its own body; TSWFActionList owns a
// sequence of them and writes it with its closing 0 byte.

#include "BitsEngine.h"
#include "BitsReader.h"
#include "JsonWriter.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace swf {

// Action codes, named as the format names the actions.
enum class TActionCode : uint8_t {
#define SWF_ACTION(Name, Code, MinVersion, Body, Field) Name = Code,
#define SWF_ACTION_CLASS(Name, Code, MinVersion, Class) Name = Code,
#include "SWFActions.def"
};

// Codes from here on carry a length word and a body.
constexpr uint8_t FirstActionWithBody = 0x80;

// How the body of a table-driven action is laid out.
enum class TActionBody : uint8_t {
    None,        // no body
    Word,        // one unsigned word (a frame, a block size)
    SignedWord,  // one signed word (a branch offset)
    Byte,        // one byte (a register, a skip count)
    WordAndByte, // a frame word and a skip count byte
    String,      // one zero-terminated string
    UrlFlags,    // GetURL2's method and flag byte
    StringList,  // a count word and that many zero-terminated strings
    Raw,         // carried as its bytes
    Special,     // a class of its own
};

struct TActionInfo {
    TActionCode Code;
    std::string_view Name;
    uint8_t MinVersion;
    TActionBody Body;
    std::string_view Field; // the format's name of the body field
};

// The table row of a code, or null for codes the format does not name.
const TActionInfo* FindActionInfo(uint8_t code);
// The format's name of an action code, or an empty view.
std::string_view ActionName(uint8_t code);

// The root of all actions.
class TSWFAction {
public:
    explicit TSWFAction(uint8_t code) : FActionCode(code) {}
    explicit TSWFAction(TActionCode code) : FActionCode(uint8_t(code)) {}
    virtual ~TSWFAction() = default;
    TSWFAction(const TSWFAction&) = delete;
    TSWFAction& operator=(const TSWFAction&) = delete;

    uint8_t ActionCode() const { return FActionCode; }
    // The body length found by the last write or read.
    uint16_t Length() const { return FLength; }

    virtual void Assign(const TSWFAction& source);
    virtual int MinVersion() const { return 3; }
    // The reader spans exactly the body.
    virtual void ReadActionBody(TBitsReader& reader) { (void)reader; }
    virtual void WriteActionBody(TBitsEngine& be) { (void)be; }
    // The record framing: code, then length word and body for codes from 0x80.
    virtual void WriteToStream(TBitsEngine& be);
    // Adds the decoded body fields (the list has written Code and Name).
    virtual void Describe(TJsonWriter& out) const { (void)out; }
    // Same code and same body fields.
    virtual bool Equals(const TSWFAction& other) const { return FActionCode == other.FActionCode; }

    // A deep copy, made through the factory.
    std::unique_ptr<TSWFAction> Clone() const;
    void SetLength(uint16_t length) { FLength = length; }

    friend bool operator==(const TSWFAction& a, const TSWFAction& b) { return a.Equals(b); }

private:
    uint8_t FActionCode;
    uint16_t FLength = 0;
};

// --- the emitted actions --------------------------------------------------------

class TSWFActionPlay final : public TSWFAction {
public:
    TSWFActionPlay() : TSWFAction(TActionCode::Play) {}
};

class TSWFActionStop final : public TSWFAction {
public:
    TSWFActionStop() : TSWFAction(TActionCode::Stop) {}
};

class TSWFActionGetUrl final : public TSWFAction {
public:
    TSWFActionGetUrl() : TSWFAction(TActionCode::GetURL) {}
    TSWFActionGetUrl(std::string url, std::string target)
        : TSWFAction(TActionCode::GetURL), URL(std::move(url)), Target(std::move(target)) {}

    void Assign(const TSWFAction& source) override;
    void ReadActionBody(TBitsReader& reader) override;
    void WriteActionBody(TBitsEngine& be) override;
    void Describe(TJsonWriter& out) const override;
    bool Equals(const TSWFAction& other) const override;

    std::string URL;    // converted to UTF-8 when written
    std::string Target; // a window or frame name, written as it is
};

// Push value type codes.
enum class TPushType : uint8_t {
    String = 0,
    Float = 1,
    Null = 2,
    Undefined = 3,
    Register = 4,
    Boolean = 5,
    Double = 6,
    Integer = 7,
    Constant8 = 8,
    Constant16 = 9,
};
constexpr uint8_t PushTypeCount = 10;

// A value of a kind the format cannot push (an array, an object): kept in the
// list but never written.
struct TPushUnsupported {
    friend bool operator==(const TPushUnsupported&, const TPushUnsupported&) = default;
};

// monostate is the empty value (undefined).
using TPushVariant = std::variant<std::monostate, std::nullptr_t, bool, int64_t, float, double,
                                  std::string, TPushUnsupported>;

// The type code a value is pushed with, or -1 when it cannot be pushed.
int ClassifyPushValue(const TPushVariant& value);

struct TPushValueInfo {
    TPushValueInfo() = default;
    // Classifies the value.
    explicit TPushValueInfo(TPushVariant value);

    // Registers and constants are pushed as integers whose type is then
    // changed here; the type codes are 0 to 9.
    void SetValueType(TPushType type);

    TPushVariant Value;
    uint8_t ValueType = uint8_t(TPushType::Undefined);
    bool IsValid = true;

    friend bool operator==(const TPushValueInfo&, const TPushValueInfo&) = default;
};

class TSWFActionPush final : public TSWFAction {
public:
    TSWFActionPush() : TSWFAction(TActionCode::Push) {}

    TPushValueInfo& AddValue(TPushVariant value);
    size_t Count() const { return Values.size(); }

    void Assign(const TSWFAction& source) override;
    // 4, or 5 when a written value has a type code above 1.
    int MinVersion() const override;
    void ReadActionBody(TBitsReader& reader) override;
    void WriteActionBody(TBitsEngine& be) override;
    void Describe(TJsonWriter& out) const override;
    bool Equals(const TSWFAction& other) const override;

    std::vector<TPushValueInfo> Values;
};

class TSWFActionGotoFrame2 final : public TSWFAction {
public:
    TSWFActionGotoFrame2() : TSWFAction(TActionCode::GotoFrame2) {}
    explicit TSWFActionGotoFrame2(bool play)
        : TSWFAction(TActionCode::GotoFrame2), PlayFlag(play) {}

    void Assign(const TSWFAction& source) override;
    int MinVersion() const override { return 4; }
    void ReadActionBody(TBitsReader& reader) override;
    void WriteActionBody(TBitsEngine& be) override;
    void Describe(TJsonWriter& out) const override;
    bool Equals(const TSWFAction& other) const override;

    bool PlayFlag = false;
    uint16_t SceneBias = 0;
    bool SceneBiasFlag = false;
};

// --- the carried actions ----------------------------------------------------------

// Every other action: its table row decides the minimum version and how the
// body is laid out. Codes without a row are carried as their raw body.
class TSWFCarriedAction : public TSWFAction {
public:
    explicit TSWFCarriedAction(uint8_t code);
    explicit TSWFCarriedAction(TActionCode code) : TSWFCarriedAction(uint8_t(code)) {}

    TActionBody BodyKind() const { return Kind; }

    void Assign(const TSWFAction& source) override;
    int MinVersion() const override;
    void ReadActionBody(TBitsReader& reader) override;
    void WriteActionBody(TBitsEngine& be) override;
    void Describe(TJsonWriter& out) const override;
    bool Equals(const TSWFAction& other) const override;

    // The body fields; which of them count depends on the body kind.
    struct TBody {
        int32_t Number = 0;    // Word, SignedWord, Byte, UrlFlags; the frame of WordAndByte
        uint8_t SkipCount = 0; // WordAndByte
        std::string Text;      // String
        std::vector<std::string> Strings; // StringList
        std::vector<uint8_t> Bytes;       // Raw
        friend bool operator==(const TBody&, const TBody&) = default;
    } Body;

private:
    TActionBody Kind;
};

// The format's action classes are the carried action fixed to a code. The
// reader creates TSWFCarriedAction itself; tell them apart by ActionCode.
template <TActionCode Code> class TSWFCarriedActionOf final : public TSWFCarriedAction {
public:
    TSWFCarriedActionOf() : TSWFCarriedAction(Code) {}
};

#define SWF_ACTION(Name, Code, MinVersion, Body, Field)                                            \
    using TSWFAction##Name = TSWFCarriedActionOf<TActionCode::Name>;
#define SWF_ACTION_CLASS(Name, Code, MinVersion, Class)
#include "SWFActions.def"

// --- pseudo-actions ------------------------------------------------------------------

// Action bytes copied verbatim, record headers included. The reader also keeps
// a record whose code collides with a pseudo-action code this way.
class TSWFActionByteCode final : public TSWFAction {
public:
    TSWFActionByteCode() : TSWFAction(TActionCode::ByteCode) {}
    explicit TSWFActionByteCode(std::vector<uint8_t> bytes)
        : TSWFAction(TActionCode::ByteCode), ByteCode(std::move(bytes)) {}

    void Assign(const TSWFAction& source) override;
    void WriteActionBody(TBitsEngine& be) override;
    void Describe(TJsonWriter& out) const override;
    bool Equals(const TSWFAction& other) const override;

    std::vector<uint8_t> ByteCode;
};

// Writes nothing. A marker with an Origin (an earlier or later marker of the
// same list) has the byte distance from Origin to itself stored, when the list
// is written, in the FieldSize-byte field that starts FieldBack bytes before
// Origin: jumps, function bodies and try blocks get their sizes this way.
class TSWFOffsetMarker final : public TSWFAction {
public:
    TSWFOffsetMarker() : TSWFAction(TActionCode::OffsetMarker) {}
    explicit TSWFOffsetMarker(const TSWFOffsetMarker* origin, uint8_t fieldSize = 2,
                              uint16_t fieldBack = 2)
        : TSWFAction(TActionCode::OffsetMarker), Origin(origin), FieldSize(fieldSize),
          FieldBack(fieldBack) {}

    void Assign(const TSWFAction& source) override;
    bool Equals(const TSWFAction& other) const override;

    const TSWFOffsetMarker* Origin = nullptr;
    uint8_t FieldSize = 2; // 2 or 4
    uint16_t FieldBack = 2;
};

// Any action from its code; codes the format does not name give a carried
// action with a raw body.
std::unique_ptr<TSWFAction> CreateAction(uint8_t code);

// --- the list ----------------------------------------------------------------------------

class TSWFActionList {
public:
    TSWFActionList() = default;
    virtual ~TSWFActionList() = default;
    TSWFActionList(const TSWFActionList&) = delete;
    TSWFActionList& operator=(const TSWFActionList&) = delete;

    template <typename T, typename... Args> T& Add(Args&&... args) {
        auto action = std::make_unique<T>(std::forward<Args>(args)...);
        T& result = *action;
        Actions.push_back(std::move(action));
        return result;
    }
    TSWFAction& Add(std::unique_ptr<TSWFAction> action);
    size_t Count() const { return Actions.size(); }
    bool Empty() const { return Actions.empty(); }
    TSWFAction& operator[](size_t index) { return *Actions.at(index); }
    const TSWFAction& operator[](size_t index) const { return *Actions.at(index); }
    TSWFAction* Last() { return Actions.empty() ? nullptr : Actions.back().get(); }
    void Clear() { Actions.clear(); }

    // A deep copy; offset markers are linked to the copies of their origins.
    void AssignActions(const TSWFActionList& source);
    // The highest MinVersion of the actions, 0 for an empty list.
    int ActionsMinVersion() const;
    // The actions, then the 0 byte that ends the list unless the last action
    // already is one.
    void WriteActions(TBitsEngine& be);
    // Reads up to and including the 0 byte, or to the end of the data.
    void ReadActions(TBitsReader& reader);
    // "Actions": an array of {Code, Name, fields}.
    void DescribeActions(TJsonWriter& out) const;
    bool SameActions(const TSWFActionList& other) const;

    friend bool operator==(const TSWFActionList& a, const TSWFActionList& b) {
        return a.SameActions(b);
    }

private:
    std::vector<std::unique_ptr<TSWFAction>> Actions;
};

} // namespace swf
