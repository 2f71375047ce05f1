/*
 * Types a paste shortcut into a target window and reports whether it kept the focus. The target is
 * settled and brought to the front first, then the held keys are read and one list of strokes is
 * built around them and sent in a single call. Window id 0 stands for no window throughout. The
 * two readings at the end turn both a missing value and an exception into 0.
 */
#include "core/input/paste_simulation.h"

#include "platform/clipboard_access.h"
#include "platform/input_synth.h"

#include <chrono>
#include <thread>

namespace quarlo {
namespace {

using namespace std::chrono_literals;
using Stroke = InputSynth::Stroke;

constexpr int FOCUS_TRIES = 5;
constexpr auto FOCUS_RETRY_WAIT = 6ms;
constexpr auto AFTER_PASTE_WAIT = 12ms;

// The platform names top-level windows only, so the target is compared as it is.
bool has_focus(ForegroundWindow& windows, WindowId target) {
    const WindowId active = windows.active_window().value_or(0);
    return active != 0 && target != 0 && active == target;
}

// With Alt held, Ctrl+V becomes six strokes: Alt up, Ctrl down, V down, V up, Ctrl up, Alt down.
// The key states are read before anything is sent, and `keys` must not be empty because its last
// element is taken as the main key.
QList<Stroke> paste_strokes(InputSynth& input, const QList<Qt::Key>& keys) {
    const auto down = [&](Qt::Key key) { return input.is_key_down(key); };
    const bool alt = down(Qt::Key_Alt);
    const bool shift = down(Qt::Key_Shift);
    const bool ctrl = down(Qt::Key_Control);
    const bool space = down(Qt::Key_Space);
    const Qt::Key main_key = keys.last();
    const bool key = down(main_key);

    QList<Stroke> strokes;
    // A main key or Space that is still down is released first and, unlike the modifiers, not
    // pressed again at the end.
    if (key)
        strokes.append({main_key, false});
    if (space)
        strokes.append({Qt::Key_Space, false});
    // Modifiers the hotkey left held would turn the paste keys into another shortcut.
    if (ctrl)
        strokes.append({Qt::Key_Control, false});
    if (shift)
        strokes.append({Qt::Key_Shift, false});
    if (alt)
        strokes.append({Qt::Key_Alt, false});
    for (const Qt::Key k : keys)
        strokes.append({k, true});
    for (auto it = keys.crbegin(); it != keys.crend(); ++it)
        strokes.append({*it, false});
    // The user still holds them: leave them down as the user's fingers are.
    if (alt)
        strokes.append({Qt::Key_Alt, true});
    if (shift)
        strokes.append({Qt::Key_Shift, true});
    if (ctrl)
        strokes.append({Qt::Key_Control, true});
    return strokes;
}

}  // namespace

bool send_paste_keys(ForegroundWindow& windows, InputSynth& input, const QList<Qt::Key>& keys,
                     std::optional<WindowId> target_window) {
    if (keys.isEmpty())
        return false;
    const WindowId target =
        target_window ? *target_window : windows.active_window().value_or(0);
    if (target == 0 || !windows.is_window(target))
        return false;
    if (!has_focus(windows, target)) {
        // The focus is polled after the request instead of being taken for granted: five tries
        // with 6 ms after each failed one, so about 30 ms before giving up with nothing typed.
        windows.activate(target);
        bool focused = false;
        for (int attempt = 0; attempt < FOCUS_TRIES && !focused; ++attempt) {
            focused = has_focus(windows, target);
            if (!focused)
                std::this_thread::sleep_for(FOCUS_RETRY_WAIT);
        }
        if (!focused)
            return false;
    }
    const QList<Stroke> strokes = paste_strokes(input, keys);
    // A short count is a failure even though some of the strokes may already have gone out.
    if (input.send_keys(strokes) != strokes.size())
        return false;
    // The focus is checked again after a pause, so false from here does not mean that nothing was
    // typed; a caller that simply retries could paste twice.
    std::this_thread::sleep_for(AFTER_PASTE_WAIT);
    return has_focus(windows, target);
}

WindowId get_foreground_window(ForegroundWindow& windows) noexcept {
    try {
        return windows.active_window().value_or(0);
    } catch (...) {
        return 0;
    }
}

quint64 get_clipboard_sequence_number(const ClipboardAccess& clipboard) noexcept {
    try {
        return clipboard.sequence_number().value_or(0);
    } catch (...) {
        return 0;
    }
}

}  // namespace quarlo
