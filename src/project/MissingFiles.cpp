/*
 * Finds the media paths a show stores that no longer lead to a file, and points them at same-named
 * files in a chosen folder. One template walks the stored paths in a fixed order, the show's three
 * before each slide's two. It hands the visitor the stored string itself, so the relink can
 * rewrite it in place.
 */
#include "project/MissingFiles.h"

#include "project/RelativeFiles.h"

#include <algorithm>
#include <filesystem>
#include <functional>

namespace project {

namespace {

namespace fs = std::filesystem;

// The kinds the two-argument RelinkMissingFiles passes on.
constexpr TMediaKind AllKinds[] = {TMediaKind::SlidePicture, TMediaKind::SlideSound,
                                   TMediaKind::FramePicture, TMediaKind::BackPicture,
                                   TMediaKind::BackSound};

// Calls visit with every stored path of the show, its kind and its role.
template <class TState, class TVisit> void ForEachMediaPath(TState& state, TVisit visit) {
    auto& show = state.SlideShow;
    visit(show.FrameImageFile, TMediaKind::FramePicture, std::string("the frame picture"));
    visit(show.BackImageFile, TMediaKind::BackPicture, std::string("the background picture"));
    visit(show.BackSoundFile, TMediaKind::BackSound, std::string("the background sound"));
    for (size_t i = 0; i < state.Slides.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        visit(state.Slides[i]->ImageFile, TMediaKind::SlidePicture,
              "the picture of slide " + number);
        visit(state.Slides[i]->SoundFile, TMediaKind::SlideSound, "the sound of slide " + number);
    }
}

bool IsMissing(const model::TShowState& state, const std::string& stored) {
    // An empty path names no file, so it is never missing.
    if (stored.empty())
        return false;
    std::error_code error;
    // exists with an error code returns false on any error, so a path that cannot be checked
    // counts as missing.
    return !fs::exists(state.ResolvePath(stored), error);
}

bool IsFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

} // namespace

std::vector<TMissingFile> MissingFiles(const model::TShowState& state) {
    std::vector<TMissingFile> missing;
    ForEachMediaPath(state, [&](const std::string& stored, TMediaKind kind, std::string role) {
        if (IsMissing(state, stored))
            missing.push_back({kind, std::move(role), stored});
    });
    return missing;
}

size_t RelinkMissingFiles(model::TShowState& state, const std::string& folder,
                          const std::vector<TMediaKind>& kinds) {
    size_t relinked = 0;
    ForEachMediaPath(state, [&](std::string& stored, TMediaKind kind, const std::string&) {
        // Only missing paths of the wanted kinds are relinked, and files that are present are
        // never repointed.
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end() || !IsMissing(state, stored))
            return;
        // The relative form is the backslash and the bare name.
        const std::string name = MakeRelativePath(stored).substr(1);
        // A stored path ending in a separator leaves no name to look for.
        if (name.empty())
            return;
        const fs::path found = fs::path(folder) / name;
        if (!IsFile(found))
            return;
        // fs::absolute resolves against the current directory, so the stored path no longer
        // depends on the project's folder. For example, "a.jpg" found in a relative "photos" is
        // stored as the current directory joined with "photos/a.jpg".
        stored = fs::absolute(found).lexically_normal().string();
        ++relinked;
    });
    // A search that finds nothing leaves the show unmodified.
    if (relinked > 0)
        state.Modified = true;
    return relinked;
}

size_t RelinkMissingFiles(model::TShowState& state, const std::string& folder) {
    return RelinkMissingFiles(state, folder,
                              std::vector<TMediaKind>(std::begin(AllKinds), std::end(AllKinds)));
}

} // namespace project
