/*
 * Keeps the autostart entry in memory and counts attempts, failed ones included; a failed call
 * leaves the entry as it was.
 */
#include "platform/fake/fake_autostart.h"

namespace quarlo {

bool FakeAutostart::write(const StartupShortcut& shortcut) {
    ++writes;
    if (fail_writes)
        return false;
    entry = shortcut;
    return true;
}

bool FakeAutostart::remove() {
    ++removals;
    if (fail_writes)
        return false;
    entry.reset();
    return true;
}

}  // namespace quarlo
