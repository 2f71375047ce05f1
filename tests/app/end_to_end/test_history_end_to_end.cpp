// The panel's history in the real program under the X session, over a long history written
// into its database before it starts: End pressed until the list has no more to load, every
// row read by the pages exactly once, and the view at the oldest row. Each page lays the
// whole list out again in batches; with 100 000 rows that takes a third of a second, so every
// press comes while it runs. The suite's own run keeps the history short (and its layouts end
// before the next press); QUARLO_E2E_HISTORY_ROWS=100000 runs the long one by hand (2-3 min).

#include "app/support/program_test_case.h"
#include "core/store/database.h"
#include "support/screen_shot.h"
#include "utils/clock.h"
#include "utils/config_manager.h"
#include "utils/settings_keys.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QRegularExpression>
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

// A next page as the panel logs it.
struct AppendedPage {
    qint64 rows = 0;
    qint64 first_id = 0;
    qint64 last_id = 0;
    qint64 loaded = 0;
    bool more = false;
};

}  // namespace

class TestHistoryEndToEnd : public quarlo::test::ProgramTestCase {
    Q_OBJECT

public:
    TestHistoryEndToEnd() : ProgramTestCase(QStringLiteral(QUARLO_EXECUTABLE)) {}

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

    QList<AppendedPage> appendedPages() const {
        static const QRegularExpression line(
            uR"(History page appended: rows=(\d+) first_id=(-?\d+) last_id=(-?\d+) loaded=(\d+) more=([01]))"_s);
        QList<AppendedPage> pages;
        for (auto it = line.globalMatch(QString::fromUtf8(log())); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            pages.append({m.captured(1).toLongLong(), m.captured(2).toLongLong(), m.captured(3).toLongLong(),
                          m.captured(4).toLongLong(), m.captured(5) == u"1"_s});
        }
        return pages;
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

private Q_SLOTS:
    void init() {
        env_ = std::make_unique<quarlo::test::TestEnvironment>();
        extra_environment_.insert(u"QT_LOGGING_RULES"_s, u"main_window.debug=true"_s);
    }
    void cleanup() { endAll(); }

    void endReachesTheOldestRowLoadingEveryRowOnce() {
        const int rows = qEnvironmentVariableIsSet("QUARLO_E2E_HISTORY_ROWS")
                             ? qEnvironmentVariableIntValue("QUARLO_E2E_HISTORY_ROWS")
                             : DEFAULT_ROWS;
        QVERIFY(rows > FIRST_PAGE);
        writeConfig({{quarlo::keys::HISTORY_MAX_ITEMS, 100000}, {quarlo::keys::AUTO_DELETE, false}});
        seedHistory(rows);
        startProgram();
        if (QTest::currentTestFailed())
            return;
        openPanel();
        QTRY_VERIFY_WITH_TIMEOUT(panelFocused(), 5000);
        // The list closes the panel's focus chain: Shift+Tab from its first widget reaches it.
        xdotool({u"key"_s, u"shift+Tab"_s});

        // With a long history each press comes while the list is laid out again after the page
        // before, and must still reach the new last row, which reads the next page.
        QElapsedTimer clock;
        clock.start();
        while (appendedPages().isEmpty() || appendedPages().last().more) {
            const qsizetype pages = appendedPages().size();
            xdotool({u"key"_s, u"End"_s});
            QVERIFY2(QTest::qWaitFor([&] { return appendedPages().size() > pages; }, 10000),
                     qPrintable(u"End read no page after %1 pages"_s.arg(pages)));
        }
        qInfo("%d rows: %lld pages appended in %lld ms", rows, qint64(appendedPages().size()), clock.elapsed());
        xdotool({u"key"_s, u"End"_s});
        QTest::qWait(1500);
        saveScreen(u"history_end_of_%1_rows"_s.arg(rows));

        // Each page starts right after the one before: every row once, in order, to the oldest.
        const QList<AppendedPage> pages = appendedPages();
        qint64 next_id = rows - FIRST_PAGE;
        qint64 loaded = FIRST_PAGE;
        for (const AppendedPage& page : pages) {
            QCOMPARE(page.first_id, next_id);
            QCOMPARE(page.last_id, page.first_id - page.rows + 1);
            loaded += page.rows;
            QCOMPARE(page.loaded, loaded);
            next_id = page.last_id - 1;
        }
        QCOMPARE(loaded, qint64(rows));
        QCOMPARE(next_id, qint64(0));

        // Return copies the current row: End made the oldest one current.
        xdotool({u"key"_s, u"Return"_s});
        QTRY_COMPARE_WITH_TIMEOUT(run(u"xclip"_s, {u"-selection"_s, u"clipboard"_s, u"-o"_s}), history_text(1), 5000);
        QTest::qWait(500);
        QCOMPARE(queryInt("SELECT COUNT(*) FROM clipboard_items"), qint64(rows));
        stopProgram();
    }
};

}  // namespace test_history_end_to_end

QUARLO_TEST_MAIN(test_history_end_to_end::TestHistoryEndToEnd)
#include "test_history_end_to_end.moc"
