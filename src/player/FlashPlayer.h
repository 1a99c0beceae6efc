#pragma once

// The player control: the calls the preview page and the transition dialog
// make of it, one frame step at a time. It has no timer and no window of its
// own; PlayerWidget drives it at the movie's rate.

#include "player/DisplayList.h"
#include "player/PlayerMovie.h"
#include "player/Render.h"

#include <QImage>
#include <QPointF>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace swf {
class TSWFActionList;
}

namespace player {

class TFlashPlayer {
public:
    TFlashPlayer();
    ~TFlashPlayer();

    // Loads a movie and starts playing it from its first frame. Throws
    // swf::ESWFError; the player is then empty.
    void LoadFile(const std::string& fileName);
    void LoadMovie(std::shared_ptr<const TPlayerMovie> movie);
    void Unload();
    const TPlayerMovie* Movie() const { return M.get(); }

    int TotalFrames() const;  // 0 while empty
    int CurrentFrame() const; // 0-based
    bool Playing() const;
    void Play();
    void Stop();     // stops playing, sound included
    void StopPlay(); // pauses where it is
    // 0-based, clamped; shows exactly what playing up to it shows; keeps the
    // playing state. Paused, the frame is only shown (its scripts run when it
    // is played into); playing, its scripts run as on any jump, so a Stop
    // there halts.
    void GotoFrame(int frame);

    // One frame period: while playing, goes to the next frame (from the last
    // back to the first) and runs that frame's actions.
    void Advance();

    // Pointer input in stage pixels: hover, press and release of buttons.
    void MouseMove(QPointF stagePoint);
    void MousePress(QPointF stagePoint);
    void MouseRelease(QPointF stagePoint);
    bool OverButton() const; // for a hand cursor

    const TDisplayList& DisplayList() const;
    const TButtonStates& ButtonStates() const;
    // A frame over the drawing limits is drawn in part; the first such frame
    // of a movie says so as a warning.
    QImage Render(QSize size = {}) const;

    // A GetURL action ran: the address and the target window.
    std::function<void(const std::string& url, const std::string& target)> OnGetURL;
    // A frame was entered by playing (true) or by a jump (false); the sound
    // follows this.
    std::function<void(int frame, bool played)> OnFrameEntered;
    // Playing stopped or paused.
    std::function<void()> OnHalted;

private:
    struct TState;
    void SetPlaying(bool playing);
    // Shows the frame and queues its scripts.
    void JumpTo(int frame);
    void RunFrameScripts(int frame);
    void RunPendingScripts();
    void RunActions(const swf::TSWFActionList& actions);
    void ScriptGoto(int frame, bool play);
    std::optional<int> FrameOfLabel(const std::string& label) const;
    // Forgets the states of buttons that left the stage.
    void DropStaleButtons();
    void RunButtonActions(uint16_t depth, uint16_t condition);
    void SetButtonState(uint16_t depth, TButtonState state);

    std::shared_ptr<const TPlayerMovie> M;
    std::unique_ptr<TState> S;
};

} // namespace player
