#include "gui/widgets/ThumbnailCache.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <algorithm>

namespace gui {
namespace {

// Room for the list's picture area at twice the pixel density and for
// navigator items of common sizes.
constexpr int DecodeEdge = 256;

QDateTime ModifiedTime(const std::string& path) {
    return QFileInfo(QString::fromStdString(path)).lastModified();
}

} // namespace

TThumbnailCache::TThumbnailCache(QObject* parent) : QObject(parent) {
    // The window stays responsive with one core left to it.
    Pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
}

TThumbnailCache::~TThumbnailCache() {
    Pool.clear();
    Pool.waitForDone();
}

QSize TThumbnailCache::DecodeBound() {
    return {DecodeEdge, DecodeEdge};
}

const generator::TThumbnailPicture* TThumbnailCache::Picture(const std::string& resolvedPath) {
    if (resolvedPath.empty())
        return nullptr;
    const QDateTime modified = ModifiedTime(resolvedPath);
    TEntry& entry = Entries[resolvedPath];
    if (entry.Loading)
        return nullptr;
    // A missing file keeps an invalid time, so it is not asked for again
    // until it appears.
    if (entry.Loaded && entry.Modified == modified)
        return &entry.Picture;
    entry.Loading = true;
    ++Pending;
    Pool.start([this, resolvedPath, modified] {
        generator::TThumbnailPicture picture =
            generator::LoadThumbnailPicture(resolvedPath, DecodeBound());
        QMetaObject::invokeMethod(
            this,
            [this, resolvedPath, modified, picture = std::move(picture)]() mutable {
                Deliver(resolvedPath, modified, std::move(picture));
            },
            Qt::QueuedConnection);
    });
    return nullptr;
}

void TThumbnailCache::Deliver(const std::string& path, const QDateTime& modified,
                              generator::TThumbnailPicture picture) {
    --Pending;
    TEntry& entry = Entries[path];
    entry.Loading = false;
    entry.Loaded = true;
    entry.Modified = modified;
    entry.Picture = std::move(picture);
    emit PictureReady(QString::fromStdString(path));
}

void TThumbnailCache::WaitForIdle() {
    while (Pending > 0) {
        Pool.waitForDone();
        QCoreApplication::sendPostedEvents(this);
    }
}

} // namespace gui
