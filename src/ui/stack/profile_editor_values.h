#pragma once
// What the profile editor hands to the store.

#include <QString>

namespace quarlo {

struct ProfileEditorValues {
    /// White space collapsed, 1 to 64 characters.
    QString name;
    QString description;
    /// "#" and six upper-case hexadecimal digits.
    QString color;
    /// "ask", "replace" or "append".
    QString load_mode;
    int paste_delay_ms = 0;
    bool lock_on_load = false;
    /// Store file snapshots (within the store's limit) instead of paths only.
    bool embed_file_snapshots = false;
};

}  // namespace quarlo
