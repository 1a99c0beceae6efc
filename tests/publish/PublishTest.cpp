// The outputs as whole jobs on a real show: each output's movie, wherever its
// layout puts it, is the show built in memory once inflated, and a cancel or
// a full disk part way through leaves the previous output as it was.
#include "publish/Publish.h"

#include "../generator/FileSizeLimit.h"
#include "../generator/GuiApplication.h"
#include "../generator/NoisyImage.h"
#include "model/ProgramFolders.h"
#include "swf/SWFError.h"
#include "swf/SWFFile.h"
#include "swf/Streams.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

constexpr size_t MaxRead = size_t(64) << 20;
// Larger than a write or two, so a movie written at the wrong offset would
// overwrite some of it.
std::string StubBytes() {
    std::string stub;
    for (int i = 0; i < 1000; ++i)
        stub += "stand-in stub " + std::to_string(i);
    return stub;
}

Bytes Read(const fs::path& path) {
    return swf::ReadWholeFile(path.string(), MaxRead);
}

void Put(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Every file below folder, relative, with its content; none when the folder
// is missing.
std::map<std::string, Bytes> Tree(const fs::path& folder) {
    std::map<std::string, Bytes> tree;
    if (!fs::exists(folder))
        return tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            tree[fs::relative(entry.path(), folder).string()] = Read(entry.path());
    }
    return tree;
}

// Counts its queries and cancels from the n-th on (never with n = 0).
class TCancellingProgress final : public generator::TProgress {
public:
    explicit TCancellingProgress(long long cancelAt = 0) : CancelAt(cancelAt) {}
    void ProgressShow(const std::string&, int, int, int) override {}
    void ProgressPosition(int) override {}
    void ProgressClose() override {}
    bool ProgressCancelled() const override {
        const long long query = ++Queries;
        return CancelAt != 0 && query >= CancelAt;
    }

    long long CancelAt;
    mutable std::atomic<long long> Queries{0};
};

// One output: how it is published, the folder it writes into and where its
// movie is found afterwards.
struct TOutput {
    const char* Name;
    std::function<publish::TPublishResult(generator::TProgress&)> Publish;
    fs::path Folder;
    std::function<Bytes()> Movie;
};

class PublishTest : public testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }

    void SetUp() override {
        ASSERT_TRUE(Temp.isValid());
        Dir = Temp.path().toStdString();
        Put(Dir / "libexec" / "showrun", StubBytes());
        Put(Dir / "libexec" / "autorun", "launcher");
        Put(Dir / "data" / "ruffle" / "ruffle.js", "player script");
        Put(Dir / "data" / "offline" / "loader.js", "loader script");
        Put(Dir / "data" / "offline" / "ruffle" / "core.wasm" / "1.js", "player data");
        Put(Dir / "data" / "held-sound.js", "clock script");
        Put(Dir / "data" / "Default.ico", "icon");
        fs::create_directories(Dir / "out");
        ::setenv(model::LibexecDirVariable, (Dir / "libexec").c_str(), 1);
        ::setenv(model::DataDirVariable, (Dir / "data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (Dir / "cache").c_str(), 1);
        for (int i = 0; i < 3; ++i)
            AddSlide(NoisyPicture("p" + std::to_string(i) + ".png", 160 + i, 120, "PNG"));
        AddSlide(NoisyPicture("p.jpg", 150, 100, "JPEG"));
    }
    void TearDown() override {
        ::unsetenv(model::LibexecDirVariable);
        ::unsetenv(model::DataDirVariable);
        ::unsetenv("XDG_CACHE_HOME");
    }

    // Noise, so that the movie is far larger than one block of the
    // compressed stream and than the file size limit of the full-disk case.
    std::string NoisyPicture(const std::string& name, int width, int height, const char* format) {
        const std::string path = (Dir / "pictures" / name).string();
        fs::create_directories(Dir / "pictures");
        EXPECT_TRUE(NoisyImage(width, height).save(QString::fromStdString(path), format));
        return path;
    }
    void AddSlide(const std::string& picture) {
        model::TSlideImage& slide = State.NewSlide();
        slide.ImageFile = picture;
        slide.TransitionFrames = 4;
        slide.IntervalFrames = 3;
    }

    static Bytes ExecutableMovie(const fs::path& file) {
        const Bytes bytes = Read(file);
        const auto payload = publish::ParseExecutable(bytes, file.string());
        EXPECT_TRUE(payload) << file;
        if (!payload)
            return {};
        // The stub stands whole before the block the tail points to.
        const std::string stub = StubBytes();
        EXPECT_EQ(payload->StubSize, stub.size());
        EXPECT_TRUE(std::string(bytes.begin(), bytes.begin() + payload->StubSize) == stub);
        EXPECT_EQ(payload->Title, "Beach");
        return payload->Movie;
    }

    std::vector<TOutput> Outputs() {
        const generator::TBuildOptions options{.Threads = 1};
        publish::THtmlSettings page;
        page.WebPlayer = true;
        publish::TExeSettings exe;
        exe.Title = "Beach";
        publish::TAutoRunSettings discExe;
        discExe.Exe = exe;
        publish::TAutoRunSettings discPage;
        discPage.Variant = publish::TAutoRunVariant::Html;
        const fs::path out = Dir / "out";
        const fs::path burn = publish::AutoRunFolder(publish::TAutoRunTarget::Burn, "");
        return {
            {"movie",
             [=, this](generator::TProgress& progress) {
                 return publish::PublishMovie(State, (out / "show.swf").string(), progress,
                                              options);
             },
             out, [=] { return Read(out / "show.swf"); }},
            {"page with the web player",
             [=, this](generator::TProgress& progress) {
                 return publish::PublishHtml(State, (out / "site" / "show.htm").string(), page,
                                             progress, options);
             },
             out,
             [=] {
                 const Bytes movie = Read(out / "site" / "show.swf");
                 // The offline copy is the movie too: one part for a small one.
                 const Bytes part = Read(out / "site" / "offline" / "show.swf" / "1.js");
                 const std::string text(part.begin(), part.end());
                 const size_t from = text.find("},\"") + 3;
                 const QByteArray data = QByteArray::fromBase64(
                     QByteArray::fromStdString(text.substr(from, text.rfind("\");") - from)));
                 EXPECT_TRUE(Bytes(data.begin(), data.end()) == movie)
                     << "the offline data is not the movie";
                 return movie;
             }},
            {"executable",
             [=, this](generator::TProgress& progress) {
                 return publish::PublishExecutable(State, (out / "show").string(), exe, progress,
                                                   options);
             },
             out, [=] { return ExecutableMovie(out / "show"); }},
            {"AutoRun executable in a folder",
             [=, this](generator::TProgress& progress) {
                 return publish::PublishAutoRun(State, publish::TAutoRunTarget::Folder,
                                                (out / "disc").string(), discExe, progress,
                                                options);
             },
             out, [=] { return ExecutableMovie(out / "disc" / "autorun.exe"); }},
            {"AutoRun page for burning",
             [=, this](generator::TProgress& progress) {
                 return publish::PublishAutoRun(State, publish::TAutoRunTarget::Burn, "", discPage,
                                                progress, options);
             },
             burn, [=] { return Read(fs::path(burn) / "autorun.swf"); }},
        };
    }

    QTemporaryDir Temp;
    fs::path Dir;
    model::TShowState State;
};

TEST_F(PublishTest, EveryOutputHoldsTheMovieBuiltInMemory) {
    generator::TNoProgress progress;
    const generator::TBuildResult built = generator::BuildMovie(State, progress, {.Threads = 1});
    ASSERT_TRUE(built.Movie);
    swf::TMemoryStream saved;
    built.Movie->SaveToStream(saved);
    const Bytes reference = swf::ReadSWFFile(saved.Data).Bytes;

    Bytes first;
    for (const TOutput& output : Outputs()) {
        SCOPED_TRACE(output.Name);
        const publish::TPublishResult result = output.Publish(progress);
        EXPECT_EQ(result.FrameCount, built.Movie->FrameCount());
        const Bytes movie = output.Movie();
        ASSERT_FALSE(movie.empty());
        // Inflated, the movie is the one saved from memory, and its header
        // counts its bytes.
        const swf::TSWFFile file = swf::ReadSWFFile(movie);
        EXPECT_EQ(file.Signature, "CWS");
        EXPECT_EQ(file.FileLength, file.Bytes.size());
        EXPECT_TRUE(file.Bytes == reference) << "the inflated movies differ";
        // Every output carries the same movie file.
        if (first.empty())
            first = movie;
        EXPECT_TRUE(movie == first) << "the movie differs from the plain output's";
        for (const auto& [name, bytes] : Tree(output.Folder))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
}

// Only a page that plays its movie in the web player, with pictures at full
// size, has a movie too large for it, and only above the limit (here the
// movie's own size less one byte, then its size).
TEST_F(PublishTest, OnlyAWebPlayerMovieOfFullSizePicturesAboveTheLimitIsLarge) {
    generator::TNoProgress progress;
    const generator::TBuildOptions full{.Threads = 1};
    const generator::TBuildOptions reduced{.FitPictures = true, .Threads = 1};
    publish::THtmlSettings page;
    page.WebPlayer = true;
    publish::TAutoRunSettings discPage;
    discPage.Variant = publish::TAutoRunVariant::Html;
    discPage.WebPlayer = true;
    const std::string out = (Dir / "out").string();
    struct TCase {
        const char* Name;
        std::function<publish::TPublishResult(const generator::TBuildOptions&)> Publish;
        generator::TBuildOptions Options;
        bool Large;
    };
    const std::vector<TCase> cases = {
        {"page with the web player",
         [&](const auto& options) {
             return publish::PublishHtml(State, out + "/a.htm", page, progress, options);
         },
         full, true},
        {"page with the web player, pictures reduced",
         [&](const auto& options) {
             return publish::PublishHtml(State, out + "/b.htm", page, progress, options);
         },
         reduced, false},
        {"page alone",
         [&](const auto& options) {
             return publish::PublishHtml(State, out + "/c.htm", {}, progress, options);
         },
         full, false},
        {"AutoRun page with the web player",
         [&](const auto& options) {
             return publish::PublishAutoRun(State, publish::TAutoRunTarget::Folder, out + "/disc",
                                            discPage, progress, options);
         },
         full, true},
        {"movie",
         [&](const auto& options) {
             return publish::PublishMovie(State, out + "/d.swf", progress, options);
         },
         full, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const publish::TPublishResult result = c.Publish(c.Options);
        const uintmax_t size = fs::file_size(result.Movie);
        EXPECT_EQ(publish::LargeWebPlayerMovie(result, c.Options, size - 1),
                  c.Large ? std::optional(size) : std::nullopt);
        EXPECT_EQ(publish::LargeWebPlayerMovie(result, c.Options, size), std::nullopt);
        EXPECT_EQ(publish::LargeWebPlayerMovie(result, c.Options), std::nullopt);
    }
}

TEST(PublishSizes, MegabytesAreWholeAndRounded) {
    const std::pair<uintmax_t, uintmax_t> cases[] = {
        {0, 0}, {499'999, 0}, {500'000, 1}, {276'323'205, 276}, {200'500'000, 201}};
    for (const auto& [bytes, megabytes] : cases)
        EXPECT_EQ(publish::WholeMegabytes(bytes), megabytes) << bytes;
}

TEST_F(PublishTest, CancelOrFullDiskKeepsThePreviousOutput) {
    const auto expectKept = [](const TOutput& output, const std::function<void()>& publish,
                               const std::function<void(const swf::ESWFError&)>& check) {
        const auto before = Tree(output.Folder);
        try {
            publish();
            ADD_FAILURE() << "the output was written";
        } catch (const swf::ESWFError& error) {
            check(error);
        }
        EXPECT_TRUE(Tree(output.Folder) == before) << "the previous output changed";
    };
    const auto cancelled = [](const swf::ESWFError& error) {
        EXPECT_EQ(error.Kind(), swf::TErrorKind::Cancelled) << error.what();
        EXPECT_EQ(dynamic_cast<const publish::EExecutableError*>(&error), nullptr);
    };

    for (const TOutput& output : Outputs()) {
        SCOPED_TRACE(output.Name);
        // The previous output, and how many queries a whole publish makes.
        TCancellingProgress survey;
        output.Publish(survey);
        ASSERT_GT(survey.Queries, 2);
        // Part way through the build, and at its very end, once the movie
        // is complete but not in place.
        for (const long long at : {survey.Queries / 2, survey.Queries.load()}) {
            SCOPED_TRACE(at);
            TCancellingProgress progress(at);
            expectKept(
                output, [&] { output.Publish(progress); }, cancelled);
        }

        // A file size limit makes the movie's write fail part way, as a full
        // disk does.
        const generator::TFileSizeLimit limit(64 * 1024);
        generator::TNoProgress progress;
        expectKept(
            output, [&] { output.Publish(progress); },
            [](const swf::ESWFError& error) {
                // The executable's writer reports its own I/O error.
                if (dynamic_cast<const publish::EExecutableError*>(&error) == nullptr) {
                    EXPECT_EQ(error.Kind(), swf::TErrorKind::OutputFile) << error.what();
                }
            });
    }

    // A page cancelled into folders of its own leaves none of them.
    TCancellingProgress atOnce(1);
    const fs::path fresh = Dir / "fresh";
    EXPECT_THROW(
        publish::PublishHtml(State, (fresh / "site" / "show.htm").string(), {}, atOnce, {}),
        swf::ESWFError);
    EXPECT_FALSE(fs::exists(fresh));
}

} // namespace
