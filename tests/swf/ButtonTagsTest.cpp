/*
 * Checks DefineButton and DefineButton2 tags against hand-worked bytes and JSON. Each case pairs a
 * builder lambda with the complete tag bytes, header included, and with the JSON, and
 * `ExpectRoundTrip` checks each case. Further tests pin down how one button record encodes its
 * state bits and optional colour transform in each tag. They also cover a colour transform being
 * supplied when a DefineButton2 is written, minimum versions, factory codes, `Assign`, and reader
 * errors whose messages must name the offending field.
 */
#include "TagRoundTrip.h"
#include "swf/SWFButtons.h"
#include "swf/SWFError.h"
#include "swf/SWFTagFactory.h"

#include <gtest/gtest.h>

namespace swf {
namespace {

using testdata::Bytes;
using testdata::MakeTagCase;
using testdata::TagCase;
using testdata::WriteTag;

// The four state bits together; a record's flag byte holds them as 0x0F.
constexpr uint8_t AllStates =
    ButtonState::Up | ButtonState::Down | ButtonState::Over | ButtonState::HitTest;

// Blur 5.0 x 5.0 (16.16), one pass in the top five bits.
const Bytes BlurFilterData = {0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x05, 0x00, 0x08};

const std::string IdentityJson =
    R"({"HasScale":false,"HasRotate":false,"TranslateX":0,"TranslateY":0})";
const std::string EmptyCxformJson = R"({"HasAddTerms":false,"HasMultTerms":false})";

// Builds the expected JSON for one record. cxform is false for DefineButton, whose records carry
// no colour transform.
std::string RecordJson(const std::string& states, int id, int depth, bool cxform = true) {
    return R"({"ButtonStates":[)" + states + R"(],"CharacterId":)" + std::to_string(id) +
           R"(,"PlaceDepth":)" + std::to_string(depth) + R"(,"PlaceMatrix":)" + IdentityJson +
           (cxform ? R"(,"ColorTransform":)" + EmptyCxformJson : "") + "}";
}

const std::vector<TagCase>& ButtonCases() {
    // Each byte string starts with the little-endian short tag header, code times 64 plus body
    // length. 0x088D is 34 × 64 + 13, and 13 bytes follow those two.
    static const std::vector<TagCase> cases = {
        // Id, TrackAsMenu byte, ActionOffset 0, one record of 7 bytes, end of records.
        MakeTagCase<TSWFDefineButton2>(
            "WithoutConditionActions",
            [](auto& t) {
                t.ButtonId = 1;
                // Touching the colour transform gives the built record the empty transform that
                // the bytes and the JSON both carry.
                t.AddRecord(2, AllStates, 1).ColorTransform();
            },
            {0x8D, 0x08, 0x01, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00,
             0x00},
            R"({"ButtonId":1,"TrackAsMenu":false,"ButtonRecords":[)" +
                RecordJson(R"("Up","Down","Over","HitTest")", 2, 1) + R"(],"Actions":[]})"),
        // Two records of 7 bytes: ActionOffset 2 + 7 + 7 + 1 = 17. The only
        // condition action keeps size 0; release is 0x08 in the first byte.
        MakeTagCase<TSWFDefineButton2>(
            "ReleaseAction",
            [](auto& t) {
                t.ButtonId = 5;
                t.AddRecord(3, AllStates, 1).ColorTransform();
                t.AddRecord(4, ButtonState::HitTest, 2).ColorTransform();
                // In a generic lambda `t` has a dependent type, so calling a member template on
                // what it returns needs the `template` keyword.
                t.AddCondAction(ButtonCondition::OverDownToOverUp).template Add<TSWFActionPlay>();
            },
            {0x9A, 0x08, 0x05, 0x00, 0x00, 0x11, 0x00, 0x0F, 0x03, 0x00, 0x01, 0x00, 0x00, 0x00,
             0x08, 0x04, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x00, 0x06, 0x00},
            R"({"ButtonId":5,"TrackAsMenu":false,"ButtonRecords":[)" +
                RecordJson(R"("Up","Down","Over","HitTest")", 3, 1) + "," +
                RecordJson(R"("HitTest")", 4, 2) +
                R"(],"Actions":[{"Conditions":["OverDownToOverUp"],)"
                R"("Actions":[{"Code":6,"Name":"Play"}]}]})"),
        // The first condition action holds its length, 2 + 2 + 6 + 1 = 11; press
        // is 0x04 then 0x00. The second: IdleToOverUp 0x01, then key 13 in seven
        // bits and OverDownToIdle: 0001101 1.
        MakeTagCase<TSWFDefineButton2>(
            "TwoConditionActions",
            [](auto& t) {
                t.ButtonId = 2;
                t.TrackAsMenu = true;
                t.AddRecord(10, ButtonState::Up, 3).ColorTransform();
                t.AddCondAction(ButtonCondition::OverUpToOverDown)
                    .template Add<TSWFActionGetUrl>("a", "");
                // The 13 is the key code packed into the condition's second byte.
                t.AddCondAction(ButtonCondition::IdleToOverUp | ButtonCondition::OverDownToIdle, 13)
                    .template Add<TSWFActionStop>();
            },
            {0x9E, 0x08, 0x02, 0x00, 0x01, 0x0A, 0x00, 0x01, 0x0A, 0x00, 0x03,
             0x00, 0x00, 0x00, 0x00, 0x0B, 0x00, 0x04, 0x00, 0x83, 0x03, 0x00,
             0x61, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x1B, 0x07, 0x00},
            R"({"ButtonId":2,"TrackAsMenu":true,"ButtonRecords":[)" + RecordJson(R"("Up")", 10, 3) +
                R"(],"Actions":[{"Conditions":["OverUpToOverDown"],"Actions":[{"Code":131,)"
                R"("Name":"GetURL","UrlString":"a","TargetString":""}]},)"
                R"({"Conditions":["IdleToOverUp","OverDownToIdle"],"KeyPress":13,)"
                R"("Actions":[{"Code":7,"Name":"Stop"}]}]})"),
        // Record flags: HasBlendMode 0x20 | HasFilterList 0x10 | Up; after the
        // colour transform the filter list and the blend mode.
        MakeTagCase<TSWFDefineButton2>(
            "Version8Record",
            [](auto& t) {
                t.ButtonId = 1;
                auto& record = t.AddRecord(1, ButtonState::Up, 1);
                record.ColorTransform();
                record.HasBlendMode = true;
                record.BlendMode = 5;
                // A filter is held as its id and raw data; the JSON reports only the id and the
                // data length.
                record.Filters().Filters.push_back({uint8_t(TFilterId::Blur), BlurFilterData});
            },
            {0x99, 0x08, 0x01, 0x00, 0x00, 0x00, 0x00, 0x31, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00,
             0x01, 0x01, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x05, 0x00, 0x08, 0x05, 0x00},
            R"({"ButtonId":1,"TrackAsMenu":false,"ButtonRecords":[{"ButtonStates":["Up"],)"
            R"("CharacterId":1,"PlaceDepth":1,"PlaceMatrix":)" +
                IdentityJson + R"(,"ColorTransform":)" + EmptyCxformJson +
                R"(,"Filters":[{"FilterID":1,"DataLength":9}],"BlendMode":5}],"Actions":[]})"),
        // Id, records without colour transforms, their end, the actions and their end.
        MakeTagCase<TSWFDefineButton>(
            "DefineButton",
            [](auto& t) {
                t.ButtonId = 1;
                // No ColorTransform call here: DefineButton records end after the matrix.
                t.AddRecord(2, AllStates, 1);
                t.Actions.template Add<TSWFActionPlay>();
            },
            {0xCB, 0x01, 0x01, 0x00, 0x0F, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x06, 0x00},
            R"({"ButtonId":1,"ButtonRecords":[)" +
                RecordJson(R"("Up","Down","Over","HitTest")", 2, 1, false) +
                R"(],"Actions":[{"Code":6,"Name":"Play"}]})"),
    };
    return cases;
}

class ButtonVectors : public testing::TestWithParam<TagCase> {};

TEST_P(ButtonVectors, RoundTrip) {
    testdata::ExpectRoundTrip(GetParam());
}

// Instances are named after each case's Name, so names must be unique and contain only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Tags, ButtonVectors, testing::ValuesIn(ButtonCases()),
                         [](const auto& info) { return info.param.Name; });

TEST(ButtonRecord, StateBitsAndVariants) {
    struct Case {
        const char* Name;
        uint8_t States;
        bool InDefineButton2;
        int AddRed;
        Bytes Expected;
    };
    const std::vector<Case> cases = {
        {"UpOverDown",
         ButtonState::Up | ButtonState::Over | ButtonState::Down,
         true,
         0,
         {0x07, 0x07, 0x00, 0x01, 0x00, 0x00, 0x00}},
        {"UpOverDownInDefineButton",
         ButtonState::Up | ButtonState::Over | ButtonState::Down,
         false,
         0,
         {0x07, 0x07, 0x00, 0x01, 0x00, 0x00}},
        // Hit test, down, over, up from bit 3 down.
        {"OverOnly", ButtonState::Over, true, 0, {0x02, 0x07, 0x00, 0x01, 0x00, 0x00, 0x00}},
        {"DownOnly", ButtonState::Down, true, 0, {0x04, 0x07, 0x00, 0x01, 0x00, 0x00, 0x00}},
        {"HitTestOnly", ButtonState::HitTest, true, 0, {0x08, 0x07, 0x00, 0x01, 0x00, 0x00, 0x00}},
        // Add flag, count 9 (1001), red 011111111, green, blue, alpha 0:
        // 10100101 11111110 then zeros.
        {"AddRed255",
         AllStates,
         true,
         255,
         {0x0F, 0x07, 0x00, 0x01, 0x00, 0x00, 0xA5, 0xFE, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        // The constructor argument is the character id, 07 00 in every expected string. Each
        // record is flags, id, depth, a 1-byte empty matrix, then a colour transform byte only in
        // DefineButton2.
        TSWFButtonRecord record(7);
        record.ButtonStates = c.States;
        record.PlaceDepth = 1;
        if (c.AddRed != 0)
            record.ColorTransform().SetAddR(c.AddRed);
        TMemoryStream out;
        TBitsEngine be(out);
        record.Write(be, c.InDefineButton2);
        EXPECT_EQ(out.Data, c.Expected) << c.Name;

        TBitsReader reader(c.Expected);
        TSWFButtonRecord read;
        // The caller reads the flag byte first, because in a record list a zero byte ends the list
        // instead of starting a record.
        read.Read(reader, reader.ReadByte(), c.InDefineButton2);
        EXPECT_TRUE(reader.AtEnd()) << c.Name;
        EXPECT_EQ(read.ButtonStates, c.States) << c.Name;
        // A record read from DefineButton2 always has a colour transform, even when the bytes held
        // only the empty 0x00.
        EXPECT_EQ(read.HasColorTransform(), c.InDefineButton2) << c.Name;
        // Writing the record that was read must reproduce the same bytes.
        TMemoryStream again;
        TBitsEngine be2(again);
        read.Write(be2, c.InDefineButton2);
        EXPECT_EQ(again.Data, c.Expected) << c.Name;
    }
}

TEST(DefineButton2, GivesEveryRecordAColourTransformWithAlpha) {
    TSWFDefineButton2 button;
    auto& record = button.AddRecord(7, AllStates, 1);
    EXPECT_EQ(record.FindColorTransform(), nullptr);
    // Writing the tag gives the untouched record a colour transform, and it is one with alpha.
    WriteTag(button);
    ASSERT_NE(record.FindColorTransform(), nullptr);
    EXPECT_TRUE(record.FindColorTransform()->HasAlpha);
}

TEST(ButtonTags, MinVersionsAndFactory) {
    TSWFDefineButton button;
    EXPECT_EQ(button.MinVersion(), 3);
    // A version-6 action inside the button raises the tag's minimum version from 3 to 6.
    button.Actions.Add<TSWFActionStrictEquals>();
    EXPECT_EQ(button.MinVersion(), 6);
    EXPECT_EQ(TSWFDefineButton2().MinVersion(), 3);
    // Codes 7 and 34 make the two button types; DefineButtonCxform gives no object.
    EXPECT_NE(dynamic_cast<TSWFDefineButton*>(CreateTagObject(7, 6).get()), nullptr);
    EXPECT_NE(dynamic_cast<TSWFDefineButton2*>(CreateTagObject(34, 6).get()), nullptr);
    EXPECT_EQ(CreateTagObject(uint16_t(TTagCode::DefineButtonCxform), 6), nullptr);
}

TEST(ButtonRecord, AssignTakesTheColourTransformOnlyWhenThereIsOne) {
    TSWFButtonRecord source(3);
    source.ButtonStates = ButtonState::Over;
    source.PlaceDepth = 2;
    source.PlaceMatrix().SetTranslate(20, 40);
    TSWFButtonRecord copy;
    copy.ColorTransform().SetAddG(9);
    // Assign drops the copy's own colour transform when the source has none, then takes one once
    // the source gains it.
    copy.Assign(source);
    EXPECT_TRUE(copy == source);
    EXPECT_EQ(copy.FindColorTransform(), nullptr);
    source.ColorTransform().SetAddB(-5);
    copy.Assign(source);
    EXPECT_TRUE(copy == source);
}

TEST(ButtonReader, RejectsBadBodies) {
    struct Case {
        const char* Name;
        TTagCode Code;
        Bytes Body;
        const char* Mentions;
    };
    // The bodies have no header. ActionOffset 5 points inside the record, which ends 10 bytes
    // after the offset field. 0xFF is larger than the bytes left. Size 7 leaves a stray 0x07 after
    // the first condition's end byte. The last three cases are a record cut short, 0xFF after the
    // record list, and 0x07 after DefineButton's actions.
    const std::vector<Case> cases = {
        {"ActionOffset not behind the records",
         TTagCode::DefineButton2,
         {0x01, 0x00, 0x00, 0x05, 0x00, 0x0F, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
          0x08, 0x00, 0x06, 0x00},
         "ActionOffset"},
        {"CondActionSize beyond the data",
         TTagCode::DefineButton2,
         {0x01, 0x00, 0x00, 0x0A, 0x00, 0x0F, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x00,
          0x08, 0x00, 0x06, 0x00},
         "CondActionSize"},
        {"bytes after a condition's actions",
         TTagCode::DefineButton2,
         {0x01, 0x00, 0x00, 0x0A, 0x00, 0x0F, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00,
          0x00, 0x07, 0x00, 0x08, 0x00, 0x06, 0x00, 0x07, 0x00, 0x00, 0x08, 0x00},
         "button condition"},
        {"truncated record",
         TTagCode::DefineButton2,
         {0x01, 0x00, 0x00, 0x00, 0x00, 0x0F, 0x02},
         "end of data"},
        {"bytes after the records",
         TTagCode::DefineButton2,
         {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF},
         "DefineButton2 records"},
        {"bytes after the actions",
         TTagCode::DefineButton,
         {0x01, 0x00, 0x00, 0x06, 0x00, 0x07},
         "DefineButton actions"},
    };
    for (const auto& c : cases) {
        try {
            testdata::ReadBody(uint16_t(c.Code), c.Body);
            ADD_FAILURE() << c.Name << " was accepted";
        } catch (const ESWFError& e) {
            // The message only has to contain the expected field or tag name.
            EXPECT_NE(std::string(e.what()).find(c.Mentions), std::string::npos)
                << c.Name << ": " << e.what();
        }
    }
}

} // namespace
} // namespace swf
