// Publishes a two-slide show with parvane-cli publish --html --web-player and
// writes the plan that opens the published page itself in Chromium: the
// page's own copy of the web player must play the movie, first slide, then
// second.
#include "generator/BuildMovie.h"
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

namespace {

namespace fs = std::filesystem;

const fs::path OutDir = PARVANE_E2E_PUBLISH;

constexpr int StageWidth = 240, StageHeight = 180;
// Two pictures the size of the stage: whatever the slide's placement, they
// cover it.
const QColor FirstColor(0xD0, 0x30, 0x20), SecondColor(0x20, 0x60, 0xC0);

void RunCli(const QStringList& args) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(PARVANE_CLI, args);
    ASSERT_TRUE(process.waitForFinished(-1));
    ASSERT_EQ(process.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(process.exitCode(), 0) << "parvane-cli " << args.join(' ').toStdString();
}

void Picture(const fs::path& file, const QColor& color) {
    QImage image(StageWidth, StageHeight, QImage::Format_RGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
}

TEST(PublishPage, MakePageAndPlan) {
    fs::remove_all(OutDir);
    fs::create_directories(OutDir / "site");
    Picture(OutDir / "first.png", FirstColor);
    Picture(OutDir / "second.png", SecondColor);
    const QString project = QString::fromStdString((OutDir / "show.pvs").string());
    RunCli({"new", project, "--stage", QString("%1x%2").arg(StageWidth).arg(StageHeight),
            QString::fromStdString((OutDir / "first.png").string()),
            QString::fromStdString((OutDir / "second.png").string())});
    RunCli({"publish", project, "--html",
            QString::fromStdString((OutDir / "site/show.htm").string()), "--web-player", "-q"});
    ASSERT_TRUE(fs::is_regular_file(OutDir / "site/ruffle/ruffle.js"));

    model::TShowState state;
    ASSERT_TRUE(project::ReadProject(state, (OutDir / "show.pvs").string()));
    const std::vector<int> frames = generator::SlideFrameNumbers(state);
    ASSERT_EQ(frames.size(), 2u);

    const auto check = [](swf::TJsonWriter& json, int x, int y, const QColor& color,
                          const char* label) {
        json.BeginObject();
        json.Field("x", x);
        json.Field("y", y);
        json.Field("rgb", std::string(color.name(QColor::HexRgb).toUpper().toStdString()));
        json.Field("label", label);
        json.EndObject();
    };
    const auto checks = [&](swf::TJsonWriter& json, const QColor& color, const char* label) {
        json.Key("checks");
        json.BeginArray();
        check(json, StageWidth / 2, StageHeight / 2, color, label);
        check(json, StageWidth / 4, StageHeight / 4, color, label);
        json.EndArray();
    };
    swf::TJsonWriter json;
    json.BeginObject();
    json.Field("page", "site/show.htm");
    json.Field("width", StageWidth);
    json.Field("height", StageHeight);
    json.Field("waitFrames", frames[0]);
    checks(json, FirstColor, "first slide");
    json.Key("steps");
    json.BeginArray();
    json.BeginObject();
    json.Field("waitFrames", frames[1] - frames[0]);
    checks(json, SecondColor, "second slide");
    json.EndObject();
    json.EndArray();
    json.EndObject();
    std::ofstream(OutDir / "page.json") << json.Text() << '\n';
}

} // namespace
