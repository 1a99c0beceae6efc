// Loading: whole shows from the generator, files from elsewhere, and damaged
// or oversized input, which must end in swf::ESWFError and never in a crash.
#include "PlayerFixtures.h"
#include "generator/BuildMovie.h"
#include "model/ShowState.h"
#include "player/Bitmaps.h"
#include "player/FlashPlayer.h"
#include "player/MovieData.h"
#include "player/Render.h"
#include "swf/SWFDisplayList.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace {

using namespace playerfixtures;
namespace fs = std::filesystem;

const QColor Red(255, 0, 0), Green(0, 255, 0), White(255, 255, 255);

Bytes ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Loads and, when that works, draws every frame; only ESWFError may stop it.
void LoadAndDraw(const Bytes& bytes) {
    try {
        auto movie = player::LoadMovie(bytes);
        player::TFlashPlayer player;
        player.LoadMovie(movie);
        for (int f = 0; f < std::min(movie->FrameCount(), 8); ++f) {
            player.GotoFrame(f);
            player.Render(QSize(32, 32));
        }
    } catch (const swf::ESWFError&) {
    }
}

// A movie with a bit of everything: shapes, bitmaps, a button, actions.
Bytes RichMovie(bool compressed) {
    auto movie = NewMovie(60, 40);
    movie->SetCompressed(compressed);
    movie->PlaceObject(SolidRect(*movie, 0, 0, 30, 40, Rgba(255, 0, 0)), 1);
    auto& bitmap = AddBitmap(*movie, 8, 8, swf::TSourcePixels::Index8, Red, Green);
    auto& filled = movie->AddRectangle(30, 0, 60, 20);
    filled.SetBitmapFill(bitmap, flash::TBitmapFillMode::Tiled);
    movie->PlaceObject(filled, 2);
    movie->FrameActions().GotoAndPlay(2);
    movie->ShowFrame(2);
    movie->RemoveObject(1);
    movie->ShowFrame();
    return Written(*movie);
}

TEST(Load, GeneratorShowPlaysItsSlides) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    model::TShowState state;
    state.SlideShow.MovieWidth = 120;
    state.SlideShow.MovieHeight = 90;
    state.SlideShow.FramePerSecond = 12;
    state.SlideShow.AutoPlay = false;
    const QColor colors[] = {Red, Green};
    for (int i = 0; i < 2; ++i) {
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(colors[i]);
        const QString file = dir.filePath(QString("slide%1.png").arg(i));
        ASSERT_TRUE(picture.save(file, "PNG"));
        model::TSlideImage& slide = state.NewSlide();
        slide.ImageFile = file.toStdString();
        slide.ImageStyle = model::TImageStyle::Stretch;
        slide.TransitionEffect = 1; // fade
        slide.TransitionFrames = 4;
        slide.IntervalFrames = 6;
    }
    generator::TNoProgress progress;
    generator::TBuildResult built = generator::BuildMovie(state, progress, {.Threads = 1});
    ASSERT_TRUE(built.Movie);
    swf::TMemoryStream out;
    built.Movie->SaveToStream(out);
    auto movie = player::LoadMovie(out.Data);
    EXPECT_EQ(movie->FrameRate(), 12);
    EXPECT_EQ(movie->StageSize(), QSize(120, 90));

    for (int i = 0; i < 2; ++i) {
        // Slide frame numbers count from 1.
        const int hold = generator::SlideFrameNumber(state, i) - 1;
        EXPECT_TRUE(HasColor(player::RenderFrame(*movie, hold), 60, 45, colors[i])) << i;
    }

    // Without autoplay each slide stops at the end of its hold.
    player::TFlashPlayer player;
    player.LoadMovie(movie);
    for (int i = 0; i < movie->FrameCount(); ++i)
        player.Advance();
    EXPECT_FALSE(player.Playing());
    const int firstStop = player.CurrentFrame();
    EXPECT_GE(firstStop, generator::SlideFrameNumber(state, 0) - 1);
    EXPECT_LT(firstStop, generator::SlideFrameNumber(state, 1) - 1);
    EXPECT_TRUE(HasColor(player.Render(), 60, 45, Red));
}

TEST(Load, HandMadeFilesAndTruncatedOnes) {
    const fs::path dir = fs::path(PARVANE_TEST_DATA) / "movies";
    for (const char* name : {"handmade.swf", "handmade-compressed.swf"}) {
        SCOPED_TRACE(name);
        auto movie = player::LoadMovie(ReadFile(dir / name));
        EXPECT_GE(movie->FrameCount(), 1);
        EXPECT_FALSE(player::RenderFrame(*movie, 0).isNull());
    }
    EXPECT_THROW(player::LoadMovie(ReadFile(dir / "handmade-truncated.swf")), swf::ESWFError);
    EXPECT_THROW(player::LoadMovieFile((dir / "none.swf").string()), swf::ESWFError);
    EXPECT_THROW(player::LoadMovie(Bytes{'F', 'W', 'S'}), swf::ESWFError);
    EXPECT_THROW(player::LoadMovie(Bytes(100, 0x41)), swf::ESWFError);
}

// A FIFO, a device or a folder in place of a movie is refused without being
// read: a FIFO would block the player and a device never end.
TEST(Load, OnlyRegularFilesAreRead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string fifo = dir.filePath("movie.swf").toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {fifo, std::string("/dev/zero"), dir.path().toStdString()}) {
        SCOPED_TRACE(path);
        try {
            player::LoadMovieFile(path);
            ADD_FAILURE() << "loaded";
        } catch (const swf::ESWFError& error) {
            EXPECT_NE(std::string(error.what()).find("not a regular file"), std::string::npos)
                << error.what();
            EXPECT_EQ(error.Kind(), swf::TErrorKind::InputFile);
        }
    }
}

TEST(Load, DamagedMoviesNeverCrash) {
    for (bool compressed : {false, true}) {
        const Bytes good = RichMovie(compressed);
        ASSERT_NO_THROW(player::LoadMovie(good));
        for (size_t length = 0; length < good.size(); length += 3)
            LoadAndDraw(Bytes(good.begin(), good.begin() + long(length)));
        if (compressed)
            continue; // flips in the deflate stream only test zlib
        for (size_t at = 8; at < good.size(); ++at)
            for (uint8_t mask : {0x01, 0x10, 0x80, 0xFF}) {
                Bytes bad = good;
                bad[at] ^= mask;
                LoadAndDraw(bad);
            }
    }
}

TEST(Load, FuzzCorpus) {
    const fs::path corpus = PARVANE_FUZZ_CORPUS;
    int files = 0;
    for (const auto& entry : fs::directory_iterator(corpus)) {
        SCOPED_TRACE(entry.path().filename().string());
        LoadAndDraw(ReadFile(entry.path()));
        ++files;
    }
    EXPECT_GT(files, 0);
}

TEST(Load, LimitsAreEnforced) {
    auto movie = NewMovie(100, 100);
    auto& bitmap = AddBitmap(*movie, 100, 50, swf::TSourcePixels::BGR24, Red, Red);
    auto& filled = movie->AddRectangle(0, 0, 100, 50);
    filled.SetBitmapFill(bitmap, flash::TBitmapFillMode::Fit);
    movie->PlaceObject(filled, 1);
    auto& second = AddBitmap(*movie, 100, 50, swf::TSourcePixels::BGR24, Green, Green);
    auto& filled2 = movie->AddRectangle(0, 50, 100, 100);
    filled2.SetBitmapFill(second, flash::TBitmapFillMode::Fit);
    movie->PlaceObject(filled2, 2);
    movie->ShowFrame();
    const Bytes bytes = Written(*movie);
    // The header's file length counts the movie uncompressed.
    const uint64_t fileLength = uint64_t(bytes[4]) | uint64_t(bytes[5]) << 8 |
                                uint64_t(bytes[6]) << 16 | uint64_t(bytes[7]) << 24;

    struct TCase {
        const char* Label;
        player::TPlayerLimits Limits;
        bool Loads;
    } cases[] = {
        {"defaults", {}, true},
        {"stage side", {.MaxStageSide = 99}, false},
        {"file size", {.MaxFileSize = fileLength - 1}, false},
        {"file size just enough", {.MaxFileSize = fileLength}, true},
        {"frames", {.MaxFrames = 0}, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Label);
        if (c.Loads) {
            EXPECT_NO_THROW(player::LoadMovie(bytes, c.Limits));
            continue;
        }
        try {
            player::LoadMovie(bytes, c.Limits);
            ADD_FAILURE() << "loaded";
        } catch (const swf::ESWFError& error) {
            EXPECT_EQ(error.Kind(), swf::TErrorKind::Limit) << error.what();
        }
    }

    // A bitmap is decoded when drawn: one over its limit at every second,
    // fourth, ... pixel, and one that no such step brings under the limit is
    // left out, and said once, while the rest of the frame shows.
    for (int64_t pixels : {int64_t(5000), int64_t(4999), int64_t(0)}) {
        SCOPED_TRACE(pixels);
        const auto m = player::LoadMovie(bytes, {.MaxBitmapPixels = pixels});
        for (int i = 0; i < 2; ++i) {
            const QImage image = player::RenderFrame(*m, 0);
            EXPECT_EQ(bool(HasColor(image, 50, 25, Red)), pixels > 0);
            EXPECT_EQ(bool(HasColor(image, 50, 75, Green)), pixels > 0);
        }
        const std::vector<std::string> problems = m->Problems();
        EXPECT_EQ(problems.size(), pixels > 0 ? 0u : 2u);
        for (const std::string& problem : problems)
            EXPECT_NE(problem.find("exceeds the limit of 0"), std::string::npos) << problem;
    }
}

// Lossless data that inflates to less or more than its header promises: the
// bitmap is left out when drawn, and the tag named once.
TEST(Load, LosslessPayloadMustMatchItsHeader) {
    for (int delta : {-1, 1}) {
        auto movie = NewMovie(10, 10);
        Bytes pixels(size_t(4 * 4 * 4 + delta), 0xFF);
        auto& image = movie->AddImage();
        image.LoadRawData(swf::ZlibCompress(pixels), false, 4, 4, 5, 0, false);
        auto& filled = movie->AddRectangle(0, 0, 10, 10);
        filled.SetBitmapFill(image, flash::TBitmapFillMode::Fit);
        movie->PlaceObject(filled, 1);
        movie->ShowFrame();
        const auto m = Load(*movie);
        EXPECT_TRUE(HasColor(player::RenderFrame(*m, 0), 5, 5, White)) << delta;
        const std::vector<std::string> problems = m->Data().Problems();
        ASSERT_EQ(problems.size(), 1u) << delta;
        EXPECT_EQ(problems[0].rfind("Tag DefineBitsLossless at offset ", 0), 0u) << problems[0];
        EXPECT_EQ(problems[0].find("Tag ", 1), std::string::npos) << problems[0];
    }
}

TEST(Load, MissingCharactersAreSkipped) {
    auto movie = NewMovie(40, 40);
    movie->PlaceObject(SolidRect(*movie, 0, 0, 20, 40, Rgba(255, 0, 0)), 1);
    auto place = std::make_unique<swf::TSWFPlaceObject2>();
    place->SetCharacterId(999);
    place->SetDepth(2);
    movie->AddTag(std::move(place));
    // A shape filled with a bitmap that is never defined.
    auto shape = std::make_unique<swf::TSWFDefineShape3>(false);
    shape->ShapeId = 500;
    auto fill = std::make_unique<swf::TSWFImageFill>();
    fill->BitmapId = 777;
    shape->FillStyles().push_back(std::move(fill));
    auto start = std::make_unique<swf::TSWFStyleChangeRecord>();
    start->SetMoveTo(20 * Twips, 0);
    start->SetFillStyle1(1);
    shape->Records().push_back(std::move(start));
    shape->Records().push_back(std::make_unique<swf::TSWFStraightEdgeRecord>(20 * Twips, 0));
    shape->Records().push_back(std::make_unique<swf::TSWFStraightEdgeRecord>(0, 40 * Twips));
    shape->Records().push_back(std::make_unique<swf::TSWFStraightEdgeRecord>(-20 * Twips, 0));
    movie->AddTag(std::move(shape));
    auto placeShape = std::make_unique<swf::TSWFPlaceObject2>();
    placeShape->SetCharacterId(500);
    placeShape->SetDepth(3);
    movie->AddTag(std::move(placeShape));
    movie->ShowFrame();

    auto m = Load(*movie);
    EXPECT_EQ(player::DisplayListAt(*m, 0).Size(), 3u);
    QImage image = player::RenderFrame(*m, 0);
    EXPECT_TRUE(HasColor(image, 10, 20, Red));
    EXPECT_TRUE(HasColor(image, 30, 20, White));
}

// A photo over the bitmap limit is decoded at 1/2, 1/4 or 1/8 of its size
// and drawn at its own; one that no reduction brings under the limit is left
// out, and said.
TEST(Load, PhotosOverTheBitmapLimitAreDecodedSmaller) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr int Side = 64;
    QImage picture(Side, Side, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (int y = 0; y < Side; ++y)
        for (int x = Side / 2; x < Side; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 255));
    const QString jpeg = dir.filePath("halves.jpg");
    ASSERT_TRUE(picture.save(jpeg, "JPEG", 95));
    auto movie = NewMovie(Side, Side);
    auto& image = movie->AddImage(jpeg.toStdString());
    auto& filled = movie->AddRectangle(0, 0, Side, Side);
    filled.SetBitmapFill(image, flash::TBitmapFillMode::Fit);
    movie->PlaceObject(filled, 1);
    movie->ShowFrame();
    const Bytes bytes = Written(*movie);

    const QColor blue(0, 0, 255);
    for (int64_t limit : {Side * Side, Side * Side / 4, Side * Side / 64, Side * Side / 64 - 1}) {
        SCOPED_TRACE(limit);
        const auto m = player::LoadMovie(bytes, {.MaxBitmapPixels = limit});
        const QImage frame = player::RenderFrame(*m, 0);
        const bool drawn = limit >= Side * Side / 64;
        EXPECT_EQ(bool(HasColor(frame, Side / 4, Side / 2, Red)), drawn);
        EXPECT_EQ(bool(HasColor(frame, 3 * Side / 4, Side / 2, blue)), drawn);
        EXPECT_EQ(m->Problems().size(), drawn ? 0u : 1u);
    }
}

// DefineBitsJPEG2 data may start with an extra EOI/SOI pair; a JPEG3 alpha
// plane must hold one byte per pixel.
TEST(Load, JPEGHeadersAndAlphaPlanes) {
    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 200));
    QByteArray encoded;
    QBuffer buffer(&encoded);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    ASSERT_TRUE(picture.save(&buffer, "JPEG", 95));
    Bytes jpeg(encoded.begin(), encoded.end());
    Bytes wrapped = {0xFF, 0xD9, 0xFF, 0xD8};
    wrapped.insert(wrapped.end(), jpeg.begin(), jpeg.end());

    const int64_t limit = 1000;
    for (const Bytes& data : {jpeg, wrapped}) {
        QImage image = player::DecodeJPEG(data, {}, limit);
        ASSERT_EQ(image.size(), QSize(8, 4));
        EXPECT_TRUE(HasColor(image, 4, 2, QColor(0, 0, 200), 8));
    }
    // The first row opaque on the left, at alpha 0x80 on the right; the
    // colours count as premultiplied, so blue 200 is cut to 0x80 there.
    constexpr uint8_t HalfAlpha = 0x80;
    Bytes alpha(8 * 4, 0);
    std::fill(alpha.begin(), alpha.begin() + 4, 0xFF);
    std::fill(alpha.begin() + 4, alpha.begin() + 8, HalfAlpha);
    QImage withAlpha = player::DecodeJPEG(jpeg, swf::ZlibCompress(alpha), limit);
    ASSERT_EQ(withAlpha.format(), QImage::Format_ARGB32_Premultiplied);
    auto raw = [&](int x, int y) {
        return reinterpret_cast<const QRgb*>(withAlpha.constScanLine(y))[x];
    };
    EXPECT_EQ(qAlpha(raw(1, 0)), 0xFF);
    EXPECT_NEAR(qBlue(raw(1, 0)), 200, 8);
    EXPECT_EQ(raw(6, 0), qRgba(qRed(raw(6, 0)), qGreen(raw(6, 0)), HalfAlpha, HalfAlpha));
    EXPECT_LE(std::max(qRed(raw(6, 0)), qGreen(raw(6, 0))), 8);
    EXPECT_EQ(raw(1, 3), 0u);

    alpha.pop_back();
    EXPECT_THROW(player::DecodeJPEG(jpeg, swf::ZlibCompress(alpha), limit), swf::ESWFError);
    EXPECT_THROW(player::DecodeJPEG(jpeg, {}, 31), swf::ESWFError);
    EXPECT_THROW(player::DecodeJPEG(Bytes(jpeg.begin(), jpeg.begin() + 20), {}, limit),
                 swf::ESWFError);
}

// DefineBitsLossless2 colours are premultiplied and go into the image as
// they are; one above its alpha (damaged data) is cut to it. An index
// beyond the colour table is clear.
TEST(Load, Lossless2ColoursArePremultiplied) {
    const std::vector<QRgb> expected = {qRgba(100, 50, 20, 0x80), qRgba(0x80, 50, 20, 0x80),
                                        qRgba(1, 2, 3, 0xFF), qRgba(0, 0, 0, 0)};
    const Bytes argb = {0x80, 100, 50, 20, 0x80, 200, 50, 20, 0xFF, 1, 2, 3, 0, 0, 0, 0};
    const Bytes mapped = {100, 50, 20, 0x80, 200, 50, 20, 0x80, 1, 2, 3, 0xFF, 0, 1, 2, 7};
    struct TCase {
        swf::TBitmapFormat Format;
        const Bytes& Data;
        uint8_t ColorTableSize;
    } cases[] = {{swf::TBitmapFormat::RGB32, argb, 0},
                 {swf::TBitmapFormat::ColorMapped8, mapped, 2}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(int(c.Format));
        swf::TSWFDefineBitsLossless2 tag;
        tag.BitmapFormat = uint8_t(c.Format);
        tag.BitmapWidth = 4;
        tag.BitmapHeight = 1;
        tag.BitmapColorTableSize = c.ColorTableSize;
        tag.Data = swf::ZlibCompress(c.Data);
        QImage image = player::DecodeLossless(tag, 100);
        ASSERT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        ASSERT_EQ(image.size(), QSize(4, 1));
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(0));
        EXPECT_EQ(std::vector<QRgb>(row, row + 4), expected);
    }
}

// The generator writes a bitmap of no pixels for a slide without a picture:
// it loads as a null image and draws nothing.
TEST(Load, EmptyBitmapsDrawNothing) {
    swf::TSWFDefineBitsLossless2 empty;
    empty.BitmapFormat = uint8_t(swf::TBitmapFormat::RGB32);
    empty.Data = swf::ZlibCompress({});
    EXPECT_TRUE(player::DecodeLossless(empty, 100).isNull());

    auto movie = NewMovie(40, 40);
    auto& nothing = movie->AddImage(); // written as a 0 x 0 lossless bitmap
    auto& filled = movie->AddRectangle(0, 0, 20, 40);
    filled.SetBitmapFill(nothing, flash::TBitmapFillMode::Tiled);
    movie->PlaceObject(filled, 1);
    movie->PlaceObject(SolidRect(*movie, 20, 0, 40, 40, Rgba(255, 0, 0)), 2);
    movie->ShowFrame();
    QImage image = player::RenderFrame(*Load(*movie), 0);
    EXPECT_TRUE(HasColor(image, 10, 20, White));
    EXPECT_TRUE(HasColor(image, 30, 20, Red));
}

} // namespace
