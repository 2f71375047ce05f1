#pragma once
// How a saved profile's entries are loaded into the Clipboard Stack.

#include <QString>
#include <QtGlobal>

#include <optional>

namespace quarlo {

struct StackLoadOptions {
    /// Add after the present entries instead of replacing them.
    bool append = false;
    std::optional<qint64> profile_id;
    QString profile_name;
    /// Lock the Stack once loaded.
    bool lock_on_load = false;
    /// The profile's paste delay; a negative value counts as 0.
    qint64 paste_delay_ms = 0;
};

}  // namespace quarlo
