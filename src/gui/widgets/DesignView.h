#pragma once

// The design page's picture of the selected slide: the stage-sized image in a
// silver frame two pixels wider on each side, centred in a scrolling area, or
// scaled to the visible area when "Fit" is on. Pictures dragged from the two
// image strips are dropped here.

#include <QImage>
#include <QScrollArea>

namespace gui {

// Which strip a dragged picture comes from.
enum class TStripKind { FrameImages, BackImages };

class TDesignCanvas;

class TDesignView : public QScrollArea {
    Q_OBJECT

public:
    static constexpr const char* StripMimeType = "application/x-parvane-strip-picture";

    explicit TDesignView(QWidget* parent = nullptr);

    void SetPicture(const QImage& picture);
    const QImage& Picture() const;
    void SetFit(bool fit);
    bool Fit() const { return FitToArea; }

signals:
    // A picture of a strip dropped on the view: its kind and file name.
    void StripPictureDropped(gui::TStripKind kind, const QString& fileName);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Place();

    TDesignCanvas* Canvas;
    bool FitToArea = false;
};

} // namespace gui
