#include "support/test_environment.h"

#include <QDir>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QtTest>

#include <sqlite3.h>

#include <csignal>
#include <unistd.h>
#include <optional>

// The real program under the X session (jwm as window manager and tray host), with a
// private APPDATA and XDG folders, driven from outside as a user would.
class TestEndToEnd : public QObject {
    Q_OBJECT

private:
    // One of the program's mapped top-level windows as the X server sees it.
    struct XWindow {
        QString id;
        QRect geometry;
        bool docked = false;  // reparented away from the root: embedded in the tray
        bool override_redirect = false;
    };

    std::unique_ptr<quarlo::test::TestEnvironment> env_;
    std::unique_ptr<QProcess> program_;
    // A private X server and window manager of one test; empty: the session's display.
    QString display_;
    std::unique_ptr<QProcess> xserver_;
    std::unique_ptr<QProcess> window_manager_;
    // A private session bus of one test; empty: none is handed to the program.
    std::unique_ptr<QProcess> bus_;
    QString bus_address_;

    QString dbPath() const { return env_->appDir() + QStringLiteral("/data/data.db"); }
    QByteArray log() const { return quarlo::test::readFile(env_->appDir() + QStringLiteral("/logs/quarlo_clipboard.log")); }
    QJsonObject config() const {
        return QJsonDocument::fromJson(quarlo::test::readFile(env_->appDir() + QStringLiteral("/config.json"))).object();
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!display_.isEmpty())
            environment.insert(QStringLiteral("DISPLAY"), display_);
        if (!bus_address_.isEmpty()) {
            environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_address_);
            environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/quarlo-test-bus"));
        }
        return environment;
    }

    QString run(const QString& program, const QStringList& arguments, const QByteArray& input = {}) const {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(program, arguments);
        p.waitForStarted();
        if (!input.isEmpty())
            p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    QString xdotool(const QStringList& arguments) const { return run(QStringLiteral("xdotool"), arguments); }

    void copyText(const QByteArray& text) const {
        run(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-i")}, text);
    }

    qint64 queryInt(const char* sql) const {
        sqlite3* db = nullptr;
        qint64 value = -1;
        if (sqlite3_open_v2(QFile::encodeName(dbPath()).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
                value = sqlite3_column_int64(stmt, 0);
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        return value;
    }

    // The panel is the one visible top-level window with our title.
    QString panelWindow() const {
        return xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                        QStringLiteral("^Quarlo Clipboard$")});
    }
    bool panelVisible() const { return !panelWindow().isEmpty(); }
    bool panelFocused() const {
        const QString panel = panelWindow();
        return !panel.isEmpty() && xdotool({QStringLiteral("getwindowfocus")}) == panel;
    }

    QList<XWindow> ourVisibleWindows() const {
        static const QRegularExpression number(QStringLiteral(R"(^\s*(Absolute upper-left X|Absolute upper-left Y|Width|Height):\s+(-?\d+))"),
                                               QRegularExpression::MultilineOption);
        QList<XWindow> windows;
        const QStringList ids = xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--classname"), QStringLiteral("^quarlo-clipboard$")})
                                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString& id : ids) {
            const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id, QStringLiteral("-children"), QStringLiteral("-stats")});
            if (!info.contains(QLatin1String("Map State: IsViewable")))
                continue;
            QHash<QString, int> values;
            for (auto it = number.globalMatch(info); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                values.insert(m.captured(1), m.captured(2).toInt());
            }
            XWindow window;
            window.id = id;
            window.geometry = QRect(values.value(QStringLiteral("Absolute upper-left X")), values.value(QStringLiteral("Absolute upper-left Y")),
                                    values.value(QStringLiteral("Width")), values.value(QStringLiteral("Height")));
            window.docked = !QRegularExpression(QStringLiteral(R"(Parent window id: \S+ \(the root window\))")).match(info).hasMatch();
            window.override_redirect = info.contains(QLatin1String("Override Redirect State: yes"));
            windows.append(window);
        }
        return windows;
    }

    // Our small window embedded in the tray host's dock.
    std::optional<XWindow> trayIcon() const {
        for (const XWindow& window : ourVisibleWindows()) {
            if (window.docked && window.geometry.width() <= 64 && window.geometry.height() <= 64)
                return window;
        }
        return std::nullopt;
    }

    // Menus and balloons: unmanaged windows straight on the root.
    int popupCount() const {
        int count = 0;
        for (const XWindow& window : ourVisibleWindows())
            count += window.override_redirect && !window.docked ? 1 : 0;
        return count;
    }

    void writeConfig(const QJsonObject& values) const {
        quarlo::test::writeFile(env_->appDir() + QStringLiteral("/config.json"), QJsonDocument(values).toJson());
    }

    void startProgram(const QStringList& arguments = {}) {
        launchProgram(arguments);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("running"), 20000);
    }

    void launchProgram(const QStringList& arguments = {}) {
        program_ = std::make_unique<QProcess>();
        program_->setProcessEnvironment(environment());
        program_->setStandardOutputFile(QProcess::nullDevice());
        program_->setStandardErrorFile(QProcess::nullDevice());
        program_->start(QStringLiteral(QUARLO_EXECUTABLE), arguments);
        QVERIFY(program_->waitForStarted());
    }

    void openPanel() {
        xdotool({QStringLiteral("key"), QStringLiteral("alt+v")});
        QTRY_VERIFY_WITH_TIMEOUT(panelVisible(), 5000);
    }

    // The exit code, the flag written last and the closing lines in their order: the
    // capture thread ends before the database closes and the flag is set.
    void verifyCleanExit() {
        QVERIFY(program_->waitForFinished(20000));
        QCOMPARE(program_->exitStatus(), QProcess::NormalExit);
        QCOMPARE(program_->exitCode(), 0);
        QCOMPARE(config().value(QStringLiteral("last_clean_shutdown")).toBool(), true);
        const QByteArray text = log().trimmed();
        const qsizetype shutting = text.lastIndexOf("main - Shutting down");
        const qsizetype stopped = text.lastIndexOf("ClipboardMonitor stopped.");
        QVERIFY(shutting >= 0);
        QVERIFY(stopped > shutting);
        QVERIFY2(text.endsWith("main - Shutdown complete."), text.right(300).constData());
    }

    void stopProgram() {
        ::kill(pid_t(program_->processId()), SIGTERM);
        verifyCleanExit();
    }

    // A second X server with no window manager and so no tray host yet.
    void startBareXServer() {
        xserver_ = std::make_unique<QProcess>();
        xserver_->setStandardErrorFile(QProcess::nullDevice());
        xserver_->start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                                                 QStringLiteral("1280x800x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QVERIFY(xserver_->waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(xserver_->canReadLine(), 10000);
        const QString number = QString::fromLatin1(xserver_->readLine()).trimmed();
        QVERIFY2(!number.isEmpty(), "Xvfb gave no display number");
        display_ = QLatin1Char(':') + number;
    }

    void startWindowManager() {
        const QString rc = env_->path(QStringLiteral("jwmrc"));
        quarlo::test::writeFile(rc, R"(<?xml version="1.0"?><JWM><Tray x="0" y="-1" height="28"><Dock/></Tray></JWM>)");
        window_manager_ = std::make_unique<QProcess>();
        window_manager_->setProcessEnvironment(environment());
        window_manager_->setStandardErrorFile(QProcess::nullDevice());
        window_manager_->start(QStringLiteral("jwm"), {QStringLiteral("-f"), rc});
        QVERIFY(window_manager_->waitForStarted());
    }

    static void end(std::unique_ptr<QProcess>& process) {
        if (process && process->state() != QProcess::NotRunning) {
            process->terminate();
            if (!process->waitForFinished(5000)) {
                process->kill();
                process->waitForFinished();
            }
        }
        process.reset();
    }

private Q_SLOTS:
    void init() { env_ = std::make_unique<quarlo::test::TestEnvironment>(); }
    void cleanup() {
        if (program_ && program_->state() != QProcess::NotRunning) {
            program_->kill();
            program_->waitForFinished();
        }
        program_.reset();
        end(window_manager_);
        end(xserver_);
        if (!bus_address_.isEmpty())
            QDBusConnection::disconnectFromBus(QStringLiteral("screen-saver"));
        end(bus_);
        bus_address_.clear();
        display_.clear();
        env_.reset();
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

    // The screen saver's lock reaches the running program over its session bus: Locked
    // Notes lock first, then the clipboard is cleared.
    void sessionLockLocksTheNotesBeforeClearingTheClipboard() {
        bus_ = std::make_unique<QProcess>();
        bus_->start(QStringLiteral("dbus-daemon"), {QStringLiteral("--session"), QStringLiteral("--nofork"),
                                                   QStringLiteral("--print-address=1")});
        QVERIFY2(bus_->waitForStarted(), "dbus-daemon is missing");
        QVERIFY(bus_->waitForReadyRead(5000));
        bus_address_ = QString::fromUtf8(bus_->readLine()).trimmed();
        QDBusConnection saver = QDBusConnection::connectToBus(bus_address_, QStringLiteral("screen-saver"));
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
