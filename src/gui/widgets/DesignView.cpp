/*
 * A scroll area whose one child canvas paints the stage picture inside a grey two-pixel frame. The
 * view decides the canvas size in Place: the picture's own size, or the picture scaled to the
 * viewport when fit is on. The canvas reads the fit flag back when painting, to choose smooth
 * scaling. SetPicture, SetFit and resizing all end in Place. Strip pictures dropped on the canvas
 * are decoded to a kind and a file name and re-emitted as the view's signal.
 */
#include "gui/widgets/DesignView.h"

#include <QDataStream>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>

namespace gui {
namespace {

// The silver frame round the stage picture.
constexpr int FrameWidth = 2;
const QColor FrameColor(192, 192, 192);

} // namespace

// The scroll area's widget. It only holds and paints the picture; its size is set from outside, by
// TDesignView::Place.
class TDesignCanvas : public QWidget {
public:
    explicit TDesignCanvas(TDesignView& view) : QWidget(&view), View(view) {
        setAcceptDrops(true);
        setObjectName(QStringLiteral("DesignImage"));
        setAccessibleName(QStringLiteral("DesignImage"));
    }

    QImage Picture;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The whole canvas is filled with the frame colour first, so the border is whatever the
        // picture leaves uncovered. With no picture, Place makes the canvas 4×4 pixels and it
        // stays a small grey square.
        painter.fillRect(rect(), FrameColor);
        if (Picture.isNull())
            return;
        // Place sized the canvas as the stage plus FrameWidth on each side, so this rectangle is
        // exactly the stage: 1:1 pixels, or the fitted size when fit is on.
        const QRect inner = rect().adjusted(FrameWidth, FrameWidth, -FrameWidth, -FrameWidth);
        // Smooth sampling is needed only when fit has scaled the picture; at its own size it is
        // drawn pixel for pixel.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, View.Fit());
        painter.drawImage(inner, Picture);
    }

    void dragEnterEvent(QDragEnterEvent* event) override {
        if (event->mimeData()->hasFormat(TDesignView::StripMimeType))
            event->acceptProposedAction();
    }

    void dragMoveEvent(QDragMoveEvent* event) override {
        if (event->mimeData()->hasFormat(TDesignView::StripMimeType))
            event->acceptProposedAction();
    }

    void dropEvent(QDropEvent* event) override {
        // The read order, an int and then a QString, must match TImageStrip::mimeData. Data of
        // another format reads as empty, so the status check rejects it and the drop is not
        // accepted.
        QDataStream stream(event->mimeData()->data(TDesignView::StripMimeType));
        int kind = 0;
        QString name;
        stream >> kind >> name;
        if (stream.status() != QDataStream::Ok || name.isEmpty())
            return;
        event->acceptProposedAction();
        emit View.StripPictureDropped(TStripKind(kind), name);
    }

private:
    TDesignView& View;
};

TDesignView::TDesignView(QWidget* parent) : QScrollArea(parent), Canvas(new TDesignCanvas(*this)) {
    setObjectName(QStringLiteral("DesignScrollBox"));
    setAccessibleName(QStringLiteral("DesignScrollBox"));
    setWidget(Canvas);
    setWidgetResizable(false);
    // Centred while it fits, from the top left when it does not.
    setAlignment(Qt::AlignCenter);
}

void TDesignView::SetPicture(const QImage& picture) {
    // Only a change of size places the canvas again and scrolls back. Redrawing a picture of the
    // same size keeps the user's scroll position.
    const bool resized = picture.size() != Canvas->Picture.size();
    Canvas->Picture = picture;
    if (resized) {
        Place();
        // A new stage size starts at the top left of the area.
        horizontalScrollBar()->setValue(0);
        verticalScrollBar()->setValue(0);
    }
    Canvas->update();
}

const QImage& TDesignView::Picture() const {
    return Canvas->Picture;
}

void TDesignView::SetFit(bool fit) {
    // An unchanged setting returns early, so no relayout or repaint is done.
    if (fit == FitToArea)
        return;
    FitToArea = fit;
    Place();
    Canvas->update();
}

void TDesignView::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // This runs after the base class, so Place reads the viewport's new size.
    Place();
}

void TDesignView::Place() {
    const QSize area = viewport()->size();
    QSize stage = Canvas->Picture.size();
    // Fit scales up as well as down, keeping the aspect ratio. With a 404×304 viewport, room is
    // 400×300: an 800×600 stage becomes 400×300, and a 200×100 stage becomes 400×200.
    if (FitToArea && !stage.isEmpty()) {
        const QSize room = area - QSize(2 * FrameWidth, 2 * FrameWidth);
        if (room.width() > 0 && room.height() > 0)
            stage = stage.scaled(room, Qt::KeepAspectRatio);
    }
    const QSize frame = stage + QSize(2 * FrameWidth, 2 * FrameWidth);
    Canvas->resize(frame);
}

} // namespace gui
