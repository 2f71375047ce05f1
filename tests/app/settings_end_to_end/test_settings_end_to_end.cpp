// The settings window of the real program under the X session, opened from the tray and
// driven with xdotool as a user would: hotkey capture, the Window page's switches, the
// item cap typed key by key, clearing from the Privacy page with the panel open, and the
// restart after a language change and a new database folder.

#include "app/support/program_test_case.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QtTest>

#include <memory>
#include <vector>

#include <signal.h>
#include "support/test_suite.h"

namespace test_settings_end_to_end {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString HOTKEY_CHANGE = u"settingsHotkeyChange"_s;
const QString HOTKEY_DISPLAY = u"settingsHotkeyDisplay"_s;
const QString CAPTURING = u"Press keys…"_s;
const QString ALWAYS_ON_TOP = u"settingsToggle_always_on_top"_s;
const QString START_AT_LOGIN = u"settingsToggle_startup_enabled"_s;

}  // namespace

class TestSettingsEndToEnd : public quarlo::test::ProgramTestCase {
    Q_OBJECT

public:
    TestSettingsEndToEnd() : ProgramTestCase(QStringLiteral(QUARLO_PROBED_PROGRAM)) {}

private:
    QString settings_window_;

    QStringList visibleWindowsNamed(const QString& title) const {
        const QString found = run(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--name"_s, u'^' + title + u'$'});
        return found.split(u'\n', Qt::SkipEmptyParts);
    }

    // The window is clicked once the server has it where the program placed it.
    void openSettingsFromTheTray() {
        QVERIFY(chooseTrayEntry(u"Settings"_s));
        settings_window_ = settledWindow(u"Settings"_s);
        QVERIFY(!settings_window_.isEmpty());
    }

    void click(const QString& name) { QVERIFY2(clickProbed(u"widget "_s + name), qPrintable(name)); }

    // The hotkey page's Change, then the capture is on.
    void startCapture() {
        click(HOTKEY_CHANGE);
        QTRY_COMPARE_WITH_TIMEOUT(probedText(HOTKEY_DISPLAY), CAPTURING, 5000);
    }

    QString stored(const QString& key) const { return config().value(key).toVariant().toString(); }
    QString clipboard() const { return run(u"xclip"_s, {u"-o"_s, u"-selection"_s, u"clipboard"_s}); }

    // A click on the panel's row `index` (from 0) copies it: the clipboard tells which row is
    // there. Clicked in its left third, clear of the settings window in the middle of the screen.
    bool copiedFromPanelRow(int index, const QString& expected) {
        std::optional<QRect> row;
        if (!QTest::qWaitFor([&] { return (row = probe(u"row historyList %1"_s.arg(index))).has_value(); }, 5000))
            return false;
        xdotool({u"mousemove"_s, QString::number(row->left() + row->width() / 3), QString::number(row->center().y()),
                 u"click"_s, u"1"_s});
        return QTest::qWaitFor([&] { return clipboard() == expected; }, 5000);
    }

    // The question `title`, answered with its second button once the focus is on the first.
    bool answerYes(const QString& title) {
        const QString question = settledWindow(title);
        if (question.isEmpty() || !QTest::qWaitFor([&] { return xdotool({u"getwindowfocus"_s}) == question; }, 5000) ||
            !QTest::qWaitFor([&] { return probedFocus() == u"quarloCancelButton"_s; }, 5000))
            return false;
        xdotool({u"key"_s, u"Tab"_s, u"space"_s});
        return true;
    }

    QStringList windowState(const QString& window) const {
        return run(u"xprop"_s, {u"-id"_s, window, u"_NET_WM_STATE"_s}).split(u", "_s);
    }

private Q_SLOTS:
    void init() { env_ = std::make_unique<quarlo::test::TestEnvironment>(); }
    void cleanup() { endAll(); }

    void trayOpensOneWindow() {
        startProgram();
        openSettingsFromTheTray();
        QVERIFY(log().contains("Settings window opened."));
        // A second request while it is open shows the same window.
        openSettingsFromTheTray();
        QCOMPARE(visibleWindowsNamed(u"Settings"_s).size(), 1);
        QCOMPARE(log().count("Settings window opened."), 2);
        xdotool({u"key"_s, u"Escape"_s});
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindowNamed(u"Settings"_s).isEmpty(), 5000);
        openSettingsFromTheTray();
        QCOMPARE(visibleWindowsNamed(u"Settings"_s).size(), 1);
        stopProgram();
    }

    void captureRecordsAndRegistersHotkeys() {
        startProgram();
        openSettingsFromTheTray();
        click(u"settingsNav_hotkey"_s);
        const std::pair<QString, QString> presses[] = {
            {u"Next"_s, u"pagedown"_s},       {u"Insert"_s, u"insert"_s},    {u"Print"_s, u"printscreen"_s},
            {u"F5"_s, u"f5"_s},               {u"ctrl+shift+1"_s, u"ctrl+shift+1"_s},
            {u"ctrl+space"_s, u"ctrl+space"_s}, {u"ctrl+alt+k"_s, u"ctrl+alt+k"_s},
        };
        for (const auto& [keys, text] : presses) {
            startCapture();
            xdotool({u"key"_s, keys});
            QTRY_COMPARE_WITH_TIMEOUT(stored(u"hotkey"_s), text, 5000);
            QTRY_COMPARE_WITH_TIMEOUT(probedText(HOTKEY_DISPLAY), text.toUpper(), 5000);
        }
        // Escape and a lone Super keep the capture waiting; the window stays. Keys come in
        // order: the hotkey pressed after them is what ends the capture.
        startCapture();
        xdotool({u"key"_s, u"Escape"_s});
        xdotool({u"key"_s, u"super"_s});
        // While capturing, the program's own hotkey reaches the capture, not the panel.
        xdotool({u"key"_s, u"ctrl+alt+k"_s});
        QTRY_COMPARE_WITH_TIMEOUT(probedText(HOTKEY_DISPLAY), u"CTRL+ALT+K"_s, 5000);
        QCOMPARE(stored(u"hotkey"_s), u"ctrl+alt+k"_s);
        QVERIFY(!visibleWindowNamed(u"Settings"_s).isEmpty());
        // A panel shown by the key would come with it; nothing later tells it did not.
        QVERIFY(!QTest::qWaitFor([&] { return panelVisible(); }, 300));
        xdotool({u"key"_s, u"Escape"_s});
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindowNamed(u"Settings"_s).isEmpty(), 5000);
        xdotool({u"key"_s, u"ctrl+alt+k"_s});
        QTRY_VERIFY_WITH_TIMEOUT(panelVisible(), 5000);
        stopProgram();
    }

    void aHotkeyHeldElsewhereIsRefused() {
        QProcess grabber;
        grabber.start(QStringLiteral(QUARLO_KEY_GRABBER), {u"j"_s, u"12"_s});
        QVERIFY(grabber.waitForReadyRead(5000));
        startProgram();
        openSettingsFromTheTray();
        click(u"settingsNav_hotkey"_s);
        startCapture();
        xdotool({u"key"_s, u"ctrl+alt+j"_s});
        QTRY_COMPARE_WITH_TIMEOUT(probedText(u"settingsHotkeyStatus"_s),
                                  u"This hotkey could not be registered; another program may be using it. The previous "
                                  "hotkey stays."_s,
                                  5000);
        QCOMPARE(probedText(HOTKEY_DISPLAY), u"ALT+V"_s);
        QVERIFY(!config().contains(u"hotkey"_s));
        xdotool({u"key"_s, u"Escape"_s});
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindowNamed(u"Settings"_s).isEmpty(), 5000);
        openPanel();
        stopProgram();
        grabber.kill();
        grabber.waitForFinished();
    }

    // At start a saved Stack hotkey of the former default moves to the new one; an open-panel
    // hotkey that another program holds falls back to alt+v for the run and the setting keeps
    // it; with alt+v held too the run has none. The lines come in the start's order.
    void startUpHotkeysMigrateAndFallBack_data() {
        QTest::addColumn<QStringList>("held");  // key and modifier sum per program holding it
        QTest::addColumn<QList<QByteArray>>("lines");
        QTest::newRow("configured key held")
            << QStringList{u"j"_s, u"12"_s}
            << QList<QByteArray>{"main - Hotkey registered: alt+v",
                                 "main - Configured hotkey unavailable; using the default for this session.",
                                 "main - Quarlo Clipboard running. Press ALT+V to open."};
        QTest::newRow("alt+v held too")
            << QStringList{u"j"_s, u"12"_s, u"v"_s, u"8"_s}
            << QList<QByteArray>{"WARNING   main - Configured hotkey could not be registered: ctrl+alt+j",
                                 "main - Quarlo Clipboard running without a global open-panel hotkey."};
    }
    void startUpHotkeysMigrateAndFallBack() {
        QFETCH(QStringList, held);
        QFETCH(QList<QByteArray>, lines);
        std::vector<std::unique_ptr<QProcess>> grabbers;
        for (qsizetype i = 0; i + 1 < held.size(); i += 2) {
            grabbers.push_back(std::make_unique<QProcess>());
            grabbers.back()->start(QStringLiteral(QUARLO_KEY_GRABBER), {held[i], held[i + 1]});
            QVERIFY(grabbers.back()->waitForReadyRead(5000));
        }
        writeConfig({{u"hotkey"_s, u"ctrl+alt+j"_s}, {u"stack_hotkey"_s, u" Alt+Shift+V "_s}});
        startProgram();
        const QByteArray text = log();
        qsizetype previous = text.indexOf("main - Clipboard Stack hotkey migrated: alt+shift+v -> ctrl+alt+space");
        QVERIFY(previous >= 0);
        QVERIFY(previous < text.indexOf("main - Locale: "));
        for (const QByteArray& line : lines) {
            const qsizetype at = text.indexOf(line, previous);
            QVERIFY2(at > previous, line.constData());
            previous = at;
        }
        QCOMPARE(stored(u"hotkey"_s), u"ctrl+alt+j"_s);
        QCOMPARE(stored(u"stack_hotkey"_s), u"ctrl+alt+space"_s);
        stopProgram();
        for (const std::unique_ptr<QProcess>& grabber : grabbers) {
            grabber->kill();
            grabber->waitForFinished();
        }
    }

    // The history page's item cap, then the Privacy page's clearing with the panel open:
    // its pinned rows go and the others stay, then those go too.
    void itemCapAndClearingReachTheProgram() {
        writeConfig({{u"first_run"_s, false}, {u"close_after_copy"_s, false}, {u"window_w"_s, 900}, {u"window_h"_s, 660}});
        startProgram({u"--startup"_s});
        // Newest first: two unpinned, four pinned, three pinned, one unpinned. Each click below
        // reads a row other than the one the clipboard holds, so a click that copies nothing shows.
        qint64 copied = 0;
        for (const char* text : {"one unpinned", "three pinned", "four pinned", "two unpinned"}) {
            copyText(text);
            ++copied;
            QTRY_COMPARE_WITH_TIMEOUT(queryInt("SELECT COUNT(*) FROM clipboard_items"), copied, 5000);
        }
        run(u"sqlite3"_s, {dbPath(), u"UPDATE clipboard_items SET is_pinned = 1 WHERE content_text LIKE '% pinned';"_s});
        // Opened beside the pointer, clear of the settings window in the middle of the screen.
        xdotool({u"mousemove"_s, u"100"_s, u"100"_s});
        openPanel();
        QVERIFY(!settledWindow(u"Quarlo Clipboard"_s).isEmpty());
        QVERIFY(copiedFromPanelRow(1, u"four pinned"_s));
        openSettingsFromTheTray();
        click(u"settingsNav_history"_s);
        click(u"settingsMaxItems"_s);
        QTRY_COMPARE_WITH_TIMEOUT(probedFocus(), u"settingsMaxItems"_s, 5000);
        xdotool({u"key"_s, u"ctrl+a"_s});
        // Each digit is in the box before the next is typed; none is stored before Return.
        QStringList seen;
        QString typed;
        for (const QString& digit : {u"5"_s, u"0"_s, u"0"_s, u"0"_s}) {
            xdotool({u"key"_s, digit});
            typed += digit;
            QTRY_COMPARE_WITH_TIMEOUT(probedText(u"settingsMaxItems"_s), typed, 5000);
            seen << stored(u"history_max_items"_s);
        }
        QCOMPARE(seen, QStringList({QString(), QString(), QString(), QString()}));
        xdotool({u"key"_s, u"Return"_s});
        QTRY_COMPARE_WITH_TIMEOUT(stored(u"history_max_items"_s), u"5000"_s, 3000);

        click(u"settingsNav_privacy"_s);
        click(u"settingsClearPinned"_s);
        QVERIFY(answerYes(u"Clear pinned items"_s));
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("Pinned items cleared - 2 item(s)."), 5000);
        // The list shows the two rows left before they are clicked.
        QTRY_VERIFY_WITH_TIMEOUT(!probe(u"row historyList 2"_s), 5000);
        QVERIFY(copiedFromPanelRow(0, u"two unpinned"_s));
        QVERIFY(copiedFromPanelRow(1, u"one unpinned"_s));
        // The clicks raised the panel over the settings window.
        xdotool({u"windowactivate"_s, u"--sync"_s, settings_window_});
        click(u"settingsClearHistory"_s);
        QVERIFY(answerYes(u"Clear history"_s));
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("History cleared - 2 item(s)."), 5000);
        // Nothing left to click: the clipboard keeps the row copied last.
        QTRY_VERIFY_WITH_TIMEOUT(!probe(u"row historyList 0"_s), 5000);
        QCOMPARE(clipboard(), u"one unpinned"_s);
        QVERIFY(panelVisible());
        QCOMPARE(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(0));
        stopProgram();
    }

    void alwaysOnTopAndStartAtLogin() {
        startProgram();
        openSettingsFromTheTray();
        QTRY_VERIFY(windowState(settings_window_).join(u' ').contains(u"_NET_WM_STATE_ABOVE"_s));
        click(u"settingsNav_window"_s);
        // Each change shows the window anew: the next click waits until it is in place.
        click(ALWAYS_ON_TOP);
        QTRY_COMPARE_WITH_TIMEOUT(stored(u"always_on_top"_s), u"false"_s, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(!windowState(visibleWindowNamed(u"Settings"_s)).join(u' ').contains(u"ABOVE"_s), 3000);
        settings_window_ = settledWindow(u"Settings"_s);
        QVERIFY(!settings_window_.isEmpty());
        click(ALWAYS_ON_TOP);
        QTRY_COMPARE_WITH_TIMEOUT(stored(u"always_on_top"_s), u"true"_s, 3000);
        QTRY_VERIFY_WITH_TIMEOUT(windowState(visibleWindowNamed(u"Settings"_s)).join(u' ').contains(u"ABOVE"_s), 3000);
        settings_window_ = settledWindow(u"Settings"_s);
        QVERIFY(!settings_window_.isEmpty());

        const QString autostart = env_->path(u"home/.config/autostart/Quarlo Clipboard.desktop"_s);
        QVERIFY(!QFile::exists(autostart));
        // Start at login: a run from the build folder writes no entry unasked and shows what is
        // on disk, so the first click turns it on with an entry for this build.
        const QString login = START_AT_LOGIN;
        click(login);
        // The entry is written before the setting: wait for both.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(autostart), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(stored(u"startup_enabled"_s), u"true"_s, 3000);
        QVERIFY(quarlo::test::readFile(autostart).split('\n').contains("Exec=" + QFile::encodeName(executable_) + " --startup"));
        click(login);
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(autostart), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(stored(u"startup_enabled"_s), u"false"_s, 3000);

        // A folder that cannot be written, even by root: a file stands in its place.
        const QString folder = QFileInfo(autostart).absolutePath();
        QDir(folder).removeRecursively();
        quarlo::test::writeFile(folder, "not a folder");
        click(login);
        acceptMessage(u"Start at login"_s);
        QVERIFY(!QFile::exists(autostart));
        QCOMPARE(stored(u"startup_enabled"_s), u"false"_s);
        // The switch is off again: a second try asks again.
        click(login);
        acceptMessage(u"Start at login"_s);
        stopProgram();
    }

    // Without a web host every check fails as it would offline; the cached supporters list is
    // shown with its date. QUARLO_SHOT_DIR keeps the screenshots.
    void updatesOfflineAndCachedSupporters() {
        quarlo::test::writeFile(appDir() + u"/data/supporters_cache.json"_s,
                                R"({"supporters": ["Ada", "<b>Grace</b>"], "updated_at": "2026-12-01", "note": ""})");
        startProgram();
        openSettingsFromTheTray();
        click(u"settingsNav_updates"_s);
        QTRY_VERIFY_WITH_TIMEOUT(probe(u"widget settingsUpdateStatus"_s), 5000);
        // A build without a web host offers no check at all; one with a host fails it here.
        if (probe(u"widget settingsCheckUpdates"_s)) {
            const QString before = probedText(u"settingsUpdateStatus"_s);
            click(u"settingsCheckUpdates"_s);
            const QStringList passing{before, u"Checking for updates…"_s};
            QTRY_VERIFY_WITH_TIMEOUT(!passing.contains(probedText(u"settingsUpdateStatus"_s)), 15000);
        }
        const QString folder = qEnvironmentVariable("QUARLO_SHOT_DIR");
        if (!folder.isEmpty())
            run(u"import"_s, {u"-window"_s, settings_window_, QDir(folder).filePath(u"program-updates-offline.png"_s)});
        click(u"settingsNav_supporters"_s);
        // The page has settled once its status says what it shows (a build without a web host
        // says at once that it loads nothing).
        QTRY_VERIFY_WITH_TIMEOUT(probe(u"widget settingsSupportersStatus"_s), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(probedText(u"settingsSupportersStatus"_s) != u"Loading the supporters list…"_s, 10000);
        if (!folder.isEmpty())
            run(u"import"_s, {u"-window"_s, settings_window_, QDir(folder).filePath(u"program-supporters-cached.png"_s)});
        QVERIFY(QFile::exists(appDir() + u"/data/supporters_cache.json"_s));
        stopProgram();
    }

    // The replacement comes up in German and keeps the history in the folder chosen on the
    // Storage page before the restart; the old file stays as it was.
    void aRestartTakesTheNewLanguageAndDatabaseFolder() {
        startProgram();
        copyText("stored before the move");
        QTRY_COMPARE_WITH_TIMEOUT(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(1), 5000);
        openSettingsFromTheTray();
        const QString folder = env_->path(u"chosen folder"_s);
        QVERIFY(QDir().mkpath(folder));
        const QString moved = QDir(folder).filePath(u"quarlo_clipboard_data.db"_s);
        click(u"settingsNav_storage"_s);
        // A folder that takes no file, even from root, is refused and nothing is stored.
        click(u"settingsChangeDbPath"_s);
        chooseFile(u"Select Database Folder"_s, u"/proc"_s);
        acceptMessage(u"Move database to another folder"_s);
        QVERIFY(!config().contains(u"db_path"_s));
        click(u"settingsChangeDbPath"_s);
        chooseFile(u"Select Database Folder"_s, folder);
        acceptMessage(u"Database location changed"_s);
        QCOMPARE(stored(u"db_path"_s), moved);
        QVERIFY(!QFile::exists(moved));
        click(u"settingsNav_languages"_s);
        click(u"settingsLanguage_de"_s);
        // The confirm button is the last of the row: Tab from the first, then Space.
        QVERIFY(answerYes(u"Change language"_s));
        QVERIFY(program_->waitForFinished(20000));
        QCOMPARE(program_->exitCode(), 0);
        QCOMPARE(stored(u"language"_s), u"de"_s);
        const qsizetype restarted = log().lastIndexOf("Shutdown complete.");
        QVERIFY(restarted > 0);
        // The replacement: the settings window again within 5 s, on the Languages page, in
        // German, with the hotkey, and no check; the panel stays closed.
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindowNamed(u"Einstellungen"_s).isEmpty(), 5000);
        const QByteArray after = log().mid(restarted);
        QVERIFY2(after.contains("Settings page shown: languages"), after.constData());
        QVERIFY(!panelVisible());
        QVERIFY2(after.contains("Locale: de"), after.constData());
        QVERIFY(!after.contains("health check"));
        QVERIFY(after.contains("Hotkey registered: alt+v"));
        QVERIFY(after.contains(QByteArray(QByteArray("DB ready: ") + moved.toUtf8())));
        copyText("stored after the move");
        const QString moved_rows = u"SELECT group_concat(content_text) FROM clipboard_items"_s;
        QTRY_COMPARE_WITH_TIMEOUT(run(u"sqlite3"_s, {moved, moved_rows}), u"stored after the move"_s, 5000);
        // Nothing has the old file open (an open store has its write-ahead log beside it).
        QVERIFY(!QFile::exists(dbPath() + u"-wal"_s));
        QCOMPARE(queryText("SELECT group_concat(content_text) FROM clipboard_items"), u"stored before the move"_s);
        xdotool({u"key"_s, u"alt+v"_s});
        QTRY_VERIFY_WITH_TIMEOUT(panelVisible(), 5000);
        const QString pid = run(u"xdotool"_s, {u"getwindowpid"_s, panelWindow()}).trimmed();
        QVERIFY(!pid.isEmpty());
        xdotool({u"key"_s, u"alt+v"_s});
        QTRY_VERIFY_WITH_TIMEOUT(!panelVisible(), 5000);
        QProcess third;
        third.setProcessEnvironment(environment());
        third.start(QStringLiteral(QUARLO_EXECUTABLE), {});
        QVERIFY(third.waitForFinished(20000));
        QCOMPARE(third.exitCode(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(panelVisible(), 5000);
        ::kill(pid_t(pid.toLongLong()), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(log().trimmed().endsWith("Shutdown complete."), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(::kill(pid_t(pid.toLongLong()), 0) != 0, 10000);
    }
};

}  // namespace test_settings_end_to_end

QUARLO_TEST_GUILESS_MAIN(test_settings_end_to_end::TestSettingsEndToEnd)
#include "test_settings_end_to_end.moc"
