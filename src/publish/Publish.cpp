/*
 * Runs each output as one job: check the files it writes and reads, build the show through a
 * writer from ShowWriter straight into the output's file, write the rest, and gather the result.
 * ShowWriter's writer fills the frame count, warnings and skipped files of a TPublishResult it
 * holds by reference, so that result must still exist when the output calls the writer. The HTML
 * and AutoRun jobs hold a TOutputFolder that removes the folders they made unless the write
 * succeeds. The last two functions judge and round the size of a web player movie.
 */
#include "publish/Publish.h"

#include "project/ProgramFolders.h"
#include "publish/OutputFolder.h"
#include "swf/SWFError.h"
#include "swf/SWFTools.h"
#include "swf/Streams.h"

#include <filesystem>

namespace publish {

namespace {

namespace fs = std::filesystem;

constexpr uintmax_t BytesPerMegabyte = 1'000'000;

// Keeps only the message of each warning, in the order the build reported them.
std::vector<std::string> WarningTexts(const std::vector<generator::TBuildWarning>& warnings) {
    std::vector<std::string> texts;
    for (const generator::TBuildWarning& warning : warnings)
        texts.push_back(warning.Message);
    return texts;
}

// Builds the show straight into the output's file, collecting the frame
// count and the skipped files into result. A show whose slides cannot be
// composed, and a cancel even when the build did not stop early, throw, so
// the output puts nothing in place.
TMovieWriter ShowWriter(const model::TShowState& state, generator::TProgress& progress,
                        const generator::TBuildOptions& options, TPublishResult& result) {
    // Everything is captured by reference: the writer is only valid while the state, progress,
    // options and result passed here live, as they do within each Publish call below.
    return [&state, &progress, &options, &result](swf::TSafeFileStream& file) {
        const generator::TMovieFileResult built =
            generator::BuildMovieFile(state, progress, options, file);
        const std::vector<std::string> warnings = WarningTexts(built.Warnings);
        result.Warnings.insert(result.Warnings.end(), warnings.begin(), warnings.end());
        result.SkippedFiles += generator::SkippedFiles(built.Warnings);
        // Warnings are collected before this check, but a throw here discards the result anyway,
        // and the output's file is left as it was.
        if (!built.Written)
            throw swf::ESWFError(NotComposedMessage(state));
        // Checked after the build returns, so a cancel that came too late to stop the build still
        // aborts the output; FrameCount is only set once both checks pass.
        generator::CheckCancelled(progress);
        result.FrameCount = built.FrameCount;
    };
}

} // namespace

// With a project file named x the message reads "x: the slides could not be composed"; an unsaved
// show gets the sentence without a name.
std::string NotComposedMessage(const model::TShowState& state) {
    if (state.ProjectFileName.empty())
        return "The slides could not be composed.";
    return state.ProjectFileName + ": the slides could not be composed";
}

void CheckPlayable(const model::TShowState& state) {
    const model::TSlideShow& show = state.SlideShow;
    // Both sides must be within the limit; a side equal to MaxPlayedStageSide still passes.
    if (show.MovieWidth <= swf::MaxPlayedStageSide && show.MovieHeight <= swf::MaxPlayedStageSide)
        return;
    throw swf::ESWFError("The stage of " + std::to_string(show.MovieWidth) + " x " +
                             std::to_string(show.MovieHeight) +
                             " pixels is larger than the player shows: at most " +
                             std::to_string(swf::MaxPlayedStageSide) + " pixels each way",
                         swf::TErrorKind::Limit);
}

TPublishResult PublishMovie(const model::TShowState& state, const std::string& fileName,
                            generator::TProgress& progress,
                            const generator::TBuildOptions& options) {
    // The file check comes before the writer runs, so a refused output builds nothing.
    CheckPublishFiles(state, MovieFiles(fileName));
    TPublishResult result;
    WriteMovieFile(fileName, ShowWriter(state, progress, options, result));
    result.Movie = fileName;
    return result;
}

TPublishResult PublishHtml(const model::TShowState& state, const std::string& fileName,
                           const THtmlSettings& settings, generator::TProgress& progress,
                           const generator::TBuildOptions& options) {
    CheckPublishFiles(state, HtmlFiles(fileName, settings));
    TPublishResult result;
    // The page's folder is made before writing; if WriteHtmlOutput throws, this object's
    // destructor removes the folders it made, and Keep below runs only on success.
    TOutputFolder folder(fs::path(fileName).parent_path().string());
    result.Html = WriteHtmlOutput(fileName, settings, state.SlideShow,
                                  ShowWriter(state, progress, options, result));
    folder.Keep();
    result.Movie = result.Html.Movie;
    result.WebPlayer = settings.WebPlayer;
    return result;
}

TPublishResult PublishExecutable(const model::TShowState& state, const std::string& fileName,
                                 const TExeSettings& settings, generator::TProgress& progress,
                                 const generator::TBuildOptions& options) {
    // The stub's path is needed first because ExecutableFiles takes it, so the file check can
    // refuse an output that would land on the stub.
    const std::string stub = project::LibexecFile(PlayerStubName);
    CheckPlayable(state);
    CheckPublishFiles(state, ExecutableFiles(fileName, stub));
    TPublishResult result;
    WriteExecutable(fileName, stub, settings, state.SlideShow,
                    ShowWriter(state, progress, options, result));
    result.Executable = fileName;
    return result;
}

std::string AutoRunFolder(TAutoRunTarget target, const std::string& folder) {
    // For Burn the caller's folder is ignored and the staging folder is used instead.
    return target == TAutoRunTarget::Burn ? project::TmpCDDir() : folder;
}

TPublishResult PublishAutoRun(const model::TShowState& state, TAutoRunTarget target,
                              const std::string& folder, const TAutoRunSettings& settings,
                              generator::TProgress& progress,
                              const generator::TBuildOptions& options) {
    TPublishResult result;
    result.Folder = AutoRunFolder(target, folder);
    // Only the executable variant is played by our own player, so only it checks the stage size.
    if (settings.Variant == TAutoRunVariant::Executable)
        CheckPlayable(state);
    TPublishFiles files = AutoRunFiles(result.Folder, settings);
    // The disc image is added to the written files so it is checked against the inputs and the
    // other outputs like any of them.
    if (target == TAutoRunTarget::Burn && !settings.DiscImage.empty())
        files.Written.push_back({settings.DiscImage, "the disc image"});
    CheckPublishFiles(state, files);
    TOutputFolder made(result.Folder);
    TMovieWriter movie = ShowWriter(state, progress, options, result);
    if (target == TAutoRunTarget::Burn) {
        // The previous show's files go once the new movie is complete, so a
        // cancelled build leaves them; the new one is not in place yet.
        movie = [build = std::move(movie)](swf::TSafeFileStream& file) {
            build(file);
            PrepareBurnFolder();
        };
    }
    // The possibly wrapped writer is what WriteAutoRunFiles calls, so for Burn the staging folder
    // is prepared only after the movie was built without throwing.
    TAutoRunFiles written = WriteAutoRunFiles(result.Folder, settings, state.SlideShow, movie);
    made.Keep();
    std::error_code ignored;
    // A missing or unreadable icon is only a warning: an error from the query counts as not a
    // regular file.
    if (!settings.IconFile.empty() && !std::filesystem::is_regular_file(settings.IconFile, ignored))
        result.Warnings.push_back(settings.IconFile +
                                  ": no such icon file; the default icon takes its place");
    if (settings.Variant == TAutoRunVariant::Html) {
        // Only the HTML variant has a movie path in the result, which LargeWebPlayerMovie reads to
        // find the file's size.
        result.Movie = (std::filesystem::path(result.Folder) / AutoRunMovieName).string();
        result.WebPlayer = settings.WebPlayer;
    }
    result.FolderFiles = std::move(written.Written);
    result.Warnings.insert(result.Warnings.end(), written.Warnings.begin(), written.Warnings.end());
    return result;
}

std::optional<uintmax_t> LargeWebPlayerMovie(const TPublishResult& result,
                                             const generator::TBuildOptions& options,
                                             uintmax_t limit) {
    if (!result.WebPlayer || options.FitPictures)
        return std::nullopt;
    std::error_code error;
    const uintmax_t size = fs::file_size(result.Movie, error);
    // A movie whose size cannot be read is not reported as large; a size equal to the limit is not
    // large either.
    if (error || size <= limit)
        return std::nullopt;
    return size;
}

uintmax_t WholeMegabytes(uintmax_t bytes) {
    // Rounds half up: 1,499,999 bytes give 1, 1,500,000 give 2, and anything under 500,000 gives
    // 0.
    return bytes / BytesPerMegabyte + (bytes % BytesPerMegabyte >= BytesPerMegabyte / 2 ? 1 : 0);
}

} // namespace publish
