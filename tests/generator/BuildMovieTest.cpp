/*
 * Builds show states into movies and checks the result by saving each movie to bytes and reading
 * them back through the SWF readers into a TMovieView. The view holds, per frame, the events in
 * tag order and the characters placed at each depth, plus the shapes and images each defined
 * character id holds. The fixture keeps a temporary directory, the show state under test and the
 * warnings of the last BuildView, which Warned searches. Helper functions write WAV, BMP and EXIF
 * JPEG fixtures byte by byte, so each case controls exactly what the picture and sound readers
 * see. The cases cover the frame plan, end-of-slide actions, stage layers, slide composition,
 * skipped files, picture fitting and preparation, and whether parallel builds produce the same
 * bytes.
 */
#include "generator/BuildMovie.h"

#include "../flash/WrittenMovie.h"
#include "GuiApplication.h"
#include "RecordingProgress.h"
#include "flash/FlashImage.h"
#include "flash/FlashMovie.h"
#include "flash/JPEGInfo.h"
#include "generator/PictureImport.h"
#include "generator/SlideComposition.h"
#include "generator/StageLayers.h"
#include "generator/StagePictures.h"
#include "model/ShowState.h"
#include "swf/SWFActions.h"
#include "swf/SWFBitmaps.h"
#include "swf/SWFDisplayList.h"
#include "swf/SWFError.h"
#include "swf/SWFShapes.h"
#include "swf/Streams.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace generator {
namespace {

using Bytes = std::vector<uint8_t>;
using swf::TTagCode;

// SWF coordinates are in twips, twenty to a pixel, so the 480-pixel stage is 9600 twips wide.
constexpr int32_t Twips = 20;
// The largest depth a uint16 can hold; the navigator case caps its expected removals here.
constexpr uint16_t TopDepth = 65535;

// --- the movie as written, read back through our readers -------------------------------

struct TShapeView {
    // Read from ShapeBounds, so it includes any widening that line widths cause.
    swf::TRectRec Bounds;
    // RGBA values of the colour fills, in the order of the shape's fill styles.
    std::vector<uint32_t> FillColors;
    // Character ids of the bitmaps the image fills use, in fill-style order.
    std::vector<uint16_t> FillBitmaps;
    // One entry per line style, also in style order.
    std::vector<std::pair<uint16_t, uint32_t>> Lines; // width in twips, RGBA
};

// Width and Height come from the lossless tag's fields, or from a scan of the JPEG header, because
// the JPEG tag has no size fields.
struct TImageView {
    // The raw tag code, which tells the lossless, lossless-with-alpha and JPEG kinds apart.
    uint16_t Code = 0;
    uint16_t Width = 0;
    uint16_t Height = 0;
    // The lossless bitmap format; stays 0 for JPEG images.
    uint8_t Format = 0;
    // Lossless: the inflated pixel layout; JPEG: the JPEG bytes.
    Bytes Data;
};

// What one frame does, in order: "R1" removes depth 1, "P2" places at depth
// 2, "Sound" starts a sound, and its actions ("Stop", "GotoAndPlay(11)").
struct TFrameView {
    // Kept in tag order so a test can check, for example, that removals come before placements.
    std::vector<std::string> Events;
    // Holds only what this frame places. A second placement at the same depth overwrites the
    // first, and nothing carries over from earlier frames.
    std::map<uint16_t, uint16_t> Placed; // depth → character

    // Placement and removal events are recognised only by their first letter, and sound starts by
    // exact name. What is left is the frame's actions, in order.
    std::vector<std::string> Actions() const {
        std::vector<std::string> actions;
        for (const std::string& e : Events)
            if (e.front() != 'P' && e.front() != 'R' && e != "Sound")
                actions.push_back(e);
        return actions;
    }
    // Matches whole event strings only, so "R4" does not match "R40".
    bool Has(const std::string& event) const {
        return std::find(Events.begin(), Events.end(), event) != Events.end();
    }
};

// Tags after the last ShowFrame never reach Frames, because the frame is only pushed when a
// ShowFrame is read.
struct TMovieView {
    uint16_t FrameCount = 0;
    std::vector<TFrameView> Frames;
    // Keyed by character id, so each id counts once, whatever tag defined it.
    std::map<uint16_t, uint16_t> Defined; // character → its definition tag
    std::map<uint16_t, TShapeView> Shapes;
    std::map<uint16_t, TImageView> Images;
    // Counts SoundStreamHead2 tags across the whole movie, not per frame.
    size_t SoundHeads = 0;

    // Counts defined characters whose definition tag is one of codes.
    size_t Count(std::initializer_list<TTagCode> codes) const {
        return size_t(std::count_if(Defined.begin(), Defined.end(), [&](const auto& entry) {
            return std::find(codes.begin(), codes.end(), TTagCode(entry.second)) != codes.end();
        }));
    }
    // Counts every bitmap character, whether lossless, lossless with alpha or JPEG.
    size_t ImageCount() const {
        return Count({TTagCode::DefineBitsLossless, TTagCode::DefineBitsLossless2,
                      TTagCode::DefineBitsJPEG2});
    }
    // The character placed at depth in frame.
    uint16_t PlacedAt(size_t frame, uint16_t depth) const {
        const auto& placed = Frames.at(frame).Placed;
        const auto it = placed.find(depth);
        return it == placed.end() ? 0 : it->second;
    }
    // Shapes.at throws when the character at that depth is not a shape or nothing is placed there,
    // so a failed lookup shows up as an exception, not as an empty shape.
    const TShapeView& ShapeAt(size_t frame, uint16_t depth) const {
        return Shapes.at(PlacedAt(frame, depth));
    }
};

// Lets an image view be compared directly with expected TPictureSize values.
TPictureSize SizeOf(const TImageView& image) {
    return {image.Width, image.Height};
}

// Integers print plainly, such as "11". Doubles go through std::to_string and get six decimals, so
// 11.0 reads "11.000000". Any other pushed type reads "?".
std::string PushText(const swf::TPushVariant& value) {
    if (const auto* i = std::get_if<int64_t>(&value))
        return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&value))
        return std::to_string(*d);
    return "?";
}

// Turns an action list into readable events. A Push of one value is remembered so the GotoFrame2
// after it can show its frame: Push 11 then GotoFrame2 with PlayFlag gives "GotoAndPlay(11)".
void AddActions(const swf::TSWFActionList& list, std::vector<std::string>& events) {
    std::optional<std::string> pushed;
    for (size_t i = 0; i < list.Count(); ++i) {
        const swf::TSWFAction& action = list[i];
        switch (swf::TActionCode(action.ActionCode())) {
        case swf::TActionCode::Push: {
            const auto& push = dynamic_cast<const swf::TSWFActionPush&>(action);
            // A push of several values cannot name a single frame, so it is remembered as "?".
            pushed = push.Count() == 1 ? PushText(push.Values[0].Value) : "?";
            // Skips the reset below, so the pushed value survives until the next action.
            continue;
        }
        case swf::TActionCode::GotoFrame2: {
            const bool play = dynamic_cast<const swf::TSWFActionGotoFrame2&>(action).PlayFlag;
            events.push_back(std::string(play ? "GotoAndPlay(" : "GotoAndStop(") +
                             pushed.value_or("?") + ")");
            break;
        }
        case swf::TActionCode::Stop:
            events.emplace_back("Stop");
            break;
        // End marks the end of the list and adds no event.
        case swf::TActionCode::End:
            break;
        default:
            // Any other action is listed under its action name.
            events.emplace_back(swf::ActionName(action.ActionCode()));
            break;
        }
        // Every action except a Push clears the remembered value, so a goto only shows a value
        // pushed right before it.
        pushed.reset();
    }
}

// Each definition tag begins with its character id as a little-endian uint16; a body starting 0x05
// 0x01 gives id 0x0105 = 261.
uint16_t DefinedId(const swf::TSWFFile& file, const swf::TRawTag& tag) {
    const auto body = file.Body(tag);
    return uint16_t(body[0] | body[1] << 8);
}

// Walks the raw tags in order, collecting events into the current frame and definitions into the
// view's maps.
TMovieView ViewOf(const Bytes& bytes) {
    const swf::TSWFFile file = swf::ReadSWFFile(bytes);
    TMovieView view;
    view.FrameCount = file.FrameCount;
    TFrameView frame;
    for (size_t index = 0; index < file.Tags.size(); ++index) {
        const swf::TRawTag& raw = file.Tags[index];
        switch (TTagCode(raw.Code)) {
        case TTagCode::ShowFrame:
            // Moving the frame out and then resetting it starts the next frame with no events and
            // no placements.
            view.Frames.push_back(std::move(frame));
            frame = {};
            break;
        case TTagCode::RemoveObject2: {
            const auto remove = writtenmovie::ReadTag<swf::TSWFRemoveObject2>(file, index);
            frame.Events.push_back("R" + std::to_string(remove->Depth));
            break;
        }
        case TTagCode::PlaceObject2: {
            const auto place = writtenmovie::ReadTag<swf::TSWFPlaceObject2>(file, index);
            frame.Events.push_back("P" + std::to_string(place->Depth()));
            frame.Placed[place->Depth()] = place->CharacterId();
            break;
        }
        case TTagCode::DoAction:
            AddActions(writtenmovie::ReadTag<swf::TSWFDoAction>(file, index)->Actions(),
                       frame.Events);
            break;
        case TTagCode::StartSound:
            frame.Events.emplace_back("Sound");
            break;
        case TTagCode::SoundStreamHead2:
            ++view.SoundHeads;
            break;
        case TTagCode::DefineShape:
        case TTagCode::DefineShape2:
        case TTagCode::DefineShape3: {
            const auto shape = writtenmovie::ReadTag<swf::TSWFDefineShape>(file, index);
            // Fills and lines are added below, after the shape's own bounds.
            TShapeView shapeView{shape->ShapeBounds.Rec(), {}, {}, {}};
            for (const auto& fill : shape->FillStyles()) {
                if (const auto* color = dynamic_cast<const swf::TSWFColorFill*>(fill.get()))
                    shapeView.FillColors.push_back(color->Color.RGBA());
                if (const auto* image = dynamic_cast<const swf::TSWFImageFill*>(fill.get()))
                    shapeView.FillBitmaps.push_back(image->BitmapId);
            }
            for (const auto& line : shape->LineStyles())
                shapeView.Lines.emplace_back(line->Width, line->Color.RGBA());
            // Keyed by shape id, so ShapeAt can find a shape through the character placed at a
            // depth.
            view.Shapes[shape->ShapeId] = shapeView;
            view.Defined[shape->ShapeId] = raw.Code;
            break;
        }
        case TTagCode::DefineBitsLossless:
        case TTagCode::DefineBitsLossless2: {
            const auto image = writtenmovie::ReadTag<swf::TSWFDefineBitsLossless>(file, index);
            TImageView imageView{
                raw.Code, image->BitmapWidth, image->BitmapHeight, image->BitmapFormat, {}};
            // Characters written empty, such as those of pictures that failed, have width 0 and no
            // data. They are kept with empty Data, not inflated, which lets tests count them.
            if (!image->Data.empty() && image->BitmapWidth > 0)
                imageView.Data = image->InflateData();
            view.Images[image->CharacterId] = imageView;
            view.Defined[image->CharacterId] = raw.Code;
            break;
        }
        case TTagCode::DefineBitsJPEG2: {
            const auto image = writtenmovie::ReadTag<swf::TSWFDefineBitsJPEG2>(file, index);
            // The tag stores only the JPEG bytes, so the size comes from scanning its header.
            const flash::TJPEGSize size = flash::ScanJPEGHeader(image->Data);
            view.Images[image->CharacterId] = {raw.Code, size.Width, size.Height, 0, image->Data};
            view.Defined[image->CharacterId] = raw.Code;
            break;
        }
        case TTagCode::DefineText:
        case TTagCode::DefineText2:
        case TTagCode::DefineFont2:
        case TTagCode::DefineSound:
        case TTagCode::DefineButton2:
            // These are recorded only by id and code, which is enough for Count and for checking
            // that every placed character has a definition.
            view.Defined[DefinedId(file, raw)] = raw.Code;
            break;
        default:
            break;
        }
    }
    return view;
}

// Serialises the movie into memory exactly as it would go to a file.
Bytes SavedBytes(flash::TFlashMovie& movie) {
    swf::TMemoryStream out;
    movie.SaveToStream(out);
    return out.Data;
}

TMovieView ViewOf(flash::TFlashMovie& movie) {
    return ViewOf(SavedBytes(movie));
}

// --- fixtures ----------------------------------------------------------------------------

void Put16(Bytes& out, uint32_t v) {
    // Writes little-endian, low byte first: 0x1234 becomes 0x34 0x12.
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& out, uint32_t v) {
    // The low half goes first, which keeps the whole 32-bit value little-endian.
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A short mono 16-bit PCM WAV file.
Bytes MakeWav() {
    // 2205 samples at 22050 Hz make a tenth of a second.
    constexpr uint32_t Rate = 22050;
    constexpr uint32_t Samples = 2205;
    Bytes out = {'R', 'I', 'F', 'F'};
    // The RIFF size covers everything after this field: 36 header bytes plus 2205 × 2 = 4410 data
    // bytes, giving 4446.
    Put32(out, 36 + Samples * 2);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // The fmt chunk is 16 bytes long and holds PCM format 1 with one channel.
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, 1);
    Put32(out, Rate);
    // Byte rate and block align both assume 2 bytes per sample frame, which holds for mono 16-bit
    // sound.
    Put32(out, Rate * 2);
    Put16(out, 2);
    Put16(out, 16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    Put32(out, Samples * 2);
    for (uint32_t i = 0; i < Samples; ++i)
        Put16(out, (i % 50) * 400);
    return out;
}

// An uncompressed 32-bit BMP whose fourth byte is alpha, one colour
// throughout (0xAARRGGBB).
Bytes MakeBmp32(uint32_t width, uint32_t height, uint32_t argb) {
    // The 14-byte file header plus the 40-byte info header, so pixels start at byte 54; a 30 × 20
    // picture makes a 54 + 2400 = 2454-byte file.
    constexpr uint32_t Headers = 14 + 40;
    const uint32_t pixels = width * height * 4;
    Bytes out = {'B', 'M'};
    Put32(out, Headers + pixels);
    Put32(out, 0);
    Put32(out, Headers);
    Put32(out, 40);
    Put32(out, width);
    // A positive height means bottom-up rows, but every pixel has the same colour, so row order
    // makes no difference.
    Put32(out, height);
    Put16(out, 1);
    Put16(out, 32);
    Put32(out, 0); // BIRGB
    Put32(out, pixels);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    Put32(out, 0);
    for (uint32_t i = 0; i < width * height; ++i)
        Put32(out, argb);
    return out;
}

// A JPEG whose EXIF orientation turns it a quarter (value 6).
Bytes WithOrientation(const QByteArray& jpeg, uint16_t orientation) {
    // A little-endian TIFF header whose first IFD starts at offset 8, right after the header.
    Bytes tiff = {'I', 'I', 42, 0};
    Put32(tiff, 8);
    Put16(tiff, 1);      // one IFD entry
    Put16(tiff, 0x0112); // Orientation
    Put16(tiff, 3);      // SHORT
    Put32(tiff, 1);      // one value
    // A SHORT value sits in the first two bytes of the four-byte value field; the second Put16
    // pads the rest.
    Put16(tiff, orientation);
    Put16(tiff, 0);
    Put32(tiff, 0); // no next IFD
    Bytes app1 = {'E', 'x', 'i', 'f', 0, 0};
    app1.insert(app1.end(), tiff.begin(), tiff.end());
    // The APP1 length is big-endian and counts its own two bytes. With 6 Exif bytes and a 26-byte
    // TIFF it is 34, and the segment follows the SOI marker FF D8.
    Bytes out = {0xFF, 0xD8, 0xFF, 0xE1, uint8_t((app1.size() + 2) >> 8), uint8_t(app1.size() + 2)};
    out.insert(out.end(), app1.begin(), app1.end());
    // Skips the original SOI, so the result has one start marker and then the original segments
    // after the new APP1.
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

// A picture whose every pixel tells where it lies: red 2x, green 2y.
QImage Gradient(int width, int height) {
    // Red and green wrap every 128 pixels because of the 0xFF mask; pixel (99, 99) has red 198 and
    // green 198, and blue is always 0x40.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((2 * x) & 0xFF, (2 * y) & 0xFF, 0x40));
    return image;
}

// Each test gets a new temporary directory and show state; the GUI application is shared by the
// whole suite.
class BuildMovieTest : public ::testing::Test {
protected:
    // Picture decoding and fonts need an application object, and it must exist before any test
    // runs.
    static void SetUpTestSuite() { EnsureGuiApplication(); }

    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        // Sound paths such as "\\tone.wav" are resolved relative to this project file, so it must
        // lie in the temporary directory.
        State.ProjectFileName = Path("show.pvs");
    }

    std::string Path(const std::string& name) const {
        return Dir.filePath(QString::fromStdString(name)).toStdString();
    }
    // Returns the full path, so a case can use the written file directly. A failed open is
    // reported but does not stop the test.
    std::string Write(const std::string& name, const Bytes& data) const {
        QFile file(QString::fromStdString(Path(name)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(data.data()), qint64(data.size()));
        return Path(name);
    }
    // Quality -1 leaves Qt's default; progressive matters only for JPEG.
    std::string Save(const std::string& name, const QImage& image, const char* format,
                     int quality = -1, bool progressive = false) const {
        QImageWriter writer(QString::fromStdString(Path(name)), format);
        writer.setQuality(quality);
        writer.setProgressiveScanWrite(progressive);
        EXPECT_TRUE(writer.write(image)) << name;
        return Path(name);
    }
    // Written on first use and then shared, so every slide that AddSlides makes points to the same
    // 8 × 8 green PNG.
    std::string SmallPicture() {
        if (Small.empty()) {
            QImage image(8, 8, QImage::Format_RGB32);
            image.fill(qRgb(10, 200, 30));
            Small = Save("small.png", image, "PNG");
        }
        return Small;
    }
    // Slides of the small picture with these transition and hold frames.
    void AddSlides(int count, int32_t transition, int32_t interval) {
        for (int i = 0; i < count; ++i) {
            model::TSlideImage& slide = State.NewSlide();
            slide.ImageFile = SmallPicture();
            slide.TransitionFrames = transition;
            slide.IntervalFrames = interval;
        }
    }

    // Uses a progress object that records nothing; a build that returns no movie fails the test
    // but still returns the result.
    TBuildResult Build(const TBuildOptions& options = {}) {
        TNoProgress progress;
        TBuildResult result = BuildMovie(State, progress, options);
        EXPECT_TRUE(result.Movie);
        return result;
    }
    // Keeps the warnings for Warned; without a movie, the view is empty.
    TMovieView BuildView(const TBuildOptions& options = {}) {
        TBuildResult result = Build(options);
        Warnings = result.Warnings;
        return result.Movie ? ViewOf(*result.Movie) : TMovieView{};
    }
    // A warning counts only when it names the file and its message also contains the path.
    bool Warned(const std::string& path) const {
        return std::any_of(Warnings.begin(), Warnings.end(), [&](const TBuildWarning& w) {
            return w.FileName == path && w.Message.find(path) != std::string::npos;
        });
    }

    // Removed with its files when the fixture is destroyed.
    QTemporaryDir Dir;
    model::TShowState State;
    std::vector<TBuildWarning> Warnings;
    // Empty until SmallPicture first saves the shared picture.
    std::string Small;
};

// --- frame plan and end-of-slide actions ---------------------------------------------------

TEST_F(BuildMovieTest, FramePlanOfThreeSlides) {
    // Each slide spans 10 + 30 = 40 frames, so slide k starts playing at frame number 40k + 11:
    // 11, 51, 91. Indexes -1 and 3 name no slide and give 0.
    AddSlides(3, 10, 30);
    EXPECT_EQ(SlideFrameNumber(State, 0), 11);
    EXPECT_EQ(SlideFrameNumber(State, 1), 51);
    EXPECT_EQ(SlideFrameNumber(State, 2), 91);
    EXPECT_EQ(SlideFrameNumber(State, -1), 0);
    EXPECT_EQ(SlideFrameNumber(State, 3), 0);
    EXPECT_EQ(SlideFrameNumbers(State), (std::vector<int>{11, 51, 91}));

    const TMovieView view = BuildView();
    // 3 × 40 = 120 slide frames plus a tail of 10 + 1 = 11 frames gives 131.
    ASSERT_EQ(view.Frames.size(), 131U);
    EXPECT_EQ(view.FrameCount, 131);
    for (const size_t lastHold : {39U, 79U})
        EXPECT_TRUE(view.Frames[lastHold].Actions().empty()) << lastHold;
    EXPECT_EQ(view.Frames[119].Actions(), std::vector<std::string>{"GotoAndPlay(0)"});
    // Frame 119 ends the last slide and loops to the start; the tail's last frame, 130, jumps to
    // 11, the first slide's first hold frame.
    EXPECT_EQ(view.Frames[130].Actions(), std::vector<std::string>{"GotoAndPlay(11)"});
    // Composition clears the texts in each slide's first frame and in the
    // tail's; the picture comes in at depth 2 over the previous one.
    for (const size_t first : {0U, 40U, 80U, 120U}) {
        EXPECT_TRUE(view.Frames[first].Has("R4") && view.Frames[first].Has("R3")) << first;
        // The tail, starting at frame 120, places a picture at depth 2 like the slides do.
        EXPECT_NE(view.PlacedAt(first, 2), 0) << first;
    }
    EXPECT_EQ(view.PlacedAt(0, 1), 0);
    // The first frame has no previous picture at depth 1; the tail does.
    EXPECT_NE(view.PlacedAt(120, 1), 0);
    // The removal of depth 1 lands in the first hold frame.
    EXPECT_TRUE(view.Frames[50].Has("R1"));
}

TEST_F(BuildMovieTest, OneSlideLoopsWithoutTail) {
    // 7 + 5 = 12 frames; with a single slide no tail is added, and the last frame loops back
    // itself.
    AddSlides(1, 7, 5);
    const TMovieView view = BuildView();
    ASSERT_EQ(view.Frames.size(), 12U);
    EXPECT_EQ(view.Frames.back().Actions(), std::vector<std::string>{"GotoAndPlay(0)"});
    for (size_t f = 0; f + 1 < view.Frames.size(); ++f)
        EXPECT_TRUE(view.Frames[f].Actions().empty()) << f;
}

TEST_F(BuildMovieTest, HoldOfOneFrameCarriesTheActions) {
    State.SlideShow.AutoPlay = false;
    // Without AutoPlay, each slide's last frame stops the movie, even when the hold is a single
    // frame.
    AddSlides(2, 3, 1);
    const TMovieView view = BuildView();
    // 2 × (3 + 1) and the tail of 3 + 1.
    ASSERT_EQ(view.Frames.size(), 12U);
    EXPECT_EQ(view.Frames[3].Actions(), std::vector<std::string>{"Stop"});
    // The last slide also jumps back to frame 0, stopped there, since looping is on.
    EXPECT_EQ(view.Frames[7].Actions(), (std::vector<std::string>{"Stop", "GotoAndStop(0)"}));
    // Slide 1 plays from 4 + 3 + 1 = 8.
    EXPECT_EQ(SlideFrameNumber(State, 1), 8);
    // The tail ends by jumping to 4, the first slide's first hold frame, 3 transition frames in.
    EXPECT_EQ(view.Frames[11].Actions(), std::vector<std::string>{"GotoAndPlay(4)"});
}

TEST_F(BuildMovieTest, EndOfSlideActions) {
    struct TCase {
        bool AutoPlay, Loop;
        std::vector<std::string> NotLast, Last;
    };
    // AutoPlay decides whether slides that are not the last stop; Loop decides whether the last
    // slide returns to frame 0, playing or stopped.
    const std::vector<TCase> cases = {
        {true, true, {}, {"GotoAndPlay(0)"}},
        {true, false, {}, {"Stop"}},
        {false, true, {"Stop"}, {"Stop", "GotoAndStop(0)"}},
        {false, false, {"Stop"}, {"Stop"}},
    };
    AddSlides(3, 2, 4);
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.AutoPlay) + " " + std::to_string(c.Loop));
        State.SlideShow.AutoPlay = c.AutoPlay;
        State.SlideShow.Loop = c.Loop;
        const TMovieView view = BuildView();
        // Three slides of 2 + 4 frames, then a tail of 2 + 1.
        ASSERT_EQ(view.Frames.size(), 3U * 6 + 3);
        // Frames 5, 11 and 17 are the last frames of the three slides.
        EXPECT_EQ(view.Frames[5].Actions(), c.NotLast);
        EXPECT_EQ(view.Frames[11].Actions(), c.NotLast);
        EXPECT_EQ(view.Frames[17].Actions(), c.Last);
        // The tail follows whatever AutoPlay and Loop say.
        EXPECT_EQ(view.Frames[20].Actions(), std::vector<std::string>{"GotoAndPlay(3)"});
    }
}

// With no slides, only the stage layers and the navigator's images remain.
TEST_F(BuildMovieTest, ShowWithoutSlides) {
    State.SlideShow.BorderStyle = model::TBorderStyle::Line;
    const TMovieView view = BuildView();
    // The object layer closes a movie that placed something with one frame.
    ASSERT_EQ(view.Frames.size(), 1U);
    EXPECT_NE(view.PlacedAt(0, BackgroundDepth), 0);
    EXPECT_NE(view.PlacedAt(0, BorderDepth), 0);
    EXPECT_EQ(view.Shapes.size(), 2U);
    // Eight images are written even with no slides; the navigator case counts them as button
    // images.
    EXPECT_EQ(view.ImageCount(), 8U);
}

TEST_F(BuildMovieTest, ProgressRunsFromZeroToTwiceTheSlides) {
    // Three slides make progress run from 0 to 6, twice the slide count, as the expected calls
    // show.
    AddSlides(3, 1, 1);
    TRecordingProgress progress;
    EXPECT_TRUE(BuildMovie(State, progress).Movie);
    const std::vector<std::string> expected = {"Show Create Movie 0..6 at 0",
                                               "Position 1",
                                               "Position 2",
                                               "Position 3",
                                               "Position 3",
                                               "Position 4",
                                               "Position 5",
                                               "Close"};
    // The full sequence is checked, repeats included, and it must end with Close.
    EXPECT_EQ(progress.Calls, expected);
}

// Whether the build fails early or late, no progress dialog may be left open.
TEST_F(BuildMovieTest, ErrorsEscapeAndCloseTheProgress) {
    AddSlides(1, 1, 1);
    // A font too large for a movie: the object layer throws mid-build.
    State.Slides[0]->TitleText = "Big";
    State.Slides[0]->TitleFont.Size = 5000;
    TRecordingProgress progress;
    // The throw happens after progress has started, so the build must close it on the way out.
    EXPECT_THROW(BuildMovie(State, progress), swf::ESWFError);
    ASSERT_FALSE(progress.Calls.empty());
    EXPECT_EQ(progress.Calls.back(), "Close");

    // What a movie cannot count or measure is refused before anything is made.
    State.Slides[0]->TitleText.clear();
    State.Slides[0]->IntervalFrames = 70000;
    TRecordingProgress refused;
    EXPECT_THROW(BuildMovie(State, refused), swf::ESWFError);
    // These limits are checked before progress starts, so a refused build makes no progress calls
    // at all.
    EXPECT_TRUE(refused.Calls.empty());
    State.Slides[0]->IntervalFrames = 1;
    State.SlideShow.MovieWidth = 200'000'000;
    // The same recorder is reused; only the throw is checked for the too-wide stage.
    EXPECT_THROW(BuildMovie(State, refused), swf::ESWFError);
}

// --- stage layers ----------------------------------------------------------------------------

TEST_F(BuildMovieTest, BackgroundAndBorderLayers) {
    // The model keeps colours as 0x00BBGGRR, so 0x336699 is red 0x99, green 0x66, blue 0x33.
    // Packed as RGBA with full alpha, that is 0x99 | 0x66 << 8 | 0x33 << 16 | 0xFF << 24 =
    // 0xFF336699.
    constexpr model::TColor Back = 0x336699;   // 0x00BBGGRR
    constexpr model::TColor Border = 0x0000FF; // red
    constexpr uint32_t BackRGBA = 0xFF336699;  // R | G << 8 | B << 16 | A << 24
    constexpr uint32_t OpaqueBorder = 0xFF0000FF;
    // The border colour with alpha 0: a style that draws no border still writes the layer, but
    // invisibly.
    constexpr uint32_t ClearBorder = 0x000000FF;
    // The fields are xmin, xmax, ymin, ymax; inner stops one pixel short of the 480 × 360 stage
    // and whole covers it.
    const swf::TRectRec inner{0, 479 * Twips, 0, 359 * Twips};
    const swf::TRectRec whole{0, 480 * Twips, 0, 360 * Twips};
    // A line of one pixel widens the bounds by half its width on every side.
    constexpr int32_t HalfLine = Twips / 2;
    // A line one pixel wide adds 10 twips on every side: -10 to 9590 across and -10 to 7190 down.
    const swf::TRectRec lined{-HalfLine, 479 * Twips + HalfLine, -HalfLine, 359 * Twips + HalfLine};
    struct TCase {
        model::TBorderStyle Style;
        swf::TRectRec Bounds;
        std::vector<std::pair<uint16_t, uint32_t>> Lines;
        std::vector<uint32_t> Fills;
    };
    const std::vector<TCase> cases = {
        {model::TBorderStyle::None, inner, {{0, ClearBorder}}, {ClearBorder}},
        {model::TBorderStyle::Line, lined, {{Twips, OpaqueBorder}}, {ClearBorder}},
        // The frame picture is missing: an invisible layer, no image.
        {model::TBorderStyle::FrameImage, whole, {{0, ClearBorder}}, {ClearBorder}},
        {model::TBorderStyle(7), inner, {}, {}},
    };
    State.SlideShow.BackColor = Back;
    State.SlideShow.BorderColor = Border;
    State.SlideShow.FrameImageFile = Path("no-frame.png");
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Style));
        State.SlideShow.BorderStyle = c.Style;
        const TMovieView view = BuildView();
        const TShapeView& back = view.ShapeAt(0, BackgroundDepth);
        EXPECT_EQ(back.Bounds, inner);
        EXPECT_EQ(back.FillColors, std::vector<uint32_t>{BackRGBA});
        EXPECT_EQ(back.Lines, (std::vector<std::pair<uint16_t, uint32_t>>{{0, BackRGBA}}));
        const TShapeView& border = view.ShapeAt(0, BorderDepth);
        EXPECT_EQ(border.Bounds, c.Bounds);
        EXPECT_EQ(border.Lines, c.Lines);
        EXPECT_EQ(border.FillColors, c.Fills);
        EXPECT_TRUE(border.FillBitmaps.empty());
        EXPECT_EQ(view.ImageCount(), 8U);
        // Only the frame-picture style reads the file, so only it warns that the file is missing.
        EXPECT_EQ(Warned(Path("no-frame.png")), c.Style == model::TBorderStyle::FrameImage);
    }
}

TEST_F(BuildMovieTest, FramePictureCoversTheStage) {
    // A PNG keeps its own alpha; in a BMP only the key colour is transparent.
    QImage png(480, 360, QImage::Format_ARGB32);
    png.fill(qRgba(0, 0, 255, 255));
    {
        QPainter painter(&png);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(20, 20, 440, 320, Qt::transparent);
    }
    QImage bmp(480, 360, QImage::Format_RGB888);
    bmp.fill(qRgb(0, 0, 255));
    {
        QPainter painter(&bmp);
        painter.fillRect(20, 20, 440, 320, qRgb(255, 0, 255));
    }
    // Off from magenta by one in red, so it must stay opaque: only the exact key colour becomes
    // clear.
    bmp.setPixel(0, 0, qRgb(254, 0, 255));
    State.SlideShow.BorderStyle = model::TBorderStyle::FrameImage;
    State.SlideShow.FrameBMPTransparentColor = model::ColorMagenta;
    for (const std::string& file : {Save("frame.png", png, "PNG"), Save("frame.bmp", bmp, "BMP")}) {
        SCOPED_TRACE(file);
        State.SlideShow.FrameImageFile = file;
        const TMovieView view = BuildView();
        const TShapeView& border = view.ShapeAt(0, BorderDepth);
        ASSERT_EQ(border.FillBitmaps.size(), 1U);
        const TImageView& image = view.Images.at(border.FillBitmaps[0]);
        EXPECT_EQ(image.Code, uint16_t(TTagCode::DefineBitsLossless2));
        ASSERT_EQ(image.Width, 480);
        ASSERT_EQ(image.Height, 360);
        // Format 5 with alpha: A, R, G, B, premultiplied; a clear pixel is all zeros.
        auto pixel = [&](int x, int y) {
            // Rows are 480 pixels of 4 bytes, stored row after row.
            const size_t at = (size_t(y) * 480 + size_t(x)) * 4;
            return Bytes(image.Data.begin() + long(at), image.Data.begin() + long(at) + 4);
        };
        // The blue border is opaque, so premultiplying leaves it as A 255, R 0, G 0, B 255.
        EXPECT_EQ(pixel(5, 100), (Bytes{255, 0, 0, 255}));
        // The stage centre lies in the clear inner area, whether the PNG's alpha or the BMP's key
        // colour made it clear.
        EXPECT_EQ(pixel(240, 180), (Bytes{0, 0, 0, 0}));
        if (file.ends_with(".bmp")) {
            EXPECT_EQ(pixel(0, 0), (Bytes{255, 254, 0, 255}));
        }
        // The eight navigator images plus the frame picture.
        EXPECT_EQ(view.ImageCount(), 9U);
    }
}

// The 100 × 100 tile is repeated into one 480 × 360 bitmap, not drawn as a tiled fill.
TEST_F(BuildMovieTest, TiledBackgroundIsOneStageBitmap) {
    State.SlideShow.BackStyle = model::TBackStyle::ImageTiled;
    State.SlideShow.BackImageFile = Save("tile.png", Gradient(100, 100), "PNG");
    const TMovieView view = BuildView();
    const TShapeView& back = view.ShapeAt(0, BackgroundDepth);
    ASSERT_EQ(back.FillBitmaps.size(), 1U);
    // The background colour fill stays alongside the bitmap fill.
    EXPECT_EQ(back.FillColors.size(), 1U);
    const TImageView& image = view.Images.at(back.FillBitmaps[0]);
    ASSERT_EQ(image.Width, 480);
    ASSERT_EQ(image.Height, 360);
    EXPECT_EQ(image.Format, uint8_t(swf::TBitmapFormat::RGB32));
    // 5 columns (0 to 4) and 4 rows (0 to 3) from the top-left corner; the
    // last column and row are cut off at the edge.
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{
             {0, 0}, {99, 99}, {100, 0}, {250, 170}, {410, 310}, {479, 359}}) {
        const size_t at = (size_t(y) * 480 + size_t(x)) * 4;
        // Byte 1 is red and byte 2 green. At (250, 170) the tile position is (50, 70), giving red
        // 100 and green 140; at (479, 359) it is (79, 59), giving 158 and 118.
        EXPECT_EQ(image.Data[at + 1], (2 * (x % 100)) & 0xFF) << x << "," << y;
        EXPECT_EQ(image.Data[at + 2], (2 * (y % 100)) & 0xFF) << x << "," << y;
    }
}

TEST_F(BuildMovieTest, StretchedBackgroundFillsTheStage) {
    // A stretched JPEG background is written as its JPEG, at its own size, not scaled to the
    // stage.
    State.SlideShow.BackStyle = model::TBackStyle::ImageStretched;
    State.SlideShow.BackImageFile = Save("back.jpg", Gradient(64, 48), "JPEG");
    TMovieView view = BuildView();
    const TShapeView& back = view.ShapeAt(0, BackgroundDepth);
    ASSERT_EQ(back.FillBitmaps.size(), 1U);
    const TImageView& image = view.Images.at(back.FillBitmaps[0]);
    EXPECT_EQ(image.Code, uint16_t(TTagCode::DefineBitsJPEG2));
    EXPECT_EQ(image.Width, 64);

    // A missing picture leaves the colour.
    State.SlideShow.BackImageFile = Path("gone.jpg");
    view = BuildView();
    // Without the picture, the background has no bitmap fill and the build warns about the file.
    EXPECT_TRUE(view.ShapeAt(0, BackgroundDepth).FillBitmaps.empty());
    EXPECT_TRUE(Warned(Path("gone.jpg")));
}

TEST_F(BuildMovieTest, NavigatorItemImagesByStyle) {
    AddSlides(2, 1, 1);
    // Runs every navigator style from 0 up to All.
    for (int32_t style = 0; style <= int32_t(model::TNavigatorStyle::All); ++style) {
        SCOPED_TRACE(style);
        State.SlideShow.NavigatorStyle = model::TNavigatorStyle(style);
        const TMovieView view = BuildView();
        const bool items = style >= int32_t(model::TNavigatorStyle::ThumbnailsOnly);
        // Eight button images, a picture per slide and, with items, an item
        // image per slide.
        EXPECT_EQ(view.ImageCount(), 8U + 2U + (items ? 2U : 0U));
    }
}

// --- slide composition -----------------------------------------------------------------------

TEST_F(BuildMovieTest, SlideSoundOnlyWhenOnAndPresent) {
    Write("tone.wav", MakeWav());
    // 100 bytes that do not form a WAV file, so they cannot be read as a sound.
    Write("noise.wav", Bytes(100, 0x5A));
    struct TCase {
        bool Sound;
        std::string File;
        bool Started;
        std::string Warned;
    };
    const std::vector<TCase> cases = {
        {true, "\\tone.wav", true, ""}, // relative to the project file
        {false, "\\tone.wav", false, ""},        {true, "", false, ""},
        {true, "\\gone.wav", false, "gone.wav"}, {true, "\\noise.wav", false, "noise.wav"},
    };
    // One slide; each case changes only its sound switch and file.
    AddSlides(1, 2, 2);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File + (c.Sound ? " on" : " off"));
        State.Slides[0]->Sound = c.Sound;
        State.Slides[0]->SoundFile = c.File;
        const TMovieView view = BuildView();
        EXPECT_EQ(view.Frames[0].Has("Sound"), c.Started);
        EXPECT_EQ(view.Count({TTagCode::DefineSound}), c.Started ? 1U : 0U);
        // A switched-off sound or an empty file name is skipped silently; a missing or unreadable
        // file gives exactly one warning.
        EXPECT_EQ(Warnings.size(), c.Warned.empty() ? 0U : 1U);
        if (!c.Warned.empty()) {
            EXPECT_TRUE(Warned(Path(c.Warned)));
        }
    }
}

TEST_F(BuildMovieTest, TitleAndFootTextsAtDepthsFourAndThree) {
    AddSlides(1, 2, 2);
    State.Slides[0]->TitleText = "Tahoe";
    State.Slides[0]->FootText = "Lake";
    TMovieView view = BuildView();
    // Title at depth 4, foot at depth 3.
    for (const uint16_t depth : {TitleTextDepth, FootTextDepth}) {
        const uint16_t text = view.PlacedAt(0, depth);
        ASSERT_NE(text, 0) << depth;
        EXPECT_TRUE(view.Defined.at(text) == uint16_t(TTagCode::DefineText) ||
                    view.Defined.at(text) == uint16_t(TTagCode::DefineText2));
    }
    // Each of the two texts comes with its own font definition.
    EXPECT_EQ(view.Count({TTagCode::DefineFont2}), 2U);
    const auto& events = view.Frames[0].Events;
    const auto at = [&](const char* e) { return std::find(events.begin(), events.end(), e); };
    // Both depths are cleared before either text is placed, and within each pair depth 4 comes
    // first.
    EXPECT_TRUE(at("R4") < at("R3") && at("R3") < at("P4") && at("P4") < at("P3"));

    // An empty text is not placed, since nothing defines it; its depth is
    // still cleared.
    State.Slides[0]->TitleText.clear();
    view = BuildView();
    EXPECT_EQ(view.PlacedAt(0, TitleTextDepth), 0);
    EXPECT_NE(view.PlacedAt(0, FootTextDepth), 0);
    EXPECT_TRUE(view.Frames[0].Has("R4") && view.Frames[0].Has("R3"));
    EXPECT_EQ(view.Count({TTagCode::DefineFont2}), 1U);
    // Every placement must name a character defined somewhere in the movie.
    for (const auto& frame : view.Frames)
        for (const auto& [depth, character] : frame.Placed)
            EXPECT_TRUE(view.Defined.contains(character)) << depth;
}

// Composes one slide straight into a small movie, so the first frame holds only the slide's
// removals.
TEST_F(BuildMovieTest, NavigatorClearingStopsAtTheTopDepth) {
    AddSlides(1, 1, 1);
    // A normal count, one that would run past the top depth, and a negative one.
    for (const int32_t thumbnails : {5, 1000, -100}) {
        SCOPED_TRACE(thumbnails);
        State.SlideShow.NavThumbnails = thumbnails;
        auto movie = writtenmovie::PixelMovie();
        TNoProgress progress;
        TMovieBuild build(State, progress);
        EXPECT_TRUE(ComposeSlide(*movie, build, *State.Slides[0], 0));
        // The frame must be shown and the stream made before the movie can be saved and read back.
        movie->ShowFrame(1);
        movie->MakeStream();
        const TMovieView view = ViewOf(*movie);
        std::vector<std::string> expected;
        // Clearing runs from NavFirstDepth through thumbnails + 7 depths beyond it and never past
        // 65535; 5 thumbnails remove 13 depths. A count of -100 ends below NavFirstDepth, so only
        // R4 and R3 are expected.
        const int64_t last = std::min<int64_t>(NavFirstDepth + int64_t(thumbnails) + 7, TopDepth);
        for (int64_t depth = NavFirstDepth; depth <= last; ++depth)
            expected.push_back("R" + std::to_string(depth));
        expected.insert(expected.end(), {"R4", "R3"});
        EXPECT_EQ(view.Frames.at(0).Events, expected);
    }
}

// --- skipped files -----------------------------------------------------------------------

TEST_F(BuildMovieTest, SkippedFilesAreReported) {
    // Each slide is 2 + 2 frames, with a tail of 2 + 1.
    AddSlides(3, 2, 2);
    State.Slides[0]->ImageFile = Path("missing.png");
    State.Slides[1]->ImageFile = Write("damaged.png", Bytes(64, 0x42));
    State.SlideShow.BackSound = true;
    State.SlideShow.BackSoundFile = Path("music.mp3");
    State.SlideShow.BackStyle = model::TBackStyle::ImageTiled;
    // Ten zero bytes, which no picture reader can decode.
    State.SlideShow.BackImageFile = Write("back.gif", Bytes(10, 0x00));
    State.SlideShow.NavigatorStyle = model::TNavigatorStyle::ThumbnailsOnly;
    const TMovieView view = BuildView();
    for (const char* file : {"missing.png", "damaged.png", "music.mp3", "back.gif"})
        EXPECT_TRUE(Warned(Path(file))) << file;
    // The damaged picture is reported once, not again for its thumbnail.
    EXPECT_EQ(Warnings.size(), 4U);
    // The unreadable background music adds no stream sound head.
    EXPECT_EQ(view.SoundHeads, 0U);
    EXPECT_TRUE(view.ShapeAt(0, BackgroundDepth).FillBitmaps.empty());

    // Slides whose pictures failed keep their frames and show no picture; their
    // characters are written empty.
    ASSERT_EQ(view.Frames.size(), 3U * 4 + 3);
    for (const size_t first : {0U, 4U}) {
        // Slides 0 and 1 start at frames 0 and 4; their pictures failed, so their shapes have no
        // bitmap.
        EXPECT_TRUE(view.ShapeAt(first, 2).FillBitmaps.empty()) << first;
    }
    // Slide 2 at frame 8 still gets its picture.
    EXPECT_EQ(view.ShapeAt(8, 2).FillBitmaps.size(), 1U);
    const size_t empty = size_t(std::count_if(view.Images.begin(), view.Images.end(),
                                              [](const auto& i) { return i.second.Width == 0; }));
    // Exactly two image characters are written with width 0.
    EXPECT_EQ(empty, 2U);
}

// --- pictures --------------------------------------------------------------------------------

TEST_F(BuildMovieTest, FitPicturesReducesLargePictures) {
    QImage big(4000, 3000, QImage::Format_RGB32);
    big.fill(qRgb(90, 120, 200));
    const std::string jpeg = Save("big.jpg", big, "JPEG");
    const std::string png = Save("big.png", big, "PNG");
    const std::string small = Save("small.jpg", Gradient(100, 80), "JPEG");
    // Each slide is 1 + 1 frames, so the slides start at frames 0, 2 and 4.
    AddSlides(3, 1, 1);
    State.Slides[0]->ImageFile = jpeg;
    State.Slides[1]->ImageFile = png;
    State.Slides[1]->ImageStyle = model::TImageStyle::FitSize;
    State.Slides[2]->ImageFile = small;

    TBuildOptions options;
    options.FitPictures = true;
    const TMovieView view = BuildView(options);
    // The stage less its margins is 478 × 358; 4000 × 3000 fits as 477 × 358.
    const TImageView& first = view.Images.at(view.ShapeAt(0, 2).FillBitmaps.at(0));
    // A reduced JPEG stays a JPEG character; the PNG becomes lossless with alpha.
    EXPECT_EQ(first.Code, uint16_t(TTagCode::DefineBitsJPEG2));
    EXPECT_EQ(SizeOf(first), (TPictureSize{477, 358}));
    const TImageView& second = view.Images.at(view.ShapeAt(2, 2).FillBitmaps.at(0));
    EXPECT_EQ(second.Code, uint16_t(TTagCode::DefineBitsLossless2));
    EXPECT_EQ(SizeOf(second), (TPictureSize{477, 358}));
    // A picture that fits goes in as its file.
    const TImageView& third = view.Images.at(view.ShapeAt(4, 2).FillBitmaps.at(0));
    QFile file(QString::fromStdString(small));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The unreduced JPEG keeps the file's own bytes.
    EXPECT_EQ(third.Data, Bytes(bytes.begin(), bytes.end()));

    // A plain build keeps every picture as it is.
    State.Slides.resize(1);
    const TMovieView plain = BuildView();
    const TImageView& kept = plain.Images.at(plain.ShapeAt(0, 2).FillBitmaps.at(0));
    EXPECT_EQ(SizeOf(kept), (TPictureSize{4000, 3000}));
}

TEST_F(BuildMovieTest, ReducedPictureSizeFollowsTheSlideStyle) {
    struct TCase {
        model::TImageStyle Style;
        TPictureSize Picture;
        std::optional<TPictureSize> Reduced;
    };
    // Reduced sizes are cut down to whole pixels: EnlargeFit 1000 × 100 into 478 wide gives 47.8,
    // so 47; Stretch 300 × 2000 into 358 high gives 53.7, so 53. A picture that already fits, or
    // an unknown style, gives nullopt.
    const std::vector<TCase> cases = {
        {model::TImageStyle::FitSize, {4000, 3000}, TPictureSize{477, 358}},
        {model::TImageStyle::EnlargeFit, {1000, 100}, TPictureSize{478, 47}},
        {model::TImageStyle::Stretch, {300, 2000}, TPictureSize{53, 358}},
        {model::TImageStyle::FitSize, {478, 358}, std::nullopt},
        {model::TImageStyle::EnlargeFit, {100, 50}, std::nullopt},
        {model::TImageStyle(9), {4000, 3000}, std::nullopt}, // shown at its own size
        {model::TImageStyle::FitSize, {100000, 2}, TPictureSize{478, 1}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.Style)) + ": " + std::to_string(c.Picture.Width));
        EXPECT_EQ(ReducedPictureSize(FitAreaOf(State.SlideShow, c.Style), c.Picture), c.Reduced);
    }
}

// Each format is prepared as the character it goes in as, at its upright
// size; an undecodable file gives a warning and nothing to hand over.
TEST_F(BuildMovieTest, PreparedPicturesTakeTheKindOfTheirFormat) {
    QImage alpha(30, 20, QImage::Format_ARGB32);
    alpha.fill(qRgba(200, 10, 10, 120));
    // Saving an indexed image as BMP gives a palette BMP.
    QImage indexed = Gradient(30, 20).convertToFormat(QImage::Format_Indexed8);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // Written to memory, so WithOrientation can put its EXIF segment in front.
    Gradient(30, 20).save(&buffer, "JPEG");
    using TKind = TPreparedImage::TKind;
    struct TCase {
        std::string File;
        TKind Kind;
        TPictureSize Size;
    };
    // Baseline JPEGs go in as their files; progressive and rotated ones need new JPEG data. An
    // orientation of 6 swaps the size to 20 × 30. A 24-bit or palette BMP goes in as its file; the
    // 32-bit BMP with alpha and the PNG with alpha become ARGB pixels.
    const std::vector<TCase> cases = {
        {Save("a.png", alpha, "PNG"), TKind::LosslessARGB, {30, 20}},
        {Save("b.jpg", Gradient(30, 20), "JPEG"), TKind::JPEGFile, {30, 20}},
        {Save("c.jpg", Gradient(30, 20), "JPEG", 80, true), TKind::JPEGData, {30, 20}},
        {Write("d.jpg", WithOrientation(buffer.data(), 6)), TKind::JPEGData, {20, 30}},
        {Save("e.bmp", Gradient(30, 20).convertToFormat(QImage::Format_RGB888), "BMP"),
         TKind::BitmapFile,
         {30, 20}},
        {Write("f.bmp", MakeBmp32(30, 20, 0x78C80A0A)), TKind::LosslessARGB, {30, 20}},
        {Save("g.bmp", indexed, "BMP"), TKind::BitmapFile, {30, 20}},
        {Write("i.png", Bytes(40, 0x33)), TKind::None, {0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.File);
        const TPreparedImage picture = PrepareFlashImage(c.File, "");
        EXPECT_EQ(picture.Kind, c.Kind);
        EXPECT_EQ((TPictureSize{picture.Width, picture.Height}), c.Size);
        const bool handedOver = c.Kind != TKind::None;
        // Only a picture that cannot be decoded carries a warning, and only one.
        EXPECT_EQ(picture.Warnings.size(), handedOver ? 0U : 1U);
        auto movie = writtenmovie::PixelMovie();
        flash::TFlashImage& image = movie->AddImage();
        std::vector<TBuildWarning> warnings;
        // Applying reports success exactly when there was something to hand over, and it adds no
        // warnings of its own.
        EXPECT_EQ(ApplyPreparedImage(image, picture, warnings), handedOver);
        EXPECT_TRUE(warnings.empty());
        if (handedOver) {
            EXPECT_EQ((TPictureSize{int32_t(image.Width()), int32_t(image.Height())}), c.Size);
        }
    }
}

TEST_F(BuildMovieTest, ParallelBuildIsByteIdentical) {
    QImage alpha(300, 200, QImage::Format_ARGB32);
    alpha.fill(qRgba(20, 90, 250, 160));
    const std::vector<std::string> pictures = {
        Save("p1.png", alpha, "PNG"),
        Save("p2.jpg", Gradient(640, 400), "JPEG"),
        Save("p3.jpg", Gradient(500, 600), "JPEG", 85, true),
        Save("p4.bmp", Gradient(520, 300).convertToFormat(QImage::Format_RGB888), "BMP"),
        Save("p5.bmp", alpha, "BMP"),
        Save("p6.bmp", Gradient(200, 100).convertToFormat(QImage::Format_Indexed8), "BMP"),
        Path("p7-missing.png"),
    };
    for (const std::string& picture : pictures) {
        model::TSlideImage& slide = State.NewSlide();
        slide.ImageFile = picture;
        slide.TransitionFrames = 3;
        slide.IntervalFrames = 2;
        slide.TitleText = "Slide";
        slide.ImageStyle = model::TImageStyle::FitSize;
    }
    State.Slides[1]->Sound = true;
    State.Slides[1]->SoundFile = Write("tone.wav", MakeWav());
    State.SlideShow.NavigatorStyle = model::TNavigatorStyle::All;
    State.SlideShow.BackStyle = model::TBackStyle::ImageTiled;
    State.SlideShow.BackImageFile = Save("tile.png", Gradient(50, 40), "PNG");
    State.SlideShow.BorderStyle = model::TBorderStyle::FrameImage;
    State.SlideShow.FrameImageFile = Save("frame.png", alpha.scaled(480, 360), "PNG");

    for (const bool fit : {false, true}) {
        SCOPED_TRACE(fit);
        TBuildOptions sequential;
        sequential.FitPictures = fit;
        sequential.Threads = 1;
        TBuildOptions parallel = sequential;
        // The same options apart from the thread count; both builds must save to identical bytes.
        parallel.Threads = 0;
        TBuildResult one = Build(sequential);
        TBuildResult many = Build(parallel);
        ASSERT_TRUE(one.Movie && many.Movie);
        EXPECT_EQ(SavedBytes(*one.Movie), SavedBytes(*many.Movie));
        ASSERT_EQ(one.Warnings.size(), 1U);
        EXPECT_EQ(many.Warnings.size(), 1U);
        // The eight navigator images, a picture and an item image for each of the 7 slides, plus
        // the tiled background and the frame picture.
        EXPECT_EQ(ViewOf(*one.Movie).ImageCount(), 8U + 2U * pictures.size() + 2U);
    }
}

TEST_F(BuildMovieTest, PreparationsRunOnceEachInListOrder) {
    // A single worker and several workers must give the same results.
    for (const unsigned threads : {1U, 4U}) {
        SCOPED_TRACE(threads);
        std::vector<TPreparationRunner::TTask> tasks;
        for (int i = 0; i < 20; ++i)
            tasks.push_back([i] {
                TPreparedImage image;
                image.Width = uint16_t(i);
                // Task 7 throws so the test can check that its failure stays with its own result.
                if (i == 7)
                    throw std::runtime_error("task 7");
                return image;
            });
        TPreparationRunner runner(std::move(tasks), threads);
        for (size_t i = 0; i < 20; ++i) {
            if (i == 7) {
                // Take rethrows the task's exception only for that index; the other tasks still
                // give their results.
                EXPECT_THROW(runner.Take(i), std::runtime_error);
                continue;
            }
            // Each result comes back at the index of its task, whatever order the workers finished
            // in.
            EXPECT_EQ(runner.Take(i).Width, i);
        }
    }
    // A runner dropped before its preparations are taken stops without them.
    std::vector<TPreparationRunner::TTask> tasks(50, [] { return TPreparedImage{}; });
    // Destroying the runner with all 50 preparations untaken must return without blocking.
    TPreparationRunner dropped(std::move(tasks), 4);
}

} // namespace
} // namespace generator
