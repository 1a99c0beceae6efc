/*
 * Turns a show state into a Flash movie. It checks the planned frame count against the 16-bit
 * limit and creates a stage-sized movie. ComposeMovie then writes the stage pass and, for each
 * slide, its composition, transition, hold and end-of-slide actions, with a tail after the last
 * slide that returns to the first. BuildMovie keeps the whole movie and makes its stream at the
 * end, while the stream variant of BuildMovieFile writes the header first and streams each
 * finished part through PartDone. ShowFrames and the frame-number helpers compute the same plan
 * without building anything.
 */
#include "BuildMovie.h"

#include "SlideComposition.h"
#include "StageLayers.h"
#include "TransitionEffects.h"
#include "flash/FlashActionScript.h"
#include "swf/SWFError.h"

#include <algorithm>
#include <cassert>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <utility>

namespace generator {
namespace {

constexpr int64_t TwipsPerPixel = 20;
constexpr int MovieVersion = 6;
// The last slide's jumps push frame 0.
constexpr uint16_t LastSlideJumpFrame = 0;
constexpr char CreateMovieCaption[] = "Create Movie";

// Clamps a 64-bit frame sum into int, so a number past the int range comes back as the largest int
// instead of wrapping.
int SaturatedInt(int64_t value) {
    return int(std::clamp<int64_t>(value, std::numeric_limits<int>::min(),
                                   std::numeric_limits<int>::max()));
}

// Pixels times 20, computed in 64 bits: 640 pixels become 12800 twips, and any size whose twips
// leave the int32 range, such as 200000000 pixels, throws a Limit error naming the side.
int32_t StageTwips(int32_t pixels, const char* side) {
    const int64_t twips = int64_t(pixels) * TwipsPerPixel;
    if (twips < std::numeric_limits<int32_t>::min() || twips > std::numeric_limits<int32_t>::max())
        throw swf::ESWFError(std::string("Movie: a stage ") + side + " of " +
                                 std::to_string(pixels) + " pixels is out of range",
                             swf::TErrorKind::Limit);
    return int32_t(twips);
}

// The frames the plan writes: each transition's frames, each hold (at least
// its last frame) and the tail.
int64_t PlannedFrames(const model::TShowState& state) {
    // With two or more slides, adds the tail written after the last slide: the first slide's
    // transition, clamped at 0, plus its one frame. Three slides with transition 10 and hold 50
    // plan 180 + 11 = 191 frames.
    int64_t frames = ShowFrames(state);
    if (state.Slides.size() > 1)
        frames += std::max<int64_t>(state.Slides.front()->TransitionFrames, 0) + 1;
    return frames;
}

void WriteEndOfSlideActions(flash::TFlashMovie& movie, const model::TSlideShow& show,
                            bool lastSlide) {
    // With autoplay, slides run on unless they are last; the last one either jumps back and plays
    // (Loop) or stops. Without autoplay every slide stops, and a looping last slide also jumps to
    // frame 0 and stops there.
    if (show.AutoPlay) {
        if (!lastSlide)
            return;
        if (show.Loop)
            movie.FrameActions().GotoAndPlay(LastSlideJumpFrame);
        else
            movie.FrameActions().Stop();
        return;
    }
    movie.FrameActions().Stop();
    if (lastSlide && show.Loop)
        movie.FrameActions().GotoAndStop(LastSlideJumpFrame);
}

// A file met twice (the first slide's sound in the tail, a picture and its
// thumbnail) is reported once.
std::vector<TBuildWarning> Distinct(const std::vector<TBuildWarning>& warnings) {
    std::vector<TBuildWarning> distinct;
    std::set<std::pair<std::string, std::string>> seen;
    for (const TBuildWarning& warning : warnings) {
        // insert reports false for a file and message pair already seen, so only the first of each
        // is kept, in the original order.
        if (seen.insert({warning.FileName, warning.Message}).second)
            distinct.push_back(warning);
    }
    return distinct;
}

// Closes the progress window however the build ends.
class TProgressScope {
public:
    explicit TProgressScope(TProgress& progress) : Progress(progress) {}
    // Closing in the destructor covers returns and exceptions alike, including a cancel thrown by
    // CheckCancelled.
    ~TProgressScope() { Progress.ProgressClose(); }
    TProgressScope(const TProgressScope&) = delete;
    TProgressScope& operator=(const TProgressScope&) = delete;

private:
    TProgress& Progress;
};

// Lets the stream's own passes (tags, compression) stop on a cancel while it
// is installed.
class TCancelHook {
public:
    TCancelHook(swf::TBasedSWFStream& stream, const TProgress& progress) : Stream(stream) {
        // The lambda holds progress by reference, so the destructor removes it before the reporter
        // can go away while the movie still exists.
        Stream.OnProgress = [&progress](swf::TBasedSWFStream&, int, swf::TProgressStage) {
            CheckCancelled(progress);
        };
    }
    ~TCancelHook() { Stream.OnProgress = nullptr; }
    TCancelHook(const TCancelHook&) = delete;
    TCancelHook& operator=(const TCancelHook&) = delete;

private:
    swf::TBasedSWFStream& Stream;
};

// The frame count of the movie the show makes, refused when a movie cannot
// count it. A movie without slides still shows its stage for one frame.
uint16_t MovieFrames(const model::TShowState& state) {
    const int64_t frames = PlannedFrames(state);
    // For example, an empty show plans 0 frames and returns 1, and a plan of 70000 frames throws a
    // Limit error.
    if (frames > MaxMovieFrames)
        throw swf::ESWFError("Movie: the slides take " + std::to_string(frames) +
                                 " frames, more than the " + std::to_string(MaxMovieFrames) +
                                 " frames of a movie",
                             swf::TErrorKind::Limit);
    return uint16_t(std::max<int64_t>(frames, 1));
}

// The stage pass and every slide, into the movie; false when slide
// composition failed. The build's PartDone hears of every part finished.
bool ComposeMovie(flash::TFlashMovie& movie, TMovieBuild& build) {
    const model::TShowState& state = build.State;
    const model::TSlideShow& show = state.SlideShow;
    TProgress& progress = build.Progress;
    // Every slide takes a frame at least, so the count fits easily.
    const int count = int(state.Slides.size());
    BuildStage(&movie, build);

    for (int i = 0; i < count; ++i) {
        // Slides advance the second half of the 0 to 2 × count progress range, one step each, and
        // a cancel is checked before each slide.
        progress.ProgressPosition(count + i);
        CheckCancelled(progress);
        const model::TSlideImage& slide = *state.Slides[size_t(i)];
        if (!ComposeSlide(movie, build, slide, i))
            return false;
        // The transition goes from the previous slide's picture to this one; the first slide has
        // no outgoing picture.
        const TSlidePicture incoming = build.SlidePicture(size_t(i));
        std::optional<TSlidePicture> outgoing;
        if (i > 0)
            outgoing.emplace(build.SlidePicture(size_t(i - 1)));
        AddTransition(movie, show, incoming, outgoing ? &*outgoing : nullptr);
        // The hold shows IntervalFrames frames in all: IntervalFrames − 1 here, then the one after
        // the end-of-slide actions, which carries those actions. A hold of 0 or 1 gives just that
        // one frame, as ShowFrames counts it.
        if (slide.IntervalFrames > 1)
            movie.ShowFrame(uint16_t(slide.IntervalFrames - 1));
        const bool lastSlide = i == count - 1;
        WriteEndOfSlideActions(movie, show, lastSlide);
        movie.ShowFrame(1);

        // The tail composes the first slide again, runs its transition out of the last slide's
        // picture, then jumps to the first slide's hold frame taken from the navigator plan.
        if (lastSlide && count > 1) {
            if (!ComposeSlide(movie, build, *state.Slides.front(), 0))
                return false;
            AddTransition(movie, show, build.SlidePicture(0), &incoming);
            const int first = build.Nav.Slides.front().SlideFrameNumber;
            assert(first >= 0 && first <= MaxMovieFrames && "the plan fits a movie's frames");
            movie.FrameActions().GotoAndPlay(uint16_t(first));
            movie.ShowFrame(1);
        }
        // PartDone runs once per slide, after the tail for the last slide, so a streaming writer
        // can emit each slide's tags as soon as they are complete.
        if (build.PartDone)
            build.PartDone();
    }
    return true;
}

} // namespace

std::unique_ptr<flash::TFlashMovie> NewShowMovie(const model::TSlideShow& show) {
    auto movie = std::make_unique<flash::TFlashMovie>(0, 0, StageTwips(show.MovieWidth, "width"),
                                                      StageTwips(show.MovieHeight, "height"),
                                                      float(show.FramePerSecond), false);
    movie->SetPixelUnits(true);
    movie->SetVersion(MovieVersion);
    movie->SetCompressed(true);
    return movie;
}

TBuildResult BuildMovie(const model::TShowState& state, TProgress& progress,
                        const TBuildOptions& options) {
    // Called only for its check: an over-long show throws before any movie or progress window
    // exists.
    MovieFrames(state);
    auto movie = NewShowMovie(state.SlideShow);
    progress.ProgressShow(CreateMovieCaption, 0, 2 * int(state.Slides.size()), 0);
    // Declared after ProgressShow, so the window is closed only once it has been shown.
    const TProgressScope progressScope(progress);
    TMovieBuild build(state, progress, options);
    // A failed composition still returns the warnings gathered so far, without a movie.
    if (!ComposeMovie(*movie, build))
        return {nullptr, Distinct(build.Warnings)};
    {
        // The movie outlives the reporter, so the hook goes with the pass.
        const TCancelHook hook(*movie, progress);
        movie->MakeStream();
    }
    return {std::move(movie), Distinct(build.Warnings)};
}

TMovieFileResult BuildMovieFile(const model::TShowState& state, TProgress& progress,
                                const TBuildOptions& options, const std::string& fileName) {
    swf::TSafeFileStream file(fileName);
    TMovieFileResult result = BuildMovieFile(state, progress, options, file);
    // Only a written movie is committed; a failed composition or an exception leaves the file
    // uncommitted.
    if (result.Written)
        file.Commit();
    return result;
}

TMovieFileResult BuildMovieFile(const model::TShowState& state, TProgress& progress,
                                const TBuildOptions& options, swf::TSafeFileStream& output) {
    const uint16_t frames = MovieFrames(state);
    auto movie = NewShowMovie(state.SlideShow);
    const int count = int(state.Slides.size());
    progress.ProgressShow(CreateMovieCaption, 0, 2 * count, 0);
    const TProgressScope progressScope(progress);

    // The header holds the frame count before the first tag.
    movie->SetFrameCount(frames);
    swf::TStreamedMovieFile file(
        *movie, output, [&progress](uint64_t) { CheckCancelled(progress); }, options.Threads);
    // Reset after the header is written, so the frames shown while composing are counted from zero
    // and can be compared with the plan after EndTags.
    movie->SetFrameCount(0);
    TMovieBuild build(state, progress, options);
    // The tags start once the stage pass has met the background music, whose
    // stream head comes first.
    bool begun = false;
    // Each finished part is written out at once: the first call opens the tag stream, and every
    // call writes the tags gathered so far.
    build.PartDone = [&] {
        if (!begun)
            movie->BeginTags(file.Tags());
        begun = true;
        movie->WriteTags();
    };
    TMovieFileResult result;
    if (!ComposeMovie(*movie, build)) {
        result.Warnings = Distinct(build.Warnings);
        return result;
    }
    // A show without slides never calls PartDone, so the tags are opened here.
    if (!begun)
        movie->BeginTags(file.Tags());
    movie->EndTags();
    // A composition that wrote a different number of frames than the header announced throws
    // instead of finishing the file.
    if (movie->FrameCount() != frames)
        throw swf::ESWFError("Movie: " + std::to_string(movie->FrameCount()) +
                             " frames written where the plan has " + std::to_string(frames));
    progress.ProgressPosition(2 * count);
    file.Finish();
    result.Written = true;
    result.FrameCount = frames;
    result.Warnings = Distinct(build.Warnings);
    return result;
}

int64_t ShowFrames(const model::TShowState& state) {
    int64_t frames = 0;
    // Negative transitions count as 0 and holds under 1 count as 1, so a slide with transition −3
    // and hold 0 takes 1 frame.
    for (const auto& slide : state.Slides)
        frames += std::max<int64_t>(slide->TransitionFrames, 0) +
                  std::max<int64_t>(slide->IntervalFrames, 1);
    return frames;
}

int SlideFrameNumber(const model::TShowState& state, int index) {
    if (index < 0 || size_t(index) >= state.Slides.size())
        return 0;
    // Sums the earlier slides' hold and transition as stored, without the clamps of ShowFrames,
    // then adds this slide's transition. Slides (10, 50) and (5, 30) as (transition, hold) give
    // slide 1 the frame 1 + 60 + 5 = 66.
    int64_t frame = 1;
    for (int j = 0; j < index; ++j)
        frame += int64_t(state.Slides[size_t(j)]->IntervalFrames) +
                 state.Slides[size_t(j)]->TransitionFrames;
    return SaturatedInt(frame + state.Slides[size_t(index)]->TransitionFrames);
}

std::vector<int> SlideFrameNumbers(const model::TShowState& state) {
    std::vector<int> numbers;
    numbers.reserve(state.Slides.size());
    // The same running sum as SlideFrameNumber, done in one pass: start holds the first frame of
    // the current slide's transition.
    int64_t start = 1;
    for (const auto& slide : state.Slides) {
        numbers.push_back(SaturatedInt(start + slide->TransitionFrames));
        start += int64_t(slide->IntervalFrames) + slide->TransitionFrames;
    }
    return numbers;
}

} // namespace generator
