// Texts of megabytes in the panel's history against a real store: a page, a fresh capture and
// the list model hold only a slice of such a text (from around the first match of a search
// that matches beyond the start), while a copy, the details, a copy of the selection and an
// undone delete work on the whole text read again by id.

#include "history_panel_fixture.h"
#include "ui/items/item_detail_drawer.h"
#include "ui/items/item_list_model.h"
#include "ui/items/item_row_painting.h"
#include "ui/items/long_text_view.h"
#include "ui/panel/history_deletions.h"
#include "ui/panel/history_multi_select.h"
#include "ui/panel/history_search_bar.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QClipboard>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextBlock>

#include "support/test_suite.h"

namespace test_history_long_texts {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// UTF-16 units of a row's text a page may hold: the 400 characters a title is made from, each
// of them perhaps of two units.
constexpr qsizetype MOST_HELD = 800;

// A log of many lines, and one line of megabytes with a word near its end.
QString long_log() {
    QString text;
    for (int i = 0; i < 60000; ++i)
        text += u"2026-12-18 05:00:%1 worker %2 finished its job\n"_s.arg(i % 60, 2, 10, QChar(u'0')).arg(i);
    return text;
}

QString one_long_line() {
    return u"\u0645\u0631\u062D\u0628\u0627 "_s + u"\u65E5\u672C\U0001F600 x"_s.repeated(500000) + u" needle tail"_s;
}

}  // namespace

class TestHistoryLongTexts : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<HistoryPanelFixture> f_;
    QString log_;
    QString line_;
    qint64 log_id_ = 0;
    qint64 line_id_ = 0;

    QuarloClipboardWindow& panel() { return f_->panel(); }

    void open() {
        const QList<qint64> ids =
            insert_rows(f_->store, {{.text = log_, .seconds = 1}, {.text = u"short"_s, .seconds = 2}, {.text = line_, .seconds = 3}});
        log_id_ = ids[0];
        line_id_ = ids[2];
        f_->make_panel();
        panel().show_window();
        QVERIFY(f_->settle());
    }

    Record page_row(qint64 id) {
        for (const Record& row : f_->pump().page_items()) {
            if (record::id(row) == id)
                return row;
        }
        return {};
    }

    ItemDetailDrawer* shown_drawer() {
        auto* drawer = panel().findChild<ItemDetailDrawer*>();
        return drawer && drawer->isVisible() ? drawer : nullptr;
    }

private Q_SLOTS:
    void initTestCase() {
        i18n::init(paths::locale_dir(), u"en"_s);
        log_ = long_log();
        line_ = one_long_line();
    }
    void init() { f_ = std::make_unique<HistoryPanelFixture>(); }
    void cleanup() { f_.reset(); }

    void thePageAndTheModelHoldTheStartOfALongText() {
        open();
        for (const auto& [id, whole] : {std::pair(log_id_, log_), std::pair(line_id_, line_)}) {
            const Record row = page_row(id);
            QVERIFY(record::text_left_out(row));
            const QString held = record::text_or_empty(row.value(record::CONTENT_TEXT));
            QVERIFY2(held.size() <= MOST_HELD, qPrintable(QString::number(held.size())));
            QVERIFY(whole.startsWith(held));
            const int index = int(f_->list_ids().indexOf(id));
            const QModelIndex model_index = f_->list().item_model()->index(index);
            QVERIFY(model_index.data(Qt::DisplayRole).toString().size() <= MOST_HELD);
            QVERIFY(model_index.data(Qt::AccessibleTextRole).toString().size() <= MOST_HELD + 10);
            QVERIFY(!items::row_title(row).contains(u'\n'));
        }
        QVERIFY(!record::text_left_out(page_row(f_->page_ids().at(1))));
    }

    // Under a search that matches the capture only far beyond its start, it joins with the
    // text around the match, as the store's answer gives it.
    void aCapturedLongTextJoinsThePageCut_data() {
        QTest::addColumn<QString>("search");
        QTest::newRow("no search") << QString();
        QTest::newRow("a match beyond the start") << u"NEEDLE"_s;
    }

    void aCapturedLongTextJoinsThePageCut() {
        QFETCH(QString, search);
        open();
        if (!search.isEmpty()) {
            panel().search_bar()->search_field()->setText(search);
            QTRY_VERIFY(f_->page_ids() == QList<qint64>{line_id_});
            QVERIFY(f_->settle());
        }
        const qint64 id = insert_rows(f_->store, {{.text = line_, .seconds = 20}}).first();
        const auto [stored, revision] = f_->db().get_committed_item(id);
        Record captured = *stored;
        captured.insert(record::HISTORY_REVISION, revision);
        panel().notify_new_item(captured);
        QCOMPARE(f_->page_ids().first(), id);
        const Record row = f_->pump().page_items().first();
        QVERIFY(record::text_left_out(row));
        const QString held = record::text_or_empty(row.value(record::CONTENT_TEXT));
        QVERIFY(held.size() <= MOST_HELD);
        const qint64 from = row.value(record::TEXT_FROM).toLongLong();
        QCOMPARE(line_.mid(from, held.size()), held);
        QCOMPARE(held.contains(u"needle"_s), !search.isEmpty());
    }

    // The slice of a text that matches only far beyond its start begins a little before the
    // match, and the title says that it does not begin the text.
    void aSearchMatchBeyondTheStartShowsTheTextAroundIt() {
        open();
        panel().search_bar()->search_field()->setText(u"NEEDLE"_s);
        QTRY_VERIFY(f_->page_ids() == QList<qint64>{line_id_});
        QVERIFY(f_->settle());
        const Record row = page_row(line_id_);
        const QString held = record::text_or_empty(row.value(record::CONTENT_TEXT));
        QVERIFY(held.size() <= MOST_HELD);
        QVERIFY(held.contains(u"needle tail"_s));
        const qint64 from = row.value(record::TEXT_FROM).toLongLong();
        QCOMPARE(line_.mid(from, held.size()), held);
        const qsizetype match = line_.indexOf(u"needle"_s);
        QVERIFY(from < match && match - from < 24);
        const QString title = items::row_title(row);
        QVERIFY(title.startsWith(QChar(0x2026)));
        QVERIFY(title.contains(u"needle tail"_s));
    }

    void aCopyPutsTheWholeTextOnTheClipboard_data() {
        QTest::addColumn<bool>("line");
        QTest::newRow("a log of many lines") << false;
        QTest::newRow("one line of megabytes") << true;
    }

    void aCopyPutsTheWholeTextOnTheClipboard() {
        QFETCH(bool, line);
        open();
        Q_EMIT f_->list().copy_requested(page_row(line ? line_id_ : log_id_), EntityKind::History);
        QCOMPARE(f_->stack_parts.clipboard.content().value(u"text/plain"_s), (line ? line_ : log_).toUtf8());
    }

    void theSelectedRowsAreCopiedWhole() {
        open();
        HistoryMultiSelect& select = *f_->multi_select();
        select.set_select_mode(true);
        select.on_card_selection_changed(log_id_, true);
        select.multiselect_copy();
        QTRY_VERIFY_WITH_TIMEOUT(!select.reading(), 10000);
        QCOMPARE(f_->stack_parts.clipboard.content().value(u"text/plain"_s), log_.toUtf8());
    }

    // The drawer holds the whole text in a view that lays out only what is on screen: its
    // end can be scrolled to, and a copy of all of it is the text as stored.
    void theDetailsShowTheWholeText() {
        open();
        for (const auto& [id, whole] : {std::pair(log_id_, log_), std::pair(line_id_, line_)}) {
            Q_EMIT f_->list().details_requested(page_row(id), EntityKind::History);
            ItemDetailDrawer* drawer = shown_drawer();
            QVERIFY(drawer);
            auto* view = drawer->findChild<LongTextView*>(u"detailContent"_s);
            QVERIFY(view);
            QCOMPARE(view->source_text(), whole);
            view->moveCursor(QTextCursor::End);
            QTRY_COMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
            const QTextBlock bottom = view->cursorForPosition(QPoint(8, view->viewport()->height() - 8)).block();
            QVERIFY(bottom.blockNumber() >= view->document()->blockCount() - 3);
            view->selectAll();
            view->copy();
            QCOMPARE(QGuiApplication::clipboard()->text(), whole);
        }
    }

    void anUndoneDeleteKeepsTheWholeText() {
        open();
        const int index = int(f_->page_ids().indexOf(line_id_));
        panel().begin_history_delete({{page_row(line_id_), index}});
        QVERIFY(f_->settle());
        QVERIFY(!f_->db().get_item(line_id_));
        f_->history_deletions()->undo_last_delete();
        QVERIFY(f_->settle());
        const std::optional<Record> back = f_->db().get_item(line_id_);
        QVERIFY(back);
        QCOMPARE(record::text_or_empty(back->value(record::CONTENT_TEXT)), line_);
    }
};

}  // namespace test_history_long_texts

QUARLO_TEST_MAIN(test_history_long_texts::TestHistoryLongTexts)
#include "test_history_long_texts.moc"
