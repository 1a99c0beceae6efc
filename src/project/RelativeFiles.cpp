#include "project/RelativeFiles.h"

#include "model/Paths.h"

#include <utility>

namespace project {

namespace {

constexpr char RelativeMark = '\\';
// Both platforms' folder separators and the Windows drive mark.
constexpr std::string_view PathSeparators = "/\\:";

bool MakeRelative(std::string& path) {
    std::string relative = MakeRelativePath(path);
    if (relative == path)
        return false;
    path = std::move(relative);
    return true;
}

} // namespace

std::string MakeRelativePath(std::string_view path) {
    if (path.empty() || model::IsRelativePath(path))
        return std::string(path);
    size_t separator = path.find_last_of(PathSeparators);
    std::string_view name = separator == std::string_view::npos ? path : path.substr(separator + 1);
    if (name.empty())
        return {};
    return RelativeMark + std::string(name);
}

size_t CreateRelativeFiles(model::TShowState& state) {
    size_t changed = 0;
    for (auto& slide : state.Slides) {
        changed += MakeRelative(slide->ImageFile);
        changed += MakeRelative(slide->SoundFile);
    }
    model::TSlideShow& show = state.SlideShow;
    changed += MakeRelative(show.FrameImageFile);
    changed += MakeRelative(show.BackImageFile);
    changed += MakeRelative(show.BackSoundFile);
    if (changed > 0)
        state.Modified = true;
    return changed;
}

} // namespace project
