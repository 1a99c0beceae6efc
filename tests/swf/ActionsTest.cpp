/*
 * Checks the encoding of SWF actions against fixed byte vectors. Each table case builds an action,
 * writes it alone, reads the expected bytes back through an action list, and compares, clones and
 * rewrites the result, checking its minimum version and body length too. Further tests cover how
 * push values are classified, where action lists end when written and read, the error messages for
 * malformed records, and offset markers that patch jump distances and function code sizes when a
 * list is written. The rest cover the JSON description and the factory that maps each code to an
 * action class.
 */
#include "swf/SWFActions.h"
#include "swf/SWFError.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace swf {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes one action on its own, with no list end byte, and returns whatever the memory stream
// holds afterwards.
Bytes WriteAction(TSWFAction& action) {
    TMemoryStream out;
    TBitsEngine be(out);
    action.WriteToStream(be);
    return out.Data;
}

// Writes a whole list; the list tests show this adds a single end byte unless the last action
// already is one.
Bytes WriteList(TSWFActionList& list) {
    TMemoryStream out;
    TBitsEngine be(out);
    list.WriteActions(be);
    return out.Data;
}

// DescribeActions adds the "Actions" member to an object that is already open, so the helper opens
// and closes the outer object around it to get a complete JSON text.
std::string DescribeList(const TSWFActionList& list) {
    TJsonWriter out;
    out.BeginObject();
    list.DescribeActions(out);
    out.EndObject();
    return out.Take();
}

// Returns a factory, not an action, so a case can build as many fresh, equal instances as it
// needs; the vector test builds a second one to compare with the action read back. An empty fill
// leaves the default-constructed action unchanged.
template <typename T>
std::function<std::unique_ptr<TSWFAction>()> Make(std::function<void(T&)> fill = {}) {
    return [fill] {
        auto action = std::make_unique<T>();
        if (fill)
            fill(*action);
        return action;
    };
}

// Values are added in order, so the indices used later to retag values in PushEveryType follow the
// order of the list.
std::unique_ptr<TSWFActionPush> PushOf(std::vector<TPushVariant> values) {
    auto push = std::make_unique<TSWFActionPush>();
    for (auto& v : values)
        push->AddValue(std::move(v));
    return push;
}

// Expected is the whole record: the code byte and, for codes from FirstActionWithBody on, the
// two-byte length word and body. MinVersion is what the action must report.
struct ActionCase {
    std::string Name;
    std::function<std::unique_ptr<TSWFAction>()> Make;
    Bytes Expected;
    int MinVersion;
};

// The table is a function-local static, so it is built once on first use and the reference that
// ValuesIn receives stays valid.
const std::vector<ActionCase>& ActionCases() {
    static const std::vector<ActionCase> cases = {
        {"Play", Make<TSWFActionPlay>(), {0x06}, 3},
        {"Stop", Make<TSWFActionStop>(), {0x07}, 3},
        // Type 7, then 12 as a little-endian dword.
        {"PushInteger12",
         [] { return PushOf({int64_t(12)}); },
         {0x96, 0x05, 0x00, 0x07, 0x0C, 0x00, 0x00, 0x00},
         5},
        {"GotoFrame2Play",
         [] { return std::make_unique<TSWFActionGotoFrame2>(true); },
         {0x9F, 0x01, 0x00, 0x01},
         4},
        {"GotoFrame2Stop",
         [] { return std::make_unique<TSWFActionGotoFrame2>(false); },
         {0x9F, 0x01, 0x00, 0x00},
         4},
        // Six zero bits, SceneBiasFlag, PlayFlag, then the bias word.
        {"GotoFrame2SceneBias",
         Make<TSWFActionGotoFrame2>([](auto& a) {
             a.PlayFlag = true;
             a.SceneBiasFlag = true;
             a.SceneBias = 3;
         }),
         {0x9F, 0x03, 0x00, 0x03, 0x03, 0x00},
         4},
        // 6 bytes of URL and 7 of target: length 13.
        {"GetUrl",
         [] { return std::make_unique<TSWFActionGetUrl>("a.htm", "_blank"); },
         {0x83, 0x0D, 0x00, 'a', '.', 'h', 't', 'm', 0x00, '_', 'b', 'l', 'a', 'n', 'k', 0x00},
         3},
        // A UTF-8 URL stays as it is; the target is never converted.
        {"GetUrlBytesKept",
         [] { return std::make_unique<TSWFActionGetUrl>("\xC3\xA9", "\xE9"); },
         {0x83, 0x05, 0x00, 0xC3, 0xA9, 0x00, 0xE9, 0x00},
         3},
        // Every type once: string, float 1.0, null, undefined, register 1, true,
        // double 1.0 (high dword 3FF00000 first), integer -1, constant8 5,
        // constant16 0x0102. 34 bytes.
        {"PushEveryType",
         [] {
             // Integers 1, 5 and 0x0102 are classified as integers when they are added; the three
             // SetValueType calls below retag positions 4, 8 and 9 so they are written as a
             // register byte, a one-byte constant and a two-byte constant instead of four-byte
             // integers.
             auto push = PushOf({std::string("ab"), 1.0f, nullptr, std::monostate{}, int64_t(1),
                                 true, 1.0, int64_t(-1), int64_t(5), int64_t(0x0102)});
             push->Values[4].SetValueType(TPushType::Register);
             push->Values[8].SetValueType(TPushType::Constant8);
             push->Values[9].SetValueType(TPushType::Constant16);
             return push;
         },
         {0x96, 0x22, 0x00, 0x00, 'a',  'b',  0x00, 0x01, 0x00, 0x00, 0x80, 0x3F, 0x02,
          0x03, 0x04, 0x01, 0x05, 0x01, 0x06, 0x00, 0x00, 0xF0, 0x3F, 0x00, 0x00, 0x00,
          0x00, 0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0x08, 0x05, 0x09, 0x02, 0x01},
         5},
        {"GotoFrame",
         Make<TSWFActionGotoFrame>([](auto& a) { a.Body.Number = 5; }),
         {0x81, 0x02, 0x00, 0x05, 0x00},
         3},
        {"NextFrame", Make<TSWFActionNextFrame>(), {0x04}, 3},
        {"WaitForFrame",
         Make<TSWFActionWaitForFrame>([](auto& a) {
             a.Body.Number = 10;
             a.Body.SkipCount = 2;
         }),
         {0x8A, 0x03, 0x00, 0x0A, 0x00, 0x02},
         3},
        {"SetTarget",
         Make<TSWFActionSetTarget>([](auto& a) { a.Body.Text = "mc"; }),
         {0x8B, 0x03, 0x00, 'm', 'c', 0x00},
         3},
        {"GoToLabel",
         Make<TSWFActionGoToLabel>([](auto& a) { a.Body.Text = "x"; }),
         {0x8C, 0x02, 0x00, 'x', 0x00},
         3},
        {"JumpBack5",
         Make<TSWFActionJump>([](auto& a) { a.Body.Number = -5; }),
         {0x99, 0x02, 0x00, 0xFB, 0xFF},
         4},
        {"If7",
         Make<TSWFActionIf>([](auto& a) { a.Body.Number = 7; }),
         {0x9D, 0x02, 0x00, 0x07, 0x00},
         4},
        {"WaitForFrame2",
         Make<TSWFActionWaitForFrame2>([](auto& a) { a.Body.Number = 1; }),
         {0x8D, 0x01, 0x00, 0x01},
         4},
        // SendVarsMethod 1 in the top bits, LoadTargetFlag in bit 1.
        {"GetURL2",
         Make<TSWFActionGetURL2>([](auto& a) { a.Body.Number = 0x42; }),
         {0x9A, 0x01, 0x00, 0x42},
         4},
        // A code from 0x80 on has a length word even with an empty body.
        {"Call", Make<TSWFActionCall>(), {0x9E, 0x00, 0x00}, 4},
        {"StoreRegister",
         Make<TSWFActionStoreRegister>([](auto& a) { a.Body.Number = 2; }),
         {0x87, 0x01, 0x00, 0x02},
         5},
        {"ConstantPool",
         Make<TSWFActionConstantPool>([](auto& a) {
             a.Body.Strings = {"a", "bc"};
         }),
         {0x88, 0x07, 0x00, 0x02, 0x00, 'a', 0x00, 'b', 'c', 0x00},
         5},
        {"With",
         Make<TSWFActionWith>([](auto& a) { a.Body.Number = 4; }),
         {0x94, 0x02, 0x00, 0x04, 0x00},
         5},
        {"Add2", Make<TSWFActionAdd2>(), {0x47}, 5},
        {"StrictEquals", Make<TSWFActionStrictEquals>(), {0x66}, 6},
        {"Throw", Make<TSWFActionThrow>(), {0x2A}, 7},
        // Name "f", no parameters, CodeSize 3, carried as bytes.
        {"DefineFunctionRaw",
         Make<TSWFActionDefineFunction>([](auto& a) { a.Body.Bytes = {'f', 0, 0, 0, 3, 0}; }),
         {0x9B, 0x06, 0x00, 'f', 0x00, 0x00, 0x00, 0x03, 0x00},
         5},
        {"UnknownWithBody",
         [] {
             // 0xC0 is at or above the body threshold, so it gets a length word (2 here); 0x70 in
             // the next case is below it and writes a single byte even though it is the same
             // carried class.
             auto a = std::make_unique<TSWFCarriedAction>(uint8_t(0xC0));
             a->Body.Bytes = {1, 2};
             return a;
         },
         {0xC0, 0x02, 0x00, 0x01, 0x02},
         3},
        {"UnknownWithoutBody",
         [] { return std::make_unique<TSWFCarriedAction>(uint8_t(0x70)); },
         {0x70},
         3},
    };
    return cases;
}

// Lets gtest print a case by its name rather than as a dump of its fields.
void PrintTo(const ActionCase& c, std::ostream* os) {
    *os << c.Name;
}

class ActionVectors : public testing::TestWithParam<ActionCase> {};

// One case runs three round trips: a built action against the vector, the vector read back into a
// list, and a clone of the built action.
TEST_P(ActionVectors, WritesReadsAndCopies) {
    const ActionCase& c = GetParam();
    auto action = c.Make();
    EXPECT_EQ(WriteAction(*action), c.Expected);
    EXPECT_EQ(action->MinVersion(), c.MinVersion);
    // Length counts the body only. Call (0x9E) has 3 expected bytes and a 3-byte header, so its
    // length is 0; Play (0x06) has 1 byte and a 1-byte header, also 0.
    size_t header = c.Expected[0] >= FirstActionWithBody ? 3 : 1;
    EXPECT_EQ(action->Length(), c.Expected.size() - header);

    TSWFActionList list;
    // The vector has no end byte, so this relies on reading stopping at the end of the data, as
    // the list reading test shows.
    TBitsReader reader(c.Expected);
    list.ReadActions(reader);
    ASSERT_EQ(list.Count(), 1u);
    // Compares with a newly built action rather than the one already written, so equality is
    // checked between objects built and read independently.
    EXPECT_TRUE(list[0] == *c.Make());
    EXPECT_EQ(list[0].Length(), action->Length());
    EXPECT_EQ(WriteAction(list[0]), c.Expected);

    // The clone must compare equal and write the same bytes as the action it came from.
    auto copy = action->Clone();
    EXPECT_TRUE(*copy == *action);
    EXPECT_EQ(WriteAction(*copy), c.Expected);
}

// The test name comes from the case name, so names must be unique and valid identifiers.
INSTANTIATE_TEST_SUITE_P(Actions, ActionVectors, testing::ValuesIn(ActionCases()),
                         [](const auto& info) { return info.param.Name; });

// Type is the push type byte that is written; -1 marks a value that cannot be pushed. Both special
// strings classify like the empty and null values they stand for.
TEST(ActionPush, ClassifiesValuesByKind) {
    struct Case {
        const char* Name;
        TPushVariant Value;
        int Type;
    };
    const std::vector<Case> cases = {
        {"empty", std::monostate{}, 3},
        {"null", nullptr, 2},
        {"integer", int64_t(-7), 7},
        {"float", 2.5f, 1},
        {"double", 2.5, 6},
        {"string", std::string("hi"), 0},
        {"undefined text", std::string("FlashVar_undefined"), 3},
        {"null text", std::string("FlashVar_null"), 2},
        {"boolean", false, 5},
        {"unsupported", TPushUnsupported{}, -1},
    };
    for (const auto& c : cases) {
        TPushValueInfo info(c.Value);
        EXPECT_EQ(ClassifyPushValue(c.Value), c.Type) << c.Name;
        EXPECT_EQ(info.IsValid, c.Type >= 0) << c.Name;
        // ValueType has no expected value for an invalid entry, so it is checked only when the
        // value is valid.
        if (c.Type >= 0) {
            EXPECT_EQ(info.ValueType, c.Type) << c.Name;
        }
    }
}

TEST(ActionPush, SpecialStringsAndInvalidValues) {
    // The special strings push their type with no value bytes.
    auto nullText = PushOf({std::string("FlashVar_null")});
    // Length 1: only the type byte follows the header.
    EXPECT_EQ(WriteAction(*nullText), Bytes({0x96, 0x01, 0x00, 0x02}));
    auto undefinedText = PushOf({std::string("FlashVar_undefined")});
    EXPECT_EQ(WriteAction(*undefinedText), Bytes({0x96, 0x01, 0x00, 0x03}));
    // Values that cannot be pushed stay in the list but are never written.
    auto invalid = PushOf({TPushUnsupported{}, TPushUnsupported{}});
    // Count still includes both values, yet the written body has length 0.
    EXPECT_EQ(invalid->Count(), 2u);
    EXPECT_EQ(WriteAction(*invalid), Bytes({0x96, 0x00, 0x00}));
    // With nothing writable the push reports 4, below the 5 that an integer value brings in
    // PushInteger12.
    EXPECT_EQ(invalid->MinVersion(), 4);
    auto mixed = PushOf({TPushUnsupported{}, int64_t(1)});
    // Only the integer is written; the leading unsupported value leaves no trace in the bytes.
    EXPECT_EQ(WriteAction(*mixed), Bytes({0x96, 0x05, 0x00, 0x07, 0x01, 0x00, 0x00, 0x00}));
    // Only float and string keep version 4.
    EXPECT_EQ(PushOf({1.5f, std::string("s")})->MinVersion(), 4);
}

// The lone byte 0xE9 comes out of the URL as the two bytes C3 A9 and out of the target unchanged,
// so the length is 5: 3 for the URL with its terminator and 2 for the target.
TEST(ActionGetUrl, ConvertsTheUrlButNotTheTarget) {
    TSWFActionGetUrl url("\xE9", "\xE9");
    EXPECT_EQ(WriteAction(url), Bytes({0x83, 0x05, 0x00, 0xC3, 0xA9, 0x00, 0xE9, 0x00}));
}

TEST(ActionList, WritesItsEndUnlessTheLastActionIsOne) {
    TSWFActionList empty;
    // An empty list still writes its end byte.
    EXPECT_EQ(WriteList(empty), Bytes({0x00}));
    TSWFActionList list;
    list.Add<TSWFActionPush>().AddValue(int64_t(3));
    list.Add<TSWFActionGotoFrame2>(false);
    // 8 bytes of push, 4 of GotoFrame2 and the end byte give 13.
    EXPECT_EQ(WriteList(list), Bytes({0x96, 0x05, 0x00, 0x07, 0x03, 0x00, 0x00, 0x00, 0x9F, 0x01,
                                      0x00, 0x00, 0x00}));
    // The list's version is the highest of its actions: 5 from the integer push over 4 from
    // GotoFrame2.
    EXPECT_EQ(list.ActionsMinVersion(), 5);
    list.Add(CreateAction(uint8_t(TActionCode::End)));
    // An explicit End action takes the place of the automatic end byte, so the size stays 13.
    EXPECT_EQ(WriteList(list).size(), 13u);
}

TEST(ActionList, ReadingStopsAtTheEndByteOrTheEndOfData) {
    Bytes terminated = {0x06, 0x00, 0x07};
    TBitsReader reader(terminated);
    TSWFActionList list;
    list.ReadActions(reader);
    EXPECT_EQ(list.Count(), 1u);
    // Reading consumes the end byte and stops there, leaving the trailing Stop unread.
    EXPECT_EQ(reader.Remaining(), 1u);

    Bytes unterminated = {0x06, 0x07};
    TBitsReader reader2(unterminated);
    // ReadActions appends to the existing list rather than clearing it, hence a count of 2; with
    // no end byte, reading stops at the end of the data.
    list.ReadActions(reader2);
    EXPECT_EQ(list.Count(), 2u);
    EXPECT_TRUE(list[1] == TSWFActionStop());
}

// 0xFF is the offset marker's code in the factory, but a record read from data keeps its header
// and body as raw bytes; the trailing 0x00 is read as the list's end and written again by
// WriteList.
TEST(ActionList, KeepsRecordsWithPseudoActionCodesVerbatim) {
    Bytes bytes = {0xFF, 0x01, 0x00, 0xAA, 0x00};
    TBitsReader reader(bytes);
    TSWFActionList list;
    list.ReadActions(reader);
    ASSERT_EQ(list.Count(), 1u);
    auto* raw = dynamic_cast<TSWFActionByteCode*>(&list[0]);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw->ByteCode, Bytes({0xFF, 0x01, 0x00, 0xAA}));
    EXPECT_EQ(WriteList(list), bytes);
}

// Each malformed record must throw ESWFError whose message contains Mentions. For example,
// "constant count beyond the data" declares 0x03E8 = 1000 strings in a 2-byte body, and "missing
// length word" has only one of the two length bytes.
TEST(ActionList, ReportsBadRecordsByName) {
    struct Case {
        const char* Name;
        Bytes Data;
        const char* Mentions;
    };
    const std::vector<Case> cases = {
        {"length beyond the data", {0x96, 0x05, 0x00, 0x07, 0x0C}, "Push"},
        {"truncated integer", {0x96, 0x02, 0x00, 0x07, 0x0C}, "Push"},
        {"unknown push type", {0x96, 0x01, 0x00, 0x0A}, "push value type 10"},
        {"trailing body byte", {0x9F, 0x02, 0x00, 0x00, 0x00}, "GotoFrame2"},
        {"constant count beyond the data", {0x88, 0x02, 0x00, 0xE8, 0x03}, "ConstantPool"},
        {"unterminated label", {0x8C, 0x01, 0x00, 'x'}, "GoToLabel"},
        {"missing length word", {0x83, 0x01}, "word"},
    };
    for (const auto& c : cases) {
        TBitsReader reader(c.Data);
        TSWFActionList list;
        try {
            list.ReadActions(reader);
            ADD_FAILURE() << c.Name << " was accepted";
        } catch (const ESWFError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Mentions), std::string::npos)
                << c.Name << ": " << e.what();
        }
    }
}

// A marker that points to an origin marker causes the distance between the two, counted in bytes
// from the origin to the pointing marker, to be patched into the action just before the origin.
TEST(ActionList, OffsetMarkersPatchJumpsAndCodeSizes) {
    // Forward: the jump skips Play and Stop, 2 bytes.
    TSWFActionList forward;
    forward.Add<TSWFActionJump>();
    auto& from = forward.Add<TSWFOffsetMarker>();
    forward.Add<TSWFActionPlay>();
    forward.Add<TSWFActionStop>();
    forward.Add<TSWFOffsetMarker>(&from);
    // The two marker positions are 5 bytes apart from the start, with Play and Stop between them,
    // so the jump gets 2.
    EXPECT_EQ(WriteList(forward), Bytes({0x99, 0x02, 0x00, 0x02, 0x00, 0x06, 0x07, 0x00}));

    // Backward: from behind the jump back over itself and Play, -6.
    TSWFActionList backward;
    auto& target = backward.Add<TSWFOffsetMarker>();
    backward.Add<TSWFActionPlay>();
    backward.Add<TSWFActionJump>();
    auto& origin = backward.Add<TSWFOffsetMarker>();
    target.Origin = &origin;
    // The origin sits 6 bytes in, behind Play and the 5-byte jump, and the target is at 0, so the
    // jump before the origin gets 0 - 6 = -6.
    EXPECT_EQ(WriteList(backward), Bytes({0x06, 0x99, 0x02, 0x00, 0xFA, 0xFF, 0x00}));

    // A function body's CodeSize, the last word of DefineFunction.
    TSWFActionList function;
    function.Add<TSWFActionDefineFunction>().Body.Bytes = {'f', 0, 0, 0, 0, 0};
    auto& start = function.Add<TSWFOffsetMarker>();
    function.Add<TSWFActionPlay>();
    function.Add<TSWFActionStop>();
    function.Add<TSWFOffsetMarker>(&start);
    // CodeSize 2 covers Play and Stop, patched into the final word of DefineFunction, which
    // precedes the start marker.
    Bytes expected = {0x9B, 0x06, 0x00, 'f', 0x00, 0x00, 0x00, 0x02, 0x00, 0x06, 0x07, 0x00};
    EXPECT_EQ(WriteList(function), expected);

    // A copy links its markers to its own origins.
    TSWFActionList copy;
    copy.AssignActions(function);
    // AssignActions copies deeply and relinks each marker to the matching marker in the copy, not
    // in the source.
    EXPECT_EQ(static_cast<TSWFOffsetMarker&>(copy[4]).Origin, &copy[1]);
    EXPECT_TRUE(copy == function);
    function.Clear();
    // After the source is cleared the copy still writes the same bytes, so it keeps nothing that
    // points into the source.
    EXPECT_EQ(WriteList(copy), expected);

    // A marker's own field, wider and further back, is copied too.
    const TSWFOffsetMarker wide(&start, 4, 6);
    TSWFOffsetMarker wideCopy;
    // Assign copies the origin pointer and both constructor numbers, so the two markers compare
    // equal.
    wideCopy.Assign(wide);
    EXPECT_TRUE(wideCopy == wide);
}

TEST(ActionList, DescribesNamesAndArguments) {
    TSWFActionList list;
    auto& push = list.Add<TSWFActionPush>();
    push.AddValue(int64_t(12));
    push.AddValue(std::string("a"));
    list.Add<TSWFActionGotoFrame2>(true);
    list.Add<TSWFActionGetUrl>("a.htm", "_blank");
    list.Add<TSWFActionGotoFrame>().Body.Number = 5;
    list.Add<TSWFActionConstantPool>().Body.Strings = {"x"};
    list.Add<TSWFActionGetURL2>().Body.Number = 0x42;
    list.Add<TSWFCarriedAction>(uint8_t(0xC0)).Body.Bytes = {1, 2};
    // Each action describes its own fields: GetURL2's byte 0x42 is split into its flags, and an
    // unknown code gets a null Name and only its BodyLength.
    EXPECT_EQ(
        DescribeList(list),
        R"({"Actions":[)"
        R"({"Code":150,"Name":"Push","Values":[{"Type":7,"Integer":12},{"Type":0,"String":"a"}]},)"
        R"({"Code":159,"Name":"GotoFrame2","SceneBiasFlag":false,"PlayFlag":true},)"
        R"({"Code":131,"Name":"GetURL","UrlString":"a.htm","TargetString":"_blank"},)"
        R"({"Code":129,"Name":"GotoFrame","Frame":5},)"
        R"({"Code":136,"Name":"ConstantPool","ConstantPool":["x"]},)"
        R"({"Code":154,"Name":"GetURL2","SendVarsMethod":1,"LoadTargetFlag":true,)"
        R"("LoadVariablesFlag":false},)"
        R"({"Code":192,"Name":null,"BodyLength":2}]})");
}

// Codes 0xFE and 0xFF map to the raw byte code and marker classes; every code below them creates
// an action that reports that code, and any carried action among them has a body kind other than
// Special.
TEST(ActionFactory, CreatesTheClassOfEveryCode) {
    EXPECT_NE(dynamic_cast<TSWFActionPlay*>(CreateAction(0x06).get()), nullptr);
    EXPECT_NE(dynamic_cast<TSWFActionGetUrl*>(CreateAction(0x83).get()), nullptr);
    EXPECT_NE(dynamic_cast<TSWFActionPush*>(CreateAction(0x96).get()), nullptr);
    EXPECT_NE(dynamic_cast<TSWFActionGotoFrame2*>(CreateAction(0x9F).get()), nullptr);
    EXPECT_NE(dynamic_cast<TSWFActionByteCode*>(CreateAction(0xFE).get()), nullptr);
    EXPECT_NE(dynamic_cast<TSWFOffsetMarker*>(CreateAction(0xFF).get()), nullptr);
    for (int code = 0; code < 0xFE; ++code) {
        auto action = CreateAction(uint8_t(code));
        EXPECT_EQ(action->ActionCode(), code);
        if (auto* carried = dynamic_cast<TSWFCarriedAction*>(action.get())) {
            EXPECT_NE(carried->BodyKind(), TActionBody::Special) << code;
        }
    }
    EXPECT_EQ(ActionName(0x3D), "CallFunction");
    EXPECT_EQ(FindActionInfo(0x8E)->MinVersion, 7);
}

TEST(ActionByteCode, IsCopiedWithoutAHeader) {
    TSWFActionByteCode raw({0x06, 0x07});
    // Raw byte code is written as stored, with no code or length added.
    EXPECT_EQ(WriteAction(raw), Bytes({0x06, 0x07}));
    TSWFOffsetMarker marker;
    // A marker writes nothing, which is why markers never shift the offsets they measure.
    EXPECT_EQ(WriteAction(marker), Bytes{});
}

} // namespace
} // namespace swf
