#include "app/support/program_test_case.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QUrl>
#include <QtTest>

#include <csignal>
#include "support/test_suite.h"

namespace test_files_end_to_end {

// The real program and file items: restored copies that neither pile up nor outlive their
// run, and an exit that does not wait for a snapshot, with a start right behind it.
namespace {

using namespace Qt::Literals::StringLiterals;

constexpr qint64 MIB = 1048576;

qint64 bytes_read_by(qint64 pid) {
    QFile io(u"/proc/%1/io"_s.arg(pid));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

}  // namespace

class TestFilesEndToEnd : public quarlo::test::ProgramTestCase {
    Q_OBJECT

public:
    TestFilesEndToEnd() : ProgramTestCase(QStringLiteral(QUARLO_PROBED_PROGRAM)) {}

private:
    QString cacheRoot() const { return env_->path(u"home/.cache/quarlo-clipboard"_s); }

    // The program's folders in the cache root: restored files and the Stack's own.
    QStringList ourFolders() const {
        return QDir(cacheRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }
    QStringList restoredFolders() const {
        QStringList folders = ourFolders();
        folders.removeIf([](const QString& name) { return name.startsWith(u"quarlo-stack-session-"_s); });
        return folders;
    }

    // Files copied in a file manager: xclip offers them as a URI list.
    void copyFiles(const QStringList& paths) const {
        QByteArray list;
        for (const QString& path : paths)
            list += QUrl::fromLocalFile(path).toEncoded() + "\r\n";
        run(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-t"_s, u"text/uri-list"_s, u"-i"_s}, list);
    }
    QStringList offeredFiles() const {
        QStringList files;
        const QString list = run(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-t"_s, u"text/uri-list"_s, u"-o"_s});
        for (const QString& line : list.split(u'\n', Qt::SkipEmptyParts))
            files.append(QUrl(line.trimmed()).toLocalFile());
        return files;
    }

    // When the clipboard's owner took it: each copy back takes it anew.
    QString clipboardTaken() const {
        return run(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-t"_s, u"TIMESTAMP"_s, u"-o"_s});
    }

    // A click on the panel's newest row copies it back; the panel closes. Empty, with the step
    // that failed, when it did not.
    QString copyBackTheNewestRow() {
        const QString taken_before = clipboardTaken();
        // The panel reads a page holding the 60 MB item: slow on a loaded machine.
        xdotool({u"key"_s, u"alt+v"_s});
        if (settledWindow(u"Quarlo Clipboard"_s, 20000).isEmpty())
            return failed(u"the panel did not show"_s);
        if (!clickProbed(u"row historyList 0"_s, 20000))
            return failed(u"the panel showed no row"_s);
        QString offered;
        const bool copied = QTest::qWaitFor(
            [&] {
                if (clipboardTaken() == taken_before)
                    return false;
                const QStringList files = offeredFiles();
                offered = files.value(0);
                return files.size() == 1 && offered.startsWith(cacheRoot() + u'/');
            },
            15000);
        if (!copied)
            return failed(u"the clipboard offers %1 (taken at %2, before at %3)"_s.arg(offeredFiles().join(u", "_s),
                                                                                       clipboardTaken(), taken_before));
        if (!QTest::qWaitFor([&] { return !panelVisible(); }, 5000))
            return failed(u"the panel stayed open"_s);
        return offered;
    }
    QString failed(const QString& step) {
        qWarning("%s", qPrintable(step));
        return {};
    }

private Q_SLOTS:
    void init() {
        env_ = std::make_unique<quarlo::test::TestEnvironment>();
        writeConfig({{u"first_run"_s, false}, {u"close_after_copy"_s, true}});
    }
    void cleanup() { endAll(); }

    // One 60 MB item copied back six times is restored once; nothing of it stays after the
    // exit; after a kill the next start removes what the killed run left, except a folder
    // whose files another program offers on the clipboard, until the clipboard is replaced.
    void restoredCopiesNeitherPileUpNorOutliveTheirRun() {
        const QString big = env_->path(u"files/big.bin"_s);
        const QByteArray content = quarlo::test::noiseBytes(60 * MIB);
        quarlo::test::writeFile(big, content);
        startProgram();
        copyFiles({big});
        QTRY_COMPARE_WITH_TIMEOUT(
            queryInt("SELECT COUNT(*) FROM clipboard_items WHERE length(content_blob) > 60000000"), qint64(1), 60000);
        QVERIFY(QFile::remove(big));

        QString restored;
        for (int copy = 1; copy <= 6; ++copy) {
            const QString offered = copyBackTheNewestRow();
            QVERIFY2(!offered.isEmpty(), qPrintable(u"copy %1 offered no restored file"_s.arg(copy)));
            QCOMPARE(QFileInfo(offered).fileName(), u"big.bin"_s);
            if (copy == 1)
                restored = offered;
            QCOMPARE(offered, restored);
            QCOMPARE(restoredFolders().size(), 1);
        }
        QCOMPARE(QCryptographicHash::hash(quarlo::test::readFile(restored), QCryptographicHash::Sha256),
                 QCryptographicHash::hash(content, QCryptographicHash::Sha256));
        stopProgram();
        QCOMPARE(ourFolders(), QStringList());

        startProgram();
        const QString offered = copyBackTheNewestRow();
        QVERIFY(!offered.isEmpty());
        const QStringList left = ourFolders();
        QCOMPARE(left.size(), 2);
        ::kill(pid_t(program_->processId()), SIGKILL);
        QVERIFY(program_->waitForFinished(10000));
        QCOMPARE(ourFolders(), left);
        // A clipboard keeper took the killed run's copy and offers it still.
        copyFiles({offered});
        const QString kept = QDir(cacheRoot()).relativeFilePath(offered).section(u'/', 0, 0);
        startProgram();
        QTRY_COMPARE_WITH_TIMEOUT(restoredFolders(), QStringList{kept}, 10000);
        QCOMPARE(ourFolders().size(), 2);
        QVERIFY(!ourFolders().contains(left.filter(u"quarlo-stack-session-"_s).value(0)));
        copyText("the clipboard replaced");
        QTRY_COMPARE_WITH_TIMEOUT(restoredFolders(), QStringList(), 10000);
        stopProgram();
        QCOMPARE(ourFolders(), QStringList());
    }

    // Exit while a 60 MB file is being snapshotted: the snapshot is cancelled (the item kept
    // as its path), the process ends at once with its database intact, and a start made
    // meanwhile waits for it and then runs.
    void exitDuringASnapshotEndsAtOnceAndAStartRightAfterRuns() {
        const QString big = env_->path(u"files/big.bin"_s);
        quarlo::test::writeFile(big, quarlo::test::noiseBytes(60 * MIB));
        startProgram();
        const qint64 pid = program_->processId();
        const qint64 before = bytes_read_by(pid);
        copyFiles({big});
        // The capture thread reads the file for its snapshot.
        QTRY_VERIFY_WITH_TIMEOUT(bytes_read_by(pid) > before + 4 * MIB, 20000);

        QElapsedTimer exiting;
        exiting.start();
        ::kill(pid_t(pid), SIGTERM);
        QProcess second;
        second.setProcessEnvironment(environment());
        second.setStandardOutputFile(QProcess::nullDevice());
        second.setStandardErrorFile(QProcess::nullDevice());
        second.start(QStringLiteral(QUARLO_EXECUTABLE), {});
        QVERIFY(second.waitForStarted());
        QVERIFY(program_->waitForFinished(20000));
        const qint64 exit_ms = exiting.elapsed();
        QCOMPARE(program_->exitStatus(), QProcess::NormalExit);
        QCOMPARE(program_->exitCode(), 0);
        QVERIFY(log().indexOf("main - Shutdown complete.") > log().indexOf("main - Shutting down"));
        qInfo("exit took %lld ms", exit_ms);
        // Two seconds at most; the margin is for a loaded machine.
        QVERIFY2(exit_ms < 3000, qPrintable(u"exit took %1 ms"_s.arg(exit_ms)));
        QTRY_COMPARE_WITH_TIMEOUT(log().count("main - Quarlo Clipboard running."), qsizetype(2), 15000);
        // Nothing later tells that the second start stays: it is watched for ten seconds.
        QTest::qWait(int(std::max<qint64>(0, 10000 - exiting.elapsed())));
        QCOMPARE(second.state(), QProcess::Running);
        QVERIFY(log().contains("File snapshot cancelled at shutdown: the item is kept as paths only."));
        QCOMPARE(queryText("PRAGMA integrity_check"), u"ok"_s);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM clipboard_items WHERE content_blob IS NULL"), qint64(1));
        ::kill(pid_t(second.processId()), SIGTERM);
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
    }
};

}  // namespace test_files_end_to_end

QUARLO_TEST_MAIN(test_files_end_to_end::TestFilesEndToEnd)
#include "test_files_end_to_end.moc"
