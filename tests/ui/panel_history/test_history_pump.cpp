// The history's data path against a real store: the first page at every show, stale and
// deferred query results, the revision poll against the panel's own writes, the merge of a
// capture under each chip, paging to the end of a long history, End straight to its last rows
// and back, new results at the top, and the total count.

#include "history_panel_fixture.h"
#include "ui/panel/history_mutation_coordinator.h"
#include "ui/panel/history_search_bar.h"
#include "ui/panel/panel_header.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <optional>
#include "support/test_suite.h"

namespace test_history_pump {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The whole stored row as capture hands it over, with the revision and count of its read.
Record committed_row(Database& db, qint64 id) {
    const auto [row, revision] = db.get_committed_item(id);
    Record out = *row;
    out.insert(record::HISTORY_REVISION, revision);
    return out;
}

std::optional<qint64> opt(qint64 value) {
    return value < 0 ? std::nullopt : std::optional<qint64>(value);
}

}  // namespace

class TestHistoryPump : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<HistoryPanelFixture> f_;

    QuarloClipboardWindow& panel() { return f_->panel(); }

    QList<qint64> add_texts(int count, int first_second = 0) {
        QList<HistoryRow> rows;
        for (int i = 0; i < count; ++i)
            rows.append({.text = u"row %1"_s.arg(first_second + i), .seconds = first_second + i});
        return insert_rows(f_->store, rows);
    }

    void show_and_settle() {
        panel().show_window();
        QVERIFY(f_->settle());
    }

    // Scrolls to the end of the list once it is laid out (a long list lays out in batches,
    // so this waits for the scroll range to settle first).
    void scroll_once() {
        QScrollBar& bar = f_->scroll_bar();
        for (int stable = 0, last = -1; stable < 3; QTest::qWait(5)) {
            stable = bar.maximum() == last ? stable + 1 : 0;
            last = bar.maximum();
        }
        if (bar.value() == bar.maximum())
            f_->pump().maybe_load_more_history(bar.value());
        else
            bar.setValue(bar.maximum());
    }

    // Scrolls to the end until nothing more loads; every id the page held, in order.
    QList<qint64> scroll_to_the_end() {
        for (int guard = 0; guard < 200 && f_->pump().has_more(); ++guard) {
            scroll_once();
            if (!f_->settle())
                break;
        }
        return f_->page_ids();
    }

    // Scrolls up until the rows read from the end reach the newest; every id, in order.
    QList<qint64> scroll_to_the_top() {
        for (int guard = 0; guard < 200 && f_->pump().has_before(); ++guard) {
            if (f_->scroll_bar().value() == 0)
                f_->pump().maybe_load_more_history(0);
            else
                f_->scroll_bar().setValue(0);
            if (!f_->settle())
                break;
        }
        return f_->page_ids();
    }

    void press_in_list(int key) { QTest::keyClick(&f_->list(), Qt::Key(key)); }

private Q_SLOTS:
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }

    void init() {
        f_ = std::make_unique<HistoryPanelFixture>();
    }
    void cleanup() { f_.reset(); }

    // polled revision, known revision (-1: none), busy → external
    void coordinatorTellsExternalChanges_data() {
        QTest::addColumn<qint64>("polled");
        QTest::addColumn<qint64>("known");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("external");
        QTest::newRow("nothing known yet") << 5LL << -1LL << false << true;
        QTest::newRow("newer") << 6LL << 5LL << false << true;
        QTest::newRow("same") << 5LL << 5LL << false << false;
        QTest::newRow("older") << 4LL << 5LL << false << false;
        QTest::newRow("own write running") << 9LL << 5LL << true << false;
    }
    void coordinatorTellsExternalChanges() {
        QFETCH(qint64, polled);
        QFETCH(qint64, known);
        QFETCH(bool, busy);
        QFETCH(bool, external);
        HistoryMutationCoordinator coordinator;
        coordinator.mark_known(opt(known));
        if (busy)
            coordinator.begin();
        QCOMPARE(coordinator.is_external_change(polled), external);
        QVERIFY(!coordinator.is_external_change(std::nullopt));
    }

    void coordinatorNeverMovesBack() {
        HistoryMutationCoordinator coordinator;
        coordinator.begin();
        coordinator.begin();
        coordinator.complete(8);
        coordinator.complete(6);  // an older write reporting late
        QVERIFY(!coordinator.busy());
        QCOMPARE(coordinator.known_hash(), std::optional<qint64>(8));
        coordinator.complete();
        QVERIFY(!coordinator.busy());  // never below zero
        coordinator.begin();
        QVERIFY(coordinator.busy());
    }

    void everyShowQueriesTheNewestPage() {
        const QList<qint64> ids = add_texts(5);
        f_->make_panel();
        show_and_settle();
        QCOMPARE(f_->page_ids(), QList<qint64>({ids[4], ids[3], ids[2], ids[1], ids[0]}));
        QCOMPARE(f_->list_ids(), f_->page_ids());
        QCOMPARE(f_->pump().total_count(), std::optional<qint64>(5));
        QCOMPARE(panel().header()->count_label()->text(), u"Items: 5"_s);

        // Rows stored while hidden show at the next opening.
        panel().hide_window();
        const QList<qint64> later = add_texts(2, 10);
        show_and_settle();
        QCOMPARE(f_->page_ids().first(), later[1]);
        QCOMPARE(f_->pump().total_count(), std::optional<qint64>(7));
    }

    void onlyTheNewestRequestRuns() {
        insert_rows(f_->store, {{.text = u"alpha"_s}, {.text = u"alps"_s, .seconds = 1}, {.text = u"beta"_s, .seconds = 2}});
        f_->make_panel();
        show_and_settle();
        HistoryQueryPump& pump = f_->pump();
        pump.queue_history_filter(u"a"_s);
        QVERIFY(pump.query_running());
        pump.queue_history_filter(u"al"_s);
        pump.queue_history_filter(u"beta"_s);
        QVERIFY(f_->settle());
        QCOMPARE(f_->page_ids().size(), 1);
        QCOMPARE(pump.page_items().first().value(record::CONTENT_TEXT).toString(), u"beta"_s);
    }

    void queriesWaitForThePanelsOwnWrites() {
        add_texts(3);
        f_->make_panel();
        show_and_settle();
        HistoryMutationCoordinator& writes = panel().history_mutations();
        writes.begin();
        f_->pump().queue_history_filter(u"row 1"_s);
        QVERIFY(f_->settle(300) == false);  // busy: nothing may run
        QCOMPARE(f_->page_ids().size(), 3);
        writes.complete();
        f_->pump().resume_after_write(true);
        QVERIFY(f_->settle());
        QCOMPARE(f_->page_ids().size(), 1);
    }

    void answeredQueriesComeFromTheCache() {
        add_texts(3);
        insert_rows(f_->store, {{.type = u"link"_s, .text = u"https://example.org"_s, .seconds = 9}});
        f_->make_panel();
        show_and_settle();
        panel().search_bar()->set_type_filter(u"link"_s);
        QTest::qWait(HistorySearchBar::FILTER_DELAY_MS + 20);
        QVERIFY(f_->settle());
        QCOMPARE(f_->page_ids().size(), 1);
        panel().search_bar()->set_type_filter(u"all"_s);
        QTest::qWait(HistorySearchBar::FILTER_DELAY_MS + 20);
        QVERIFY(f_->settle());
        QCOMPARE(f_->page_ids().size(), 4);
        // Same query at the same revision: applied at once, no background read.
        panel().search_bar()->set_type_filter(u"link"_s);
        f_->pump().queue_current_search();
        QVERIFY(!f_->pump().query_running());
        QCOMPARE(f_->page_ids().size(), 1);
    }

    void changesMadeElsewhereAreFoundByThePoll() {
        add_texts(2);
        f_->make_panel();
        show_and_settle();
        QVERIFY(f_->pump().live_refresh_running());
        const QList<qint64> added = add_texts(1, 50);
        // One tick, the confirmation and the query.
        QTRY_COMPARE_WITH_TIMEOUT(f_->page_ids().value(0), added[0], 2000);
        QCOMPARE(f_->pump().total_count(), std::optional<qint64>(3));
        panel().hide_window();
        QVERIFY(!f_->pump().live_refresh_running());
    }

    void ownDeleteIsNotTakenForAnExternalChange() {
        const QList<qint64> ids = add_texts(3);
        f_->make_panel();
        show_and_settle();
        panel().begin_history_delete({{f_->pump().page_items().first(), 0}});
        QVERIFY(f_->settle());
        QVERIFY(!panel().history_mutations().is_external_change(f_->db().get_history_revision()));
    }

    // chip, search text, captured type, pinned rows in store → expected index of the capture
    // in the page (-1: not shown); the count always grows.
    void captureIsMergedWithoutAQuery_data() {
        QTest::addColumn<QString>("chip");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("index");
        QTest::newRow("all: above older pinned rows") << u"all"_s << QString() << u"text"_s << 0;
        QTest::newRow("text chip: below the pinned rows") << u"text"_s << QString() << u"text"_s << 1;
        QTest::newRow("image chip: a text capture stays out") << u"image"_s << QString() << u"text"_s << -1;
        QTest::newRow("search that misses") << u"all"_s << u"zebra"_s << u"text"_s << -1;
        QTest::newRow("search that matches") << u"all"_s << u"fresh"_s << u"text"_s << 0;
    }
    void captureIsMergedWithoutAQuery() {
        QFETCH(QString, chip);
        QFETCH(QString, search);
        QFETCH(QString, type);
        QFETCH(int, index);
        insert_rows(f_->store, {{.text = u"old pinned"_s, .pinned = 1}, {.text = u"old fresh"_s, .seconds = 5}});
        f_->make_panel();
        show_and_settle();
        panel().search_bar()->set_type_filter(chip);
        panel().search_bar()->search_field()->setText(search);
        QVERIFY(f_->settle());
        QTest::qWait(80);
        QVERIFY(f_->settle());
        const QList<qint64> before = f_->page_ids();

        const qint64 id = insert_row(f_->store, {.type = type, .text = u"fresh capture"_s, .seconds = 60});
        const int generation = f_->pump().query_generation();
        panel().notify_new_item(committed_row(f_->db(), id));
        QVERIFY(!f_->pump().query_running());  // merged or left out, never queried
        QCOMPARE(f_->pump().total_count(), std::optional<qint64>(3));
        QCOMPARE(int(f_->page_ids().indexOf(id)), index);
        QCOMPARE(f_->list_ids(), f_->page_ids());
        if (index < 0)
            QCOMPARE(f_->page_ids(), before);
        else
            QVERIFY(f_->pump().query_generation() > generation);
        // The capture's revision is the panel's own: the poll does not query for it.
        QVERIFY(!panel().history_mutations().is_external_change(f_->db().get_history_revision()));
    }

    void captureUnderATagSearchQueries() {
        const qint64 tagged = insert_row(f_->store, {.text = u"tagged"_s});
        tag_item(f_->store, tagged, u"work"_s);
        f_->make_panel();
        show_and_settle();
        f_->pump().queue_history_filter(u"tag:work"_s);
        panel().search_bar()->search_field()->setText(u"tag:work"_s);
        QVERIFY(f_->settle());
        const qint64 id = insert_row(f_->store, {.text = u"second"_s, .seconds = 9});
        tag_item(f_->store, id, u"work"_s);
        panel().notify_new_item(committed_row(f_->db(), id));
        QVERIFY(f_->pump().query_running());
        QVERIFY(f_->settle());
        QCOMPARE(f_->page_ids(), QList<qint64>({id, tagged}));
    }

    void captureWhileHiddenOnlyCounts() {
        add_texts(2);
        f_->make_panel();
        show_and_settle();
        panel().hide_window();
        const QList<qint64> before = f_->page_ids();
        const qint64 id = insert_row(f_->store, {.text = u"while hidden"_s, .seconds = 30});
        Record row = committed_row(f_->db(), id);
        row.insert(record::HISTORY_TOTAL_COUNT, 3);
        panel().notify_new_item(row);
        QVERIFY(f_->pump().needs_refresh());
        QCOMPARE(f_->page_ids(), before);
        QCOMPARE(f_->pump().total_count(), std::optional<qint64>(3));
    }

    // Built on first use: what capture and the entry hand a panel nobody opened yet builds
    // nothing, and its first showing lists every row stored by then, newest first.
    void panelBuiltOnFirstUseShowsWhatCameBefore() {
        add_texts(2);
        QuarloClipboardWindow& p = f_->make_panel(true);
        const qint64 id = insert_row(f_->store, {.text = u"before the first showing"_s, .seconds = 30});
        Record row = committed_row(f_->db(), id);
        row.insert(record::HISTORY_TOTAL_COUNT, 3);
        p.notify_new_item(row);
        p.refresh_items();
        p.invalidate();
        p.refresh_after_external_change();
        p.release_items({1});
        p.refresh_pause_banner();
        p.refresh_stack_badge();
        p.apply_appearance_settings();
        p.hide_window();
        QCoreApplication::processEvents();
        QVERIFY(!p.built());
        QVERIFY(!p.findChild<PanelHeader*>());

        show_and_settle();
        QVERIFY(p.built());
        QCOMPARE(f_->page_ids(), f_->stored_ids());
        QCOMPARE(f_->page_ids().first(), id);
        QCOMPARE(f_->pump().total_count(), std::optional<qint64>(3));
    }

    void captureIntoAFullPageKeepsThePushedOutRowReachable() {
        add_texts(HistoryQueryPump::PAGE_SIZE);
        f_->make_panel();
        show_and_settle();
        QCOMPARE(f_->page_ids().size(), HistoryQueryPump::PAGE_SIZE);
        QVERIFY(!f_->pump().has_more());
        const qint64 pushed_out = f_->page_ids().last();
        const qint64 id = insert_row(f_->store, {.text = u"newest"_s, .seconds = 9000});
        panel().notify_new_item(committed_row(f_->db(), id));
        QCOMPARE(f_->page_ids().size(), HistoryQueryPump::PAGE_SIZE);
        QVERIFY(!f_->page_ids().contains(pushed_out));
        QVERIFY(f_->pump().has_more());
        const QList<qint64> all = scroll_to_the_end();
        QCOMPARE(all, f_->stored_ids());
    }

    // Captures into a list read page after page: at its top the list is the first page
    // again (a short layout for every copy), the rows below still reachable; read further
    // down, the loaded rows stay and only the last one leaves. Captures that come together
    // are merged in one go, newest first.
    void capturesIntoALongLoadedList_data() {
        QTest::addColumn<bool>("at_top");
        QTest::newRow("back at the top") << true;
        QTest::newRow("reading further down") << false;
    }
    void capturesIntoALongLoadedList() {
        QFETCH(bool, at_top);
        add_texts(1000);
        f_->make_panel();
        show_and_settle();
        const QList<qint64> loaded = scroll_to_the_end();
        QCOMPARE(loaded.size(), 1000);
        f_->scroll_bar().setValue(at_top ? 0 : f_->scroll_bar().maximum() / 2);
        const qint64 first = insert_row(f_->store, {.text = u"first capture"_s, .seconds = 5000});
        const qint64 second = insert_row(f_->store, {.text = u"second capture"_s, .seconds = 5001});
        f_->pump().notify_new_items({committed_row(f_->db(), first), committed_row(f_->db(), second)});
        QVERIFY(!f_->pump().query_running());
        QCOMPARE(f_->page_ids().mid(0, 3), QList<qint64>({second, first, loaded.first()}));
        QCOMPARE(f_->list_ids(), f_->page_ids());
        if (!at_top) {
            QCOMPARE(f_->page_ids().size(), 1000);
            return;
        }
        QCOMPARE(f_->page_ids().size(), HistoryQueryPump::PAGE_SIZE);
        QVERIFY(f_->pump().has_more());
        f_->scroll_bar().setValue(0);
        QCOMPARE(scroll_to_the_end(), f_->stored_ids());
    }

    void scrollingToTheEndLoadsEveryRowOnce() {
        add_texts(1000);
        f_->make_panel();
        show_and_settle();
        QVERIFY(f_->pump().has_more());
        const QList<qint64> all = scroll_to_the_end();
        QCOMPARE(all.size(), 1000);
        QCOMPARE(all, f_->stored_ids());
        QCOMPARE(f_->list_ids(), all);
        QVERIFY(!f_->pump().loading_more());
    }

    // A long list lays out anew after each page, its scroll range shrinking meanwhile: that
    // must not read page after page on its own.
    void pagesLoadOnlyWhenTheUserReachesTheEnd() {
        add_texts(1000);
        f_->make_panel();
        show_and_settle();
        for (int page = 1; page < 4; ++page) {
            scroll_once();
            QVERIFY(f_->settle());
            QTest::qWait(100);
            QVERIFY(f_->settle());
            QCOMPARE(f_->page_ids().size(), (page + 1) * HistoryQueryPump::PAGE_SIZE);
        }
    }

    void aNextPageForAChangedPageIsDropped() {
        add_texts(450);
        f_->make_panel();
        show_and_settle();
        f_->list().doItemsLayout();
        f_->scroll_bar().setValue(f_->scroll_bar().maximum());
        QVERIFY(f_->pump().loading_more());
        // The page changes before the read comes back.
        panel().search_bar()->set_type_filter(u"text"_s);
        f_->pump().apply_filter(QString());
        QVERIFY(f_->settle());
        QVERIFY(!f_->pump().loading_more());
        QCOMPARE(f_->page_ids().size() % HistoryQueryPump::PAGE_SIZE, 0);
        // Nothing was appended twice or out of order.
        const QList<qint64> stored = f_->stored_ids();
        QCOMPARE(f_->page_ids(), stored.mid(0, f_->page_ids().size()));
    }

    // End reads the result's last rows at once, not page after page; scrolling up from there
    // reads the rows above, each once, until the list reaches the newest.
    void endReadsTheLastRowsAtOnce() {
        add_texts(1000);
        f_->make_panel();
        show_and_settle();
        const QList<qint64> stored = f_->stored_ids();
        press_in_list(Qt::Key_End);
        QVERIFY(f_->settle());
        QCOMPARE(f_->page_ids(), stored.mid(1000 - HistoryQueryPump::PAGE_SIZE));
        QCOMPARE(f_->list_ids(), f_->page_ids());
        QVERIFY(f_->pump().has_before());
        QVERIFY(!f_->pump().has_more());
        QCOMPARE(f_->list().currentIndex().row(), HistoryQueryPump::PAGE_SIZE - 1);
        QCOMPARE(f_->scroll_bar().value(), f_->scroll_bar().maximum());

        // The row at the top of the view stays there as the rows above arrive.
        f_->scroll_bar().setValue(0);
        const qint64 top = f_->page_ids().first();
        QVERIFY(f_->settle());
        QCOMPARE(f_->page_ids().size(), 2 * HistoryQueryPump::PAGE_SIZE);
        QCOMPARE(ItemListModel::item_id(*f_->list().item_model()->item(f_->list().indexAt(QPoint(4, 4)).row())), top);

        QCOMPARE(scroll_to_the_top(), stored);
        QCOMPARE(f_->list_ids(), stored);
        QVERIFY(!f_->pump().has_before());
    }

    // Last rows that meet the loaded ones make one page of the whole result.
    void endOverAShortResultJoinsTheLoadedRows() {
        add_texts(300);
        f_->make_panel();
        show_and_settle();
        QCOMPARE(f_->page_ids().size(), HistoryQueryPump::PAGE_SIZE);
        press_in_list(Qt::Key_End);
        QVERIFY(f_->settle());
        QCOMPARE(f_->page_ids(), f_->stored_ids());
        QVERIFY(!f_->pump().has_before());
        QCOMPARE(f_->list().currentIndex().row(), 299);
    }

    // Home, or the next showing, brings the newest rows back at once (captures made meanwhile
    // with them once read), the first one current.
    void homeAndShowingReturnToTheNewestRows_data() {
        QTest::addColumn<bool>("home");
        QTest::newRow("Home") << true;
        QTest::newRow("showing again") << false;
    }
    void homeAndShowingReturnToTheNewestRows() {
        QFETCH(bool, home);
        add_texts(1000);
        f_->make_panel();
        show_and_settle();
        const QList<qint64> first = f_->page_ids();
        press_in_list(Qt::Key_End);
        QVERIFY(f_->settle());
        QVERIFY(f_->pump().has_before());
        // A capture belongs above the rows read from the end: they stay as they are.
        const QList<qint64> last = f_->page_ids();
        const qint64 id = insert_row(f_->store, {.text = u"captured meanwhile"_s, .seconds = 5000});
        panel().notify_new_item(committed_row(f_->db(), id));
        QCOMPARE(f_->page_ids(), last);

        if (home) {
            press_in_list(Qt::Key_Home);
        } else {
            panel().hide_window();
            panel().show_window();
        }
        QCOMPARE(f_->page_ids(), first);
        QCOMPARE(f_->scroll_bar().value(), 0);
        QCOMPARE(f_->list().currentIndex().row(), 0);
        QVERIFY(f_->settle());
        QCOMPARE(f_->page_ids().first(), id);
        QCOMPARE(f_->list().currentIndex().row(), 0);
        QVERIFY(!f_->pump().has_before());
    }

    // Another search text, chip or date preset opens its result at the top with the first row
    // current; the same result read again keeps the place.
    void newResultsOpenAtTheTop_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("top");
        QTest::newRow("search text") << u"search"_s << true;
        QTest::newRow("type chip") << u"chip"_s << true;
        QTest::newRow("date preset") << u"preset"_s << true;
        QTest::newRow("the same result again") << u"again"_s << false;
    }
    void newResultsOpenAtTheTop() {
        QFETCH(QString, change);
        QFETCH(bool, top);
        // Before the store's clock: inside every preset.
        add_texts(150, -1000);
        f_->make_panel();
        show_and_settle();
        f_->list().setCurrentIndex(f_->list().item_model()->index(60));
        const int value = f_->scroll_bar().value();
        QVERIFY(value > 0);
        if (change == u"search"_s)
            panel().search_bar()->search_field()->setText(u"row"_s);
        else if (change == u"chip"_s)
            panel().search_bar()->set_type_filter(u"text"_s);
        else if (change == u"preset"_s)
            panel().findChild<QComboBox*>(u"historyDateFilter"_s)->setCurrentIndex(3);
        else {
            f_->pump().invalidate_queries();
            f_->pump().queue_current_search();
        }
        QTest::qWait(HistorySearchBar::TYPING_DELAY_MS + 20);
        QVERIFY(f_->settle());
        QCOMPARE(f_->page_ids().size(), 150);
        QCOMPARE(f_->scroll_bar().value(), top ? 0 : value);
        QCOMPARE(f_->list().currentIndex().row(), top ? 0 : 60);
    }

    void aListShorterThanItsViewNeverLoadsMore() {
        add_texts(3);
        f_->make_panel();
        show_and_settle();
        f_->pump().maybe_load_more_history(0);
        QVERIFY(!f_->pump().loading_more());
    }

    void failedQueriesKeepThePage() {
        add_texts(3);
        f_->make_panel();
        show_and_settle();
        f_->db().transaction([](SqliteConnection& c) { c.exec("ALTER TABLE clipboard_items RENAME TO gone"); });
        QVERIFY(!panel().history_area()->read_failed_shown());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Background history query failed"_s));
        f_->pump().queue_history_filter(u"row"_s);
        QVERIFY(f_->settle());
        QCOMPARE(f_->page_ids().size(), 3);
        // The page stays, and a line above it says that what is shown may be out of date.
        QVERIFY(panel().history_area()->read_failed_shown());
        QCOMPARE(panel().findChild<QLabel*>(u"historyReadFailed"_s)->text(),
                 i18n::get(u"main.history_read_failed"_s));
        // The synchronous query falls back to the loaded rows.
        f_->pump().apply_filter(u"row 1"_s);
        QCOMPARE(f_->page_ids().size(), 1);
        QVERIFY(!f_->pump().page_uses_store());
        f_->db().transaction([](SqliteConnection& c) { c.exec("ALTER TABLE gone RENAME TO clipboard_items"); });
        // A query that works again takes the line away.
        f_->pump().queue_history_filter(u"row 2"_s);
        QVERIFY(f_->settle());
        QCOMPARE(f_->page_ids().size(), 1);
        QVERIFY(!panel().history_area()->read_failed_shown());
    }

    void countLabelShowsTheWholeHistory() {
        add_texts(HistoryQueryPump::PAGE_SIZE + 30);
        f_->make_panel();
        show_and_settle();
        QCOMPARE(f_->page_ids().size(), HistoryQueryPump::PAGE_SIZE);
        QCOMPARE(f_->pump().total_count(), std::optional<qint64>(HistoryQueryPump::PAGE_SIZE + 30));
        QCOMPARE(panel().header()->count_label()->text(), u"Items: 230"_s);
        f_->pump().adjust_total_count(-500);
        QCOMPARE(f_->pump().total_count(), std::optional<qint64>(0));
    }
};

int suite_main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestHistoryPump test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace test_history_pump

QUARLO_TEST_RUN(test_history_pump::suite_main)

#include "test_history_pump.moc"
