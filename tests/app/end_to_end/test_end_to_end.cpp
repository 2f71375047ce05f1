#include "app/support/program_test_case.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QtTest>

#include <unistd.h>

// The real program under the X session (jwm as window manager and tray host), with a
// private APPDATA and XDG folders, driven from outside as a user would.
class TestEndToEnd : public quarlo::test::ProgramTestCase {
    Q_OBJECT

public:
    TestEndToEnd() : ProgramTestCase(QStringLiteral(QUARLO_EXECUTABLE)) {}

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
        QTRY_VERIFY_WITH_TIMEOUT(trayIcon().has_value(), 5000);
        QCOMPARE(queryInt("PRAGMA user_version"), qint64(200));
        QTest::qWait(300);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(0));

        copyText("hello from another program");
        QTRY_COMPARE_WITH_TIMEOUT(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(1), 5000);
        copyText("hello from another program");
        QTest::qWait(500);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(1));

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
        QTest::qWait(300);  // the click watch starts with the show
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
        QTest::qWait(300);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(1));
        stopProgram();
    }

    void secondStartShowsTheRunningCopy() {
        startProgram();
        QVERIFY(!panelVisible());
        QProcess second;
        second.start(QStringLiteral(QUARLO_EXECUTABLE), {});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(panelVisible(), 5000);
        stopProgram();
    }

    void exitFromTheTrayMenu() {
        startProgram();
        QTRY_VERIFY_WITH_TIMEOUT(trayIcon().has_value(), 5000);
        // The start-up balloon sits over the icon until it times out.
        QTRY_COMPARE_WITH_TIMEOUT(popupCount(), 0, 10000);
        const std::optional<XWindow> icon = trayIcon();
        QVERIFY(icon);
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), icon->id,
                 QString::number(icon->geometry.width() / 2), QString::number(icon->geometry.height() / 2),
                 QStringLiteral("click"), QStringLiteral("3")});
        QTRY_COMPARE_WITH_TIMEOUT(popupCount(), 1, 5000);
        QTest::qWait(300);  // the menu takes the keyboard once it is up
        // Nothing is selected yet, so Up wraps round to the last entry, "Exit".
        xdotool({QStringLiteral("key"), QStringLiteral("Up"), QStringLiteral("Return")});
        verifyCleanExit();
    }

    void startedBeforeTheTrayHostDocksOnceItComes() {
        startBareXServer();
        launchProgram();
        QTest::qWait(1500);
        QCOMPARE(program_->state(), QProcess::Running);
        QVERIFY(!log().contains("running"));
        startWindowManager();
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("running"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(trayIcon().has_value(), 5000);
        QCOMPARE(program_->state(), QProcess::Running);
        stopProgram();
    }
};

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "test_end_to_end.moc"
