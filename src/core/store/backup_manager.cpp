#include "core/store/backup_manager.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <algorithm>
#include <climits>
#include <filesystem>
#include <system_error>

#include "core/store/required_tables.h"
#include "core/store/sqlite_connection.h"
#include "core/store/sqlite_error.h"
#include "utils/failure_text.h"
#include "utils/file_ownership.h"
#include "utils/fs_path.h"
#include "utils/private_files.h"
#include "utils/private_temporary.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"
#include "utils/translator.h"

Q_LOGGING_CATEGORY(lcBackup, "backup_manager")

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int COPY_BUSY_TIMEOUT_MS = 30000;
constexpr int VERIFY_BUSY_TIMEOUT_MS = 10000;
constexpr int MIN_TIMER_MS = 100;
constexpr char LEGACY_BACKUP_PATTERN[] = "brinwick_backup_*.db";

QString error_text(const std::error_code& error) {
    return QString::fromLocal8Bit(error.message());
}

// What the user reads when the folder or the copy fails: what to check.
const QString BACKUP_FOLDER_ADVICE_KEY = u"backup.messages.check_folder"_s;

// Every temporary of a backup, whatever follows, begins so: the hidden form of a backup's name.
const QString TEMPORARY_PREFIX = u".quarlo_clipboard_backup_"_s;

// The hidden form of the backup's name with a part nobody can guess, so nothing another user
// put in a shared folder beforehand is ever taken for it.
QString temp_prefix_for(const QString& backup_name) {
    return u'.' + backup_name.chopped(3) + u'_';
}
constexpr char TEMPORARY_SUFFIX[] = ".db.tmp";

// What backups that were cut off (a kill, a crash, a full disk) left behind: a partial
// copy of the whole history each, outside the "keep N" rule. Nothing else is touched, nor
// a file of that name another user made.
void remove_interrupted_temporaries(const QString& folder) {
    int removed = 0;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (info.fileName().startsWith(TEMPORARY_PREFIX) &&
            !owned_by_other_user(info.absoluteFilePath()) && QFile::remove(info.absoluteFilePath()))
            ++removed;
    }
    if (removed)
        qCInfo(lcBackup, "Removed %d file(s) of interrupted backups.", removed);
}

// A leftover hot journal would be replayed into the next copy of the same name.
void remove_with_companions(const QString& path) {
    for (const QString& suffix : {QString(), u"-journal"_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(path + suffix);
}

// Our backups in the folder, oldest first: the fixed-width UTC stamp makes name order
// time order. A file of that name that another user put there is no backup of ours: it is
// neither counted, kept private, nor pruned.
QFileInfoList own_backups(const QString& folder) {
    QFileInfoList found;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
        if (BackupManager::is_backup_file_name(info.fileName()) &&
            !owned_by_other_user(info.absoluteFilePath()))
            found.append(info);
    }
    return found;
}

void prune(const QString& folder, int keep) {
    QFileInfoList backups = own_backups(folder);
    while (backups.size() > keep) {
        const QFileInfo oldest = backups.takeFirst();
        if (!QFile::remove(oldest.absoluteFilePath())) {
            qCWarning(lcBackup, "Backup pruning stopped: cannot delete %s",
                      qUtf8Printable(oldest.absoluteFilePath()));
            return;
        }
        qCDebug(lcBackup, "Old backup deleted: %s", qUtf8Printable(oldest.fileName()));
    }
}

}  // namespace

BackupManager::BackupManager(QString db_path, ConfigManager& settings, const Clock& clock,
                             QObject* parent)
    : QObject(parent),
      db_path_(std::move(db_path)),
      settings_(settings),
      clock_(clock),
      executor_(std::make_unique<WorkerPool>(u"qc-backup"_s, 1)) {}

BackupManager::~BackupManager() {
    stop();
}

QString BackupManager::backup_file_name(const QDateTime& time) {
    return u"quarlo_clipboard_backup_"_s + time.toUTC().toString(u"yyyyMMdd_HHmmss"_s) + u".db"_s;
}

bool BackupManager::is_backup_file_name(const QString& name) {
    static const QRegularExpression pattern(u"^quarlo_clipboard_backup_\\d{8}_\\d{6}\\.db$"_s);
    return pattern.match(name).hasMatch();
}

BackupManager::Settings BackupManager::read_settings() const {
    const QVariantMap all = settings_.all();
    Settings s;
    const QVariant folder = all.value(keys::BACKUP_DIR);
    if (folder.typeId() == QMetaType::QString)
        s.folder = folder.toString().trimmed();
    s.hours = variant_to_int(all.value(keys::BACKUP_HOURS), defaults::BACKUP_HOURS, 1, INT_MAX);
    s.keep = variant_to_int(all.value(keys::BACKUP_KEEP), defaults::BACKUP_KEEP, 1, INT_MAX);
    return s;
}

void BackupManager::start() {
    if (!executor_)
        executor_ = std::make_unique<WorkerPool>(u"qc-backup"_s, 1);
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        connect(timer_.get(), &QTimer::timeout, this, &BackupManager::start_worker_backup);
    }
    apply_schedule();
    const Settings settings = read_settings();
    // Copies of the whole history: for this user alone, also those an earlier version made.
    if (!settings.folder.isEmpty()) {
        for (const QFileInfo& backup : own_backups(settings.folder))
            make_file_private(backup.absoluteFilePath());
        std::lock_guard serial(backup_mutex_);
        remove_interrupted_temporaries(settings.folder);
    }
    if (backup_overdue(settings))
        start_worker_backup();
}

void BackupManager::stop() {
    timer_.reset();
    if (executor_) {
        executor_->shutdown();
        executor_.reset();
    }
    // A queued backup dropped by the shutdown never reports back.
    std::lock_guard lock(state_lock_);
    backup_running_ = false;
}

void BackupManager::update_settings(const QString& backup_dir, qint64 hours, qint64 keep) {
    settings_.update(
        {{keys::BACKUP_DIR, backup_dir}, {keys::BACKUP_HOURS, hours}, {keys::BACKUP_KEEP, keep}});
    apply_schedule();
}

void BackupManager::apply_schedule() {
    if (!timer_)
        return;
    const Settings s = read_settings();
    if (s.folder.isEmpty()) {
        timer_->stop();
        return;
    }
    // QTimer takes a signed 32-bit period.
    const qint64 period = std::clamp<qint64>(s.hours * 3600 * 1000, MIN_TIMER_MS, INT_MAX);
    timer_->start(int(period));
    qCDebug(lcBackup, "Backup timer: every %lldh → %s", s.hours, qUtf8Printable(s.folder));
}

bool BackupManager::backup_overdue(const Settings& s) const {
    if (s.folder.isEmpty())
        return false;
    const QDir folder(s.folder);
    QFileInfoList backups = own_backups(s.folder);
    if (backups.isEmpty()) {
        backups = folder.entryInfoList({QString::fromLatin1(LEGACY_BACKUP_PATTERN)}, QDir::Files,
                                       QDir::Name);
    }
    if (backups.isEmpty())
        return true;
    const qint64 age_secs = backups.last().lastModified().secsTo(clock_.now_utc());
    return age_secs >= s.hours * 3600;
}

void BackupManager::start_worker_backup() {
    if (read_settings().folder.isEmpty())
        return;
    {
        std::lock_guard lock(state_lock_);
        if (backup_running_) {
            qCDebug(lcBackup, "Backup skipped: previous backup is still running.");
            return;
        }
        backup_running_ = true;
    }
    const bool queued = executor_ && executor_->submit([this] {
        Result result;
        try {
            result = make_backup();
        } catch (const std::exception& e) {
            result = {false, QString::fromUtf8(e.what())};
        }
        {
            std::lock_guard lock(state_lock_);
            backup_running_ = false;
        }
        if (result.first)
            qCInfo(lcBackup, "Backup: %s", qUtf8Printable(result.second));
        else
            qCWarning(lcBackup, "Backup failed: %s", qUtf8Printable(result.second));
    });
    if (!queued) {
        std::lock_guard lock(state_lock_);
        backup_running_ = false;
        qCDebug(lcBackup, "Backup skipped: the backup worker is stopped.");
    }
}

BackupManager::Result BackupManager::run_now() {
    return make_backup();
}

BackupManager::Result BackupManager::make_backup() {
    // The timer's and the user's backups share names within one second: one at a time.
    std::lock_guard serial(backup_mutex_);
    const Settings s = read_settings();
    if (s.folder.isEmpty())
        return {false, i18n::get(u"backup.messages.no_directory"_s)};
    std::error_code error;
    std::filesystem::create_directories(fs_path(s.folder), error);
    if (error || !QFileInfo(s.folder).isDir()) {
        qCWarning(lcBackup, "Backup folder %s could not be created: %s", qUtf8Printable(s.folder),
                  error ? qUtf8Printable(error_text(error)) : "not a folder");
        return {false, i18n::get(u"backup.messages.create_dir_failed"_s,
                                 {{u"detail"_s, i18n::get(BACKUP_FOLDER_ADVICE_KEY)}})};
    }
    if (!QFileInfo(db_path_).isFile())
        return {false, i18n::get(u"backup.messages.db_missing"_s, {{u"path"_s, db_path_}})};

    remove_interrupted_temporaries(s.folder);
    const QString name = backup_file_name(clock_.now_utc());
    const QString backup_path = QDir(s.folder).filePath(name);
    QString temp_path;
    // What went wrong goes to the log; the user reads what to do about it, or the words of an
    // error raised for them (a file of another user's in the folder).
    const auto failed = [&](const QString& technical, const QString& sentence) {
        qCWarning(lcBackup, "Backup copy failed: %s", qUtf8Printable(technical));
        if (!temp_path.isEmpty())
            remove_with_companions(temp_path);
        return Result{false,
                      i18n::get(u"backup.messages.copy_failed"_s, {{u"detail"_s, sentence}})};
    };
    const auto advice = [] { return i18n::get(BACKUP_FOLDER_ADVICE_KEY); };
    try {
        QFile temp;
        temp_path = create_private_temporary(temp, s.folder, temp_prefix_for(name),
                                             QString::fromLatin1(TEMPORARY_SUFFIX));
        temp.close();
        copy_database(temp_path);
        // Checked under the temporary name, so only a good copy ever takes the final name
        // (and replaces a copy made earlier in the same second).
        const auto [ok, detail] = verify_database_file(temp_path);
        if (!ok)
            return failed(detail, advice());
        refuse_foreign_owner(backup_path);
    } catch (const std::exception& e) {
        return failed(QString::fromUtf8(e.what()), user_failure_text(e, BACKUP_FOLDER_ADVICE_KEY));
    }
    std::filesystem::rename(fs_path(temp_path), fs_path(backup_path), error);
    if (error)
        return failed(error_text(error), advice());

    prune(s.folder, s.keep);
    return {true, i18n::get(u"backup.messages.completed"_s, {{u"filename"_s, name}})};
}

void BackupManager::copy_database(const QString& temp_path) const {
    SqliteConnection source(db_path_, SqliteConnection::Mode::ReadOnly, COPY_BUSY_TIMEOUT_MS);
    SqliteConnection target(temp_path, SqliteConnection::Mode::ReadWriteCreate,
                            COPY_BUSY_TIMEOUT_MS);
    sqlite3_backup* backup = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
    if (!backup)
        throw_sqlite_error(sqlite3_extended_errcode(target.handle()),
                           sqlite3_errmsg(target.handle()));
    // All pages in one step: the copy is one consistent snapshot, WAL content included.
    const int step = sqlite3_backup_step(backup, -1);
    const int finish = sqlite3_backup_finish(backup);
    if (step != SQLITE_DONE)
        throw_sqlite_error(step, sqlite3_errstr(step));
    if (finish != SQLITE_OK)
        throw_sqlite_error(finish, sqlite3_errmsg(target.handle()));
    // The pages carry the live file's WAL flag; a backup stands alone without companions.
    target.exec("PRAGMA journal_mode = DELETE");
    target.close();
    source.close();
}

BackupManager::Result BackupManager::verify_database_file(const QString& path) {
    if (!QFileInfo::exists(path))
        return {false, u"database file does not exist: "_s + path};
    try {
        SqliteConnection c(path, SqliteConnection::Mode::ReadOnly, VERIFY_BUSY_TIMEOUT_MS);
        const QVariant first = c.scalar("PRAGMA integrity_check");
        if (!first.isValid() || first.toString().toLower() != u"ok"_s) {
            return {false, u"integrity_check failed: "_s +
                               (first.isValid() ? first.toString() : u"no result"_s)};
        }
        const QStringList missing = missing_required_tables(c);
        if (!missing.isEmpty())
            return {false, u"missing table(s): "_s + missing.join(u", "_s)};
        // Scanning proves the tables can be read, not only that their pages are sound.
        for (const char* table : {"clipboard_items", "favorites", "vault_items"})
            c.scalar(QByteArray("SELECT COUNT(*) FROM ") + table);
        c.close();
    } catch (const std::exception& e) {
        return {false, QString::fromUtf8(e.what())};
    }
    return {true, u"ok"_s};
}

}  // namespace quarlo
