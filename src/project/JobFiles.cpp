/*
 * Lists the files a show's jobs read and refuses outputs that would overwrite one of them. Files
 * are told apart by the device and inode that stat reports. Two spellings of one path, or a link
 * and its target, count as one file, and a path that cannot be stat'ed matches nothing.
 * OutputOverInput checks each existing output against the inputs, walking up each input's folders
 * when the output is a folder.
 */
#include "project/JobFiles.h"

#include <filesystem>
#include <sys/stat.h>

namespace project {

namespace {

struct TIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    bool operator==(const TIdentity&) const = default;
};

// stat follows links, so a link names its target. An empty path or a failed stat gives nothing,
// which never equals a present identity.
std::optional<TIdentity> Identity(const std::filesystem::path& path) {
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return TIdentity{info.st_dev, info.st_ino};
}

void AddNamed(std::vector<TJobFile>& files, const model::TShowState& state,
              const std::string& storedPath, std::string role) {
    // An empty stored path means the show names no file there, so it is left out.
    if (!storedPath.empty())
        files.push_back({state.ResolvePath(storedPath), std::move(role)});
}

// Whether path is the folder or lies somewhere inside it, links followed.
bool Inside(const std::string& path, const TIdentity& folder) {
    std::error_code error;
    std::filesystem::path at = std::filesystem::weakly_canonical(path, error);
    if (error)
        return false;
    // Walks from the resolved path up to the root, comparing each level to the folder. For /a/b/c
    // and folder /a, the checks are /a/b/c, then /a/b, then /a. Levels that do not exist give no
    // identity and so never match.
    for (;;) {
        if (Identity(at) == folder)
            return true;
        // The root has no relative path, so the walk ends there.
        if (!at.has_relative_path())
            return false;
        at = at.parent_path();
    }
}

std::string Quoted(const std::string& path) {
    return "\"" + path + "\"";
}

} // namespace

std::vector<TJobFile> ShowMediaFiles(const model::TShowState& state) {
    std::vector<TJobFile> files;
    const model::TSlideShow& show = state.SlideShow;
    AddNamed(files, state, show.FrameImageFile, "the frame picture");
    AddNamed(files, state, show.BackImageFile, "the background picture");
    AddNamed(files, state, show.BackSoundFile, "the background sound");
    for (size_t i = 0; i < state.Slides.size(); ++i) {
        const std::string number = std::to_string(i + 1);
        AddNamed(files, state, state.Slides[i]->ImageFile, "the picture of slide " + number);
        AddNamed(files, state, state.Slides[i]->SoundFile, "the sound of slide " + number);
    }
    return files;
}

std::vector<TJobFile> BuildInputFiles(const model::TShowState& state) {
    std::vector<TJobFile> files;
    if (!state.ProjectFileName.empty())
        files.push_back({state.ProjectFileName, "the project"});
    std::vector<TJobFile> media = ShowMediaFiles(state);
    files.insert(files.end(), media.begin(), media.end());
    return files;
}

bool SameFile(const std::string& a, const std::string& b) {
    const std::optional<TIdentity> first = Identity(a);
    return first && first == Identity(b);
}

std::optional<std::string> OutputOverInput(std::span<const TJobFile> outputs,
                                           std::span<const TJobFile> inputs) {
    for (const TJobFile& output : outputs) {
        const std::optional<TIdentity> written = Identity(output.Path);
        if (!written)
            continue;
        for (const TJobFile& input : inputs) {
            if (output.Folder ? Inside(input.Path, *written) : Identity(input.Path) == written)
                return "refusing to " + std::string(output.Folder ? "replace " : "write ") +
                       output.Role + " " + Quoted(output.Path) + ": it " +
                       (output.Folder ? "holds " : "is ") + input.Role + ", " + Quoted(input.Path);
        }
    }
    return std::nullopt;
}

} // namespace project
