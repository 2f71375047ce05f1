#pragma once
// What the keyboard layout prints on a physical key.

#include <QtGlobal>

#include <optional>

namespace quarlo {

/// The Qt key code of the key's first-level symbol (the one typed without Shift) for a
/// printable Latin-1 symbol, letters in upper case as Qt names them; nullopt when the key has
/// none or the platform cannot tell. `native_scan_code` is the key event's own.
std::optional<int> unshifted_key(quint32 native_scan_code);

}  // namespace quarlo
