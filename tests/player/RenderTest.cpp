// What the renderer draws: pixels of frames of movies written through the
// object layer.
#include "player/Render.h"

#include "PlayerFixtures.h"
#include "PlayerWidgetMovies.h"
#include "TextCoverage.h"
#include "flash/FlashButton.h"
#include "flash/FlashFont.h"
#include "flash/FontService.h"
#include "player/DisplayList.h"
#include "player/MovieData.h"
#include "swf/SWFButtons.h"
#include "swf/SWFDisplayList.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>

namespace {

using namespace playerfixtures;
using player::RenderFrame;

const QColor Blue(0, 0, 255), Red(255, 0, 0), Green(0, 255, 0), White(255, 255, 255),
    Black(0, 0, 0), Yellow(255, 255, 0), Cyan(0, 255, 255), Magenta(255, 0, 255);

TEST(Render, SolidFillLineAndBackgroundColour) {
    auto movie = NewMovie(100, 80);
    auto background = std::make_unique<swf::TSWFSetBackgroundColor>();
    background->Color.SetRGB(Rgba(0, 0, 255));
    movie->AddTag(std::move(background));
    auto& rect = SolidRect(*movie, 20, 20, 60, 60, Rgba(255, 0, 0));
    rect.SetLineStyle(4, Rgba(0, 0, 0));
    movie->PlaceObject(rect, 1);
    movie->ShowFrame();
    auto m = Load(*movie);
    ASSERT_EQ(m->StageSize(), QSize(100, 80));
    EXPECT_EQ(m->BackgroundColor(), Blue);

    QImage image = RenderFrame(*m, 0);
    ASSERT_EQ(image.size(), QSize(100, 80));
    EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_TRUE(HasColor(image, 40, 40, Red));
    EXPECT_TRUE(HasColor(image, 5, 5, Blue));
    EXPECT_TRUE(HasColor(image, 70, 40, Blue));
    EXPECT_TRUE(HasColor(image, 20, 40, Black)); // the line is centred on the edge
    EXPECT_TRUE(HasColor(image, 40, 60, Black));
}

// Two regions sharing a curved middle edge, which carries the left fill as
// FillStyle1 and the right one as FillStyle0, and a square with a square hole
// in the same fill: the edges of each fill must link into closed contours
// (closing a fill's outline with a straight line would cut the bulge).
TEST(Render, EdgesWithTwoFillSidesAndHoles) {
    auto movie = NewMovie(200, 100);
    auto shape = std::make_unique<swf::TSWFDefineShape3>(false);
    constexpr uint16_t ShapeId = 100;
    shape->ShapeId = ShapeId;
    shape->ShapeBounds.SetRec({0, 200 * Twips, 0, 100 * Twips});
    shape->FillStyles().push_back(std::make_unique<swf::TSWFColorFill>(Rgba(255, 0, 0)));
    shape->FillStyles().push_back(std::make_unique<swf::TSWFColorFill>(Rgba(0, 255, 0)));
    auto& records = shape->Records();
    auto style = [&](int x, int y, uint16_t fill0, uint16_t fill1) {
        auto r = std::make_unique<swf::TSWFStyleChangeRecord>();
        r->SetMoveTo(x * Twips, y * Twips);
        r->SetFillStyle0(fill0);
        r->SetFillStyle1(fill1);
        records.push_back(std::move(r));
    };
    auto line = [&](int dx, int dy) {
        records.push_back(std::make_unique<swf::TSWFStraightEdgeRecord>(dx * Twips, dy * Twips));
    };
    style(50, 0, 2, 1); // middle edge, downwards, bulging right to x 65
    records.push_back(std::make_unique<swf::TSWFCurvedEdgeRecord>(30 * Twips, 50 * Twips,
                                                                  -30 * Twips, 50 * Twips));
    style(50, 100, 0, 1); // left square's outline, from the middle edge's end
    line(-50, 0);
    line(0, -100);
    line(50, 0);
    style(50, 0, 0, 2); // right square's outline
    line(50, 0);
    line(0, 100);
    line(-50, 0);
    // A ring: outer square and inner square both with fill 1 on the same side.
    style(120, 10, 0, 1);
    line(70, 0);
    line(0, 80);
    line(-70, 0);
    line(0, -80);
    style(140, 30, 1, 0);
    line(30, 0);
    line(0, 40);
    line(-30, 0);
    line(0, -40);
    records.push_back(std::make_unique<swf::TSWFEndShapeRecord>());
    movie->AddTag(std::move(shape));
    auto place = std::make_unique<swf::TSWFPlaceObject2>();
    place->SetCharacterId(ShapeId);
    place->SetDepth(1);
    movie->AddTag(std::move(place));
    movie->ShowFrame();

    QImage image = RenderFrame(*Load(*movie), 0);
    EXPECT_TRUE(HasColor(image, 10, 50, Red));
    EXPECT_TRUE(HasColor(image, 60, 50, Red));
    EXPECT_TRUE(HasColor(image, 57, 5, Green));
    EXPECT_TRUE(HasColor(image, 70, 50, Green));
    EXPECT_TRUE(HasColor(image, 95, 50, Green));
    EXPECT_TRUE(HasColor(image, 130, 50, Red));   // the ring
    EXPECT_TRUE(HasColor(image, 155, 50, White)); // its hole
    EXPECT_TRUE(HasColor(image, 195, 50, White));
}

// Each lossless layout, through a clipped fill fitted to the shape.
TEST(Render, LosslessBitmapFormats) {
    struct TCase {
        swf::TSourcePixels Layout;
        QColor Left, Right;
    } cases[] = {
        {swf::TSourcePixels::Index8, Yellow, Cyan},
        {swf::TSourcePixels::RGB555, Magenta, Blue},
        {swf::TSourcePixels::BGR24, Green, Red},
        {swf::TSourcePixels::BGRA32, Red, QColor(0, 0, 255, 128)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Layout));
        auto movie = NewMovie(100, 100);
        auto& image = AddBitmap(*movie, 20, 10, c.Layout, c.Left, c.Right);
        auto& shape = movie->AddRectangle(10, 10, 90, 50);
        shape.SetBitmapFill(image, flash::TBitmapFillMode::Fit);
        movie->PlaceObject(shape, 1);
        movie->ShowFrame();
        QImage frame = RenderFrame(*Load(*movie), 0);
        EXPECT_TRUE(HasColor(frame, 20, 30, c.Left));
        // Blue at alpha 128, stored premultiplied, over the white stage.
        QColor right = c.Right.alpha() == 255 ? c.Right : QColor(127, 127, 255);
        EXPECT_TRUE(HasColor(frame, 80, 30, right));
        EXPECT_TRUE(HasColor(frame, 50, 70, White));
    }
}

// A rectangle of stage pixels (the movie's only shape) filled with a bitmap
// through a fill of the given type whose matrix puts the bitmap's top left at origin, each bitmap
// pixel scale stage pixels wide and high.
void PlaceBitmapFilledRect(flash::TFlashMovie& movie, uint16_t bitmapId, QRect rect, QPoint origin,
                           int scale, swf::TFillStyleType type) {
    constexpr uint16_t ShapeId = 100;
    auto shape = std::make_unique<swf::TSWFDefineShape3>(false);
    shape->ShapeId = ShapeId;
    shape->ShapeBounds.SetRec({rect.left() * Twips, (rect.right() + 1) * Twips, rect.top() * Twips,
                               (rect.bottom() + 1) * Twips});
    auto fill = std::make_unique<swf::TSWFImageFill>(type);
    fill->BitmapId = bitmapId;
    fill->Matrix.SetScale(scale * Twips, scale * Twips);
    fill->Matrix.SetTranslate(origin.x() * Twips, origin.y() * Twips);
    shape->FillStyles().push_back(std::move(fill));
    auto start = std::make_unique<swf::TSWFStyleChangeRecord>();
    start->SetMoveTo(rect.left() * Twips, rect.top() * Twips);
    start->SetFillStyle1(1);
    shape->Records().push_back(std::move(start));
    const int w = rect.width() * Twips, h = rect.height() * Twips;
    shape->Records().push_back(std::make_unique<swf::TSWFStraightEdgeRecord>(w, 0));
    shape->Records().push_back(std::make_unique<swf::TSWFStraightEdgeRecord>(0, h));
    shape->Records().push_back(std::make_unique<swf::TSWFStraightEdgeRecord>(-w, 0));
    shape->Records().push_back(std::make_unique<swf::TSWFStraightEdgeRecord>(0, -h));
    shape->Records().push_back(std::make_unique<swf::TSWFEndShapeRecord>());
    movie.AddTag(std::move(shape));
    auto place = std::make_unique<swf::TSWFPlaceObject2>();
    place->SetCharacterId(ShapeId);
    place->SetDepth(1);
    movie.AddTag(std::move(place));
}

// A 2 x 1 bitmap, yellow then cyan, 40 pixels to a bitmap pixel from x 10
// to 90, under a shape from 0 to 100. A clipped fill continues the edge
// pixels outward (no background, no other side showing through a smooth
// edge); movies before version 8 are drawn unsmoothed whatever the type.
TEST(Render, ClippedBitmapFillsClampAndSmoothFromVersion8) {
    constexpr int Scale = 40;
    using swf::TFillStyleType;
    const struct {
        uint8_t Version;
        TFillStyleType Type;
        bool Smooth;
    } cases[] = {
        {6, TFillStyleType::ClippedBitmap, false},
        {8, TFillStyleType::ClippedBitmap, true},
        {8, TFillStyleType::NonSmoothedClippedBitmap, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Version) + " " + std::to_string(int(c.Type)));
        auto movie = NewMovie(100, 20);
        movie->SetVersion(c.Version);
        auto& bitmap = AddBitmap(*movie, 2, 1, swf::TSourcePixels::BGR24, Yellow, Cyan);
        PlaceBitmapFilledRect(*movie, bitmap.CharacterId(), QRect(0, 0, 100, 20), QPoint(10, 0),
                              Scale, c.Type);
        movie->ShowFrame();
        QImage image = RenderFrame(*Load(*movie), 0);
        for (int x : {1, 5, 12})
            EXPECT_TRUE(HasColor(image, x, 10, Yellow)) << x;
        for (int x : {72, 88, 95, 98})
            EXPECT_TRUE(HasColor(image, x, 10, Cyan)) << x;
        // Pixel 45 lies 0.39 of the way from the yellow pixel's centre to the
        // cyan one's.
        const QColor between = image.pixelColor(45, 10);
        if (c.Smooth) {
            EXPECT_NEAR(between.red(), 156, 2 * Tol) << Describe(between);
            EXPECT_NEAR(between.blue(), 99, 2 * Tol) << Describe(between);
        } else {
            EXPECT_TRUE(HasColor(image, 45, 10, Yellow));
        }
    }
}

TEST(Render, JPEGAndRepeatingBitmapFills) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(QColor(0, 200, 0));
    const QString jpeg = dir.filePath("green.jpg");
    ASSERT_TRUE(picture.save(jpeg, "JPEG", 95));

    auto movie = NewMovie(200, 100);
    auto& green = movie->AddImage(jpeg.toStdString());
    auto& fitted = movie->AddRectangle(10, 10, 90, 90);
    fitted.SetBitmapFill(green, flash::TBitmapFillMode::Fit);
    movie->PlaceObject(fitted, 1);
    // A 10 x 10 tile, yellow then cyan, repeated over 80 pixels.
    auto& tile = AddBitmap(*movie, 10, 10, swf::TSourcePixels::BGR24, Yellow, Cyan);
    auto& tiled = movie->AddRectangle(100, 10, 180, 20);
    tiled.SetBitmapFill(tile, flash::TBitmapFillMode::Tiled);
    movie->PlaceObject(tiled, 2);
    movie->ShowFrame();

    QImage image = RenderFrame(*Load(*movie), 0);
    EXPECT_TRUE(HasColor(image, 50, 50, QColor(0, 200, 0), 8));
    EXPECT_TRUE(HasColor(image, 95, 50, White));
    for (int x : {102, 112, 142, 172})
        EXPECT_TRUE(HasColor(image, x, 15, Yellow)) << x;
    for (int x : {108, 118, 148, 178})
        EXPECT_TRUE(HasColor(image, x, 15, Cyan)) << x;
    EXPECT_TRUE(HasColor(image, 150, 30, White));
}

TEST(Render, ColourTransformsOnSolidsAndBitmaps) {
    constexpr int One = 256, Half = 128; // 8.8 multiply terms
    auto halfAlpha = [](swf::TSWFColorTransform& cx) {
        cx.SetMultR(One);
        cx.SetMultG(One);
        cx.SetMultB(One);
        cx.SetMultA(Half);
    };
    auto movie = NewMovie(160, 40);
    movie->PlaceObject(SolidRect(*movie, 0, 0, 160, 40, Rgba(0, 0, 255)), 1);
    // White made cyan by an add term; red at half alpha by a multiply term.
    movie->PlaceObject(SolidRect(*movie, 0, 0, 40, 40, Rgba(255, 255, 255)), 2)
        .ColorTransform()
        .SetAddR(-255);
    halfAlpha(
        movie->PlaceObject(SolidRect(*movie, 40, 0, 80, 40, Rgba(255, 0, 0)), 3).ColorTransform());
    // A red bitmap: with blue added it becomes magenta (its pixels change);
    // at half alpha it is drawn translucent.
    auto& bitmap = AddBitmap(*movie, 4, 4, swf::TSourcePixels::BGR24, Red, Red);
    auto& added = movie->AddRectangle(80, 0, 120, 40);
    added.SetBitmapFill(bitmap, flash::TBitmapFillMode::Fit);
    movie->PlaceObject(added, 4).ColorTransform().SetAddB(255);
    auto& faded = movie->AddRectangle(120, 0, 160, 40);
    faded.SetBitmapFill(bitmap, flash::TBitmapFillMode::Fit);
    halfAlpha(movie->PlaceObject(faded, 5).ColorTransform());
    movie->ShowFrame();

    auto m = Load(*movie);
    QImage image = RenderFrame(*m, 0);
    EXPECT_TRUE(HasColor(image, 20, 20, Cyan));
    EXPECT_TRUE(HasColor(image, 60, 20, QColor(128, 0, 127)));
    EXPECT_TRUE(HasColor(image, 100, 20, Magenta));
    EXPECT_TRUE(HasColor(image, 140, 20, QColor(128, 0, 127)));

    // Transforming the bitmap's 16 pixels is drawing work: over a limit of
    // 15 the frame ends before the magenta fill.
    bool complete = true;
    image = RenderFrame(*m, 0, {}, {}, &complete, {.MaxTransformedPixels = 15});
    EXPECT_FALSE(complete);
    EXPECT_TRUE(HasColor(image, 60, 20, QColor(128, 0, 127)));
    EXPECT_TRUE(HasColor(image, 100, 20, Blue));
}

// Every level of every channel, opaque and translucent, against the
// transform worked out on the straight colour of each pixel.
TEST(Render, ColourTransformOfEveryLevel) {
    QImage image(256, 4, QImage::Format_ARGB32_Premultiplied);
    for (int x = 0; x < 256; ++x) {
        image.setPixel(x, 0, qRgba(x, 255 - x, x / 2, 255));
        image.setPixel(x, 1, qPremultiply(qRgba(x, 255 - x, 90, 255 - x)));
        image.setPixel(x, 2, qPremultiply(qRgba(255 - x, x, 200, 1 + x % 254)));
        image.setPixel(x, 3, qRgba(x % 7, x % 11, x % 13, 255));
    }
    const player::TColorTransform transforms[] = {
        {0.5, 1.25, 1, 1, 20, -40, 0, 0},        {1, 1, 1, 0.5, 0, 0, 0, 0},
        {0.25, 0.25, 0.25, 1, 191, 191, 191, 0}, {1, 0.5, 1, 1, 50, 0, 0, 64},
        {2, 2, 2, 0.3, -255, 0, 255, -10},
    };
    auto channel = [](int v, double mult, double add) {
        return int(std::lround(std::clamp(v * mult + add, 0.0, 255.0)));
    };
    for (const player::TColorTransform& cx : transforms) {
        const QImage out = player::ApplyColorTransform(image, cx);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb in = image.pixel(x, y);
                const QRgb p = qUnpremultiply(in);
                const QRgb expected =
                    qAlpha(in) == 0 ? in
                                    : qPremultiply(qRgba(channel(qRed(p), cx.MultR, cx.AddR),
                                                         channel(qGreen(p), cx.MultG, cx.AddG),
                                                         channel(qBlue(p), cx.MultB, cx.AddB),
                                                         channel(qAlpha(p), cx.MultA, cx.AddA)));
                ASSERT_EQ(out.pixel(x, y), expected) << x << ',' << y << " mult " << cx.MultR;
            }
        }
    }
}

// A movie whose characters do not fit the cache draws the same frames: they
// are built again when drawn, bitmaps decoded, colour transforms included.
TEST(Render, CharactersBeyondTheCacheAreBuiltAgainWhenDrawn) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(40, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            picture.setPixel(x, y, qRgb(x * 6, y * 6, 100));
    const QString jpeg = dir.filePath("ramp.jpg");
    ASSERT_TRUE(picture.save(jpeg, "JPEG", 95));

    auto movie = NewMovie(200, 100);
    auto& ramp = movie->AddImage(jpeg.toStdString());
    auto& plain = movie->AddRectangle(10, 10, 90, 90);
    plain.SetBitmapFill(ramp, flash::TBitmapFillMode::Fit);
    movie->PlaceObject(plain, 1);
    auto& tile = AddBitmap(*movie, 10, 10, swf::TSourcePixels::BGR24, Yellow, Cyan);
    auto& tinted = movie->AddRectangle(100, 10, 190, 90);
    tinted.SetBitmapFill(tile, flash::TBitmapFillMode::Tiled);
    movie->PlaceObject(tinted, 2).ColorTransform().SetAddB(-200);
    movie->ShowFrame();

    const Bytes bytes = Written(*movie);
    const QImage kept = RenderFrame(*player::LoadMovie(bytes), 0);
    const auto letGo = player::LoadMovie(bytes, {.CacheBytes = 0});
    EXPECT_EQ(RenderFrame(*letGo, 0), kept);
    EXPECT_EQ(RenderFrame(*letGo, 0), kept) << "drawn again from the cache";
}

// A bitmap drawn smaller is decoded at the largest of 1/2, 1/4 and 1/8 that
// still gives every device pixel a decoded one, along either way.
TEST(Render, BitmapsDrawnSmallerAreDecodedSmaller) {
    struct TCase {
        QTransform ToDevice;
        int Reduction;
    } cases[] = {
        {QTransform(), 1},
        {QTransform::fromScale(2, 2), 1},
        {QTransform::fromScale(0.6, 0.6), 1},
        {QTransform::fromScale(0.5, 0.5), 2},
        {QTransform::fromScale(0.26, 0.26), 2},
        {QTransform::fromScale(0.25, 0.25), 4},
        {QTransform::fromScale(0.01, 0.01), 8},
        {QTransform::fromScale(0.25, 1), 1},
        {QTransform().rotate(90).scale(0.25, 0.25), 4},
        {QTransform::fromScale(-0.5, 0.5), 2},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(player::DrawnReduction(c.ToDevice), c.Reduction) << c.ToDevice.m11();
}

// A bitmap's colour transform works on the straight colour of each pixel
// that shows, as Ruffle does: a clear pixel stays clear even when alpha is
// added.
TEST(Render, BitmapColourTransformsLeaveClearPixelsClear) {
    constexpr int One = 256, Half = 128; // 8.8 multiply terms
    constexpr int AddRed = 50, AddAlpha = 64;
    auto movie = NewMovie(80, 40);
    movie->PlaceObject(SolidRect(*movie, 0, 0, 80, 40, Rgba(0, 0, 255)), 1);
    auto& bitmap = AddBitmap(*movie, 2, 2, swf::TSourcePixels::BGRA32, QColor(255, 255, 255, 0),
                             QColor(200, 100, 40, 128));
    auto& filled = movie->AddRectangle(0, 0, 80, 40);
    filled.SetBitmapFill(bitmap, flash::TBitmapFillMode::Fit);
    auto& cx = movie->PlaceObject(filled, 2).ColorTransform();
    cx.SetMultR(One);
    cx.SetMultG(Half);
    cx.SetMultB(One);
    cx.SetMultA(One);
    cx.SetAddR(AddRed);
    cx.SetAddA(AddAlpha);
    movie->ShowFrame();

    QImage image = RenderFrame(*Load(*movie), 0);
    EXPECT_TRUE(HasColor(image, 20, 20, Blue));
    // Stored (100, 50, 20) at alpha 128 is straight (199, 100, 40); made
    // (249, 50, 40) at alpha 192, that is (187, 38, 30) premultiplied, over
    // blue.
    EXPECT_TRUE(HasColor(image, 60, 20, QColor(187, 38, 93)));
}

TEST(Render, TextInkFollowsTheGlyphOutlines) {
    constexpr int PixelHeight = 40, Left = 10, Top = 10;
    const flash::TFontRequest request{"DejaVu Sans", false, false};
    const std::u32string text = U"Hob";
    auto movie = NewMovie(200, 80);
    auto& font = movie->AddFont(flash::TLogFont{request.Name, -PixelHeight, false, false}, true);
    movie->PlaceObject(movie->AddText(text, Rgba(0, 0, 0), font, {Left, Top, 190, 70}), 1);
    movie->ShowFrame();
    QImage image = RenderFrame(*Load(*movie), 0);

    flash::TTextPicture picture =
        flash::TFontService::Shared().DrawCoverage(request, PixelHeight, text);
    // Full ink with full ink around it is dark here; no ink two pixels round
    // is paper. Both layouts of the same outlines may differ by a pixel.
    constexpr int FullInk = 255, DarkInk = 96, LightPaper = 224;
    int inks = 0, papers = 0, wrong = 0;
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x) {
            int gray = qGray(image.pixel(Left + x, Top + y));
            if (textcoverage::CoverageAllAround(picture, x, y, 1, FullInk)) {
                ++inks;
                wrong += gray > DarkInk;
            } else if (textcoverage::CoverageAllAround(picture, x, y, 2, 0)) {
                ++papers;
                wrong += gray < LightPaper;
            }
        }
    EXPECT_GT(inks, 50);
    EXPECT_GT(papers, 100);
    EXPECT_EQ(wrong, 0);
}

TEST(Render, ButtonStatesShowTheirFaces) {
    auto movie = NewMovie(100, 100);
    auto& button = movie->AddButton(false, true);
    button.AddRecord(SolidRect(*movie, 10, 10, 50, 50, Rgba(255, 255, 0)), swf::ButtonState::Up, 1);
    button.AddRecord(SolidRect(*movie, 10, 10, 50, 50, Rgba(0, 255, 0)), swf::ButtonState::Over, 1);
    button.AddRecord(SolidRect(*movie, 10, 10, 50, 50, Rgba(255, 0, 0)), swf::ButtonState::Down, 1);
    movie->PlaceObject(button, 7);
    movie->ShowFrame();
    auto m = Load(*movie);

    struct TCase {
        player::TButtonStates States;
        QColor Face;
    } cases[] = {
        {{}, Yellow},
        {{{7, player::TButtonState::Over}}, Green},
        {{{7, player::TButtonState::Down}}, Red},
        {{{8, player::TButtonState::Down}}, Yellow}, // another depth
    };
    for (const TCase& c : cases) {
        QImage image = RenderFrame(*m, 0, c.States);
        EXPECT_TRUE(HasColor(image, 30, 30, c.Face));
        EXPECT_TRUE(HasColor(image, 70, 70, White));
    }
}

TEST(Render, ClipLayerMasksTheDepthsItCovers) {
    auto movie = NewMovie(100, 100);
    auto& mask = movie->PlaceObject(SolidRect(*movie, 0, 0, 50, 100, Rgba(0, 0, 0)), 1);
    mask.PlaceTag().SetClipDepth(3);
    movie->PlaceObject(SolidRect(*movie, 0, 0, 100, 30, Rgba(255, 0, 0)), 2);
    movie->PlaceObject(SolidRect(*movie, 0, 30, 100, 60, Rgba(0, 255, 0)), 3);
    movie->PlaceObject(SolidRect(*movie, 0, 60, 100, 100, Rgba(0, 0, 255)), 4);
    movie->ShowFrame();

    QImage image = RenderFrame(*Load(*movie), 0);
    EXPECT_TRUE(HasColor(image, 25, 15, Red));
    EXPECT_TRUE(HasColor(image, 75, 15, White));
    EXPECT_TRUE(HasColor(image, 25, 45, Green));
    EXPECT_TRUE(HasColor(image, 75, 45, White));
    EXPECT_TRUE(HasColor(image, 75, 80, Blue)); // above the clip depth
}

TEST(Render, FramesFollowPlacementsMovesAndRemovals) {
    auto movie = NewMovie(100, 100);
    auto& square = SolidRect(*movie, 0, 0, 20, 20, Rgba(255, 0, 0));
    movie->PlaceObject(square, 1);
    movie->ShowFrame();
    auto& moved = movie->PlaceObject(square, 1);
    moved.PlaceTag().SetMove(true);
    moved.SetTranslate(50, 50);
    movie->ShowFrame();
    movie->RemoveObject(1);
    movie->ShowFrame();
    auto m = Load(*movie);
    ASSERT_EQ(m->FrameCount(), 3);

    EXPECT_TRUE(HasColor(RenderFrame(*m, 0), 10, 10, Red));
    QImage second = RenderFrame(*m, 1);
    EXPECT_TRUE(HasColor(second, 10, 10, White));
    EXPECT_TRUE(HasColor(second, 60, 60, Red));
    QImage third = RenderFrame(*m, 2);
    EXPECT_TRUE(HasColor(third, 60, 60, White));
    EXPECT_TRUE(player::DisplayListAt(*m, 2).Empty());
}

TEST(Render, ScaledToFitAndCentred) {
    auto movie = NewMovie(100, 50);
    auto background = std::make_unique<swf::TSWFSetBackgroundColor>();
    background->Color.SetRGB(Rgba(0, 0, 255));
    movie->AddTag(std::move(background));
    movie->PlaceObject(SolidRect(*movie, 0, 0, 50, 50, Rgba(255, 0, 0)), 1);
    movie->ShowFrame();
    auto m = Load(*movie);

    // 100 x 50 into 200 x 200: scale 2, 50 pixels of margin above and below.
    QImage image = RenderFrame(*m, 0, {}, QSize(200, 200));
    ASSERT_EQ(image.size(), QSize(200, 200));
    EXPECT_TRUE(HasColor(image, 50, 100, Red));
    EXPECT_TRUE(HasColor(image, 150, 100, Blue));
    EXPECT_TRUE(HasColor(image, 50, 60, Red));
    EXPECT_TRUE(HasColor(image, 50, 40, Blue)); // the margin
    EXPECT_TRUE(HasColor(image, 50, 160, Blue));
}

// Four half-stage squares, each over the ones before: left red, right green,
// top blue, bottom yellow.
TEST(Render, EachDrawingLimitEndsTheFrameWhereItIsReached) {
    auto movie = NewMovie(100, 100);
    movie->PlaceObject(SolidRect(*movie, 0, 0, 50, 100, Rgba(255, 0, 0)), 1);
    movie->PlaceObject(SolidRect(*movie, 50, 0, 100, 100, Rgba(0, 255, 0)), 2);
    movie->PlaceObject(SolidRect(*movie, 0, 0, 100, 50, Rgba(0, 0, 255)), 3);
    movie->PlaceObject(SolidRect(*movie, 0, 50, 100, 100, Rgba(255, 255, 0)), 4);
    movie->ShowFrame();
    auto m = Load(*movie);
    const auto first = m->Data().Find<player::TShapeDef>(
        player::DisplayListAt(*m, 0).Objects().begin()->second.CharacterId);
    ASSERT_TRUE(first);
    const int64_t squareEdges = first->Layers.at(0).Fills.at(0).second.elementCount();

    struct TCase {
        const char* Name;
        player::TDrawLimits Limits;
        bool Complete;
    } cases[] = {
        {"the default limits", {}, true},
        {"two objects", {.MaxObjects = 2}, false},
        {"two squares' edges", {.MaxEdges = 3 * squareEdges - 1}, false},
        {"one stage's pixels", {.MaxCoverage = 1}, false},
    };
    for (const TCase& c : cases) {
        bool complete = !c.Complete;
        QImage image = RenderFrame(*m, 0, {}, {}, &complete, c.Limits);
        EXPECT_EQ(complete, c.Complete) << c.Name;
        EXPECT_TRUE(HasColor(image, 25, 25, c.Complete ? Blue : Red)) << c.Name;
        EXPECT_TRUE(HasColor(image, 75, 75, c.Complete ? Yellow : Green)) << c.Name;
    }
}

// A button that places itself N times over asks for about N^9 objects; the
// frame is drawn as far as the limits go, its own face on top, and hit tests
// are bounded alike.
TEST(Render, SelfPlacingButtonsAreDrawnInPartAndQuickly) {
    using Clock = std::chrono::steady_clock;
    constexpr auto Quickly = std::chrono::seconds(1);
    for (int n : {10, 30}) {
        widgetmovies::TMovieRecipe recipe;
        recipe.SelfPlacements = n;
        auto m = player::LoadMovie(widgetmovies::MovieBytes(recipe));
        const auto start = Clock::now();
        bool complete = true;
        QImage image = RenderFrame(*m, 0, {}, {}, &complete);
        const auto hit = player::ButtonAt(*m, player::DisplayListAt(*m, 0), QPointF(75, 25));
        EXPECT_LT(Clock::now() - start, Quickly) << n;
        EXPECT_FALSE(complete) << n;
        EXPECT_TRUE(HasColor(image, 10, 25, Red)) << n;
        EXPECT_TRUE(HasColor(image, 75, 25, Yellow)) << n;
        EXPECT_TRUE(HasColor(image, 95, 45, Blue)) << n;
        EXPECT_EQ(hit, std::optional<uint16_t>(3)) << n;
    }
}

} // namespace
