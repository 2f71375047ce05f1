/*
 * Decides whether the database file is due for a check, checks it through a read-only SQLite
 * connection and carries out the file work of a recovery. The functions share no state and look at
 * the disk afresh, so the caller sets the order: preserve_database_family has to come before
 * replace_with_backup or start_fresh_database, which remove what it copies. quick_check is the
 * common gauge, applied to the live file, to backup candidates and to the staged copy. A failed
 * check comes back as a DatabaseHealth value, while a file operation that must succeed throws
 * through throw_recovery_error.
 */
#include "core/store/database_health.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "core/store/required_tables.h"
#include "core/store/sqlite_connection.h"
#include "utils/file_ownership.h"
#include "utils/foreign_file_error.h"
#include "utils/fs_path.h"
#include "utils/private_temporary.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int CHECK_BUSY_TIMEOUT_MS = 5000;
constexpr int MAX_REPORTED_ROWS = 8;
constexpr int CHECK_INTERVAL_DAYS = 7;
// Loops over the whole family put an empty suffix in front of this list, so the main file is
// handled first and its companions after it.
const QStringList COMPANION_SUFFIXES = {u"-wal"_s, u"-shm"_s};

[[noreturn]] void throw_recovery_error(const QString& message) {
    throw std::runtime_error(message.toStdString());
}

// A missing file counts as removed; only a file that exists and cannot be deleted throws.
void remove_existing(const QString& path) {
    QFile file(path);
    if (file.exists() && !file.remove())
        throw_recovery_error(u"cannot delete %1: %2"_s.arg(path, file.errorString()));
}

void copy_keeping_time(const QString& from, const QString& to) {
    // QFile::copy refuses to overwrite, so an existing target has to go first.
    remove_existing(to);
    QFile source(from);
    if (!source.copy(to))
        throw_recovery_error(u"cannot copy %1 to %2: %3"_s.arg(from, to, source.errorString()));
    QFile target(to);
    // Qt sets a file time only on an open file. ReadWrite keeps the copied bytes, where WriteOnly
    // alone would truncate them.
    if (!target.open(QIODevice::ReadWrite) ||
        !target.setFileTime(QFileInfo(from).lastModified(), QFileDevice::FileModificationTime))
        throw_recovery_error(u"cannot keep the time of %1: %2"_s.arg(to, target.errorString()));
}

// The bytes and the time of `from` into the file open in `out`, which is closed after.
void copy_into(QFile& out, const QString& from) {
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw_recovery_error(u"cannot read %1: %2"_s.arg(from, source.errorString()));
    QByteArray chunk(1048576, Qt::Uninitialized);
    // read() gives 0 at the end of the file and a negative number on an error, so the loop ends
    // only on 0 and the body picks the error text of the side that failed. A short write counts as
    // a failure too.
    for (qint64 n; (n = source.read(chunk.data(), chunk.size())) != 0;) {
        if (n < 0 || out.write(chunk.constData(), n) != n)
            throw_recovery_error(u"cannot copy %1: %2"_s.arg(from, n < 0 ? source.errorString()
                                                                          : out.errorString()));
    }
    // Flushed before the time is set: buffered bytes written later would move the modification
    // time on again.
    if (!out.flush() || !out.setFileTime(QFileInfo(from).lastModified(),
                                         QFileDevice::FileModificationTime))
        throw_recovery_error(u"cannot keep the time of %1: %2"_s.arg(from, out.errorString()));
    out.close();
}

// What a restore cut off half way left beside the database: staged copies and their
// companions. A file of that name another user made is left alone (and never used).
void remove_staging_leftovers(const QFileInfo& db) {
    // For "history.db" the prefix is ".history.db.", the same one replace_with_backup passes when
    // it creates its staging file. The two must stay alike. Such dot names are hidden on Unix,
    // hence QDir::Hidden in the listing.
    const QString prefix = u'.' + db.fileName() + u'.';
    for (const QFileInfo& file : db.absoluteDir().entryInfoList(QDir::Files | QDir::Hidden)) {
        const QString name = file.fileName();
        if (!name.startsWith(prefix) || owned_by_other_user(file.absoluteFilePath()))
            continue;
        // Matches names such as ".history.db.x.recovery.tmp" and the same with "-wal" or "-shm".
        // The result of the removal is ignored, so a leftover that cannot be deleted does not stop
        // the restore.
        for (const QString& suffix : QStringList{QString()} + COMPANION_SUFFIXES) {
            if (name.endsWith(u".recovery.tmp"_s + suffix))
                QFile::remove(file.absoluteFilePath());
        }
    }
}

// Local time to the microsecond: two events never share a folder.
QString recovery_stamp(std::chrono::system_clock::time_point time) {
    const qint64 micros =
        std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
    // QDateTime holds milliseconds only, so the fraction is added from the microsecond count: 42
    // microseconds past the second gives "000042". The zero padding keeps the stamps equally long.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(micros / 1000).toLocalTime();
    return local.toString(u"yyyyMMdd-HHmmss-"_s) +
           u"%1"_s.arg(micros % 1000000, 6, 10, QLatin1Char('0'));
}

// A restore candidate by its name alone: a database file, not a companion, a temporary or
// hidden file.
bool is_candidate_name(const QString& name) {
    // The ".db" may stand anywhere after the start, so "history.db.bak" passes, while
    // ".history.db", "history.db-wal" and "history.db.tmp" do not.
    if (name.startsWith(u'.') || !name.contains(u".db"_s))
        return false;
    for (const QString& suffix : {u"-wal"_s, u"-shm"_s, u"-journal"_s}) {
        if (name.endsWith(suffix))
            return false;
    }
    return !name.endsWith(u".tmp"_s);
}

// A file that cannot be opened or queried counts as lacking the tables, so one bad candidate does
// not end the search in valid_backups.
bool holds_required_tables(const QString& path) {
    try {
        SqliteConnection c(path, SqliteConnection::Mode::ReadOnly, CHECK_BUSY_TIMEOUT_MS);
        return missing_required_tables(c).isEmpty();
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

bool should_run_check(const QVariantMap& settings, const QDateTime& now) {
    // A missing flag counts as a clean shutdown, so the decision then rests on the stored time
    // alone.
    if (!variant_to_bool(settings.value(keys::LAST_CLEAN_SHUTDOWN, true), true))
        return true;
    const QVariant stored = settings.value(keys::DATABASE_LAST_HEALTH_CHECK);
    if (stored.typeId() != QMetaType::QString)
        return true;
    QString text = stored.toString();
    // Spells a trailing Z as an explicit offset, so both forms of UTC are parsed alike.
    if (text.endsWith(u'Z'))
        text = text.chopped(1) + u"+00:00"_s;
    QDateTime last = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!last.isValid())
        return true;
    // A text without an offset is parsed as local time. Its clock reading is kept and taken as
    // UTC: "2024-05-01T10:00:00" means 10:00 UTC, whatever the zone of the machine.
    if (last.timeSpec() == Qt::LocalTime)
        last = QDateTime(last.date(), last.time(), Qt::UTC);
    // A check exactly seven days old is not yet due; it has to be older.
    return last < now.addDays(-CHECK_INTERVAL_DAYS);
}

DatabaseHealth quick_check(const QString& db_path) {
    const QFileInfo info(db_path);
    // Answered without opening: a missing or zero-length file has nothing to check, and start-up
    // may go on and create the database.
    if (!info.exists() || (info.isFile() && info.size() == 0))
        return {true, u"new"_s, true};
    try {
        SqliteConnection c(db_path, SqliteConnection::Mode::ReadOnly, CHECK_BUSY_TIMEOUT_MS);
        QStringList rows;
        {
            // The inner block ends the statement's life before c.close(), since SQLite does not
            // fully close a connection that still has open statements.
            SqliteStatement s = c.prepare("PRAGMA quick_check");
            while (s.step())
                rows.append(s.column_text(0));
        }
        c.close();
        // SQLite reports a sound file as the single row "ok" and otherwise one row per problem. No
        // row at all counts as a failure, and at most MAX_REPORTED_ROWS problems go into the
        // message.
        if (rows == QStringList{u"ok"_s})
            return {true, u"ok"_s, true};
        if (rows.isEmpty())
            return {false, u"integrity check failed"_s, true};
        return {false, rows.mid(0, MAX_REPORTED_ROWS).join(u"; "_s), true};
    } catch (const ForeignFileError&) {
        // Has to stand before the general handler, which would report another user's file as
        // damage and so lead the caller into recovery.
        throw;
    } catch (const std::exception& e) {
        return {false, QString::fromUtf8(e.what()), true};
    }
}

QString preserve_database_family(const QString& db_path, const QString& label) {
    const QFileInfo info(db_path);
    const QDir recovery(info.absoluteDir().filePath(u"recovery"_s));
    auto time = std::chrono::system_clock::now();
    QString folder = recovery.filePath(label + u'-' + recovery_stamp(time));
    // If the folder name is taken, the stamp moves on a microsecond at a time until it is free, so
    // an earlier copy is not overwritten: after "-000042" comes "-000043".
    while (QFileInfo::exists(folder)) {
        time += std::chrono::microseconds(1);
        folder = recovery.filePath(label + u'-' + recovery_stamp(time));
    }
    if (!QDir().mkpath(folder))
        throw_recovery_error(u"cannot create the folder "_s + folder);
    const QString name = info.fileName();
    for (const QString& suffix : QStringList{QString()} + COMPANION_SUFFIXES) {
        if (QFileInfo::exists(db_path + suffix))
            copy_keeping_time(db_path + suffix, QDir(folder).filePath(name + suffix));
    }
    return folder;
}

QStringList valid_backups(const QString& backup_dir) {
    if (backup_dir.trimmed().isEmpty() || !QFileInfo(backup_dir).isDir())
        return {};
    QFileInfoList candidates;
    for (const QFileInfo& file : QDir(backup_dir).entryInfoList(QDir::Files)) {
        if (is_candidate_name(file.fileName()))
            candidates.append(file);
    }
    // Newest first; the name breaks ties, so stamped names of one second still order.
    std::sort(candidates.begin(), candidates.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const QDateTime ta = a.lastModified();
        const QDateTime tb = b.lastModified();
        return ta != tb ? ta > tb : a.fileName() > b.fileName();
    });
    QStringList found;
    for (const QFileInfo& file : candidates) {
        const QString path = file.absoluteFilePath();
        try {
            // Both tests are needed: quick_check reports an empty file as ok with "new", and it is
            // the missing tables that keep such a file out of the list.
            if (quick_check(path).ok && holds_required_tables(path))
                found.append(path);
        } catch (const ForeignFileError&) {
            // Another user's file is nobody's backup to restore.
        }
    }
    return found;
}

void replace_with_backup(const QString& db_path, const QString& backup_path) {
    if (!quick_check(backup_path).ok)
        throw_recovery_error(u"Backup database did not pass integrity verification."_s);
    const QFileInfo info(db_path);
    if (!QDir().mkpath(info.absolutePath()))
        throw_recovery_error(u"cannot create the folder "_s + info.absolutePath());
    remove_staging_leftovers(info);
    QFile staged;
    // Staged in the database's own folder so that the final rename stays on one file system, where
    // it can replace the target in one step.
    const QString staging = create_private_temporary(staged, info.absolutePath(),
                                                     u'.' + info.fileName() + u'.', u".recovery.tmp"_s);
    const auto remove_staging = [&staging] {
        // A read-only check of a WAL file leaves empty companions behind.
        for (const QString& suffix : QStringList{QString()} + COMPANION_SUFFIXES)
            remove_existing(staging + suffix);
    };
    try {
        copy_into(staged, backup_path);
    } catch (const std::exception&) {
        remove_staging();
        throw;
    }
    // Checks the copy itself, since the earlier check of the backup says nothing about what was
    // written here.
    if (!quick_check(staging).ok) {
        remove_staging();
        throw_recovery_error(u"Staged backup database did not pass integrity verification."_s);
    }
    // The check just made may have left companions under the staging name; the rename moves only
    // the main file, so they would stay behind.
    for (const QString& suffix : COMPANION_SUFFIXES)
        remove_existing(staging + suffix);
    // The old companions would be replayed into the restored file.
    for (const QString& suffix : COMPANION_SUFFIXES)
        remove_existing(db_path + suffix);
    std::error_code error;
    // std::filesystem::rename replaces an existing target, which QFile::rename refuses to do. The
    // error_code form lets the failure be reported as a recovery error like the others.
    std::filesystem::rename(fs_path(staging), fs_path(db_path), error);
    if (error)
        throw_recovery_error(u"cannot move %1 to %2: %3"_s.arg(staging, db_path,
                                               QString::fromLocal8Bit(error.message())));
}

void start_fresh_database(const QString& db_path) {
    for (const QString& suffix : QStringList{QString()} + COMPANION_SUFFIXES)
        remove_existing(db_path + suffix);
}

}  // namespace quarlo
