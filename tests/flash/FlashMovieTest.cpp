/*
 * Checks the movie builder: character ids, frames, frame actions and removals, repeated stream
 * building, version raising, object order and running out of ids, plus placements, buttons and
 * action scripts. Most tests build a movie with PixelMovie and add objects. They then call
 * Written, which writes the movie and parses it back, so Codes can compare the tag sequence and
 * ReadTag can inspect single tags. The constants below are the SWF tag codes those sequences are
 * compared against.
 */
#include "flash/FlashMovie.h"

#include "WrittenMovie.h"
#include "flash/FlashButton.h"
#include "swf/SWFDisplayList.h"
#include "swf/SWFError.h"
#include "swf/SWFFile.h"
#include "swf/SWFTagFactory.h"

#include <gtest/gtest.h>

namespace flash {
namespace {

using writtenmovie::Codes;
using writtenmovie::ReadTag;
using writtenmovie::Written;

using writtenmovie::PixelMovie;

using Bytes = std::vector<uint8_t>;

// End is 0 and closes every expected tag list.
constexpr uint16_t ShowFrame = 1, End = 0, DoAction = 12, PlaceObject2 = 26, RemoveObject2 = 28,
                   DefineButton2 = 34;

// Buttons take their ids from the counter that NextCharacterId reports, starting at 1, so after
// two buttons the next free id is 3.
TEST(FlashMovie, CharacterIdsComeFromOneCounter) {
    auto movie = PixelMovie();
    EXPECT_EQ(movie->AddButton(false, true).CharacterId(), 1);
    EXPECT_EQ(movie->AddButton(false, true).CharacterId(), 2);
    EXPECT_EQ(movie->NextCharacterId(), 3);
}

// A placement with no ShowFrame still lands in a frame: the writer adds one ShowFrame before End,
// so FrameCount is 1. Depth uint16_t(-1) wraps to 65535, the largest depth, and reads back
// unchanged.
TEST(FlashMovie, PlacementsWithoutFramesGetOneShowFrame) {
    auto movie = PixelMovie();
    auto& button = movie->AddButton(false, true);
    movie->PlaceObject(button, uint16_t(-1));
    swf::TSWFFile file = Written(*movie);
    EXPECT_EQ(Codes(file), (std::vector<uint16_t>{DefineButton2, PlaceObject2, ShowFrame, End}));
    EXPECT_EQ(file.FrameCount, 1);
    EXPECT_EQ(ReadTag<swf::TSWFPlaceObject2>(file, 1)->Depth(), 65535);
}

// Queued frame actions become one DoAction ahead of the first ShowFrame, and the removal of depth
// 300 is written ahead of the next. ShowFrame(0) still writes one frame while ShowFrame(5) writes
// five, giving six in all.
TEST(FlashMovie, FramesActionsAndRemovals) {
    auto movie = PixelMovie();
    movie->FrameActions().GotoAndPlay(3);
    movie->FrameActions().Stop();
    movie->ShowFrame(0);
    movie->RemoveObject(300);
    movie->ShowFrame(5);
    EXPECT_EQ(movie->FrameCount(), 6);
    swf::TSWFFile file = Written(*movie);
    EXPECT_EQ(Codes(file),
              (std::vector<uint16_t>{DoAction, ShowFrame, RemoveObject2, ShowFrame, ShowFrame,
                                     ShowFrame, ShowFrame, ShowFrame, End}));
    EXPECT_EQ(file.FrameCount, 6);
    // Tags[0] is the DoAction, and its body is the encoded action list.
    auto body = file.Body(file.Tags[0]);
    // Push 3, GotoFrame2 (play), Stop, end of actions.
    EXPECT_EQ(Bytes(body.begin(), body.end()), Bytes({0x96, 0x05, 0x00, 0x07, 0x03, 0x00, 0x00,
                                                      0x00, 0x9F, 0x01, 0x00, 0x01, 0x07, 0x00}));
}

// MakeStream can be called again: the second call produces an identical body, and neither the
// version of 6 nor the frame count of 1 changes.
TEST(FlashMovie, MakeStreamTwiceGivesTheSameBodyAndKeepsVersionSix) {
    auto movie = PixelMovie();
    auto& button = movie->AddButton(false, true);
    movie->PlaceObject(button, 1).SetTranslate(10, 5);
    movie->ShowFrame();
    movie->MakeStream();
    Bytes first = movie->BodyStream().Data;
    movie->MakeStream();
    EXPECT_EQ(movie->BodyStream().Data, first);
    EXPECT_EQ(movie->Version(), 6);
    EXPECT_EQ(movie->FrameCount(), 1);
}

// A movie with no objects and no frames saves only its header and an End tag; the expected bytes
// are the entire saved file.
TEST(FlashMovie, EmptyMovieWritesOnlyEnd) {
    TFlashMovie movie(0, 0, 550 * 20, 400 * 20, 12, false);
    movie.MakeStream();
    swf::TMemoryStream out;
    movie.SaveToStream(out);
    EXPECT_EQ(out.Data,
              Bytes({0x46, 0x57, 0x53, 0x05, 0x17, 0x00, 0x00, 0x00, 0x78, 0x00, 0x05, 0x5F,
                     0x00, 0x00, 0x0F, 0xA0, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x00}));
}

// SetVersion(4) is not a cap: MakeStream raises the version to 5 because the recorded integer Push
// needs it.
TEST(FlashMovie, ObjectsNeedingANewerVersionRaiseIt) {
    TFlashMovie movie(0, 0, 100, 100, 12, false);
    movie.FrameActions().GotoAndStop(1); // a Push of an integer needs version 5
    movie.ShowFrame();
    movie.SetVersion(4);
    movie.MakeStream();
    EXPECT_EQ(movie.Version(), 5);
}

// MoveBefore(x, y) takes x out of the object list and reinserts it just before y. When x is
// already ahead of y, the list is left as it is.
TEST(FlashMovie, MoveBeforePutsAnObjectInFrontOfAnother) {
    auto movie = PixelMovie();
    auto& a = movie->AddButton(false, true);
    auto& b = movie->AddButton(false, true);
    auto& c = movie->AddButton(false, true);
    movie->MoveBefore(c, a);
    EXPECT_EQ(movie->ObjectList()[0].get(), &c);
    EXPECT_EQ(movie->ObjectList()[1].get(), &a);
    EXPECT_EQ(movie->ObjectList()[2].get(), &b);
    movie->MoveBefore(c, b); // already in front: nothing moves
    EXPECT_EQ(movie->ObjectList()[0].get(), &c);
}

// Ids 1 to 65535 are used up by the loop, so the next AddButton throws ESWFError instead of
// wrapping to 0.
TEST(FlashMovie, CharacterIdsRunOutWithAClearError) {
    TFlashMovie movie(0, 0, 100, 100, 12, false);
    for (int i = 1; i <= 65535; ++i)
        movie.AddButton(false, true);
    EXPECT_THROW(movie.AddButton(false, true), swf::ESWFError);
}

// Rotation is given in degrees and translation in pixels; the written matrix is 16.16 fixed point
// in twips. At 90 degrees the cosine is 0, so ScaleX and ScaleY are 0 and the skew terms are
// -65536 and 65536, that is ∓1.0. (10, 5) pixels become (200, 100) twips. A placement translated
// to (0, 0) writes no matrix at all. AddA of -300 reads back as -255.
TEST(FlashPlaceObject, MatrixAndColourTransformInCallerUnits) {
    auto movie = PixelMovie();
    auto& button = movie->AddButton(false, true);
    auto& still = movie->PlaceObject(button, 1);
    still.SetTranslate(0, 0);
    auto& moved = movie->PlaceObject(button, 2);
    moved.SetRotate(90);
    moved.SetTranslate(10, 5);
    moved.ColorTransform().SetAddA(-300);
    movie->ShowFrame();
    swf::TSWFFile file = Written(*movie);

    // Tag 0 is the button definition, so placements start at index 1.
    auto first = ReadTag<swf::TSWFPlaceObject2>(file, 1);
    EXPECT_TRUE(first->HasCharacter());
    EXPECT_FALSE(first->HasMatrix());
    EXPECT_EQ(first->CharacterId(), 1);

    auto second = ReadTag<swf::TSWFPlaceObject2>(file, 2);
    ASSERT_TRUE(second->HasMatrix());
    const swf::TMatrixRec& m = second->FindMatrix()->GetRec();
    EXPECT_EQ(m.ScaleX, 0);
    EXPECT_EQ(m.ScaleY, 0);
    EXPECT_EQ(m.RotateSkew0, -65536);
    EXPECT_EQ(m.RotateSkew1, 65536);
    EXPECT_EQ(m.TranslateX, 200);
    EXPECT_EQ(m.TranslateY, 100);
    ASSERT_TRUE(second->HasColorTransform());
    EXPECT_EQ(second->FindColorTransform()->AddA, -255);
}

// AddRecord(picture, 15, 1) yields one record with state mask 15 that refers to character 1.
// ReleaseActions hands back the same list on each call, so GetURL and Stop end up as two actions
// under a single OverDownToOverUp condition.
TEST(FlashButton, LinkButtonHasOneReleaseList) {
    auto movie = PixelMovie();
    auto& picture = movie->AddButton(false, true); // any placeable character
    auto& link = movie->AddButton(false, true);
    link.AddRecord(picture, 15, 1);
    link.ReleaseActions().GetURL("http://example.org/", "_blank");
    EXPECT_EQ(&link.ReleaseActions().Actions(), &link.ReleaseActions().Actions());
    link.ReleaseActions().Stop();
    swf::TSWFFile file = Written(*movie);
    auto tag = ReadTag<swf::TSWFDefineButton2>(file, 1);
    EXPECT_EQ(tag->ButtonId, 2);
    ASSERT_EQ(tag->Actions.size(), 1u);
    EXPECT_EQ(tag->Actions[0]->Conditions, swf::ButtonCondition::OverDownToOverUp);
    EXPECT_EQ(tag->Actions[0]->Count(), 2u);
    ASSERT_EQ(tag->ButtonRecords.size(), 1u);
    EXPECT_EQ(tag->ButtonRecords[0]->ButtonStates, 15);
    EXPECT_EQ(tag->ButtonRecords[0]->CharacterId, 1);
    // Two DefineButton2 tags and End make three.
    EXPECT_EQ(Codes(file).size(), 3u) << "no DefineButtonSound without a sound";
}

// Setting a sound id through SoundTag adds exactly one extra tag after the button definition.
TEST(FlashButton, SoundTagOnlyWhenASoundIsSet) {
    auto movie = PixelMovie();
    auto& button = movie->AddButton(false, true);
    button.SoundTag().SoundIdleToOverUp().SoundId = 9;
    swf::TSWFFile file = Written(*movie);
    EXPECT_EQ(Codes(file), (std::vector<uint16_t>{DefineButton2, 17, End}));
}

// A Push that directly follows another Push joins it. GotoAndStop's Push 3 merges into Push 7,
// giving one Push with two values, while the Push 1 after Stop starts a new action.
TEST(FlashActionScript, PushesMergeIntoThePreviousPush) {
    TFlashActionScript script;
    script.Stop();
    script.GotoAndPlay(1);
    script.Push(int64_t(7));
    script.GotoAndStop(3);
    // Stop, Push 1, GotoFrame2, Push 7 3, GotoFrame2.
    ASSERT_EQ(script.Actions().Count(), 5u);
    EXPECT_EQ(static_cast<swf::TSWFActionPush&>(script.Actions()[1]).Count(), 1u);
    ASSERT_EQ(script.Actions()[3].ActionCode(), 0x96);
    EXPECT_EQ(static_cast<swf::TSWFActionPush&>(script.Actions()[3]).Count(), 2u);
    EXPECT_EQ(script.Actions()[4].ActionCode(), 0x9F);
}

} // namespace
} // namespace flash
