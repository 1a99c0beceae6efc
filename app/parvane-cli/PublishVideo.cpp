/*
 * Publishes a project as a video file. The target's format and every option are checked before the
 * project is read, so a usage error never waits on the file. SettingsOf turns the size, quality
 * and navigator options into video settings. PublishVideo then reads the show, checks its files
 * against the video's own outputs and writes the video. It prints the build warnings, a summary
 * line with frames, size and bytes, and last the files that were skipped.
 */
#include "PublishVideo.h"

#include "ShowBuild.h"
#include "project/ProjectFile.h"
#include "swf/SWFError.h"
#include "video/VideoOutput.h"

#include <array>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <utility>

namespace cli {

namespace {

constexpr char SizeSeparator = 'x';

constexpr std::array<std::pair<std::string_view, video::TVideoQuality>, 3> QualityNames{{
    {"LOW", video::TVideoQuality::Low},
    {"MEDIUM", video::TVideoQuality::Medium},
    {"HIGH", video::TVideoQuality::High},
}};

// ok only moves from true to false, so one bad side fails the whole size. Signs are rejected by
// hand because from_chars accepts a leading '-'. Each side must also lie within
// MinVideoSide..MaxVideoSide.
int SideOf(std::string_view text, bool& ok) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [stop, error] = std::from_chars(text.data(), end, value);
    ok = ok && !text.empty() && text.front() != '-' && text.front() != '+' &&
         error == std::errc() && stop == end && value >= video::MinVideoSide &&
         value <= video::MaxVideoSide;
    return value;
}

video::TVideoSettings SettingsOf(const TArguments& args) {
    video::TVideoSettings settings;
    if (auto size = args.Value(SizeOption)) {
        // The split is at the first 'x'. "1280x720" gives the sides "1280" and "720". For
        // "640x480x2" the height text is "480x2", which fails the stop == end test.
        const size_t separator = size->find(SizeSeparator);
        bool ok = separator != std::string::npos;
        if (ok) {
            const std::string_view text = *size;
            settings.Width = SideOf(text.substr(0, separator), ok);
            settings.Height = SideOf(text.substr(separator + 1), ok);
        }
        if (!ok)
            throw EUsageError(std::string(SizeOption) + " takes WxH, each side " +
                              std::to_string(video::MinVideoSide) + " to " +
                              std::to_string(video::MaxVideoSide) + ", not '" + *size + "'");
    }
    if (auto quality = args.Value(QualityOption)) {
        // Names must match exactly and are case-sensitive, so "low" is rejected.
        const auto found = std::find_if(QualityNames.begin(), QualityNames.end(),
                                        [&](const auto& named) { return named.first == *quality; });
        if (found == QualityNames.end())
            throw EUsageError(std::string(QualityOption) +
                              " must be one of LOW|MEDIUM|HIGH, not '" + *quality + "'");
        settings.Quality = found->second;
    }
    settings.Navigator = !args.Has(NoNavigatorOption);
    return settings;
}

} // namespace

int PublishVideo(const TArguments& args, const std::string& target) {
    if (!video::VideoFormatOf(target))
        throw EUsageError(std::string(VideoOption) +
                          " takes a file ending in .mp4 or .webm, not '" + target + "'");
    const video::TVideoSettings settings = SettingsOf(args);

    const std::string& projectFile = args.Positionals.front();
    model::TShowState state;
    ReadShow(projectFile, state);
    video::TVideoResult result;
    try {
        // A swf error from the file check or from the write becomes a command error.
        publish::CheckPublishFiles(state, video::VideoFiles(target));
        result =
            video::WriteVideo(target, state, settings, *BuildProgress(args), MovieOptions(args));
    } catch (const swf::ESWFError& e) {
        // Its message names the file.
        throw ECommandError(e.what());
    }
    PrintBuildWarnings(result.Warnings);
    // The warnings are already printed here, so a failed composition still shows them.
    if (!result.Written)
        throw ECommandError(projectFile + ": the slides could not be composed");
    std::error_code sizeError;
    // The error_code form does not throw. A size that cannot be read is reported as 0 bytes
    // instead of failing a video that was written.
    const uintmax_t size = std::filesystem::file_size(target, sizeError);
    std::cout << "Video written to " << WrittenPath(target) << " (" << result.Frames << " frames, "
              << result.Width << 'x' << result.Height << ", " << (sizeError ? 0 : size)
              << " bytes)\n";
    PrintSkippedFiles(generator::SkippedFiles(result.Warnings));
    return ExitSuccess;
}

} // namespace cli
