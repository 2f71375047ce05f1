// The panel's history in the real program under the X session: the hotkey, a few letters and
// Enter copy what was looked for, also right after a start with a terminal in front, and
// every showing opens on the newest copy; over a long
// history written into its database before it starts, End reaches the oldest row at once.
// QUARLO_E2E_HISTORY_ROWS=100000 runs End over a long history by hand.

#include "app/support/program_test_case.h"
#include "core/store/database.h"
#include "support/screen_shot.h"
#include "utils/clock.h"
#include "utils/config_manager.h"
#include "utils/settings_keys.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtTest>
#include "support/test_suite.h"

namespace test_history_end_to_end {

using namespace Qt::Literals::StringLiterals;

namespace {

// Above the length the list lays out in batches, and several pages long.
constexpr int DEFAULT_ROWS = 3000;
constexpr int FIRST_PAGE = 200;

QString history_text(qint64 id) {
    return u"history row %1"_s.arg(id);
}

}  // namespace

class TestHistoryEndToEnd : public quarlo::test::ProgramTestCase {
    Q_OBJECT

public:
    TestHistoryEndToEnd() : ProgramTestCase(QStringLiteral(QUARLO_PROBED_PROGRAM)) {}

private:
    // Texts with ids 1 ... `rows`, each copied a second after the one before.
    void seedHistory(int rows) const {
        quarlo::ConfigManager settings(env_->path(u"seed/config.json"_s), env_->path(u"seed/install_defaults.json"_s));
        quarlo::Database db(dbPath(), settings, quarlo::system_clock());
        db.init_db();
        db.transaction([&](quarlo::SqliteConnection& c) {
            quarlo::SqliteStatement s = c.prepare(
                "INSERT INTO clipboard_items (id, content_type, content_text, source_app, created_at, updated_at, "
                "is_pinned, size_bytes) VALUES (?1, 'text', ?2, 'Editor', ?3, ?3, 0, ?4)");
            const QDateTime start(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
            for (qint64 id = 1; id <= rows; ++id) {
                const QString text = history_text(id);
                s.bind_all(id, text, start.addSecs(id).toString(u"yyyy-MM-ddTHH:mm:ssZ"_s), qint64(text.size()));
                s.run();
                s.reset();
            }
        });
        db.close();
    }

    QRect panelGeometry() const {
        const QString panel = panelWindow();
        for (const XWindow& window : ourVisibleWindows()) {
            if (window.id == panel)
                return window.geometry;
        }
        return {};
    }

    void saveScreen(const QString& name) const { quarlo::test::save_screen_area(panelGeometry(), name); }

    void copyAndWait(const QByteArray& text) {
        const qint64 before = queryInt("SELECT COUNT(*) FROM clipboard_items");
        copyText(text);
        QTRY_COMPARE_WITH_TIMEOUT(queryInt("SELECT COUNT(*) FROM clipboard_items"), before + 1, 5000);
    }

    // Keys typed before the window manager handed the panel the focus would go elsewhere.
    // The search field holds the focus after every showing, also one that follows the
    // close of a copy within a moment.
    void openFocusedPanel() {
        openPanel();
        QTRY_VERIFY_WITH_TIMEOUT(panelFocused(), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(probedFocus(), u"historySearch"_s, 5000);
    }

private Q_SLOTS:
    void init() {
        env_ = std::make_unique<quarlo::test::TestEnvironment>();
        extra_environment_.insert(u"QT_LOGGING_RULES"_s, u"main_window.debug=true"_s);
    }
    void cleanup() { endAll(); }

    // Five copies: the hotkey, a word of the third and Enter copy the third; the hotkey, Down
    // and Enter the second newest. 40 more, the 30th row copied by keys and a new copy: the
    // next hotkey and Enter copy the new one.
    void hotkeyLettersAndEnterCopy() {
        // No support reminder takes the focus at the 20th copy: one was shown a moment ago.
        const QString now = QDateTime::currentDateTimeUtc().toString(u"yyyy-MM-ddTHH:mm:ssZ"_s);
        writeConfig({{quarlo::keys::FIRST_RUN, false},
                     {quarlo::keys::REMINDER_CYCLE_STARTED_AT, now},
                     {quarlo::keys::REMINDER_LAST_PROMPT_AT, now}});
        startProgram();
        if (QTest::currentTestFailed())
            return;
        const QList<QByteArray> five{"apple pie", "banana split", "cherry tart", "date loaf", "elder cordial"};
        for (const QByteArray& text : five)
            copyAndWait(text);
        const auto clipboard = [this] { return run(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-o"_s}); };

        openFocusedPanel();
        xdotool({u"type"_s, u"--delay"_s, u"30"_s, u"cherry"_s});
        xdotool({u"key"_s, u"Return"_s});
        QTRY_COMPARE_WITH_TIMEOUT(clipboard(), u"cherry tart"_s, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!panelVisible(), 5000);

        // Down and Return reach the panel's key handling with the window's focus alone.
        openPanel();
        QTRY_VERIFY_WITH_TIMEOUT(panelFocused(), 5000);
        xdotool({u"key"_s, u"Down"_s, u"Return"_s});
        QTRY_COMPARE_WITH_TIMEOUT(clipboard(), u"date loaf"_s, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!panelVisible(), 5000);

        for (int i = 1; i <= 40; ++i)
            copyAndWait("copy " + QByteArray::number(i));
        openFocusedPanel();
        QStringList keys{u"key"_s, u"--delay"_s, u"25"_s};
        for (int i = 1; i < 30; ++i)
            keys.append(u"Down"_s);
        keys.append(u"Return"_s);
        xdotool(keys);
        // Newest first: copy 40 is row 1, copy 11 row 30.
        QTRY_COMPARE_WITH_TIMEOUT(clipboard(), u"copy 11"_s, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!panelVisible(), 5000);

        copyAndWait("the newest copy");
        openFocusedPanel();
        xdotool({u"key"_s, u"Return"_s});
        QTRY_COMPARE_WITH_TIMEOUT(clipboard(), u"the newest copy"_s, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!panelVisible(), 5000);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(46));
        stopProgram();
    }

    // An xterm in front; a second after the tray icon shows, the hotkey and a word typed at
    // 30 ms a key: the word went to the panel's search (Enter copies the one row it finds),
    // nothing to the terminal. QUARLO_E2E_HISTORY_ROWS sets the history's length.
    void theFirstHotkeyAfterAStartTakesTheTyping() {
        QVERIFY2(!QStandardPaths::findExecutable(u"xterm"_s).isEmpty(), "scripts/setup installs xterm");
        const QString now = QDateTime::currentDateTimeUtc().toString(u"yyyy-MM-ddTHH:mm:ssZ"_s);
        writeConfig({{quarlo::keys::FIRST_RUN, false},
                     {quarlo::keys::REMINDER_CYCLE_STARTED_AT, now},
                     {quarlo::keys::REMINDER_LAST_PROMPT_AT, now},
                     {quarlo::keys::HISTORY_MAX_ITEMS, 100000},
                     {quarlo::keys::AUTO_DELETE, false}});
        const int rows = qEnvironmentVariableIntValue("QUARLO_E2E_HISTORY_ROWS");
        seedHistory(rows > 0 ? rows : 1000);
        // The row to find, copied in a run before.
        startProgram();
        copyAndWait("the monthly report");
        stopProgram();
        QCOMPARE(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(rows > 0 ? rows : 1000) + 1);
        const QString typed = env_->path(u"typed.txt"_s);
        QProcess terminal;
        terminal.start(u"xterm"_s, {u"-e"_s, u"sh"_s, u"-c"_s, u"stty -icanon -echo; exec cat > '%1'"_s.arg(typed)});
        QVERIFY(terminal.waitForStarted());
        const auto stop_terminal = qScopeGuard([&terminal] {
            terminal.kill();
            terminal.waitForFinished();
        });
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(typed), 20000);
        QString window;
        QTRY_VERIFY_WITH_TIMEOUT(
            !(window = run(u"xdotool"_s, {u"search"_s, u"--onlyvisible"_s, u"--class"_s, u"^XTerm$"_s})
                           .section(u'\n', 0, 0))
                 .isEmpty(),
            10000);
        xdotool({u"windowactivate"_s, u"--sync"_s, window});
        QTRY_COMPARE_WITH_TIMEOUT(run(u"xdotool"_s, {u"getactivewindow"_s}).trimmed(), window.trimmed(), 5000);

        startProgram();
        QVERIFY(waitForTrayIcon());
        // The case itself: a hand that presses the hotkey a second after the icon shows.
        QTest::qWait(1000);
        xdotool({u"key"_s, u"alt+v"_s});
        xdotool({u"type"_s, u"--delay"_s, u"30"_s, u"report"_s});
        QTRY_VERIFY_WITH_TIMEOUT(panelFocused(), 5000);
        // The search runs once the typing pauses: then the list holds the one row it finds.
        QTRY_VERIFY_WITH_TIMEOUT(probe(u"row historyList 0"_s) && !probe(u"row historyList 1"_s), 10000);
        saveScreen(u"first_hotkey_typing"_s);
        xdotool({u"key"_s, u"Return"_s});
        QTRY_COMPARE_WITH_TIMEOUT(run(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-o"_s}), u"the monthly report"_s,
                                  5000);
        stopProgram();
        // Keys reach the terminal in the order typed: a mark typed now is all it has been given.
        xdotool({u"windowactivate"_s, u"--sync"_s, window});
        QTRY_COMPARE_WITH_TIMEOUT(run(u"xdotool"_s, {u"getactivewindow"_s}).trimmed(), window.trimmed(), 5000);
        xdotool({u"type"_s, u"#"_s});
        QTRY_COMPARE_WITH_TIMEOUT(quarlo::test::readFile(typed), QByteArray("#"), 5000);
    }

    // Over a long history whose full-text index holds a stray entry: the tray icon comes
    // before the index is checked and the panel is built, a copy made right after it is
    // stored, the check repairs the index once the program runs, and the first hotkey shows
    // the copy in its place.
    void aCopyRightAfterTheTrayIconIsStoredAndShown() {
        const QString now = QDateTime::currentDateTimeUtc().toString(u"yyyy-MM-ddTHH:mm:ssZ"_s);
        writeConfig({{quarlo::keys::HISTORY_MAX_ITEMS, 100000}, {quarlo::keys::AUTO_DELETE, false},
                     {quarlo::keys::FIRST_RUN, false}, {quarlo::keys::REMINDER_CYCLE_STARTED_AT, now},
                     {quarlo::keys::REMINDER_LAST_PROMPT_AT, now}});
        constexpr int rows = 20000;
        seedHistory(rows);
        {
            quarlo::SqliteConnection c(dbPath(), quarlo::SqliteConnection::Mode::ReadWriteCreate, 1000);
            c.exec("INSERT INTO clips_fts (rowid, content_text) VALUES (999999, 'stray')");
        }
        launchProgram();
        QVERIFY(waitForTrayIcon(20000));
        copyText("copied right after the tray icon");
        QTRY_COMPARE_WITH_TIMEOUT(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(rows + 1), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("FTS integrity check failed; rebuilding: "), 20000);
        QVERIFY(log().indexOf(" running. Press ") < log().indexOf("FTS integrity check failed"));
        QCOMPARE(queryInt("SELECT COUNT(*) FROM clips_fts WHERE clips_fts MATCH 'stray'"), qint64(0));
        QVERIFY(!log().contains("Panel contents built."));

        copyText("one more copy");
        QTRY_COMPARE_WITH_TIMEOUT(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(rows + 2), 20000);
        openFocusedPanel();
        QVERIFY(log().contains("Panel contents built."));
        xdotool({u"key"_s, u"Down"_s, u"Return"_s});
        QTRY_COMPARE_WITH_TIMEOUT(run(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-o"_s}),
                                  u"copied right after the tray icon"_s, 5000);
        stopProgram();
    }

    void endReachesTheOldestRowAtOnce() {
        const int rows = qEnvironmentVariableIsSet("QUARLO_E2E_HISTORY_ROWS")
                             ? qEnvironmentVariableIntValue("QUARLO_E2E_HISTORY_ROWS")
                             : DEFAULT_ROWS;
        QVERIFY(rows > 2 * FIRST_PAGE);
        writeConfig({{quarlo::keys::HISTORY_MAX_ITEMS, 100000}, {quarlo::keys::AUTO_DELETE, false}});
        seedHistory(rows);
        startProgram();
        if (QTest::currentTestFailed())
            return;
        openFocusedPanel();

        // The search field has the focus and is empty: End moves the list, to its oldest row.
        xdotool({u"key"_s, u"End"_s});
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("History last rows: "), 10000);
        // The list shows the end of the page it loaded.
        QTRY_VERIFY_WITH_TIMEOUT(probe(u"row historyList %1"_s.arg(FIRST_PAGE - 1)), 5000);
        saveScreen(u"history_end_of_%1_rows"_s.arg(rows));
        static const QRegularExpression line(
            uR"(History last rows: rows=(\d+) first_id=(-?\d+) last_id=(-?\d+) more_above=([01]))"_s);
        const QRegularExpressionMatch m = line.match(QString::fromUtf8(log()));
        QVERIFY(m.hasMatch());
        QCOMPARE(m.captured(1).toInt(), FIRST_PAGE);
        QCOMPARE(m.captured(2).toLongLong(), qint64(FIRST_PAGE));
        QCOMPARE(m.captured(3).toLongLong(), qint64(1));
        QCOMPARE(m.captured(4), u"1"_s);
        QVERIFY(!log().contains("History page appended"));

        // Return copies the current row: End made the oldest one current.
        xdotool({u"key"_s, u"Return"_s});
        QTRY_COMPARE_WITH_TIMEOUT(run(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-o"_s}), history_text(1), 5000);
        // The copy back is ours: a copy made after it is the only new row.
        copyText("after the copy back");
        QTRY_COMPARE_WITH_TIMEOUT(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(rows) + 1, 5000);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM clipboard_items WHERE content_text = 'history row 1'"), qint64(1));
        stopProgram();
    }
};

}  // namespace test_history_end_to_end

QUARLO_TEST_MAIN(test_history_end_to_end::TestHistoryEndToEnd)
#include "test_history_end_to_end.moc"
