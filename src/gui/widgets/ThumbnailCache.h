#pragma once

// Small decodes of the show's picture files, made on worker threads and kept
// per file, so the list's thumbnails and the navigator previews never make
// the window wait for a photo to decode.

#include "generator/SlideThumbnail.h"

#include <QDateTime>
#include <QObject>
#include <QSize>
#include <QThreadPool>
#include <string>
#include <unordered_map>

namespace gui {

class TThumbnailCache : public QObject {
    Q_OBJECT

public:
    explicit TThumbnailCache(QObject* parent = nullptr);
    ~TThumbnailCache() override;

    // The decoded picture of a file, or null while it is being decoded (the
    // request starts the decode; pictureReady follows). A file changed on
    // disk since it was decoded is decoded again.
    const generator::TThumbnailPicture* Picture(const std::string& resolvedPath);
    // Pictures are decoded no larger than this, in device pixels.
    static QSize DecodeBound();

    int PendingCount() const { return Pending; }
    // Blocks until every decode has arrived; for tests and benchmarks.
    void WaitForIdle();

signals:
    void PictureReady(const QString& resolvedPath);

private:
    struct TEntry {
        QDateTime Modified;
        bool Loading = false;
        bool Loaded = false;
        generator::TThumbnailPicture Picture;
    };

    void Deliver(const std::string& path, const QDateTime& modified,
                 generator::TThumbnailPicture picture);

    QThreadPool Pool;
    std::unordered_map<std::string, TEntry> Entries;
    int Pending = 0;
};

} // namespace gui
