#pragma once
// The start-up check of the database file and the file operations of its recovery: keeping
// the damaged files aside, finding backups that can stand in, restoring one, or starting
// anew. Nothing here opens the file for writing.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace quarlo {

struct DatabaseHealth {
    /// The file can be used.
    bool ok = true;
    /// "ok", "new" for a missing or empty file, the check's findings, or an error text.
    QString message = QStringLiteral("ok");
    bool checked = true;
};

/// Whether the start-up check is due for the effective settings: after a run that did not end
/// cleanly, without a readable time of the last check, or when that is over 7 days old.
bool should_run_check(const QVariantMap& settings,
                      const QDateTime& now = QDateTime::currentDateTimeUtc());

/// SQLite's quick check on the file, opened read-only. Throws only ForeignFileError, for a
/// file (or companion) that is not the user's own: that is no damage to recover from.
DatabaseHealth quick_check(const QString& db_path);

/// Copies the file and its "-wal" and "-shm" companions, where present and with their times,
/// into a new folder "recovery/<label>-<local time with microseconds>" beside it and returns
/// that folder. The originals stay. Throws std::runtime_error when a copy fails.
QString preserve_database_family(const QString& db_path,
                                 const QString& label = QStringLiteral("corrupt"));

/// Databases of this program in the folder that pass the quick check, newest first. Hidden
/// files, companions, temporary files and other users' files are never candidates; an empty
/// or missing folder gives none.
QStringList valid_backups(const QString& backup_dir);

/// Replaces the database by a checked copy of the backup, staged beside it and moved over it
/// in one step. Throws std::runtime_error when a check or a file operation fails; the
/// database stays untouched unless the final move succeeded.
void replace_with_backup(const QString& db_path, const QString& backup_path);

/// Deletes the database and its "-wal" and "-shm" files, so the next open creates a new one.
/// Throws std::runtime_error when one cannot be deleted.
void start_fresh_database(const QString& db_path);

}  // namespace quarlo
