// A text of megabytes as a favorite and as a history row, listed by the Favorites, Collections
// and Tags tabs against a real store: their rows hold only a slice of it (from around the first
// match of a search that matches beyond the start), while a copy and the details work on the
// whole text read again by id.

#include "core/store/collection_draft.h"
#include "core/store/entity_kind.h"
#include "history_panel_fixture.h"
#include "ui/items/item_detail_drawer.h"
#include "ui/items/item_list_model.h"
#include "ui/items/item_row_painting.h"
#include "ui/items/long_text_view.h"
#include "ui/items/stored_item_bytes.h"
#include "ui/panel/collections_panel.h"
#include "ui/panel/favorites_panel.h"
#include "ui/panel/panel_header.h"
#include "ui/panel/tags_panel.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

#include "support/test_suite.h"

namespace test_tab_long_texts {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// A character of the start a row holds may take two UTF-16 units.
constexpr qsizetype MOST_HELD = 2 * StoredItemBytes::LIST_TEXT_LIMIT;

// One line of a few megabytes, letters of two and four bytes among it, a word near its end.
QString long_line() {
    return u"start "_s + u"\u65E5\U0001F600 x"_s.repeated(400000) + u" needle tail"_s;
}

}  // namespace

class TestTabLongTexts : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<HistoryPanelFixture> f_;
    QString line_;
    // The favorite's text differs, and so does the id of the history row of the line: each
    // kind's whole text comes from its own table.
    QString favorite_line_;

    const QString& whole(const QString& entity) const { return entity == u"favorite" ? favorite_line_ : line_; }

    VirtualItemList* list_ = nullptr;
    // The list's rows of the long lines, by their entity.
    QMap<QString, Record> rows_;

    QuarloClipboardWindow& panel() { return f_->panel(); }

    static QString held(const Record& row) { return record::text_or_empty(row.value(record::CONTENT_TEXT)); }

    // The tab of the data row, over a store with the long lines as a history row and as a
    // favorite of its own, both tagged, and a collection of both kinds over `query`.
    VirtualItemList* show_tab(const QString& query) {
        QFETCH(QString, tab);
        const qint64 item =
            insert_rows(f_->store, {{.text = u"short"_s, .seconds = 1}, {.text = line_, .seconds = 2}})[1];
        const qint64 favorite = *f_->db().add_favorite(
            {{record::CONTENT_TYPE, u"text"_s}, {record::CONTENT_TEXT, favorite_line_}}, u"Work"_s);
        const qint64 tag = f_->db().create_tag(u"big"_s);
        f_->db().set_entity_tags(EntityKind::History, item, {tag});
        f_->db().set_entity_tags(EntityKind::Favorite, favorite, {tag});
        CollectionDraft draft;
        draft.name = u"Long"_s;
        draft.query_text = query;
        draft.scope = u"both"_s;
        f_->db().save_collection(draft);
        f_->make_panel();
        panel().show_window();
        if (!f_->settle())
            return nullptr;
        if (tab == u"favorites") {
            panel().header()->tab_button(PanelTab::Favorites)->click();
            FavoritesPanel& favorites = *panel().favorites_panel();
            favorites.search_field()->setText(query);
            const bool shown = QTest::qWaitFor([&] { return favorites.shows_current_search(); }, 20000);
            return shown ? favorites.list() : nullptr;
        }
        if (tab == u"collections") {
            panel().header()->tab_button(PanelTab::Collections)->click();
            CollectionsPanel& collections = *f_->collections_panel();
            const bool shown = QTest::qWaitFor(
                [&] { return !collections.shown_rows().isEmpty() && !collections.evaluation_running(); }, 20000);
            return shown ? collections.list() : nullptr;
        }
        panel().header()->tab_button(PanelTab::Tags)->click();
        TagsPanel& tags = *f_->tags_panel();
        const bool shown = QTest::qWaitFor(
            [&] { return !tags.rows().isEmpty() && tags.shown_generation() == tags.generation(); }, 20000);
        return shown ? tags.list() : nullptr;
    }

    // Shows the tab and takes its rows of the long lines: one of each kind the data row names,
    // each holding at most MOST_HELD units of its text.
    bool open(const QString& query = {}) {
        QFETCH(QStringList, entities);
        list_ = show_tab(query);
        if (!list_)
            return false;
        rows_.clear();
        for (const Record& row : list_->item_model()->items()) {
            if (held(row) != u"short"_s)
                rows_.insert(entity_kind_text(list_->row_entity(row)), row);
        }
        if (rows_.keys() != entities) {
            qWarning() << "listed:" << rows_.keys();
            return false;
        }
        return std::all_of(rows_.cbegin(), rows_.cend(), [](const Record& row) {
            return record::text_left_out(row) && held(row).size() <= MOST_HELD;
        });
    }

    // The tabs with the kinds of rows they list; the Tags tab has no search of its own.
    static void add_tabs(bool searched) {
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QStringList>("entities");
        QTest::newRow("favorites") << u"favorites"_s << QStringList{u"favorite"_s};
        QTest::newRow("collections") << u"collections"_s << QStringList{u"favorite"_s, u"history"_s};
        if (!searched)
            QTest::newRow("tags") << u"tags"_s << QStringList{u"favorite"_s, u"history"_s};
    }

private Q_SLOTS:
    void initTestCase() {
        i18n::init(paths::locale_dir(), u"en"_s);
        line_ = long_line();
        favorite_line_ = u"favorite "_s + line_;
    }
    void init() { f_ = std::make_unique<HistoryPanelFixture>(); }
    void cleanup() { f_.reset(); }

    // A row holds the start of the text; what the user takes from it, a copy or the details,
    // is the text as stored, each kind read from its own table.
    void aRowHoldsTheStartAndACopyTheWholeText_data() { add_tabs(false); }

    void aRowHoldsTheStartAndACopyTheWholeText() {
        QVERIFY(open());
        for (auto it = rows_.cbegin(); it != rows_.cend(); ++it) {
            QVERIFY(whole(it.key()).startsWith(held(*it)));
            QVERIFY(!it->contains(record::TEXT_FROM));
            f_->stack_parts.clipboard.set_content({});
            Q_EMIT list_->copy_requested(*it, entity_kind_from_text(it.key()));
            QCOMPARE(f_->stack_parts.clipboard.content().value(u"text/plain"_s), whole(it.key()).toUtf8());
            Q_EMIT list_->details_requested(*it, entity_kind_from_text(it.key()));
            auto* view = panel().findChild<LongTextView*>(u"detailContent"_s);
            QVERIFY(view);
            QCOMPARE(view->source_text(), whole(it.key()));
        }
    }

    // A search that matches only far beyond the start lists the text from a little before the
    // match, and the title says it does not begin the text.
    void aMatchBeyondTheStartShowsTheTextAroundIt_data() { add_tabs(true); }

    void aMatchBeyondTheStartShowsTheTextAroundIt() {
        QVERIFY(open(u"NEEDLE"_s));
        for (auto it = rows_.cbegin(); it != rows_.cend(); ++it) {
            const qint64 from = it->value(record::TEXT_FROM).toLongLong();
            QCOMPARE(whole(it.key()).mid(from, held(*it).size()), held(*it));
            const qsizetype match = whole(it.key()).indexOf(u"needle"_s);
            QVERIFY(from < match && match - from < 24);
            const QString title = items::row_title(*it);
            QVERIFY(title.startsWith(QChar(0x2026)));
            QVERIFY(title.contains(u"needle tail"_s));
        }
    }
};

}  // namespace test_tab_long_texts

QUARLO_TEST_MAIN(test_tab_long_texts::TestTabLongTexts)
#include "test_tab_long_texts.moc"
