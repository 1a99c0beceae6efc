#include "GuiApplication.h"
#include "generator/BuildMovie.h"
#include "generator/NavPreview.h"
#include "model/ShowState.h"
#include "swf/SWFError.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace generator {
namespace {

using Bytes = std::vector<uint8_t>;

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
        QImage image(width, height, QImage::Format_RGB32);
        QRandomGenerator random(uint32_t(width * 31 + height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixel(x, y, random.generate() | 0xFF000000U);
        EXPECT_TRUE(image.save(QString::fromStdString(Path(name)), format));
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

// A file size limit makes the write fail part way, as a full disk does.
TEST_F(MovieFileTest, FullDiskMidStreamKeepsThePreviousFile) {
    NoisyShow(3);
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 100 * 1024;
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    TNoProgress progress;
    ExpectFailureKeepsOldMovie(progress, {}, swf::TErrorKind::OutputFile);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
}

} // namespace
} // namespace generator
