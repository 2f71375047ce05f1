// The enums whose values travel and are kept as texts: every value reads back from its text,
// the texts are the ones settings, records and export files already hold, and a text of no
// value is refused.

#include "core/store/entity_kind.h"
#include "core/store/favorite_sort.h"
#include "ui/panel/panel_tab.h"

#include <QtTest>

#include <stdexcept>
#include "support/test_suite.h"

namespace test_stored_names {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

// Checks that three enums and their stored texts convert both ways, and that texts outside each
// set are refused. Qt Test runs each check once per row of the slot with the same name plus _data,
// so a new value is covered by adding a row there. Columns are fetched by name and type, so each
// QFETCH has to match its addColumn. The expected texts are written out as literals, so a renamed
// text fails here even if both conversion directions still agree with each other.
class TestStoredNames : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void entityKinds_data() {
        QTest::addColumn<EntityKind>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("history") << EntityKind::History << u"history"_s;
        QTest::newRow("favorite") << EntityKind::Favorite << u"favorite"_s;
    }
    void entityKinds() {
        QFETCH(EntityKind, kind);
        QFETCH(QString, text);
        QCOMPARE(entity_kind_text(kind), text);
        QCOMPARE(entity_kind_from_text(text), kind);
        // The same text goes through both readers: one returns the kind itself, the other an
        // optional that has to hold it.
        QCOMPARE(known_entity_kind(text), std::optional(kind));
    }
    void anUnknownEntityIsRefused_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("the plural") << u"favorites"_s;
        QTest::newRow("another case") << u"History"_s;
        QTest::newRow("a list's own") << u"collection"_s;
        QTest::newRow("empty") << QString();
    }
    void anUnknownEntityIsRefused() {
        QFETCH(QString, text);
        // The two readers refuse differently: this one has to throw std::invalid_argument, while
        // known_entity_kind returns an empty optional.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, entity_kind_from_text(text));
        QVERIFY(!known_entity_kind(text));
    }

    // Each row: the tab's place in the header and its text.
    void panelTabs_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<PanelTab>("tab");
        QTest::addColumn<QString>("text");
        // The history tab's text differs from its enumerator, and from the text "history" that
        // EntityKind::History uses.
        QTest::newRow("history") << 0 << PanelTab::History << u"pano"_s;
        QTest::newRow("favorites") << 1 << PanelTab::Favorites << u"favorites"_s;
        QTest::newRow("tags") << 2 << PanelTab::Tags << u"tags"_s;
        QTest::newRow("collections") << 3 << PanelTab::Collections << u"collections"_s;
    }
    void panelTabs() {
        QFETCH(int, position);
        QFETCH(PanelTab, tab);
        QFETCH(QString, text);
        QCOMPARE(panel_tab_text(tab), text);
        QCOMPARE(panel_tab_from_text(text), std::optional(tab));
        // The rows cover positions 0 to 3, so a fifth tab at the end would pass every other
        // comparison; only the size reveals it.
        QCOMPARE(PANEL_TABS.size(), std::size_t(4));
        QCOMPARE(PANEL_TABS.at(position), tab);
    }

    // Each row: the order's place in the sort menu and its text.
    void favoriteSorts_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<FavoriteSort>("sort");
        QTest::addColumn<QString>("text");
        QTest::newRow("category") << 0 << FavoriteSort::Category << u"category"_s;
        QTest::newRow("newest") << 1 << FavoriteSort::Newest << u"newest"_s;
        QTest::newRow("oldest") << 2 << FavoriteSort::Oldest << u"oldest"_s;
        QTest::newRow("last used") << 3 << FavoriteSort::LastUsed << u"last_used"_s;
        QTest::newRow("most used") << 4 << FavoriteSort::MostUsed << u"most_used"_s;
        QTest::newRow("title") << 5 << FavoriteSort::Title << u"title"_s;
    }
    void favoriteSorts() {
        QFETCH(int, position);
        QFETCH(FavoriteSort, sort);
        QFETCH(QString, text);
        QCOMPARE(favorite_sort_text(sort), text);
        QCOMPARE(favorite_sort_from_text(text), std::optional(sort));
        // As with the tabs, the size and the rows for positions 0 to 5 together fix the whole
        // order.
        QCOMPARE(FAVORITE_SORTS.size(), std::size_t(6));
        QCOMPARE(FAVORITE_SORTS.at(position), sort);
    }

    // Each text here is tried on both readers, so it must belong to neither enum: "favorites"
    // would fail as a tab, "title" as a sort.
    void unknownTabsAndSortsReadAsNone_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("the history tab by its label") << u"history"_s;
        QTest::newRow("another case") << u"Favorites"_s;
        // The stored text is "last_used", with an underscore.
        QTest::newRow("a sort with a blank") << u"last used"_s;
        QTest::newRow("empty") << QString();
    }
    void unknownTabsAndSortsReadAsNone() {
        QFETCH(QString, text);
        QCOMPARE(panel_tab_from_text(text), std::optional<PanelTab>());
        QCOMPARE(favorite_sort_from_text(text), std::optional<FavoriteSort>());
    }
};

int suite_main(int argc, char** argv) {
    TestStoredNames suite;
    // The result is 0 only when no check failed.
    return QTest::qExec(&suite, argc, argv);
}

}  // namespace test_stored_names

QUARLO_TEST_RUN(test_stored_names::suite_main)

#include "test_stored_names.moc"
