/*
 * Builds the menu of one favorite and carries out the entries that are its own, next to the shared
 * ones added by the ItemActions base. The entries are lambdas holding this object, so it has to
 * stay alive while the menu is in use. A copy writes the clipboard first, then counts a use, then
 * reports through on_copy_. Text and title edits go to the store first and are finished only once
 * the store has accepted them.
 */
#include "ui/items/favorite_item_actions.h"

#include "core/store/database.h"
#include "core/store/entity_kind.h"
#include "ui/items/entity_tag_editing.h"
#include "ui/items/item_services.h"
#include "ui/items/item_texts.h"
#include "ui/kit/dialogs.h"
#include "utils/translator.h"

#include <QMenu>

#include <exception>
#include <stdexcept>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

FavoriteItemActions::FavoriteItemActions(ItemServices& services, Record& favorite, QWidget* host, Database* db,
                                         CopyCallback on_copy, EditedCallback on_item_edited)
    : ItemActions(services, favorite, db, std::move(on_copy), std::move(on_item_edited),
                  // A favorite offers the colour codes of its text whatever its type.
                  extract_colors(items::scanned_text(favorite), 12), host) {}

std::unique_ptr<QMenu> FavoriteItemActions::build_context_menu() {
    std::unique_ptr<QMenu> menu = new_menu();
    QMenu* m = menu.get();
    add_entry(m, u"copy"_s, i18n::get(u"common.copy"_s), [this] { copy(); });
    // The signal carries its own copy of the record, so a directly connected slot that changes or
    // frees the caller's map still reads intact values.
    add_entry(m, u"stack"_s, i18n::get(u"stack.add"_s),
              [this] { Q_EMIT stack_requested(Record(record_), EntityKind::Favorite); });
    add_entry(m, u"info"_s, i18n::get(u"details.open"_s),
              [this] { Q_EMIT details_requested(Record(record_), EntityKind::Favorite); });
    // The entry dereferences db_ when clicked, so it is added only when there is a database.
    if (db_) {
        add_entry(m, u"tag"_s, i18n::get(u"tags.edit_item"_s),
                  [this] { edit_entity_tags(*db_, EntityKind::Favorite, favorite_id(), host_); });
    }
    add_entry(m, u"edit"_s, i18n::get(u"favorites.rename_item_title_action"_s),
              [this] { rename_title(); });
    add_content_entries(m);
    if (is_file()) {
        QMenu* files = add_file_actions(m);
        add_entry(files, {}, i18n::get(u"item_card.actions.show_snapshot_info"_s),
                  [this] { toast(items::file_summary(record_), 2600); });
    }
    m->addSeparator();
    add_delete_entry(m, [this] { Q_EMIT removed(favorite_id()); });
    return menu;
}

void FavoriteItemActions::count_use() {
    if (db_)
        db_->mark_favorite_used(favorite_id());
}

void FavoriteItemActions::copy() {
    try {
        QString confirmation = i18n::get(u"notifications.copied"_s);
        const QByteArray bytes = blob();
        // An image without bytes fails this test and, unless is_file() holds, is copied as its
        // text.
        if (is_image() && !bytes.isEmpty()) {
            services_.files().copy_image_to_clipboard(bytes, u"favorite-card-image-copy"_s);
            confirmation = i18n::get(u"notifications.image_copied"_s);
        } else if (is_file()) {
            services_.files().copy_file_item_to_clipboard(record_, u"favorite-card-file-copy"_s);
        } else if (!services_.clipboard().set_app_clipboard_text(text(), u"favorite-card-copy"_s)) {
            throw std::runtime_error("the clipboard refused the text");
        }
        // Reached only when nothing above threw, so text the clipboard refused counts no use and
        // gives no confirmation.
        count_use();
        if (on_copy_)
            on_copy_(confirmation);
    } catch (const std::exception& e) {
        qCCritical(lcItemActions, "Favorite copy failed: %s", e.what());
    }
}

void FavoriteItemActions::copy_as_plain_text() {
    try {
        if (!write_plain_copy())
            throw std::runtime_error("the clipboard refused the text");
        count_use();
        if (on_copy_)
            on_copy_(i18n::get(u"notifications.copied_plain"_s));
    } catch (const std::exception& e) {
        qCCritical(lcItemActions, "Favorite copy-plain failed: %s", e.what());
    }
}

void FavoriteItemActions::edit_text() {
    const std::optional<QString> edited = run_text_editor();
    if (!edited || !db_)
        return;
    try {
        // A false result skips finish_text_edit without a log line; only an exception is logged.
        if (db_->update_favorite_text(favorite_id(), *edited))
            finish_text_edit(*edited);
    } catch (const std::exception& e) {
        qCCritical(lcItemActions, "Favorite edit text failed: %s", e.what());
    }
}

void FavoriteItemActions::rename_title() {
    if (!db_)
        return;
    const auto [typed, accepted] = dialogs::prompt_text(
        host_, i18n::get(u"favorites.rename_item_title_title"_s),
        i18n::get(u"favorites.rename_item_title_prompt"_s),
        record::text_or_empty(record_.value(record::DISPLAY_TITLE)),
        i18n::get(u"favorites.rename_item_title_placeholder"_s));
    if (!accepted)
        return;
    const QString title = typed.trimmed();
    try {
        // A title of blanks clears the stored one: three spaces trim to an empty string, which
        // goes to the store as nullopt and into the record as an invalid QVariant. " Invoice " is
        // stored as "Invoice".
        const std::optional<QString> stored =
            title.isEmpty() ? std::nullopt : std::optional<QString>(title);
        if (!db_->update_favorite_title(favorite_id(), stored))
            return;
        // Comes after the store's answer, so the record keeps its old title when the update
        // returns false or throws.
        record_.insert(record::DISPLAY_TITLE, title.isEmpty() ? QVariant() : QVariant(title));
        toast(i18n::get(u"notifications.favorite_title_updated"_s));
        notify_edited_later();
    } catch (const std::exception& e) {
        qCCritical(lcItemActions, "Favorite rename title failed: %s", e.what());
    }
}

}  // namespace quarlo
