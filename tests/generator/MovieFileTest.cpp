#include "../flash/SoundFixtures.h"
#include "FileSizeLimit.h"
#include "GuiApplication.h"
#include "NoisyImage.h"
#include "generator/BuildMovie.h"
#include "generator/NavPreview.h"
#include "generator/Navigator.h"
#include "generator/PictureImport.h"
#include "model/ShowState.h"
#include "swf/SWFError.h"
#include "swf/Streams.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <vector>
#include <zlib.h>

namespace generator {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr size_t PlainHeader = 8; // signature, version, file length

// The part of a compressed movie after its plain header, inflated; empty
// when it is not one whole zlib stream.
Bytes Inflated(const Bytes& movie) {
    if (movie.size() < PlainHeader)
        return {};
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return {};
    Bytes out;
    std::vector<uint8_t> chunk(1 << 16);
    z.next_in = const_cast<Bytef*>(movie.data() + PlainHeader);
    z.avail_in = uInt(movie.size() - PlainHeader);
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = chunk.data();
        z.avail_out = uInt(chunk.size());
        rc = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk.data(), z.next_out);
    }
    const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
    inflateEnd(&z);
    return whole ? out : Bytes{};
}

uint32_t Le32(const Bytes& bytes, size_t at) {
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// Cancels at its n-th query (never with n = 0), and writes down, for every
// query, the progress position last reported, so a test can find the query
// that falls in a given phase of the build.
class TCancellingProgress final : public TProgress {
public:
    explicit TCancellingProgress(long long cancelAt = 0) : CancelAt(cancelAt) {}
    void ProgressShow(const std::string&, int, int, int position) override { Position = position; }
    void ProgressPosition(int position) override { Position = position; }
    void ProgressClose() override {}
    bool ProgressCancelled() const override {
        const long long query = ++Queries;
        if (Recording)
            PositionAtQuery.push_back(Position);
        return CancelAt != 0 && query >= CancelAt;
    }

    long long CancelAt;
    mutable std::atomic<long long> Queries{0};
    // Only on one thread: the worker threads ask too.
    bool Recording = false;
    mutable std::vector<int> PositionAtQuery;
    std::atomic<int> Position{0};
};

class MovieFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }

    void SetUp() override { ASSERT_TRUE(Dir.isValid()); }

    std::string Path(const std::string& name) const {
        return Dir.filePath(QString::fromStdString(name)).toStdString();
    }
    // Noise, so that the movie is far larger than one block of the
    // compressed stream.
    std::string NoisyPicture(const std::string& name, int width, int height, const char* format) {
        EXPECT_TRUE(NoisyImage(width, height).save(QString::fromStdString(Path(name)), format));
        return Path(name);
    }
    void AddSlide(const std::string& picture) {
        model::TSlideImage& slide = State.NewSlide();
        slide.ImageFile = picture;
        slide.TransitionFrames = 4;
        slide.IntervalFrames = 3;
        slide.TitleText = "Title";
    }
    void NoisyShow(int slides) {
        for (int i = 0; i < slides; ++i)
            AddSlide(NoisyPicture("p" + std::to_string(i) + ".png", 160 + i, 120, "PNG"));
    }
    QStringList Files() const { return QDir(Dir.path()).entryList(QDir::Files); }
    static Bytes Read(const std::string& path) {
        QFile file(QString::fromStdString(path));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray data = file.readAll();
        return {data.begin(), data.end()};
    }
    void WriteOld(const std::string& path) {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old movie");
    }
    // Expects the build to fail with the given kind and to leave the
    // previous movie as it was, with no other file beside the pictures.
    void ExpectFailureKeepsOldMovie(TProgress& progress, const TBuildOptions& options,
                                    swf::TErrorKind kind) {
        const std::string movie = Path("movie.swf");
        WriteOld(movie);
        const QStringList before = Files();
        try {
            BuildMovieFile(State, progress, options, movie);
            ADD_FAILURE() << "the build went through";
        } catch (const swf::ESWFError& error) {
            EXPECT_EQ(error.Kind(), kind) << error.what();
        }
        EXPECT_EQ(Read(movie), (Bytes{'o', 'l', 'd', ' ', 'm', 'o', 'v', 'i', 'e'}));
        EXPECT_EQ(Files(), before);
    }

    QTemporaryDir Dir;
    model::TShowState State;
};

// The movie streamed into its file holds, once inflated, the very bytes of
// the movie built in memory and saved; its plain header counts them and its
// frame count is the one the build reports.
TEST_F(MovieFileTest, StreamedMovieEqualsTheMovieBuiltInMemory) {
    const std::string png = NoisyPicture("noise.png", 90, 70, "PNG");
    const std::string jpeg = NoisyPicture("noise.jpg", 120, 80, "JPEG");
    QImage alpha(40, 30, QImage::Format_ARGB32);
    alpha.fill(qRgba(200, 20, 90, 120));
    const std::string frame = Path("frame.png");
    ASSERT_TRUE(alpha.save(QString::fromStdString(frame)));
    const std::string mp3 = Path("music.mp3");
    {
        const Bytes music = fixtures::EncodeMP3(fixtures::Tone(22050, 22050, 1), 22050, 1, 32);
        QFile file(QString::fromStdString(mp3));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(music.data()), qint64(music.size()));
    }
    struct TCase {
        const char* Name;
        std::function<void(model::TShowState&)> Make;
    };
    const std::vector<TCase> cases = {
        {"no slides", [](model::TShowState&) {}},
        {"one slide", [&](model::TShowState&) { AddSlide(png); }},
        {"pictures of each kind, a missing one, texts",
         [&](model::TShowState&) {
             AddSlide(png);
             AddSlide(jpeg);
             AddSlide(Path("missing.png"));
             AddSlide(frame);
         }},
        {"navigator, frame picture, tiled background, music, slide sound",
         [&](model::TShowState& state) {
             AddSlide(jpeg);
             AddSlide(png);
             AddSlide(jpeg);
             state.SlideShow.NavigatorStyle = model::TNavigatorStyle::All;
             state.SlideShow.BorderStyle = model::TBorderStyle::FrameImage;
             state.SlideShow.FrameImageFile = frame;
             state.SlideShow.BackStyle = model::TBackStyle::ImageTiled;
             state.SlideShow.BackImageFile = png;
             state.SlideShow.BackSound = true;
             state.SlideShow.BackSoundFile = mp3;
             state.Slides[1]->Sound = true;
             state.Slides[1]->SoundFile = mp3;
         }},
        {"no autoplay, stretched background, reduced pictures",
         [&](model::TShowState& state) {
             AddSlide(png);
             AddSlide(jpeg);
             state.SlideShow.AutoPlay = false;
             state.SlideShow.MovieWidth = 60;
             state.SlideShow.MovieHeight = 40;
             state.SlideShow.BackStyle = model::TBackStyle::ImageStretched;
             state.SlideShow.BackImageFile = jpeg;
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        State = model::TShowState{};
        c.Make(State);
        const TBuildOptions options{.FitPictures =
                                        std::string(c.Name).find("reduced") != std::string::npos};
        TNoProgress progress;
        TBuildOptions oneThread = options;
        oneThread.Threads = 1;
        TBuildResult reference = BuildMovie(State, progress, oneThread);
        ASSERT_TRUE(reference.Movie);
        swf::TMemoryStream saved;
        reference.Movie->SaveToStream(saved);
        const Bytes expected = Inflated(saved.Data);
        ASSERT_FALSE(expected.empty());

        for (const unsigned threads : {1U, 0U}) {
            SCOPED_TRACE(threads);
            TBuildOptions streamed = options;
            streamed.Threads = threads;
            const std::string path = Path("streamed.swf");
            const TMovieFileResult result = BuildMovieFile(State, progress, streamed, path);
            ASSERT_TRUE(result.Written);
            const Bytes file = Read(path);
            const Bytes body = Inflated(file);
            EXPECT_TRUE(body == expected) << "the inflated bodies differ";
            // Signature, version and length as the saved movie has them.
            EXPECT_EQ(Bytes(file.begin(), file.begin() + PlainHeader),
                      Bytes(saved.Data.begin(), saved.Data.begin() + PlainHeader));
            EXPECT_EQ(Le32(file, 4), PlainHeader + body.size());
            EXPECT_EQ(result.FrameCount, reference.Movie->FrameCount());
            EXPECT_EQ(result.Warnings.size(), reference.Warnings.size());
        }
    }
    // Nothing is left beside the movie.
    EXPECT_TRUE(Files().filter(".tmp").isEmpty()) << Files().join(" ").toStdString();
}

TEST_F(MovieFileTest, CancelAtEachPhaseLeavesThePreviousFile) {
    constexpr int Slides = 4;
    NoisyShow(Slides);
    const TBuildOptions oneThread{.Threads = 1};

    // A whole run tells which query falls in which phase.
    TCancellingProgress survey;
    survey.Recording = true;
    const TMovieFileResult written = BuildMovieFile(State, survey, oneThread, Path("full.swf"));
    ASSERT_TRUE(written.Written);
    const std::vector<int>& at = survey.PositionAtQuery;
    ASSERT_FALSE(at.empty());
    auto firstAt = [&](int position) {
        const auto it = std::find(at.begin(), at.end(), position);
        EXPECT_NE(it, at.end()) << position;
        return (long long)(it - at.begin()) + 1;
    };
    struct TPhase {
        const char* Name;
        long long Query;
    };
    const TPhase phases[] = {
        {"stage pass", firstAt(1)},
        {"slides", firstAt(Slides + 1)},
        // The last queries come from the compression of the stream's end.
        {"compression", (long long)at.size()},
    };
    for (const TPhase& phase : phases) {
        SCOPED_TRACE(phase.Name);
        TCancellingProgress progress(phase.Query);
        ExpectFailureKeepsOldMovie(progress, oneThread, swf::TErrorKind::Cancelled);
    }
    // Cancelled from the start, the picture workers stop too.
    TCancellingProgress atOnce(1);
    ExpectFailureKeepsOldMovie(atOnce, {.Threads = 4}, swf::TErrorKind::Cancelled);
    // The navigator preview pass stops as well.
    TCancellingProgress previews(1);
    try {
        NavigatorPreviewPass(State, previews);
        ADD_FAILURE() << "the pass went through";
    } catch (const swf::ESWFError& error) {
        EXPECT_EQ(error.Kind(), swf::TErrorKind::Cancelled);
    }
}

// The navigator item drawn from the thumbnail made by the decode that embeds
// the picture is the item drawn from the file itself, for every style.
TEST_F(MovieFileTest, NavigatorThumbnailComesFromTheEmbeddingDecode) {
    AddSlide(NoisyPicture("wide.jpg", 300, 120, "JPEG"));
    AddSlide(NoisyPicture("tall.png", 50, 140, "PNG"));
    AddSlide(NoisyPicture("small.png", 6, 5, "PNG"));
    State.SlideShow.NavWidth = 48;
    State.SlideShow.NavHeight = 36;
    for (const model::TImageStyle style :
         {model::TImageStyle::Stretch, model::TImageStyle::FitSize, model::TImageStyle::EnlargeFit,
          model::TImageStyle(99)}) {
        for (int i = 0; i < int(State.Slides.size()); ++i) {
            SCOPED_TRACE(std::to_string(int(style)) + " slide " + std::to_string(i));
            State.Slides[size_t(i)]->ImageStyle = style;
            const TPreparedImage prepared =
                PrepareFlashImage(State.Slides[size_t(i)]->ImageFile, State.ProjectFileName, {},
                                  TThumbnailWish{style, 48, 36});
            ASSERT_FALSE(prepared.Thumbnail.isNull());
            const TDecodedPicture given{prepared.Thumbnail, prepared.ThumbnailOriginal};
            EXPECT_EQ(DrawNavPng(State, i, TNavKind::ThumbnailAndNumber, nullptr, &given),
                      DrawNavPng(State, i, TNavKind::ThumbnailAndNumber));
        }
    }
}

// A file size limit makes the write fail part way, as a full disk does.
TEST_F(MovieFileTest, FullDiskMidStreamKeepsThePreviousFile) {
    NoisyShow(3);
    const TFileSizeLimit limit(100 * 1024);
    TNoProgress progress;
    ExpectFailureKeepsOldMovie(progress, {}, swf::TErrorKind::OutputFile);
}

} // namespace
} // namespace generator
