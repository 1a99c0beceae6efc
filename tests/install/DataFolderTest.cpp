// What the build puts into the data folder besides copied files: the frame
// pictures and backgrounds drawn by make-strip-art, and the help page.
#include "project/ProgramFolders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// The strips need a choice, not a token picture or two.
constexpr int MinPictures = 8;
// The frame pictures are drawn for a 4:3 stage at least this wide.
constexpr int MinWidth = 640;
// Of a frame picture, at least this share of pixels is fully opaque frame.
constexpr double MinFrameShare = 0.01;
// A background's darkest and lightest pixel differ by at least this much.
constexpr int MinBackgroundRange = 8;

QString Name(std::string_view name) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

QDir DataFolder() {
    return QDir(PARVANE_DATA_OUTPUT_DIR);
}

QStringList Pictures(const QDir& folder) {
    return folder.entryList({"*.png", "*.jpg"}, QDir::Files, QDir::Name);
}

QByteArray Digest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// A second run draws the same files as the build did: the pictures are
// reproducible and the build tree's copy is not stale.
TEST(StripArt, TheToolRedrawsTheBuiltFoldersByteForByte) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    QProcess tool;
    tool.start(MAKE_STRIP_ART, {scratch.path()});
    ASSERT_TRUE(tool.waitForFinished(120000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
    for (const std::string_view folder :
         {project::FrameImagesFolderName, project::BackImagesFolderName}) {
        const QDir drawn(QDir(scratch.path()).filePath(Name(folder)));
        const QDir built(DataFolder().filePath(Name(folder)));
        ASSERT_EQ(Pictures(drawn), Pictures(built)) << folder;
        for (const QString& file : Pictures(drawn))
            EXPECT_EQ(Digest(drawn.filePath(file)), Digest(built.filePath(file)))
                << file.toStdString();
    }
}

QImage Load(const QDir& folder, const QString& file) {
    QImage image(folder.filePath(file));
    return image.convertToFormat(QImage::Format_ARGB32);
}

TEST(StripArt, FramePicturesCoverTheStageAndLeaveTheirMiddleClear) {
    const QDir folder(DataFolder().filePath(Name(project::FrameImagesFolderName)));
    const QStringList files = Pictures(folder);
    EXPECT_GE(files.size(), MinPictures);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_TRUE(file.endsWith(".png")) << "frames need an alpha channel";
        const QImage image = Load(folder, file);
        ASSERT_FALSE(image.isNull());
        EXPECT_GE(image.width(), MinWidth);
        EXPECT_EQ(image.width() * 3, image.height() * 4);
        // The middle third in each direction is where the slide shows, whatever the frame's shape.
        const QRect middle(image.width() / 3, image.height() / 3, image.width() / 3,
                           image.height() / 3);
        int opaque = 0;
        int cloudyMiddle = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const int alpha = qAlpha(line[x]);
                opaque += alpha == 255;
                cloudyMiddle += middle.contains(x, y) && alpha != 0;
            }
        }
        EXPECT_EQ(cloudyMiddle, 0);
        EXPECT_GE(opaque, MinFrameShare * image.width() * image.height());
    }
}

TEST(StripArt, BackPicturesAreOpaqueAndNotFlat) {
    const QDir folder(DataFolder().filePath(Name(project::BackImagesFolderName)));
    const QStringList files = Pictures(folder);
    EXPECT_GE(files.size(), MinPictures);
    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const QImage image = Load(folder, file);
        ASSERT_FALSE(image.isNull());
        EXPECT_GE(image.width(), MinWidth);
        EXPECT_EQ(image.width() * 3, image.height() * 4);
        int translucent = 0;
        int darkest = 255;
        int lightest = 0;
        for (int y = 0; y < image.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = line[x];
                translucent += qAlpha(pixel) != 255;
                darkest = std::min(darkest, qGray(pixel));
                lightest = std::max(lightest, qGray(pixel));
            }
        }
        EXPECT_EQ(translucent, 0);
        EXPECT_GE(lightest - darkest, MinBackgroundRange);
    }
}

QString ReadText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll());
}

// The help page opens from the disk without a network: no scripts, and every
// address it loads (stylesheets, pictures, frames) stays inside the page.
TEST(HelpPage, IsSelfContainedAndItsLinksLand) {
    const QString html = ReadText(DataFolder().filePath(Name(project::HelpFileName)));
    ASSERT_FALSE(html.isEmpty());
    EXPECT_FALSE(html.contains("<script", Qt::CaseInsensitive));
    EXPECT_FALSE(html.contains("<link", Qt::CaseInsensitive));
    EXPECT_FALSE(html.contains(
        QRegularExpression("\\bsrc\\s*=", QRegularExpression::CaseInsensitiveOption)));
    EXPECT_FALSE(
        html.contains(QRegularExpression("url\\s*\\(", QRegularExpression::CaseInsensitiveOption)));
    EXPECT_FALSE(html.contains("@import", Qt::CaseInsensitive));
    // Each link within the page names an anchor the page has.
    QStringList anchors;
    for (const auto& match : QRegularExpression("\\bid=\"([^\"]+)\"").globalMatch(html))
        anchors << match.captured(1);
    int links = 0;
    for (const auto& match : QRegularExpression("\\bhref=\"([^\"]*)\"").globalMatch(html)) {
        const QString target = match.captured(1);
        ASSERT_TRUE(target.startsWith('#')) << target.toStdString() << " leaves the page";
        EXPECT_TRUE(anchors.contains(target.mid(1))) << target.toStdString();
        ++links;
    }
    EXPECT_GT(links, 0) << "the contents list links to the sections";
}

// A missing What's New text would silently suppress the window.
TEST(TipsPage, IsThereAsRichText) {
    const QString html = ReadText(DataFolder().filePath(Name(project::TipsFileName)));
    EXPECT_TRUE(Qt::mightBeRichText(html));
}

} // namespace
