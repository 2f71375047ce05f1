/*
 * Removes the selected user data in two phases on one CleanupRun. validate() works out the
 * folders, gathers the databases and backup folders and throws on what it refuses; execute() then
 * deletes by the selection, using the members that validate() filled. Settings files can name
 * further targets, so they are read in the first phase, before the second can delete them.
 * run_uninstall_cleanup() is the command-line shell around this: it parses the switches, discovers
 * the paths and turns exceptions into an exit code.
 */
#include "core/uninstall/uninstall_cleanup.h"

#include "core/uninstall/cleanup_command_line.h"
#include "core/uninstall/cleanup_error.h"
#include "core/uninstall/cleanup_filesystem.h"
#include "core/uninstall/cleanup_settings.h"
#include "core/uninstall/data_file_names.h"
#include "core/uninstall/database_emptying.h"
#include "core/uninstall/own_database_check.h"
#include "core/uninstall/temporary_cleanup.h"
#include "platform/app_paths.h"
#include "utils/constants.h"
#include "utils/paths.h"

#include <QFileInfo>

#include <cstdio>

namespace quarlo {
namespace {

using namespace cleanup_fs;

const QString DATA = QStringLiteral("data");
const QString SUPPORTERS_CACHE = QStringLiteral("supporters_cache.json");
const QString COMPANIONS[] = {QStringLiteral("-wal"), QStringLiteral("-shm"),
                              QStringLiteral("-journal")};

[[noreturn]] void throw_cleanup_error(const char* what, const QString& path) {
    throw CleanupError(QString::fromLatin1(what) + path);
}

struct DatabaseFile {
    QString path;
    // True when the path was read from a settings file. Such a path can point anywhere, so
    // validate() looks into the file before accepting it.
    bool from_settings = false;
};

// Paths without duplicates, compared by key, first one kept.
template <class T>
void add_unique(QList<T>& list, QStringList& keys, T item, const QString& path) {
    // `keys` must be the list kept alongside `list`. A duplicate is dropped together with its
    // flags: if the discovered database is already listed with from_settings false, a settings
    // file naming the same path does not turn it true.
    const QString key = path_key(path);
    if (keys.contains(key))
        return;
    keys.append(key);
    list.append(std::move(item));
}

// One run, used once: validate() first, then execute(). Before validate() the path members are
// empty and the lists hold nothing.
class CleanupRun {
public:
    CleanupRun(const CleanupSelection& selection, const CleanupPaths& paths)
        : selection_(selection), paths_(paths) {}

    // Everything that can refuse the run is checked here, before anything is deleted.
    void validate() {
        app_dir_ = validate_app_root(paths_.app_dir);
        // These default locations are derived from the validated folder. clean_database() later
        // treats them differently from a database or recovery folder that lies elsewhere.
        data_dir_ = child(app_dir_, DATA);
        default_db_ = child(data_dir_, QStringLiteral("data.db"));
        default_recovery_ = child(data_dir_, QStringLiteral("recovery"));
        collect_roots();
        if (selection_.everything()) {
            // With everything selected whole trees go, so the application folder must itself be
            // one of the known roots. A folder given on the command line that is not among them
            // ends the run here, with nothing deleted.
            if (!root_keys_.contains(path_key(app_dir_)))
                throw_cleanup_error("Refusing unrecognized recursive application data path: ", app_dir_);
            for (const QString& root : roots_)
                validate_app_root(root);
        }
        // Comes after collect_roots(), because it reads the settings file of each root.
        collect_targets();
        if (selection_.database()) {
            for (const DatabaseFile& db : treated_databases()) {
                // A database named by settings must prove to be the program's own, or the whole
                // run is refused. One that no longer exists passes, since there is no content to
                // examine; clean_database() then skips it and its companions.
                if (db.from_settings && entry_kind(db.path) != EntryKind::Missing &&
                    !is_own_database_file(db.path))
                    throw_cleanup_error("Refusing unrecognized database file: ", db.path);
                // The default database is passed over because its recovery folder is
                // default_recovery_, which is removed as a whole tree.
                if (path_key(db.path) != path_key(default_db_))
                    check_recovery_folder(recovery_folder_of(db.path));
            }
        }
        // A backup folder that does not exist is no error; clean_backups() skips it. A plain file
        // in its place is refused now rather than halfway through the deletions.
        if (selection_.remove_backups) {
            for (const QString& folder : backup_dirs_) {
                const QFileInfo info(folder);
                if (info.exists() && !info.isDir())
                    throw_cleanup_error("Configured backup path is not a directory: ", folder);
            }
        }
    }

    // The steps run from single files to folders. The first one that throws ends the run, and the
    // later steps are not tried.
    void execute() {
        if (selection_.database())
            clean_database();
        // When the settings go as well, the whole file is deleted below, so taking the vault
        // entries out of it first would be wasted work.
        if (selection_.remove_vault && !selection_.remove_settings &&
            !remove_vault_settings(paths_.config_file))
            throw_cleanup_error("Could not remove selected vault settings: ", paths_.config_file);
        if (selection_.remove_backups)
            clean_backups();
        if (selection_.remove_logs)
            clean_logs();
        if (selection_.remove_settings) {
            delete_file(paths_.config_file);
            // The supporters cache belongs to two selections: clean_logs() deletes it too, so
            // either choice alone is enough to remove it.
            delete_file(child(data_dir_, SUPPORTERS_CACHE));
        }
        if (selection_.everything()) {
            // Each root is validated again at the moment of deletion, and the path that this check
            // returns is the one deleted.
            for (const QString& root : roots_)
                delete_tree(validate_app_root(root));
        } else {
            // Inner folders come before app_dir_, which can only become empty once data and logs
            // are gone. Folders that still hold something the selection kept are meant to stay.
            prune_folder(data_dir_);
            prune_folder(child(app_dir_, QStringLiteral("logs")));
            prune_folder(app_dir_);
        }
    }

private:
    void collect_roots() {
        // The current and the legacy name each give a root. When both lead to the same path key,
        // it is listed once.
        for (const char* name : {APP_NAME, LEGACY_APP_NAME}) {
            const QString root = absolute(paths::appdata_root(QString::fromUtf8(name)));
            add_unique(roots_, root_keys_, root, root);
        }
    }

    // The discovered database and backup folder; with everything, also those that the
    // settings file of each known root names, read now, before anything is deleted.
    void collect_targets() {
        QStringList db_keys;
        QStringList backup_keys;
        // The discovered database goes in first and so is always databases_[0].
        // treated_databases() depends on that position, and being first also lets its
        // from_settings flag win over a later duplicate.
        add_unique(databases_, db_keys, DatabaseFile{paths_.db_path, paths_.db_path_from_settings},
                   paths_.db_path);
        if (!paths_.backup_dir.isEmpty())
            add_unique(backup_dirs_, backup_keys, paths_.backup_dir, paths_.backup_dir);
        if (!selection_.everything())
            return;
        // A root's settings may name a database or backup folder other than the discovered one.
        // Such databases are marked as coming from settings, which makes validate() check their
        // content; empty values add nothing.
        for (const QString& root : roots_) {
            const SettingsFilePaths configured =
                read_settings_paths(child(root, QStringLiteral("config.json")));
            if (!configured.db_path.isEmpty()) {
                const QString db = absolute(configured.db_path);
                add_unique(databases_, db_keys, DatabaseFile{db, true}, db);
            }
            if (!configured.backup_dir.isEmpty()) {
                const QString folder = absolute(configured.backup_dir);
                add_unique(backup_dirs_, backup_keys, folder, folder);
            }
        }
    }

    // Both phases must agree on which databases are touched. When tables are only emptied, that is
    // the discovered file alone.
    QList<DatabaseFile> treated_databases() const {
        return selection_.whole_database() ? databases_ : databases_.mid(0, 1);
    }

    static QString recovery_folder_of(const QString& db_path) {
        return child(parent(db_path), QStringLiteral("recovery"));
    }

    // Accepts a missing folder or a real one. A link is refused because deleting entries through
    // it would reach into some other folder; a plain file is refused as well. The default recovery
    // folder is exempt, being deleted whole instead of entry by entry.
    void check_recovery_folder(const QString& folder) const {
        if (path_key(folder) == path_key(default_recovery_))
            return;
        const EntryKind kind = entry_kind(folder);
        if (kind != EntryKind::Missing && kind != EntryKind::Folder)
            throw_cleanup_error("Refusing unsafe database recovery directory: ", folder);
    }

    // Deletes or empties the databases, then clears leftovers around the default and the
    // discovered location. Say the default is /app/data/data.db and the discovered file is
    // /x/my.db: after the database itself, /app/data/recovery goes, then damaged copies of data.db
    // in /app/data, then damaged copies of my.db in /x and the recognised entries of /x/recovery.
    void clean_database() {
        const QString discovered_key = path_key(paths_.db_path);
        if (selection_.whole_database()) {
            for (const DatabaseFile& db : databases_) {
                // Companions of a configured file that is gone cannot be told apart from
                // someone else's files.
                if (!(db.from_settings && entry_kind(db.path) == EntryKind::Missing)) {
                    delete_file(db.path);
                    for (const QString& ending : COMPANIONS)
                        delete_file(db.path + ending);
                }
                // The discovered database's leftovers are handled after the loop, where the
                // table-emptying branch needs them removed too. Only the additional databases are
                // cleared here.
                if (path_key(db.path) != discovered_key) {
                    delete_damaged_artifacts(db.path);
                    delete_recovery_entries(db.path);
                }
            }
        } else if (QFileInfo::exists(paths_.db_path)) {
            // The file itself stays and only the chosen tables are emptied. The flags are given by
            // position and must keep the field order of DatabaseKinds: history, saved, vault.
            empty_database_tables(
                paths_.db_path,
                {selection_.remove_history, selection_.remove_saved, selection_.remove_vault});
        }
        // From here on the steps also run when only some kinds were chosen, so recovery data goes
        // even though the database file stays.
        delete_tree(default_recovery_);
        delete_damaged_artifacts(default_db_);
        if (discovered_key != path_key(default_db_)) {
            delete_damaged_artifacts(paths_.db_path);
            delete_recovery_entries(paths_.db_path);
        }
    }

    // Looks only at files and links directly in the database's folder, and matches them against
    // this database's own file name. A missing folder means nothing to do, while one that exists
    // but cannot be listed throws, so leftovers are not passed over silently.
    static void delete_damaged_artifacts(const QString& db_path) {
        const QString folder = parent(db_path);
        if (entry_kind(folder) == EntryKind::Missing)
            return;
        const std::optional<QStringList> names = list_names(folder);
        if (!names)
            throw_cleanup_error("Could not inspect database data directory: ", folder);
        const QString db_name = file_name(db_path);
        for (const QString& name : *names) {
            const QString path = child(folder, name);
            const EntryKind kind = entry_kind(path);
            if ((kind == EntryKind::File || kind == EntryKind::Link) &&
                is_damaged_database_artifact_name(name, db_name))
                delete_file(path);
        }
    }

    // A recovery folder beside a database kept elsewhere may also hold files of other origin.
    // Therefore only entries with recognised names are deleted, unlike the default recovery
    // folder, which goes as a tree.
    void delete_recovery_entries(const QString& db_path) const {
        const QString folder = recovery_folder_of(db_path);
        if (path_key(folder) == path_key(default_recovery_))
            return;
        const EntryKind kind = entry_kind(folder);
        if (kind == EntryKind::Missing)
            return;
        // validate() made the same test, but it is repeated right before the deletion in case the
        // entry was replaced in between.
        if (kind != EntryKind::Folder)
            throw_cleanup_error("Refusing unsafe database recovery directory: ", folder);
        const std::optional<QStringList> names = list_names(folder);
        if (!names)
            throw_cleanup_error("Could not inspect database recovery directory: ", folder);
        for (const QString& name : *names) {
            if (!is_recovery_entry_name(name))
                continue;
            const QString path = child(folder, name);
            const EntryKind entry = entry_kind(path);
            if (entry == EntryKind::Folder || entry == EntryKind::Link)
                delete_tree(path);
            else
                delete_file(path);
        }
        // An entry that was not recognised keeps the folder in place.
        prune_folder(folder);
    }

    // Deletes matching files and links directly in each backup folder. The folder itself stays,
    // and so does a subfolder, even one with a matching name.
    void clean_backups() const {
        for (const QString& folder : backup_dirs_) {
            if (!QFileInfo::exists(folder))
                continue;
            const std::optional<QStringList> names = list_names(folder);
            if (!names)
                throw_cleanup_error("Could not inspect backup directory: ", folder);
            for (const QString& name : *names) {
                const QString path = child(folder, name);
                const EntryKind kind = entry_kind(path);
                if ((kind == EntryKind::File || kind == EntryKind::Link) &&
                    is_backup_artifact_name(name))
                    delete_file(path);
            }
        }
    }

    // Covers the log folder, the supporters cache and the temporary entries. temp_dir and
    // files_dir may be empty, which remove_program_temporaries() accepts as nothing to do.
    void clean_logs() const {
        delete_tree(child(app_dir_, QStringLiteral("logs")));
        delete_file(child(data_dir_, SUPPORTERS_CACHE));
        remove_program_temporaries(paths_.temp_dir);
        remove_program_temporaries(paths_.files_dir);
        // The files folder is the program's own: once emptied it goes too.
        if (!paths_.files_dir.isEmpty())
            prune_folder(paths_.files_dir);
    }

    // Both are references, so the selection and the paths must outlive the run.
    const CleanupSelection& selection_;
    const CleanupPaths& paths_;
    QString app_dir_;
    QString data_dir_;
    QString default_db_;
    QString default_recovery_;
    // roots_ and root_keys_ grow together through add_unique(): the first holds the paths to
    // delete, the second their keys for comparing.
    QStringList roots_;
    QStringList root_keys_;
    QList<DatabaseFile> databases_;
    QStringList backup_dirs_;
};

// Serves the help and error texts. The fixed name steps in when the executable's path yields no
// file name.
QString program_name() {
    const QString name = QFileInfo(paths::executable_path()).fileName();
    return name.isEmpty() ? QStringLiteral("quarlo-clipboard") : name;
}

// Sends UTF-8 whatever the console's encoding is, and flushes at once so that the text is out
// before the exit code is returned.
void write(std::FILE* stream, const QString& text) {
    std::fputs(text.toUtf8().constData(), stream);
    std::fflush(stream);
}

QString or_default(const QString& given, const QString& fallback) {
    return given.isEmpty() ? fallback : given;
}

}  // namespace

int run_cleanup(const CleanupSelection& selection, const CleanupPaths& paths) {
    CleanupRun run(selection, paths);
    run.validate();
    run.execute();
    return 0;
}

int run_uninstall_cleanup(const QStringList& arguments) {
    const CleanupCommandLine line = CleanupCommandLine::parse(arguments);
    // Help and parse errors return before any path is looked up, so neither can touch user data.
    switch (line.outcome) {
        case CleanupCommandLine::Outcome::Help:
            write(stdout, CleanupCommandLine::help(program_name()));
            return 0;
        case CleanupCommandLine::Outcome::Error:
            write(stderr, CleanupCommandLine::usage(program_name()) + program_name() +
                              QStringLiteral(": error: ") + line.error + QLatin1Char('\n'));
            return 2;
        case CleanupCommandLine::Outcome::Run:
            break;
    }
    // Path discovery stands inside the try block as well, so a failure there gives exit code 1 and
    // a message, just like a failed deletion.
    try {
        // Asked for only when needed: finding the private folders may create them.
        const bool temporary = line.selection.remove_logs;
        const QString temp = temporary ? app_paths().private_temp_root() : QString();
        const QString files = temporary ? app_paths().private_cache_root() : QString();
        // The application folder and settings file get their defaults here when the command line
        // left them out. The database and backup paths are handed on as given, possibly empty.
        const CleanupPaths paths =
            discover_paths(or_default(line.app_dir, paths::app_dir()),
                           or_default(line.config_file, paths::config_file()), line.db_path,
                           line.backup_dir, temp, files);
        return run_cleanup(line.selection, paths);
    } catch (const CleanupError& e) {
        write(stderr, QStringLiteral("Uninstall cleanup did not complete.\n") + e.message() +
                          QLatin1Char('\n'));
    } catch (const std::exception& e) {
        write(stderr, QStringLiteral("Uninstall cleanup did not complete.\n") +
                          QString::fromUtf8(e.what()) + QLatin1Char('\n'));
    }
    // Reached only after one of the handlers has printed its message.
    return 1;
}

}  // namespace quarlo
