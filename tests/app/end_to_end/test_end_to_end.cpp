#include "app/support/program_test_case.h"
#include "support/local_http_server.h"

#include <algorithm>

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalServer>
#include <QSet>
#include <QtTest>

#include <cstdio>
#include <unistd.h>
#include "support/test_suite.h"

namespace test_end_to_end {

// The real program under the X session (jwm as window manager and tray host), with a
// private APPDATA and XDG folders, driven from outside as a user would.
namespace {

// The program's open internet sockets (TCP or UDP, IPv4 or IPv6); its X and single-instance
// connections are local sockets and do not count.
int internet_sockets_of(qint64 pid) {
    QSet<QByteArray> inodes;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6", "/proc/net/udp", "/proc/net/udp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& row : file.readAll().split('\n').mid(1)) {
            const QList<QByteArray> fields = row.simplified().split(' ');
            if (fields.size() > 9)
                inodes.insert(fields[9]);
        }
    }
    int count = 0;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (target.startsWith(QStringLiteral("socket:[")) && inodes.contains(target.mid(8).chopped(1).toLatin1()))
            ++count;
    }
    return count;
}

// A desktop's notification service that keeps what it was asked to show.
class NotificationRecorder : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList bodies;

public Q_SLOTS:
    uint Notify(const QString&, uint, const QString&, const QString&, const QString& body, const QStringList&,
                const QVariantMap&, int) {
        bodies << body;
        return uint(bodies.size());
    }
};

const char SQUAT_AS_NOBODY[] = "--squat-as-nobody";

// The helper mode of this binary: another local user listens on an abstract socket name
// until its input closes.
int squatAsNobody(const char* name) {
    constexpr uid_t nobody = 65534;
    if (::setgid(nobody) != 0 || ::setuid(nobody) != 0)
        return 1;
    QLocalServer server;
    server.setSocketOptions(QLocalServer::AbstractNamespaceOption);
    if (!server.listen(QString::fromUtf8(name)))
        return 1;
    std::puts("listening");
    std::fflush(stdout);
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    return 0;
}

}  // namespace

class TestEndToEnd : public quarlo::test::ProgramTestCase {
    Q_OBJECT

public:
    TestEndToEnd() : ProgramTestCase(QStringLiteral(QUARLO_PROBED_PROGRAM)) {}

private:
    // A private session bus of one test.
    std::unique_ptr<QProcess> bus_;

private Q_SLOTS:
    void init() { env_ = std::make_unique<quarlo::test::TestEnvironment>(); }
    void cleanup() {
        endAll();
        if (bus_)
            QDBusConnection::disconnectFromBus(QStringLiteral("screen-saver"));
        end(bus_);
    }

    void capturesCopiesOpensThePanelAndShutsDownCleanly() {
        copyText("on the clipboard before the start");
        startProgram();
        QVERIFY(waitForTrayIcon());
        // The start-up steps in their order: store, backups, tray services, capture, hotkey.
        const QByteArray started = log();
        qsizetype previous = -1;
        for (const char* line : {"DB ready: ", "Backup manager started.", "Update manager started: ",
                                 "ClipboardMonitor started", "Hotkey registered: ", " running. Press "}) {
            const qsizetype at = started.indexOf(line);
            QVERIFY2(at > previous, line);
            previous = at;
        }
        QCOMPARE(queryInt("PRAGMA user_version"), qint64(200));

        // What was on the clipboard before the start is not taken; copies are read in order,
        // so the row of a later copy shows that the duplicate before it was read and dropped.
        copyText("hello from another program");
        QTRY_COMPARE_WITH_TIMEOUT(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(1), 5000);
        copyText("hello from another program");
        copyText("after the duplicate");
        QTRY_COMPARE_WITH_TIMEOUT(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(2), 5000);
        QCOMPARE(queryText("SELECT group_concat(content_text, '|') FROM (SELECT content_text FROM clipboard_items ORDER BY id)"),
                 QStringLiteral("hello from another program|after the duplicate"));

        openPanel();
        // Escape goes to the window with the focus, which the window manager hands over.
        QTRY_VERIFY_WITH_TIMEOUT(panelFocused(), 5000);
        xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QTRY_VERIFY_WITH_TIMEOUT(!panelVisible(), 5000);
        openPanel();
        xdotool({QStringLiteral("key"), QStringLiteral("alt+v")});
        QTRY_VERIFY_WITH_TIMEOUT(!panelVisible(), 5000);

        stopProgram();
    }

    // Select mode from the header's more menu, rows 4, 1 and 2 ticked, then Copy: their
    // texts joined in tick order on the clipboard, no new history row, the panel closed
    // after the toast.
    void selectedRowsAreCopiedAsOneTextInTickOrder() {
        writeConfig({{QStringLiteral("window_w"), 900}, {QStringLiteral("window_h"), 660},
                     {QStringLiteral("close_after_copy"), true}});
        startProgram();
        QVERIFY(waitForTrayIcon());
        for (int i = 1; i <= 5; ++i) {
            copyText(QByteArray("text ") + QByteArray::number(i));
            QTRY_COMPARE_WITH_TIMEOUT(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(i), 5000);
        }
        openPanel();
        QTRY_VERIFY_WITH_TIMEOUT(probe(QStringLiteral("row historyList 4")), 5000);
        QVERIFY(clickProbed(QStringLiteral("widget panelHeader_more")));
        QVERIFY(clickProbed(QStringLiteral("action Select")));
        QTRY_VERIFY_WITH_TIMEOUT(probe(QStringLiteral("widget multiSelectToolbar")), 5000);
        int ticked = 0;
        for (const int row : {3, 0, 1}) {
            QVERIFY(clickProbed(QStringLiteral("row historyList %1").arg(row)));
            ++ticked;
            QTRY_VERIFY_WITH_TIMEOUT(probedText(QStringLiteral("multiSelectCount")).startsWith(QString::number(ticked)), 5000);
        }
        QVERIFY(clickProbed(QStringLiteral("widget multiSelectCopy")));
        QTRY_COMPARE_WITH_TIMEOUT(run(QStringLiteral("xclip"), {QStringLiteral("-o"), QStringLiteral("-selection"),
                                                                 QStringLiteral("clipboard")}),
                                  QStringLiteral("text 2\ntext 5\ntext 4"), 3000);
        QTRY_VERIFY_WITH_TIMEOUT(!panelVisible(), 3000);
        // The joined text is ours: a copy made after it is the only new row.
        copyText("after the joined copy");
        QTRY_COMPARE_WITH_TIMEOUT(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(6), 5000);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM clipboard_items WHERE content_text LIKE 'text 2%text 4'"), qint64(0));
        stopProgram();
    }

    // This build names no web host: neither the update check nor the supporters download
    // may connect anywhere, so a proxy that every request would pass records nothing.
    void withoutAWebHostNothingGoesOnline_data() {
        QTest::addColumn<bool>("cache");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("no cache") << false << QByteArray("Supporters unavailable on startup and no cache exists.");
        QTest::newRow("a cache placed first") << true << QByteArray("Supporters cache used after startup fetch failed.");
    }
    void withoutAWebHostNothingGoesOnline() {
        QFETCH(bool, cache);
        QFETCH(QByteArray, line);
        quarlo::test::LocalHttpServer proxy;
        const QString address = QStringLiteral("http://127.0.0.1:%1").arg(proxy.port());
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
            extra_environment_.insert(QString::fromLatin1(name), address);
        if (cache)
            quarlo::test::writeFile(appDir() + QStringLiteral("/data/supporters_cache.json"),
                                    R"({"supporters": ["Ada"], "updated_at": "2026-12-01"})");
        startProgram();
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(line), 5000);
        for (int i = 0; i < 20; ++i) {
            QCOMPARE(internet_sockets_of(program_->processId()), 0);
            QTest::qWait(50);
        }
        QElapsedTimer clock;
        clock.start();
        stopProgram();
        QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(proxy.connections(), 0);
        for (const QByteArray& text : log().split('\n')) {
            const bool ours = text.contains("  update_checker - ") || text.contains("  supporters - ") ||
                              text.contains("  update_dialog - ");
            QVERIFY2(!ours || (!text.contains("  WARNING  ") && !text.contains("  ERROR  ") && !text.contains("  CRITICAL")),
                     text.constData());
        }
        QVERIFY(log().contains("update_checker - Update manager started: url= startup_check=true interval_ms=43200000"));
    }

    void clickOutsideThePanel_data() {
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<bool>("hides");
        QTest::newRow("default settings") << QJsonObject() << false;
        QTest::newRow("close_on_outside_click") << QJsonObject{{QStringLiteral("close_on_outside_click"), true}} << true;
    }

    void clickOutsideThePanel() {
        QFETCH(QJsonObject, settings);
        QFETCH(bool, hides);
        if (!settings.isEmpty())
            writeConfig(settings);
        startProgram();
        openPanel();
        // The click watch starts with the show, which ends with the focus in the panel.
        QTRY_VERIFY_WITH_TIMEOUT(panelFocused(), 5000);
        xdotool({QStringLiteral("mousemove"), QStringLiteral("40"), QStringLiteral("40"), QStringLiteral("click"), QStringLiteral("1")});
        if (hides) {
            QTRY_VERIFY_WITH_TIMEOUT(!panelVisible(), 5000);
        } else {
            QTest::qWait(1000);
            QVERIFY(panelVisible());
        }
        stopProgram();
    }

    // Temporary images a crashed run left in the private temporary root go at the next start
    // once they are five minutes old; anything else stays.
    void temporaryImagesOfEarlierRunsAreSweptAtStart() {
        const QString root = env_->path(QStringLiteral("runtime/quarlo-clipboard-") + QString::number(::getuid()));
        QVERIFY(QDir().mkpath(root));
        QVERIFY(QFile::setPermissions(root, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        const QString old_image = root + QStringLiteral("/quarlo_clipboard_open_ab12cd34.png");
        const QString new_image = root + QStringLiteral("/quarlo_clipboard_open_ef56gh78.png");
        const QString foreign = root + QStringLiteral("/holiday.png");
        for (const QString& path : {old_image, new_image, foreign})
            quarlo::test::writeFile(path, "png");
        const QDateTime ten_minutes_ago = QDateTime::currentDateTime().addSecs(-600);
        for (const QString& path : {old_image, foreign}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(ten_minutes_ago, QFileDevice::FileModificationTime));
        }
        startProgram();
        QVERIFY(!QFileInfo::exists(old_image));
        QVERIFY(QFileInfo::exists(new_image));
        QVERIFY(QFileInfo::exists(foreign));
        stopProgram();
    }

    // The screen saver's lock reaches the running program over its session bus: Locked
    // Notes lock first, then the clipboard is cleared.
    void sessionLockLocksTheNotesBeforeClearingTheClipboard() {
        bus_ = std::make_unique<QProcess>();
        bus_->start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                   QStringLiteral("--print-address=1")});
        QVERIFY2(bus_->waitForStarted(), "dbus-daemon is missing");
        QVERIFY(bus_->waitForReadyRead(5000));
        const QString bus_address = QString::fromUtf8(bus_->readLine()).trimmed();
        extra_environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_address);
        extra_environment_.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/quarlo-test-bus"));
        QDBusConnection saver = QDBusConnection::connectToBus(bus_address, QStringLiteral("screen-saver"));
        QVERIFY(saver.isConnected());
        QVERIFY(saver.interface()->registerService(QStringLiteral("org.freedesktop.ScreenSaver")).isValid());

        writeConfig({{QStringLiteral("clear_clipboard_on_windows_lock"), true}});
        startProgram();
        copyText("copied before the lock");
        QTRY_COMPARE_WITH_TIMEOUT(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(1), 5000);
        QVERIFY(!log().contains("Vault locked."));

        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                         QStringLiteral("org.freedesktop.ScreenSaver"),
                                                         QStringLiteral("ActiveChanged"));
        signal << true;
        QVERIFY(saver.send(signal));
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("Clipboard cleared for the session lock."), 5000);
        const QByteArray text = log();
        const qsizetype locked = text.indexOf("vault - Vault locked.");
        QVERIFY2(locked >= 0, text.right(600).constData());
        QVERIFY(locked < text.indexOf("Clipboard cleared for the session lock."));
        QCOMPARE(run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-o")}), QString());
        // The emptied clipboard is not a copy: the next copy is the only new row.
        copyText("copied after the lock");
        QTRY_COMPARE_WITH_TIMEOUT(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(2), 5000);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM clipboard_items WHERE content_text = ''"), qint64(0));
        stopProgram();
    }

    // Another user who listens on the name the program once took (an abstract socket, which
    // anyone can read in /proc/net/unix and take first) changes nothing.
    void secondStartShowsTheRunningCopy_data() {
        QTest::addColumn<bool>("squatted");
        QTest::newRow("nothing else") << false;
        QTest::newRow("old name taken by another user") << true;
    }
    void secondStartShowsTheRunningCopy() {
        QFETCH(bool, squatted);
        QProcess squatter;
        if (squatted) {
            if (::geteuid() != 0)
                QSKIP("Listening as another user needs root.");
            const QByteArray folder = QCryptographicHash::hash(appDir().toUtf8(), QCryptographicHash::Sha256);
            const QString name = QStringLiteral("QuarloClipboardManager-") + QString::fromLatin1(folder.toHex().left(12)) +
                                 QLatin1Char('-') + QString::number(::getuid());
            squatter.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(SQUAT_AS_NOBODY), name});
            QVERIFY(squatter.waitForStarted());
            QVERIFY(squatter.waitForReadyRead(5000));
            QCOMPARE(squatter.readLine().trimmed(), QByteArray("listening"));
        }
        startProgram();
        QVERIFY(!panelVisible());
        QProcess second;
        second.start(QStringLiteral(QUARLO_EXECUTABLE), {});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(panelVisible(), 5000);
        // The second copy exits silently: no shutdown lines in the running copy's log.
        QVERIFY(!log().contains("main - Shutting down"));
        stopProgram();
        if (squatted) {
            squatter.closeWriteChannel();
            QVERIFY(squatter.waitForFinished(5000));
        }
    }

    // The X server goes under the running program (a logout, a crash or restart of X): Qt's
    // X11 plugin calls exit(), and the program ends with no signal, the store intact and not
    // marked as shut down cleanly, so that the next start checks it.
    void lostXServerEndsWithoutACrash_data() {
        QTest::addColumn<bool>("panel");
        QTest::newRow("idle") << false;
        QTest::newRow("panel open") << true;
    }
    void lostXServerEndsWithoutACrash() {
        QFETCH(bool, panel);
        startBareXServer();
        startWindowManager();
        startProgram();
        copyText("copied before the loss");
        QTRY_COMPARE_WITH_TIMEOUT(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(1), 5000);
        if (panel)
            openPanel();
        xserver_->kill();
        QVERIFY(program_->waitForFinished(15000));
        QCOMPARE(program_->exitStatus(), QProcess::NormalExit);
        QVERIFY2(program_->exitCode() == 0 || program_->exitCode() == 1,
                 qPrintable(QString::number(program_->exitCode())));
        QCOMPARE(queryText("PRAGMA integrity_check"), QStringLiteral("ok"));
        QCOMPARE(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(1));
        QCOMPARE(config().value(QStringLiteral("last_clean_shutdown")).toBool(), false);
        QVERIFY(log().contains("main - Database closed after the lost connection."));
    }

    void exitFromTheTrayMenu() {
        startProgram();
        QVERIFY(chooseTrayEntry(QStringLiteral("Exit")));
        verifyCleanExit();
    }

    // Confirmed in the tray with the panel open: the question comes above the panel and
    // answers to the keyboard, the pinned row stays, and the tray tells how many went once
    // the clear, which runs off the interface thread, has ended.
    void clearHistoryFromTheTray() {
        writeConfig({{QStringLiteral("first_run"), false}});
        startProgram();
        qint64 copied = 0;
        for (const char* text : {"one to clear", "two to clear", "kept pinned"}) {
            copyText(text);
            ++copied;
            QTRY_COMPARE_WITH_TIMEOUT(queryInt("SELECT COUNT(*) FROM clipboard_items"), copied, 5000);
        }
        run(QStringLiteral("sqlite3"),
            {dbPath(), QStringLiteral("UPDATE clipboard_items SET is_pinned = 1 WHERE content_text = 'kept pinned';")});
        openPanel();
        QVERIFY(chooseTrayEntry(QStringLiteral("Clear History")));
        const auto question = [this] {
            return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                            QStringLiteral("^Clear History$")});
        };
        QTRY_VERIFY_WITH_TIMEOUT(!question().isEmpty(), 5000);
        // Above the panel, where it can be seen and clicked, and with the keyboard.
        QTRY_VERIFY_WITH_TIMEOUT(stackedAbove(question(), panelWindow()), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(xdotool({QStringLiteral("getwindowfocus")}), question(), 3000);
        // The focus starts on No; keys go wherever the focus is.
        QTRY_COMPARE_WITH_TIMEOUT(probedFocus(), QStringLiteral("quarloCancelButton"), 3000);
        xdotool({QStringLiteral("key"), QStringLiteral("Tab"), QStringLiteral("Return")});
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("History cleared - 2 item(s) removed."), 5000);
        QVERIFY(log().contains("main - History cleared - 2 item(s)."));
        QCOMPARE(queryText("SELECT group_concat(content_text) FROM clipboard_items"), QStringLiteral("kept pinned"));
        QVERIFY(panelVisible());
        stopProgram();
    }

    // A desktop without a tray host: the program runs all the same and says so once in its
    // log; it captures and opens on the hotkey, and its icon docks once a tray host starts.
    void withoutATrayHostTheProgramIsUsable_data() {
        QTest::addColumn<bool>("notifications");
        QTest::newRow("no notification service on the bus") << false;
        QTest::newRow("a notification service answers") << true;
    }
    void withoutATrayHostTheProgramIsUsable() {
        QFETCH(bool, notifications);
        NotificationRecorder recorder;
        bus_ = std::make_unique<QProcess>();
        bus_->start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                   QStringLiteral("--print-address=1")});
        QVERIFY2(bus_->waitForStarted(), "dbus-daemon is missing");
        QVERIFY(bus_->waitForReadyRead(5000));
        const QString bus_address = QString::fromUtf8(bus_->readLine()).trimmed();
        extra_environment_.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_address);
        if (notifications) {
            QDBusConnection desktop = QDBusConnection::connectToBus(bus_address, QStringLiteral("notifications"));
            QVERIFY(desktop.isConnected());
            QVERIFY(desktop.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &recorder,
                                           QDBusConnection::ExportAllSlots));
            QVERIFY(desktop.interface()->registerService(QStringLiteral("org.freedesktop.Notifications")).isValid());
        }
        startBareXServer();
        startWindowManager(false);
        // Up before the program, as at a login: a window manager that starts later may reset
        // the key grabs on the root window.
        QTRY_VERIFY_WITH_TIMEOUT(run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                                     .contains(QStringLiteral("window id")),
                                 5000);
        startProgram();
        QCOMPARE(log().count("No system tray is available"), 1);
        if (notifications) {
            QTRY_COMPARE_WITH_TIMEOUT(recorder.bodies.size(), 1, 5000);
            QVERIFY2(recorder.bodies.first().contains(QStringLiteral("ALT+V")), qPrintable(recorder.bodies.first()));
        }
        // Pressed again until it shows: under this suite's own X server the first key events
        // after the start can come before the program's grab takes them.
        for (int press = 0; press < 10; ++press) {
            xdotool({QStringLiteral("key"), QStringLiteral("alt+v")});
            if (QTest::qWaitFor([this] { return panelVisible(); }, 1500))
                break;
        }
        QVERIFY(panelVisible());
        copyText("copied without a tray");
        QTRY_COMPARE_WITH_TIMEOUT(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(1), 5000);
        QProcess second;
        second.setProcessEnvironment(environment());
        xdotool({QStringLiteral("key"), QStringLiteral("Escape"), QStringLiteral("Escape")});
        QTRY_VERIFY_WITH_TIMEOUT(!panelVisible(), 5000);
        second.start(QStringLiteral(QUARLO_EXECUTABLE), {});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(panelVisible(), 5000);

        end(window_manager_);
        startWindowManager();
        QVERIFY(waitForTrayIcon(10000));
        QCOMPARE(program_->state(), QProcess::Running);
        QCOMPARE(log().count("No system tray is available"), 1);
        stopProgram();
        QCOMPARE(recorder.bodies.size(), notifications ? 1 : 0);
        if (notifications)
            QDBusConnection::disconnectFromBus(QStringLiteral("notifications"));
    }

    void startedBeforeTheTrayHostDocksOnceItComes() {
        startBareXServer();
        launchProgram();
        // The locale is set just before the wait for a tray host begins.
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("Locale: "), 5000);
        QCOMPARE(program_->state(), QProcess::Running);
        QVERIFY(!log().contains("running"));
        startWindowManager();
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("running"), 15000);
        QVERIFY(waitForTrayIcon());
        QCOMPARE(program_->state(), QProcess::Running);
        stopProgram();
    }
};

}  // namespace test_end_to_end

namespace test_end_to_end {

int suite_main(int argc, char** argv) {
    if (argc > 2 && qstrcmp(argv[1], SQUAT_AS_NOBODY) == 0)
        return squatAsNobody(argv[2]);
    return quarlo::test::run_qtest<QCoreApplication, TestEndToEnd>(argc, argv, __FILE__);
}

}  // namespace test_end_to_end

QUARLO_TEST_RUN(test_end_to_end::suite_main)
#include "test_end_to_end.moc"
