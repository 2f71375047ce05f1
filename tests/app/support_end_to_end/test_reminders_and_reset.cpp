// The real program under the X session: the donation reminder comes with the 20th copy,
// waits while the settings window is open, gives way to the panel, and is offered again
// after a quit that ended it; copies made while it is in front have no source of ours;
// Reset Everything leaves a fresh program running with the backups kept and, of a
// folder chosen for the store, only the store gone.

#include "app/support/program_test_case.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <algorithm>
#include <signal.h>
#include "support/test_suite.h"

namespace test_reminders_and_reset {

using namespace Qt::Literals::StringLiterals;
using quarlo::test::writeFile;

namespace {

const QString CARD_TITLE = u"Support Quarlo Clipboard"_s;

}  // namespace

class TestRemindersAndReset : public quarlo::test::ProgramTestCase {
    Q_OBJECT

public:
    TestRemindersAndReset() : ProgramTestCase(QStringLiteral(QUARLO_PROBED_PROGRAM)) {}

private:
    qint64 replacement_ = 0;

    // A cycle that began an hour ago with 19 copies counted and nothing shown yet.
    QJsonObject seededAtCopy19() const {
        return QJsonObject{
            {u"reminder_cycle_started_at"_s,
             QDateTime::currentDateTimeUtc().addSecs(-3600).toString(u"yyyy-MM-ddTHH:mm:ssZ"_s)},
            {u"reminder_cycle_copy_count"_s, 19},
            {u"reminder_cycle_slot_index"_s, 0},
        };
    }

    // A start after an earlier one of this test: the log already says "running" once.
    void startAgain() {
        const qsizetype before = log().count("running.");
        launchProgram();
        QTRY_VERIFY_WITH_TIMEOUT(log().count("running.") > before, 20000);
    }

    // A card that came up while no window of ours had the keyboard takes it once clicked: on
    // its kicker line, away from the buttons.
    void dismissCard() {
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindowNamed(CARD_TITLE).isEmpty(), 8000);
        QVERIFY(clickProbed(u"widget reminderKicker"_s));
        QVERIFY(pressUntilClosed(visibleWindowNamed(CARD_TITLE), u"Escape"_s));
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("Donate reminder shown."), 5000);
    }

    // Whether the widget `name` lies wholly inside our window `window` on screen.
    bool shownInWindow(const QString& name, const QString& window) const {
        const std::optional<QRect> place = probe(u"widget "_s + name);
        const QList<XWindow> windows = ourVisibleWindows();
        return place && std::any_of(windows.cbegin(), windows.cend(), [&](const XWindow& ours) {
                   return ours.id == window && ours.geometry.contains(*place);
               });
    }

    // The tray menu's `entry`, by its text.
    void trayMenu(const QString& entry) {
        QVERIFY(chooseTrayEntry(entry));
    }

private Q_SLOTS:
    // Each test has an X server and a tray host of its own, so no test meets the tray state
    // that another test's copies of the program left behind.
    void init() {
        env_ = std::make_unique<quarlo::test::TestEnvironment>();
        startBareXServer();
        startWindowManager();
    }
    void cleanup() {
        // The copy that Reset Everything started is not the harness's own process.
        if (replacement_ > 0)
            ::kill(pid_t(replacement_), SIGTERM);
        replacement_ = 0;
        endAll();
    }

    void twentiethCopyShowsTheReminder() {
        writeConfig(seededAtCopy19());
        startProgram();
        copyText("the twentieth copy");
        dismissCard();
        QCOMPARE(config().value(u"reminder_pending_slot"_s).toString(), QString());
        QCOMPARE(config().value(u"reminder_cycle_slot_index"_s).toInt(), 1);
        stopProgram();
    }

    // The card comes up in front of the terminal the user types in and leaves it the keyboard:
    // the keys typed on go to the terminal, Return presses nothing on the card, and the copies
    // made meanwhile are the terminal's.
    void reminderLeavesTheKeyboardToTheProgramInFront() {
        QVERIFY2(!QStandardPaths::findExecutable(u"xterm"_s).isEmpty(), "scripts/setup installs xterm");
        const QString opened = recordDesktopOpener();
        writeConfig(seededAtCopy19());
        startProgram();
        const QString typed = env_->path(u"typed.txt"_s);
        QProcess terminal;
        terminal.setProcessEnvironment(environment());
        terminal.start(u"xterm"_s, {u"-e"_s, u"sh"_s, u"-c"_s, u"stty -icanon -echo; exec cat > '%1'"_s.arg(typed)});
        QVERIFY(terminal.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(typed), 20000);
        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(!(window = run(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--class"_s, u"^XTerm$"_s})
                                              .section(u'\n', 0, 0)).isEmpty(),
                                 10000);
        xdotool({u"windowactivate"_s, u"--sync"_s, window});
        QTRY_COMPARE_WITH_TIMEOUT(run(u"xdotool"_s, {u"getwindowfocus"_s}), window, 5000);

        copyText("the twentieth copy");
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindowNamed(CARD_TITLE).isEmpty(), 8000);
        // A card that took the keyboard would do so as it maps; nothing later tells that it did
        // not, so the keys follow a short while after.
        QTest::qWait(300);
        xdotool({u"type"_s, u"--delay"_s, u"20"_s, u"still typing\n"_s});
        QTRY_COMPARE_WITH_TIMEOUT(quarlo::test::readFile(typed), QByteArray("still typing\n"), 5000);
        QVERIFY(!visibleWindowNamed(CARD_TITLE).isEmpty());
        QCOMPARE(run(u"xdotool"_s, {u"getwindowfocus"_s}), window);
        copyText("a copy while the card is up");
        QTRY_COMPARE_WITH_TIMEOUT(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(2), 5000);
        // xclip made both copies behind the terminal and the card: neither window names them.
        // Their program stays unknown once the xclip that connected has exited, or is xclip
        // when the program asks before that.
        QCOMPARE(queryText("SELECT group_concat(content_text || ': ' || source_app, '|') FROM clipboard_items "
                           "WHERE source_app NOT IN ('Unknown', 'Xclip')"),
                 QString());

        dismissCard();
        QVERIFY(!QFile::exists(opened));
        terminal.kill();
        terminal.waitForFinished();
        stopProgram();
    }

    // The donation window shares the card's title; it comes up in front, twice the same one.
    void trayDonateBringsTheDonationWindowForward() {
        startProgram();
        for (int time = 1; time <= 2; ++time) {
            trayMenu(u"Donate"_s);
            QTRY_COMPARE_WITH_TIMEOUT(log().count("Donate window opened."), time, 5000);
            QTRY_VERIFY_WITH_TIMEOUT(!visibleWindowNamed(CARD_TITLE).isEmpty(), 5000);
            const QString window = visibleWindowNamed(CARD_TITLE);
            QTRY_COMPARE_WITH_TIMEOUT(xdotool({u"getactivewindow"_s}), window, 5000);
            QVERIFY(pressUntilClosed(window, u"Escape"_s));
            QVERIFY(visibleWindowNamed(CARD_TITLE).isEmpty());
        }
        QVERIFY(!log().contains("Donate window open failed."));
        stopProgram();
    }

    void openSettingsWindowHoldsTheReminderBack() {
        writeConfig(seededAtCopy19());
        startProgram();
        trayMenu(u"Settings"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindowNamed(u"Settings"_s).isEmpty(), 5000);
        copyText("a copy while the settings window is open");
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("Donate reminder threshold reached."), 5000);
        // A card held back leaves no later state to wait for: a while without it.
        QTest::qWait(1000);
        QVERIFY(visibleWindowNamed(CARD_TITLE).isEmpty());
        QCOMPARE(config().value(u"reminder_pending_slot"_s).toString(), u"donate"_s);
        QVERIFY(pressUntilClosed(visibleWindowNamed(u"Settings"_s), u"Escape"_s));
        QVERIFY(visibleWindowNamed(u"Settings"_s).isEmpty());
        copyText("the next copy");
        dismissCard();
        // Announced once for its slot, not again at the copy that showed it.
        QCOMPARE(log().count("Donate reminder threshold reached."), 1);
        stopProgram();
    }

    // 25 copies by another program: the reminder comes at the 20th and is in front for the
    // rest, which still name no window of ours as their source. Called up, the panel puts
    // the card off and takes a click; the card comes again once the panel is gone.
    void panelCalledUpOverTheReminderTakesTheClick() {
        writeConfig({{u"first_run"_s, false}, {u"window_w"_s, 900}, {u"window_h"_s, 660}});
        startProgram();
        for (int copy = 1; copy <= 25; ++copy) {
            copyText("copy number " + QByteArray::number(copy));
            QTRY_COMPARE_WITH_TIMEOUT(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(copy), 5000);
            if (copy == 20)
                QTRY_VERIFY_WITH_TIMEOUT(!visibleWindowNamed(CARD_TITLE).isEmpty(), 8000);
        }
        QVERIFY(!visibleWindowNamed(CARD_TITLE).isEmpty());
        QCOMPARE(queryText("SELECT group_concat(content_text || ': ' || source_app, '|') FROM clipboard_items "
                           "WHERE source_app NOT IN ('Unknown', 'Xclip')"),
                 QString());

        xdotool({u"mousemove"_s, u"200"_s, u"100"_s});
        openPanel();
        QTRY_VERIFY_WITH_TIMEOUT(visibleWindowNamed(CARD_TITLE).isEmpty(), 5000);
        // The click watch starts with the show, which ends with the focus in the panel.
        QTRY_VERIFY_WITH_TIMEOUT(panelFocused(), 5000);
        QVERIFY(clickProbed(u"row historyList 1"_s));
        QTRY_COMPARE_WITH_TIMEOUT(run(u"xclip"_s, {u"-o"_s, u"-selection"_s, u"clipboard"_s}), u"copy number 24"_s, 3000);
        QVERIFY(!log().contains("Donate reminder shown."));
        QCOMPARE(config().value(u"reminder_pending_slot"_s).toString(), u"donate"_s);

        QTRY_VERIFY_WITH_TIMEOUT(!panelVisible(), 3000);
        copyText("after the panel");
        dismissCard();
        stopProgram();
    }

    // Exit and SIGTERM end the card's event loop before shutdown: it stays pending and the
    // next start offers it again.
    void reminderOpenAtQuitIsOfferedAgain_data() {
        QTest::addColumn<bool>("signal");
        QTest::newRow("tray exit") << false;
        QTest::newRow("SIGTERM") << true;
    }
    void reminderOpenAtQuitIsOfferedAgain() {
        QFETCH(bool, signal);
        writeConfig(seededAtCopy19());
        startProgram();
        copyText("the twentieth copy");
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindowNamed(CARD_TITLE).isEmpty(), 8000);
        if (signal) {
            ::kill(pid_t(program_->processId()), SIGTERM);
        } else {
            trayMenu(u"Exit"_s);
        }
        verifyCleanExit();
        QVERIFY(!log().contains("Donate reminder shown."));
        QCOMPARE(config().value(u"reminder_pending_slot"_s).toString(), u"donate"_s);
        startAgain();
        copyText("the first copy after the restart");
        dismissCard();
        stopProgram();
    }

    void resetEverythingStartsAFreshProgram() {
        const QString backups = env_->path(u"backups"_s);
        const QString backup = backups + u"/quarlo_clipboard_backup_20260101_000000.db"_s;
        writeFile(backup, "an older backup");
        const QString cache = environment().value(u"XDG_CACHE_HOME"_s) + u"/quarlo-clipboard"_s;
        const QString runtime = environment().value(u"XDG_RUNTIME_DIR"_s) + u"/quarlo-clipboard-"_s +
                                QString::number(::getuid());
        // The store in a folder of the user's choice, beside a file of the user's own.
        const QString chosen = env_->path(u"chosen"_s);
        const QString own_file = chosen + u"/notes.txt"_s;
        writeFile(own_file, "the user's own file");
        db_path_ = chosen + u"/quarlo_clipboard_data.db"_s;
        QJsonObject seeded = seededAtCopy19();
        seeded.insert(u"db_path"_s, db_path_);
        seeded.insert(u"backup_dir"_s, backups);
        seeded.insert(u"history_max_items"_s, 777);
        seeded.insert(u"store_review_completed"_s, true);
        seeded.insert(u"vault_salt"_s, u"00112233445566778899aabbccddeeff"_s);
        writeConfig(seeded);
        startProgram();
        writeFile(cache + u"/quarlo_clipboard_files_old/big.zip"_s, "restored");
        writeFile(runtime + u"/quarlo_clipboard_ABCDEFGH.png"_s, "png");
        qint64 copied = 0;
        for (const QByteArray& text : {QByteArrayLiteral("first"), QByteArrayLiteral("second")}) {
            copyText(text);
            ++copied;
            QTRY_COMPARE_WITH_TIMEOUT(queryInt("SELECT COUNT(*) FROM clipboard_items"), copied, 5000);
        }
        // A pin, a favorite, tags on both and a Stack session, stored while the program is off
        // so that the next start restores the session.
        stopProgram();
        run(u"sqlite3"_s,
            {dbPath(), u"UPDATE clipboard_items SET is_pinned = 1 WHERE content_text = 'first';"
                       "INSERT INTO favorites (category, added_at, content_type, content_text, created_at) "
                       "VALUES ('Work', '2026-05-01T12:00:00Z', 'text', 'a kept phrase', '2026-05-01T12:00:00Z');"
                       "INSERT INTO tags (name, created_at) VALUES ('work', '2026-05-01T12:00:00Z');"
                       "INSERT INTO clipboard_item_tags (item_id, tag_id, created_at) "
                       "SELECT id, 1, '2026-05-01T12:00:00Z' FROM clipboard_items;"
                       "INSERT INTO favorite_tags (favorite_id, tag_id, created_at) "
                       "SELECT id, 1, '2026-05-01T12:00:00Z' FROM favorites;"
                       "INSERT INTO stack_session_items (position, content_type, content_text, created_at) "
                       "VALUES (0, 'text', 'queued', '2026-05-01T12:00:00Z');"_s});
        startProgram();
        QCOMPARE(queryInt("SELECT COUNT(*) FROM clipboard_item_tags"), qint64(2));
        QCOMPARE(queryInt("SELECT COUNT(*) FROM favorite_tags"), qint64(1));
        QCOMPARE(queryInt("SELECT COUNT(*) FROM stack_session_items"), qint64(1));
        const qint64 first_pid = program_->processId();
        for (const char* suffix : {"", "-wal", "-shm"})
            QVERIFY2(QFileInfo::exists(dbPath() + QLatin1String(suffix)), suffix);

        trayMenu(u"Settings"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindowNamed(u"Settings"_s).isEmpty(), 5000);
        const QString settings = visibleWindowNamed(u"Settings"_s);
        QTRY_COMPARE_WITH_TIMEOUT(xdotool({u"getwindowfocus"_s}), settings, 5000);
        QVERIFY(clickProbed(u"widget settingsSearch"_s));
        QTRY_COMPARE_WITH_TIMEOUT(probedFocus(), u"settingsSearch"_s, 5000);
        xdotool({u"type"_s, u"--delay"_s, u"20"_s, u"reset everything"_s});
        // The search opens the Privacy page scrolled so that the button is in view.
        QTRY_VERIFY_WITH_TIMEOUT(shownInWindow(u"settingsResetEverything"_s, settings), 5000);
        QVERIFY(clickProbed(u"widget settingsResetEverything"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!visibleWindowNamed(u"Reset Everything"_s).isEmpty(), 5000);
        const QString question = visibleWindowNamed(u"Reset Everything"_s);
        QTRY_COMPARE_WITH_TIMEOUT(xdotool({u"getwindowfocus"_s}), question, 5000);
        const qsizetype panel_requests = log().count("Startup window open requested");
        QVERIFY(clickProbed(u"widget resetEverythingConfirm"_s));

        QVERIFY(program_->waitForFinished(20000));
        QCOMPARE(program_->exitCode(), 0);
        // The replacement runs with its tray icon, its own pid and a fresh settings file.
        const std::optional<XWindow> icon = waitForTrayIcon(20000);
        QVERIFY2(icon, log().right(3000).constData());
        const QString pid_text = xdotool({u"getwindowpid"_s, icon->id});
        const qint64 replacement = pid_text.toLongLong();
        QVERIFY(replacement > 0 && replacement != first_pid);
        replacement_ = replacement;
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("running"), 20000);
        const QJsonObject fresh = config();
        QCOMPARE(fresh.value(u"first_run"_s).toBool(), true);
        QCOMPARE(fresh.value(u"store_review_completed"_s).toBool(), true);
        QCOMPARE(fresh.value(u"reminder_cycle_copy_count"_s).toInt(), 0);
        QVERIFY(!fresh.contains(u"backup_dir"_s));
        QVERIFY(!fresh.contains(u"history_max_items"_s));
        QVERIFY(!fresh.contains(u"vault_salt"_s));
        QVERIFY(!fresh.contains(u"db_path"_s));
        // Of the chosen folder only the store and its two companions went.
        for (const char* suffix : {"", "-wal", "-shm"})
            QVERIFY2(!QFileInfo::exists(dbPath() + QLatin1String(suffix)), suffix);
        QCOMPARE(QDir(chosen).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"notes.txt"_s});
        QCOMPARE(quarlo::test::readFile(own_file), QByteArray("the user's own file"));
        // The replacement keeps its history in the default place again.
        db_path_.clear();
        QCOMPARE(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(0));
        for (const char* table : {"favorites", "tags", "clipboard_item_tags", "favorite_tags", "stack_session_items"})
            QVERIFY2(queryInt(QByteArray(QByteArray("SELECT COUNT(*) FROM ") + table).constData()) == 0, table);
        QVERIFY(QFileInfo::exists(backup));
        QVERIFY(!QFileInfo::exists(cache + u"/quarlo_clipboard_files_old"_s));
        QVERIFY(!QFileInfo::exists(runtime + u"/quarlo_clipboard_ABCDEFGH.png"_s));
        // The replacement has the hotkey: its first run opens the panel by itself, a while after
        // it asks to, and the hotkey then hides it.
        QTRY_VERIFY_WITH_TIMEOUT(log().count("Startup window open requested") > panel_requests, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(panelVisible(), 10000);
        xdotool({u"key"_s, u"alt+v"_s});
        QTRY_VERIFY_WITH_TIMEOUT(!panelVisible(), 5000);
        // A second start still finds the replacement as the one running copy.
        launchProgram();
        QVERIFY(program_->waitForFinished(10000));
        QCOMPARE(program_->exitCode(), 0);
        ::kill(pid_t(replacement), SIGTERM);
        replacement_ = 0;
        QTRY_VERIFY_WITH_TIMEOUT(!trayIcon().has_value(), 20000);
    }
};

}  // namespace test_reminders_and_reset

QUARLO_TEST_MAIN(test_reminders_and_reset::TestRemindersAndReset)
#include "test_reminders_and_reset.moc"
