#pragma once
// File-system steps of the uninstall clean-up. Entries are looked at without following
// symbolic links: a link is removed as a link, never through it.

#include <QString>
#include <QStringList>

#include <optional>

namespace quarlo::cleanup_fs {

enum class EntryKind { Missing, File, Folder, Link, Other };

EntryKind entry_kind(const QString& path);

/// `path` made absolute: a leading "~" expanded, a relative path taken against the current
/// folder, "." and ".." removed.
QString absolute(const QString& path);
/// The absolute path with every link resolved as far as the path exists; nothing when an
/// existing part cannot be resolved.
std::optional<QString> resolved(const QString& path);
/// Paths are the same place when their keys are equal (case-sensitive, as the file system).
QString path_key(const QString& path);

/// Throws CleanupError unless `path` is safe to delete under: named like one of the
/// program's per-user folders (before and after resolving links), not the root folder or
/// directly in it, and not itself a link. Returns the absolute path.
QString validate_app_root(const QString& path);

/// Removes a file or link if present; throws CleanupError on failure.
void delete_file(const QString& path);
/// Removes a folder with all it holds, or a link as a link; throws CleanupError when the
/// entry is something else or cannot be removed.
void delete_tree(const QString& path);
/// Removes a folder only when it exists and is empty.
void prune_folder(const QString& path);
/// The names in a folder; nothing when it cannot be listed.
std::optional<QStringList> list_names(const QString& folder);

QString child(const QString& folder, const QString& name);
QString parent(const QString& path);
QString file_name(const QString& path);

}  // namespace quarlo::cleanup_fs
