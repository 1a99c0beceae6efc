/*
 * Rewrites the picture and sound paths of a show state into a relative form, a backslash and the
 * bare file name. CreateRelativeFiles passes each slide's image and sound path and the show's
 * three background paths through MakeRelative, which counts every change in one shared
 * TRelativeFiles. When the project has a file name and the path names an existing regular file,
 * the relative form must resolve back to that same file before it replaces the path; if it does
 * not, the path goes into Kept. Otherwise MakeRelativePath builds the form unchecked.
 */
#include "project/RelativeFiles.h"

#include "model/Paths.h"

#include <filesystem>
#include <optional>
#include <system_error>
#include <utility>

namespace project {

namespace {

namespace fs = std::filesystem;

constexpr char RelativeMark = '\\';
// Both platforms' folder separators and the Windows drive mark.
constexpr std::string_view PathSeparators = "/\\:";

// The relative form of a path that names a file here: a backslash and the
// name after the last '/', kept only when it resolves to that same file.
std::optional<std::string> CheckedRelativePath(const std::string& path,
                                               const std::string& projectFileName) {
    const fs::path file(path);
    // filename() splits only at '/' here, so "/home/u/pic.png" gives "\pic.png".
    const std::string relative = RelativeMark + file.filename().string();
    std::error_code error;
    // If the resolved path does not exist, equivalent sets error and the check fails, so the
    // absolute path is kept.
    if (fs::equivalent(model::ResolvePath(relative, projectFileName), file, error) && !error)
        return relative;
    return std::nullopt;
}

void MakeRelative(std::string& path, const std::string& projectFileName, TRelativeFiles& result) {
    if (path.empty() || model::IsRelativePath(path))
        return;
    std::error_code error;
    // An error from is_regular_file counts as "not a file", so a path stored on another machine
    // takes the unchecked branch.
    const bool checkable = !projectFileName.empty() && fs::is_regular_file(path, error);
    std::string relative;
    if (checkable) {
        const auto checked = CheckedRelativePath(path, projectFileName);
        if (!checked) {
            result.Kept.push_back(path);
            return;
        }
        relative = *checked;
    } else {
        relative = MakeRelativePath(path);
    }
    // Counts only real changes; a path whose relative form is itself is left alone.
    if (relative == path)
        return;
    path = std::move(relative);
    ++result.Changed;
}

} // namespace

std::string MakeRelativePath(std::string_view path) {
    if (path.empty() || model::IsRelativePath(path))
        return std::string(path);
    // Any of '/', '\' or ':' ends the folder part, so both "C:\Pics\a.jpg" and "C:a.jpg" become
    // "\a.jpg".
    size_t separator = path.find_last_of(PathSeparators);
    std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
    // For "dir/" the name after the separator is empty, and the result is an empty path.
    if (name.empty())
        return {};
    return RelativeMark + std::string(name);
}

TRelativeFiles CreateRelativeFiles(model::TShowState& state) {
    TRelativeFiles result;
    const std::string& project = state.ProjectFileName;
    for (auto& slide : state.Slides) {
        MakeRelative(slide->ImageFile, project, result);
        MakeRelative(slide->SoundFile, project, result);
    }
    model::TSlideShow& show = state.SlideShow;
    MakeRelative(show.FrameImageFile, project, result);
    MakeRelative(show.BackImageFile, project, result);
    MakeRelative(show.BackSoundFile, project, result);
    // A run that changed nothing leaves Modified as it was.
    if (result.Changed > 0)
        state.Modified = true;
    return result;
}

} // namespace project
