/*
 * Content type sets a minimum wait, which the profile's delay can only lengthen.
 */
#include "core/stack/stack_paste_delay.h"

#include <algorithm>
#include <limits>

namespace quarlo {

int direct_paste_delay_ms(const Record& entry, qint64 profile_delay_ms) {
    const QString type = record::text_or_empty(entry.value(record::CONTENT_TYPE));
    int delay = 30;
    if (type == QLatin1String("image"))
        delay = 70;
    else if (type == QLatin1String("filepath"))
        delay = 55;
    // Clamped in 64 bits so the narrowing cast cannot overflow; -5 for an image yields 70.
    return int(std::clamp<qint64>(profile_delay_ms, delay, std::numeric_limits<int>::max()));
}

}  // namespace quarlo
