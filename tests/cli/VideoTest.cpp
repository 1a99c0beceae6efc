// parvane-cli publish --video as a user runs it, each file read back with
// ffprobe and ffmpeg: the codecs, frame count and rate and the sound's
// length; frames against parvane-cli render of the same movie; a slide's
// sound in step with its frames; the letterbox of another size; the
// navigator left out; usage errors, skipped files and a full disk.
#include "CliRun.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>

namespace {

using namespace clitest;

const QString DemoProject = QStringLiteral(PARVANE_DEMO "/demo.pvs");
// The demo: five slides of 24 transition and 60 hold frames at 30 fps.
constexpr int DemoFrames = 5 * (24 + 60);
constexpr int DemoRate = 30;
constexpr int SoundRate = 44100;

TRun Tool(const char* program, const QStringList& args) {
    return RunCli(args, {.Program = QString::fromLatin1(program)});
}

struct TStream {
    QString Type;
    QString Codec;
    QString FrameRate;
    int Frames = 0;
    int Width = 0;
    int Height = 0;
    QString PixelFormat;
};

// Every stream's frames counted by decoding.
std::vector<TStream> Probe(const QString& file) {
    const TRun run = Tool("ffprobe", {"-v", "error", "-count_frames", "-show_entries",
                                      "stream=codec_type,codec_name,r_frame_rate,nb_read_frames,"
                                      "width,height,pix_fmt",
                                      "-of", "json", file});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    std::vector<TStream> streams;
    for (const QJsonValue& value : QJsonDocument::fromJson(run.Out)["streams"].toArray()) {
        const QJsonObject s = value.toObject();
        streams.push_back({s["codec_type"].toString(), s["codec_name"].toString(),
                           s["r_frame_rate"].toString(), s["nb_read_frames"].toString().toInt(),
                           s["width"].toInt(), s["height"].toInt(), s["pix_fmt"].toString()});
    }
    return streams;
}

// The sound decoded as 44.1 kHz stereo, one value per sample frame (the
// larger magnitude of the two channels).
std::vector<int> DecodedSound(const QString& file) {
    const TRun run = Tool("ffmpeg", {"-v", "error", "-i", file, "-map", "0:a", "-f", "s16le", "-ac",
                                     "2", "-ar", QString::number(SoundRate), "-"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    std::vector<int> levels(size_t(run.Out.size()) / 4);
    const auto* samples = reinterpret_cast<const int16_t*>(run.Out.constData());
    for (size_t i = 0; i < levels.size(); ++i)
        levels[i] = std::max(std::abs(int(samples[2 * i])), std::abs(int(samples[2 * i + 1])));
    return levels;
}

// Frame number (from 1) of the video, as ffmpeg decodes it.
QImage VideoFrame(const QString& file, int frame, const QString& picture) {
    const TRun run = Tool("ffmpeg", {"-v", "error", "-y", "-i", file, "-vf",
                                     QStringLiteral("select=eq(n\\,%1)").arg(frame - 1),
                                     "-frames:v", "1", "-pix_fmt", "rgb24", picture});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    return QImage(picture).convertToFormat(QImage::Format_RGB32);
}

QImage RenderedFrame(const QString& movie, int frame, const QString& picture) {
    const TRun run = RunCli({"render", movie, "--frame", QString::number(frame), "-o", picture});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    return QImage(picture).convertToFormat(QImage::Format_RGB32);
}

// Of the luma (BT.601), as video quality is measured: the colour planes of
// 4:2:0 video have half the resolution each way, which alone keeps a
// colourful picture's RGB figure near 30 dB whatever the encoder does.
double LumaPsnr(const QImage& a, const QImage& b) {
    EXPECT_EQ(a.size(), b.size());
    if (a.size() != b.size())
        return 0;
    auto luma = [](QRgb p) { return 0.299 * qRed(p) + 0.587 * qGreen(p) + 0.114 * qBlue(p); };
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const double d = luma(a.pixel(x, y)) - luma(b.pixel(x, y));
            sum += d * d;
        }
    }
    const double mse = sum / (double(a.width()) * a.height());
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

bool Near(QColor a, QColor b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

void WritePicture(const QString& file, QColor colour, QSize size = {160, 120}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(file));
}

// A mono 16-bit WAV: loud for clickSamples, nothing after.
void WriteClick(const QString& file, int clickSamples, int totalSamples) {
    QByteArray data;
    for (int i = 0; i < totalSamples; ++i) {
        const int16_t value = i < clickSamples ? ((i / 10) % 2 ? 20000 : -20000) : 0;
        data.append(reinterpret_cast<const char*>(&value), 2);
    }
    auto le32 = [](uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto le16 = [](uint16_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    QByteArray wav = "RIFF" + le32(uint32_t(36 + data.size())) + "WAVEfmt " + le32(16) + le16(1) +
                     le16(1) + le32(SoundRate) + le32(SoundRate * 2) + le16(2) + le16(16) + "data" +
                     le32(uint32_t(data.size())) + data;
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(wav);
}

// A small show: a 160x120 stage with a red background, a blue and a green
// slide (the green one starts a click), T frames of transition and I of hold
// each, at 25 fps.
constexpr int SmallT = 3;
constexpr int SmallI = 5;
constexpr int SmallRate = 25;
const QColor SmallBack(255, 0, 0);
const QColor SmallBlue(0, 0, 255);

QString SmallShow(const QTemporaryDir& dir, const QStringList& extraPictures = {}) {
    WritePicture(dir.filePath("blue.png"), SmallBlue);
    WritePicture(dir.filePath("green.png"), QColor(0, 255, 0));
    WriteClick(dir.filePath("click.wav"), 441, 4410);
    const QString show = dir.filePath("small.pvs");
    TRun run = RunCli(QStringList{"new", show, "--stage", "160x120", dir.filePath("blue.png"),
                                  dir.filePath("green.png")} +
                      extraPictures);
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    run = RunCli({"set", show, "BackColor=#FF0000", "FramePerSecond=" + QString::number(SmallRate),
                  "NavigatorStyle=None"});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    run = RunCli({"set", show, "--all-slides", "TransitionFrames=" + QString::number(SmallT),
                  "IntervalFrames=" + QString::number(SmallI)});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    run = RunCli(
        {"set", show, "--slide", "2", "Sound=True", "SoundFile=" + dir.filePath("click.wav")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    return show;
}

TEST(Video, DemoAsMp4AndWebM) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        QString Name;
        QStringList Options;
        const char* VideoCodec;
        const char* AudioCodec;
        QSize Size;
    } cases[] = {
        {"demo.mp4", {"--quality", "HIGH"}, "h264", "aac", {480, 360}},
        // Small, as VP9 is slow to encode.
        {"demo.webm", {"--quality", "LOW", "--size", "160x120"}, "vp9", "opus", {160, 120}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        const QString video = dir.filePath(c.Name);
        const TRun run = RunCli(QStringList{"publish", DemoProject, "--video", video} + c.Options);
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        EXPECT_TRUE(run.Out.startsWith("Video written to " + video.toUtf8() + " (420 frames, "))
            << run.Out.toStdString();

        const std::vector<TStream> streams = Probe(video);
        ASSERT_EQ(streams.size(), 2u);
        EXPECT_EQ(streams[0].Type, "video");
        EXPECT_EQ(streams[0].Codec, c.VideoCodec);
        EXPECT_EQ(streams[0].PixelFormat, "yuv420p");
        EXPECT_EQ(streams[0].FrameRate, QString::number(DemoRate) + "/1");
        EXPECT_EQ(streams[0].Frames, DemoFrames);
        EXPECT_EQ(QSize(streams[0].Width, streams[0].Height), c.Size);
        EXPECT_EQ(streams[1].Type, "audio");
        EXPECT_EQ(streams[1].Codec, c.AudioCodec);
        // The music plays, and stops with the last frame.
        const std::vector<int> sound = DecodedSound(video);
        const double frameSamples = double(SoundRate) / DemoRate;
        EXPECT_NEAR(double(sound.size()), DemoFrames * frameSamples, frameSamples);
        EXPECT_GT(*std::max_element(sound.begin(), sound.end()), 1000);
    }

    // Frames as our player draws them: a hold, the middle of the first
    // slide's fade, a push from the right and a slide from the top.
    const QString movie = dir.filePath("demo.swf");
    const TRun built = RunCli({"publish", DemoProject, "--swf", movie});
    ASSERT_EQ(built.ExitCode, 0) << built.Err.toStdString();
    for (int frame : {60, 12, 180, 348}) {
        SCOPED_TRACE(frame);
        const QImage ours = VideoFrame(dir.filePath("demo.mp4"), frame, dir.filePath("v.png"));
        const QImage rendered = RenderedFrame(movie, frame, dir.filePath("r.png"));
        EXPECT_GE(LumaPsnr(ours, rendered), 35.0);
    }
}

// The click starts with the second slide's first frame: within one frame's
// time in the decoded sound, which is silent before it.
TEST(Video, SlideSoundInStep) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString show = SmallShow(dir);
    const QString video = dir.filePath("small.mp4");
    const TRun run = RunCli({"publish", show, "--video", video, "-q"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();

    const std::vector<int> sound = DecodedSound(video);
    const double frameSamples = double(SoundRate) / SmallRate;
    ASSERT_NEAR(double(sound.size()), 2 * (SmallT + SmallI) * frameSamples, frameSamples);
    const auto onset = std::find_if(sound.begin(), sound.end(), [](int v) { return v > 8000; });
    ASSERT_NE(onset, sound.end());
    const double expected = (SmallT + SmallI) * frameSamples;
    EXPECT_NEAR(double(onset - sound.begin()), expected, frameSamples);
}

// Another size keeps the stage's proportions; the bars are the background colour.
TEST(Video, LetterboxInBackColor) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString video = dir.filePath("wide.mp4");
    const TRun run =
        RunCli({"publish", SmallShow(dir), "--video", video, "--size", "1280x720", "-q"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const std::vector<TStream> streams = Probe(video);
    ASSERT_FALSE(streams.empty());
    EXPECT_EQ(QSize(streams[0].Width, streams[0].Height), QSize(1280, 720));
    EXPECT_EQ(streams[0].Frames, 2 * (SmallT + SmallI));

    // A hold of the blue slide: the stage is 960x720 in the middle.
    const QImage frame = VideoFrame(video, SmallT + 1, dir.filePath("f.png"));
    ASSERT_EQ(frame.size(), QSize(1280, 720));
    for (QPoint bar : {QPoint(8, 360), QPoint(150, 20), QPoint(1130, 700), QPoint(1271, 360)})
        EXPECT_TRUE(Near(frame.pixelColor(bar), SmallBack)) << bar.x() << ',' << bar.y();
    for (QPoint stage : {QPoint(170, 360), QPoint(640, 360), QPoint(1110, 20)})
        EXPECT_TRUE(Near(frame.pixelColor(stage), SmallBlue)) << stage.x() << ',' << stage.y();
}

// The demo's hold frame without the navigator is the movie of the show with
// its navigator off; with it, the movie as it is.
TEST(Video, NavigatorLeftOut) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDir demo(QStringLiteral(PARVANE_DEMO));
    for (const QString& file : demo.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(demo.filePath(file), dir.filePath(file)));
    const QString plain = dir.filePath("demo.pvs");
    ASSERT_EQ(RunCli({"set", plain, "NavigatorStyle=None"}).ExitCode, 0);
    const QString withNav = dir.filePath("nav.swf");
    const QString withoutNav = dir.filePath("plain.swf");
    ASSERT_EQ(RunCli({"publish", DemoProject, "--swf", withNav}).ExitCode, 0);
    ASSERT_EQ(RunCli({"publish", plain, "--swf", withoutNav}).ExitCode, 0);
    const int hold = 60;
    const QImage navigator = RenderedFrame(withNav, hold, dir.filePath("n.png"));
    const QImage bare = RenderedFrame(withoutNav, hold, dir.filePath("b.png"));
    ASSERT_LT(LumaPsnr(navigator, bare), 30.0) << "the demo shows a navigator";

    const QString video = dir.filePath("bare.mp4");
    const TRun run = RunCli(
        {"publish", DemoProject, "--video", video, "--no-navigator", "--quality", "HIGH", "-q"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QImage ours = VideoFrame(video, hold, dir.filePath("v.png"));
    EXPECT_GE(LumaPsnr(ours, bare), 35.0);
    EXPECT_LT(LumaPsnr(ours, navigator), 30.0);
}

TEST(Video, UsageErrors) {
    const struct {
        QStringList Args;
        const char* Message;
    } cases[] = {
        {{"--video", "show.avi"}, "--video takes a file ending in .mp4 or .webm"},
        {{"--video", ""}, "empty --video"},
        {{"--video", "a.mp4", "--swf", "a.swf"}, "give exactly one of"},
        {{"--video", "a.mp4", "--size", "1280"}, "--size takes WxH"},
        {{"--video", "a.mp4", "--size", "0x720"}, "--size takes WxH"},
        {{"--video", "a.mp4", "--size", "-2x720"}, "--size takes WxH"},
        {{"--video", "a.mp4", "--size", "99999x720"}, "--size takes WxH"},
        {{"--video", "a.mp4", "--quality", "best"}, "--quality must be one of LOW|MEDIUM|HIGH"},
        {{"--video", "a.mp4", "--title", "T"}, "--title does not apply to --video"},
        {{"--swf", "a.swf", "--size", "640x480"}, "--size does not apply to --swf"},
        {{"--html", "a.htm", "--no-navigator"}, "--no-navigator does not apply to --html"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        const TRun run =
            RunCli(QStringList{"publish", DemoProject} + c.Args, {.WorkingDir = dir.path()});
        EXPECT_EQ(run.ExitCode, 2);
        EXPECT_TRUE(run.Err.startsWith("parvane-cli: publish: ")) << run.Err.toStdString();
        EXPECT_EQ(run.Err.count('\n'), 1);
        EXPECT_TRUE(run.Err.contains(c.Message)) << run.Err.toStdString();
        EXPECT_TRUE(run.Out.isEmpty());
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// A frame larger than the formats define, asked for or the stage's, is
// refused before anything is built: the encoders would take gigabytes.
TEST(Video, FramesLargerThanTheFormatsDefineAreRefusedFirst) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const TRun made = RunCli(
        {"new", dir.filePath("tall.pvs"), "--stage", "6000x8000", PARVANE_DEMO "/1-dawn.jpg"});
    ASSERT_EQ(made.ExitCode, 0) << made.Err.toStdString();
    const struct {
        QStringList Args;
        const char* Size;
    } cases[] = {
        {{"publish", DemoProject, "--video", "big.mp4", "--size", "8192x8192"}, "8192 x 8192"},
        {{"publish", dir.filePath("tall.pvs"), "--video", "tall.webm"}, "6000 x 8000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Args.join(' ').toStdString());
        const TRun run = RunCli(c.Args, {.WorkingDir = dir.path()});
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Err.count('\n'), 1) << run.Err.toStdString();
        EXPECT_TRUE(
            run.Err.contains(QByteArray("a video frame of ") + c.Size + " pixels is too large"))
            << run.Err.toStdString();
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"tall.pvs"});
}

// A damaged picture is skipped with the warning build gives; a disk that
// fills up leaves the old video as it was and no other file.
TEST(Video, DamagedPictureAndFullDisk) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString broken = dir.filePath("broken.png");
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, 'x'));
    }
    const QString show = SmallShow(dir, {broken});
    const TRun build = RunCli({"build", show, "-o", dir.filePath("small.swf"), "-q"});
    ASSERT_EQ(build.ExitCode, 0) << build.Err.toStdString();
    ASSERT_TRUE(build.Err.contains("broken.png")) << build.Err.toStdString();
    const QString video = dir.filePath("small.webm");
    const TRun run = RunCli({"publish", show, "--video", video, "-q"});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Err, build.Err);
    EXPECT_EQ(Probe(video).front().Frames, 3 * (SmallT + SmallI));

    const QByteArray old = "the old video";
    {
        QFile file(video);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(old);
    }
    const QStringList before = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    const TRun full =
        RunCli({"publish", show, "--video", video, "-q"}, {.InChild = FileSizeLimit(2048)});
    EXPECT_EQ(full.ExitCode, 1);
    EXPECT_TRUE(full.Err.contains(video.toUtf8())) << full.Err.toStdString();
    EXPECT_EQ(FileBytes(video), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files, QDir::Name), before);
}

} // namespace
