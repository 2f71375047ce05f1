// The real program with its database or backups in a folder everyone may write to, where
// another user ("nobody") put files under the names it uses: it refuses the database with a
// window naming the folder, and backs up without touching the other user's files. Planting
// another user's files needs root; elsewhere the suite skips with that reason.

#include "app/support/program_test_case.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QtTest>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include "support/test_suite.h"

namespace test_program_in_shared_folders {

using quarlo::test::readFile;
using quarlo::test::writeFile;

namespace {

uid_t nobody() {
    const struct passwd* user = ::getpwnam("nobody");
    return user ? user->pw_uid : 65534;
}

uid_t owner_of(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_uid : uid_t(-1);
}

mode_t mode_of(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

}  // namespace

class TestProgramInSharedFolders : public quarlo::test::ProgramTestCase {
    Q_OBJECT

public:
    TestProgramInSharedFolders() : ProgramTestCase(QStringLiteral(QUARLO_EXECUTABLE)) {}

private:
    // A folder like /tmp: everyone may write, only owners may remove.
    QString sharedFolder() const {
        const QString folder = env_->path(QStringLiteral("shared"));
        QDir().mkpath(folder);
        ::chmod(QFile::encodeName(folder).constData(), 01777);
        return folder;
    }

    void plant(const QString& path) {
        writeFile(path, {});
        QVERIFY(::chown(QFile::encodeName(path).constData(), nobody(), gid_t(-1)) == 0);
        QVERIFY(::chmod(QFile::encodeName(path).constData(), 0666) == 0);
    }

private Q_SLOTS:
    void init() {
        if (::geteuid() != 0)
            QSKIP("Planting another user's files needs root.");
        env_ = std::make_unique<quarlo::test::TestEnvironment>();
    }
    void cleanup() { endAll(); }

    // An empty database file of another user where the settings put the history: a window
    // names the folder and says why; the file gets nothing.
    void plantedDatabaseIsRefusedNamingItsFolder() {
        const QString shared = sharedFolder();
        const QString planted = shared + QStringLiteral("/quarlo_clipboard_data.db");
        plant(planted);
        writeConfig({{QStringLiteral("db_path"), planted}});
        stderr_path_ = env_->path(QStringLiteral("stderr.txt"));
        launchProgram({QStringLiteral("--startup")});
        // The message window carries the program's title, as the panel does.
        QTRY_VERIFY_WITH_TIMEOUT(panelVisible(), 20000);
        QCOMPARE(program_->state(), QProcess::Running);
        ::kill(pid_t(program_->processId()), SIGTERM);
        QVERIFY(program_->waitForFinished(5000));
        QCOMPARE(program_->exitCode(), 2);
        const QByteArray said = readFile(stderr_path_);
        const QByteArray reason =
            QByteArray("Another user owns \xE2\x80\x9Cquarlo_clipboard_data.db\xE2\x80\x9D in ") + QFile::encodeName(shared);
        QVERIFY2(said.contains(reason),
                 said.right(600).constData());
        QCOMPARE(readFile(planted), QByteArray());
        QCOMPARE(owner_of(planted), nobody());
        QCOMPARE(mode_of(planted), mode_t(0666));
    }

    // Temporaries of another user under the names backups used to take, for the seconds
    // around the start: the backup made at start leaves them as they were.
    void plantedBackupTemporariesAreLeftAlone() {
        const QString shared = sharedFolder();
        QStringList planted;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        for (int secs = -5; secs < 60; ++secs) {
            const QString name = QStringLiteral("/.quarlo_clipboard_backup_") +
                                 now.addSecs(secs).toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                                 QStringLiteral(".db.tmp");
            planted << shared + name << shared + name + QStringLiteral("-journal");
        }
        for (const QString& path : std::as_const(planted))
            plant(path);
        writeConfig({{QStringLiteral("backup_dir"), shared}});
        startProgram({QStringLiteral("--startup")});
        if (QTest::currentTestFailed())
            return;
        copyText("for my eyes only");
        QTRY_COMPARE_WITH_TIMEOUT(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(1), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(shared).entryList({QStringLiteral("quarlo_clipboard_backup_*.db")}, QDir::Files)
                                      .isEmpty(),
                                 20000);
        stopProgram();
        for (const QString& path : std::as_const(planted)) {
            QCOMPARE(readFile(path), QByteArray());
            QCOMPARE(owner_of(path), nobody());
        }
        const QStringList made = QDir(shared).entryList({QStringLiteral("quarlo_clipboard_backup_*.db")}, QDir::Files);
        QCOMPARE(made.size(), 1);
        QCOMPARE(owner_of(shared + QLatin1Char('/') + made.first()), ::geteuid());
        QCOMPARE(QDir(shared).entryList(QDir::Files | QDir::Hidden).size(), planted.size() + 1);
    }
};

}  // namespace test_program_in_shared_folders

QUARLO_TEST_GUILESS_MAIN(test_program_in_shared_folders::TestProgramInSharedFolders)
#include "test_program_in_shared_folders.moc"
