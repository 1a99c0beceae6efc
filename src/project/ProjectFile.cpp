#include "project/ProjectFile.h"

#include "model/Paths.h"
#include "project/ProjectFormat.h"

#include <QFile>
#include <QSaveFile>
#include <vector>

namespace project {

namespace {

constexpr qint64 ReadChunk = qint64{64} << 10;

QString LocalName(const std::string& fileName) {
    return QFile::decodeName(QByteArray::fromStdString(fileName));
}

TProjectResult FileFailure(const char* action, const std::string& fileName, const QString& reason) {
    return TProjectResult::Failure(std::string("cannot ") + action + " " + fileName + ": " +
                                   reason.toStdString());
}

} // namespace

TProjectResult WriteProject(model::TShowState& state, const std::string& fileName) {
    std::vector<uint8_t> data;
    if (auto encoded = WriteProjectData(state, data); !encoded)
        return TProjectResult::Failure(fileName + ": " + encoded.Message);

    // Unbuffered, so a short write shows here: QSaveFile::commit() overlooks
    // a failed flush of its own buffer.
    QSaveFile file(LocalName(fileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return FileFailure("write", fileName, file.errorString());
    const auto* bytes = reinterpret_cast<const char*>(data.data());
    auto left = static_cast<qint64>(data.size());
    while (left > 0) {
        qint64 written = file.write(bytes, left);
        if (written <= 0) {
            QString reason = file.errorString();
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

    state.Modified = false;
    state.ProjectFileName = fileName;
    return TProjectResult::Success();
}

TProjectResult ReadProject(model::TShowState& state, const std::string& fileName) {
    state.ProjectFileName = fileName;

    QFile file(LocalName(fileName));
    if (!file.open(QIODevice::ReadOnly))
        return FileFailure("open", fileName, file.errorString());
    // Read in chunks rather than trusting size(), which is 0 for pipes and
    // devices.
    std::vector<uint8_t> data;
    for (;;) {
        size_t have = data.size();
        if (have > MaxProjectFileSize)
            return TProjectResult::Failure(fileName + ": project file is larger than " +
                                           std::to_string(MaxProjectFileSize) + " bytes");
        data.resize(have + static_cast<size_t>(ReadChunk));
        qint64 got = file.read(reinterpret_cast<char*>(data.data() + have), ReadChunk);
        if (got < 0)
            return FileFailure("read", fileName, file.errorString());
        data.resize(have + static_cast<size_t>(got));
        if (got == 0)
            break;
    }

    if (auto read = ReadProjectData(state, data); !read)
        return TProjectResult::Failure(fileName + ": " + read.Message);
    return TProjectResult::Success();
}

bool HasRelativePaths(const model::TShowState& state) {
    const model::TSlideShow& show = state.SlideShow;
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
