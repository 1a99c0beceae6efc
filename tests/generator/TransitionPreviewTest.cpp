/*
 * Checks TTransitionPreview and TransitionBitmap through the movie player and rendered pixels. The
 * fixture builds a 200 x 100 stage with no margins, a red slide with 4 transition and 3 hold
 * frames, and a blue previous slide, saving both pictures into a temporary folder. The tests check
 * the frame count and the absence of actions and buttons, what is rendered over the previous slide
 * or an empty stage, how bitmaps stretch and fall back to white with or without a warning, and the
 * limit on frame count.
 */
#include "generator/TransitionPreview.h"

#include "GuiApplication.h"
#include "player/FlashPlayer.h"
#include "player/PlayerMovie.h"
#include "swf/SWFError.h"
#include "swf/SWFFile.h"
#include "swf/SWFObject.h"
#include "swf/Streams.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace generator {
namespace {

// With effect id 2 the incoming picture starts one stage width to the left and moves right.
constexpr int32_t SlideFromLeft = 2;
// Half the 200 x 100 stage in each direction.
const QSize BitmapSize(100, 50);

// The movie as the player takes it.
std::shared_ptr<const player::TPlayerMovie> Played(flash::TFlashMovie& movie) {
    // The built movie is saved and reloaded through the player's own loader, so rendering sees
    // only what the bytes hold.
    swf::TMemoryStream out;
    movie.SaveToStream(out);
    return player::LoadMovie(out.Data);
}

class TransitionPreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureGuiApplication();
        ASSERT_TRUE(Dir.isValid());
        Show.MovieWidth = 200;
        Show.MovieHeight = 100;
        // With no margins the slide at rest covers the whole stage, which the pixel checks at x
        // 190 rely on.
        Show.LeftMargin = Show.TopMargin = Show.RightMargin = Show.BottomMargin = 0;
        Slide.ImageFile = Write("red.png", Qt::red).toStdString();
        Slide.TransitionFrames = 4;
        Slide.IntervalFrames = 3;
        Previous.ImageFile = Write("blue.png", Qt::blue).toStdString();
    }

    QString Write(const char* name, QColor color) {
        // A solid 16 x 8 picture; a failed save is reported but the path is still returned.
        QImage image(16, 8, QImage::Format_RGB32);
        image.fill(color);
        const QString path = Dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }

    QTemporaryDir Dir;
    model::TSlideShow Show;
    model::TSlideImage Slide;
    model::TSlideImage Previous;
};

TEST_F(TransitionPreviewTest, HoldsTheTransitionAndTheHoldWithoutActions) {
    const TTransitionPreview preview(Show, Slide, &Previous, {}, BitmapSize);
    auto movie = preview.Build(SlideFromLeft);
    swf::TMemoryStream out;
    movie->SaveToStream(out);
    const swf::TSWFFile file = swf::ReadSWFFile(out.Data);
    // 4 transition frames plus 3 hold frames give 7 frames in both the file and the player.
    EXPECT_EQ(file.FrameCount, Slide.TransitionFrames + Slide.IntervalFrames);
    for (const auto& tag : file.Tags) {
        // A DoAction could stop the preview's loop, and a button could let a click open a link.
        EXPECT_NE(swf::TTagCode(tag.Code), swf::TTagCode::DoAction) << "nothing stops the loop";
        EXPECT_NE(swf::TTagCode(tag.Code), swf::TTagCode::DefineButton2);
    }
    EXPECT_EQ(player::LoadMovie(out.Data)->FrameCount(),
              Slide.TransitionFrames + Slide.IntervalFrames);
}

TEST_F(TransitionPreviewTest, TheIncomingPictureSlidesOverThePreviousOrAnEmptyStage) {
    // "Slide from left" in frame 0 covers the stage's left quarter only, so
    // the rest shows the previous slide, or nothing for the first slide.
    const struct {
        bool First;
        QRgb Uncovered;
    } cases[] = {{false, qRgb(0, 0, 255)}, {true, qRgb(255, 255, 255)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.First ? "first slide" : "second slide");
        const TTransitionPreview preview(Show, Slide, c.First ? nullptr : &Previous, {},
                                         BitmapSize);
        EXPECT_EQ(preview.PreviousBitmap() == nullptr, c.First);
        auto movie = preview.Build(SlideFromLeft);
        player::TFlashPlayer player;
        player.LoadMovie(Played(*movie));
        for (int frame = 0; frame < Slide.TransitionFrames; ++frame) {
            player.GotoFrame(frame);
            // Depth 1 holds the previous slide in every transition frame, and stays empty for the
            // first slide.
            EXPECT_EQ(player.DisplayList().Find(1) == nullptr, c.First) << "frame " << frame;
        }
        player.GotoFrame(0);
        const QImage first = player.Render();
        // Frame 0 of 4 sits at -200 + 50 = -150, so the red picture covers x 0 to 49; x 20 is red
        // and x 190 shows what lies beneath.
        EXPECT_EQ(first.pixel(20, 50), qRgb(255, 0, 0));
        EXPECT_EQ(first.pixel(190, 50), c.Uncovered);
        // At rest the slide covers the stage.
        player.GotoFrame(Slide.TransitionFrames);
        // Frame 4 is the first hold frame, with the slide at rest over the whole stage.
        EXPECT_EQ(player.Render().pixel(190, 50), qRgb(255, 0, 0));
    }
}

TEST_F(TransitionPreviewTest, BitmapsStretchThePictureOverWhite) {
    QImage halves(20, 10, QImage::Format_RGB32);
    halves.fill(Qt::red);
    QPainter(&halves).fillRect(10, 0, 10, 10, Qt::blue);
    const QString path = Dir.filePath("halves.png");
    ASSERT_TRUE(halves.save(path));
    model::TSlideImage slide;
    // A stored relative path resolves against the project's folder.
    slide.ImageFile = "\\halves.png";
    const std::string project = Dir.filePath("show.pvs").toStdString();
    // The stored path with a leading backslash resolves against the folder of the project file,
    // not the working directory.
    const QImage bitmap = TransitionBitmap(slide, project, BitmapSize);
    ASSERT_EQ(bitmap.size(), BitmapSize);
    // The 20 x 10 halves stretched to 100 x 50 keep red up to x 49 and blue from x 50 on.
    EXPECT_EQ(bitmap.pixel(5, 25), qRgb(255, 0, 0));
    EXPECT_EQ(bitmap.pixel(95, 25), qRgb(0, 0, 255));

    std::vector<TBuildWarning> warnings;
    slide.ImageFile = Dir.filePath("missing.png").toStdString();
    // A missing file leaves the bitmap white without a warning; a damaged file also leaves it
    // white but adds one warning.
    EXPECT_EQ(TransitionBitmap(slide, {}, BitmapSize, &warnings).pixel(50, 25),
              qRgb(255, 255, 255));
    EXPECT_TRUE(warnings.empty()) << "a missing picture only stays white";
    QFile damaged(Dir.filePath("damaged.png"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a picture");
    damaged.close();
    slide.ImageFile = damaged.fileName().toStdString();
    EXPECT_EQ(TransitionBitmap(slide, {}, BitmapSize, &warnings).pixel(50, 25),
              qRgb(255, 255, 255));
    EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(TransitionPreviewTest, RefusesMoreFramesThanAMovieHolds) {
    // 65535 hold frames plus 4 transition frames exceed what one movie can count, so Build throws.
    Slide.IntervalFrames = 65535;
    const TTransitionPreview preview(Show, Slide, nullptr, {}, BitmapSize);
    EXPECT_THROW(preview.Build(SlideFromLeft), swf::ESWFError);
}

} // namespace
} // namespace generator
