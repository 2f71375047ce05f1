#pragma once
// What building and extracting a file snapshot share: the chunk both copy with, the mode of
// the files only the user may read, and the path checks that keep both inside their folders.

#include <QFileDevice>
#include <QString>

namespace quarlo::snapshot_support {

inline constexpr qint64 COPY_CHUNK = 1048576;
inline constexpr QFileDevice::Permissions PRIVATE_FILE{QFileDevice::ReadOwner | QFileDevice::WriteOwner};

bool is_inside(const QString& resolved, const QString& root, bool allow_root);
QString join_path(const QString& dir, const QString& name);
/// The real path `path` leads to; empty when it loops, dangles or cannot be read.
QString resolved_path(const QString& path);
/// Throws FileSnapshotError with `message`.
[[noreturn]] void throw_snapshot_error(const QString& message);

}  // namespace quarlo::snapshot_support
