/*
 * Checks the transition effects by writing each one into a real SWF movie, reading the bytes back
 * and comparing what was stored. ReadWritten turns the saved tags into a TWritten summary: per
 * frame, the ordered remove and place events and the placement kept at each depth, plus the shapes
 * and buttons that were defined. Slide, StageMovie, AddPicture and Transition build one transition
 * for generator::AddTransition and then hand the movie to ReadWritten. The tests cover the effect
 * table, the start offsets from EffectParams, and the frames AddTransition writes for fades,
 * slides, expands, squeezes, rotations, links, missing pictures and frame counts out of range.
 */
#include "generator/TransitionEffects.h"

#include "flash/FlashImage.h"
#include "flash/FlashMovie.h"
#include "swf/SWFActions.h"
#include "swf/SWFButtons.h"
#include "swf/SWFDisplayList.h"
#include "swf/SWFError.h"
#include "swf/SWFFile.h"
#include "swf/SWFShapes.h"
#include "swf/SWFTagFactory.h"

#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using generator::TEffectParams;
using generator::TPictureSize;
using model::TImageStyle;

// SWF coordinates are in twips, 20 to a pixel, so every pixel expectation is multiplied by this.
constexpr int32_t Twips = 20;
// 1.0 in the 16.16 fixed point used by SWF matrix scale and rotate fields; a factor is compared as
// int32_t(factor * FixedOne), which truncates.
constexpr double FixedOne = 65536.0;
// The outgoing picture sits below at depth 1 and the incoming one above at depth 2, as the frame
// events show.
constexpr uint16_t OutgoingDepth = 1, IncomingDepth = 2;

// --- the movie as written, read back through our readers -------------------------------

struct TPlacement {
    // One PlaceObject2 as read back; Matrix and ColorTransform stay empty when the tag carries
    // none.
    uint16_t CharacterId = 0;
    std::optional<swf::TMatrixRec> Matrix;
    std::optional<swf::TColorTransformRec> ColorTransform;

    // A missing matrix reads as the identity: translation 0, no scale, no rotation.
    int32_t TranslateX() const { return Matrix ? Matrix->TranslateX : 0; }
    int32_t TranslateY() const { return Matrix ? Matrix->TranslateY : 0; }
    bool Scaled() const { return Matrix && Matrix->HasScale; }
    bool Rotated() const { return Matrix && Matrix->HasRotate; }
    // Returns nullopt when no colour transform or no add terms were written, so a test can tell
    // "not written" from a written 0.
    std::optional<int32_t> AddA() const {
        if (!ColorTransform || !ColorTransform->HasAdd)
            return std::nullopt;
        return ColorTransform->AddA;
    }
};

// What happens in a frame, in order: "R1" removes depth 1, "P2" places at depth 2.
struct TFrame {
    // Placed keeps only the last placement seen at each depth within the frame.
    std::vector<std::string> Events;
    std::map<uint16_t, TPlacement> Placed;
};

// Only the bounds, the number of fill styles and the colour of the first line style are kept from
// a DefineShape; LineRGBA stays empty when there are no line styles.
struct TShape {
    swf::TRectRec Bounds;
    size_t FillStyles = 0;
    std::optional<uint32_t> LineRGBA;
};

// Conditions, URL and Target stay empty unless the button has exactly one condition record, and
// URL and Target also need its first action to be a GetUrl.
struct TButton {
    std::vector<std::tuple<uint16_t, uint8_t, uint16_t>> Records; // character, states, depth
    uint16_t Conditions = 0;
    std::string URL, Target;
};

struct TWritten {
    std::vector<TFrame> Frames;
    std::vector<std::string> Pending; // after the last frame
    std::map<uint16_t, TShape> Shapes;
    std::map<uint16_t, TButton> Buttons;

    // Uses at() on both levels, so a missing frame or depth throws std::out_of_range and fails the
    // test instead of reading a default placement.
    const TPlacement& At(size_t frame, uint16_t depth) const {
        return Frames.at(frame).Placed.at(depth);
    }
};

// Goes through MakeStream, SaveToStream and the SWF reader, so only what reached the bytes is
// seen; each ShowFrame closes the current TFrame, and tag codes not handled below are skipped.
TWritten ReadWritten(flash::TFlashMovie& movie) {
    movie.MakeStream();
    swf::TMemoryStream out;
    movie.SaveToStream(out);
    const swf::TSWFFile file = swf::ReadSWFFile(out.Data);
    TWritten written;
    TFrame frame;
    for (const swf::TRawTag& raw : file.Tags) {
        switch (swf::TTagCode(raw.Code)) {
        case swf::TTagCode::ShowFrame:
            written.Frames.push_back(std::move(frame));
            // The frame is reset after the move so the next ShowFrame starts from an empty event
            // list.
            frame = {};
            break;
        case swf::TTagCode::RemoveObject2: {
            auto tag = swf::ReadTagObject(file, raw);
            // The dynamic_cast to a reference throws std::bad_cast if the reader returns another
            // tag type, so a mismatch fails loudly.
            frame.Events.push_back(
                "R" + std::to_string(dynamic_cast<swf::TSWFRemoveObject2&>(*tag).Depth));
            break;
        }
        case swf::TTagCode::PlaceObject2: {
            auto tag = swf::ReadTagObject(file, raw);
            const auto& place = dynamic_cast<const swf::TSWFPlaceObject2&>(*tag);
            TPlacement placement;
            placement.CharacterId = place.CharacterId();
            if (const swf::TSWFMatrix* m = place.FindMatrix())
                placement.Matrix = m->GetRec();
            if (const swf::TSWFColorTransform* c = place.FindColorTransform())
                placement.ColorTransform = c->Rec();
            frame.Events.push_back("P" + std::to_string(place.Depth()));
            // A second placement at the same depth in one frame overwrites the first, while both
            // stay in Events.
            frame.Placed[place.Depth()] = placement;
            break;
        }
        case swf::TTagCode::DefineShape:
        case swf::TTagCode::DefineShape2:
        case swf::TTagCode::DefineShape3: {
            auto tag = swf::ReadTagObject(file, raw);
            const auto& define = dynamic_cast<const swf::TSWFDefineShape&>(*tag);
            TShape shape{define.ShapeBounds.Rec(), define.FillStyles().size(), std::nullopt};
            if (!define.LineStyles().empty())
                shape.LineRGBA = define.LineStyles()[0]->Color.RGBA();
            written.Shapes[define.ShapeId] = shape;
            break;
        }
        case swf::TTagCode::DefineButton2: {
            auto tag = swf::ReadTagObject(file, raw);
            const auto& define = dynamic_cast<const swf::TSWFDefineButton2&>(*tag);
            TButton button;
            for (const auto& record : define.ButtonRecords)
                button.Records.emplace_back(record->CharacterId, record->ButtonStates,
                                            record->PlaceDepth);
            // Only the first action of the single condition record is looked at; a pointer
            // dynamic_cast yields null when it is not a GetUrl.
            if (define.Actions.size() == 1 && define.Actions[0]->Count() >= 1) {
                button.Conditions = define.Actions[0]->Conditions;
                const auto* url =
                    dynamic_cast<const swf::TSWFActionGetUrl*>(&(*define.Actions[0])[0]);
                if (url) {
                    button.URL = url->URL;
                    button.Target = url->Target;
                }
            }
            written.Buttons[define.ButtonId] = button;
            break;
        }
        default:
            break;
        }
    }
    // Only the events of tags after the last ShowFrame are kept; their placements are dropped.
    written.Pending = frame.Events;
    return written;
}

// --- building one transition -------------------------------------------------------------

struct TSlideSetup {
    model::TSlideImage Slide;
    std::optional<TPictureSize> Picture;
};

// The defaults are Stretch and a 640 x 480 picture; passing std::nullopt as picture gives a slide
// without any image.
TSlideSetup Slide(int32_t effect, int32_t frames, TImageStyle style = TImageStyle::Stretch,
                  std::optional<TPictureSize> picture = TPictureSize{640, 480}) {
    TSlideSetup setup;
    setup.Slide.TransitionEffect = effect;
    setup.Slide.TransitionFrames = frames;
    setup.Slide.ImageStyle = style;
    setup.Picture = picture;
    return setup;
}

// Pixel units, version 6, compressed, as the build makes them.
std::unique_ptr<flash::TFlashMovie> StageMovie(const model::TSlideShow& show) {
    // The stage is the show's pixel size in twips.
    auto movie = std::make_unique<flash::TFlashMovie>(0, 0, show.MovieWidth * Twips,
                                                      show.MovieHeight * Twips, 30, false);
    movie->SetPixelUnits(true);
    movie->SetVersion(6);
    movie->SetCompressed(true);
    return movie;
}

// Only the size of a picture matters here: its bytes are never decoded.
const flash::TFlashImage* AddPicture(flash::TFlashMovie& movie,
                                     const std::optional<TPictureSize>& size) {
    // No size means no image, and a null picture pointer is what AddTransition receives for a
    // slide without a picture.
    if (!size)
        return nullptr;
    flash::TFlashImage& image = movie.AddImage();
    // Empty data with the given width and height; the image belongs to the movie, so the returned
    // pointer lives as long as the movie does.
    image.LoadRawData({}, true, uint32_t(size->Width), uint32_t(size->Height), 0, 0, false);
    return &image;
}

TWritten Transition(const TSlideSetup& in, const TSlideSetup* out = nullptr,
                    const model::TSlideShow& show = {}) {
    auto movie = StageMovie(show);
    const generator::TSlidePicture incoming{in.Slide, AddPicture(*movie, in.Picture)};
    std::optional<generator::TSlidePicture> outgoing;
    if (out)
        outgoing.emplace(generator::TSlidePicture{out->Slide, AddPicture(*movie, out->Picture)});
    // A false result is recorded as a failure, but the movie is still read back so the later
    // checks also report.
    EXPECT_TRUE(generator::AddTransition(*movie, show, incoming, outgoing ? &*outgoing : nullptr));
    return ReadWritten(*movie);
}

// --- the table -----------------------------------------------------------------------------

TEST(TransitionEffectTable, RowsCarryTheirPositionAsIdAndTheirNames) {
    // 47 rows, each with its row index as its id.
    ASSERT_EQ(generator::TransitionEffectTable.size(), 47u);
    for (size_t row = 0; row < generator::TransitionEffectTable.size(); ++row)
        EXPECT_EQ(generator::TransitionEffectTable[row].Id, int32_t(row));
    // Texts have the form "id - name"; ids past the end and negative ids give an empty string, and
    // 45 and 46 share a name although their rotations differ in sign.
    const std::vector<std::pair<int32_t, std::string>> texts{
        {0, "0 - None"},
        {1, "1 - Fade"},
        {6, "6 - Slide from leftTop"},
        {17, "17 - Slide from bottom (Squeeze)"},
        {24, "24 - Expand from RightBottom"},
        {36, "36 - Expand from CenterMiddle"},
        {44, "44 - Rotate leftbottom"},
        {45, "45 - Rotate center"},
        {46, "46 - Rotate center"},
        {47, ""},
        {-1, ""},
    };
    for (const auto& [id, text] : texts)
        EXPECT_EQ(generator::EffectText(id), text) << id;
}

TEST(TransitionEffectTable, EveryEffectSetsItsStartOffsets) {
    // An odd stage shows where halves truncate: W = 481, W/2 = 240; H = 361, H/2 = 180.
    constexpr int32_t W = 481, H = 361, W2 = 240, H2 = 180;
    const TEffectParams none;
    // The second argument lets the diagonal slides set Dy as well.
    auto dx = [](int32_t v, int32_t vy = 0) { return TEffectParams{.Dx = v, .Dy = vy}; };
    auto dy = [](int32_t v) { return TEffectParams{.Dy = v}; };
    auto expand = [](int32_t px, int32_t py, int32_t dw, int32_t dh) {
        return TEffectParams{.Px = px, .Py = py, .Dw = dw, .Dh = dh};
    };
    auto rotate = [](int32_t px, int32_t py, int32_t r) {
        return TEffectParams{.Px = px, .Py = py, .R = r};
    };
    const TEffectParams fade{.A = -255};
    // One pair per effect id, incoming then outgoing, giving offsets at the start of the move:
    // dx(-W) starts one stage width to the left, and the expand rows pair a pivot Px/Py with Dw/Dh
    // of minus the full size, so the picture starts at zero width or height.
    const std::vector<std::pair<TEffectParams, TEffectParams>> expected{
        {none, none},
        {fade, fade},
        {dx(-W), none},
        {dy(-H), none},
        {dx(W), none},
        {dy(H), none},
        {dx(-W, -H), none},
        {dx(W, -H), none},
        {dx(W, H), none},
        {dx(-W, H), none},
        {dx(-W), dx(W)},
        {dy(-H), dy(H)},
        {dx(W), dx(-W)},
        {dy(H), dy(-H)},
        {dx(-W), expand(W, 0, -W, 0)},
        {dy(-H), expand(0, H, 0, -H)},
        {dx(W), expand(0, 0, -W, 0)},
        {dy(H), expand(0, 0, 0, -H)},
        {expand(0, 0, -W, 0), none},
        {expand(0, 0, 0, -H), none},
        {expand(W, 0, -W, 0), none},
        {expand(0, H, 0, -H), none},
        {expand(0, 0, -W, -H), none},
        {expand(W, 0, -W, -H), none},
        {expand(W, H, -W, -H), none},
        {expand(0, H, -W, -H), none},
        {expand(0, 0, -W, 0), dx(W)},
        {expand(0, 0, 0, -H), dy(H)},
        {expand(W, 0, -W, 0), dx(-W)},
        {expand(0, H, 0, -H), dy(-H)},
        {expand(0, 0, -W, 0), expand(W, 0, -W, 0)},
        {expand(0, 0, 0, -H), expand(0, H, 0, -H)},
        {expand(W, 0, -W, 0), expand(0, 0, -W, 0)},
        {expand(0, H, 0, -H), expand(0, 0, 0, -H)},
        {expand(W2, 0, -W, 0), none},
        {expand(0, H2, 0, -H), none},
        {expand(W2, H2, -W, -H), none},
        {rotate(0, 0, 90), none},
        {rotate(W, 0, 90), none},
        {rotate(W, H, 90), none},
        {rotate(0, H, 90), none},
        {rotate(0, 0, -90), none},
        {rotate(W, 0, -90), none},
        {rotate(W, H, -90), none},
        {rotate(0, H, -90), none},
        {rotate(W2, H2, -180), none},
        {rotate(W2, H2, 180), none},
    };
    // The list must cover every effect id, so a new effect fails here until its row is added.
    ASSERT_EQ(expected.size(), generator::TransitionEffectCount);
    for (size_t id = 0; id < expected.size(); ++id) {
        const generator::TEffectParamSets sets = generator::EffectParams(int32_t(id), W, H);
        EXPECT_EQ(sets.Incoming, expected[id].first) << "incoming, effect " << id;
        EXPECT_EQ(sets.Outgoing, expected[id].second) << "outgoing, effect " << id;
    }
    // Ids out of range, large ones included, give the no-movement set for both pictures.
    for (int32_t id : {47, -1, 1000}) {
        const generator::TEffectParamSets sets = generator::EffectParams(id, W, H);
        EXPECT_EQ(sets.Incoming, none);
        EXPECT_EQ(sets.Outgoing, none);
    }
}

// --- the frames ----------------------------------------------------------------------------

// Every effect: T frames, each replacing both pictures, the incoming one on
// top; the last shows the incoming picture at rest in its place; the removal
// of the outgoing picture waits for the next frame.
TEST(AddTransition, EveryEffectEndsWithTheIncomingPictureAtRest) {
    constexpr int32_t T = 5;
    const model::TSlideShow show;
    // The outgoing picture differs in size and style, so only the incoming picture's own geometry
    // decides the resting place checked below.
    const TSlideSetup out = Slide(0, T, TImageStyle::EnlargeFit, TPictureSize{300, 400});
    for (int32_t id = 0; id < int32_t(generator::TransitionEffectCount); ++id) {
        SCOPED_TRACE("effect " + std::to_string(id));
        const TSlideSetup in = Slide(id, T, TImageStyle::FitSize, TPictureSize{201, 101});
        const TWritten w = Transition(in, &out, show);
        ASSERT_EQ(w.Frames.size(), size_t(T));
        for (const TFrame& frame : w.Frames)
            EXPECT_EQ(frame.Events, (std::vector<std::string>{"R1", "R2", "P2", "P1"}));
        EXPECT_EQ(w.Pending, std::vector<std::string>{"R1"});

        // The last frame writes no colour transform, scale or rotation, so the incoming picture is
        // shown exactly as drawn.
        const TPlacement& last = w.At(T - 1, IncomingDepth);
        EXPECT_FALSE(last.ColorTransform);
        EXPECT_FALSE(last.Scaled());
        EXPECT_FALSE(last.Rotated());
        ASSERT_TRUE(w.Shapes.contains(last.CharacterId));
        const swf::TRectRec& bounds = w.Shapes.at(last.CharacterId).Bounds;
        // Resting place of 201 x 101 in 478 x 358 from (1, 1).
        const swf::TRectRec rest{139 * Twips, 340 * Twips, 129 * Twips, 230 * Twips};
        // Worked example: the free width is 478 - 201 = 277, and 277 / 2 truncates to 138, so Xmin
        // = 1 + 138 = 139 and Xmax = 340; likewise Ymin = 1 + (358 - 101) / 2 = 129 and Ymax =
        // 230.
        EXPECT_EQ((swf::TRectRec{bounds.Xmin + last.TranslateX(), bounds.Xmax + last.TranslateX(),
                                 bounds.Ymin + last.TranslateY(), bounds.Ymax + last.TranslateY()}),
                  rest);
    }
}

TEST(AddTransition, FadeRunsTheAlphaOfBothPictures) {
    constexpr int32_t T = 20;
    const TSlideSetup out = Slide(0, T);
    const TWritten w = Transition(Slide(1, T), &out);
    ASSERT_EQ(w.Frames.size(), size_t(T));
    // The incoming add term matches -255 * (T - 1 - k) / T truncated toward zero: frame 0 gives
    // -242.25, so -242; frame 18 gives -12.75, so -12; frame 19 gives 0 and no transform is
    // written.
    EXPECT_EQ(w.At(0, IncomingDepth).AddA(), -242);
    EXPECT_EQ(w.At(18, IncomingDepth).AddA(), -12);
    EXPECT_EQ(w.At(19, IncomingDepth).AddA(), std::nullopt);
    // The outgoing picture runs one step behind: frame 0 gives 255 / 20 = 12.75, so 12; frame 1
    // gives 0 and writes nothing; frame 19 gives -255 * 18 / 20 = -229.5, so -229.
    EXPECT_EQ(w.At(0, OutgoingDepth).AddA(), 12);
    EXPECT_EQ(w.At(1, OutgoingDepth).AddA(), std::nullopt);
    EXPECT_EQ(w.At(19, OutgoingDepth).AddA(), -229);
    for (const TFrame& frame : w.Frames)
        for (const auto& [depth, placement] : frame.Placed) {
            // A fade changes only alpha, so no placement in any frame carries a matrix.
            EXPECT_FALSE(placement.Matrix) << "depth " << depth;
        }
}

TEST(AddTransition, SlideFromLeftMovesOnlyTheTranslation) {
    const TWritten w = Transition(Slide(2, 4));
    ASSERT_EQ(w.Frames.size(), 4u);
    // The steps are 480 / 4 = 120 pixels: the first frame is already one step in from -480, and
    // the last is at 0.
    const std::vector<int32_t> xs{-360, -240, -120, 0};
    for (size_t k = 0; k < xs.size(); ++k) {
        const TPlacement& p = w.At(k, IncomingDepth);
        EXPECT_EQ(p.TranslateX(), xs[k] * Twips) << "frame " << k;
        EXPECT_EQ(p.TranslateY(), 0);
        EXPECT_FALSE(p.Scaled());
        EXPECT_FALSE(p.Rotated());
        EXPECT_FALSE(p.ColorTransform);
    }
    // No outgoing slide: only the incoming picture is placed.
    for (const TFrame& frame : w.Frames)
        EXPECT_EQ(frame.Events, (std::vector<std::string>{"R1", "R2", "P2"}));
}

// ScaleX holds one entry per frame, and an empty entry means the frame must carry no scale.
struct TScaleCase {
    const char* What;
    TSlideSetup In;
    bool Outgoing;
    std::vector<std::optional<double>> ScaleX; // per frame; none: no scale written
};

TEST(AddTransition, ExpandAndSqueezeScaleAgainstTheScaleBasis) {
    const TSlideSetup still = Slide(0, 4);
    // In the narrow case the width is 48 plus an offset growing by 480 / 20 = 24 a frame and is
    // held at 0 while negative; at frame 18 the offset is -480 + 24 * 19 = -24, the width is 24,
    // and 24 / 48 = 0.5.
    const std::vector<TScaleCase> cases{
        {"expand from left, Stretch: basis 480", Slide(18, 4), false, {0.25, 0.5, 0.75, {}}},
        // 48 x 360 keeps its size: the width stays 0 until 48 + q turns positive.
        {"expand from left, narrow FitSize picture",
         Slide(18, 20, TImageStyle::FitSize, TPictureSize{48, 360}),
         false,
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.5, {}}},
        // The outgoing picture: 120 wider in frame 0, in place in frame 1, then squeezed.
        {"squeezed outgoing picture", Slide(14, 4), true, {1.25, {}, 0.75, 0.5}},
    };
    for (const TScaleCase& c : cases) {
        SCOPED_TRACE(c.What);
        const TWritten w = Transition(c.In, &still);
        // The squeeze case checks the outgoing depth, the others the incoming one.
        const uint16_t depth = c.Outgoing ? OutgoingDepth : IncomingDepth;
        ASSERT_EQ(w.Frames.size(), c.ScaleX.size());
        for (size_t k = 0; k < c.ScaleX.size(); ++k) {
            const TPlacement& p = w.At(k, depth);
            if (!c.ScaleX[k]) {
                EXPECT_FALSE(p.Scaled()) << "frame " << k;
                continue;
            }
            ASSERT_TRUE(p.Scaled()) << "frame " << k;
            EXPECT_EQ(p.Matrix->ScaleX, int32_t(*c.ScaleX[k] * FixedOne)) << "frame " << k;
            // Only the horizontal scale moves in these effects; ScaleY stays exactly 1.0.
            EXPECT_EQ(p.Matrix->ScaleY, int32_t(FixedOne)) << "frame " << k;
        }
    }
}

// Effect 14 squeezes the outgoing picture about its right edge, as its outgoing pivot Px = W in
// the table shows.
TEST(AddTransition, SqueezeDrawsThePictureAboutTheFarEdge) {
    const TSlideSetup out = Slide(0, 4);
    const TWritten w = Transition(Slide(14, 4), &out);
    for (const TFrame& frame : w.Frames) {
        const TPlacement& p = frame.Placed.at(OutgoingDepth);
        // The translation is fixed at the pivot, 480 pixels, and the shape is drawn to the left of
        // its origin, from -479 to -1, so scaling X keeps the right edge at 479 pixels, inside the
        // 1-pixel margin.
        EXPECT_EQ(p.TranslateX(), 480 * Twips);
        EXPECT_EQ(w.Shapes.at(p.CharacterId).Bounds,
                  (swf::TRectRec{-479 * Twips, -1 * Twips, 1 * Twips, 359 * Twips}));
    }
}

TEST(AddTransition, RotationsStartOneStepShortOfTheirAngleAboutTheCentre) {
    // Over 180 frames the half turn moves 1 degree a frame, so the first frame is already 1 degree
    // short of 180 and of -180.
    for (auto [id, degrees] : {std::pair{46, 179.0}, std::pair{45, -179.0}}) {
        SCOPED_TRACE("effect " + std::to_string(id));
        const TWritten w = Transition(Slide(id, 180));
        const TPlacement& first = w.At(0, IncomingDepth);
        ASSERT_TRUE(first.Rotated());
        // The angle comes from the matrix's cosine term ScaleX and its sine term RotateSkew1
        // through atan2.
        const double angle =
            std::atan2(first.Matrix->RotateSkew1 / FixedOne, first.Matrix->ScaleX / FixedOne) *
            180 / std::numbers::pi;
        EXPECT_NEAR(angle, degrees, 0.01);
        // Both rotations pivot on the centre, 240 x 180 pixels, by the truncated halves.
        EXPECT_EQ(first.TranslateX(), 240 * Twips);
        EXPECT_EQ(first.TranslateY(), 180 * Twips);
        // The last frame is back at rest and carries no rotation.
        EXPECT_FALSE(w.At(179, IncomingDepth).Rotated());
    }
}

TEST(AddTransition, ALinkedSlideIsPlacedAsAButtonThatOpensTheLink) {
    TSlideSetup in = Slide(2, 3);
    in.Slide.LinkURL = "https://example.org/album";
    in.Slide.LinkTarget = "_blank";
    const TSlideSetup out = Slide(0, 3);
    const TWritten w = Transition(in, &out);
    ASSERT_EQ(w.Buttons.size(), 1u);
    const auto& [buttonId, button] = *w.Buttons.begin();
    ASSERT_EQ(button.Records.size(), 1u);
    const auto [character, states, depth] = button.Records[0];
    EXPECT_TRUE(w.Shapes.contains(character));
    // One record with all four states, so the picture is also its own hit area.
    EXPECT_EQ(states, swf::ButtonState::Up | swf::ButtonState::Over | swf::ButtonState::Down |
                          swf::ButtonState::HitTest);
    EXPECT_EQ(depth, 1);
    // OverDownToOverUp is the SWF release condition: the link opens when the mouse is released
    // over the picture.
    EXPECT_EQ(button.Conditions, swf::ButtonCondition::OverDownToOverUp);
    EXPECT_EQ(button.URL, "https://example.org/album");
    EXPECT_EQ(button.Target, "_blank");
    for (const TFrame& frame : w.Frames) {
        // Only the incoming picture is wrapped in the button; the outgoing one stays a plain
        // shape.
        EXPECT_EQ(frame.Placed.at(IncomingDepth).CharacterId, buttonId);
        EXPECT_NE(frame.Placed.at(OutgoingDepth).CharacterId, buttonId);
    }
}

TEST(AddTransition, ASlideWithoutPictureTakesPartAsAnInvisibleShape) {
    const TWritten w = Transition(Slide(1, 2, TImageStyle::FitSize, std::nullopt));
    ASSERT_EQ(w.Frames.size(), 2u);
    const TShape& shape = w.Shapes.at(w.At(0, IncomingDepth).CharacterId);
    // No fill, and a line in colour 0, so the shape takes part in the moves without showing.
    EXPECT_EQ(shape.FillStyles, 0u);
    EXPECT_EQ(shape.LineRGBA, 0u); // transparent black
    // The whole area less the margins.
    EXPECT_EQ(shape.Bounds, (swf::TRectRec{1 * Twips, 479 * Twips, 1 * Twips, 359 * Twips}));
}

TEST(AddTransition, FrameCountsOutsideTheMoviesRange) {
    // With 0 frames no ShowFrame is written, but the removal of depth 1 is still left pending.
    const TWritten none = Transition(Slide(2, 0));
    EXPECT_TRUE(none.Frames.empty());
    EXPECT_EQ(none.Pending, std::vector<std::string>{"R1"});

    const model::TSlideShow show;
    auto movie = StageMovie(show);
    // 65536 frames is more than the 16-bit SWF frame count holds, so AddTransition throws instead
    // of returning false.
    const TSlideSetup in = Slide(2, 65536);
    EXPECT_THROW(generator::AddTransition(*movie, show, {in.Slide, nullptr}, nullptr),
                 swf::ESWFError);
}

} // namespace
