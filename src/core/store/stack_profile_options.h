#pragma once
// The loading options of a new Clipboard Stack profile.

#include <QString>

namespace quarlo {

struct StackProfileOptions {
    QString description;
    /// Empty is stored as the default colour.
    QString color = QStringLiteral("#6C63FF");
    QString load_mode = QStringLiteral("replace");
    int paste_delay_ms = 0;
    bool lock_on_load = false;
    /// Keep file snapshots that fit `file_snapshot_limit_mb`; other file entries keep paths only.
    bool embed_file_snapshots = false;
};

}  // namespace quarlo
