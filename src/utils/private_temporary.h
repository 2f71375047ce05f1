#pragma once
// A temporary file of the program's beside the file it becomes: a name nobody can guess,
// created anew (never an existing file, never through a link), for this user alone.

#include <QFile>
#include <QString>

namespace quarlo {

/// Creates `prefix` + 12 random lower-case letters and digits + `suffix` in `folder` with
/// mode 0600 and O_EXCL, opens `file` on it for writing, and returns its path. Throws
/// std::runtime_error naming the folder when no such file can be made.
QString create_private_temporary(QFile& file, const QString& folder, const QString& prefix,
                                 const QString& suffix);

}  // namespace quarlo
