// make-strip-art DATA_FOLDER: draws the frame pictures into DATA_FOLDER/FrameImages
// (PNG, for their transparent middle) and the backgrounds into
// DATA_FOLDER/BackImages (JPEG, which the movie keeps as it is). Each folder is
// emptied first, so a renamed picture leaves no old file behind.
#include "Artwork.h"
#include "project/ProgramFolders.h"

#include <QDir>
#include <QGuiApplication>
#include <QSaveFile>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

namespace {

constexpr int ArgumentCount = 2;
constexpr int BackJpegQuality = 92;

struct TFolder {
    std::string_view Name;
    std::span<const art::TArtwork> Pictures;
    const char* Suffix;
    const char* Format;
    int Quality; // -1: the writer's default
};

int Fail(const std::string& message) {
    std::cerr << "make-strip-art: " << message << '\n';
    return EXIT_FAILURE;
}

bool WritePicture(const QImage& image, const QString& path, const TFolder& folder) {
    // Written beside the target and renamed, so a failed run leaves no half file.
    QSaveFile out(path);
    return out.open(QIODevice::WriteOnly) && image.save(&out, folder.Format, folder.Quality) &&
           out.commit();
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != ArgumentCount)
        return Fail("usage: make-strip-art DATA_FOLDER");

    const QDir data(QString::fromLocal8Bit(argv[1]));
    const TFolder folders[] = {
        {project::FrameImagesFolderName, art::FramePictures(), ".png", "PNG", -1},
        {project::BackImagesFolderName, art::BackPictures(), ".jpg", "JPEG", BackJpegQuality},
    };
    for (const TFolder& folder : folders) {
        const QString name =
            QString::fromUtf8(folder.Name.data(), static_cast<qsizetype>(folder.Name.size()));
        QDir target(data.filePath(name));
        if (target.exists() && !target.removeRecursively())
            return Fail("cannot empty " + target.path().toStdString());
        if (!data.mkpath(name))
            return Fail("cannot make " + target.path().toStdString());
        for (const art::TArtwork& picture : folder.Pictures) {
            const QString path = target.filePath(QString::fromUtf8(picture.Name) + folder.Suffix);
            if (!WritePicture(picture.Draw(), path, folder))
                return Fail("cannot write " + path.toStdString());
        }
    }
    return EXIT_SUCCESS;
}
