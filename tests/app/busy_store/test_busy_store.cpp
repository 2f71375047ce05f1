// The real program over a history of 100 000 rows while its store is busy: the tray's Clear
// History deletes them all, and meanwhile the hotkey shows the panel, Escape hides it and the
// interface thread never waits; copies arrive every 100 ms while the panel is shown after
// the user read deep into the list, and its first row keeps up with the store while the list
// is scrolled and never shows an empty view. Its probe build logs the interface thread's
// gaps and what the history list shows.

#include "app/support/panel_watch.h"
#include "app/support/program_test_case.h"
#include "core/store/database.h"
#include "core/store/sqlite_connection.h"
#include "utils/clock.h"
#include "utils/config_manager.h"
#include "utils/settings_keys.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <atomic>
#include <chrono>
#include <thread>
#include "support/test_suite.h"

namespace test_busy_store {

using namespace Qt::Literals::StringLiterals;
using quarlo::test::readFile;

namespace {

constexpr int ROWS = 100000;

qint64 monotonic_ms() {
    QElapsedTimer clock;
    clock.start();
    return clock.msecsSinceReference();
}

// Lines of numbers, as the probe writes them.
QList<QList<qint64>> numbers(const QString& path) {
    QList<QList<qint64>> out;
    for (const QByteArray& line : readFile(path).split('\n')) {
        QList<qint64> values;
        for (const QByteArray& part : line.split(' ')) {
            if (!part.isEmpty())
                values.append(part.toLongLong());
        }
        if (!values.isEmpty())
            out.append(values);
    }
    return out;
}

}  // namespace

class TestBusyStore : public quarlo::test::ProgramTestCase {
    Q_OBJECT

public:
    TestBusyStore() : ProgramTestCase(QStringLiteral(QUARLO_PROBED_PROGRAM)) {}

private:
    // Rows 1 ... ROWS, a second apart, written before the program starts.
    void seedHistory() const {
        quarlo::ConfigManager settings(env_->path(u"seed/config.json"_s), env_->path(u"seed/install_defaults.json"_s));
        quarlo::Database db(dbPath(), settings, quarlo::system_clock());
        db.init_db();
        db.transaction([&](quarlo::SqliteConnection& c) {
            quarlo::SqliteStatement s = c.prepare(
                "INSERT INTO clipboard_items (id, content_type, content_text, source_app, created_at, updated_at, "
                "is_pinned, size_bytes) VALUES (?1, 'text', ?2, 'Editor', ?3, ?3, 0, ?4)");
            const QDateTime start = QDateTime::currentDateTimeUtc().addSecs(-ROWS - 60);
            for (qint64 id = 1; id <= ROWS; ++id) {
                const QString text = u"history row %1 with a few words in it"_s.arg(id);
                s.bind_all(id, text, start.addSecs(id).toString(u"yyyy-MM-ddTHH:mm:ssZ"_s), qint64(text.size()));
                s.run();
                s.reset();
            }
        });
        db.close();
    }

    void startOverTheLongHistory() {
        writeConfig({{u"first_run"_s, false},
                     {quarlo::keys::HISTORY_MAX_ITEMS, ROWS + 1000},
                     {quarlo::keys::AUTO_DELETE, false}});
        seedHistory();
        // Opening 100 000 rows checks the full-text index first: on a busy machine that alone
        // takes longer than the usual wait for a start.
        launchProgram({u"--startup"_s});
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("running"), 90000);
    }

private Q_SLOTS:
    void init() { env_ = std::make_unique<quarlo::test::TestEnvironment>(); }
    void cleanup() { endAll(); }

    // While the clear runs for seconds, the hotkey shows the panel at once and Escape hides
    // it again, more than once, and the interface thread takes no long break. The same 5 ms
    // beat in a process of its own tells the machine's stalls from the program's.
    void clearingTheHistoryHoldsNothingUp() {
        const QString stall_log = env_->path(u"stalls.txt"_s);
        extra_environment_.insert(u"QUARLO_STALL_LOG"_s, stall_log);
        const QString control_log = env_->path(u"control.txt"_s);
        QProcess control;
        control.start(QStringLiteral(QUARLO_PROBED_PROGRAM), {u"--stall-control"_s, control_log});
        QVERIFY(control.waitForStarted());
        const auto end_control = qScopeGuard([&control] {
            control.kill();
            control.waitForFinished();
        });
        startOverTheLongHistory();
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(popupCount(), 0, 10000);
        // The first show builds the panel's window: done once before anything is measured.
        openPanel();
        const quint64 panel_window = panelWindow().toULongLong();
        QVERIFY(panel_window != 0);
        PanelWatch panel(panel_window);
        QVERIFY(panel.isOpen());
        QVERIFY(panel.hideOnHotkey());

        // From the bottom: Exit, Donate, Follow on X, Help, Clear history.
        QVERIFY(chooseTrayEntry(u"Clear History"_s));
        const auto question = [this] {
            return xdotool({u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Clear History$"_s});
        };
        QTRY_VERIFY_WITH_TIMEOUT(!question().isEmpty(), 10000);
        QTest::qWait(300);
        const qint64 measured_from = monotonic_ms();
        // The focus starts on No.
        xdotool({u"key"_s, u"--window"_s, question(), u"Tab"_s, u"space"_s});
        // Deleting 100 000 rows takes seconds: a second in, the delete is running.
        QTest::qWait(1000);

        QList<QPair<qint64, qint64>> showing;  // the panel's own shows and hides
        qint64 slowest_show = 0;
        qint64 slowest_hide = 0;
        while (!log().contains("History cleared - ") && showing.size() < 3) {
            const qint64 from = monotonic_ms();
            const qint64 to_panel = panel.msUntilMappedOnHotkey();
            QVERIFY2(to_panel >= 0, "the panel did not show");
            QTest::qWait(150);
            const qint64 to_hidden = panel.msUntilUnmappedOnEscape();
            QVERIFY2(to_hidden >= 0, "Escape did not hide the panel");
            showing.append({from, monotonic_ms()});
            slowest_show = std::max(slowest_show, to_panel);
            slowest_hide = std::max(slowest_hide, to_hidden);
            QTest::qWait(400);
        }
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("History cleared - "), 120000);
        const qint64 measured_until = monotonic_ms();
        QVERIFY(log().contains("History cleared - 100000 item(s)."));
        QCOMPARE(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(0));

        const QList<QList<qint64>> gaps = numbers(stall_log);
        const QList<QList<qint64>> machine = numbers(control_log);
        const auto machine_stalled = [&machine](qint64 start, qint64 end) {
            return std::any_of(machine.begin(), machine.end(), [&](const QList<qint64>& g) {
                return g.size() == 2 && g[0] - g[1] < end && g[0] > start;
            });
        };
        qint64 worst = 0;
        qint64 worst_showing = 0;
        qint64 excused = 0;
        for (const QList<qint64>& g : gaps) {
            if (g.size() != 2)
                continue;
            const qint64 end = g[0];
            const qint64 start = end - g[1];
            if (start < measured_from || end > measured_until)
                continue;
            const bool during_show = std::any_of(showing.begin(), showing.end(), [&](const QPair<qint64, qint64>& s) {
                return end > s.first && start < s.second;
            });
            if (g[1] > 50 && machine_stalled(start, end))
                excused = std::max(excused, g[1]);
            else if (during_show)
                worst_showing = std::max(worst_showing, g[1]);
            else
                worst = std::max(worst, g[1]);
        }
        qInfo("clear of %d rows: %lld shows while it ran, slowest %lld ms to the panel and %lld ms to hidden; "
              "longest gap of the interface thread %lld ms, %lld ms while showing or hiding (%lld ms while the "
              "whole machine stalled); the clear took %lld ms",
              ROWS, static_cast<long long>(showing.size()), static_cast<long long>(slowest_show),
              static_cast<long long>(slowest_hide), static_cast<long long>(worst),
              static_cast<long long>(worst_showing), static_cast<long long>(excused),
              static_cast<long long>(measured_until - measured_from));
        QVERIFY2(!showing.isEmpty(), "the clear ended before the panel was shown");
        // Bounds well above what a loaded machine adds, and far below the seconds of a wait on the
        // whole delete.
        QVERIFY2(slowest_show < 500, qPrintable(u"the panel showed %1 ms after the hotkey"_s.arg(slowest_show)));
        QVERIFY2(slowest_hide < 300, qPrintable(u"the panel hid %1 ms after Escape"_s.arg(slowest_hide)));
        QVERIFY2(worst < 250, qPrintable(u"the interface thread stalled %1 ms"_s.arg(worst)));
        QVERIFY2(worst_showing < 500, qPrintable(u"the interface thread stalled %1 ms while showing"_s.arg(worst_showing)));
        stopProgram();
    }

    // Clear History killed half way with SIGKILL: the next start finishes it, and only the
    // pinned rows and the copy made after the clear began are left. QUARLO_SHOT_DIR keeps a
    // screenshot of the panel while the clear runs.
    void aClearKilledHalfWayIsFinishedByTheNextStart() {
        writeConfig({{u"first_run"_s, false},
                     {quarlo::keys::HISTORY_MAX_ITEMS, ROWS + 1000},
                     {quarlo::keys::AUTO_DELETE, false}});
        seedHistory();
        run(u"sqlite3"_s, {dbPath(), u"UPDATE clipboard_items SET is_pinned = 1 WHERE id IN (7, 50000)"_s});
        launchProgram({u"--startup"_s});
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("running"), 90000);
        QTRY_COMPARE_WITH_TIMEOUT(popupCount(), 0, 10000);
        openPanel();
        xdotool({u"key"_s, u"Escape"_s});
        QTRY_VERIFY_WITH_TIMEOUT(!panelVisible(), 5000);

        // From the bottom: Exit, Donate, Follow on X, Help, Clear history.
        QVERIFY(chooseTrayEntry(u"Clear History"_s));
        const auto question = [this] {
            return xdotool({u"search"_s, u"--onlyvisible"_s, u"--name"_s, u"^Clear History$"_s});
        };
        QTRY_VERIFY_WITH_TIMEOUT(!question().isEmpty(), 10000);
        QTest::qWait(300);
        // The focus starts on No.
        xdotool({u"key"_s, u"--window"_s, question(), u"Tab"_s, u"space"_s});
        QTRY_VERIFY_WITH_TIMEOUT(queryInt("SELECT COUNT(*) FROM clipboard_items") < ROWS, 30000);
        copyText("copied while clearing");
        QTRY_COMPARE_WITH_TIMEOUT(queryInt("SELECT COUNT(*) FROM clipboard_items WHERE content_text = 'copied while clearing'"),
                                  qint64(1), 10000);
        const qint64 added = queryInt("SELECT id FROM clipboard_items WHERE content_text = 'copied while clearing'");
        if (const QString folder = qEnvironmentVariable("QUARLO_SHOT_DIR"); !folder.isEmpty()) {
            openPanel();
            QTest::qWait(500);
            run(u"import"_s, {u"-window"_s, u"root"_s, folder + u"/panel-clearing.png"_s});
            xdotool({u"key"_s, u"Escape"_s});
        }
        QVERIFY2(!log().contains("History cleared - "), "the clear ended before the kill");
        ::kill(pid_t(program_->processId()), SIGKILL);
        QVERIFY(program_->waitForFinished(10000));
        const qint64 left = queryInt("SELECT COUNT(*) FROM clipboard_items");
        QVERIFY2(left > 3 && left < ROWS, qPrintable(QString::number(left)));

        launchProgram({u"--startup"_s});
        QTRY_VERIFY_WITH_TIMEOUT(log().contains("Interrupted clear finished - "), 120000);
        QCOMPARE(queryText("SELECT group_concat(id) FROM (SELECT id FROM clipboard_items ORDER BY id)"),
                 u"7,50000,%1"_s.arg(added));
        QCOMPARE(queryInt("SELECT COUNT(*) FROM app_metadata WHERE key = 'history_clear'"), qint64(0));
        stopProgram();
    }

    // A copy every 100 ms for 30 s, the panel shown after Page Down was pressed page after
    // page and then Home: every stored copy reaches the list's first row within a second, and
    // the list, scrolled down and up again meanwhile, never shows an empty view.
    void copiesWhileTheLongHistoryIsShownKeepUp() {
        const QString list_log = env_->path(u"list.txt"_s);
        extra_environment_.insert(u"QUARLO_LIST_LOG"_s, list_log);
        startOverTheLongHistory();
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(popupCount(), 0, 10000);
        openPanel();
        QTRY_VERIFY_WITH_TIMEOUT(panelFocused(), 5000);
        // Page after page read by paging down, some 3 000 rows, then back to the top.
        xdotool({u"key"_s, u"--delay"_s, u"20"_s, u"--repeat"_s, u"300"_s, u"Page_Down"_s});
        QTest::qWait(1000);
        xdotool({u"key"_s, u"Home"_s});
        QTest::qWait(1000);

        // When each copy was stored, as the store itself says.
        QList<QPair<qint64, qint64>> stored;  // (ms, newest id)
        std::atomic<bool> watching{true};
        std::thread watcher([&] {
            quarlo::SqliteConnection db(dbPath(), quarlo::SqliteConnection::Mode::ReadOnly, 2000);
            qint64 newest = 0;
            while (watching) {
                const qint64 id = db.scalar("SELECT MAX(id) FROM clipboard_items").toLongLong();
                if (id > newest) {
                    newest = id;
                    stored.append({monotonic_ms(), id});
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        const auto end_watcher = qScopeGuard([&] {
            watching = false;
            if (watcher.joinable())
                watcher.join();
        });
        const QRect panel = [this] {
            for (const XWindow& window : ourVisibleWindows()) {
                if (window.id == panelWindow())
                    return window.geometry;
            }
            return QRect();
        }();
        QVERIFY(panel.isValid());
        const qint64 copies_from = monotonic_ms();
        QElapsedTimer cadence;
        cadence.start();
        for (int i = 0; i < 300; ++i) {
            copyText(u"busy copy %1"_s.arg(i).toUtf8());
            // Every three seconds the list is scrolled down a little and back to its top.
            if (i % 30 == 15 || i % 30 == 25) {
                const QString wheel = i % 30 == 15 ? u"5"_s : u"4"_s;
                xdotool({u"mousemove"_s, QString::number(panel.center().x()), QString::number(panel.center().y() + 80),
                         u"click"_s, u"--repeat"_s, u"6"_s, u"--delay"_s, u"30"_s, wheel});
            }
            const qint64 due = (i + 1) * 100;
            if (cadence.elapsed() < due)
                QTest::qWait(int(due - cadence.elapsed()));
        }
        QTest::qWait(1500);
        watching = false;
        watcher.join();
        const qint64 copies_until = monotonic_ms();

        const QList<QList<qint64>> shown = numbers(list_log);
        qint64 blank_views = 0;
        for (const QList<qint64>& entry : shown) {
            if (entry.size() == 3 && entry[0] >= copies_from && entry[0] <= copies_until && entry[2] == 1)
                ++blank_views;
        }
        qint64 worst_lag = 0;
        qint64 worst_id = 0;
        int reached = 0;
        for (const auto& [at, id] : std::as_const(stored)) {
            if (at < copies_from)
                continue;
            qint64 lag = copies_until - at;
            for (const QList<qint64>& entry : shown) {
                if (entry.size() == 3 && entry[1] >= id) {
                    lag = std::max<qint64>(0, entry[0] - at);
                    break;
                }
            }
            if (lag > worst_lag) {
                worst_lag = lag;
                worst_id = id;
            }
            ++reached;
        }
        const qint64 captured = queryInt("SELECT COUNT(*) FROM clipboard_items WHERE content_text LIKE 'busy copy %'");
        qInfo("%lld copies stored, %d seen by the store's watcher; slowest to the first row: %lld ms (row %lld); "
              "empty views while scrolled: %lld",
              static_cast<long long>(captured), reached, static_cast<long long>(worst_lag),
              static_cast<long long>(worst_id), static_cast<long long>(blank_views));
        QVERIFY(reached > 100);
        // The second of the promise, with room for a loaded machine: a list that falls behind
        // falls behind by many seconds.
        QVERIFY2(worst_lag < 1500, qPrintable(u"row %1 reached the top %2 ms after it was stored"_s.arg(worst_id).arg(worst_lag)));
        QCOMPARE(blank_views, qint64(0));
        stopProgram();
    }
};

}  // namespace test_busy_store

QUARLO_TEST_MAIN(test_busy_store::TestBusyStore)
#include "test_busy_store.moc"
