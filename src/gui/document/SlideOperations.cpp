/*
 * Turns slide-list and show edits into commands pushed on the document's undo stack.
 * QUndoStack::push runs each command's redo, so the change happens during the push. Every function
 * checks its input first and returns false, pushing nothing, when there is nothing to change.
 */
#include "gui/document/SlideOperations.h"

#include "generator/TransitionEffects.h"
#include "gui/commands/ShowCommands.h"

#include <QCoreApplication>
#include <random>

namespace gui {
namespace {

// Looks the text up under the "SlideOperations" translation context.
QString Tr(const char* text) {
    return QCoreApplication::translate("SlideOperations", text);
}

bool InList(const TShowDocument& document, int index) {
    return index >= 0 && index < document.SlideCount();
}

} // namespace

bool AddSlides(TShowDocument& document, const std::vector<std::string>& files) {
    if (files.empty())
        return false;
    std::vector<model::TSlideImage> slides;
    for (const std::string& file : files) {
        model::TSlideImage slide;
        slide.ImageFile = file;
        slides.push_back(std::move(slide));
    }
    const QString text = files.size() == 1 ? Tr("Add Slide") : Tr("Add Slides");
    // The new slides go after the last one: three files on a show of 5 slides become slides 5 to
    // 7, in one step named "Add Slides".
    document.UndoStack()->push(
        new TInsertSlidesCommand(document, document.SlideCount(), std::move(slides), text));
    return true;
}

bool DeleteSlide(TShowDocument& document, int index) {
    if (!InList(document, index))
        return false;
    document.UndoStack()->push(new TRemoveSlidesCommand(document, index, 1, Tr("Delete Slide")));
    return true;
}

bool ClearSlides(TShowDocument& document) {
    if (document.SlideCount() == 0)
        return false;
    document.UndoStack()->push(
        new TRemoveSlidesCommand(document, 0, document.SlideCount(), Tr("Clear Slides")));
    return true;
}

bool MoveSlide(TShowDocument& document, int from, int to) {
    if (from == to || !InList(document, from) || !InList(document, to))
        return false;
    // from and to are both indexes in the list, and to is the slide's final position.
    document.UndoStack()->push(new TMoveSlideCommand(document, from, to, Tr("Move Slide")));
    return true;
}

bool SetRandomEffects(TShowDocument& document, uint32_t seed) {
    if (document.SlideCount() == 0)
        return false;
    // A given seed draws the same sequence, so the same seed and slide count give the same
    // effects.
    std::mt19937 random(seed);
    // The bounds are inclusive, so every table row, including the last, can be drawn.
    std::uniform_int_distribution<size_t> row(0, generator::TransitionEffectCount - 1);
    std::vector<TSetSlidesCommand::TChange> changes;
    for (int i = 0; i < document.SlideCount(); ++i) {
        // Before and After start as copies of the slide, and only After's transition effect is
        // then replaced.
        TSetSlidesCommand::TChange change{document.SlideIdAt(i), document.Slide(i),
                                          document.Slide(i)};
        change.After.TransitionEffect = generator::TransitionEffectTable[row(random)].Id;
        changes.push_back(std::move(change));
    }
    document.UndoStack()->push(
        new TSetSlidesCommand(document, std::move(changes), Tr("Set Random Transition Effects")));
    return true;
}

bool SetBackImage(TShowDocument& document, const std::string& file, bool stretched) {
    model::TSlideShow after = document.SlideShow();
    after.BackImageFile = file;
    // stretched selects the stretched style; otherwise the picture is tiled.
    after.BackStyle = stretched ? model::TBackStyle::ImageStretched : model::TBackStyle::ImageTiled;
    // The whole show record is compared, so picking the file and style already in use pushes
    // nothing.
    if (after == document.SlideShow())
        return false;
    document.UndoStack()->push(new TSetSlideShowCommand(
        document, document.SlideShow(), std::move(after), Tr("Set Background Image")));
    return true;
}

bool SetFrameImage(TShowDocument& document, const std::string& file) {
    model::TSlideShow after = document.SlideShow();
    after.FrameImageFile = file;
    // Choosing a frame image also switches the border style to the frame picture.
    after.BorderStyle = model::TBorderStyle::FrameImage;
    if (after == document.SlideShow())
        return false;
    document.UndoStack()->push(new TSetSlideShowCommand(document, document.SlideShow(),
                                                        std::move(after), Tr("Set Frame Image")));
    return true;
}

} // namespace gui
