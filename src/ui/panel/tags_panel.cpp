/*
 * Draws a chip for each tag in use and lists the rows that match the chosen one. Both refresh and
 * select_filter end in queue_query, which raises generation_, empties the list and runs the query
 * on the task pool, or on the calling thread when the pool does not take it. Either way the answer
 * ends in on_tag_browser_query_ready, which drops it if generation or context has moved on. rows_
 * mirrors what list_ shows and is what delete_result searches, so the two have to change together.
 */
#include "ui/panel/tags_panel.h"

#include "core/store/database.h"
#include "core/tasks/worker_pool.h"
#include "ui/items/manage_tags_dialog.h"
#include "ui/items/tag_display_color.h"
#include "ui/items/stored_item_bytes.h"
#include "ui/items/virtual_item_list.h"
#include "ui/kit/icons.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "ui/panel/chip_text.h"
#include "ui/panel/favorites_panel.h"
#include "ui/panel/chip_strip.h"
#include "ui/panel/panel_header.h"
#include "ui/panel/panel_log.h"
#include "ui/panel/panel_workers.h"
#include "ui/panel/quarlo_clipboard_window.h"
#include "ui/panel/tab_results_area.h"
#include "ui/panel/row_tags.h"
#include "utils/translator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

// Rows of both kinds, each marked with its own.
constexpr std::optional<EntityKind> TAG_BROWSER_LIST_ENTITY = std::nullopt;
// The fields whose change redraws the chips.
const QStringList TAG_CHIP_SIGNATURE_KEYS = {record::ID,         record::NAME,          record::COLOR,
                                             record::SORT_ORDER, record::HISTORY_COUNT, record::FAVORITE_COUNT};

// A tag on 3 history items and 2 favorites counts 5. refresh leaves out tags that count 0, and
// draw_chips shows the number after the name, as in "name (5)".
qint64 tag_assignments(const Record& tag) {
    return tag.value(record::HISTORY_COUNT).toLongLong() + tag.value(record::FAVORITE_COUNT).toLongLong();
}

QString tags_toolbar_style() {
    return u"QWidget#tagsToolbar { background: rgba(26, 29, 39, 153); border-bottom: 1px solid %1; }"_s.arg(
        palette::BORDER);
}

}  // namespace

// queue_query passes one id for a chosen chip and the ids of the tags in use under All, so "any"
// in tag_mode serves both cases.
Record TagsPanel::query_collection(const QList<qint64>& tag_ids) {
    QVariantList ids;
    for (const qint64 id : tag_ids)
        ids.append(id);
    return {{record::SCOPE, u"both"_s},
            {record::MATCH_MODE, u"all"_s},
            {record::QUERY_TEXT, QString()},
            {record::RULES, QVariantMap{{record::TAG_IDS, ids}, {u"tag_mode"_s, u"any"_s}}}};
}

TagsPanel::TagsPanel(QuarloClipboardWindow& window, Database* db, ItemServices& items, PanelWorkers& workers,
                     QWidget* parent)
    : QWidget(parent), window_(window), db_(db), items_(items), workers_(workers) {
    // A queued connection stores copies of the signal's arguments, for which Qt needs to know
    // their types.
    qRegisterMetaType<TagBrowserContext>();
    setObjectName(u"tagsPanel"_s);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(tags_toolbar_style());
    // Queued, because a pool thread emits the signal while the handler touches widgets, which must
    // happen on the interface thread.
    connect(this, &TagsPanel::tag_browser_query_ready, this, &TagsPanel::on_tag_browser_query_ready,
            Qt::QueuedConnection);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(make_toolbar());

    const TabResultsArea results = make_tab_results_area(window_, items_, TAG_BROWSER_LIST_ENTITY, u"tags"_s,
                                                         i18n::get(u"tags.no_assigned_items"_s), this);
    list_ = results.list;
    empty_lbl_ = results.empty_label;
    list_->setAccessibleName(i18n::get(u"main.tab_tags"_s));
    column->addWidget(results.area, 1);
    connect(list_, &VirtualItemList::entity_delete_requested, this, &TagsPanel::delete_result);
}

QWidget* TagsPanel::make_toolbar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(u"tagsToolbar"_s);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setFixedHeight(TOOLBAR_HEIGHT);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(6);

    strip_ = new ChipStrip(bar);
    strip_->setObjectName(u"tagsChipStrip"_s);
    row->addWidget(strip_, 1);

    manage_btn_ = new QPushButton(bar);
    manage_btn_->setObjectName(u"tagsManage"_s);
    manage_btn_->setFixedSize(TOOL_SIZE, TOOL_SIZE);
    manage_btn_->setIcon(ui_icon(u"sliders"_s));
    manage_btn_->setIconSize(QSize(17, 17));
    manage_btn_->setStyleSheet(styles::btn_icon(TOOL_SIZE));
    manage_btn_->setToolTip(i18n::get(u"tags.manage"_s));
    manage_btn_->setAccessibleName(i18n::get(u"tags.manage"_s));
    manage_btn_->setCursor(Qt::PointingHandCursor);
    connect(manage_btn_, &QPushButton::clicked, this, &TagsPanel::manage_tags);
    row->addWidget(manage_btn_);
    return bar;
}

void TagsPanel::set_active(bool active) {
    active_ = active;
}

TagBrowserContext TagsPanel::current_context() const {
    return {active_id_, record::ids_of(tags_)};
}

// ---- Chips ----

void TagsPanel::refresh() {
    if (!db_)
        return;
    QList<Record> in_use;
    try {
        for (const Record& tag : db_->list_tags()) {
            if (tag_assignments(tag) > 0)
                in_use.append(tag);
        }
    } catch (const std::exception& e) {
        qCDebug(lcPanel, "Tag browser counts unavailable: %s", e.what());
        // A failed read leaves the tab without tags, and the query below then ends at the empty
        // text.
        in_use.clear();
    }
    // A chosen tag that is deleted or loses its last assignment falls back to All; otherwise the
    // filter would name a tag that has no chip.
    if (active_id_ && !record::ids_of(in_use).contains(*active_id_))
        active_id_.reset();
    QList<Record> signature;
    for (const Record& tag : in_use) {
        Record fields;
        for (const QString& key : TAG_CHIP_SIGNATURE_KEYS)
            fields.insert(key, tag.value(key));
        signature.append(fields);
    }
    // Set before draw_chips and queue_query, which both read tags_.
    tags_ = in_use;
    // signature_ starts as nullopt, which differs even from an empty list, so the first refresh
    // draws the All chip although no tag is in use.
    if (signature != signature_) {
        draw_chips();
        signature_ = signature;
    }
    // Needed without a redraw too, since active_id_ may just have been reset.
    style_chips();
    strip_->fit(CHIP_HEIGHT);
    queue_query();
}

void TagsPanel::draw_chips() {
    strip_->clear_chips();
    // Emptied together with the strip, so that no entry refers to a button of the earlier drawing.
    chips_.clear();
    all_chip_ = make_chip(i18n::get(u"tags.all_assigned"_s), std::nullopt, QString());
    strip_->chips()->addWidget(all_chip_);
    for (const Record& tag : tags_) {
        const qint64 id = record::id(tag).value_or(0);
        const QString label =
            record::text_or_empty(tag.value(record::NAME)) + u" ("_s + QString::number(tag_assignments(tag)) + u')';
        QPushButton* chip = make_chip(label, id, record::text_or_empty(tag.value(record::COLOR)));
        chips_.insert(id, chip);
        strip_->chips()->addWidget(chip);
    }
    strip_->chips()->addStretch(1);
}

QPushButton* TagsPanel::make_chip(const QString& label, const std::optional<qint64>& tag_id, const QString& color) {
    auto* chip = new QPushButton(chip_button_text(label), strip_->widget());
    chip->setObjectName(tag_id ? u"tagsChip"_s : u"tagsChipAll"_s);
    chip->setCheckable(true);
    chip->setFixedHeight(CHIP_HEIGHT);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setAccessibleName(label);
    // Keeps the color as stored; the icon uses the one tag_display_color makes of it.
    chip->setProperty("tag_color", color);
    if (tag_id) {
        const QString drawn = tag_display_color(color);
        chip->setIcon(ui_icon(u"tag"_s, drawn, drawn, drawn, 14));
        chip->setIconSize(QSize(14, 14));
    }
    // tag_id is captured by copy, because the reference parameter is gone by the time the chip is
    // clicked.
    connect(chip, &QPushButton::clicked, this, [this, tag_id] { select_filter(tag_id); });
    return chip;
}

void TagsPanel::style_chips() {
    const auto style = [](QPushButton* chip, bool active) {
        // A checkable button flips its own state when clicked, so clicking the active chip would
        // leave it unchecked. Setting the state again here corrects that, and the blocker keeps
        // the change from sending signals.
        const QSignalBlocker quiet(chip);
        chip->setChecked(active);
        chip->setStyleSheet(active ? styles::btn_primary() : styles::btn_ghost());
    };
    if (all_chip_)
        style(all_chip_, !active_id_);
    for (auto it = chips_.cbegin(); it != chips_.cend(); ++it)
        style(it.value(), active_id_ == it.key());
}

void TagsPanel::select_filter(const std::optional<qint64>& tag_id) {
    active_id_ = tag_id;
    style_chips();
    queue_query();
}

QList<QPushButton*> TagsPanel::chips() const {
    QList<QPushButton*> out;
    for (int i = 0; i < strip_->chips()->count(); ++i) {
        // The layout ends in a stretch item that has no widget, so the cast gives null for it and
        // it is passed over.
        if (auto* chip = qobject_cast<QPushButton*>(strip_->chips()->itemAt(i)->widget()))
            out.append(chip);
    }
    return out;
}

QPushButton* TagsPanel::chip(const std::optional<qint64>& tag_id) const {
    return tag_id ? chips_.value(*tag_id) : all_chip_;
}

// The base class goes first; then the strip is fitted to the new width.
void TagsPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    strip_->fit(CHIP_HEIGHT);
}

// ---- The query ----

void TagsPanel::queue_query() {
    const TagBrowserContext context = current_context();
    const QList<qint64> selected = active_id_ ? QList<qint64>{*active_id_} : context.tag_ids;
    // Raised before the early return below, so that an answer still on its way for an earlier
    // query is dropped even when no new query starts.
    const int generation = ++generation_;
    rows_.clear();
    list_->set_items({});
    show_empty(selected.isEmpty() ? u"tags.no_assigned_items"_s : u"common.loading"_s);
    set_count(QString());
    if (selected.isEmpty() || !db_) {
        // No answer will come for this generation, so what is on screen now counts as its answer.
        shown_generation_ = generation;
        return;
    }

    // The task gets the database pointer, collection, generation and context as copies, so the
    // worker does not read members that the interface thread may be changing.
    Database* db = db_;
    const Record collection = query_collection(selected);
    const auto query = [db, collection] {
        return attach_collection_row_tags(
            *db, db->evaluate_collection(collection, QUERY_LIMIT, StoredItemBytes::LIST_TEXT_LIMIT));
    };
    // Turns an exception into text, so that it reaches the handler instead of leaving the worker's
    // task. An empty message is replaced, because the handler takes an empty error to mean
    // success.
    const auto answer = [query]() -> std::pair<QList<Record>, QString> {
        try {
            return {query(), QString()};
        } catch (const std::exception& e) {
            const QString error = QString::fromUtf8(e.what());
            return {{}, error.isEmpty() ? u"unknown error"_s : error};
        }
    };
    // The pool is joined before this tab goes, so the signal always has its sender.
    WorkerPool* pool = workers_.tasks();
    // Without a pool, or when submit returns false, the query runs below on this thread and the
    // handler is called directly, before queue_query returns.
    if (pool && pool->submit([this, answer, generation, context] {
            const auto [rows, error] = answer();
            Q_EMIT tag_browser_query_ready(generation, rows, error, context);
        }))
        return;
    const auto [rows, error] = answer();
    on_tag_browser_query_ready(generation, rows, error, context);
}

void TagsPanel::on_tag_browser_query_ready(int generation, const QList<Record>& rows, const QString& error,
                                           const TagBrowserContext& context) {
    // If the answer of generation 7 arrives when generation_ is 8, it is dropped and the list
    // stays as the newer query left it.
    if (generation != generation_ || context != current_context())
        return;
    shown_generation_ = generation;
    if (!error.isEmpty())
        qCWarning(lcPanel, "Tag browser evaluation failed: %s", qUtf8Printable(error));
    // A failed query is shown like one without results; the error itself goes only to the log.
    rows_ = error.isEmpty() ? rows : QList<Record>();
    list_->set_items(rows_);
    if (rows_.isEmpty()) {
        show_empty(u"tags.no_assigned_items"_s);
        set_count(QString());
        return;
    }
    empty_lbl_->hide();
    list_->show();
    set_count(i18n::get(u"main.count_items"_s, {{u"count"_s, rows_.size()}}));
}

void TagsPanel::show_empty(const QString& key) {
    list_->hide();
    empty_lbl_->setText(i18n::get(key));
    empty_lbl_->show();
}

// Text that comes while the tab is behind another is dropped, not kept; the next refresh in front
// writes the count anew.
void TagsPanel::set_count(const QString& text) {
    if (active_)
        window_.header()->set_count_text(text);
}

// ---- Actions ----

void TagsPanel::delete_result(qint64 item_id, EntityKind entity) {
    qsizetype index = -1;
    for (qsizetype i = 0; i < rows_.size(); ++i) {
        // Both id and entity must match, since a history row and a favorite in this mixed list can
        // have the same number.
        if (record::id(rows_.at(i)) == item_id && list_->row_entity(rows_.at(i)) == entity) {
            index = i;
            break;
        }
    }
    if (index < 0)
        return;
    if (entity == EntityKind::Favorite) {
        // Its removal refreshes this tab.
        window_.favorites_panel()->remove_favorite(item_id);
        return;
    }
    const Record row = rows_.takeAt(index);
    const QList<Record>& loaded = window_.history_page_items();
    // The position is the row's place in the history page, not in this tab. With 40 rows loaded
    // there, a row found at index 12 gives 12, and one not loaded keeps 40, just past the end.
    int position = int(loaded.size());
    for (qsizetype i = 0; i < loaded.size(); ++i) {
        if (record::id(loaded.at(i)) == item_id) {
            position = int(i);
            break;
        }
    }
    // Takes the row out of the list as takeAt did from rows_. The entity is passed along so that a
    // favorite with the same id stays.
    list_->remove_items({item_id}, EntityKind::History);
    // The count keeps its value until the store's answer refreshes the tab.
    if (rows_.isEmpty())
        show_empty(u"tags.no_assigned_items"_s);
    window_.begin_history_delete({{row, position}});
}

void TagsPanel::manage_tags() {
    if (!db_)
        return;
    ManageTagsDialog dialog(*db_, &window_);
    dialog.exec();
    // The dialog's result is not checked, so the tags are read again however it was closed.
    refresh();
}

}  // namespace quarlo
