#include "publish/Publish.h"

#include "project/ProgramFolders.h"
#include "swf/SWFError.h"
#include "swf/Streams.h"

#include <filesystem>

namespace publish {

namespace {

// Made when missing, as the AutoRun folder is.
void EnsureFolder(const std::string& folder) {
    if (!folder.empty() && !project::EnsureFolder(folder))
        throw swf::ESWFError("Cannot create the folder \"" + folder + "\"",
                             swf::TErrorKind::OutputFile);
}

// The movie's complete file, built after the files were checked.
struct TMovieBytes {
    std::vector<uint8_t> Bytes;
    uint16_t FrameCount = 0;
};

TMovieBytes BuildBytes(const model::TShowState& state, const TPublishFiles& output,
                       generator::TProgress& progress, const generator::TBuildOptions& options,
                       std::vector<std::string>& warnings) {
    TOutputBuild build = BuildForOutput(state, output, progress, options);
    warnings = std::move(build.Warnings);
    if (!build.Movie)
        throw swf::ESWFError(NotComposedMessage(state));
    swf::TMemoryStream stream;
    build.Movie->SaveToStream(stream);
    generator::CheckCancelled(progress);
    return {std::move(stream.Data), build.Movie->FrameCount()};
}

} // namespace

TOutputBuild BuildForOutput(const model::TShowState& state, const TPublishFiles& output,
                            generator::TProgress& progress,
                            const generator::TBuildOptions& options) {
    CheckPublishFiles(state, output);
    generator::TBuildResult result = generator::BuildMovie(state, progress, options);
    generator::CheckCancelled(progress);
    TOutputBuild build{std::move(result.Movie), {}};
    for (const generator::TBuildWarning& warning : result.Warnings)
        build.Warnings.push_back(warning.Message);
    return build;
}

std::string NotComposedMessage(const model::TShowState& state) {
    if (state.ProjectFileName.empty())
        return "The slides could not be composed.";
    return state.ProjectFileName + ": the slides could not be composed";
}

TPublishResult PublishMovie(const model::TShowState& state, const std::string& fileName,
                            generator::TProgress& progress,
                            const generator::TBuildOptions& options) {
    TPublishResult result;
    const TMovieBytes movie =
        BuildBytes(state, MovieFiles(fileName), progress, options, result.Warnings);
    WriteMovieFile(fileName, movie.Bytes);
    result.Movie = fileName;
    result.FrameCount = movie.FrameCount;
    return result;
}

TPublishResult PublishHtml(const model::TShowState& state, const std::string& fileName,
                           const THtmlSettings& settings, generator::TProgress& progress,
                           const generator::TBuildOptions& options) {
    TPublishResult result;
    const TMovieBytes movie =
        BuildBytes(state, HtmlFiles(fileName, settings), progress, options, result.Warnings);
    EnsureFolder(std::filesystem::path(fileName).parent_path().string());
    result.Html = WriteHtmlOutput(fileName, settings, state.SlideShow, movie.Bytes);
    result.Movie = result.Html.Movie;
    result.FrameCount = movie.FrameCount;
    return result;
}

TPublishResult PublishExecutable(const model::TShowState& state, const std::string& fileName,
                                 const TExeSettings& settings, generator::TProgress& progress,
                                 const generator::TBuildOptions& options) {
    TPublishResult result;
    const std::string stub = project::LibexecFile(PlayerStubName);
    const TMovieBytes movie =
        BuildBytes(state, ExecutableFiles(fileName, stub), progress, options, result.Warnings);
    WriteExecutable(fileName, stub, settings, state.SlideShow, movie.Bytes);
    result.Executable = fileName;
    return result;
}

std::string AutoRunFolder(TAutoRunTarget target, const std::string& folder) {
    return target == TAutoRunTarget::Burn ? project::TmpCDDir() : folder;
}

TPublishResult PublishAutoRun(const model::TShowState& state, TAutoRunTarget target,
                              const std::string& folder, const TAutoRunSettings& settings,
                              generator::TProgress& progress,
                              const generator::TBuildOptions& options) {
    TPublishResult result;
    result.Folder = AutoRunFolder(target, folder);
    const TMovieBytes movie = BuildBytes(state, AutoRunFiles(result.Folder, settings), progress,
                                         options, result.Warnings);
    if (target == TAutoRunTarget::Burn)
        PrepareBurnFolder();
    else
        EnsureFolder(result.Folder);
    std::error_code ignored;
    if (!settings.IconFile.empty() && !std::filesystem::is_regular_file(settings.IconFile, ignored))
        result.Warnings.push_back(settings.IconFile +
                                  ": no such icon file; the default icon takes its place");
    TAutoRunFiles files = WriteAutoRunFiles(result.Folder, settings, state.SlideShow, movie.Bytes);
    if (settings.Variant == TAutoRunVariant::Html)
        result.Movie = (std::filesystem::path(result.Folder) / AutoRunMovieName).string();
    result.FrameCount = movie.FrameCount;
    result.FolderFiles = std::move(files.Written);
    result.Warnings.insert(result.Warnings.end(), files.Warnings.begin(), files.Warnings.end());
    return result;
}

} // namespace publish
