/*
 * Presents the document's slides as a list of thumbnails and file names, answering each document
 * signal with the matching Qt begin or end call so that views stay in step. Thumbnails are drawn
 * lazily per slide id from pictures that the thumbnail cache decodes. The per-id map is cleared on
 * a reset or rename, and single entries are dropped when their picture arrives. A dragged slide
 * carries its id, and its drop becomes a MoveSlide step, while dropped local files are passed on
 * through FilesDropped.
 */
#include "gui/models/SlideListModel.h"

#include "generator/SlideThumbnail.h"
#include "gui/document/SlideOperations.h"
#include "gui/widgets/ThumbnailCache.h"

#include <QDataStream>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace gui {

TSlideListModel::TSlideListModel(TShowDocument& document, TThumbnailCache& cache, QObject* parent)
    : QAbstractListModel(parent), Document(document), Cache(cache) {
    connect(&Document, &TShowDocument::SlidesAboutToBeInserted, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(&Document, &TShowDocument::SlidesInserted, this, [this] { endInsertRows(); });
    connect(&Document, &TShowDocument::SlidesAboutToBeRemoved, this,
            [this](int first, int last) { beginRemoveRows({}, first, last); });
    connect(&Document, &TShowDocument::SlidesRemoved, this, [this] { endRemoveRows(); });
    // Moving row 1 to 3 passes destination 4: Qt counts the destination before the row leaves,
    // while the document's to is the final index.
    connect(&Document, &TShowDocument::SlideAboutToBeMoved, this, [this](int from, int to) {
        // The destination counts rows before the move.
        beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    });
    connect(&Document, &TShowDocument::SlideMoved, this, [this](int from, int to) {
        endMoveRows();
        // The numbers follow the positions.
        RowsChanged(std::min(from, to), std::max(from, to));
    });
    connect(&Document, &TShowDocument::SlideChanged, this,
            [this](int index) { RowsChanged(index, index); });
    connect(&Document, &TShowDocument::AboutToReset, this, [this] { beginResetModel(); });
    connect(&Document, &TShowDocument::Reset, this, [this] {
        // Every id is new after a reset, so the old entries could never match again.
        Thumbnails.clear();
        endResetModel();
    });
    // Relative picture paths resolve against the project's folder.
    connect(&Document, &TShowDocument::FileNameChanged, this, [this] {
        Thumbnails.clear();
        // With no slides, last is -1 and RowsChanged does nothing.
        RowsChanged(0, rowCount() - 1);
    });
    connect(&Cache, &TThumbnailCache::PictureReady, this, &TSlideListModel::OnPictureReady);
}

int TSlideListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : Document.SlideCount();
}

QImage TSlideListModel::Thumbnail(int row) const {
    const model::TSlideImage& slide = Document.Slide(row);
    // operator[] creates an empty entry for a new id, so Thumbnails is written even from this
    // const method.
    TThumbnail& cached = Thumbnails[Document.SlideIdAt(row)];
    // A finished thumbnail is drawn again without asking the cache (and the
    // disk) on every paint.
    if (cached.PictureReady && !cached.Image.isNull() && cached.Slide == slide &&
        cached.Ratio == Ratio)
        return cached.Image;
    const std::string path = Document.State().ResolvePath(slide.ImageFile);
    const generator::TThumbnailPicture* picture = Cache.Picture(path);
    // Redrawn when the slide's fields, the pixel ratio or whether the cache holds the picture
    // changed. A null picture draws the slide without it, and OnPictureReady later drops the
    // entry.
    if (cached.Image.isNull() || cached.Slide != slide || cached.Ratio != Ratio ||
        cached.PictureReady != (picture != nullptr)) {
        cached.Slide = slide;
        cached.Ratio = Ratio;
        cached.PictureReady = picture != nullptr;
        cached.Image = generator::DrawSlideThumbnail(
            slide, picture ? *picture : generator::TThumbnailPicture{}, Ratio);
        // A picture the cache holds but could not decode gets a mark: "Unreadable" if the file
        // exists, "Missing" if not.
        if (picture && picture->Image.isNull() && !slide.ImageFile.empty())
            generator::MarkPictureProblem(cached.Image, picture->Exists ? "Unreadable" : "Missing");
    }
    return cached.Image;
}

QString TSlideListModel::PictureProblem(int row) const {
    const model::TSlideImage& slide = Document.Slide(row);
    if (slide.ImageFile.empty())
        return {};
    const generator::TThumbnailPicture* picture =
        Cache.Picture(Document.State().ResolvePath(slide.ImageFile));
    // No problem is reported while the cache has no picture yet, or once it has decoded one.
    if (!picture || !picture->Image.isNull())
        return {};
    return picture->Exists ? QString::fromStdString(picture->Error)
                           : tr("The picture file is missing.");
}

QVariant TSlideListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    const model::TSlideImage& slide = Document.Slide(row);
    switch (role) {
    case Qt::DisplayRole:
        return QFileInfo(QString::fromStdString(slide.ImageFile)).fileName();
    case Qt::AccessibleTextRole: {
        const QString problem = PictureProblem(row);
        // For row 2 this reads, for example, "Slide 3: a.jpg. The picture file is missing."
        return tr("Slide %1: %2")
                   .arg(row + 1)
                   .arg(QFileInfo(QString::fromStdString(slide.ImageFile)).fileName()) +
               (problem.isEmpty() ? QString() : QStringLiteral(". ") + problem);
    }
    case Qt::ToolTipRole: {
        const QString problem = PictureProblem(row);
        return QString::fromStdString(slide.ImageFile) +
               (problem.isEmpty() ? QString() : QLatin1Char('\n') + problem);
    }
    case ThumbnailRole:
    case Qt::DecorationRole:
        return Thumbnail(row);
    case SlideIdRole:
        return QVariant::fromValue<qulonglong>(Document.SlideIdAt(row));
    default:
        return {};
    }
}

Qt::ItemFlags TSlideListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

Qt::DropActions TSlideListModel::supportedDropActions() const {
    return Qt::MoveAction | Qt::CopyAction;
}

Qt::DropActions TSlideListModel::supportedDragActions() const {
    return Qt::MoveAction;
}

QStringList TSlideListModel::mimeTypes() const {
    return {SlideMimeType, QStringLiteral("text/uri-list")};
}

QMimeData* TSlideListModel::mimeData(const QModelIndexList& indexes) const {
    if (indexes.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    // Only the first selected row travels, so a drag moves one slide.
    stream << qulonglong(Document.SlideIdAt(indexes.front().row()));
    data->setData(SlideMimeType, bytes);
    return data;
}

bool TSlideListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                      const QModelIndex&) const {
    return data->hasFormat(SlideMimeType) || data->hasUrls();
}

bool TSlideListModel::dropMimeData(const QMimeData* data, Qt::DropAction, int row, int,
                                   const QModelIndex& parent) {
    if (data->hasFormat(SlideMimeType)) {
        QDataStream stream(data->data(SlideMimeType));
        qulonglong id = 0;
        stream >> id;
        // An id not in the list gives -1, which MoveSlide refuses.
        const int from = Document.IndexOf(TSlideId(id));
        // A slide moves to the position of the entry it is dropped on; a drop
        // between entries or below the last takes the nearest entry.
        int to = parent.isValid() ? parent.row() : row;
        if (to < 0 || to >= rowCount())
            to = rowCount() - 1;
        else if (!parent.isValid() && to > from)
            to -= 1;
        MoveSlide(Document, from, to);
        // The view must not remove the dragged row itself.
        return false;
    }
    QStringList files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    if (files.isEmpty())
        return false;
    // The files are passed on, not inserted here, and returning false makes the view add nothing
    // itself.
    emit FilesDropped(files);
    return false;
}

void TSlideListModel::SetDevicePixelRatio(qreal ratio) {
    if (ratio == Ratio)
        return;
    Ratio = ratio;
    // Entries redraw lazily, because Thumbnail compares each one's stored ratio.
    RowsChanged(0, rowCount() - 1);
}

void TSlideListModel::OnPictureReady(const QString& resolvedPath) {
    const std::string path = resolvedPath.toStdString();
    for (int row = 0; row < rowCount(); ++row) {
        // Several slides can share a picture, so every matching row is refreshed.
        if (Document.State().ResolvePath(Document.Slide(row).ImageFile) != path)
            continue;
        // A new decode of the file, first or after it changed on disk.
        Thumbnails.erase(Document.SlideIdAt(row));
        RowsChanged(row, row);
    }
}

void TSlideListModel::RowsChanged(int first, int last) {
    if (first > last || last < 0)
        return;
    // Only the decoration and display roles are named, so views repaint the thumbnails and names.
    emit dataChanged(index(first), index(last), {Qt::DecorationRole, Qt::DisplayRole});
}

} // namespace gui
