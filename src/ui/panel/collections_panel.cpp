/*
 * Keeps a strip of collection chips and a result list in step with the store while the matching
 * runs on a worker pool. refresh() reads the collections, settles which one is chosen, redraws
 * what changed and asks for unknown counts through schedule_evaluation(); the task emits a signal
 * whose queued handler fills the caches, the chip labels and the list. generation_ ties a request
 * to its answer: a new request or an invalidation raises it, and an answer with an older number is
 * dropped. The edit, delete and Stack actions work on the collection named by active_id_, which is
 * looked up in the store again each time.
 */
#include "ui/panel/collections_panel.h"

#include "core/stack/clipboard_stack.h"
#include "core/stack/stack_names.h"
#include "core/store/database.h"
#include "core/tasks/worker_pool.h"
#include "ui/items/stored_item_bytes.h"
#include "ui/items/virtual_item_list.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/icons.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "ui/panel/collection_dialog.h"
#include "ui/panel/favorites_panel.h"
#include "ui/panel/chip_strip.h"
#include "ui/panel/panel_header.h"
#include "ui/panel/panel_log.h"
#include "ui/panel/panel_tab.h"
#include "ui/panel/panel_toast.h"
#include "ui/panel/panel_workers.h"
#include "ui/panel/queued_delivery.h"
#include "ui/panel/quarlo_clipboard_window.h"
#include "ui/panel/tab_results_area.h"
#include "ui/stack/stack_drawer.h"
#include "utils/json_bridge.h"
#include "utils/translator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

// The row's 6 px margins above and below leave 34 px of these 46, so the 30 px chips and tools
// fit; raise this height along with them.
constexpr int COLLECTIONS_TOOLBAR_HEIGHT = 46;
constexpr int COLLECTIONS_CHIP_HEIGHT = 30;
constexpr int COLLECTIONS_TOOL_SIZE = 30;
// Rows of both kinds, each marked with its own.
constexpr std::optional<EntityKind> COLLECTIONS_LIST_ENTITY = std::nullopt;

// What decides how the chips look and what the collections match; a change redraws the strip
// and makes every cached count stale.
QString collections_signature(const QList<Record>& collections) {
    // The fields go in as a list, so their order is fixed and equal collections give equal text. A
    // field that affects matching or the chip's look has to be listed here, or its change would
    // leave old counts in place.
    QVariantList parts;
    for (const Record& collection : collections)
        parts.append(QVariantList{collection.value(record::ID), collection.value(record::NAME),
                                  collection.value(record::COLOR), collection.value(record::SORT_ORDER),
                                  collection.value(record::UPDATED_AT), collection.value(record::SCOPE),
                                  collection.value(record::MATCH_MODE), collection.value(record::QUERY_TEXT),
                                  collection.value(record::RULES)});
    return QString::fromUtf8(json::dump(parts, json::Layout::CompactSorted));
}

QString collections_toolbar_style() {
    return u"QWidget#collectionsToolbar { background: rgba(26, 29, 39, 153); border-bottom: 1px solid %1; }"_s.arg(
        palette::BORDER);
}

}  // namespace

CollectionsPanel::CollectionsPanel(QuarloClipboardWindow& window, Database* db, ItemServices& items,
                                   PanelWorkers& workers, QWidget* parent)
    : QWidget(parent), window_(window), db_(db), items_(items), workers_(workers) {
    setObjectName(u"collectionsPanel"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    // The signal is emitted on a pool thread. The queued connection moves the handler to the
    // panel's own thread, where widgets, caches and the running_ flag may be touched without a
    // lock.
    connect(this, &CollectionsPanel::collection_evaluation_ready, this,
            &CollectionsPanel::on_collection_evaluation_ready, Qt::QueuedConnection);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(make_toolbar());

    const TabResultsArea results = make_tab_results_area(window_, items_, COLLECTIONS_LIST_ENTITY, u"collections"_s,
                                                         i18n::get(u"collections.empty"_s), this);
    list_ = results.list;
    empty_lbl_ = results.empty_label;
    column->addWidget(results.area, 1);
    connect(list_, &VirtualItemList::entity_delete_requested, this, &CollectionsPanel::delete_result);
}

QWidget* CollectionsPanel::make_toolbar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(u"collectionsToolbar"_s);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(collections_toolbar_style());
    bar->setFixedHeight(COLLECTIONS_TOOLBAR_HEIGHT);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(4);

    strip_ = new ChipStrip(bar);
    strip_->setObjectName(u"collectionsStrip"_s);
    row->addWidget(strip_, 1);

    const auto icon_tool = [bar](const QString& name, const QString& tip) {
        auto* button = new QPushButton(bar);
        button->setObjectName(name);
        button->setFixedSize(COLLECTIONS_TOOL_SIZE, COLLECTIONS_TOOL_SIZE);
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        button->setCursor(Qt::PointingHandCursor);
        return button;
    };
    stack_btn_ = icon_tool(u"collectionsStack"_s, i18n::get(u"stack.from_collection"_s));
    stack_btn_->setIcon(ui_icon(u"stack"_s));
    stack_btn_->setIconSize(QSize(17, 17));
    stack_btn_->setStyleSheet(styles::btn_icon(COLLECTIONS_TOOL_SIZE));
    connect(stack_btn_, &QPushButton::clicked, this, &CollectionsPanel::show_collection_stack_menu);
    row->addWidget(stack_btn_);

    new_btn_ = icon_tool(u"collectionsNew"_s, i18n::get(u"collections.new"_s));
    new_btn_->setIcon(ui_icon(u"add"_s));
    new_btn_->setIconSize(QSize(17, 17));
    new_btn_->setStyleSheet(styles::btn_icon(COLLECTIONS_TOOL_SIZE));
    connect(new_btn_, &QPushButton::clicked, this, &CollectionsPanel::new_collection);
    row->addWidget(new_btn_);

    edit_btn_ = new QPushButton(i18n::get(u"common.edit"_s), bar);
    edit_btn_->setObjectName(u"collectionsEdit"_s);
    edit_btn_->setToolTip(edit_btn_->text());
    edit_btn_->setAccessibleName(edit_btn_->text());
    edit_btn_->setFixedHeight(COLLECTIONS_TOOL_SIZE);
    edit_btn_->setStyleSheet(styles::btn_ghost());
    edit_btn_->setCursor(Qt::PointingHandCursor);
    connect(edit_btn_, &QPushButton::clicked, this, &CollectionsPanel::edit_collection);
    row->addWidget(edit_btn_);

    delete_btn_ = icon_tool(u"collectionsDelete"_s, i18n::get(u"common.delete"_s));
    delete_btn_->setIcon(ui_icon(u"trash"_s, QString(palette::RED), u"#FFFFFF"_s));
    delete_btn_->setIconSize(QSize(16, 16));
    // The appended rule comes last in the sheet and so overrides the button style's padding, which
    // leaves the 30 px square to the icon.
    delete_btn_->setStyleSheet(styles::btn_danger() + u"QPushButton { padding: 0; }"_s);
    connect(delete_btn_, &QPushButton::clicked, this, &CollectionsPanel::delete_collection);
    row->addWidget(delete_btn_);

    // These three need a chosen collection, and none is known until refresh() has read the store;
    // it enables them from then on.
    for (QPushButton* button : {stack_btn_, edit_btn_, delete_btn_})
        button->setEnabled(false);
    return bar;
}

void CollectionsPanel::set_active(bool active) {
    active_ = active;
    if (active)
        update_count_label();
}

void CollectionsPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The strip is fitted again here because a new panel width changes how much room the chips
    // have.
    strip_->fit(COLLECTIONS_CHIP_HEIGHT);
}

// ---- Collections and chips ----

QList<Record> CollectionsPanel::read_collections() {
    if (!db_)
        return {};
    try {
        return db_->list_collections();
    } catch (const std::exception& e) {
        // A failed read is reported and then looks like a store without collections to the
        // callers, so none of them has to handle an exception.
        report("Reading the smart collections", e);
        return {};
    }
}

std::optional<Record> CollectionsPanel::active_collection() {
    // This test must come before the loop: two empty optionals compare equal, so without it a
    // record that has no id would pass for the chosen one.
    if (!active_id_)
        return std::nullopt;
    for (const Record& collection : read_collections()) {
        if (record::id(collection) == active_id_)
            return collection;
    }
    return std::nullopt;
}

QString CollectionsPanel::chip_label(const Record& collection) const {
    const std::optional<qint64> id = record::id(collection);
    // An ellipsis stands for a count not yet known. Evaluation stops at 501 matches, so a cached
    // 501 gives "500+" while 500 is exact and shown as it is. A collection named "R&D" with 12
    // matches becomes "R&&D (12)", which the button paints with a single ampersand.
    QString count = QString(QChar(0x2026));
    if (id && count_cache_.contains(*id)) {
        const int known = count_cache_.value(*id);
        count = known > SHOWN_ROWS ? u"500+"_s : QString::number(known);
    }
    // A button would take an ampersand of the name for a mnemonic.
    return QString(collection.value(record::NAME).toString()).replace(u'&', u"&&"_s) + u" ("_s + count + u')';
}

void CollectionsPanel::draw_chips(const QList<Record>& collections) {
    strip_->clear_chips();
    // The map holds plain pointers to the chips of the strip, so both are emptied together; an
    // entry left behind would point to a button that is no longer shown.
    chips_by_id_.clear();
    for (const Record& collection : collections) {
        const std::optional<qint64> id = record::id(collection);
        if (!id)
            continue;
        auto* chip = new QPushButton(chip_label(collection), strip_->widget());
        chip->setObjectName(u"collectionChip"_s);
        chip->setCheckable(true);
        chip->setFixedHeight(COLLECTIONS_CHIP_HEIGHT);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFocusPolicy(Qt::TabFocus);
        const qint64 chosen = *id;
        connect(chip, &QPushButton::clicked, this, [this, chosen] { select_collection(chosen); });
        chips_by_id_.insert(chosen, chip);
        strip_->chips()->addWidget(chip);
    }
    // The stretch takes the spare width and keeps the chips at the left. It is a layout item
    // without a widget, which chips() has to skip.
    strip_->chips()->addStretch(1);
    style_chips();
    strip_->fit(COLLECTIONS_CHIP_HEIGHT);
}

void CollectionsPanel::style_chips() {
    for (auto it = chips_by_id_.cbegin(); it != chips_by_id_.cend(); ++it) {
        // An empty active_id_ equals no key, so without a chosen collection each chip is drawn as
        // unchosen.
        const bool chosen = active_id_ == it.key();
        it.value()->setChecked(chosen);
        it.value()->setStyleSheet(chosen ? styles::btn_primary() : styles::btn_ghost());
    }
}

void CollectionsPanel::label_chips(const QList<Record>& collections) {
    for (const Record& collection : collections) {
        // A collection added since the chips were drawn has no button yet; value() then gives null
        // and it is skipped until the next redraw.
        if (QPushButton* button = chips_by_id_.value(record::id(collection).value_or(0)))
            button->setText(chip_label(collection));
    }
    // New numbers change the width of the chips, for instance from "…" to "500+", so the strip is
    // fitted once after all texts are set.
    strip_->fit(COLLECTIONS_CHIP_HEIGHT);
}

QList<QPushButton*> CollectionsPanel::chips() const {
    QList<QPushButton*> out;
    for (int i = 0; i < strip_->chips()->count(); ++i) {
        if (auto* button = qobject_cast<QPushButton*>(strip_->chips()->itemAt(i)->widget()))
            out.append(button);
    }
    return out;
}

void CollectionsPanel::refresh() {
    const QList<Record> collections = read_collections();
    const auto listed = [&collections](qint64 id) {
        return std::any_of(collections.cbegin(), collections.cend(),
                           [id](const Record& collection) { return record::id(collection) == id; });
    };
    // The choice is settled before anything is drawn, since style_chips() and the result list read
    // it. A chosen collection that still exists stays chosen; one that has gone gives way to the
    // first in the list.
    if (collections.isEmpty())
        active_id_.reset();
    else if (!active_id_ || !listed(*active_id_))
        active_id_ = record::id(collections.first());

    const QString signature = collections_signature(collections);
    if (signature != signature_) {
        // The caches are emptied before the chips are drawn because chip_label() reads
        // count_cache_; in the other order the new chips would carry counts of the old rules. On
        // the first call signature_ is unset and differs from any text, so the strip is drawn even
        // for an empty list.
        count_cache_.clear();
        result_cache_.clear();
        draw_chips(collections);
        signature_ = signature;
    } else {
        style_chips();
    }
    for (QPushButton* button : {stack_btn_, edit_btn_, delete_btn_})
        button->setEnabled(active_id_.has_value());

    std::optional<QList<Record>> rows;
    if (active_id_ && result_cache_.contains(*active_id_))
        rows = result_cache_.value(*active_id_);
    // Without cached rows for a chosen collection the list shows the loading text; without a
    // choice it shows the empty text at once.
    rebuild_results(rows, active_id_ && !rows);

    const bool unknown = std::any_of(collections.cbegin(), collections.cend(), [this](const Record& collection) {
        return !count_cache_.contains(record::id(collection).value_or(0));
    });
    // One missing count leads to a run over all collections, not just the unknown one. When all
    // are known nothing is evaluated, so repeated refreshes are cheap.
    if (unknown)
        schedule_evaluation(collections, ++generation_);
}

void CollectionsPanel::invalidate(bool refresh_visible) {
    // Raising the number also disowns a task that is running now: its answer, computed from the
    // data before the change, will no longer match and cannot refill the caches cleared below.
    ++generation_;
    count_cache_.clear();
    result_cache_.clear();
    if (refresh_visible && active_ && window_.isVisible())
        QTimer::singleShot(0, this, [this] {
            // The tab may have been left between the call and this turn of the event loop, so it
            // is checked again. With the panel as context object the timer does nothing once the
            // panel is destroyed.
            if (active_)
                refresh();
        });
}

// ---- Evaluation ----

void CollectionsPanel::schedule_evaluation(const QList<Record>& collections, int generation) {
    if (!db_)
        return;
    if (running_) {
        // Only the fact that something was asked is kept, not the arguments. Any number of
        // requests during one run collapse into a single later run, which reads the collections
        // and the generation afresh.
        pending_ = true;
        return;
    }
    WorkerPool* pool = workers_.tasks();
    if (!pool)
        return;
    running_ = true;
    // The task works on copies taken here and does not read the panel's members, which may change
    // while it runs. Zero stands for no chosen collection.
    const qint64 active_id = active_id_.value_or(0);
    Database* db = db_;
    // The pool is joined before this panel goes, so the signal always has its sender.
    const bool submitted = pool->submit([this, db, collections, generation, active_id] {
        // An exception ends the loop but keeps the counts gathered so far; collections without an
        // entry stay unknown.
        QMap<qint64, int> counts;
        QList<Record> rows;
        try {
            for (const Record& collection : collections) {
                const QList<Record> matches =
                    db->evaluate_collection(collection, COUNT_LIMIT, StoredItemBytes::LIST_TEXT_LIMIT);
                const qint64 id = record::id(collection).value_or(0);
                counts.insert(id, int(matches.size()));
                if (id == active_id)
                    rows = matches.mid(0, SHOWN_ROWS);
            }
        } catch (const std::exception& e) {
            qCWarning(lcPanel, "Collection background evaluation failed: %s", e.what());
        }
        // This stands outside the try block so that it is reached after a failure too. Without the
        // signal running_ would stay set and later requests would only be remembered, not run.
        Q_EMIT collection_evaluation_ready(generation, counts, active_id, rows);
    });
    if (!submitted)
        running_ = false;
}

void CollectionsPanel::on_collection_evaluation_ready(int generation, const QMap<qint64, int>& counts,
                                                      qint64 active_id, const QList<Record>& rows) {
    running_ = false;
    // Suppose a task runs with generation 4 and two more clicks raise it to 6. Its answer is
    // ignored, and the one pending request then runs with 6. Note that running_ is cleared before
    // this test, since a stale answer also means that the task has ended.
    if (generation == generation_) {
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            count_cache_.insert(it.key(), it.value());
        // The rows count only when the collection they belong to was evaluated to its end.
        if (active_id != 0 && counts.contains(active_id))
            result_cache_.insert(active_id, rows);
        label_chips(read_collections());
        // Rows are put on screen only if their collection is still the chosen one.
        if (active_id != 0 && active_id_ == active_id && result_cache_.contains(active_id))
            rebuild_results(rows, false);
    }
    if (pending_) {
        pending_ = false;
        // running_ is already false here, so this call starts a task instead of marking itself
        // pending again. All collections are evaluated, as the skipped requests may have asked for
        // different ones.
        schedule_evaluation(read_collections(), generation_);
    }
}

void CollectionsPanel::select_collection(qint64 collection_id) {
    if (active_id_ == collection_id)
        return;
    active_id_ = collection_id;
    style_chips();
    const QList<Record> collections = read_collections();
    std::optional<QList<Record>> rows;
    // Cached rows appear at once, yet the collection is evaluated again below and the answer
    // replaces them.
    if (result_cache_.contains(collection_id))
        rows = result_cache_.value(collection_id);
    // While its rows are on their way the list says it is loading, counted or not.
    rebuild_results(rows, !rows);
    // Another collection opens at its top.
    list_->show_first_row();
    // A running task for the former choice becomes stale with this. If none runs, just the clicked
    // collection is evaluated; the other counts stay cached.
    ++generation_;
    for (const Record& collection : collections) {
        if (record::id(collection) == collection_id)
            schedule_evaluation({collection}, generation_);
    }
}

// ---- Results ----

void CollectionsPanel::rebuild_results(const std::optional<QList<Record>>& rows, bool loading) {
    // The store is asked whether the collection still exists, which decides between "no results"
    // and the text for having no collection at all. Either text is visible only while there are no
    // rows.
    const bool chosen = active_collection().has_value();
    shown_rows_ = rows.value_or(QList<Record>()).mid(0, SHOWN_ROWS);
    list_->set_items(shown_rows_);
    const bool any = !shown_rows_.isEmpty();
    empty_lbl_->setText(i18n::get(loading  ? u"common.loading"_s
                                  : chosen ? u"collections.no_results"_s
                                           : u"collections.empty"_s));
    list_->setVisible(any);
    empty_lbl_->setVisible(!any);
    update_count_label();
}

void CollectionsPanel::update_count_label() {
    // The header is shared with other tabs, so a result arriving in the background must not write
    // to it; set_active() catches up when this tab comes to the front. The number is that of the
    // listed rows, hence 500 at most, also where the chip says "500+".
    if (!active_)
        return;
    window_.header()->set_count_text(
        shown_rows_.isEmpty() ? QString() : i18n::get(u"main.count_items"_s, {{u"count"_s, shown_rows_.size()}}));
}

void CollectionsPanel::delete_result(qint64 item_id, EntityKind entity) {
    // Id and entity are compared together because the list mixes history rows and favorites, and
    // an id alone does not tell which kind is meant.
    const auto found = std::find_if(shown_rows_.cbegin(), shown_rows_.cend(), [this, item_id, entity](const Record& row) {
        return record::id(row) == item_id && list_->row_entity(row) == entity;
    });
    if (found == shown_rows_.cend())
        return;
    if (entity == EntityKind::Favorite) {
        // Confirms, removes and tells the collections they are out of date.
        window_.favorites_panel()->remove_favorite(item_id);
        return;
    }
    // The row is copied before removeAt() below makes the iterator invalid. The entity mark
    // belongs to the collection's result, so it is taken off before the row goes to the history.
    Record row = *found;
    row.remove(record::COLLECTION_ENTITY);
    const QList<Record>& loaded = window_.history_page_items();
    // A row that the history page has not loaded gets the position after its last one: with 50
    // rows loaded that is 50. A loaded row gives its real index and its own record instead.
    int position = int(loaded.size());
    for (qsizetype i = 0; i < loaded.size(); ++i) {
        if (record::id(loaded.at(i)) == item_id) {
            position = int(i);
            row = loaded.at(i);
            break;
        }
    }
    shown_rows_.removeAt(found - shown_rows_.cbegin());
    list_->remove_items({item_id}, entity);
    // The cached list is a separate value and still holds the row, so it is replaced; otherwise
    // choosing this collection again would bring the deleted row back.
    if (active_id_ && result_cache_.contains(*active_id_))
        result_cache_.insert(*active_id_, shown_rows_);
    if (shown_rows_.isEmpty()) {
        list_->hide();
        empty_lbl_->setText(i18n::get(u"collections.no_results"_s));
        empty_lbl_->show();
    }
    update_count_label();
    // Its completion makes the counts and results stale.
    window_.begin_history_delete({{row, position}});
}

// ---- Tools ----

void CollectionsPanel::new_collection() {
    if (!db_)
        return;
    CollectionDialog dialog(*db_, std::nullopt, &window_);
    if (dialog.exec() != QDialog::Accepted || !dialog.collection_id())
        return;
    // Set before refresh(), which keeps a choice it finds in the store and so opens the new
    // collection.
    active_id_ = dialog.collection_id();
    refresh();
}

void CollectionsPanel::save_current_search(const QString& text) {
    const QString query = text.trimmed();
    if (!db_ || query.isEmpty())
        return;
    CollectionDialog dialog(*db_, std::nullopt, &window_);
    dialog.query()->setText(query);
    if (dialog.exec() != QDialog::Accepted || !dialog.collection_id())
        return;
    // Chosen before the switch, so that the tab comes to the front with the saved collection as
    // its choice.
    active_id_ = dialog.collection_id();
    window_.switch_tab(PanelTab::Collections);
}

void CollectionsPanel::edit_collection() {
    const std::optional<Record> collection = active_collection();
    if (!db_ || !collection)
        return;
    CollectionDialog dialog(*db_, collection, &window_);
    if (dialog.exec() == QDialog::Accepted)
        refresh();
}

void CollectionsPanel::delete_collection() {
    const std::optional<Record> collection = active_collection();
    if (!db_ || !collection)
        return;
    const QString name = collection->value(record::NAME).toString();
    if (!dialogs::confirm(&window_, i18n::get(u"collections.delete"_s),
                          dialogs::UserText{i18n::get(u"collections.delete_confirm"_s, {{u"name"_s, name}})},
                          u"common.yes"_s, u"common.no"_s, true))
        return;
    try {
        db_->delete_collection(record::id(*collection).value_or(0));
    } catch (const std::exception& e) {
        report("Deleting the smart collection", e);
        return;
    }
    // With the choice empty, refresh() moves on to the first remaining collection, or disables the
    // tools if none is left.
    active_id_.reset();
    refresh();
}

void CollectionsPanel::show_collection_stack_menu() {
    if (!active_id_)
        return;
    QMenu menu(&window_);
    menu.setStyleSheet(styles::menu_style());
    QAction* add = menu.addAction(ui_icon(u"stack"_s), i18n::get(u"stack.create_from_collection"_s));
    QAction* profile = menu.addAction(ui_icon(u"save"_s), i18n::get(u"stack.profile_from_collection"_s));
    const QAction* chosen = menu.exec(stack_btn_->mapToGlobal(stack_btn_->rect().bottomLeft()));
    // A menu closed without a choice returns null, which equals neither action, so nothing
    // happens.
    if (chosen == add)
        add_collection_to_stack();
    else if (chosen == profile)
        save_collection_as_profile();
}

void CollectionsPanel::read_stack_rows(std::function<void(const Record&, const QList<Record>&)> use) {
    // The collection is read on the panel's thread and copied into the task, so choosing another
    // one meanwhile does not change what is handed on.
    const std::optional<Record> collection = active_collection();
    WorkerPool* pool = workers_.tasks();
    if (!db_ || !collection || !pool)
        return;
    Database* db = db_;
    // Every match, however many: the history's size bounds them.
    const bool submitted = pool->submit([this, db, collection = *collection, use = std::move(use)] {
        QList<Record> rows;
        QString error;
        try {
            const qint64 history = db->item_count();
            // A history of 40 items still asks for 500 matches, one of 12000 asks for 12000, and
            // the upper bound keeps the conversion to int from overflowing.
            rows = db->evaluate_collection(collection, int(std::clamp<qint64>(history, SHOWN_ROWS, std::numeric_limits<int>::max())));
            for (Record& row : rows)
                row.insert(record::STACK_ENTITY,
                           row.value(record::COLLECTION_ENTITY).toString() == entity_kind_text(EntityKind::Favorite)
                               ? stack::ENTITY_FAVORITE
                               : stack::ENTITY_HISTORY);
        } catch (const std::exception& e) {
            // Only the text crosses to the delivery; it is wrapped in an exception again there
            // because report() expects one.
            error = QString::fromUtf8(e.what());
        }
        deliver_queued(this, [this, collection, rows, error, use] {
            if (!error.isEmpty()) {
                report("Reading the collection's items", std::runtime_error(error.toStdString()));
                return;
            }
            use(collection, rows);
        });
    });
    if (!submitted)
        qCDebug(lcPanel, "The collection's items were not read: the task pool has stopped.");
}

void CollectionsPanel::add_collection_to_stack() {
    read_stack_rows([this](const Record&, const QList<Record>& rows) {
        ClipboardStack& stack = window_.stack();
        try {
            // The matches in their order, in runs of one entity (favorites come first); a locked
            // Stack refuses the first run and says so itself.
            for (qsizetype start = 0; start < rows.size();) {
                // For two favorites followed by three history rows the first pass takes indexes 0
                // to 1 and the second 2 to 4. Each pass advances by at least one row, so the loop
                // ends.
                const QString entity = rows.at(start).value(record::STACK_ENTITY).toString();
                qsizetype end = start;
                while (end < rows.size() && rows.at(end).value(record::STACK_ENTITY).toString() == entity)
                    ++end;
                // A refused run ends the whole action, so no later run is added and no success
                // message appears.
                if (!stack.add_many(rows.mid(start, end - start), entity))
                    return;
                start = end;
            }
        } catch (const std::exception& e) {
            report("Adding the collection to the Clipboard Stack", e);
            return;
        }
        // Without rows add_many() was not called and a locked Stack could not refuse, so it is
        // checked here to keep the "added" message from appearing. An unlocked Stack gets the
        // message with a count of 0.
        if (rows.isEmpty() && stack.locked())
            return;
        window_.toast()->show_message(i18n::get(u"stack.added_count"_s, {{u"count"_s, rows.size()}}),
                                      STACK_ADDED_MS);
    });
}

void CollectionsPanel::save_collection_as_profile() {
    read_stack_rows([this](const Record& collection, const QList<Record>& rows) {
        window_.stack_drawer()->create_profile_from_items(rows, collection.value(record::NAME).toString());
    });
}

void CollectionsPanel::report(const char* action, const std::exception& error) {
    window_.report_store_error(action, error);
}

}  // namespace quarlo
