#include "app/support/program_test_case.h"
#include "app/support/panel_watch.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QScopeGuard>
#include <QtTest>

#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include "support/test_suite.h"

namespace test_hostile_environment {

using quarlo::test::readFile;
using quarlo::test::writeFile;

namespace {

// The mode bits of a file or folder, -1 when it is missing.
int modeOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

QString octal(int mode) {
    return mode < 0 ? QStringLiteral("missing") : QString::number(mode, 8);
}

}  // namespace

// The real program where other programs, other users and the machine itself behave badly:
// clipboard owners that are slow or never answer, a quit before the tray exists, a large
// image, a permissive umask, a data folder that cannot be made.
class TestHostileEnvironment : public quarlo::test::ProgramTestCase {
    Q_OBJECT

public:
    TestHostileEnvironment() : ProgramTestCase(QStringLiteral(QUARLO_PROBED_PROGRAM)) {}

private:
    QList<std::shared_ptr<QProcess>> owners_;

    // A clipboard owner of the tests' own that behaves as `mode` says, once it owns the
    // clipboard.
    std::shared_ptr<QProcess> startOwner(const QString& mode) {
        auto owner = std::make_shared<QProcess>();
        owner->start(QStringLiteral(QUARLO_SLOW_OWNER), {mode});
        owners_.append(owner);
        if (!owner->waitForStarted() || !owner->waitForReadyRead(5000) ||
            owner->readLine().trimmed() != "owned")
            return nullptr;
        return owner;
    }

    static qint64 monotonicMs() {
        QElapsedTimer clock;
        clock.start();
        return clock.msecsSinceReference();
    }

    // Gaps of the interface thread's 5 ms timer: (end of the gap on the monotonic clock, gap ms).
    QList<QPair<qint64, qint64>> stalls(const QString& path) const {
        QList<QPair<qint64, qint64>> out;
        for (const QByteArray& line : readFile(path).split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 2)
                out.append({parts[0].toLongLong(), parts[1].toLongLong()});
        }
        return out;
    }

private Q_SLOTS:
    void init() { env_ = std::make_unique<quarlo::test::TestEnvironment>(); }
    void cleanup() {
        for (const std::shared_ptr<QProcess>& owner : std::as_const(owners_)) {
            owner->kill();
            owner->waitForFinished();
        }
        owners_.clear();
        endAll();
    }

    // An owner that trickles, never answers or never delivers holds only the capture thread,
    // whether it is there at the start or takes the clipboard later: the interface never
    // stalls, the hotkey opens the panel at once, SIGTERM ends the program in time, and once
    // the owner is gone the next copy is captured.
    void slowClipboardOwnersHoldOnlyTheCaptureThread_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("answers at once, for comparison") << QStringLiteral("prompt");
        QTest::newRow("trickles an incremental transfer") << QStringLiteral("trickle");
        QTest::newRow("never answers") << QStringLiteral("silent");
        QTest::newRow("never delivers") << QStringLiteral("stall");
    }
    void slowClipboardOwnersHoldOnlyTheCaptureThread() {
        QFETCH(QString, mode);
        const QString stall_log = env_->path(QStringLiteral("stalls.txt"));
        extra_environment_.insert(QStringLiteral("QUARLO_STALL_LOG"), stall_log);
        // The same beat in a process of its own: what stalls both is the machine, not us.
        const QString control_log = env_->path(QStringLiteral("control.txt"));
        QProcess control;
        control.start(QStringLiteral(QUARLO_PROBED_PROGRAM), {QStringLiteral("--stall-control"), control_log});
        QVERIFY(control.waitForStarted());
        const auto end_control = qScopeGuard([&control] {
            control.kill();
            control.waitForFinished();
        });

        const std::shared_ptr<QProcess> at_start = startOwner(mode);
        QVERIFY(at_start);
        startProgram({QStringLiteral("--startup")});
        if (QTest::currentTestFailed())
            return;
        QVERIFY(waitForTrayIcon());
        // The first show builds the panel's window: done once before anything is measured.
        openPanel();
        if (QTest::currentTestFailed())
            return;
        const quint64 panel_window = panelWindow().toULongLong();
        QVERIFY(panel_window != 0);
        PanelWatch panel(panel_window);
        QVERIFY(panel.isOpen());
        xdotool({QStringLiteral("key"), QStringLiteral("alt+v")});
        QTRY_VERIFY_WITH_TIMEOUT(!panelVisible(), 5000);
        const qint64 measured_from = monotonicMs();

        const std::shared_ptr<QProcess> later = startOwner(mode);
        QVERIFY(later);
        QVERIFY(at_start->waitForFinished(5000));  // it lost the selection to the later one
        QTest::qWait(500);                          // capture now waits on the later owner

        const qint64 showing_from = monotonicMs();
        const qint64 to_panel = panel.msUntilMappedOnHotkey();
        QVERIFY2(to_panel >= 0 && to_panel < 500, qPrintable(QStringLiteral("panel after %1 ms").arg(to_panel)));
        QVERIFY(panel.hideOnHotkey());
        // Hiding saves the panel's size to the settings file, with an fsync, on this thread.
        QTest::qWait(300);
        const qint64 showing_until = monotonicMs();

        later->kill();
        QVERIFY(later->waitForFinished(5000));
        copyText("after the slow owner");
        QTRY_COMPARE_WITH_TIMEOUT(
            queryInt("SELECT COUNT(*) FROM clipboard_items WHERE content_text = 'after the slow owner'"),
            qint64(1), 10000);

        QVERIFY(startOwner(mode));
        QTest::qWait(500);
        const qint64 measured_until = monotonicMs();
        QElapsedTimer terminated;
        terminated.start();
        ::kill(pid_t(program_->processId()), SIGTERM);
        QVERIFY2(program_->waitForFinished(2000), "still running 2 s after SIGTERM");
        QCOMPARE(program_->exitStatus(), QProcess::NormalExit);
        QCOMPARE(program_->exitCode(), 0);

        // The start-up runs in one piece before the event loop: its gap is the first, about
        // 0.3 s here whatever the owner does, since nothing there reads the clipboard. A wait
        // on the owner, there or later, lasts at least its 1 s answer time-out, so the bounds
        // below sit well under that and above what a loaded machine adds; the gaps themselves
        // (a few ms while capture waits) are logged. The panel's own show and hide, timed
        // above, are left out.
        const QList<QPair<qint64, qint64>> gaps = stalls(stall_log);
        const QList<QPair<qint64, qint64>> machine = stalls(control_log);
        const auto machine_stalled = [&machine](qint64 start, qint64 end) {
            return std::any_of(machine.begin(), machine.end(), [&](const QPair<qint64, qint64>& g) {
                return g.first - g.second < end && g.first > start;
            });
        };
        QVERIFY(!gaps.isEmpty());
        qint64 worst = 0;
        qint64 excused = 0;
        qint64 showing = 0;
        for (const auto& [end, gap] : gaps) {
            const qint64 start = end - gap;
            if (start < measured_from || end > measured_until)
                continue;
            if (end > showing_from && start < showing_until)
                showing = std::max(showing, gap);
            else if (gap > 50 && machine_stalled(start, end))
                excused = std::max(excused, gap);
            else
                worst = std::max(worst, gap);
        }
        qInfo("%s: start-up %lld ms in one piece, longest gap while waiting %lld ms (%lld ms while "
              "the whole machine stalled, %lld ms while the panel showed), panel %lld ms after the "
              "hotkey, exit %lld ms after SIGTERM",
              qPrintable(mode), static_cast<long long>(gaps.first().second), static_cast<long long>(worst),
              static_cast<long long>(excused), static_cast<long long>(showing), static_cast<long long>(to_panel),
              static_cast<long long>(terminated.elapsed()));
        // Time the whole machine stood still inside the start-up is not the program's.
        const auto [startup_end, startup_gap] = gaps.first();
        qint64 startup_machine = 0;
        for (const auto& [end, gap] : machine)
            startup_machine += std::max<qint64>(0, std::min(end, startup_end) - std::max(end - gap, startup_end - startup_gap));
        QVERIFY2(startup_gap - startup_machine < 1200,
                 qPrintable(QStringLiteral("start-up held %1 ms, %2 ms of it while the whole machine stalled")
                                .arg(startup_gap)
                                .arg(startup_machine)));
        QVERIFY2(worst < 500, qPrintable(QStringLiteral("the interface thread stalled %1 ms").arg(worst)));
    }

    // With no event loop yet, a SIGTERM must still end the start.
    void sigtermBeforeTheTrayEndsTheStart() {
        startBareXServer();
        launchProgram();
        QTest::qWait(1500);
        QCOMPARE(program_->state(), QProcess::Running);
        ::kill(pid_t(program_->processId()), SIGTERM);
        QVERIFY2(program_->waitForFinished(2000), "still running 2 s after SIGTERM");
        QCOMPARE(program_->exitStatus(), QProcess::NormalExit);
        QCOMPARE(program_->exitCode(), 0);
        QVERIFY(log().contains("main - Quit requested during start-up."));
        QVERIFY(!log().contains("running"));
    }

    // 6000 x 6000 pixels is well inside capture's limits, and above Qt's own default.
    void largeImageIsStoredAsAnImage() {
        startProgram({QStringLiteral("--startup")});
        if (QTest::currentTestFailed())
            return;
        QImage image(6000, 6000, QImage::Format_ARGB32);
        image.fill(QColor(30, 120, 200, 180));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(image.save(&buffer, "PNG"));
        run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                                      QStringLiteral("image/png"), QStringLiteral("-i")},
            png);
        QTRY_COMPARE_WITH_TIMEOUT(queryInt("SELECT COUNT(*) FROM clipboard_items WHERE content_type = 'image'"),
                                  qint64(1), 15000);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(1));
        stopProgram();
    }

    // What the program makes and what earlier runs left behind is for this user alone, even
    // when the session's umask lets everyone read new files.
    void filesArePrivateUnderAPermissiveUmask() {
        const mode_t previous = ::umask(022);
        const auto restore = qScopeGuard([previous] { ::umask(previous); });
        const QString app = appDir();
        const QString backups = env_->path(QStringLiteral("backups"));
        const QString old_backup = backups + QStringLiteral("/quarlo_clipboard_backup_20200101_000000.db");
        QVERIFY(QDir().mkpath(app + QStringLiteral("/logs")));
        writeConfig({{QStringLiteral("backup_dir"), backups}, {QStringLiteral("backup_hours"), 1}});
        writeFile(app + QStringLiteral("/logs/quarlo_clipboard.log.1"), "an older log\n");
        writeFile(old_backup, "an older backup");
        {
            QFile made_long_ago(old_backup);
            QVERIFY(made_long_ago.open(QIODevice::ReadWrite));
            QVERIFY(made_long_ago.setFileTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC),
                                              QFileDevice::FileModificationTime));
        }
        QCOMPARE(modeOf(app + QStringLiteral("/config.json")), 0644);

        startProgram({QStringLiteral("--startup")});
        if (QTest::currentTestFailed())
            return;
        copyText("for my eyes only");
        QTRY_COMPARE_WITH_TIMEOUT(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(1), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(QDir(backups).entryList(QDir::Files).size(), 2, 10000);

        QStringList wrong;
        const auto expect = [&](const QString& path, int mode) {
            if (modeOf(path) != mode)
                wrong << QStringLiteral("%1 is %2").arg(path, octal(modeOf(path)));
        };
        for (const QString& folder : QStringList{app, app + QStringLiteral("/data"), app + QStringLiteral("/logs")})
            expect(folder, 0700);
        for (const QString& file : {QStringLiteral("/config.json"), QStringLiteral("/data/data.db"),
                                    QStringLiteral("/data/data.db-wal"), QStringLiteral("/data/data.db-shm"),
                                    QStringLiteral("/logs/quarlo_clipboard.log"), QStringLiteral("/logs/quarlo_clipboard.log.1")})
            expect(app + file, 0600);
        for (const QString& backup : QDir(backups).entryList(QDir::Files))
            expect(backups + QLatin1Char('/') + backup, 0600);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
        stopProgram();
        QCOMPARE(octal(modeOf(app + QStringLiteral("/config.json"))), octal(0600));
    }

    // The safety copies of a damaged database hold the whole history too.
    void recoveryCopiesArePrivateUnderAPermissiveUmask() {
        const mode_t previous = ::umask(022);
        const auto restore = qScopeGuard([previous] { ::umask(previous); });
        const QString data = appDir() + QStringLiteral("/data");
        writeFile(data + QStringLiteral("/data.db"), QByteArray(8192, 'x'));
        writeConfig({{QStringLiteral("last_clean_shutdown"), false}});
        launchProgram({QStringLiteral("--startup")});
        const QString recovery = data + QStringLiteral("/recovery");
        QTRY_VERIFY_WITH_TIMEOUT(QDir(recovery).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() == 1, 10000);
        const QString copies = recovery + QLatin1Char('/') + QDir(recovery).entryList(QDir::Dirs | QDir::NoDotAndDotDot).first();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(copies + QStringLiteral("/data.db")), 5000);
        QCOMPARE(octal(modeOf(recovery)), octal(0700));
        QCOMPARE(octal(modeOf(copies)), octal(0700));
        QCOMPARE(octal(modeOf(copies + QStringLiteral("/data.db"))), octal(0600));
        QCOMPARE(octal(modeOf(data + QStringLiteral("/data.db"))), octal(0600));
    }

    // The per-user folder cannot be made (a file stands where it belongs): the same window
    // as for a database that cannot be opened, not just a line on stderr.
    void unusableDataFolderIsShownInAWindow() {
        const QString blocked = env_->path(QStringLiteral("blocked"));
        writeFile(blocked, "a file where a folder should be");
        extra_environment_.insert(QStringLiteral("APPDATA"), blocked + QStringLiteral("/appdata"));
        stderr_path_ = env_->path(QStringLiteral("stderr.txt"));
        launchProgram();
        // The message window carries the program's title, as the panel does.
        QTRY_VERIFY_WITH_TIMEOUT(panelVisible(), 10000);
        QCOMPARE(program_->state(), QProcess::Running);
        ::kill(pid_t(program_->processId()), SIGTERM);
        QVERIFY(program_->waitForFinished(5000));
        QCOMPARE(program_->exitCode(), 1);
        QVERIFY(readFile(stderr_path_).contains("Cannot create the per-user folders: cannot create folder"));
    }
};

}  // namespace test_hostile_environment

QUARLO_TEST_GUILESS_MAIN(test_hostile_environment::TestHostileEnvironment)
#include "test_hostile_environment.moc"
