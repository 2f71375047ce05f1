// What the Profiles page does with the store: saving through the editor (with the name
// match that offers to update), loading, the menu's actions, export and import.

#include "core/stack/clipboard_stack.h"
#include "core/store/database.h"
#include "core/store/stack_profile_file.h"
#include "core/store/store_routines.h"
#include "ui/items/item_texts.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/qt_i18n.h"
#include "ui/stack/load_profile_dialog.h"
#include "ui/stack/profile_editor_dialog.h"
#include "ui/stack/stack_profiles_page.h"
#include "utils/config_manager.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"
#include "utils/translator.h"

#include <QDir>
#include <QPointer>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

// Shared by the save and the open dialog, so an exported file shows up when importing.
const QString PROFILE_FILE_FILTER = u"JSON (*.json)"_s;
const QString PROFILE_FILE_NAME = u"quarlo-stack-profiles.json"_s;

// Either of the two values counts. A record without the key gives an empty string and is not
// treated as locked.
bool is_locked_note(const Record& item) {
    const QString entity = item.value(record::STACK_ENTITY).toString();
    return entity == u"vault"_s || entity == u"locked_note"_s;
}

// A record without items gives an empty list.
QList<Record> profile_items_of(const Record& profile) {
    QList<Record> items;
    for (const QVariant& item : profile.value(record::PROFILE_ITEMS).toList())
        items.append(item.toMap());
    return items;
}

}  // namespace

// Looks the profile up in the store's list at the time of the call, so a card that is out of date
// cannot supply old values. None means no store, a profile that is gone, or a failed read, which
// has already been shown; callers just stop.
std::optional<Record> StackProfilesPage::read_profile(qint64 profile_id) {
    Database* db = store();
    if (!db)
        return std::nullopt;
    try {
        for (const Record& row : db->list_stack_profiles()) {
            if (row.value(record::ID).toLongLong() == profile_id)
                return row;
        }
    } catch (const std::exception& e) {
        show_error(u"stack.title"_s, e);
    }
    return std::nullopt;
}

std::optional<ProfileEditorValues> StackProfilesPage::ask_new_profile(
    const QList<Record>& items, const QString& suggested_name) {
    // The dialog runs its own event loop, in which the page can be destroyed. The guarded pointer
    // becomes null in that case and is tested before anything else is done; the other methods that
    // open dialogs do the same.
    const QPointer<StackProfilesPage> alive(this);
    ProfileEditorDialog editor(this, std::nullopt, estimate_profile_bytes(items));
    // The result is used directly, so the editor must keep a line edit with this object name.
    if (!suggested_name.isEmpty())
        editor.findChild<QLineEdit*>(u"profileName"_s)->setText(suggested_name);
    if (editor.exec() != QDialog::Accepted || !alive)
        return std::nullopt;
    return editor.values();
}

// Names are compared after case folding: with "Work" stored, saving as "work" offers to update
// that profile, and agreeing also changes its spelling to "work". Both callers wrap the call in a
// try block, since store errors pass through.
std::optional<qint64> StackProfilesPage::persist(const ProfileEditorValues& values,
                                                 const QList<Record>& items) {
    Database* db = store();
    if (!db)
        return std::nullopt;
    const QString folded = fold_case(values.name);
    std::optional<qint64> match;
    for (const Record& row : db->list_stack_profiles()) {
        if (fold_case(row.value(record::NAME).toString()) == folded) {
            match = row.value(record::ID).toLongLong();
            break;
        }
    }
    if (match) {
        if (!dialogs::confirm(this, i18n::get(u"stack.update_profile"_s),
                              i18n::get(u"stack.update_profile_confirm"_s)))
            return std::nullopt;
        // An update from the editor replaces the items as well as the settings, so the matched
        // profile ends up with what a new one would have been given.
        StackProfileUpdate update;
        update.name = values.name;
        update.description = values.description;
        update.color = values.color;
        update.load_mode = values.load_mode;
        update.paste_delay_ms = values.paste_delay_ms;
        update.lock_on_load = values.lock_on_load;
        update.items = items;
        update.embed_file_snapshots = values.embed_file_snapshots;
        // A false result from the store becomes none, so the callers do not report a save.
        return db->update_stack_profile(*match, update) ? match : std::nullopt;
    }
    StackProfileOptions options;
    options.description = values.description;
    options.color = values.color;
    options.load_mode = values.load_mode;
    options.paste_delay_ms = values.paste_delay_ms;
    options.lock_on_load = values.lock_on_load;
    options.embed_file_snapshots = values.embed_file_snapshots;
    return db->create_stack_profile(values.name, items, options);
}

void StackProfilesPage::save_stack_as_profile() {
    // Taken once, before any dialog. The profile gets the entries as they were at this moment,
    // even if the Stack changes while the notice or the editor is open.
    const QList<Record> entries = stack_.profile_entries();
    if (entries.isEmpty() || !store())
        return;
    const QPointer<StackProfilesPage> alive(this);
    // The storage notice is marked as seen only after the user goes on; cancelling leaves the
    // setting alone, so it appears again next time.
    if (!setting_bool(settings_, keys::STACK_PROFILE_NOTICE_SEEN,
                      defaults::STACK_PROFILE_NOTICE_SEEN)) {
        const bool go_on = dialogs::confirm(this, i18n::get(u"stack.profile_storage_title"_s),
                                            i18n::get(u"stack.profile_storage_notice"_s),
                                            u"stack.continue"_s, u"common.cancel"_s);
        if (!alive || !go_on)
            return;
        settings_.set(keys::STACK_PROFILE_NOTICE_SEEN, true);
    }
    // The message at the end gives this estimate, not a size measured in the store.
    const qint64 estimate = estimate_profile_bytes(entries);
    const std::optional<ProfileEditorValues> values = ask_new_profile(entries, {});
    if (!values)
        return;
    std::optional<qint64> id;
    try {
        id = persist(*values, entries);
    } catch (const std::exception& e) {
        // The confirm dialog in persist may have outlived the page, so the error is shown only if
        // the page is still there.
        if (alive)
            show_error(u"stack.save_profile"_s, e);
        return;
    }
    if (!alive || !id)
        return;
    // Comes before the message, whose event loop may end the page; the Stack is then already tied
    // to the profile.
    stack_.set_active_profile(*id, values->name);
    dialogs::message(this, i18n::get(u"stack.save_profile"_s),
                     i18n::get(u"stack.profile_saved"_s, {{u"size"_s, items::format_bytes(estimate)}}));
    if (alive)
        refresh_profiles();
}

// Unlike save_stack_as_profile, this leaves the Stack's active profile alone and shows no success
// message; the caller gets the id to act on.
std::optional<qint64> StackProfilesPage::create_profile_from_items(const QList<Record>& items,
                                                                   const QString& suggested_name) {
    if (items.isEmpty() || !store())
        return std::nullopt;
    // Locked notes are left out without a message: of three items with one locked, two go to the
    // editor. If nothing is left, the editor does not open.
    QList<Record> copies;
    for (const Record& item : items) {
        if (!is_locked_note(item))
            copies.append(item);
    }
    if (copies.isEmpty())
        return std::nullopt;
    const QPointer<StackProfilesPage> alive(this);
    const std::optional<ProfileEditorValues> values = ask_new_profile(copies, suggested_name);
    if (!values)
        return std::nullopt;
    std::optional<qint64> id;
    try {
        id = persist(*values, copies);
    } catch (const std::exception& e) {
        if (alive)
            show_error(u"stack.save_profile"_s, e);
        return std::nullopt;
    }
    if (alive && id)
        refresh_profiles();
    // The id is a local value, so it is returned correctly even when the page went away during a
    // dialog.
    return id;
}

void StackProfilesPage::load_profile(qint64 profile_id) {
    // Tested first, so a locked Stack costs no store read and opens no dialog.
    if (stack_.locked()) {
        Q_EMIT locked_message_requested();
        return;
    }
    Database* db = store();
    if (!db)
        return;
    std::optional<Record> profile;
    try {
        profile = db->get_stack_profile(profile_id);
    } catch (const std::exception& e) {
        show_error(u"stack.load"_s, e);
        return;
    }
    if (!profile)
        return;
    const QPointer<StackProfilesPage> alive(this);
    const QString name = record::text_or_empty(profile->value(record::NAME));
    const QList<Record> items = profile_items_of(*profile);
    // A profile without a mode replaces the Stack's entries.
    QString mode = record::text_or_empty(profile->value(record::LOAD_MODE));
    if (mode.isEmpty())
        mode = u"replace"_s;
    // The mode matters only when there is something to replace or add to, so an empty Stack raises
    // no question. For example, "ask" with 2 entries remaining opens the dialog, and choosing
    // append makes the final mode "append"; closing it with an empty mode cancels the load.
    if (stack_.remaining() + stack_.completed_count() + stack_.skipped_count() > 0) {
        if (mode == u"ask"_s) {
            LoadProfileDialog dialog(this, name);
            dialog.exec();
            if (!alive || dialog.mode().isEmpty())
                return;
            mode = dialog.mode();
        }
        // A mode that is neither of the two known words falls back to replace.
        if (mode != u"append"_s && mode != u"replace"_s)
            mode = u"replace"_s;
    }
    // This only warns. If the user continues, the items are passed on complete, including those
    // whose files are missing.
    const QStringList missing = missing_profile_files(items);
    if (!missing.isEmpty()) {
        const bool go_on = dialogs::confirm(
            this, i18n::get(u"stack.missing_files_title"_s),
            i18n::get(u"stack.missing_files_message"_s, {{u"count"_s, missing.size()}}),
            u"stack.continue"_s, u"common.cancel"_s);
        if (!alive || !go_on)
            return;
    }
    StackLoadOptions options;
    options.append = mode == u"append"_s;
    options.profile_id = profile_id;
    options.profile_name = name;
    options.lock_on_load = profile->value(record::LOCK_ON_LOAD).toBool();
    options.paste_delay_ms = profile->value(record::PASTE_DELAY_MS).toLongLong();
    // A load refused by a lock set meanwhile is announced by the Stack and not counted.
    if (!stack_.load_entries(items, options))
        return;
    // The entries are already in the Stack here, so a failure to record the use is shown but does
    // not undo the load, and profile_loaded is still emitted.
    try {
        db->mark_stack_profile_used(profile_id, mode);
    } catch (const std::exception& e) {
        show_error(u"stack.load"_s, e);
    }
    if (alive)
        Q_EMIT profile_loaded();
}

// The write runs before this method returns, so callers may pass lambdas that capture their locals
// by reference. The cards are rebuilt after a failure too, so they show what the store really
// holds.
void StackProfilesPage::write_then_refresh(const QString& title_key,
                                           const std::function<void()>& write) {
    const QPointer<StackProfilesPage> alive(this);
    try {
        write();
    } catch (const std::exception& e) {
        show_error(title_key, e);
    }
    // The error message runs its own event loop, in which the page can go.
    if (alive)
        refresh_profiles();
}

void StackProfilesPage::edit_profile(qint64 profile_id) {
    const std::optional<Record> profile = read_profile(profile_id);
    if (!profile)
        return;
    const QPointer<StackProfilesPage> alive(this);
    ProfileEditorDialog editor(this, profile);
    if (editor.exec() != QDialog::Accepted || !alive)
        return;
    const ProfileEditorValues values = editor.values();
    // The items and the snapshot choice are not set here, so this update carries only the
    // profile's settings.
    StackProfileUpdate update;
    update.name = values.name;
    update.description = values.description;
    update.color = values.color;
    update.load_mode = values.load_mode;
    update.paste_delay_ms = values.paste_delay_ms;
    update.lock_on_load = values.lock_on_load;
    write_then_refresh(u"stack.edit_profile"_s, [&] { store()->update_stack_profile(profile_id, update); });
}

void StackProfilesPage::rename_profile(qint64 profile_id) {
    const std::optional<Record> profile = read_profile(profile_id);
    if (!profile)
        return;
    const QPointer<StackProfilesPage> alive(this);
    const auto [text, accepted] =
        dialogs::prompt_text(this, i18n::get(u"common.rename"_s), i18n::get(u"stack.profile_name"_s),
                             record::text_or_empty(profile->value(record::NAME)));
    if (!alive || !accepted)
        return;
    // Only the name is filled in. Clashing names are not looked for here, unlike in persist; an
    // error thrown by the store is shown by write_then_refresh.
    StackProfileUpdate update;
    update.name = text;
    write_then_refresh(u"common.rename"_s, [&] { store()->update_stack_profile(profile_id, update); });
}

void StackProfilesPage::duplicate_profile(qint64 profile_id) {
    const std::optional<Record> profile = read_profile(profile_id);
    if (!profile)
        return;
    const QPointer<StackProfilesPage> alive(this);
    // The suggestion is only the prompt's starting text; the copy gets whatever name the user
    // accepts.
    const QString suggestion = i18n::get(
        u"stack.profile_copy_name"_s, {{u"name"_s, record::text_or_empty(profile->value(record::NAME))}});
    const auto [text, accepted] = dialogs::prompt_text(this, i18n::get(u"stack.duplicate"_s),
                                                       i18n::get(u"stack.profile_name"_s), suggestion);
    if (!alive || !accepted)
        return;
    write_then_refresh(u"stack.duplicate"_s, [&] { store()->duplicate_stack_profile(profile_id, text); });
}

void StackProfilesPage::update_profile_from_stack(qint64 profile_id) {
    Database* db = store();
    if (!db)
        return;
    const QPointer<StackProfilesPage> alive(this);
    if (!dialogs::confirm(this, i18n::get(u"stack.update_profile"_s),
                          i18n::get(u"stack.update_profile_confirm"_s)) ||
        !alive)
        return;
    StackProfileUpdate update;
    // Read after the user has agreed, so changes made to the Stack while the question was open are
    // included.
    update.items = stack_.profile_entries();
    write_then_refresh(u"stack.update_profile"_s, [&] { db->update_stack_profile(profile_id, update); });
}

// The step is -1 for up and 1 for down. With ids 5, 8, 3, moving 3 up gives place 2 and other 1,
// and the store receives 5, 3, 8.
void StackProfilesPage::move_profile(qint64 profile_id, int step) {
    QList<qint64> ids = listed_ids();
    const qsizetype place = ids.indexOf(profile_id);
    const qsizetype other = place + step;
    // The test on place is needed by itself: an unknown id has place -1, and a step of 1 would
    // turn that into the valid position 0.
    if (place < 0 || other < 0 || other >= ids.size() || !store())
        return;
    // Swaps in a copy. The page's own list changes only when the cards are rebuilt, so a failed
    // write leaves no wrong order behind.
    ids.swapItemsAt(place, other);
    write_then_refresh(u"stack.title"_s, [&] { store()->reorder_stack_profiles(ids); });
}

void StackProfilesPage::delete_profile(qint64 profile_id) {
    // Read again for the name in the question; if the profile is already gone, nothing is asked.
    const std::optional<Record> profile = read_profile(profile_id);
    if (!profile)
        return;
    const QPointer<StackProfilesPage> alive(this);
    const bool confirmed = dialogs::confirm(
        this, i18n::get(u"common.delete"_s),
        i18n::get(u"stack.delete_profile_confirm"_s,
                  {{u"name"_s, record::text_or_empty(profile->value(record::NAME))}}),
        u"common.delete"_s, u"common.cancel"_s, true);
    if (!alive || !confirmed)
        return;
    write_then_refresh(u"common.delete"_s, [&] { store()->delete_stack_profile(profile_id); });
}

void StackProfilesPage::export_profiles() {
    Database* db = store();
    // The flag is tested here as well as through the disabled button, because this method can be
    // called directly.
    if (!db || file_work_running_)
        return;
    const QString title = i18n::get(u"stack.export_profiles"_s);
    try {
        // With no profiles there is nothing to write, so the file dialog is not opened.
        if (db->list_stack_profiles().isEmpty())
            return;
    } catch (const std::exception& e) {
        show_error(u"stack.export_profiles"_s, e);
        return;
    }
    const QPointer<StackProfilesPage> alive(this);
    const QString path = qt_i18n::get_save_file_name(
        this, title, QDir::home().filePath(PROFILE_FILE_NAME), PROFILE_FILE_FILTER);
    // An empty path means the dialog was cancelled.
    if (!alive || path.isEmpty())
        return;
    // Every profile with its snapshots goes into the file: off the interface thread.
    run_file_work(
        [db, path] {
            // Runs on the worker. Both outcomes become text, so no store error leaves the job, and
            // failure_sentence can be called without the page because it is static. The database
            // must stay open until the job ends, which is what shutdown_tasks waits for.
            try {
                const int count = export_stack_profiles(*db, path);
                return i18n::get(u"stack.profiles_exported"_s, {{u"count"_s, count}});
            } catch (const std::exception& e) {
                return failure_sentence(e, u"Stack profile export"_s);
            }
        },
        [this, title](const QString& text) { dialogs::message(this, title, text); });
}

void StackProfilesPage::import_profiles() {
    Database* db = store();
    if (!db || file_work_running_)
        return;
    const QPointer<StackProfilesPage> alive(this);
    const QString title = i18n::get(u"stack.import_profiles"_s);
    const QString path = qt_i18n::get_open_file_name(this, title, {}, PROFILE_FILE_FILTER);
    if (!alive || path.isEmpty())
        return;
    // The work function captures only the database and the path, not the page; the report uses the
    // page and so runs on the interface thread.
    run_file_work(
        [db, path] {
            // Shared by success and partial failure so both give the counts in the same words. The
            // count and imported placeholders hold the same number.
            const auto counted = [](const ProfileImportCounts& counts) {
                return i18n::get(u"stack.profiles_imported"_s, {{u"count"_s, counts.imported},
                                                                {u"imported"_s, counts.imported},
                                                                {u"skipped"_s, counts.skipped}});
            };
            try {
                // The file error must be caught before the general one, which would also match it
                // and lose the counts. After 3 imported and 1 skipped the text is the failure
                // sentence, a blank line and the counts; with 0 and 0 it is the sentence alone.
                return counted(import_stack_profiles(*db, path));
            } catch (const StackProfileFileError& e) {
                // Profiles stored before the failure stay; the message says how many.
                QString text = failure_sentence(e, u"Stack profile import"_s);
                if (e.counts().imported > 0 || e.counts().skipped > 0)
                    text += u"\n\n"_s + counted(e.counts());
                return text;
            } catch (const std::exception& e) {
                return failure_sentence(e, u"Stack profile import"_s);
            }
        },
        [this, title](const QString& text) {
            // Rebuilt before the message, so the imported cards are visible behind it and nothing
            // touches the page after the message's event loop. It runs after a failure too, since
            // some profiles may have been stored.
            refresh_profiles();
            dialogs::message(this, title, text);
        });
}

}  // namespace quarlo
