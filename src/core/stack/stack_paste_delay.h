#pragma once
// How long a hotkey paste waits between writing the clipboard and pressing Ctrl+V, so the
// target program sees the new content: longer for formats that take longer to offer.

#include "core/store/record_keys.h"

namespace quarlo {

/// 70 ms for an image, 55 ms for a file selection, 30 ms for anything else, or the profile's
/// delay when that is longer.
int direct_paste_delay_ms(const Record& entry, qint64 profile_delay_ms);

}  // namespace quarlo
