#pragma once
// The entry that starts the program when the user logs in.

#include "utils/startup_shortcut.h"

#include <QString>

#include <memory>
#include <optional>

namespace quarlo {

class Autostart {
public:
    virtual ~Autostart() = default;
    virtual QString entry_path() const = 0;
    virtual bool exists() const = 0;
    /// The entry's parsed command; nullopt when absent or unreadable.
    virtual std::optional<StartupShortcut> read() const = 0;
    /// Writes (or replaces) the entry; false on failure.
    virtual bool write(const StartupShortcut& shortcut) = 0;
    /// Removes the entry; true when it is gone afterwards.
    virtual bool remove() = 0;

    /// True when the entry exists and starts `expected`'s target with its arguments.
    bool is_current(const StartupShortcut& expected) const;
};

/// The user's login entry, where the desktop looks for it.
std::unique_ptr<Autostart> create_autostart();

}  // namespace quarlo
