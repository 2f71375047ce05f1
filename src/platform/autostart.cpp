/*
 * Tells whether the stored login entry matches by target and arguments; an unreadable one never
 * does.
 */
#include "platform/autostart.h"

namespace quarlo {

bool Autostart::is_current(const StartupShortcut& expected) const {
    const std::optional<StartupShortcut> entry = read();
    return entry && entry->target == expected.target && entry->arguments == expected.arguments;
}

}  // namespace quarlo
