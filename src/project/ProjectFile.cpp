/*
 * Reads and writes project files whole, and opens them for a visitor. Writes go through QSaveFile,
 * so the old file stays until the new one is complete. Reads check the file's type and size before
 * opening it. WriteProject refuses to overwrite a media file the show names. The state's Modified
 * flag and file name change only after a successful save.
 */
#include "project/ProjectFile.h"

#include "model/Paths.h"
#include "project/JobFiles.h"
#include "project/ProjectFormat.h"

#include <QFile>
#include <QSaveFile>
#include <cassert>
#include <filesystem>
#include <vector>

namespace project {

namespace {

QString LocalName(const std::string& fileName) {
    // decodeName turns the local 8-bit file name encoding into a QString, so non-ASCII names reach
    // the same file.
    return QFile::decodeName(QByteArray::fromStdString(fileName));
}

TProjectResult FileFailure(const char* action, const std::string& fileName, const QString& reason) {
    return TProjectResult::Failure(std::string("cannot ") + action + " " + fileName + ": " +
                                   reason.toStdString());
}

} // namespace

TProjectResult WriteWholeFile(const std::string& fileName, std::span<const uint8_t> data) {
    // Unbuffered, so a short write shows here: QSaveFile::commit() overlooks
    // a failed flush of its own buffer.
    QSaveFile file(LocalName(fileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return FileFailure("write", fileName, file.errorString());
    const auto* bytes = reinterpret_cast<const char*>(data.data());
    auto left = static_cast<qint64>(data.size());
    // write may take fewer bytes than asked, so the loop carries on from where it stopped, and a
    // count of zero or less is a failure. Empty data skips the loop and commits an empty file.
    while (left > 0) {
        qint64 written = file.write(bytes, left);
        if (written <= 0) {
            QString reason = file.errorString();
            // cancelWriting drops the temporary file, so the file already at fileName is left as
            // it was.
            file.cancelWriting();
            return FileFailure("write", fileName, reason);
        }
        bytes += written;
        left -= written;
    }
    if (!file.flush()) {
        QString reason = file.errorString();
        file.cancelWriting();
        return FileFailure("write", fileName, reason);
    }
    if (!file.commit())
        return FileFailure("write", fileName, file.errorString());
    return TProjectResult::Success();
}

TProjectResult ReadWholeFile(const std::string& fileName, const char* what, size_t maxSize,
                             std::vector<uint8_t>& data) {
    // Only a regular file is read: the type is seen before opening, as
    // opening a FIFO waits for a writer and a device never ends. The size
    // taken here caps the read.
    std::error_code error;
    // status follows links, so a link to a regular file is read.
    const std::filesystem::file_status status = std::filesystem::status(fileName, error);
    if (error)
        return FileFailure("open", fileName, QString::fromStdString(error.message()));
    if (status.type() != std::filesystem::file_type::regular)
        return FileFailure("open", fileName, QStringLiteral("not a regular file"));
    const uintmax_t size = std::filesystem::file_size(fileName, error);
    if (error)
        return FileFailure("open", fileName, QString::fromStdString(error.message()));
    // The cap is checked before opening, so an oversized file is never read.
    if (size > maxSize)
        return TProjectResult::Failure(fileName + ": " + what + " is larger than " +
                                       std::to_string(maxSize) + " bytes");
    QFile file(LocalName(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return FileFailure("open", fileName, file.errorString());
    data.assign(size, 0);
    size_t have = 0;
    // Reads until the buffer is full or the file ends early. The resize keeps only the bytes read,
    // so a file that shrank since file_size gives its shorter content, and one that grew is cut at
    // the size taken.
    while (have < data.size()) {
        const qint64 got =
            file.read(reinterpret_cast<char*>(data.data() + have), qint64(data.size() - have));
        if (got < 0)
            return FileFailure("read", fileName, file.errorString());
        if (got == 0)
            break;
        have += size_t(got);
    }
    data.resize(have);
    return TProjectResult::Success();
}

TProjectResult WriteProject(model::TShowState& state, const std::string& fileName) {
    const TJobFile target{fileName, "the project"};
    // The project must not overwrite one of the show's pictures or sounds, and only an existing
    // file can clash.
    if (auto clash = OutputOverInput(std::span(&target, 1), ShowMediaFiles(state)))
        return TProjectResult::Failure(*clash);
    std::vector<uint8_t> data;
    // Encoding happens before the file is opened, so a failure leaves any existing project
    // untouched.
    if (auto encoded = WriteProjectData(state, data); !encoded)
        return TProjectResult::Failure(fileName + ": " + encoded.Message);

    if (auto written = WriteWholeFile(fileName, data); !written)
        return written;

    // Reached only after the commit, so a failed save leaves the show marked modified and keeps
    // its old file name.
    state.Modified = false;
    state.ProjectFileName = fileName;
    return TProjectResult::Success();
}

TProjectResult ReadProject(model::TShowState& state, const std::string& fileName) {
    // Set before reading, so the state names the file even when the read fails.
    state.ProjectFileName = fileName;

    std::vector<uint8_t> data;
    if (auto read = ReadWholeFile(fileName, "project file", MaxProjectFileSize, data); !read)
        return read;

    if (auto read = ReadProjectData(state, data); !read)
        return TProjectResult::Failure(fileName + ": " + read.Message);
    return TProjectResult::Success();
}

TProjectResult VisitProject(const std::string& fileName, IProjectVisitor& visitor) {
    std::vector<uint8_t> data;
    if (auto read = ReadWholeFile(fileName, "project file", MaxProjectFileSize, data); !read)
        return read;
    // A first pass checks every record, so that the visitor sees a whole show or nothing.
    struct TCheck : IProjectVisitor {
        void Show(const model::TSlideShow&, int32_t) override {}
        void Slide(const model::TSlideImage&) override {}
    } check;
    if (auto read = VisitProjectData(data, check); !read)
        return TProjectResult::Failure(fileName + ": " + read.Message);
    const TProjectResult read = VisitProjectData(data, visitor);
    // The data is unchanged between the passes, so the second pass cannot fail where the first one
    // passed.
    assert(read && "the records read before read again");
    return read;
}

bool HasRelativePaths(const model::TShowState& state) {
    const model::TSlideShow& show = state.SlideShow;
    // The show's own three paths come first, then each slide's picture and sound, and the first
    // relative one ends the search.
    if (model::IsRelativePath(show.FrameImageFile) || model::IsRelativePath(show.BackImageFile) ||
        model::IsRelativePath(show.BackSoundFile))
        return true;
    for (const auto& slide : state.Slides) {
        if (model::IsRelativePath(slide->ImageFile) || model::IsRelativePath(slide->SoundFile))
            return true;
    }
    return false;
}

} // namespace project
