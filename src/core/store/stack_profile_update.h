#pragma once
// The changes to a Clipboard Stack profile: every unset field keeps the stored value.

#include "core/store/record_keys.h"

#include <QList>
#include <QString>

#include <optional>

namespace quarlo {

struct StackProfileUpdate {
    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<QString> color;
    std::optional<QString> load_mode;
    std::optional<int> paste_delay_ms;
    std::optional<bool> lock_on_load;
    /// When set, replaces every entry of the profile; an empty list is refused.
    std::optional<QList<Record>> items;
    bool embed_file_snapshots = false;
};

}  // namespace quarlo
