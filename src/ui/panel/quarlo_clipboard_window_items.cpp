/*
 * Takes a row and its entity kind from a list, card, menu or drop and carries the request through
 * to the clipboard, the Stack, a drawer or the database. Rows from a list may be shortened, so the
 * copy, menu and detail paths first pass them through stored_bytes_. Exceptions caught here end in
 * report_store_error, which shows a toast and leaves the request unfinished. The last part works
 * the other way round: after an edit or a tag change it drops stale query results, patches the
 * loaded rows and refreshes the views that show them.
 */
#include "ui/panel/quarlo_clipboard_window.h"

#include <QTimer>

#include "core/capture/payload_writer.h"
#include "core/stack/clipboard_stack.h"
#include "core/store/database.h"
#include "core/store/entity_kind.h"
#include "ui/items/favorite_item_actions.h"
#include "ui/items/history_item_actions.h"
#include "ui/items/item_detail_drawer.h"
#include "ui/items/item_services.h"
#include "ui/items/item_texts.h"
#include "ui/items/stored_item_bytes.h"
#include "ui/panel/collections_panel.h"
#include "ui/panel/favorites_panel.h"
#include "ui/panel/history_deletions.h"
#include "ui/panel/history_pin_writer.h"
#include "ui/panel/history_search_bar.h"
#include "ui/panel/history_sections.h"
#include "ui/panel/panel_log.h"
#include "ui/panel/panel_toast.h"
#include "ui/panel/row_tags.h"
#include "ui/panel/tags_panel.h"
#include "ui/stack/stack_drawer.h"
#include "utils/failure_text.h"
#include "utils/search_syntax.h"
#include "utils/translator.h"

// What the panel does with the items its lists and cards ask for: copies, the Stack, the
// context menu, the details, and the tags of the loaded rows.

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int STACK_ADDED_TOAST_MS = 1200;
constexpr int STORE_ERROR_TOAST_MS = 2600;

}  // namespace

// Common end of the catch blocks below. It calls ensure_built() itself because toast_ is created
// in build_ui, and add_stack_by_id can fail without having called it.
void QuarloClipboardWindow::report_store_error(const char* action, const std::exception& error) {
    ensure_built();
    toast_->show_message(failure_text(error, u"errors.store_failed"_s, lcPanel, action),
                         STORE_ERROR_TOAST_MS);
}

// Works in a fixed order: complete the row, read the extra formats of a history item, write the
// clipboard, count a favorite's use, confirm. Each failing step reports and returns, so the copy
// toast appears only when all of them passed. When counting the use fails, the clipboard has
// already been written.
void QuarloClipboardWindow::virtual_copy(const Record& row, EntityKind entity) {
    ensure_built();
    const Record item = stored_bytes_->completed(row, entity);
    const std::optional<qint64> id = record::id(item);
    // Stays empty for a favorite, without a database or without an id; the clipboard then gets
    // only what the record itself holds.
    QList<Record> formats;
    if (entity == EntityKind::History && db_ && id) {
        // Without its formats the item would land on the clipboard only in part.
        try {
            formats = db_->get_clipboard_formats(*id);
        } catch (const std::exception& e) {
            report_store_error("Reading the stored formats", e);
            return;
        }
    }
    if (!items_.clipboard().writer().apply_item_to_clipboard(item, formats,
                                                             u"virtual-"_s + entity_kind_text(entity) + u"-copy"_s)) {
        report_copy_failure(item, entity);
        return;
    }
    if (entity == EntityKind::Favorite && db_ && id) {
        try {
            db_->mark_favorite_used(*id);
        } catch (const std::exception& e) {
            report_store_error("Counting the favorite's use", e);
            return;
        }
    }
    show_copy_toast();
    // A history row joins the path that the clicked signal of HistoryItemActions takes, so both
    // ways of copying have the same follow-up.
    if (entity == EntityKind::History && id)
        on_card_copied(*id);
}

// Looks the item up again to tell a row that has gone from one that is still there but could not
// be written. Without a database or an id there is nothing to look up, and the item counts as
// stored.
void QuarloClipboardWindow::report_copy_failure(const Record& item, EntityKind entity) {
    const std::optional<qint64> id = record::id(item);
    bool stored = true;
    if (db_ && id) {
        try {
            stored = entity == EntityKind::Favorite ? db_->get_favorite(*id).has_value() : db_->get_item(*id).has_value();
        } catch (const std::exception& e) {
            report_store_error("Reading the item that could not be copied", e);
            return;
        }
    }
    qCWarning(lcPanel, "Copy of %s item %lld failed.", qUtf8Printable(entity_kind_text(entity)),
              static_cast<long long>(id.value_or(0)));
    toast_->show_message(items::copy_failure_text(item, stored), STORE_ERROR_TOAST_MS);
}

// Shared by the stack_requested signal of the history actions and by add_stack_by_id, so a menu
// choice and a drop are confirmed alike.
void QuarloClipboardWindow::add_item_to_stack(const Record& item, EntityKind entity) {
    ensure_built();
    // A locked Stack refuses and says so itself.
    bool added = false;
    try {
        added = stack_.add(item, entity_kind_text(entity));
    } catch (const std::exception& e) {
        report_store_error("Adding to the Clipboard Stack", e);
        return;
    }
    if (added)
        toast_->show_message(i18n::get(u"stack.added"_s), STACK_ADDED_TOAST_MS);
}

// A drop on the header's Stack button brings only a kind and an id, so the row is read here first.
// If the row no longer exists, item stays empty and nothing happens.
void QuarloClipboardWindow::add_stack_by_id(EntityKind entity, qint64 item_id) {
    if (!db_)
        return;
    std::optional<Record> item;
    try {
        item = entity == EntityKind::Favorite ? db_->get_favorite(item_id) : db_->get_item(item_id);
    } catch (const std::exception& e) {
        report_store_error("Reading the dropped item", e);
        return;
    }
    if (item)
        add_item_to_stack(*item, entity);
}

// The favorites panel makes the actions for its own rows, while those for history are made and
// wired here. The window becomes the parent of the history actions, so a caller that needs them
// only briefly must delete them, as virtual_context_menu does.
ItemActions* QuarloClipboardWindow::make_item_actions(const Record& item, EntityKind entity) {
    // The actions edit their row in place, so the row must outlive them.
    auto row = std::make_shared<Record>(item);
    ItemActions* actions = nullptr;
    if (entity == EntityKind::Favorite) {
        actions = favorites_->make_fav_actions(*row, this);
    } else {
        // Trimmed first, so a search of blanks alone puts no highlight into the row.
        const QString text = search_bar_->search_text().trimmed();
        if (!text.isEmpty())
            row->insert(record::HIGHLIGHT_QUERY, history_highlight_text(text));
        const qint64 id = record::id(*row).value_or(0);
        auto* history = new HistoryItemActions(
            items_, *row, this, [this](const QString& confirmation) { show_copy_toast(confirmation); },
            [this, id] { on_item_edited(id); }, db_);
        history->setParent(this);
        connect(history, &HistoryItemActions::stack_requested, this, &QuarloClipboardWindow::add_item_to_stack);
        connect(history, &HistoryItemActions::pin_toggled, pins_, &HistoryPinWriter::toggle);
        connect(history, &HistoryItemActions::delete_requested, deletions_, &HistoryDeletions::delete_item);
        connect(history, &HistoryItemActions::clicked, this, &QuarloClipboardWindow::on_card_copied);
        connect(history, &HistoryItemActions::details_requested, this, &QuarloClipboardWindow::show_item_details);
        actions = history;
    }
    // The lambda holds the shared row and so keeps it alive after this method returns. QObject
    // emits destroyed from its base destructor, when the destructors of the derived actions have
    // already run, so these can still use the row.
    connect(actions, &QObject::destroyed, this, [row]() mutable { row.reset(); });
    return actions;
}

void QuarloClipboardWindow::virtual_context_menu(const Record& item, EntityKind entity,
                                                 const QPoint& global_pos) {
    ensure_built();
    ItemActions* actions = make_item_actions(stored_bytes_->completed(item, entity), entity);
    actions->show_context_menu(global_pos);
    // What the menu started may still reach the actions until the event loop turns.
    actions->deleteLater();
}

// The edited row is read again with the whole page; the edit is the panel's own change, so
// the revision poll must not take it for one made elsewhere.
void QuarloClipboardWindow::on_item_edited(qint64) {
    if (!db_)
        return;
    // The zero timer lets the current handler finish before the page is read again, so the
    // revision is accepted first. With pump_ as context, the call is dropped if the pump is
    // destroyed before then.
    QTimer::singleShot(0, pump_, [this] { pump_->apply_filter(search_bar_->search_text()); });
    pump_->accept_current_revision();
    refresh_shown_tags();
    collections_->invalidate();
}

void QuarloClipboardWindow::show_item_details(const Record& item, EntityKind entity) {
    ensure_built();
    // build_ui creates this drawer only when there is a database.
    if (!detail_drawer_)
        return;
    stack_drawer_->hide();
    position_drawers();
    detail_drawer_->show_item(stored_bytes_->completed(item, entity), entity);
}

// With ids given, the refresh is meant for those rows; on_tag_catalog_changed passes nullopt
// because a catalog change names no rows. History rows are patched in place, without running their
// query again.
void QuarloClipboardWindow::refresh_loaded_entity_tags(EntityKind entity, const std::optional<QList<qint64>>& ids) {
    ensure_built();
    if (entity == EntityKind::Favorite) {
        favorites_->refresh_loaded_tags(ids);
        return;
    }
    if (!db_)
        return;
    const QList<qint64> wanted = ids_to_refresh(pump_->all_items(), ids);
    if (wanted.isEmpty())
        return;
    QMap<qint64, QVariantList> tags;
    try {
        tags = read_row_tags(*db_, entity, wanted);
    } catch (const std::exception& e) {
        report_store_error("Reading the tags of the shown items", e);
        return;
    }
    for (auto it = tags.cbegin(); it != tags.cend(); ++it)
        pump_->patch_loaded_row(it.key(), {{record::ROW_TAGS, it.value()}});
}

// Stale results are dropped before the rows are patched, and the views are redrawn last, from the
// new tags.
void QuarloClipboardWindow::on_tag_catalog_changed() {
    collections_->invalidate();
    pump_->invalidate_queries();
    favorites_->invalidate_queries();
    refresh_loaded_entity_tags(EntityKind::History, std::nullopt);
    refresh_loaded_entity_tags(EntityKind::Favorite, std::nullopt);
    if (active_tab_ == PanelTab::Favorites)
        favorites_->rebuild_list();
    tags_->refresh();
    // Only a search that names a tag can match other rows now, so other searches are left alone.
    if (parse_search_query(search_bar_->search_text()).tag)
        search_bar_->request_query();
}

// Narrower than on_tag_catalog_changed: only the rows in ids are patched, and the favorites are
// left alone when history tags change.
void QuarloClipboardWindow::on_tag_assignments_changed(EntityKind entity, const QList<qint64>& ids) {
    collections_->invalidate();
    pump_->invalidate_queries();
    if (entity == EntityKind::Favorite)
        favorites_->invalidate_queries();
    refresh_loaded_entity_tags(entity, ids);
    if (entity == EntityKind::Favorite && active_tab_ == PanelTab::Favorites)
        favorites_->rebuild_list();
    tags_->refresh();
    if (entity == EntityKind::History && parse_search_query(search_bar_->search_text()).tag)
        search_bar_->request_query();
}

}  // namespace quarlo
