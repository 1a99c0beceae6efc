#pragma once

// The slide list as an item model: one row per slide, in show order, whose
// decoration is the slide's list thumbnail. Moves by drag and drop and files
// dropped from a file manager become steps on the undo stack.

#include "gui/document/ShowDocument.h"

#include <QAbstractListModel>
#include <QImage>
#include <QStringList>
#include <unordered_map>

namespace gui {

class TThumbnailCache;

class TSlideListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum TRole { SlideIdRole = Qt::UserRole + 1, ThumbnailRole };
    static constexpr const char* SlideMimeType = "application/x-parvane-slide";

    TSlideListModel(TShowDocument& document, TThumbnailCache& cache, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

    // The thumbnails are drawn at this pixel density.
    void SetDevicePixelRatio(qreal ratio);
    // The list thumbnail of a row, without its number.
    QImage Thumbnail(int row) const;
    // Why the row's picture cannot be shown, once its file was tried; empty
    // while it loads and when it shows.
    QString PictureProblem(int row) const;

signals:
    // Files dragged in from outside (pictures or a project), for the window to take.
    void FilesDropped(const QStringList& files);

private:
    struct TThumbnail {
        model::TSlideImage Slide;
        bool PictureReady = false;
        qreal Ratio = 1;
        QImage Image;
    };

    void OnPictureReady(const QString& resolvedPath);
    void RowsChanged(int first, int last);

    TShowDocument& Document;
    TThumbnailCache& Cache;
    qreal Ratio = 1;
    // Drawn on demand, by slide id; stale entries are drawn again.
    mutable std::unordered_map<TSlideId, TThumbnail> Thumbnails;
};

} // namespace gui
