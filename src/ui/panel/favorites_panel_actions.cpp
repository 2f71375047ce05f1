// What the Favorites tab does to favorites: moving one to another category with Undo,
// removing one, the card behind a row's context menu, the category manager and handing the
// active category's favorites to the Clipboard Stack.

#include "core/stack/clipboard_stack.h"
#include "core/stack/stack_names.h"
#include "core/store/database.h"
#include "ui/items/favorite_item_actions.h"
#include "ui/items/item_texts.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/icons.h"
#include "ui/kit/styles.h"
#include "ui/panel/favorite_category_manager.h"
#include "ui/panel/favorites_panel.h"
#include "ui/panel/panel_toast.h"
#include "ui/panel/quarlo_clipboard_window.h"
#include "ui/stack/stack_drawer.h"
#include "utils/translator.h"

#include <QMenu>
#include <QPushButton>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

// The old category is read before the write because Undo needs it. A favorite already under
// `category`, or a write that changed nothing, ends here without toast or refresh.
void FavoritesPanel::move_favorite_to_category(qint64 favorite_id, const QString& category) {
    if (!db_)
        return;
    try {
        const std::optional<Record> favorite = db_->get_favorite(favorite_id);
        QString old_category = favorite ? record::text_or_empty(favorite->value(record::CATEGORY)) : QString();
        // A favorite without a category counts as being in the default one. Dropping it on the
        // default chip therefore writes nothing, and an Undo after another move files it under the
        // default.
        if (old_category.isEmpty())
            old_category = record::DEFAULT_CATEGORY;
        if (old_category == category || !db_->update_favorite_category(favorite_id, category))
            return;
        // Captures the id and the old name by value, since it runs from the toast long after this
        // call returned. It writes directly instead of calling this method again, so an Undo shows
        // no toast of its own.
        const auto undo = [this, favorite_id, old_category] {
            try {
                if (db_->update_favorite_category(favorite_id, old_category))
                    refresh();
            } catch (const std::exception& e) {
                report("Moving the favorite back", e);
            }
        };
        window_.toast()->show_message(
            i18n::get(u"favorites.moved_to"_s, {{u"category"_s, items::category_label(category)}}), MOVE_UNDO_MS,
            {}, i18n::get(u"common.undo"_s), undo);
    } catch (const std::exception& e) {
        report("Moving the favorite", e);
        return;
    }
    refresh();
}

// Asks first, then deletes. A refusal, a failed write or a row the store did not remove leaves the
// list as it is and emits nothing.
void FavoritesPanel::remove_favorite(qint64 favorite_id) {
    if (!db_)
        return;
    if (!dialogs::confirm(&window_, i18n::get(u"favorites.remove_title"_s), i18n::get(u"favorites.remove_body"_s),
                          u"common.yes"_s, u"common.cancel"_s, true))
        return;
    try {
        if (!db_->remove_favorite(favorite_id))
            return;
    } catch (const std::exception& e) {
        report("Removing the favorite", e);
        return;
    }
    refresh();
    Q_EMIT favorite_removed();
}

// Copying, editing and the three signals are wired here, so the actions object needs no knowledge
// of the panel. Its `removed` signal only asks for the removal: `remove_favorite` confirms and
// writes.
FavoriteItemActions* FavoritesPanel::make_fav_actions(Record& favorite, QObject* parent) {
    QuarloClipboardWindow* window = &window_;
    auto* actions = new FavoriteItemActions(
        items_, favorite, window, db_,
        [window](const QString& confirmation) { window->show_copy_toast(confirmation); },
        [this] { on_favorite_item_edited(); });
    actions->setParent(parent);
    connect(actions, &FavoriteItemActions::removed, this, &FavoritesPanel::remove_favorite);
    connect(actions, &FavoriteItemActions::stack_requested, window, &QuarloClipboardWindow::add_item_to_stack);
    connect(actions, &FavoriteItemActions::details_requested, window, &QuarloClipboardWindow::show_item_details);
    return actions;
}

// Only the list is queried again; unlike `refresh`, this does not read the categories and their
// counts.
void FavoritesPanel::on_favorite_item_edited() {
    rebuild_list();
    Q_EMIT favorite_edited();
}

void FavoritesPanel::manage_categories() {
    if (!db_)
        return;
    // Lives on the stack for the length of `exec`, so both connections end with it. The handlers
    // run while the dialog is still open.
    FavoriteCategoryManager manager(*db_, &window_);
    connect(&manager, &FavoriteCategoryManager::category_renamed, this,
            [this](const QString& old_name, const QString& new_name) {
                // The filter has to follow the rename before `refresh` queries, or the list would
                // be asked for a name that no longer exists. With "Work" active, renaming it to
                // "Jobs" makes "Jobs" the filter; with All active nothing matches and All stays.
                if (active_category_ == old_name)
                    active_category_ = new_name;
                refresh();
            });
    connect(&manager, &FavoriteCategoryManager::category_deleted, this, [this](const QString& category) {
        // A deleted category cannot stay the filter, so the tab falls back to All.
        if (active_category_ == category)
            active_category_.reset();
        refresh();
    });
    manager.exec();
    // Runs however the dialog was closed, and covers changes that neither signal reports.
    refresh();
}

void FavoritesPanel::show_favorite_stack_menu() {
    QMenu menu(&window_);
    menu.setStyleSheet(styles::menu_style());
    QAction* add = menu.addAction(ui_icon(u"stack"_s), i18n::get(u"stack.create_from_favorites"_s));
    QAction* profile = menu.addAction(ui_icon(u"save"_s), i18n::get(u"stack.profile_from_favorites"_s));
    // Blocks until the menu closes. Dismissing it gives null, which matches neither action, so
    // nothing happens.
    const QAction* chosen = menu.exec(stack_btn_->mapToGlobal(stack_btn_->rect().bottomLeft()));
    if (chosen == add)
        add_favorites_to_stack();
    else if (chosen == profile)
        save_favorites_as_profile();
}

// Reads from the store instead of the loaded page, in category order whatever the sort field says:
// with 450 favorites and 200 loaded, all 450 are returned. Callers check `db_` first and catch
// what the read throws.
QList<Record> FavoritesPanel::favorites_for_stack() {
    QList<Record> rows = db_->get_favorites(active_category_, FavoriteSort::Category);
    // Each row carries its entity kind, so that it is known as a favorite once it is among the
    // Stack's entries.
    for (Record& row : rows)
        row.insert(record::STACK_ENTITY, stack::ENTITY_FAVORITE);
    return rows;
}

void FavoritesPanel::add_favorites_to_stack() {
    if (!db_)
        return;
    ClipboardStack& stack = window_.stack();
    try {
        const QList<Record> rows = favorites_for_stack();
        // A locked Stack refuses and says so itself; nothing to add is still an answer.
        if (stack.add_many(rows, stack::ENTITY_FAVORITE) || (rows.isEmpty() && !stack.locked()))
            window_.toast()->show_message(i18n::get(u"stack.added_count"_s, {{u"count"_s, rows.size()}}),
                                          STACK_ADDED_MS);
    } catch (const std::exception& e) {
        report("Adding the favorites to the Clipboard Stack", e);
    }
}

void FavoritesPanel::save_favorites_as_profile() {
    if (!db_)
        return;
    QList<Record> rows;
    try {
        // Only the read is guarded. After a failure no profile is created, so an error cannot pass
        // for an empty category.
        rows = favorites_for_stack();
    } catch (const std::exception& e) {
        report("Reading the favorites", e);
        return;
    }
    // With All active there is no category name, so the translated "all" label names the profile.
    window_.stack_drawer()->create_profile_from_items(rows, active_category_.value_or(i18n::get(u"favorites.all"_s)));
}

}  // namespace quarlo
