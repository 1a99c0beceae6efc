// Publishes shows with parvane-cli publish and writes the plans that open the
// published pages themselves in Chromium, where the page's own copy of the
// web player must play the movie, one slide after the other: a three-slide show
// with --html --web-player over HTTP, and the demo show as the user gets it:
// opened from its folder (file://) and over HTTP, and from an AutoRun disc
// image extracted to a folder. Both shows are also opened from their folder
// with sound held back by the browser, the demo with its background music.
#include "generator/BuildMovie.h"
#include "generator/PictureGeometry.h"
#include "model/ShowState.h"
#include "project/ProjectFile.h"
#include "swf/JsonWriter.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path OutDir = PARVANE_E2E_PUBLISH;
const fs::path DemoProject = PARVANE_DEMO_PROJECT;

constexpr int StageWidth = 240, StageHeight = 180;
// Pictures the size of the stage: whatever the slide's placement, they cover
// it.
const QColor FirstColor(0xD0, 0x30, 0x20), SecondColor(0x20, 0x60, 0xC0),
    ThirdColor(0x30, 0xA0, 0x40);

void RunProgram(const QString& program, const QStringList& args,
                const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setProcessEnvironment(env);
    process.start(program, args);
    ASSERT_TRUE(process.waitForFinished(-1));
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(process.exitCode(), 0)
        << program.toStdString() << ' ' << args.join(' ').toStdString();
}

void RunCli(const QStringList& args,
            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    RunProgram(PARVANE_CLI, args, env);
}

void Picture(const fs::path& file, const QColor& color) {
    QImage image(StageWidth, StageHeight, QImage::Format_RGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
}

// A pixel of a slide's picture where it rests on the stage: the stage
// point mapped into the picture file as the picture is laid out.
struct TSlidePixel {
    int X = 0, Y = 0;
    QColor Color;
    int Tolerance = 0;
};

// The picture of slide index at stage points that lie in flat parts of it,
// so that a pixel off by one in either direction still gives the colour.
std::vector<TSlidePixel> SlidePixels(const model::TShowState& state, size_t index,
                                     const std::vector<QPoint>& points) {
    const model::TSlideImage& slide = *state.Slides.at(index);
    const QImage picture(QString::fromStdString(state.ResolvePath(slide.ImageFile)));
    EXPECT_FALSE(picture.isNull()) << slide.ImageFile;
    const swf::TWinRect rect =
        generator::PictureRect(state.SlideShow, slide.ImageStyle,
                               generator::TPictureSize{picture.width(), picture.height()}, 0, 0);
    std::vector<TSlidePixel> pixels;
    for (const QPoint& point : points) {
        const int x = (point.x() - rect.Left) * picture.width() / (rect.Right - rect.Left);
        const int y = (point.y() - rect.Top) * picture.height() / (rect.Bottom - rect.Top);
        const QColor color = picture.pixelColor(x, y);
        constexpr int Flat = 6;
        for (int dy = -2; dy <= 2; ++dy) {
            for (int dx = -2; dx <= 2; ++dx) {
                const QColor near = picture.pixelColor(x + dx, y + dy);
                EXPECT_LE(std::max({std::abs(near.red() - color.red()),
                                    std::abs(near.green() - color.green()),
                                    std::abs(near.blue() - color.blue())}),
                          Flat)
                    << slide.ImageFile << " is not flat around " << x << "," << y;
            }
        }
        // Pictures pass through JPEG and the player's scaling.
        constexpr int Tolerance = 12;
        pixels.push_back({point.x(), point.y(), color, Tolerance});
    }
    return pixels;
}

void PixelChecks(swf::TJsonWriter& json, const std::vector<TSlidePixel>& pixels,
                 const char* label) {
    json.Key("checks");
    json.BeginArray();
    for (const TSlidePixel& pixel : pixels) {
        json.BeginObject();
        json.Field("x", pixel.X);
        json.Field("y", pixel.Y);
        json.Field("rgb", pixel.Color.name(QColor::HexRgb).toUpper().toStdString());
        json.Field("tol", pixel.Tolerance);
        json.Field("label", label);
        json.EndObject();
    }
    json.EndArray();
}

// How a plan opens its page: over HTTP or as a file, and whether the browser
// holds sound back until a click.
struct TOpening {
    std::string Name;
    std::string Page; // relative to OutDir
    std::string Open;
    bool AudioBlocked = false;
};

// A slide the plan looks at: its first hold frame and pixels of it.
struct TStop {
    int Frame = 0;
    std::vector<TSlidePixel> Pixels;
    std::string Label;
};

// A slide's index and pixels of it.
using TSlideLook = std::pair<size_t, std::vector<TSlidePixel>>;

// The slides to look at, each at its first hold frame of frames.
std::vector<TStop> Stops(const std::vector<int>& frames, const std::vector<TSlideLook>& slides) {
    std::vector<TStop> stops;
    for (const auto& [index, pixels] : slides)
        stops.push_back({frames.at(index), pixels, "slide " + std::to_string(index + 1)});
    return stops;
}

// Writes the plan that checks the page plays, with sound: each slide at its
// first hold frame, reached after as many frames as lie between them. Over
// HTTP nothing of the offline folder may be asked for. With sound held back
// the movie plays on time all the same, muted under the unmute sign (the
// checks look beneath it), until a click on the stage before the last slide
// takes the sign away; the sound then plays and the last slide still comes
// on time.
void WritePlan(const TOpening& opening, const model::TSlideShow& show,
               const std::vector<TStop>& stops) {
    ASSERT_GE(stops.size(), 2u) << opening.Name;
    swf::TJsonWriter json;
    json.BeginObject();
    json.Field("page", opening.Page);
    json.Field("open", opening.Open);
    json.Field("width", show.MovieWidth);
    json.Field("height", show.MovieHeight);
    if (opening.Open == "http") {
        json.Key("unrequested");
        json.BeginArray();
        json.Value("offline/");
        json.EndArray();
    }
    if (opening.AudioBlocked)
        json.Field("audio", "blocked");
    const auto checks = [&](const TStop& stop, bool unmuted) {
        if (opening.AudioBlocked)
            json.Field("unmuteOverlay", !unmuted);
        json.Field("audioRunning", unmuted);
        PixelChecks(json, stop.Pixels, stop.Label.c_str());
    };
    json.Field("waitFrames", stops.front().Frame);
    checks(stops.front(), !opening.AudioBlocked);
    json.Key("steps");
    json.BeginArray();
    for (size_t i = 1; i < stops.size(); ++i) {
        const bool last = i + 1 == stops.size();
        json.BeginObject();
        if (opening.AudioBlocked && last) {
            const TSlidePixel& on = stops[i - 1].Pixels.front();
            json.Key("click");
            json.BeginArray();
            json.Value(on.X);
            json.Value(on.Y);
            json.EndArray();
        }
        json.Field("waitFrames", stops[i].Frame - stops[i - 1].Frame);
        checks(stops[i], !opening.AudioBlocked || last);
        json.EndObject();
    }
    json.EndArray();
    json.EndObject();
    std::ofstream(OutDir / (opening.Name + ".json")) << json.Text() << '\n';
}

// A three-slide show of plain colours over HTTP, and opened from its folder
// with sound held back.
TEST(PublishPage, MakePagesAndPlans) {
    fs::remove_all(OutDir / "site");
    fs::create_directories(OutDir / "site");
    const std::vector<QColor> colors = {FirstColor, SecondColor, ThirdColor};
    QStringList pictures;
    for (size_t i = 0; i < colors.size(); ++i) {
        const fs::path picture = OutDir / ("slide" + std::to_string(i + 1) + ".png");
        Picture(picture, colors[i]);
        pictures << QString::fromStdString(picture.string());
    }
    const QString project = QString::fromStdString((OutDir / "show.pvs").string());
    // Made anew on every run.
    RunCli(QStringList{"new", project, "--force", "--stage",
                       QString("%1x%2").arg(StageWidth).arg(StageHeight)} +
           pictures);
    RunCli({"publish", project, "--html",
            QString::fromStdString((OutDir / "site/show.htm").string()), "--web-player", "-q"});
    ASSERT_TRUE(fs::is_regular_file(OutDir / "site/ruffle/ruffle.js"));

    model::TShowState state;
    ASSERT_TRUE(project::ReadProject(state, (OutDir / "show.pvs").string()));
    const std::vector<int> frames = generator::SlideFrameNumbers(state);
    ASSERT_EQ(frames.size(), colors.size());
    constexpr int Tolerance = 8;
    std::vector<TSlideLook> slides;
    for (size_t i = 0; i < colors.size(); ++i)
        slides.push_back({i,
                          {{StageWidth / 2, StageHeight / 2, colors[i], Tolerance},
                           {StageWidth / 4, StageHeight / 4, colors[i], Tolerance}}});
    for (const TOpening& opening : std::vector<TOpening>{
             {"page", "site/show.htm", "http"},
             {"page-muted", "site/show.htm", "file", true},
         })
        WritePlan(opening, state.SlideShow, Stops(frames, slides));
}

// The demo show as the user gets it: opened from its folder (file://) and
// over HTTP, and from an AutoRun disc image extracted to a folder, the first
// slide and the fourth; and from its folder with sound held back (the show has
// background music, which the player keeps the pictures in step with), the
// fifth slide too, which comes after the click that unmutes.
TEST(PublishPage, MakeDemoPagesAndPlans) {
    model::TShowState state;
    ASSERT_TRUE(project::ReadProject(state, DemoProject.string()));
    const std::vector<int> frames = generator::SlideFrameNumbers(state);
    ASSERT_EQ(frames.size(), 5u);
    // Clear of the navigator on the left, the texts and the picture's own
    // lettering.
    std::vector<TSlideLook> slides = {{0, SlidePixels(state, 0, {{150, 335}, {420, 40}})},
                                      {3, SlidePixels(state, 3, {{328, 268}, {149, 328}})}};
    const std::vector<TStop> stops = Stops(frames, slides);
    slides.push_back({4, SlidePixels(state, 4, {{250, 260}, {355, 100}})});
    const std::vector<TStop> unmuting = Stops(frames, slides);

    const fs::path demo = OutDir / "demo";
    fs::remove_all(demo);
    fs::create_directories(demo / "site");
    const QString title = "Parvane demo";
    RunCli({"publish", QString::fromStdString(DemoProject.string()), "--html",
            QString::fromStdString((demo / "site/demo.htm").string()), "--title", title,
            "--web-player", "-q"});

    // The AutoRun disc with the page, written as an image and read back as
    // the files a user finds on it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CACHE_HOME", QString::fromStdString((demo / "cache").string()));
    env.insert("PARVANE_DISC_IMAGE", QString::fromStdString((demo / "disc.iso").string()));
    RunCli({"publish", QString::fromStdString(DemoProject.string()), "--burn", "--variant", "html",
            "--title", title, "--web-player", "-q"},
           env);
    RunProgram("xorriso",
               {"-osirrox", "on", "-indev", QString::fromStdString((demo / "disc.iso").string()),
                "-extract", "/", QString::fromStdString((demo / "disc").string())});
    ASSERT_TRUE(fs::is_regular_file(demo / "disc/autorun.htm"));
    ASSERT_TRUE(fs::is_regular_file(demo / "disc/offline/loader.js"));

    for (const TOpening& opening : std::vector<TOpening>{
             {"demo-file", "demo/site/demo.htm", "file"},
             {"demo-muted", "demo/site/demo.htm", "file", true},
             {"demo-http", "demo/site/demo.htm", "http"},
             {"demo-disc", "demo/disc/autorun.htm", "file"},
         })
        WritePlan(opening, state.SlideShow, opening.AudioBlocked ? unmuting : stops);
}

} // namespace
