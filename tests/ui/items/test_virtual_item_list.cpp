// The item list widget: pointer and key input on painted rows turned into signals with the
// row's entity, the inert pin zone outside the history list, bulk-select mode, the smooth
// wheel, the row at the top kept in place across updates (also while a long list is laid out
// again in batches, and End and page keys meanwhile), the current row (following the top,
// drawn as current without the focus, Home and End with rows beyond), the layout modes, the
// gallery grid,
// thumbnails repainted once decoded (and not decoded again and again when they fail), drags
// with the row's bundle (rows read without their bytes drawn and dragged from the store),
// and removal by id and entity.

#include <QDrag>
#include <QMimeData>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <atomic>

#include "core/capture/payload_writer.h"
#include "core/capture/self_copy_guard.h"
#include "core/share/windows_share_service.h"
#include "history_rows.h"
#include "platform/fake/fake_app_paths.h"
#include "platform/fake/fake_clipboard.h"
#include "support/png_bytes.h"
#include "support/test_environment.h"
#include "ui/items/item_drag_formats.h"
#include "ui/items/item_services.h"
#include "ui/items/stored_item_bytes.h"
#include "ui/items/virtual_item_list.h"
#include "ui/kit/palette.h"
#include "utils/config_manager.h"
#include "utils/paths.h"
#include "utils/translator.h"
#include "support/test_suite.h"

namespace test_virtual_item_list {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// The extras go in last, so they can replace the id, type or text as well as add fields. Without
// them the row carries no mark of its kind, which a mixed list reads as history.
Record text_row(qint64 id, const Record& extra = {}) {
    Record row{{record::ID, id}, {record::CONTENT_TYPE, u"text"_s}, {record::CONTENT_TEXT, u"row %1"_s.arg(id)}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// Both ends are included: text_rows(10, 80) gives 71 rows, and row index i holds id first + i.
QList<Record> text_rows(qint64 first, qint64 last) {
    QList<Record> rows;
    for (qint64 id = first; id <= last; ++id)
        rows.append(text_row(id));
    return rows;
}

// The kind of a list's rows; none for a list of both kinds, as the collections and tags tabs show.
using ListEntity = std::optional<EntityKind>;
const ListEntity HISTORY_LIST = EntityKind::History;
const ListEntity FAVORITE_LIST = EntityKind::Favorite;
const ListEntity COLLECTION_LIST = std::nullopt;

// A list whose drags are recorded instead of waiting for a drop.
class RecordingList : public VirtualItemList {
public:
    using VirtualItemList::VirtualItemList;
    int drags = 0;
    QByteArray stack_item;
    QStringList formats;
    QByteArray png;
    bool with_pixmap = false;

protected:
    // A real drag would block in a loop of its own until something is dropped. The contents are
    // copied out here because the drag belongs to the caller. The copy action tells the list that
    // the drop was taken.
    Qt::DropAction exec_drag(QDrag& drag) override {
        ++drags;
        stack_item = drag.mimeData()->data(items::STACK_ITEM_MIME);
        formats = drag.mimeData()->formats();
        png = drag.mimeData()->data(u"image/png"_s);
        with_pixmap = !drag.pixmap().isNull();
        return Qt::CopyAction;
    }
};

// Every signal of the list as one line of text, in order.
QStringList* record_signals(VirtualItemList& list) {
    // The log belongs to the list and is deleted with it, so a test may use the pointer only while
    // the list lives. QObject sends `destroyed` from its own destructor, after the list's, so
    // lines logged during the list's teardown still find it.
    auto* log = new QStringList;
    QObject::connect(&list, &QObject::destroyed, [log] { delete log; });
    // Copied into the lambdas below together with the log pointer, so they stay valid after this
    // function returns.
    const auto id_of = [](const Record& row) { return ItemListModel::item_id(row); };
    QObject::connect(&list, &VirtualItemList::copy_requested, [=](const Record& row, EntityKind entity) {
        log->append(u"copy %1 %2"_s.arg(id_of(row)).arg(entity_kind_text(entity)));
    });
    QObject::connect(&list, &VirtualItemList::details_requested, [=](const Record& row, EntityKind entity) {
        log->append(u"details %1 %2"_s.arg(id_of(row)).arg(entity_kind_text(entity)));
    });
    QObject::connect(&list, &VirtualItemList::context_requested,
                     [=](const Record& row, EntityKind entity, const QPoint&) {
                         log->append(u"context %1 %2"_s.arg(id_of(row)).arg(entity_kind_text(entity)));
                     });
    QObject::connect(&list, &VirtualItemList::pin_requested, [=](qint64 id) { log->append(u"pin %1"_s.arg(id)); });
    QObject::connect(&list, &VirtualItemList::delete_requested, [=](qint64 id) { log->append(u"delete %1"_s.arg(id)); });
    // A deletion is announced twice, by id alone and then with the kind. The logged order
    // "delete", "entity_delete" is part of what the tests expect.
    QObject::connect(&list, &VirtualItemList::entity_delete_requested, [=](qint64 id, EntityKind entity) {
        log->append(u"entity_delete %1 %2"_s.arg(id).arg(entity_kind_text(entity)));
    });
    QObject::connect(&list, &VirtualItemList::selection_changed, [=](qint64 id, bool selected) {
        log->append(u"selection %1 %2"_s.arg(id).arg(selected ? u"true"_s : u"false"_s));
    });
    return log;
}

// Goes straight to the viewport and is handled before the call returns, so no real pointer is
// needed and the log can be read on the next line. `button` is the one that changed, `held` those
// still down; a move needs `held` to count as a drag.
void send_mouse(VirtualItemList& list, QEvent::Type type, Qt::MouseButton button, const QPoint& pos,
                Qt::MouseButtons held = Qt::NoButton) {
    QMouseEvent event(type, pos, list.viewport()->mapToGlobal(pos), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(list.viewport(), &event);
}

void click(VirtualItemList& list, const QPoint& pos, Qt::MouseButton button = Qt::LeftButton) {
    send_mouse(list, QEvent::MouseButtonPress, button, pos, button);
    // Nothing is held any more: Qt reports the state of the buttons after the release.
    send_mouse(list, QEvent::MouseButtonRelease, button, pos);
}

// The angle is in eighths of a degree, so 120 is one notch of a usual wheel and a negative value
// scrolls down. `pixels` stands for a touchpad's exact distance; a plain wheel leaves it null.
void wheel(VirtualItemList& list, int angle, const QPoint& pixels = {}) {
    const QPoint pos(100, 50);
    QWheelEvent event(pos, list.viewport()->mapToGlobal(pos), pixels, QPoint(0, angle), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(list.viewport(), &event);
}

// Sent to the list itself and not to its viewport, so it arrives whether or not the window has the
// focus. Only the press is sent; no release follows.
void press_key(VirtualItemList& list, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&list, &event);
}

// Works out the zone as the delegate does for painting: the row's rectangle less 4 px at the sides
// and 2 px above and below, then the card, then its zones. If the list's margins change, these
// must follow or the clicks miss. A name other than the pin zone's gives the delete zone. The row
// must be laid out, or its rectangle is empty.
QPoint zone_point(const VirtualItemList& list, int row, const QString& zone) {
    const QRect rect = list.visualRect(list.item_model()->index(row));
    const QRect card = ItemDelegate::card_rect(rect.adjusted(4, 2, -4, -2), *list.item_model()->item(row));
    const ItemZones zones = list.delegate()->interactive_rects(card, list.layoutDirection() == Qt::RightToLeft);
    return (zone == ItemDelegate::PIN_ZONE ? zones.pin : zones.remove).center();
}

// The middle of the row, clear of the pin and delete zones at the trailing edge.
QPoint body_point(const VirtualItemList& list, int row) {
    const QRect rect = list.visualRect(list.item_model()->index(row));
    return {rect.x() + rect.width() / 2, rect.center().y()};
}

}  // namespace

class TestVirtualItemList : public QObject {
    Q_OBJECT

private:
    // services_ is built from the objects above it and declared last, so it would be destroyed
    // before them even without cleanup().
    std::unique_ptr<test::TestEnvironment> env_;
    std::unique_ptr<FakeAppPaths> paths_;
    std::unique_ptr<ConfigManager> settings_;
    std::unique_ptr<FakeClipboard> clipboard_;
    std::unique_ptr<SelfCopyGuard> guard_;
    std::unique_ptr<PayloadWriter> writer_;
    std::unique_ptr<WindowsShareService> share_;
    // Raised by the decoder on the pool's threads, hence atomic. It stands before thumbnails_, so
    // it still exists while the cache is being destroyed.
    std::atomic<int> decodes_{0};
    std::unique_ptr<ThumbnailCache> thumbnails_;
    std::unique_ptr<TempPngRegistry> registry_;
    std::unique_ptr<ItemServices> services_;

    // Waits until the window is exposed, since painting and layout need a shown view. On a timeout
    // it returns null, so each caller checks the result before using it.
    std::unique_ptr<RecordingList> shown_list(ListEntity entity = HISTORY_LIST, const QSize& size = {420, 300}) {
        auto list = std::make_unique<RecordingList>(*services_, entity);
        list->resize(size);
        list->show();
        if (!QTest::qWaitForWindowExposed(list.get()))
            return nullptr;
        return list;
    }

    // Lets the queued anchor and layout work run.
    static void settle() {
        // One pass may queue work for the next, such as an anchor set after a layout, so several
        // are made. The fixed number keeps a source of endless events from hanging the test;
        // timers that are not yet due are not waited for.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // During a batched layout the rows not reached yet have an empty rectangle, so a height on the
    // last row means that all are placed. An empty list counts as done, as there is no row to ask
    // about.
    static bool last_row_laid_out(const VirtualItemList& list) {
        const int rows = list.item_model()->rowCount();
        return rows == 0 || list.visualRect(list.item_model()->index(rows - 1)).height() > 0;
    }

    // Lets a batched layout run to its last row, then the work queued after it.
    static bool settle_layout(const VirtualItemList& list) {
        if (!QTest::qWaitFor([&list] { return last_row_laid_out(list); }, 10000))
            return false;
        settle();
        return true;
    }

    // Gives -1 when no row lies at that point, an id that the rows in these tests do not use.
    static qint64 top_row_id(const VirtualItemList& list) {
        const QModelIndex top = list.indexAt(QPoint(4, 4));
        return top.isValid() ? ItemListModel::item_id(*list.item_model()->item(top.row())) : -1;
    }

private Q_SLOTS:
    // The accessible names and tooltips are compared as English text, so the language is fixed
    // once for all tests.
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }
    void init() {
        env_ = std::make_unique<test::TestEnvironment>();
        paths_ = std::make_unique<FakeAppPaths>(env_->path(u"paths"_s));
        settings_ = std::make_unique<ConfigManager>(env_->path(u"config.json"_s), env_->path(u"defaults.json"_s));
        clipboard_ = std::make_unique<FakeClipboard>();
        guard_ = std::make_unique<SelfCopyGuard>();
        writer_ = std::make_unique<PayloadWriter>(*clipboard_, *guard_, *paths_);
        share_ = std::make_unique<WindowsShareService>();
        decodes_ = 0;
        // Counts a decode before it runs, so failed ones are counted too. The tests read the
        // number to see that a thumbnail is not decoded again and again.
        thumbnails_ = std::make_unique<ThumbnailCache>([this](const QByteArray& blob, int w, int h) {
            ++decodes_;
            return ThumbnailCache::decode_thumbnail_image(blob, w, h);
        });
        registry_ = std::make_unique<TempPngRegistry>(*paths_);
        services_ = std::make_unique<ItemServices>(*writer_, *clipboard_, *paths_, *settings_, *share_,
                                                   *thumbnails_, *registry_);
    }
    // The services are shut down and released before the registry they were built with. The
    // registry then goes while env_ still holds the folder, as its end is the last attempt to
    // delete the pending files.
    void cleanup() {
        services_->shutdown();
        services_.reset();
        registry_.reset();
    }

    void namedForItsTab() {
        QCOMPARE(VirtualItemList(*services_).accessibleName(), u"Clipboard"_s);
        QCOMPARE(VirtualItemList(*services_, FAVORITE_LIST).accessibleName(), u"Favorites"_s);
        // A list of both kinds takes the same name as the favorites.
        QCOMPARE(VirtualItemList(*services_, COLLECTION_LIST).accessibleName(), u"Favorites"_s);
    }

    void clicksCopyAndDoubleClicksAlsoAskForDetails() {
        const auto list = shown_list();
        QVERIFY(list);
        list->set_items(text_rows(1, 3));
        settle();
        QStringList* log = record_signals(*list);
        // Row indexes begin at 0 and ids at 1, so index 1 is id 2.
        click(*list, body_point(*list, 1));
        QCOMPARE(*log, QStringList{u"copy 2 history"_s});
        log->clear();
        const QPoint at = body_point(*list, 2);
        // A double click reaches a widget as press, release, double click, release. The first
        // release copies, the double click asks for the details, and the last release must not
        // copy a second time.
        click(*list, at);
        send_mouse(*list, QEvent::MouseButtonDblClick, Qt::LeftButton, at, Qt::LeftButton);
        send_mouse(*list, QEvent::MouseButtonRelease, Qt::LeftButton, at);
        QCOMPARE(*log, (QStringList{u"copy 3 history"_s, u"details 3 history"_s}));
        log->clear();
        // Pressed on one row, released on another: nothing.
        send_mouse(*list, QEvent::MouseButtonPress, Qt::LeftButton, body_point(*list, 0), Qt::LeftButton);
        send_mouse(*list, QEvent::MouseButtonRelease, Qt::LeftButton, body_point(*list, 1));
        click(*list, body_point(*list, 0), Qt::RightButton);
        QCOMPARE(*log, QStringList{u"context 1 history"_s});
    }

    // On a deletion the list sends two signals; in the history list the pin zone sends one. Where
    // the pin zone is inert it is part of the card's body, so the click copies. The collection
    // rows have no mark of their kind, hence "history".
    void zonesActOnReleaseInTheSameZone_data() {
        QTest::addColumn<ListEntity>("rows");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("release");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("delete") << HISTORY_LIST << ItemDelegate::DELETE_ZONE << u"same"_s
                                << QStringList{u"delete 2"_s, u"entity_delete 2 history"_s};
        QTest::newRow("delete released outside") << HISTORY_LIST << ItemDelegate::DELETE_ZONE << u"body"_s << QStringList{};
        QTest::newRow("delete released on another row")
            << HISTORY_LIST << ItemDelegate::DELETE_ZONE << u"other row"_s << QStringList{};
        QTest::newRow("pin") << HISTORY_LIST << ItemDelegate::PIN_ZONE << u"same"_s << QStringList{u"pin 2"_s};
        QTest::newRow("pin released outside") << HISTORY_LIST << ItemDelegate::PIN_ZONE << u"body"_s << QStringList{};
        QTest::newRow("favorite delete") << FAVORITE_LIST << ItemDelegate::DELETE_ZONE << u"same"_s
                                         << QStringList{u"delete 2"_s, u"entity_delete 2 favorite"_s};
        QTest::newRow("favorite pin zone is inert: a copy")
            << FAVORITE_LIST << ItemDelegate::PIN_ZONE << u"same"_s << QStringList{u"copy 2 favorite"_s};
        QTest::newRow("collection pin zone is inert: a copy")
            << COLLECTION_LIST << ItemDelegate::PIN_ZONE << u"same"_s << QStringList{u"copy 2 history"_s};
    }
    void zonesActOnReleaseInTheSameZone() {
        QFETCH(ListEntity, rows);
        QFETCH(QString, zone);
        QFETCH(QString, release);
        QFETCH(QStringList, expected);
        const auto list = shown_list(rows);
        QVERIFY(list);
        list->set_items(text_rows(1, 3));
        settle();
        QStringList* log = record_signals(*list);
        const QPoint pressed = zone_point(*list, 1, zone);
        // The shift of 3 px shows that the release need only fall in the same zone, not on the
        // same pixel. "body" leaves the zone but not the row, and the last case takes the same
        // zone one row further down.
        const QPoint released = release == u"same"_s ? pressed + QPoint(3, 3)
                                : release == u"body"_s ? body_point(*list, 1)
                                                       : zone_point(*list, 2, zone);
        send_mouse(*list, QEvent::MouseButtonPress, Qt::LeftButton, pressed, Qt::LeftButton);
        send_mouse(*list, QEvent::MouseButtonRelease, Qt::LeftButton, released);
        QCOMPARE(*log, expected);
    }

    void hoveringAZoneShowsItsTooltip_data() {
        QTest::addColumn<ListEntity>("rows");
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("delete") << HISTORY_LIST << ItemDelegate::DELETE_ZONE << u"Delete"_s;
        QTest::newRow("pin") << HISTORY_LIST << ItemDelegate::PIN_ZONE << u"Pin or unpin"_s;
        QTest::newRow("favorites: no pin") << FAVORITE_LIST << ItemDelegate::PIN_ZONE << QString();
    }
    void hoveringAZoneShowsItsTooltip() {
        QFETCH(ListEntity, rows);
        QFETCH(QString, zone);
        QFETCH(QString, tooltip);
        const auto list = shown_list(rows);
        QVERIFY(list);
        list->set_items(text_rows(1, 2));
        settle();
        send_mouse(*list, QEvent::MouseMove, Qt::NoButton, zone_point(*list, 0, zone));
        // The tooltip, the highlighted zone and the hand cursor have to appear together. An inert
        // zone shows none of them, so nothing looks clickable that is not.
        QCOMPARE(list->viewport()->toolTip(), tooltip);
        QCOMPARE(list->delegate()->hot_action().has_value(), !tooltip.isEmpty());
        QCOMPARE(list->viewport()->cursor().shape(), tooltip.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
        // Moving on to the body must clear what the zone had set, or its tooltip and highlight
        // would stay behind.
        send_mouse(*list, QEvent::MouseMove, Qt::NoButton, body_point(*list, 0));
        QCOMPARE(list->viewport()->toolTip(), QString());
        QVERIFY(!list->delegate()->hot_action());
    }

    // In a list of both kinds the row's own mark decides. A missing mark, or one that names
    // neither kind, falls back to history.
    void rowsOfACollectionCarryTheirOwnEntity_data() {
        QTest::addColumn<QVariant>("marked");
        QTest::addColumn<QString>("entity");
        QTest::newRow("favorite row") << QVariant(u"favorite"_s) << u"favorite"_s;
        QTest::newRow("history row") << QVariant(u"history"_s) << u"history"_s;
        QTest::newRow("unmarked row") << QVariant() << u"history"_s;
        QTest::newRow("row marked with no kind") << QVariant(u"stack"_s) << u"history"_s;
    }
    void rowsOfACollectionCarryTheirOwnEntity() {
        QFETCH(QVariant, marked);
        QFETCH(QString, entity);
        const auto list = shown_list(COLLECTION_LIST);
        QVERIFY(list);
        Record row = text_row(5);
        // For the unmarked case the field is left out of the row altogether.
        if (marked.isValid())
            row.insert(record::COLLECTION_ENTITY, marked);
        list->set_items({row});
        settle();
        QStringList* log = record_signals(*list);
        // Keys act on the current row, so one has to be chosen first.
        list->setCurrentIndex(list->item_model()->index(0));
        press_key(*list, Qt::Key_Return);
        press_key(*list, Qt::Key_Enter);
        press_key(*list, Qt::Key_Space);
        press_key(*list, Qt::Key_Delete);
        click(*list, zone_point(*list, 0, ItemDelegate::DELETE_ZONE));
        click(*list, body_point(*list, 0), Qt::RightButton);
        // In order: Return and Enter copy, Space asks for the details, then the Delete key and the
        // delete zone send the same pair of signals each, and the right button asks for the menu.
        QCOMPARE(*log, (QStringList{u"copy 5 "_s + entity, u"copy 5 "_s + entity, u"details 5 "_s + entity,
                                    u"delete 5"_s, u"entity_delete 5 "_s + entity, u"delete 5"_s,
                                    u"entity_delete 5 "_s + entity, u"context 5 "_s + entity}));
        // The drag names the row's entity too.
        const QPoint from = body_point(*list, 0);
        // Qt's item views use one move with a button held to arm a drag and a later one, past the
        // start distance, to begin it. So a move of 2 px comes before the one of 40 px.
        send_mouse(*list, QEvent::MouseButtonPress, Qt::LeftButton, from, Qt::LeftButton);
        send_mouse(*list, QEvent::MouseMove, Qt::NoButton, from + QPoint(2, 0), Qt::LeftButton);
        send_mouse(*list, QEvent::MouseMove, Qt::NoButton, from + QPoint(40, 0), Qt::LeftButton);
        QCOMPARE(list->drags, 1);
        QVERIFY(list->with_pixmap);
        // The kind, a colon and the id, for example "favorite:5". The id alone would not tell
        // favorite 5 from history 5.
        QCOMPARE(list->stack_item, entity.toLatin1() + ":5");
        // This extra format appears only on a favorite's drag.
        QCOMPARE(list->formats.contains(items::FAVORITE_ITEM_MIME), entity == u"favorite"_s);
        // A drag is no copy.
        log->clear();
        send_mouse(*list, QEvent::MouseButtonRelease, Qt::LeftButton, from + QPoint(40, 0));
        QCOMPARE(*log, QStringList{});
    }

    void selectModeTogglesRowsInsteadOfCopying() {
        const auto list = shown_list();
        QVERIFY(list);
        list->set_items(text_rows(1, 3));
        settle();
        QStringList* log = record_signals(*list);
        list->set_select_mode(true);
        // The mode is written into each row's record, which is where the delegate can read it
        // while painting.
        QVERIFY(list->item_model()->items().at(0).value(record::SELECT_MODE).toBool());
        click(*list, body_point(*list, 0));
        click(*list, zone_point(*list, 1, ItemDelegate::DELETE_ZONE));  // zones are not active
        click(*list, body_point(*list, 0));
        click(*list, body_point(*list, 2), Qt::RightButton);
        // Row 1 is switched on and off again, and the click on row 2's delete zone selects it
        // instead of deleting it. The right button keeps its menu.
        QCOMPARE(*log, (QStringList{u"selection 1 true"_s, u"selection 2 true"_s, u"selection 1 false"_s,
                                    u"context 3 history"_s}));
        // The set of ids and the marks in the rows are two copies of one state and have to agree.
        QCOMPARE(list->selected_ids(), QSet<qint64>{2});
        QVERIFY(list->item_model()->items().at(1).value(record::SELECTED).toBool());
        // No drag in select mode.
        const QPoint from = body_point(*list, 2);
        send_mouse(*list, QEvent::MouseButtonPress, Qt::LeftButton, from, Qt::LeftButton);
        send_mouse(*list, QEvent::MouseMove, Qt::NoButton, from + QPoint(2, 0), Qt::LeftButton);
        send_mouse(*list, QEvent::MouseMove, Qt::NoButton, from + QPoint(40, 0), Qt::LeftButton);
        send_mouse(*list, QEvent::MouseButtonRelease, Qt::LeftButton, from + QPoint(40, 0));
        QCOMPARE(list->drags, 0);

        list->set_select_mode(false);
        // Leaving the mode drops the selection from both places. A mark left in a row would show
        // it as selected although no id is.
        QVERIFY(list->selected_ids().isEmpty());
        for (const Record& row : list->item_model()->items())
            QVERIFY(!row.value(record::SELECTED).toBool() && !row.value(record::SELECT_MODE).toBool());
    }

    void selectionWaitsForRowsThatArriveLater() {
        const auto list = shown_list();
        QVERIFY(list);
        list->set_items(text_rows(1, 2));
        list->set_select_mode(true);
        // No row has id 9 yet. The list keeps the id, and the row is marked when a later update
        // brings it.
        list->set_selected_ids({2, 9});
        list->set_items(text_rows(1, 9));
        QCOMPARE(list->selected_ids(), (QSet<qint64>{2, 9}));
        QSet<qint64> marked;
        for (const Record& row : list->item_model()->items()) {
            if (row.value(record::SELECTED).toBool())
                marked.insert(ItemListModel::item_id(row));
        }
        QCOMPARE(marked, (QSet<qint64>{2, 9}));
        // A patch keeps the selection flags the list owns.
        QVERIFY(list->update_item(9, {{record::IS_PINNED, 1}, {record::SELECTED, false}}));
        QVERIFY(list->item_model()->items().last().value(record::SELECTED).toBool());
        QCOMPARE(list->item_model()->items().last().value(record::IS_PINNED), QVariant(1));
    }

    // Refreshes of a page while rows are selected: the rows end as given, the selection stays.
    void randomRefreshesKeepTheSelection() {
        const auto list = shown_list();
        QVERIFY(list);
        // A fixed seed makes the same 1000 rounds on each run, so a failure can be repeated.
        QRandomGenerator random(77);
        QList<Record> rows = text_rows(1, 30);
        // Counts only upwards, so an id is not given twice even after its row was removed. With
        // duplicates, rows could not be matched by id.
        qint64 next = 31;
        list->set_select_mode(true);
        list->set_selected_ids({3, 7, 12});
        // A reset would make the view forget its scroll position and current row. The count has to
        // stay at zero, so the updates must be made of single row changes.
        QSignalSpy resets(list->item_model(), &QAbstractItemModel::modelReset);
        for (int round = 0; round < 1000; ++round) {
            // The upper bound is excluded: one to four changes before each refresh.
            for (int op = random.bounded(1, 5); op > 0; --op) {
                const int size = int(rows.size());
                switch (random.bounded(4)) {
                    case 0:
                        // size + 1 possible places, the last of them behind the final row.
                        rows.insert(random.bounded(size + 1), text_row(next++));
                        break;
                    case 1:
                        // The last row is never removed, so the list does not run empty.
                        if (size > 1)
                            rows.removeAt(random.bounded(size));
                        break;
                    case 2:
                        if (size > 1)
                            rows.move(random.bounded(size), random.bounded(size));
                        break;
                    default:
                        if (size > 0)
                            rows[random.bounded(size)].insert(record::CONTENT_TEXT, u"edit %1"_s.arg(round));
                }
            }
            list->set_items(rows);
            const QList<Record>& shown = list->item_model()->items();
            QCOMPARE(shown.size(), rows.size());
            for (int i = 0; i < rows.size(); ++i) {
                const qint64 id = ItemListModel::item_id(rows.at(i));
                QCOMPARE(ItemListModel::item_id(shown.at(i)), id);
                QCOMPARE(shown.at(i).value(record::CONTENT_TEXT), rows.at(i).value(record::CONTENT_TEXT));
                // The mark in the row has to match the set in each round. The set itself may hold
                // ids whose rows a random step has removed; they stay selected.
                QCOMPARE(shown.at(i).value(record::SELECTED).toBool(), list->selected_ids().contains(id));
            }
            // In the other rounds the updates follow one another with the queued work still
            // waiting, as with refreshes in quick succession.
            if (round % 100 == 0)
                settle();
        }
        QCOMPARE(resets.count(), 0);
        QCOMPARE(list->selected_ids(), (QSet<qint64>{3, 7, 12}));
    }

    void oneNotchScrollsSmoothly() {
        const auto list = shown_list();
        QVERIFY(list);
        list->set_items(text_rows(1, 100));
        settle();
        QList<int> values;
        connect(list->verticalScrollBar(), &QScrollBar::valueChanged, list.get(), [&](int v) { values.append(v); });
        wheel(*list, -120);
        QTRY_COMPARE(values.size(), 6);
        QTest::qWait(60);
        // One notch is 104 px, spread over six steps that grow shorter: 49, 26, 13, 7, 5 and 4.
        // The wait of 60 ms before this shows that no seventh step follows.
        QCOMPARE(values, (QList<int>{49, 75, 88, 95, 100, 104}));

        // A notch back while moving drops the rest of the way down.
        values.clear();
        wheel(*list, -120);
        // The first step is made within the wheel event itself, before the event loop runs, so the
        // list answers without delay: 104 + 49 = 153.
        QCOMPARE(values, QList<int>{104 + 49});
        wheel(*list, 120);
        // Of the second notch 55 px were still to come. They are dropped, and the full 104 px
        // upwards start from 153, ending at 49. Had they been kept, the list would have ended at
        // 104.
        QTRY_COMPARE(list->verticalScrollBar()->value(), 104 + 49 - 104);
        QTest::qWait(60);
        QCOMPARE(list->verticalScrollBar()->value(), 104 + 49 - 104);

        // A touchpad's pixels move the list at once.
        wheel(*list, 0, QPoint(0, -30));
        // Pixel distances skip the smooth steps: the value is 79 as soon as the event returns.
        QCOMPARE(list->verticalScrollBar()->value(), 49 + 30);
    }

    void fastNotchesQueueAtMostTheLimit() {
        const auto list = shown_list(HISTORY_LIST, {420, 160});
        QVERIFY(list);
        list->set_items(text_rows(1, 200));
        settle();
        QScrollBar* bar = list->verticalScrollBar();
        int before_last = 0;
        for (int notch = 0; notch < 10; ++notch) {
            // Read just before each notch, so after the loop it holds the position at the last
            // one. What the bar moves from there is all that was still queued.
            before_last = bar->value();
            wheel(*list, -120);
        }
        QTRY_VERIFY(bar->value() > before_last + 150);
        QTest::qWait(200);
        // The viewport is shorter than 196 px, so 176 px is the most that may be queued.
        QVERIFY(list->viewport()->height() * 9 / 10 < 176);
        QCOMPARE(bar->value() - before_last, 176);
    }

    void wheelStopsAtTheEnds() {
        const auto list = shown_list();
        QVERIFY(list);
        list->set_items(text_rows(1, 40));
        settle();
        QScrollBar* bar = list->verticalScrollBar();
        // Only 30 px are left, less than one notch, so the movement has to be cut off at the end.
        bar->setValue(bar->maximum() - 30);
        wheel(*list, -120);
        QTRY_COMPARE(bar->value(), bar->maximum());
        wheel(*list, -120);
        // At the end a further notch must not leave a distance queued either.
        QCOMPARE(bar->value(), bar->maximum());
        bar->setValue(10);
        // Two notches in one event, with only 10 px to go upwards.
        wheel(*list, 240);
        QTRY_COMPARE(bar->value(), 0);
    }

    void rowAtTheTopStaysWhileRowsComeAndGoAbove_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("rows inserted above") << u"insert"_s;
        QTest::newRow("rows removed above") << u"remove"_s;
        QTest::newRow("a row upserted above") << u"upsert"_s;
        QTest::newRow("a row moved from above to the end") << u"move"_s;
        QTest::newRow("headings added above, in place") << u"regroup"_s;
    }
    void rowAtTheTopStaysWhileRowsComeAndGoAbove() {
        QFETCH(QString, change);
        const auto list = shown_list();
        QVERIFY(list);
        list->set_items(text_rows(10, 80));
        settle();
        // Far enough down that each change below happens above the rows in view.
        list->verticalScrollBar()->setValue(720);
        const QModelIndex top = list->indexAt(QPoint(4, 4));
        const qint64 top_id = ItemListModel::item_id(*list->item_model()->item(top.row()));
        const int top_y = list->visualRect(top).top();
        QVERIFY(top_y < 0);  // partly scrolled out: the offset must survive too

        if (change == u"insert"_s) {
            list->set_items(text_rows(1, 80));
        } else if (change == u"remove"_s) {
            // Returns how many rows were removed.
            QCOMPARE(list->remove_items({10, 11, 12}, EntityKind::History), 3);
        } else if (change == u"upsert"_s) {
            // No row has id 500, so the upsert inserts it at index 0 instead of changing a row.
            list->upsert_item(0, text_row(500));
        } else if (change == u"move"_s) {
            // Moves the row with id 10. The place 100 lies beyond the 71 rows, so it ends up last.
            QVERIFY(list->move_item(10, 100));
        } else {
            QList<Record> rows = text_rows(10, 80);
            // Headings above the view make those rows taller without changing their number. The
            // list must therefore hold its place by row and offset, not by counting rows.
            rows[0].insert(record::SECTION_LABEL, u"Today"_s);
            rows[3].insert(record::SECTION_LABEL, u"Yesterday"_s);
            QVERIFY(list->replace_items_in_place(rows));
        }
        settle();
        const QModelIndex now = list->indexAt(QPoint(4, 4));
        // Both parts of the place are compared: the same row at the top, and the same distance by
        // which it is scrolled out.
        QCOMPARE(ItemListModel::item_id(*list->item_model()->item(now.row())), top_id);
        QCOMPARE(list->visualRect(now).top(), top_y);
    }

    void atTheTopNewRowsShowAbove() {
        const auto list = shown_list();
        QVERIFY(list);
        list->set_items(text_rows(10, 40));
        settle();
        // A view 2 px down still counts as being at the top. The scroll value stays as it is and
        // the new rows push the old ones down.
        list->verticalScrollBar()->setValue(2);
        list->set_items(text_rows(1, 40));
        settle();
        QCOMPARE(list->verticalScrollBar()->value(), 2);
        QCOMPARE(ItemListModel::item_id(*list->item_model()->item(list->indexAt(QPoint(4, 4)).row())), qint64(1));
        // The in-place update takes only the same rows as before. With row 41 added it refuses and
        // returns false.
        QVERIFY(!list->replace_items_in_place(text_rows(1, 41)));
    }

    // The zones sit at the trailing edge, so rows must follow the width the list gets.
    void rowsSpanTheViewAfterAResize() {
        const auto list = shown_list();
        QVERIFY(list);
        list->set_items(text_rows(1, 3));
        settle();
        // One width below and one above the 420 px the list starts with.
        for (const int width : {300, 520}) {
            list->resize(width, 300);
            settle();
            QCOMPARE(list->visualRect(list->item_model()->index(1)).width(), list->viewport()->width());
            QVERIFY(list->viewport()->rect().contains(zone_point(*list, 1, ItemDelegate::DELETE_ZONE)));
            // Rows that kept an older, greater width would show up here as room to scroll
            // sideways.
            QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
        }
    }

    // The threshold is 512 rows: up to that number the layout is done in one go, above it in
    // batches of 96 rows.
    void longListsAreLaidOutInBatches_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("mode");
        QTest::newRow("512 rows: one pass") << 512 << int(QListView::SinglePass);
        QTest::newRow("513 rows: batches") << 513 << int(QListView::Batched);
    }
    void longListsAreLaidOutInBatches() {
        QFETCH(int, rows);
        QFETCH(int, mode);
        VirtualItemList list(*services_);
        list.set_items(text_rows(1, rows));
        QCOMPARE(int(list.layoutMode()), mode);
        QCOMPARE(list.batchSize(), 96);
        // 513 less one is 512, which puts the list back into a single pass. The mode has to be
        // chosen again when rows go, not only when they come.
        list.remove_items({1}, EntityKind::History);
        QCOMPARE(int(list.layoutMode()), int(QListView::SinglePass));
    }

    // Above the batching threshold every change lays the list out again from its first row, a
    // batch per turn of the event loop, and the view knows only the rows done so far.
    void aLongListKeepsItsPlaceWhileLaidOutAgain_data() {
        QTest::addColumn<bool>("at_the_end");
        QTest::addColumn<QString>("change");
        QTest::newRow("at the end, a page appended") << true << u"append"_s;
        QTest::newRow("in the middle, a page appended") << false << u"append"_s;
        QTest::newRow("at the end, rows inserted above") << true << u"insert"_s;
    }
    void aLongListKeepsItsPlaceWhileLaidOutAgain() {
        QFETCH(bool, at_the_end);
        QFETCH(QString, change);
        const auto list = shown_list();
        QVERIFY(list);
        // 1000 rows, well above the threshold, so the update below is laid out in batches.
        list->set_items(text_rows(101, 1100));
        QVERIFY(settle_layout(*list));
        QScrollBar* bar = list->verticalScrollBar();
        bar->setValue(at_the_end ? bar->maximum() : bar->maximum() / 2 + 13);
        const int value = bar->value();
        const qint64 top_id = top_row_id(*list);
        const int top_y = list->visualRect(list->indexAt(QPoint(4, 4))).top();

        // Either 200 rows are added behind the last one, or three (98 to 100) in front of the
        // first.
        list->set_items(change == u"append"_s ? text_rows(101, 1300) : text_rows(98, 1100));
        int batches = 0;
        int lowest = value;
        // Turns the event loop by hand, one round at a time, to see the scroll value between the
        // batches. The bound of 1000 rounds keeps a stuck layout from looping for ever.
        while (!last_row_laid_out(*list) && batches < 1000) {
            QCoreApplication::processEvents();
            lowest = std::min(lowest, bar->value());
            ++batches;
        }
        settle();
        // If the layout were already finished after a round or two, the values seen would say
        // nothing about the time in between.
        QVERIFY2(batches > 2, "laid out in one pass");
        // Never pulled up to the rows laid out first, and back on the same row at the end.
        QCOMPARE(lowest, value);
        QCOMPARE(top_row_id(*list), top_id);
        QCOMPARE(list->visualRect(list->indexAt(QPoint(4, 4))).top(), top_y);
    }

    // 1000 rows grow to 1200. End means the last row of the new list, index 1199, even while the
    // view does not know that row's place. Page Down at index 999 must not jump to some row of the
    // part laid out so far.
    void keysWhileALongListIsLaidOutAgain_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("current");
        QTest::newRow("End reaches the new last row") << int(Qt::Key_End) << 1199;
        QTest::newRow("Page Down stays on its row") << int(Qt::Key_PageDown) << 999;
    }
    void keysWhileALongListIsLaidOutAgain() {
        QFETCH(int, key);
        QFETCH(int, current);
        const auto list = shown_list();
        QVERIFY(list);
        list->set_items(text_rows(101, 1100));
        QVERIFY(settle_layout(*list));
        list->setCurrentIndex(list->item_model()->index(999));
        // Making the last row current also scrolls to it, so the update begins from the end of the
        // list.
        QCOMPARE(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());

        list->set_items(text_rows(101, 1300));
        // Pressed before the event loop runs again, so the new layout is still unfinished when the
        // key arrives.
        press_key(*list, key);
        QVERIFY(settle_layout(*list));
        QCOMPARE(list->currentIndex().row(), current);
        // The right current row is not enough: it also has to be in view once the layout is done.
        QVERIFY(list->viewport()->rect().contains(list->visualRect(list->currentIndex())));
    }

    void endGoesToTheLastRowBeforeAnyIsCurrent() {
        const auto list = shown_list();
        QVERIFY(list);
        list->set_items(text_rows(1, 40));
        settle();
        // No row has been made current since the rows were set, so the key has no row to start
        // from.
        press_key(*list, Qt::Key_End);
        QCOMPARE(list->currentIndex().row(), 39);
        QCOMPARE(list->verticalScrollBar()->value(), list->verticalScrollBar()->maximum());
    }

    // Letters belong to the panel's search field: the list never jumps to a row by its text.
    void lettersLeaveTheCurrentRow() {
        const auto list = shown_list();
        QVERIFY(list);
        list->set_items(text_rows(1, 40));
        settle();
        list->setCurrentIndex(list->item_model()->index(5));
        // The text matches the beginning of the rows' own text. Qt's item views search for typed
        // letters by default and would move the current row to a match.
        QTest::keyClicks(list.get(), u"row 3"_s);
        QCOMPARE(list->currentIndex().row(), 5);
    }

    // While the result holds rows beyond those shown, Home and End ask for them and move
    // nothing; without, they move to the ends of the rows shown.
    void homeAndEndAskForRowsBeyond_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("above");
        QTest::addColumn<bool>("below");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<int>("current");
        QTest::newRow("End with rows below") << int(Qt::Key_End) << true << true << u"end"_s << 5;
        QTest::newRow("End without") << int(Qt::Key_End) << true << false << QString() << 39;
        QTest::newRow("Home with rows above") << int(Qt::Key_Home) << true << true << u"home"_s << 5;
        QTest::newRow("Home without") << int(Qt::Key_Home) << false << true << QString() << 0;
    }
    void homeAndEndAskForRowsBeyond() {
        QFETCH(int, key);
        QFETCH(bool, above);
        QFETCH(bool, below);
        QFETCH(QString, asked);
        QFETCH(int, current);
        const auto list = shown_list();
        QVERIFY(list);
        list->set_items(text_rows(1, 40));
        settle();
        list->set_more_rows(above, below);
        list->setCurrentIndex(list->item_model()->index(5));
        QStringList requests;
        connect(list.get(), &VirtualItemList::end_requested, this, [&] { requests.append(u"end"_s); });
        connect(list.get(), &VirtualItemList::home_requested, this, [&] { requests.append(u"home"_s); });
        press_key(*list, key);
        // A key asks at most once, and End never asks for Home or the other way round.
        QCOMPARE(requests, asked.isEmpty() ? QStringList() : QStringList{asked});
        QCOMPARE(list->currentIndex().row(), current);
    }

    // At the top with the first row (or none) current, the first row stays current as rows
    // come in there, as the view stays at the top; a row the user moved to, or a view
    // scrolled down, keeps its row.
    void currentRowFollowsTheTop_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("scrolled");
        QTest::addColumn<qint64>("after");
        QTest::newRow("first row current") << 0 << false << qint64(100);
        QTest::newRow("none current yet") << -1 << false << qint64(100);
        QTest::newRow("another row chosen") << 3 << false << qint64(4);
        QTest::newRow("scrolled down") << 0 << true << qint64(1);
    }
    void currentRowFollowsTheTop() {
        QFETCH(int, current);
        QFETCH(bool, scrolled);
        QFETCH(qint64, after);
        const auto list = shown_list();
        QVERIFY(list);
        list->set_items(text_rows(1, 40));
        settle();
        // An invalid index clears the current row, the state before the user has chosen any.
        list->setCurrentIndex(current < 0 ? QModelIndex() : list->item_model()->index(current));
        // Half way down, the first row is current but out of view, so the new row must not take
        // its place.
        if (scrolled)
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
        list->upsert_item(0, text_row(100));
        settle();
        QCOMPARE(ItemListModel::item_id(*list->item_model()->item(list->currentIndex().row())), after);
    }

    void firstAndLastRowAreShownCurrent() {
        const auto list = shown_list();
        QVERIFY(list);
        list->set_items(text_rows(1, 1200));
        QVERIFY(settle_layout(*list));
        QScrollBar* bar = list->verticalScrollBar();
        // Starts in the middle with row 600 current, so both the scroll value and the current row
        // have to change.
        bar->setValue(bar->maximum() / 2);
        list->setCurrentIndex(list->item_model()->index(600));
        list->show_first_row();
        QCOMPARE(bar->value(), 0);
        QCOMPARE(list->currentIndex().row(), 0);

        // Also while a long list is laid out again after an update.
        list->set_items(text_rows(1, 1300));
        // Called right after the update, when the view has not laid out the new rows yet. The
        // request must last until the layout reaches row 1299.
        list->show_last_row();
        QVERIFY(settle_layout(*list));
        QCOMPARE(list->currentIndex().row(), 1299);
        QCOMPARE(bar->value(), bar->maximum());
    }

    // Keys typed in the panel's search field move the current row: it looks current without
    // the keyboard focus.
    void currentRowLooksCurrentWithoutTheFocus() {
        const auto list = shown_list();
        QVERIFY(list);
        list->set_items(text_rows(1, 4));
        settle();
        list->setCurrentIndex(list->item_model()->index(2));
        // Showing the window may have given the list the focus, so it is taken away and checked
        // before the picture is made.
        list->clearFocus();
        QVERIFY(!list->hasFocus());
        const QImage image = list->viewport()->grab().toImage();
        // Samples the left edge of the card, which lies 4 px inside the row, at half height. The
        // colour of that outline tells the current row from the others.
        const auto outline = [&](int row) {
            const QRect rect = list->visualRect(list->item_model()->index(row));
            return image.pixelColor(rect.left() + 4, rect.center().y());
        };
        QCOMPARE(outline(2), QColor(palette::ACCENT));
        QCOMPARE(outline(1), QColor(palette::BORDER));
    }

    // The tiles share the width: four of 170 px take 680 of 700 px, three of 190 px take 570 of
    // 600. A view of 120 px still gets 168 px tiles, although one is wider than the view.
    void galleryGridFillsTheWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("tile");
        QTest::newRow("700 px: four columns") << 700 << 170;
        QTest::newRow("600 px: three columns") << 600 << 190;
        QTest::newRow("narrower than a tile") << 120 << 168;
    }
    void galleryGridFillsTheWidth() {
        QFETCH(int, width);
        QFETCH(int, tile);
        const auto list = shown_list();
        QVERIFY(list);
        list->set_items(text_rows(1, 3));
        // Adds what the frame takes, so that the viewport itself gets the wanted width. At 600 px
        // high, three tiles of 168 px in one column (504 px) need no scroll bar, which would
        // narrow it again.
        list->resize(width + list->width() - list->viewport()->width(), 600);
        list->set_gallery_mode(true);
        settle();
        QCOMPARE(list->viewport()->width(), width);
        QCOMPARE(list->gridSize(), QSize(tile, tile));
        // The view's grid and the delegate's tile must agree, or the cards would overlap or leave
        // gaps.
        QCOMPARE(list->delegate()->gallery_tile(), tile);
        QVERIFY(list->delegate()->gallery_mode());
        QCOMPARE(list->viewMode(), QListView::IconMode);
        QCOMPARE(list->movement(), QListView::Static);
        list->set_gallery_mode(false);
        settle();
        // An unset grid size is what lets the rows have their own heights again. A grid left over
        // from the gallery would force its tiles on the list.
        QCOMPARE(list->gridSize(), QSize());
        QCOMPARE(list->viewMode(), QListView::ListMode);
        QCOMPARE(list->visualRect(list->item_model()->index(1)).height(), 64);
    }

    // Decoded thumbnails are repainted in the row that asked; a failed decode is asked for
    // again only by the next repaint of its own, not by the drain.
    void thumbnailsRepaintTheirRowsOnceDecoded() {
        const auto list = shown_list(COLLECTION_LIST);
        QVERIFY(list);
        Record image{{record::ID, 4}, {record::CONTENT_TYPE, u"image"_s}, {record::CONTENT_BLOB, test::pngOf({90, 90}, Qt::red)},
                     {record::COLLECTION_ENTITY, u"favorite"_s}};
        // Has no mark of its kind and bytes that cannot be decoded; it is the row that must not be
        // tried again and again.
        Record broken{{record::ID, 5}, {record::CONTENT_TYPE, u"image"_s}, {record::CONTENT_BLOB, QByteArray("broken")}};
        list->set_items({image, broken});
        const QRect row = list->visualRect(list->item_model()->index(0));
        const auto red_in_row = [&] {
            // Grabs only the first row. Grabbing paints, and painting asks for missing thumbnails,
            // so polling the whole view would ask for the broken one each time.
            const QImage shot = list->viewport()->grab(row).toImage();
            for (int y = 0; y < shot.height(); ++y) {
                for (int x = 0; x < shot.width(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    // Near red is enough, as scaling may shift the colour a little.
                    if (c.red() > 240 && c.green() < 20 && c.blue() < 20)
                        return true;
                }
            }
            return false;
        };
        QTRY_VERIFY(red_in_row());
        QTest::qWait(300);
        // One decode for each row. The wait before this gives a repeated attempt on the broken row
        // time to show.
        QCOMPARE(decodes_.load(), 2);

        list->hide();
        // Cleared while the list is hidden, so on showing it the thumbnail has to be asked for and
        // decoded afresh.
        thumbnails_->clear();
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
        QTRY_VERIFY(red_in_row());
    }

    void drainRunsOnlyWhileShown() {
        const auto list = shown_list();
        QVERIFY(list);
        Record image{{record::ID, 4}, {record::CONTENT_TYPE, u"image"_s}, {record::CONTENT_BLOB, test::pngOf({30, 30}, Qt::green)}};
        list->hide();
        // Another view's request: with the list hidden nobody drains it.
        thumbnails_->request_thumbnail({EntityKind::History, 4}, image.value(record::CONTENT_BLOB).toByteArray(), 66, 48);
        // The decode has run, but its result waits outside the cache until someone drains it,
        // hence the size of 0 below.
        QTRY_COMPARE(decodes_.load(), 1);
        QTest::qWait(100);
        QCOMPARE(thumbnails_->size(), 0);
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));
        QCOMPARE(thumbnails_->size(), 1);  // drained at once when shown
    }

    // A decode that finishes while the list is shown is taken in as soon as the cache says
    // so, not at some later poll.
    void aFinishedDecodeIsTakenInWhenAnnounced() {
        const auto list = shown_list();
        QVERIFY(list);
        // Set up before the rows, or a quick decode could be announced before anyone listens.
        QSignalSpy announced(&thumbnails_->delivery(), &ThumbnailDelivery::results_ready);
        list->set_items({Record{{record::ID, 6}, {record::CONTENT_TYPE, u"image"_s},
                                {record::CONTENT_BLOB, test::pngOf({30, 30}, Qt::green)}}});
        QVERIFY(announced.wait());
        // Checked straight after the announcement with no further wait, so a drain at some later
        // tick would fail here.
        QCOMPARE(thumbnails_->size(), 1);
    }

    void imageDragLeavesAPrivatePngForLaterDeletion() {
        const auto list = shown_list();
        QVERIFY(list);
        list->set_items({Record{{record::ID, 8}, {record::CONTENT_TYPE, u"image"_s}, {record::CONTENT_BLOB, test::pngOf({40, 30}, Qt::blue)}},
                         Record{{record::ID, 9}, {record::CONTENT_TYPE, u"image"_s}, {record::CONTENT_BLOB, QByteArray("nope")}}});
        settle();
        QStringList* log = record_signals(*list);
        // The same gesture on a picture that decodes and on one that does not. For the second
        // there is nothing to offer, so no drag starts and no file is written.
        for (int row : {0, 1}) {
            const QPoint from = body_point(*list, row);
            send_mouse(*list, QEvent::MouseButtonPress, Qt::LeftButton, from, Qt::LeftButton);
            send_mouse(*list, QEvent::MouseMove, Qt::NoButton, from + QPoint(2, 0), Qt::LeftButton);
            send_mouse(*list, QEvent::MouseMove, Qt::NoButton, from + QPoint(40, 0), Qt::LeftButton);
            send_mouse(*list, QEvent::MouseButtonRelease, Qt::LeftButton, from + QPoint(40, 0));
        }
        // Only the image that decodes was dragged; neither drag copied.
        QCOMPARE(list->drags, 1);
        // The picture goes along both as PNG data and as the address of a file, for targets that
        // take only one of them.
        QVERIFY(list->formats.contains(u"image/png"_s) && list->formats.contains(u"text/uri-list"_s));
        QCOMPARE(*log, QStringList{});
        const QStringList pending = registry_->pending();
        // The file has to outlast the drag, since the target may read it after the drop. It is
        // left to the registry to delete later.
        QCOMPARE(pending.size(), 1);
        QCOMPARE(QFileInfo(pending.first()).absolutePath(), paths_->private_temp_root());
        QVERIFY(QFileInfo::exists(pending.first()));
    }

    void aRowWithoutItsBytesIsDrawnAndDraggedFromTheStore() {
        test::StoreFixture store;
        store.db().init_db();
        const QByteArray picture = test::pngOf({40, 30}, Qt::blue);
        const qint64 id = test::insert_row(store, {.type = u"image"_s, .size = picture.size(), .blob = picture});
        const auto bytes = std::make_shared<StoredItemBytes>(&store.db());
        // Runs before `bytes` and `store` are destroyed, and after the list is gone, because
        // locals go in reverse order. So the reader is closed while its database still exists.
        const auto closed = qScopeGuard([&bytes] { bytes->close(); });
        const auto list = shown_list();
        QVERIFY(list);
        list->set_stored_bytes(bytes);
        // Makes the row as a page of the list gets it: without the picture's bytes, which the
        // check below confirms.
        const Record row = StoredItemBytes::left_out(
            {{record::ID, id}, {record::CONTENT_TYPE, u"image"_s}, {record::CONTENT_BLOB, picture}});
        QVERIFY(record::blob_left_out(row));
        list->set_items({row});
        settle();
        // The key is made from the full bytes here and from what the row kept in the list. The
        // thumbnail is found only if both ways give the same key.
        QTRY_VERIFY(thumbnails_->contains(ThumbnailCache::thumbnail_key({EntityKind::History, id}, picture, 66, 48)));
        const QPoint from = body_point(*list, 0);
        send_mouse(*list, QEvent::MouseButtonPress, Qt::LeftButton, from, Qt::LeftButton);
        send_mouse(*list, QEvent::MouseMove, Qt::NoButton, from + QPoint(2, 0), Qt::LeftButton);
        send_mouse(*list, QEvent::MouseMove, Qt::NoButton, from + QPoint(40, 0), Qt::LeftButton);
        send_mouse(*list, QEvent::MouseButtonRelease, Qt::LeftButton, from + QPoint(40, 0));
        QCOMPARE(list->drags, 1);
        const QImage dragged = QImage::fromData(list->png);
        // The full size of 40 x 30 shows that the drag read the picture from the store and did not
        // fall back on the 66 x 48 thumbnail.
        QCOMPARE(dragged.size(), QSize(40, 30));
        QCOMPARE(dragged.pixelColor(5, 5), QColor(Qt::blue));
    }

    // Deleting history 7 from a collection list leaves favorite 7 on screen; the selection
    // is kept by id.
    void removalTakesTheEntity() {
        VirtualItemList collection(*services_, COLLECTION_LIST);
        collection.set_items({text_row(7, {{record::COLLECTION_ENTITY, u"history"_s}}),
                              text_row(7, {{record::COLLECTION_ENTITY, u"favorite"_s}}), text_row(8)});
        // Two rows go: the one marked as history 7, and row 8, which has no mark and so counts as
        // history.
        QCOMPARE(collection.remove_items({7, 8}, EntityKind::History), 2);
        QCOMPARE(collection.item_model()->items().size(), 1);
        QCOMPARE(collection.item_model()->items().first().value(record::COLLECTION_ENTITY), QVariant(u"favorite"_s));
        QCOMPARE(collection.visible_item_ids(), QList<qint64>{7});

        VirtualItemList history(*services_);
        history.set_items(text_rows(1, 4));
        history.set_select_mode(true);
        history.set_selected_ids({1, 2, 3});
        // A history list holds no favorites, so the same ids under the other kind remove nothing
        // and leave the selection alone.
        QCOMPARE(history.remove_items({1, 3}, EntityKind::Favorite), 0);
        QCOMPARE(history.remove_items({1, 3}, EntityKind::History), 2);
        // Removed rows leave the selection as well. This differs from set_items, which keeps
        // selected ids whose rows are absent.
        QCOMPARE(history.selected_ids(), QSet<qint64>{2});
        history.set_items({text_row(5), Record{{record::CONTENT_TEXT, u"no id"_s}}, text_row(2)});
        // The row without an id is passed over, and the others come in the order shown, not
        // sorted.
        QCOMPARE(history.visible_item_ids(), (QList<qint64>{5, 2}));
    }
};

}  // namespace test_virtual_item_list

QUARLO_TEST_MAIN(test_virtual_item_list::TestVirtualItemList)
#include "test_virtual_item_list.moc"
