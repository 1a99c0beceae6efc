/*
 * Checks the display-list and control tags (PlaceObject2/3, RemoveObject, DoAction, FrameLabel,
 * Protect, FileAttributes, Metadata and the background colour) against hand-worked bytes and JSON.
 * Each table case builds a tag, gives its complete bytes including the short header, and
 * `ExpectRoundTrip` checks it. Further tests cover how PlaceObject2's parts appear only once
 * touched, clip-action event flags whose width follows the movie version, PlaceObject3 falling
 * back to a PlaceObject2 body, and `DoAction` borrowing a caller's action list. They also cover
 * minimum versions, the tag factory and reader errors whose messages must name what is wrong.
 */
#include "TagRoundTrip.h"
#include "swf/SWFDisplayList.h"
#include "swf/SWFError.h"
#include "swf/SWFTagFactory.h"

#include <gtest/gtest.h>

namespace swf {
namespace {

using testdata::Bytes;
using testdata::MakeTagCase;
using testdata::TagCase;
using testdata::WriteTag;

constexpr const char* IdentityMatrixJson =
    R"({"HasScale":false,"HasRotate":false,"TranslateX":0,"TranslateY":0})";

// Blur 5.0 x 5.0 (16.16), one pass in the top five bits.
const Bytes BlurFilterData = {0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x05, 0x00, 0x08};

// Appends the characters of `text` and then `tail` to `header`, so the password case can hold the
// hash as a string.
Bytes WithHeader(Bytes header, const std::string& text, Bytes tail) {
    header.insert(header.end(), text.begin(), text.end());
    header.insert(header.end(), tail.begin(), tail.end());
    return header;
}

// Written with `openssl passwd -1 -salt saltsalt secret`.
const std::string SecretHash = "$1$saltsalt$9xy1btjgzLYfb7hivXtC//";

const std::vector<TagCase>& DisplayListCases() {
    // Every byte string begins with the little-endian header word, code times 64 plus body length.
    // For example, RemoveObject2 is 0x0702 = 28 × 64 + 2, followed by depth 300 as 2C 01.
    static const std::vector<TagCase> cases = {
        // Flags HasMatrix | HasCharacter, depth 1, character 3, identity matrix:
        // code 26 with length 6 is the header word 0x0686.
        MakeTagCase<TSWFPlaceObject2>(
            "PlaceCharacter",
            [](auto& t) {
                t.SetCharacterId(3);
                t.SetDepth(1);
                t.Matrix();
            },
            {0x86, 0x06, 0x06, 0x01, 0x00, 0x03, 0x00, 0x00},
            std::string(R"({"Depth":1,"Move":false,"CharacterId":3,"Matrix":)") +
                IdentityMatrixJson + "}"),
        // Flags HasMatrix | Move. Matrix: 0 0, count 9 (01001), 200 as 011001000,
        // 100 as 001100100, padded: 00010010 11001000 00110010 0.
        MakeTagCase<TSWFPlaceObject2>(
            "MoveWithMatrix",
            [](auto& t) {
                t.SetDepth(2);
                // Flag byte 0x05 is Move 0x01 | HasMatrix 0x04; without a character id the depth
                // is followed directly by the matrix.
                t.SetMove(true);
                t.Matrix().SetTranslate(200, 100);
            },
            {0x87, 0x06, 0x05, 0x02, 0x00, 0x12, 0xC8, 0x32, 0x00},
            R"({"Depth":2,"Move":true,"Matrix":{"HasScale":false,"HasRotate":false,)"
            R"("TranslateX":200,"TranslateY":100}})"),
        // A touched colour transform is a CXFORMWITHALPHA without terms: one zero byte.
        MakeTagCase<TSWFPlaceObject2>(
            "TouchedColorTransform",
            [](auto& t) {
                t.SetCharacterId(1);
                t.SetDepth(2);
                // Flag byte 0x0A is HasColorTransform 0x08 | HasCharacter 0x02.
                t.ColorTransform();
            },
            {0x86, 0x06, 0x0A, 0x02, 0x00, 0x01, 0x00, 0x00},
            R"({"Depth":2,"Move":false,"CharacterId":1,)"
            R"("ColorTransform":{"HasAddTerms":false,"HasMultTerms":false}})"),
        // -300 clamps to -255: add flag, count 9 (1001), r g b 0, alpha 100000001.
        MakeTagCase<TSWFPlaceObject2>(
            "FadedOut",
            [](auto& t) {
                t.SetCharacterId(2);
                t.SetDepth(1);
                t.ColorTransform().SetAddA(-300);
            },
            {0x8B, 0x06, 0x0A, 0x01, 0x00, 0x02, 0x00, 0xA4, 0x00, 0x00, 0x00, 0x40, 0x40},
            R"({"Depth":1,"Move":false,"CharacterId":2,"ColorTransform":{"HasAddTerms":true,)"
            R"("HasMultTerms":false,"RedAddTerm":0,"GreenAddTerm":0,"BlueAddTerm":0,)"
            R"("AlphaAddTerm":-255}})"),
        // Flags HasClipDepth | HasName | HasRatio | HasCharacter, in field order.
        MakeTagCase<TSWFPlaceObject2>(
            "RatioNameClipDepth",
            [](auto& t) {
                t.SetCharacterId(9);
                t.SetDepth(5);
                // 0x0102 is stored low byte first as 02 01, and the JSON shows it as 258.
                t.SetRatio(0x0102);
                t.SetName("mc");
                t.SetClipDepth(7);
            },
            {0x8C, 0x06, 0x72, 0x05, 0x00, 0x09, 0x00, 0x02, 0x01, 'm', 'c', 0x00, 0x07, 0x00},
            R"({"Depth":5,"Move":false,"CharacterId":9,"Ratio":258,"Name":"mc","ClipDepth":7})"),
        // Version 6: reserved word, 32-bit flags (EnterFrame is bit 6, 0x02 in
        // the first byte), the record with its size 2 (Play, end), a zero dword.
        MakeTagCase<TSWFPlaceObject2>(
            "ClipActions",
            [](auto& t) {
                // Version 6 selects the 32-bit event flags. The record's size 2 covers Play and
                // the end byte, and the list ends with a zero dword.
                t.SetSWFVersion(6);
                t.SetCharacterId(1);
                t.SetDepth(1);
                t.ClipActions().AddRecord(ClipEvent::EnterFrame).template Add<TSWFActionPlay>();
            },
            {0x99, 0x06, 0x82, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02,
             0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00},
            R"({"Depth":1,"Move":false,"CharacterId":1,"ClipActions":{"AllEventFlags":64,)"
            R"("ClipActionRecords":[{"EventFlags":64,"Actions":[{"Code":6,"Name":"Play"}]}]}})"),
        // Second flag byte: cache | blend | filters. Then the filter list and the
        // blend mode. Code 70, length 18: 0x1192.
        MakeTagCase<TSWFPlaceObject3>(
            "PlaceObject3",
            [](auto& t) {
                t.SetCharacterId(2);
                t.SetDepth(1);
                // Blend mode 2 is the body's last byte. The second flag byte is 0x07, and the body
                // is 2 + 2 + 2 + 1 + 1 + 9 + 1 = 18 bytes.
                t.SetBlendMode(2);
                t.SetHasCacheAsBitmap(true);
                t.Filters().Filters.push_back({uint8_t(TFilterId::Blur), BlurFilterData});
            },
            {0x92, 0x11, 0x02, 0x07, 0x01, 0x00, 0x02, 0x00, 0x01, 0x01,
             0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x05, 0x00, 0x08, 0x02},
            R"({"Depth":1,"Move":false,"CharacterId":2,"HasCacheAsBitmap":true,"BlendMode":2,)"
            R"("Filters":[{"FilterID":1,"DataLength":9}]})"),
        MakeTagCase<TSWFRemoveObject>(
            "RemoveObject",
            [](auto& t) {
                // RemoveObject is code 5: 0x0144 = 5 × 64 + 4, then the id and the depth, each two
                // bytes.
                t.CharacterId = 3;
                t.Depth = 4;
            },
            {0x44, 0x01, 0x03, 0x00, 0x04, 0x00}, R"({"CharacterId":3,"Depth":4})"),
        MakeTagCase<TSWFRemoveObject2>(
            "RemoveObject2", [](auto& t) { t.Depth = 300; }, {0x02, 0x07, 0x2C, 0x01},
            R"({"Depth":300})"),
        MakeTagCase<TSWFSetBackgroundColor>(
            "SetBackgroundColor", [](auto& t) { t.Color.SetRGB(MakeSWFRGBA(0xFF, 0x80, 0, 0)); },
            {0x43, 0x02, 0xFF, 0x80, 0x00}, R"({"BackgroundColor":"#FF8000"})"),
        MakeTagCase<TSWFDoAction>(
            "DoActionEmpty", [](auto&) {}, {0x01, 0x03, 0x00}, R"({"Actions":[]})"),
        MakeTagCase<TSWFDoAction>(
            "DoActionGotoAndStop",
            [](auto& t) {
                // Push is 0x96 with a 5-byte payload: type 7 and a 4-byte integer 3. GotoFrame2
                // follows as 0x9F with one flag byte, then the end byte.
                t.Actions().template Add<TSWFActionPush>().AddValue(int64_t(3));
                t.Actions().template Add<TSWFActionGotoFrame2>(false);
            },
            {0x0D, 0x03, 0x96, 0x05, 0x00, 0x07, 0x03, 0x00, 0x00, 0x00, 0x9F, 0x01, 0x00, 0x00,
             0x00},
            R"({"Actions":[{"Code":150,"Name":"Push","Values":[{"Type":7,"Integer":3}]},)"
            R"({"Code":159,"Name":"GotoFrame2","SceneBiasFlag":false,"PlayFlag":false}]})"),
        MakeTagCase<TSWFFrameLabel>(
            "FrameLabel", [](auto& t) { t.Name = "intro"; },
            {0xC6, 0x0A, 'i', 'n', 't', 'r', 'o', 0x00}, R"({"Name":"intro","NamedAnchor":false})"),
        MakeTagCase<TSWFFrameLabel>(
            "NamedAnchor",
            [](auto& t) {
                t.Name = "intro";
                // The named-anchor flag adds a trailing 0x01 and raises the length from 6 to 7.
                t.NamedAnchor = true;
            },
            {0xC7, 0x0A, 'i', 'n', 't', 'r', 'o', 0x00, 0x01},
            R"({"Name":"intro","NamedAnchor":true})"),
        MakeTagCase<TSWFProtect>(
            "ProtectWithoutPassword", [](auto&) {}, {0x00, 0x06}, R"({"HasPassword":false})"),
        // Reserved word, then the 34-character hash and its zero: length 37.
        MakeTagCase<TSWFProtect>(
            "ProtectWithPassword", [](auto& t) { t.SetPassword("secret", "saltsalt"); },
            WithHeader({0x25, 0x06, 0x00, 0x00}, SecretHash, {0x00}),
            R"({"HasPassword":true,"PasswordHash":")" + SecretHash + R"("})"),
        MakeTagCase<TSWFFileAttributes>(
            "FileAttributes",
            [](auto& t) {
                // Flag byte 0x11 is HasMetadata 0x10 | UseNetwork 0x01; three zero bytes complete
                // the 4-byte body.
                t.SetHasMetadata(true);
                t.SetUseNetwork(true);
            },
            {0x44, 0x11, 0x11, 0x00, 0x00, 0x00},
            R"({"HasMetadata":true,"ActionScript3":false,)"
            R"("UseNetwork":true})"),
        MakeTagCase<TSWFMetadata>(
            "Metadata", [](auto& t) { t.Metadata = "<x/>"; },
            {0x45, 0x13, '<', 'x', '/', '>', 0x00}, R"({"Metadata":"<x/>"})"),
    };
    return cases;
}

class DisplayListVectors : public testing::TestWithParam<TagCase> {};

TEST_P(DisplayListVectors, RoundTrip) {
    testdata::ExpectRoundTrip(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Tags, DisplayListVectors, testing::ValuesIn(DisplayListCases()),
                         [](const auto& info) { return info.param.Name; });

// The fields the vectors leave at what a new object holds.
TEST(PlaceObject2, AssignCopiesEveryField) {
    // The constructor argument is the movie version, here 6, which the clip actions depend on.
    TSWFPlaceObject2 clip(6);
    clip.SetCharacterId(1);
    clip.SetDepth(1);
    clip.ClipActions().AddRecord(ClipEvent::EnterFrame).Add<TSWFActionPlay>();
    testdata::ExpectAssignCopiesAll(clip, std::make_unique<TSWFPlaceObject2>(),
                                    testdata::SameTag<TSWFPlaceObject2>);

    TSWFPlaceObject3 place;
    place.SetCharacterId(3);
    place.SetDepth(1);
    place.SetBlendMode(3);
    // In PlaceObject2 mode the object must still copy and compare as a PlaceObject3 holding a
    // blend mode.
    place.SetPlaceObject2Mode(true);
    testdata::ExpectAssignCopiesAll(place, std::make_unique<TSWFPlaceObject3>(),
                                    testdata::SameTag<TSWFPlaceObject2>);
}

TEST(PlaceObject2, ClipEventFlagsFollowTheMovieVersion) {
    struct Case {
        const char* Name;
        uint8_t Version;
        uint32_t Event;
        uint8_t KeyCode;
        bool Play;
        Bytes Expected;
    };
    const std::vector<Case> cases = {
        // 16-bit flags: Load is bit 7, the last bit of the first byte; zero word at the end.
        {"Version5", 5, ClipEvent::Load, 0, false, {0x93, 0x06, 0x82, 0x01, 0x00, 0x01, 0x00,
                                                    0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x02,
                                                    0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00}},
        // Below 5 the version is raised to 5: the same bytes.
        {"Version3RaisedTo5", 3, ClipEvent::Load, 0, false, {0x93, 0x06, 0x82, 0x01, 0x00, 0x01,
                                                             0x00, 0x00, 0x00, 0x01, 0x00, 0x01,
                                                             0x00, 0x02, 0x00, 0x00, 0x00, 0x07,
                                                             0x00, 0x00, 0x00}},
        // KeyPress is bit 17: after 16 bits and 5 reserved ones, 0x02 in the third byte;
        // the record holds the key code, Play and the end byte.
        {"KeyPressVersion6",
         6,
         ClipEvent::KeyPress,
         0x41,
         true,
         {0x9A, 0x06, 0x82, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00,
          0x00, 0x02, 0x00, 0x03, 0x00, 0x00, 0x00, 0x41, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        // The body is flags 0x82, depth, character, a reserved word, the all-events flags, then
        // one record. Version 5 uses 16-bit flags and a zero word at the end. Version 6 uses
        // 32-bit flags, a zero dword and, for KeyPress, a key byte counted in the record size,
        // which is 3 here.
        TSWFPlaceObject2 place(c.Version);
        place.SetCharacterId(1);
        place.SetDepth(1);
        // The key code only reaches the bytes for the KeyPress event.
        auto& record = place.ClipActions().AddRecord(c.Event, c.KeyCode);
        if (c.Play)
            record.Add<TSWFActionPlay>();
        else
            record.Add<TSWFActionStop>();
        EXPECT_EQ(WriteTag(place), c.Expected) << c.Name;
        // The event flags' width depends on the version the reader is told. The version-3 tag was
        // written as version 5, so 5 is passed when reading it.
        uint8_t readVersion = std::max<uint8_t>(c.Version, 5);
        auto read = testdata::ReadTag(c.Expected, readVersion);
        ASSERT_NE(read, nullptr);
        // The read tag is compared through PlaceObject2's operator==.
        EXPECT_TRUE(static_cast<TSWFPlaceObject2&>(*read) == place) << c.Name;
    }
}

TEST(PlaceObject2, MinVersions) {
    TSWFPlaceObject2 plain;
    EXPECT_EQ(plain.MinVersion(), 3);
    TSWFPlaceObject2 clip4(4);
    clip4.ClipActions();
    // With clip actions the minimum follows the object's own version: 4 reports 5 and 7 reports 7.
    EXPECT_EQ(clip4.MinVersion(), 5);
    TSWFPlaceObject2 clip7(7);
    clip7.ClipActions();
    EXPECT_EQ(clip7.MinVersion(), 7);
    TSWFPlaceObject3 place3;
    EXPECT_EQ(place3.MinVersion(), 8);
    // PlaceObject2 mode drops the minimum from 8 to 3.
    place3.SetPlaceObject2Mode(true);
    EXPECT_EQ(place3.MinVersion(), 3);
}

TEST(PlaceObject3, InPlaceObject2ModeWritesAPlaceObject2Body) {
    TSWFPlaceObject3 place;
    place.SetCharacterId(3);
    place.SetDepth(1);
    place.Matrix();
    place.SetBlendMode(3);
    place.SetHasCacheAsBitmap(true);
    place.Filters().Filters.push_back({uint8_t(TFilterId::Blur), BlurFilterData});
    place.SetPlaceObject2Mode(true);
    EXPECT_EQ(place.TagCode(), uint16_t(TTagCode::PlaceObject2));
    // Blend mode, cache flag and filters are left out. The bytes are the PlaceCharacter vector's:
    // code 26, flags HasMatrix | HasCharacter.
    EXPECT_EQ(WriteTag(place), Bytes({0x86, 0x06, 0x06, 0x01, 0x00, 0x03, 0x00, 0x00}));
}

TEST(PlaceObject2, PartsAppearOnlyWhenTouched) {
    TSWFPlaceObject2 place;
    place.SetDepth(65535);
    EXPECT_EQ(place.FindMatrix(), nullptr);
    EXPECT_EQ(place.FindColorTransform(), nullptr);
    // Only depth is set: flags 0x00, then 65535 as FF FF, for a body of 3 bytes.
    EXPECT_EQ(WriteTag(place), Bytes({0x83, 0x06, 0x00, 0xFF, 0xFF}));
    // An empty name does not count as a name.
    place.SetName("");
    EXPECT_FALSE(place.HasName());

    // Assign takes the source's parts and drops what the source lacks.
    TSWFPlaceObject2 source;
    source.SetCharacterId(4);
    source.Matrix().SetScale(2, 2);
    source.SetName("a");
    place.ColorTransform().SetAddR(10);
    place.ClipActions().AddRecord(ClipEvent::Load);
    // The colour transform and clip actions on `place` are dropped because the source has none.
    place.Assign(source);
    EXPECT_TRUE(place == source);
    EXPECT_EQ(place.FindColorTransform(), nullptr);
    EXPECT_EQ(place.FindClipActions(), nullptr);
    // After Assign the copy holds its own matrix, so changing the source afterwards makes the two
    // differ.
    source.Matrix().SetScale(3, 3);
    EXPECT_FALSE(place == source);
}

TEST(DoAction, UsesACallersListWithoutOwningIt) {
    TSWFActionList list;
    list.Add<TSWFActionStop>();
    // The tag reads the caller's list rather than a copy, so `list` has to outlive `borrowed`.
    TSWFDoAction borrowed(list);
    EXPECT_FALSE(borrowed.OwnsList());
    // Code 12 with length 2: the Stop action 0x07 and the end byte.
    EXPECT_EQ(WriteTag(borrowed), Bytes({0x02, 0x03, 0x07, 0x00}));
    EXPECT_EQ(borrowed.MinVersion(), 3);

    TSWFDoAction copy;
    copy.Assign(borrowed);
    EXPECT_TRUE(copy.OwnsList());
    // The borrowed tag sees the added action and its minimum rises to 6. The copy made by Assign
    // owns a separate list and keeps one action.
    list.Add<TSWFActionStrictEquals>();
    EXPECT_EQ(borrowed.MinVersion(), 6);
    EXPECT_EQ(copy.Actions().Count(), 1u);
}

TEST(ControlTags, MinVersions) {
    EXPECT_EQ(TSWFRemoveObject2().MinVersion(), 3);
    EXPECT_EQ(TSWFRemoveObject().MinVersion(), 1);
    EXPECT_EQ(TSWFFrameLabel("a").MinVersion(), 3);
    EXPECT_EQ(TSWFFrameLabel("a", true).MinVersion(), 6);
    TSWFProtect protect;
    EXPECT_EQ(protect.MinVersion(), 2);
    protect.SetPassword("x", "ab");
    EXPECT_EQ(protect.MinVersion(), 5);
    // Setting an empty password takes the tag back to the no-password minimum.
    protect.SetPassword("", "ab");
    EXPECT_EQ(protect.MinVersion(), 2);
    EXPECT_EQ(TSWFFileAttributes().MinVersion(), 8);
    EXPECT_EQ(TSWFMetadata().MinVersion(), 8);
}

TEST(DisplayListFactory, CreatesEveryCodeOfTheFamily) {
    for (TTagCode code :
         {TTagCode::RemoveObject, TTagCode::SetBackgroundColor, TTagCode::DoAction,
          TTagCode::Protect, TTagCode::PlaceObject2, TTagCode::RemoveObject2, TTagCode::FrameLabel,
          TTagCode::FileAttributes, TTagCode::PlaceObject3, TTagCode::Metadata}) {
        // Each code is requested with version 8, which PlaceObject3, FileAttributes and Metadata
        // need as their minimum.
        auto tag = CreateTagObject(uint16_t(code), 8);
        ASSERT_NE(tag, nullptr) << int(code);
        EXPECT_EQ(tag->TagCode(), uint16_t(code));
    }
    // PlaceObject has no class in this family, so the factory gives no object.
    EXPECT_EQ(CreateTagObject(uint16_t(TTagCode::PlaceObject), 8), nullptr);
    auto place = CreateTagObject(uint16_t(TTagCode::PlaceObject2), 7);
    // The version passed to the factory reaches the new PlaceObject2.
    EXPECT_EQ(static_cast<TSWFPlaceObject2&>(*place).SWFVersion(), 7);
}

TEST(DisplayListReader, RejectsBadBodies) {
    struct Case {
        const char* Name;
        TTagCode Code;
        Bytes Body;
        const char* Mentions;
    };
    // The bodies have no header. In order: flags promise a matrix that is missing; 0xFF follows
    // the character id; a clip record's size 0xFF exceeds the data; PlaceObject3's second flag
    // byte sets unknown bit 0x80; a filter id is 9; five filters are announced with one byte left.
    // Then come a 3-byte RemoveObject2, a 2-byte colour, an anchor flag of 2 and a byte after
    // DoAction's end byte.
    const std::vector<Case> cases = {
        {"matrix missing", TTagCode::PlaceObject2, {0x06, 0x01, 0x00, 0x03, 0x00}, "end of data"},
        {"trailing byte",
         TTagCode::PlaceObject2,
         {0x02, 0x01, 0x00, 0x03, 0x00, 0xFF},
         "PlaceObject2"},
        {"clip record beyond the data",
         TTagCode::PlaceObject2,
         {0x82, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
          0x02, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x06, 0x00},
         "clip action record"},
        {"unknown PlaceObject3 flags",
         TTagCode::PlaceObject3,
         {0x00, 0x80, 0x01, 0x00},
         "PlaceObject3 flags"},
        {"unknown filter",
         TTagCode::PlaceObject3,
         {0x00, 0x01, 0x01, 0x00, 0x01, 0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "unknown filter 9"},
        {"filter count beyond the data",
         TTagCode::PlaceObject3,
         {0x00, 0x01, 0x01, 0x00, 0x05, 0x01},
         "filters"},
        {"long RemoveObject2", TTagCode::RemoveObject2, {0x01, 0x00, 0x00}, "RemoveObject2"},
        {"short colour", TTagCode::SetBackgroundColor, {0xFF, 0x80}, "RGB"},
        {"FrameLabel flag", TTagCode::FrameLabel, {'a', 0x00, 0x02}, "named anchor"},
        {"bytes after the actions", TTagCode::DoAction, {0x06, 0x00, 0x07}, "end of actions"},
    };
    for (const auto& c : cases) {
        try {
            testdata::ReadBody(uint16_t(c.Code), c.Body);
            ADD_FAILURE() << c.Name << " was accepted";
        } catch (const ESWFError& e) {
            // The message only has to contain the expected text, for example the unknown filter
            // id.
            EXPECT_NE(std::string(e.what()).find(c.Mentions), std::string::npos)
                << c.Name << ": " << e.what();
        }
    }
}

} // namespace
} // namespace swf
