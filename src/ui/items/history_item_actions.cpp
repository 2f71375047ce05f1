/*
 * Builds the menu of one history item and carries out the entries that are its own, next to the
 * shared ones added by the ItemActions base. Each entry calls back into this object when clicked,
 * and the state shown in the menu is read once, while it is built. The callbacks given by the
 * owner may destroy this object, so methods with work left after one hold a QPointer and test it.
 * Errors thrown by the clipboard or the store are caught in the action that met them and end in a
 * log line or a toast.
 */
#include "ui/items/history_item_actions.h"

#include "core/store/database.h"
#include "core/store/entity_kind.h"
#include "platform/desktop_opener.h"
#include "ui/items/entity_tag_editing.h"
#include "ui/items/item_services.h"
#include "ui/items/item_texts.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/icons.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "utils/failure_text.h"
#include "utils/translator.h"

#include <QFileInfo>
#include <QMenu>
#include <QPointer>

#include <exception>
#include <stdexcept>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

// Called while the base class arguments are being built, so it works from the passed record and
// not from members. Images and file paths get an empty list, hence no colours from their text.
QList<ParsedColor> history_colors(const Record& item) {
    const QString type = item.value(record::CONTENT_TYPE).toString();
    if (type == u"image"_s || type == u"filepath"_s)
        return {};
    return extract_colors(items::scanned_text(item), 12);
}

}  // namespace

HistoryItemActions::HistoryItemActions(ItemServices& services, Record& item, QWidget* host, CopyCallback on_copy,
                                       EditedCallback on_item_edited, Database* db)
    : ItemActions(services, item, db, std::move(on_copy), std::move(on_item_edited), history_colors(item), host),
      pinned_(record::is_pinned(item)) {}

std::unique_ptr<QMenu> HistoryItemActions::build_context_menu() {
    std::unique_ptr<QMenu> menu = new_menu();
    QMenu* m = menu.get();
    add_entry(m, u"copy"_s, i18n::get(u"common.copy"_s), [this] { copy(); });
    add_entry(m, u"stack"_s, i18n::get(u"stack.add"_s),
              [this] { Q_EMIT stack_requested(Record(record_), EntityKind::History); });
    add_entry(m, u"info"_s, i18n::get(u"details.open"_s),
              [this] { Q_EMIT details_requested(Record(record_), EntityKind::History); });
    add_content_entries(m);
    if (is_file()) {
        QMenu* files = add_file_actions(m);
        add_entry(files, {}, i18n::get(u"item_card.actions.open_file_location"_s),
                  [this] { open_file_location(); });
        add_entry(files, {}, i18n::get(u"item_card.actions.show_snapshot_info"_s),
                  [this] { toast(items::file_summary(record_), 2600); });
    }
    m->addSeparator();
    add_pin_entry(m);
    // The tag and favorites entries dereference db_ without a check of their own, so this test has
    // to cover both.
    if (db_) {
        add_entry(m, u"tag"_s, i18n::get(u"tags.edit_item"_s),
                  [this] { edit_entity_tags(*db_, EntityKind::History, item_id(), host_); });
        add_favorites_menu(m);
    }
    m->addSeparator();
    add_delete_entry(m, [this] { Q_EMIT delete_requested(item_id()); });
    return menu;
}

// Icon and label follow pinned_ as it is now: a pinned item gets the filled pin and "Unpin". A
// menu already built does not change after toggle_pin.
void HistoryItemActions::add_pin_entry(QMenu* menu) {
    const QIcon icon = pinned_ ? ui_icon(u"pin_filled"_s, QString(palette::ACCENT))
                               : ui_icon(u"pin"_s, QString(palette::TEXT_DIM));
    const QString label = items::plain_action_label(
        i18n::literal(pinned_ ? u"\U0001F4CC  Unpin"_s : u"\U0001F4CC  Pin"_s));
    QAction* action = menu->addAction(icon, entry_text(label));
    connect(action, &QAction::triggered, this, [this] { toggle_pin(); });
}

// Lists the default categories first, then the store's others in the order they are read. With
// defaults A and B and a store that returns B and C, the submenu shows A, B, C.
void HistoryItemActions::add_favorites_menu(QMenu* menu) {
    QStringList categories = items::DEFAULT_FAVORITE_CATEGORIES;
    QStringList saved;
    try {
        for (const QString& category : db_->get_favorite_categories()) {
            if (!categories.contains(category))
                categories.append(category);
        }
        saved = db_->favorite_categories_of_item(item_id());
    } catch (const std::exception& e) {
        // The submenu is still built after a failed read. If only the second query throws, the
        // merged categories stay and saved is empty, so every category is offered as clickable.
        qCWarning(lcItemActions, "Favorite categories could not be read: %s", e.what());
    }
    QMenu* favorites = menu->addMenu(
        ui_icon(u"heart"_s), entry_text(i18n::literal(u"Add to Favorites"_s)));
    favorites->setStyleSheet(styles::menu_style());
    for (const QString& category : categories) {
        const QString label = items::category_label(category);
        // A category that already holds the item is shown disabled with an empty callback, so it
        // cannot be chosen again from this menu.
        if (saved.contains(category)) {
            add_entry(favorites, {},
                      i18n::get(u"favorites.category_saved"_s, {{u"category"_s, label}}), {})
                ->setEnabled(false);
        } else {
            add_entry(favorites, {}, label, [this, category] { add_to_favorites(category); });
        }
    }
    favorites->addSeparator();
    add_entry(favorites, {}, i18n::get(u"favorites.new_category_action"_s),
              [this] { add_to_new_category(); });
}

void HistoryItemActions::copy() {
    // on_copy_ may delete this object. The id is therefore read beforehand and the pointer tested
    // before the emit, since using a member after the callback could touch freed memory.
    const QPointer<HistoryItemActions> alive(this);
    const qint64 id = item_id();
    try {
        const QByteArray bytes = blob();
        if (is_image() && !bytes.isEmpty()) {
            services_.files().copy_image_to_clipboard(bytes, u"history-card-image-copy"_s);
        } else if (is_file()) {
            services_.files().copy_file_item_to_clipboard(record_, u"history-card-file-copy"_s);
        } else if (!services_.clipboard().set_app_clipboard_text(text(), u"history-card-copy"_s)) {
            throw std::runtime_error("the clipboard refused the text");
        }
        qCDebug(lcItemActions, "Copied item id=%lld.", id);
        if (on_copy_)
            on_copy_(i18n::get(u"notifications.copied"_s));
    } catch (const std::exception& e) {
        qCCritical(lcItemActions, "Copy failed: %s", e.what());
    }
    if (alive)
        Q_EMIT clicked(id);
}

void HistoryItemActions::copy_as_plain_text() {
    const QPointer<HistoryItemActions> alive(this);
    const qint64 id = item_id();
    try {
        if (!write_plain_copy())
            throw std::runtime_error("the clipboard refused the text");
        if (on_copy_)
            on_copy_(i18n::get(u"notifications.copied_plain"_s));
    } catch (const std::exception& e) {
        qCCritical(lcItemActions, "Copy-plain failed: %s", e.what());
    }
    if (alive)
        Q_EMIT clicked(id);
}

void HistoryItemActions::edit_text() {
    const std::optional<QString> edited = run_text_editor();
    if (!edited || !db_)
        return;
    try {
        // A false result becomes an exception so that it is logged and finish_text_edit does not
        // run for a text that was not stored.
        if (!db_->update_text(item_id(), *edited))
            throw std::runtime_error("the item no longer exists");
        finish_text_edit(*edited);
    } catch (const std::exception& e) {
        qCCritical(lcItemActions, "Edit text failed: %s", e.what());
    }
}

void HistoryItemActions::open_file_location() {
    QString found;
    // The first line naming an existing path wins. With "/a/gone.txt" missing and " /a/here.txt "
    // present, the first is passed over and the second is trimmed and shown; blank lines are
    // skipped.
    for (const QString& line : text().split(u'\n')) {
        const QString path = line.trimmed();
        if (!path.isEmpty() && QFileInfo::exists(path)) {
            found = path;
            break;
        }
    }
    if (found.isEmpty()) {
        toast(i18n::get(u"item_card.messages.file_not_found"_s));
        return;
    }
    if (!desktop_opener().show_in_folder(found)) {
        qCDebug(lcItemActions, "Open file location failed: %s", qUtf8Printable(found));
        toast(i18n::get(u"item_card.messages.file_location_failed"_s));
    }
}

void HistoryItemActions::toggle_pin() {
    // Flipped before the signal, so a directly connected slot that asks is_pinned() gets the new
    // state. The record itself is not changed here.
    pinned_ = !pinned_;
    Q_EMIT pin_toggled(item_id());
}

void HistoryItemActions::add_to_favorites(const QString& category) {
    try {
        // A false result ends the action quietly, with neither the edited callback nor a toast.
        if (!db_->add_favorite(record_, category))
            return;
    } catch (const std::exception& e) {
        toast(failure_text(e, u"errors.store_failed"_s, lcItemActions, "Add to favorites"));
        return;
    }
    // on_item_edited_ may delete this object, and the toast below is a member call, so it needs
    // the test.
    const QPointer<HistoryItemActions> alive(this);
    if (on_item_edited_)
        on_item_edited_();
    if (alive)
        toast(i18n::get(u"favorites.saved_to"_s,
                        {{u"category"_s, items::category_label(category)}}));
}

void HistoryItemActions::add_to_new_category() {
    const QString title = i18n::get(u"favorites.new_category_title"_s);
    const QString prompt = i18n::get(u"favorites.new_category_prompt"_s);
    const auto [typed, accepted] = dialogs::prompt_text(host_, title, prompt, {}, prompt);
    const QString category = typed.trimmed();
    // A name of blanks trims to nothing and is dropped just like a cancelled prompt.
    if (accepted && !category.isEmpty())
        add_to_favorites(category);
}

}  // namespace quarlo
