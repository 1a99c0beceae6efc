/*
 * Fills a non-wrapping, icon-mode list with the readable pictures of one folder. Each picture is
 * decoded through the generator's picture loader and stretched into a 64-pixel square icon. A drag
 * packs the entry as strip kind and file name, in the format the design view's canvas reads. Fill
 * can be called again: it clears the earlier entries and records the new folder.
 */
#include "gui/widgets/ImageStrip.h"

#include "generator/PictureImport.h"

#include <QDataStream>
#include <QDir>
#include <QMimeData>
#include <QPainter>

namespace gui {
namespace {

// These patterns only preselect file names. A file the loader cannot decode, or that decodes to an
// empty picture, is still dropped in Fill.
const QStringList StripPatterns = {"*.png", "*.jpg", "*.jpeg", "*.gif",
                                   "*.bmp", "*.ico", "*.emf",  "*.wmf"};

} // namespace

TImageStrip::TImageStrip(TStripKind kind, QWidget* parent) : QListWidget(parent), StripKind(kind) {
    // The object name, also used as the accessible name, tells the two strips apart.
    const QString name =
        kind == TStripKind::FrameImages ? QStringLiteral("ListView2") : QStringLiteral("ListView3");
    setObjectName(name);
    setAccessibleName(name);
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setIconSize({IconEdge, IconEdge});
    setMovement(QListView::Static);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
    if (kind == TStripKind::FrameImages)
        setToolTip(tr("Drag and Drop to add as slide show frame (border), then set the Margin "
                      "properties of the slide show"));
    else
        setToolTip(tr("Drag and Drop to set as slide show background image"));
}

void TImageStrip::Fill(const QString& folder) {
    clear();
    FolderPath = folder;
    const QStringList names =
        QDir(folder).entryList(StripPatterns, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString& name : names) {
        generator::TPicture picture;
        const std::string path = QDir(folder).filePath(name).toStdString();
        if (!generator::LoadPicture(picture, path, {}) || picture.Empty())
            continue;
        // The icon starts transparent, and drawImage onto the whole square stretches the picture
        // without keeping its aspect, so a 200×100 picture fills all 64×64 pixels.
        QImage icon(IconEdge, IconEdge, QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(icon.rect(), picture.Image);
        painter.end();
        auto* item = new QListWidgetItem(QIcon(QPixmap::fromImage(icon)), name, this);
        // Each item carries the strip's own tooltip, which is otherwise not shown when hovering
        // over an item.
        item->setToolTip(toolTip());
    }
}

QStringList TImageStrip::mimeTypes() const {
    return {TDesignView::StripMimeType};
}

// Only the first item is packed; with single selection there is at most one. Without items no drag
// data is made. The write order, an int kind and then the name, must match what
// TDesignCanvas::dropEvent reads.
QMimeData* TImageStrip::mimeData(const QList<QListWidgetItem*>& items) const {
    if (items.isEmpty())
        return nullptr;
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream << int(StripKind) << items.front()->text();
    auto* data = new QMimeData;
    data->setData(TDesignView::StripMimeType, bytes);
    return data;
}

} // namespace gui
