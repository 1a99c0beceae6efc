#pragma once

// The transition dialog: every transition effect in a drop-down list and,
// for the selected one, a small movie of the slide entering over the slide
// before it, playing in a loop. The movie of each selection is built on a
// worker thread from bitmaps loaded once (by the first build, so the dialog
// opens at once), so moving through the list stays quick; a build overtaken
// by a newer selection is dropped unseen.

#include "model/SlideShow.h"

#include <QDialog>
#include <QFutureWatcher>
#include <QImage>
#include <QThreadPool>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;

namespace generator {
class TTransitionPreview;
}

namespace player {
class TPlayerMovie;
class TPlayerWidget;
} // namespace player

namespace gui {

class TTransitionDialog : public QDialog {
    Q_OBJECT

public:
    // The preview area's inside: the default 480 × 360 stage fits the preview
    // at its own size.
    static constexpr QSize ScrollBoxClient{490, 370};
    // The preview and both bitmaps are this much smaller than the area each way.
    static constexpr int PreviewInset = 10;
    // The drop-down list shows this many rows at a time.
    static constexpr int VisibleRows = 16;

    explicit TTransitionDialog(QWidget* parent = nullptr);
    ~TTransitionDialog() override;

    // Sets the dialog up for a slide and the slide before it (none for the
    // first): lists the effects, selects the row of effectId (row 0 when no
    // row has it) and starts its preview, which loads both bitmaps first.
    void Prepare(const model::TSlideShow& show, const model::TSlideImage& slide,
                 const model::TSlideImage* previous, const std::string& projectFileName,
                 int32_t effectId);

    // The id of the selected row.
    int32_t SelectedId() const;
    QComboBox& EffectBox() const { return *ComboBox; }
    QPushButton& OkButton() const { return *Button1; }
    QPushButton& CancelButton() const { return *Button2; }
    player::TPlayerWidget& Player() const { return *PlayerView; }
    // The bitmaps of the slide and of the previous slide; null until the
    // first preview is built, and the previous one for the first slide.
    const QImage* SlideBitmap() const;
    const QImage* PreviousBitmap() const;
    // The effect whose preview plays; none while there is none.
    std::optional<int32_t> PlayingId() const { return Playing; }
    // Why the preview of the selection could not be built; empty otherwise.
    QString FailureText() const;
    bool Building() const { return Watcher.isRunning(); }

signals:
    // The preview of the effect is loaded and plays.
    void PreviewPlaying(int effectId);
    // The preview of the effect could not be built.
    void PreviewFailed(int effectId);

private:
    // What Prepare was given, for the first build to load the bitmaps from.
    struct TSource {
        model::TSlideShow Show;
        model::TSlideImage Slide;
        std::optional<model::TSlideImage> Previous;
        std::string ProjectFileName;
    };
    // A preview built on the worker, or why not, with the bitmaps it used.
    struct TBuilt {
        int32_t Id = 0;
        std::shared_ptr<const TSource> Source;
        // Null until the first build has loaded the bitmaps.
        std::shared_ptr<const generator::TTransitionPreview> Preview;
        std::shared_ptr<const player::TPlayerMovie> Movie;
        QString Error;
    };

    void SelectionChanged();
    void StartBuild(int32_t id);
    void BuildFinished();

    QLabel* Label1 = nullptr;
    QComboBox* ComboBox = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    player::TPlayerWidget* PlayerView = nullptr;
    QLabel* Message = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

    std::shared_ptr<const TSource> Source;
    // Null until the first build has loaded the bitmaps.
    std::shared_ptr<const generator::TTransitionPreview> Preview;
    // The selection whose preview is wanted; builds for others are dropped.
    int32_t Wanted = 0;
    std::optional<int32_t> Playing;
    // One build at a time, on a thread of its own so other work does not
    // hold it up; destroyed after the watcher has waited for it.
    QThreadPool Pool;
    QFutureWatcher<TBuilt> Watcher;
};

// Lets the user choose the transition effect of slide (entering over
// previous, none for the first slide) while watching it. True, with the new
// id in effectId, only when the user pressed OK on a row other than the one
// of effectId; otherwise effectId keeps its value.
bool ChooseTransition(QWidget* parent, const model::TSlideShow& show,
                      const model::TSlideImage& slide, const model::TSlideImage* previous,
                      const std::string& projectFileName, int32_t& effectId);

} // namespace gui
