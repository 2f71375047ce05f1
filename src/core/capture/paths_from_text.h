#pragma once
// File paths as plain text holds them, one a line.

#include <QString>
#include <QStringList>

namespace quarlo {

/// Lines of `text` (split at any line break) without NULs, trimmed, empty ones dropped.
QStringList paths_from_text(const QString& text);
/// paths_from_text() when it is non-empty and every path exists; otherwise empty.
QStringList existing_paths_from_text(const QString& text);

}  // namespace quarlo
