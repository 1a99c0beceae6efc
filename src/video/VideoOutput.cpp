#include "video/VideoOutput.h"

#include "generator/Colors.h"
#include "player/DisplayList.h"
#include "player/MovieData.h"
#include "player/PlayerMovie.h"
#include "player/Render.h"
#include "player/SoundMixer.h"
#include "player/SoundTrack.h"
#include "publish/Publish.h"
#include "swf/SWFError.h"
#include "swf/Streams.h"
#include "video/VideoEncoder.h"

#include <QPainter>
#include <algorithm>
#include <cassert>
#include <cctype>
#include <cmath>
#include <limits>

namespace video {

namespace {

constexpr const char* ProgressCaption = "Create Video";

std::string LowerCase(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Closes the progress also when the work fails half-way.
class TProgressShown {
public:
    TProgressShown(generator::TProgress& progress, int frames) : Progress(progress) {
        Progress.ProgressShow(ProgressCaption, 0, frames, 0);
    }
    ~TProgressShown() { Progress.ProgressClose(); }
    TProgressShown(const TProgressShown&) = delete;
    TProgressShown& operator=(const TProgressShown&) = delete;

private:
    generator::TProgress& Progress;
};

struct TLoadedShow {
    std::shared_ptr<const player::TPlayerMovie> Movie;
    std::vector<generator::TBuildWarning> Warnings;
};

// The show as the video plays it: once through, as with AutoPlay, and with
// the navigator only when asked for. The one place that turns the show into
// a movie for the player.
TLoadedShow BuildVideoMovie(const std::string& targetFileName, const model::TShowState& state,
                            const TVideoSettings& settings, generator::TProgress& progress,
                            const generator::TBuildOptions& buildOptions) {
    model::TShowState shown = state.Copy();
    shown.SlideShow.AutoPlay = true;
    if (!settings.Navigator)
        shown.SlideShow.NavigatorStyle = model::TNavigatorStyle::None;
    // The movie streams into a temporary file beside the video, which is
    // never put in place and goes once the player has read it, so the build
    // holds no movie in memory.
    swf::TSafeFileStream movieFile(targetFileName);
    generator::TMovieFileResult built =
        generator::BuildMovieFile(shown, progress, buildOptions, movieFile);
    TLoadedShow loaded{nullptr, std::move(built.Warnings)};
    if (!built.Written)
        return loaded;
    // The player reads the movie as it plays it, from its own unpacked copy;
    // the compressed file goes when this returns.
    loaded.Movie = player::LoadMovieFile(movieFile.WorkingFileName());
    return loaded;
}

struct TLayout {
    QSize Size;   // of the video, even
    QRectF Stage; // where the stage is drawn in it
};

int EvenUp(int side) {
    return side + side % 2;
}

TLayout LayoutOf(QSize stage, const TVideoSettings& settings) {
    if (settings.Width <= 0 || settings.Height <= 0) {
        // Drawn pixel for pixel; an odd side gets one line of background.
        return {QSize(EvenUp(stage.width()), EvenUp(stage.height())),
                QRectF(QPointF(0, 0), QSizeF(stage))};
    }
    // Inside the size asked for, so an odd side loses a line.
    const QSize size(std::max(2, settings.Width - settings.Width % 2),
                     std::max(2, settings.Height - settings.Height % 2));
    const double scale =
        std::min(double(size.width()) / stage.width(), double(size.height()) / stage.height());
    // Whole pixels, so the stage's edges stay sharp against the bars.
    const int width = std::clamp(int(std::lround(stage.width() * scale)), 1, size.width());
    const int height = std::clamp(int(std::lround(stage.height() * scale)), 1, size.height());
    return {size, QRectF((size.width() - width) / 2, (size.height() - height) / 2, width, height)};
}

// The frame size asked for, or the stage's, checked before anything is built.
void CheckSize(const model::TSlideShow& show, const TVideoSettings& settings,
               const std::string& fileName) {
    const bool asked = settings.Width > 0 && settings.Height > 0;
    const int64_t width = asked ? settings.Width : EvenUp(std::max(show.MovieWidth, 0));
    const int64_t height = asked ? settings.Height : EvenUp(std::max(show.MovieHeight, 0));
    if (width <= MaxVideoSide && height <= MaxVideoSide && width * height <= MaxVideoPixels)
        return;
    throw swf::ESWFError(
        "Cannot write \"" + fileName + "\": a video frame of " + std::to_string(width) + " x " +
            std::to_string(height) + " pixels is too large; a video is at most " +
            std::to_string(MaxVideoSide) + " pixels each way and " +
            std::to_string(MaxVideoPixels) + " pixels in all (" + std::to_string(MaxVideoSide) +
            " x " + std::to_string(MaxVideoPixels / MaxVideoSide) + ")",
        swf::TErrorKind::Limit);
}

// The sample the frame begins at, at the output rate.
int64_t FrameSample(int64_t frame, int frameRate) {
    return frame * player::SoundOutputRate / frameRate;
}

} // namespace

std::optional<TVideoFormat> VideoFormatOf(const std::string& fileName) {
    const std::string name = LowerCase(fileName);
    if (name.ends_with(".mp4"))
        return TVideoFormat::MP4;
    if (name.ends_with(".webm"))
        return TVideoFormat::WebM;
    return std::nullopt;
}

publish::TPublishFiles VideoFiles(const std::string& targetFileName) {
    return {{{targetFileName, "the video"}}, {}};
}

int VideoFrameCount(const model::TShowState& state) {
    int64_t frames = 0;
    for (const auto& slide : state.Slides)
        frames += int64_t(slide->TransitionFrames) + slide->IntervalFrames;
    return int(std::min<int64_t>(frames, std::numeric_limits<int>::max()));
}

TVideoResult WriteVideo(const std::string& targetFileName, const model::TShowState& state,
                        const TVideoSettings& settings, generator::TProgress& progress,
                        const generator::TBuildOptions& buildOptions) {
    const std::optional<TVideoFormat> format = VideoFormatOf(targetFileName);
    if (!format)
        throw swf::ESWFError("Cannot write \"" + targetFileName +
                                 "\": a video file's name ends in .mp4 or .webm",
                             swf::TErrorKind::OutputFile);
    const int frames = VideoFrameCount(state);
    if (frames <= 0)
        throw swf::ESWFError("Cannot write \"" + targetFileName + "\": the show has no slides");
    const int frameRate = state.SlideShow.FramePerSecond;
    if (frameRate <= 0)
        throw swf::ESWFError("Cannot write \"" + targetFileName + "\": the frame rate is " +
                             std::to_string(frameRate));

    publish::CheckPlayable(state);
    CheckSize(state.SlideShow, settings, targetFileName);
    TLoadedShow show = BuildVideoMovie(targetFileName, state, settings, progress, buildOptions);
    TVideoResult result;
    result.Warnings = std::move(show.Warnings);
    if (!show.Movie)
        return result;
    const player::TPlayerMovie& movie = *show.Movie;
    // The movie holds the pass and the way back to the first slide after it.
    assert(movie.FrameCount() >= frames && "the movie holds every frame of the pass");
    const TLayout layout = LayoutOf(movie.StageSize(), settings);

    auto track = std::make_shared<const player::TSoundTrack>(player::LoadSoundTrack(movie));
    for (const std::string& warning : track->Warnings)
        result.Warnings.push_back({"", warning});
    player::TSoundMixer mixer;
    mixer.SetTrack(track);

    // The encoder writes the file by its name; it goes in place once whole.
    swf::TSafeFileStream file(targetFileName);
    TEncoderSettings encoding;
    encoding.Format = *format;
    encoding.Quality = settings.Quality;
    encoding.Width = layout.Size.width();
    encoding.Height = layout.Size.height();
    encoding.FrameRate = frameRate;
    encoding.FrameCount = frames;
    TVideoEncoder encoder(file.WorkingFileName(), targetFileName, encoding);

    const QColor bars = generator::ToQColor(state.SlideShow.BackColor);
    QImage picture(layout.Size, QImage::Format_ARGB32_Premultiplied);
    player::TDisplayList list;
    player::TDisplayList drawn;
    std::vector<int16_t> sound;
    bool toldInPart = false;
    TProgressShown shown(progress, frames);
    for (int frame = 0; frame < frames; ++frame) {
        if (progress.ProgressCancelled())
            throw swf::ESWFError("The video was cancelled", swf::TErrorKind::Cancelled);
        player::ApplyFrame(movie.Data(), frame, list);
        // What the player shows is its display list: an unchanged list is
        // the same picture, so a hold is drawn and converted once.
        if (frame > 0 && list == drawn) {
            encoder.RepeatFrame();
        } else {
            picture.fill(bars);
            QPainter painter(&picture);
            painter.fillRect(layout.Stage, movie.BackgroundColor());
            const bool complete = player::PaintDisplayList(painter, movie, list, {}, layout.Stage);
            painter.end();
            if (!complete && !toldInPart) {
                toldInPart = true;
                result.Warnings.push_back({"", player::DrawnInPartMessage(frame + 1)});
            }
            encoder.AddFrame(picture);
            drawn = list;
        }
        mixer.FrameEntered(frame, true);
        const int64_t samples = FrameSample(frame + 1, frameRate) - FrameSample(frame, frameRate);
        sound.resize(size_t(samples) * player::SoundOutputChannels);
        mixer.Mix(sound.data(), int(samples));
        encoder.AddSound(sound);
        progress.ProgressPosition(frame + 1);
    }
    encoder.Finish();
    file.Commit();
    result.Written = true;
    result.Frames = frames;
    result.Width = layout.Size.width();
    result.Height = layout.Size.height();
    return result;
}

} // namespace video
