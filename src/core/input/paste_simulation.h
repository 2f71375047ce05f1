#pragma once
// Pasting into another program: its paste keys (Ctrl+V for most) typed into the window the
// user works in, and the two readings the Clipboard Stack takes before it pastes.

#include "platform/foreground_window.h"

#include <QList>
#include <QtGlobal>

#include <optional>

namespace quarlo {

class ClipboardAccess;
class InputSynth;

/// Types `keys` (modifiers first, then the key: Ctrl+V, or a terminal's paste keys) into
/// `target_window` (the active window when none is given): brings it to the front when
/// needed, lets go of Ctrl, Shift and Alt while the keys are typed and presses them again
/// afterwards. True when every stroke was sent and the target still has the focus
/// afterwards. Blocks for a few tens of milliseconds.
bool send_paste_keys(ForegroundWindow& windows, InputSynth& input, const QList<Qt::Key>& keys,
                     std::optional<WindowId> target_window = std::nullopt);

/// The active window, 0 when there is none.
WindowId get_foreground_window(ForegroundWindow& windows) noexcept;

/// The clipboard's change counter, 0 when the platform has none.
quint64 get_clipboard_sequence_number(const ClipboardAccess& clipboard) noexcept;

}  // namespace quarlo
