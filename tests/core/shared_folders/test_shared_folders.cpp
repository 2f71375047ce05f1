// Folders other users can write to: what another user put there beforehand (a database, its
// companions, backup temporaries, a file named like a backup or an export) never receives
// any of the history, and the refusal names the folder. The program's side runs as an
// unprivileged user of its own, as a real session would; the planted files belong to
// "nobody". Both need root, so elsewhere the suite skips with that reason.

#include "core/store/backup_manager.h"
#include "core/store/data_transfer.h"
#include "core/store/database.h"
#include "core/store/sqlite_connection.h"
#include "support/test_environment.h"
#include "utils/config_manager.h"
#include "utils/foreign_file_error.h"
#include "utils/manual_clock.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include "support/test_suite.h"

namespace test_shared_folders {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;
using quarlo::test::readFile;
using quarlo::test::writeFile;

namespace {

const QDateTime NOW = QDateTime(QDate(2024, 5, 1), QTime(12, 0, 0), Qt::UTC);
// The user the program runs as; any unprivileged id will do.
constexpr uid_t SESSION_USER = 4242;
constexpr gid_t SESSION_GROUP = 4242;

uid_t nobody_uid() {
    const struct passwd* user = ::getpwnam("nobody");
    return user ? user->pw_uid : 65534;
}

gid_t nogroup_gid() {
    const struct group* group = ::getgrnam("nogroup");
    return group ? group->gr_gid : 65534;
}

mode_t mode_of(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

uid_t owner_of(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_uid : uid_t(-1);
}

// A file another user made: theirs, and (by default) writable by everyone.
void plant(const QString& path, const QByteArray& bytes = {}, mode_t mode = 0666,
           uid_t owner = nobody_uid(), gid_t group = nogroup_gid()) {
    writeFile(path, bytes);
    QVERIFY(::chown(QFile::encodeName(path).constData(), owner, group) == 0);
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode) == 0);
}

// The program's side of a test: the process acts as the session's user until it ends.
class AsSessionUser {
public:
    AsSessionUser() {
        ok_ = ::setegid(SESSION_GROUP) == 0 && ::seteuid(SESSION_USER) == 0;
    }
    ~AsSessionUser() {
        [[maybe_unused]] const int back = ::seteuid(0) + ::setegid(0);
    }
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
};

// A folder everyone may write to, with the sticky bit (as /tmp) or without, beside a private
// folder of the session's user for its settings.
class SharedWorld {
public:
    explicit SharedWorld(mode_t shared_mode = 01777) {
        // The session's user must reach its folders inside the test's own.
        ::chmod(QFile::encodeName(env.root()).constData(), 0755);
        QDir().mkpath(shared());
        ::chmod(QFile::encodeName(shared()).constData(), shared_mode);
        QDir().mkpath(home());
        ::chown(QFile::encodeName(home()).constData(), SESSION_USER, SESSION_GROUP);
        ::chmod(QFile::encodeName(home()).constData(), 0700);
    }
    QString shared() const { return env.path(u"shared"_s); }
    QString shared(const QString& name) const { return QDir(shared()).filePath(name); }
    QString home() const { return env.path(u"home"_s); }

    test::TestEnvironment env;
};

// The store of the session's user; made (and used) while acting as that user.
struct Session {
    Session(const SharedWorld& world, const QString& db_path)
        : settings(QDir(world.home()).filePath(u"config.json"_s),
                   QDir(world.home()).filePath(u"defaults.json"_s)),
          clock(NOW),
          db(db_path, settings, clock) {}

    void addText(const QString& text) {
        AddItemOptions o;
        o.content_text = text;
        db.add_item(u"text"_s, text.toUtf8().size(), o);
    }

    ConfigManager settings;
    ManualClock clock;
    Database db;
};

const QString SECRET = u"the secret the other user wants"_s;

}  // namespace

class TestSharedFolders : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        if (::geteuid() != 0)
            QSKIP("Planting another user's files and acting as a user of its own needs root.");
        i18n::init(paths::locale_dir(), u"en"_s);
    }

    // Files of the database put there by another user, or of ours that others can change:
    // refused on open, naming the file and its folder; not a byte of the history reaches them.
    void databaseFilesOfOthersAreRefused_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<bool>("ours");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("shared_group");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("the database, empty") << QString() << false << 0666 << false << QByteArray();
        QTest::newRow("the database, read-only to us")
            << QString() << false << 0644 << false << QByteArray();
        QTest::newRow("its -wal") << u"-wal"_s << false << 0666 << false << QByteArray();
        QTest::newRow("its -shm") << u"-shm"_s << false << 0666 << false << QByteArray();
        // SQLite takes an empty journal for none; one with a header would be played back.
        QTest::newRow("its -journal")
            << u"-journal"_s << false << 0666 << false
            << QByteArray("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8) + QByteArray(504, '\0');
        QTest::newRow("ours, writable by everyone") << QString() << true << 0666 << false << QByteArray();
        QTest::newRow("ours, writable by a shared group")
            << QString() << true << 0660 << true << QByteArray();
    }

    void databaseFilesOfOthersAreRefused() {
        QFETCH(QString, suffix);
        QFETCH(bool, ours);
        QFETCH(int, mode);
        QFETCH(bool, shared_group);
        QFETCH(QByteArray, content);
        SharedWorld world;
        const QString db_path = world.shared(u"quarlo_clipboard_data.db"_s);
        const QString planted = db_path + suffix;
        if (!suffix.isEmpty() || ours) {
            // A database of the session's own, closed, its companions gone.
            AsSessionUser session;
            QVERIFY(session.ok());
            Session s(world, db_path);
            s.db.init_db();
            s.addText(u"an earlier copy"_s);
            s.db.close();
            QVERIFY(!QFileInfo::exists(db_path + u"-wal"_s));
        }
        if (ours) {
            QVERIFY(::chmod(QFile::encodeName(db_path).constData(), mode_t(mode)) == 0);
            if (shared_group)
                QVERIFY(::chown(QFile::encodeName(db_path).constData(), SESSION_USER, nogroup_gid()) == 0);
        } else {
            plant(planted, content, mode_t(mode));
        }
        const QByteArray before = readFile(planted);

        AsSessionUser session;
        QVERIFY(session.ok());
        Session s(world, db_path);
        try {
            s.db.init_db();
            s.addText(SECRET);
            QFAIL("the database was used");
        } catch (const ForeignFileError& e) {
            const QString message = QString::fromUtf8(e.what());
            QVERIFY2(message.contains(QFileInfo(planted).fileName()), qPrintable(message));
            QVERIFY2(message.contains(world.shared()), qPrintable(message));
        }
        s.db.close();
        QCOMPARE(readFile(planted), before);
    }

    // Temporaries under the names backups used to take (a second each, known in advance):
    // another user's files there stay as they were, and the backup is made all the same.
    void plantedBackupTemporariesGetNothing() {
        SharedWorld world;
        const QStringList planted = {
            world.shared(u".quarlo_clipboard_backup_20240501_120000.db.tmp"_s),
            world.shared(u".quarlo_clipboard_backup_20240501_120000.db.tmp-journal"_s)};
        for (const QString& path : planted)
            plant(path);

        AsSessionUser session;
        QVERIFY(session.ok());
        Session s(world, QDir(world.home()).filePath(u"data.db"_s));
        s.db.init_db();
        s.addText(SECRET);
        s.settings.update({{u"backup_dir"_s, world.shared()}});
        BackupManager backups(s.db.path(), s.settings, s.clock);
        const auto [ok, message] = backups.run_now();
        QVERIFY2(ok, qPrintable(message));
        for (const QString& path : planted) {
            QCOMPARE(readFile(path), QByteArray());
            QCOMPARE(owner_of(path), nobody_uid());
        }
        const QString made = world.shared(u"quarlo_clipboard_backup_20240501_120000.db"_s);
        QCOMPARE(owner_of(made), SESSION_USER);
        QCOMPARE(mode_of(made), mode_t(0600));
        QCOMPARE(BackupManager::verify_database_file(made).second, u"ok"_s);
    }

    // Files of another user named like backups: never counted, pruned or taken over; a new
    // backup whose name one of them holds is refused naming the folder.
    void filesNamedLikeBackupsAreNotOurs() {
        SharedWorld world;
        const QString oldest = world.shared(u"quarlo_clipboard_backup_20000101_000000.db"_s);
        const QString taken = world.shared(u"quarlo_clipboard_backup_20240501_140000.db"_s);
        plant(oldest);
        plant(taken);
        AsSessionUser session;
        QVERIFY(session.ok());
        Session s(world, QDir(world.home()).filePath(u"data.db"_s));
        s.db.init_db();
        s.addText(SECRET);
        s.settings.update({{u"backup_dir"_s, world.shared()}, {u"backup_keep"_s, 1}});
        BackupManager backups(s.db.path(), s.settings, s.clock);
        QVERIFY(backups.run_now().first);
        s.clock.advance_secs(3600);
        QVERIFY(backups.run_now().first);
        const QString kept = u"quarlo_clipboard_backup_20240501_130000.db"_s;
        // Pruning went past the other user's old file to our own older backup.
        QCOMPARE(QDir(world.shared()).entryList({u"quarlo_clipboard_backup_*.db"_s}, QDir::Files),
                 (QStringList{QFileInfo(oldest).fileName(), kept, QFileInfo(taken).fileName()}));

        s.clock.advance_secs(3600);
        const auto [ok, message] = backups.run_now();
        QVERIFY(!ok);
        QVERIFY2(message.startsWith(u"The backup could not be created: Another user owns"_s), qPrintable(message));
        QVERIFY2(message.contains(world.shared()), qPrintable(message));
        for (const QString& path : {oldest, taken})
            QCOMPARE(readFile(path), QByteArray());
        QVERIFY(QFileInfo::exists(world.shared(kept)));
        QCOMPARE(QDir(world.shared()).entryList(QDir::Files | QDir::Hidden).size(), 3);
    }

    // An export over another user's file in a folder without the sticky bit: refused naming
    // the folder, rather than our history in a file that keeps their permissions.
    void exportsNeverTakeOverAnotherUsersFile() {
        SharedWorld world(0777);
        const QString target = world.shared(u"history.json"_s);
        plant(target);
        AsSessionUser session;
        QVERIFY(session.ok());
        Session s(world, QDir(world.home()).filePath(u"data.db"_s));
        s.db.init_db();
        s.addText(SECRET);
        const TransferOutcome out = export_json(s.db, target);
        QCOMPARE(out.count, 0);
        QVERIFY2(out.message.startsWith(u"Export failed: Another user owns “history.json” in "_s + world.shared()),
                 qPrintable(out.message));
        QCOMPARE(readFile(target), QByteArray());
        QCOMPARE(owner_of(target), nobody_uid());

        // Into a new file of the same folder: the user's alone.
        const QString mine = world.shared(u"mine.json"_s);
        QCOMPARE(export_json(s.db, mine).count, 1);
        QCOMPARE(owner_of(mine), SESSION_USER);
        QCOMPARE(mode_of(mine), mode_t(0600));
        QCOMPARE(QDir(world.shared()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }
};

}  // namespace test_shared_folders

QUARLO_TEST_GUILESS_MAIN(test_shared_folders::TestSharedFolders)
#include "test_shared_folders.moc"
