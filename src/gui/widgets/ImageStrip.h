#pragma once

// One of the two strips of pictures under the design view ("Frame Images",
// "Back Images"): the pictures of a data folder as 64×64 icons captioned with
// their file names. Entries can only be dragged, onto the design view.

#include "gui/widgets/DesignView.h"

#include <QListWidget>

namespace gui {

class TImageStrip : public QListWidget {
    Q_OBJECT

public:
    static constexpr int IconEdge = 64;

    TImageStrip(TStripKind kind, QWidget* parent = nullptr);

    // Lists the folder's pictures in name order, each stretched over its
    // icon. A missing folder leaves the strip empty; a picture that cannot be
    // read is left out.
    void Fill(const QString& folder);
    const QString& Folder() const { return FolderPath; }
    TStripKind Kind() const { return StripKind; }

protected:
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;

private:
    TStripKind StripKind;
    QString FolderPath;
};

} // namespace gui
