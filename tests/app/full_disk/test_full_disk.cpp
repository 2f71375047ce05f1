#include "app/support/program_test_case.h"
#include "app/unusable_folder_message.h"
#include "utils/bidi_text.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include "support/test_suite.h"

namespace test_full_disk {

using quarlo::test::readFile;

namespace {

// Empty when the test runs in a mount namespace of its own, else why not.
QString g_no_namespace;

QString enterPrivateMountNamespace() {
    if (::geteuid() != 0)
        return QStringLiteral("small file systems of its own need root (a private mount namespace)");
    if (::unshare(CLONE_NEWNS) != 0)
        return QStringLiteral("no private mount namespace: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    // Mounts made here must not reach the rest of the machine.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return QStringLiteral("mounts cannot be made private: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

// Fills the file system that holds `folder` to the last byte.
bool fillUp(const QString& path) {
    QFile filler(path);
    if (!filler.open(QIODevice::WriteOnly))
        return false;
    const QByteArray chunk(64 * 1024, 'f');
    while (filler.write(chunk) == chunk.size() && filler.flush()) {
    }
    // The last bytes that fit, in smaller pieces.
    const QByteArray byte(512, 'f');
    while (filler.write(byte) == byte.size() && filler.flush()) {
    }
    return true;
}

}  // namespace

// The program's data on a small file system the test makes: full, or read-only.
class TestFullDisk : public quarlo::test::ProgramTestCase {
    Q_OBJECT

public:
    TestFullDisk() : ProgramTestCase(QStringLiteral(QUARLO_EXECUTABLE)) {}

private:
    QStringList mounted_;

    QString mountSmall(const QString& name, const QByteArray& options) {
        const QString dir = env_->path(name);
        if (!QDir().mkpath(dir))
            return {};
        if (::mount("tmpfs", QFile::encodeName(dir).constData(), "tmpfs", 0, options.constData()) != 0) {
            qWarning("mount failed: %s", std::strerror(errno));
            return {};
        }
        mounted_.append(dir);
        return dir;
    }

    int warnings(const QByteArray& text) const { return int(readFile(stderr_path_).count(text)); }

private Q_SLOTS:
    void initTestCase() { quarlo::i18n::init(quarlo::paths::locale_dir(), QStringLiteral("en")); }
    void init() {
        if (!g_no_namespace.isEmpty())
            QSKIP(qPrintable(g_no_namespace));
        env_ = std::make_unique<quarlo::test::TestEnvironment>();
    }
    void cleanup() {
        // Lazily: the program may still hold files there until endAll() ends it.
        for (const QString& dir : std::as_const(mounted_))
            ::umount2(QFile::encodeName(dir).constData(), MNT_DETACH);
        mounted_.clear();
        endAll();
    }

    // Copies lost to a full disk are said once, in the log and on stderr (the log may sit on
    // the full disk) and in one balloon; capture goes on, stores the next copy once there is
    // room again, and the database stays sound.
    void fullDiskIsReportedAndCaptureRecovers() {
        const QString small = mountSmall(QStringLiteral("small"), "size=8m,mode=0700");
        QVERIFY(!small.isEmpty());
        extra_environment_.insert(QStringLiteral("APPDATA"), small + QStringLiteral("/appdata"));
        stderr_path_ = env_->path(QStringLiteral("stderr.txt"));
        startProgram({QStringLiteral("--startup")});
        if (QTest::currentTestFailed())
            return;
        QVERIFY(waitForTrayIcon());
        copyText("before the disk filled");
        QTRY_COMPARE_WITH_TIMEOUT(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(1), 5000);

        const QString filler = small + QStringLiteral("/filler");
        QVERIFY(fillUp(filler));
        const QByteArray warning = "WARNING   clipboard_monitor - Clipboard item could not be stored: database or disk is full";
        copyText(QByteArray(2 * 1024 * 1024, 'a') + " first lost copy");
        QTRY_COMPARE_WITH_TIMEOUT(warnings(warning), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(popupCount(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(popupCount(), 0, 10000);

        copyText(QByteArray(2 * 1024 * 1024, 'b') + " second lost copy");
        // A second loss leaves nothing to wait for (no row, no new line, no balloon), and a
        // later copy would be lost as well: a while for its warning or balloon to show.
        QTest::qWait(2500);
        QCOMPARE(warnings(warning), 1);
        QCOMPARE(popupCount(), 0);
        QCOMPARE(program_->state(), QProcess::Running);

        QVERIFY(QFile::remove(filler));
        copyText("after space was freed");
        QTRY_COMPARE_WITH_TIMEOUT(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(2), 10000);
        stopProgram();
        QCOMPARE(queryText("PRAGMA integrity_check"), QStringLiteral("ok"));
    }

    // The data folder on a read-only file system: a window that names the folder and says
    // it cannot be written.
    void readOnlyDataFolderIsShownInAWindow() {
        const QString locked = mountSmall(QStringLiteral("locked"), "size=1m,ro");
        QVERIFY(!locked.isEmpty());
        const QString app_folder = locked + QStringLiteral("/appdata/Quarlo Clipboard");
        const QString text = quarlo::unusable_folder_message(app_folder, QStringLiteral("Read-only file system"));
        QVERIFY2(text.contains(QStringLiteral("Folder: ") + quarlo::path_run(app_folder)), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Read-only file system\u2069\nQuarlo Clipboard cannot write to this folder.")),
                 qPrintable(text));
        QVERIFY(!quarlo::unusable_folder_message(env_->path(QStringLiteral("writable/x")), QStringLiteral("oops"))
                     .contains(QStringLiteral("cannot write")));

        extra_environment_.insert(QStringLiteral("APPDATA"), locked + QStringLiteral("/appdata"));
        stderr_path_ = env_->path(QStringLiteral("stderr.txt"));
        launchProgram();
        // The message window carries the program's title, as the panel does.
        QTRY_VERIFY_WITH_TIMEOUT(panelVisible(), 10000);
        ::kill(pid_t(program_->processId()), SIGTERM);
        QVERIFY(program_->waitForFinished(5000));
        QCOMPARE(program_->exitCode(), 1);
        QVERIFY(readFile(stderr_path_).contains("Read-only file system"));
    }
};

int suite_main(int argc, char** argv) {
    // Before any thread exists: the namespace is per thread, and children inherit it.
    g_no_namespace = enterPrivateMountNamespace();
    QCoreApplication app(argc, argv);
    TestFullDisk test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

}  // namespace test_full_disk

QUARLO_TEST_RUN(test_full_disk::suite_main)

#include "test_full_disk.moc"
