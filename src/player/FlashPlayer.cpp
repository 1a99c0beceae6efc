/*
 * Drives one loaded movie one frame step at a time: TState holds the current frame, the display
 * list, the playing flag, the button states and the pointer's hover and press. Advance replays the
 * next frame's display changes onto the list, while jumps rebuild the list with DisplayListAt and
 * queue the target frame, whose scripts RunPendingScripts then runs up to a cap. The scripts are
 * limited to frame navigation and links. Pointer calls turn hit tests into button state changes
 * and run the button actions for each transition. Any callback may unload or replace the movie, so
 * every script loop checks that the movie it started with is still loaded.
 */
#include "player/FlashPlayer.h"

#include "player/MovieData.h"
#include "swf/SWFActions.h"
#include "swf/SWFButtons.h"
#include "swf/SWFDisplayList.h"

#include <QtGlobal>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <deque>
#include <optional>
#include <variant>

namespace player {

namespace {

// Frame scripts that jump to frames whose scripts jump again stop after this
// many jumps in one step.
constexpr int MaxJumpsPerStep = 256;

using TValue = std::variant<std::monostate, double, std::string>;

// A Push operand reduced to the few kinds the player uses: a bool becomes 1 or 0, integer and
// floating values become double, a string stays a string, and any other alternative becomes
// monostate, which GotoFrame2 ignores.
TValue PushedValue(const swf::TPushValueInfo& info) {
    return std::visit(
        [](const auto& v) -> TValue {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>)
                return v ? 1.0 : 0.0;
            else if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, float> ||
                               std::is_same_v<T, double>)
                return double(v);
            else if constexpr (std::is_same_v<T, std::string>)
                return v;
            else
                return std::monostate{};
        },
        info.Value);
}

} // namespace

struct TFlashPlayer::TState {
    int Frame = 0;
    bool Playing = false;
    TDisplayList List;
    TButtonStates Buttons;
    std::optional<uint16_t> Hover;   // the button under the pointer
    std::optional<uint16_t> Pressed; // the button the pointer went down on
    // Frames entered whose scripts are still to run.
    std::deque<int> PendingScripts;
    // A frame was drawn in part and that was said; said once per movie.
    bool ToldDrawnInPart = false;
    // The movie's problems said so far.
    size_t ProblemsTold = 0;
};

// S is made once here and never replaced; Unload resets what it holds, so every method can
// dereference S without a check.
TFlashPlayer::TFlashPlayer() : S(std::make_unique<TState>()) {}

TFlashPlayer::~TFlashPlayer() = default;

void TFlashPlayer::LoadFile(const std::string& fileName) {
    // Unloading first means a LoadMovieFile that throws leaves the player empty rather than still
    // showing the old movie.
    Unload();
    LoadMovie(LoadMovieFile(fileName));
}

void TFlashPlayer::LoadMovie(std::shared_ptr<const TPlayerMovie> movie) {
    // This raises OnHalted if the previous movie was playing. A null movie then leaves the player
    // empty.
    Unload();
    if (!movie)
        return;
    M = std::move(movie);
    // Playing is set before OnFrameEntered, so the callback sees a playing player; frame 0's
    // scripts run last and may stop it at once.
    S->List = DisplayListAt(*M, 0);
    S->Playing = true;
    if (OnFrameEntered)
        OnFrameEntered(0, true);
    RunFrameScripts(0);
}

void TFlashPlayer::Unload() {
    // This is read before the reset, so OnHalted fires only when a movie really was playing. The
    // reset also clears the pending scripts and both warning counters, so a movie loaded next
    // warns again.
    bool wasPlaying = M && S->Playing;
    M.reset();
    *S = TState{};
    if (wasPlaying && OnHalted)
        OnHalted();
}

int TFlashPlayer::TotalFrames() const {
    return M ? M->FrameCount() : 0;
}

int TFlashPlayer::CurrentFrame() const {
    return S->Frame;
}

bool TFlashPlayer::Playing() const {
    return M && S->Playing;
}

void TFlashPlayer::Play() {
    SetPlaying(true);
}

void TFlashPlayer::Stop() {
    SetPlaying(false);
}

void TFlashPlayer::StopPlay() {
    SetPlaying(false);
}

void TFlashPlayer::SetPlaying(bool playing) {
    // Only a real change acts, so OnHalted is raised once per stop and never while no movie is
    // loaded.
    if (!M || S->Playing == playing)
        return;
    S->Playing = playing;
    if (!playing && OnHalted)
        OnHalted();
}

void TFlashPlayer::GotoFrame(int frame) {
    if (!M)
        return;
    // The loader records at least one frame for any movie it accepts, so the upper bound is never
    // below 0.
    frame = std::clamp(frame, 0, M->FrameCount() - 1);
    JumpTo(frame);
    if (!S->Playing) {
        // Paused, the frame is only shown: its scripts run when it is
        // played into.
        S->PendingScripts.clear();
        return;
    }
    // Playing, the queued frame's scripts run now: a Stop among them halts, and a goto queues
    // further frames in the same drain.
    RunPendingScripts();
}

void TFlashPlayer::Advance() {
    // A one-frame movie never advances, so its scripts run only once, at load, and OnFrameEntered
    // is not raised on each period.
    if (!M || !S->Playing || M->FrameCount() <= 1)
        return;
    int next = S->Frame + 1;
    // Frame ops are changes relative to the previous list, so wrapping rebuilds frame 0 from
    // scratch instead of applying its ops to the last frame's list. For example, with 10 frames,
    // next is 10 at frame 9 and becomes 0.
    if (next >= M->FrameCount()) {
        next = 0;
        S->List = DisplayListAt(*M, 0);
    } else {
        ApplyFrame(M->Data(), next, S->List);
    }
    S->Frame = next;
    // Buttons the frame removed lose their state before the callback and the scripts run.
    DropStaleButtons();
    if (OnFrameEntered)
        OnFrameEntered(next, true);
    RunFrameScripts(next);
}

void TFlashPlayer::JumpTo(int frame) {
    // The list is rebuilt for the target rather than patched, so a jump backwards works too. The
    // frame is only queued: a goto called from inside RunActions must not run scripts recursively,
    // so the outer RunPendingScripts loop drains the queue.
    S->List = DisplayListAt(*M, frame);
    S->Frame = frame;
    DropStaleButtons();
    S->PendingScripts.push_back(frame);
    if (OnFrameEntered)
        OnFrameEntered(frame, false);
}

void TFlashPlayer::RunFrameScripts(int frame) {
    S->PendingScripts.push_back(frame);
    RunPendingScripts();
}

void TFlashPlayer::RunPendingScripts() {
    // The scripts belong to the movie, which a callback may unload.
    std::shared_ptr<const TPlayerMovie> keep = M;
    // The first frame counts as well, so one call runs the scripts of at most MaxJumpsPerStep
    // frames. For example, a frame whose script goes back to itself is run 256 times, and then the
    // queue is dropped.
    int jumps = 0;
    while (!S->PendingScripts.empty() && M == keep) {
        int frame = S->PendingScripts.front();
        S->PendingScripts.pop_front();
        if (++jumps > MaxJumpsPerStep) {
            S->PendingScripts.clear();
            break;
        }
        // Each run reads the frame's tags from the file again; a frame that fails to read gives
        // the scripts read so far, and the failure is noted as a problem.
        const TFrame scripts = keep->Data().ReadFrame(frame);
        for (const auto& script : scripts.Actions)
            if (M == keep)
                RunActions(script->Actions());
    }
}

void TFlashPlayer::RunActions(const swf::TSWFActionList& actions) {
    // Each action list starts with an empty stack of its own; popping an empty stack gives
    // monostate, so a GotoFrame2 with no pushed target does nothing.
    std::vector<TValue> stack;
    auto pop = [&stack]() -> TValue {
        if (stack.empty())
            return std::monostate{};
        TValue v = std::move(stack.back());
        stack.pop_back();
        return v;
    };
    // A callback may unload the movie or load another: stop then.
    const TPlayerMovie* movie = M.get();
    for (size_t i = 0; i < actions.Count() && M.get() == movie; ++i) {
        const swf::TSWFAction& action = actions[i];
        switch (swf::TActionCode(action.ActionCode())) {
        case swf::TActionCode::Play:
            SetPlaying(true);
            break;
        case swf::TActionCode::Stop:
            SetPlaying(false);
            break;
        case swf::TActionCode::NextFrame:
            // These go through ScriptGoto with play false, so they also stop playing, and its
            // clamp makes NextFrame on the last frame stay there. For example, with 5 frames,
            // NextFrame at frame 4 asks for 5, which is clamped to 4.
            ScriptGoto(S->Frame + 1, false);
            break;
        case swf::TActionCode::PreviousFrame:
            ScriptGoto(S->Frame - 1, false);
            break;
        case swf::TActionCode::GotoFrame:
            if (auto* a = dynamic_cast<const swf::TSWFCarriedAction*>(&action))
                ScriptGoto(a->Body.Number, false);
            break;
        case swf::TActionCode::GoToLabel:
            if (auto* a = dynamic_cast<const swf::TSWFCarriedAction*>(&action))
                if (auto frame = FrameOfLabel(a->Body.Text))
                    ScriptGoto(*frame, false);
            break;
        case swf::TActionCode::GetURL:
            if (auto* a = dynamic_cast<const swf::TSWFActionGetUrl*>(&action); a && OnGetURL)
                OnGetURL(a->URL, a->Target);
            break;
        case swf::TActionCode::Push:
            if (auto* a = dynamic_cast<const swf::TSWFActionPush*>(&action))
                for (const auto& value : a->Values)
                    stack.push_back(PushedValue(value));
            break;
        case swf::TActionCode::Pop:
            pop();
            break;
        case swf::TActionCode::GotoFrame2:
            if (auto* a = dynamic_cast<const swf::TSWFActionGotoFrame2*>(&action)) {
                TValue target = pop();
                std::optional<int> frame;
                // The clamp keeps the double-to-int cast, the 1-based correction and the scene
                // bias inside int range. For example, 3.0 gives frame 2, and 1e12 gives INT_MAX/2
                // - 1, which ScriptGoto then clamps to the last frame; NaN and infinity are
                // ignored.
                if (auto* number = std::get_if<double>(&target)) {
                    // Frame numbers on the stack count from 1.
                    if (std::isfinite(*number))
                        frame =
                            int(std::clamp(*number, double(INT_MIN / 2), double(INT_MAX / 2))) - 1;
                } else if (auto* text = std::get_if<std::string>(&target)) {
                    // A label wins; otherwise a string that from_chars reads whole as an int
                    // counts as a 1-based frame. For example, "7" gives frame 6 unless some frame
                    // is labelled "7", while "7a" and a number out of range give nothing.
                    frame = FrameOfLabel(*text);
                    int n = 0;
                    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), n);
                    if (!frame && ec == std::errc() && end == text->data() + text->size())
                        frame = n - 1;
                }
                // The scene bias is added only when its flag is set, and PlayFlag decides whether
                // playing goes on after the jump.
                if (frame)
                    ScriptGoto(*frame + (a->SceneBiasFlag ? a->SceneBias : 0), a->PlayFlag);
            }
            break;
        default:
            break; // the player runs frame navigation and links only
        }
    }
}

// Called only while a movie is loaded. The labels map keeps, for each label, the first frame that
// used it.
std::optional<int> TFlashPlayer::FrameOfLabel(const std::string& label) const {
    const auto& labels = M->Data().Labels;
    auto it = labels.find(label);
    if (it == labels.end())
        return std::nullopt;
    return it->second;
}

void TFlashPlayer::ScriptGoto(int frame, bool play) {
    if (!M)
        return;
    // The target's scripts are only queued here; the RunPendingScripts of the caller, or of
    // RunButtonActions, runs them. With play false, a movie that was playing halts and raises
    // OnHalted.
    frame = std::clamp(frame, 0, M->FrameCount() - 1);
    JumpTo(frame);
    SetPlaying(play);
}

// A depth that is still occupied, but now by a character that is not a button, counts as stale
// too.
void TFlashPlayer::DropStaleButtons() {
    const TPlayerMovieData& data = M->Data();
    auto isButton = [&](uint16_t depth) {
        const TPlacedObject* placed = S->List.Find(depth);
        return placed && data.IsButton(placed->CharacterId);
    };
    std::erase_if(S->Buttons, [&](const auto& entry) { return !isButton(entry.first); });
    if (S->Hover && !isButton(*S->Hover))
        S->Hover.reset();
    if (S->Pressed && !isButton(*S->Pressed))
        S->Pressed.reset();
}

// The condition is one transition bit, tested against each action's condition mask, so every
// action list whose mask has that bit runs, in the order the button lists them.
void TFlashPlayer::RunButtonActions(uint16_t depth, uint16_t condition) {
    if (!M)
        return;
    const TPlacedObject* placed = S->List.Find(depth);
    if (!placed)
        return;
    // The button definition outlives the scripts, whatever they load.
    const std::shared_ptr<const TButtonDef> button =
        M->Data().Find<TButtonDef>(placed->CharacterId);
    if (!button)
        return;
    // This keeps the movie's data alive until the loop ends, even if an action's callback unloads
    // it.
    std::shared_ptr<const TPlayerMovie> keep = M;
    for (const TButtonActionDef& a : button->Actions)
        if ((a.Conditions & condition) && a.Actions && M)
            RunActions(*a.Actions);
    // Gotos in the button's actions only queued their frames; this runs those frames' scripts.
    RunPendingScripts();
}

void TFlashPlayer::SetButtonState(uint16_t depth, TButtonState state) {
    // Up is stored as absence, so ButtonStates holds only buttons that are not idle.
    if (state == TButtonState::Up)
        S->Buttons.erase(depth);
    else
        S->Buttons[depth] = state;
}

void TFlashPlayer::MouseMove(QPointF stagePoint) {
    if (!M)
        return;
    std::optional<uint16_t> at = ButtonAt(*M, S->List, stagePoint);
    // While a button is held, only that button tracks the pointer and other buttons get no hover.
    // For example, with depth 5 pressed, moving off it clears Hover, shows Over, and runs
    // OverDownToOutDown once.
    if (S->Pressed) {
        uint16_t pressed = *S->Pressed;
        bool inside = at == pressed;
        bool wasInside = S->Hover == pressed;
        S->Hover = inside ? at : std::nullopt;
        // Dragged out, a pressed button shows its over state.
        SetButtonState(pressed, inside ? TButtonState::Down : TButtonState::Over);
        if (inside != wasInside)
            RunButtonActions(pressed, inside ? swf::ButtonCondition::OutDownToOverDown
                                             : swf::ButtonCondition::OverDownToOutDown);
        return;
    }
    if (at == S->Hover)
        return;
    if (S->Hover) {
        uint16_t left = *S->Hover;
        S->Hover.reset();
        SetButtonState(left, TButtonState::Up);
        RunButtonActions(left, swf::ButtonCondition::OverUpToIdle);
    }
    // The OverUpToIdle actions of the button just left may have unloaded the movie or changed the
    // list, so the hit test is done again before the new button is entered.
    if (at && M && ButtonAt(*M, S->List, stagePoint) == at) {
        S->Hover = at;
        SetButtonState(*at, TButtonState::Over);
        RunButtonActions(*at, swf::ButtonCondition::IdleToOverUp);
    }
}

void TFlashPlayer::MousePress(QPointF stagePoint) {
    // MouseMove first brings the hover up to date for the press point; a press off any button, or
    // a second press, does nothing more.
    MouseMove(stagePoint);
    if (!M || !S->Hover || S->Pressed)
        return;
    uint16_t depth = *S->Hover;
    S->Pressed = depth;
    SetButtonState(depth, TButtonState::Down);
    RunButtonActions(depth, swf::ButtonCondition::OverUpToOverDown);
}

void TFlashPlayer::MouseRelease(QPointF stagePoint) {
    if (!M)
        return;
    // With a button pressed, MouseMove only moves Hover on or off that button, so the Hover test
    // below tells a release inside it, where a DefineButton's one action list runs, from a release
    // outside.
    MouseMove(stagePoint);
    if (!S->Pressed)
        return;
    uint16_t depth = *S->Pressed;
    S->Pressed.reset();
    if (S->Hover == depth) {
        SetButtonState(depth, TButtonState::Over);
        RunButtonActions(depth, swf::ButtonCondition::OverDownToOverUp);
    } else {
        SetButtonState(depth, TButtonState::Up);
        RunButtonActions(depth, swf::ButtonCondition::OutDownToIdle);
    }
    if (M)
        MouseMove(stagePoint); // the release may have changed what lies under the pointer
}

bool TFlashPlayer::OverButton() const {
    return S->Hover.has_value();
}

const TDisplayList& TFlashPlayer::DisplayList() const {
    return S->List;
}

const TButtonStates& TFlashPlayer::ButtonStates() const {
    return S->Buttons;
}

QImage TFlashPlayer::Render(QSize size) const {
    if (!M) {
        // Even an empty size gives a valid 1x1 image.
        QImage empty(size.isEmpty() ? QSize(1, 1) : size, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::white);
        return empty;
    }
    bool complete = true;
    QImage image = RenderDisplayList(*M, S->List, S->Buttons, size, &complete);
    // S is a pointer, so this const method can still set the flag. Frame + 1 numbers the frame
    // from 1 for the message.
    if (!complete && !S->ToldDrawnInPart) {
        S->ToldDrawnInPart = true;
        qWarning("%s", DrawnInPartMessage(S->Frame + 1).c_str());
    }
    // Problems returns the whole list each time; ProblemsTold counts the lines already warned, so
    // each line is warned once. The count starts again from 0 after Unload.
    const std::vector<std::string> problems = M->Problems();
    for (size_t i = S->ProblemsTold; i < problems.size(); ++i)
        qWarning("%s", problems[i].c_str());
    S->ProblemsTold = problems.size();
    return image;
}

} // namespace player
