/*
 * Keeps the ticked history rows and carries actions over them. Toolbar signals enter here, the ids
 * or rows an action needs are gathered from the loaded page or the store, and a callback then
 * changes the selection or hands the rows to the clipboard, the Stack or the delete code. Reads
 * for this run on a worker and return through a queued delivery, guarded by one shared serial
 * number. The ticked ids live in a set for lookup and a list for order, and both must change
 * together. The toolbar has to be built before the mode or the selection changes, since those
 * paths write to it directly.
 */
#include "ui/panel/history_multi_select.h"

#include "core/capture/payload_writer.h"
#include "core/stack/clipboard_stack.h"
#include "core/stack/stack_names.h"
#include "core/store/database.h"
#include "core/tasks/worker_pool.h"
#include "ui/items/stored_item_bytes.h"
#include "ui/items/tag_picker_dialog.h"
#include "ui/items/virtual_item_list.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/icons.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "ui/panel/history_list_area.h"
#include "ui/panel/history_query_pump.h"
#include "ui/panel/history_search_bar.h"
#include "ui/panel/multi_select_toolbar.h"
#include "ui/panel/panel_header.h"
#include "ui/panel/panel_log.h"
#include "ui/panel/panel_tab.h"
#include "ui/panel/panel_toast.h"
#include "ui/panel/panel_workers.h"
#include "ui/panel/quarlo_clipboard_window.h"
#include "ui/panel/queued_delivery.h"
#include "ui/stack/stack_drawer.h"
#include "utils/failure_text.h"
#include "utils/translator.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <optional>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr EntityKind MULTI_SELECT_ENTITY = EntityKind::History;

// Keeps the order of `ids`, which callers rely on for list order and selection order: 5, 2, 9
// without 2 gives 5, 9.
QList<qint64> without_ids(const QList<qint64>& ids, const QSet<qint64>& left_out) {
    if (left_out.isEmpty())
        return ids;
    QList<qint64> kept;
    kept.reserve(ids.size());
    for (const qint64 id : ids) {
        if (!left_out.contains(id))
            kept.append(id);
    }
    return kept;
}

// Runs on a worker, so all it needs arrives as arguments. It takes the options of the first page,
// then lifts the limit, so the answer covers the whole search and not one page.
QList<qint64> read_matching_ids(Database& db, const HistoryQueryContext& context, const QSet<qint64>& pending) {
    SearchOptions options = context.search_options(1);
    options.limit = std::nullopt;
    options.ids_only = true;
    return without_ids(record::ids_of(db.advanced_search_items(context.text, options)), pending);
}

// The ids of `matching` the tag carries, in matching order.
QList<qint64> tag_rows_among(Database& db, qint64 tag_id, const QList<qint64>& matching) {
    const QList<qint64> tagged = db.get_entity_ids_for_tag(MULTI_SELECT_ENTITY, tag_id);
    const QSet<qint64> carrying(tagged.cbegin(), tagged.cend());
    QList<qint64> rows;
    for (const qint64 id : matching) {
        if (carrying.contains(id))
            rows.append(id);
    }
    return rows;
}

QIcon multi_select_tag_icon(const Record& tag) {
    QString color = record::text_or_empty(tag.value(record::COLOR)).trimmed();
    if (color.isEmpty())
        color = QString(palette::ACCENT);
    return ui_icon(u"tag"_s, color, color, QString(palette::TEXT_GROUP), HistoryMultiSelect::TAG_ICON_PX);
}

// A tag name as typed: "&" would otherwise turn into a mnemonic.
QString menu_text(const QString& text) {
    return QString(text).replace(u'&', u"&&"_s);
}

// True for an empty list. Callers that would then clear or mark a selection must rule out
// emptiness first.
bool all_in(const QList<qint64>& ids, const QSet<qint64>& set) {
    return std::all_of(ids.cbegin(), ids.cend(), [&](qint64 id) { return set.contains(id); });
}

struct TagRows {
    QList<qint64> matching_ids;
    QList<qint64> tag_rows;
};

// The name is read along with the rows because a new profile is named after the tag; it stays
// empty when no listed tag has the id.
struct TagSource {
    QList<Record> rows;
    QString name;
};

}  // namespace

// The window, workers and writer are held as references and must outlive this object. A null store
// is allowed: each path that needs it checks first.
HistoryMultiSelect::HistoryMultiSelect(const Services& services, QObject* parent)
    : QObject(parent),
      window_(services.window),
      db_(services.db),
      workers_(services.workers),
      writer_(services.writer) {}

MultiSelectToolbar* HistoryMultiSelect::make_multiselect_toolbar(QWidget* parent) {
    toolbar_ = new MultiSelectToolbar(parent);
    connect(toolbar_, &MultiSelectToolbar::select_all_requested, this, &HistoryMultiSelect::multiselect_select_all);
    connect(toolbar_, &MultiSelectToolbar::select_by_tag_requested, this,
            &HistoryMultiSelect::show_select_by_tag_menu);
    connect(toolbar_, &MultiSelectToolbar::copy_requested, this, &HistoryMultiSelect::multiselect_copy);
    connect(toolbar_, &MultiSelectToolbar::stack_requested, this, &HistoryMultiSelect::multiselect_add_to_stack);
    connect(toolbar_, &MultiSelectToolbar::tags_requested, this, &HistoryMultiSelect::multiselect_tags);
    connect(toolbar_, &MultiSelectToolbar::delete_requested, this, &HistoryMultiSelect::multiselect_delete);
    connect(toolbar_, &MultiSelectToolbar::cancel_requested, this, &HistoryMultiSelect::exit_select_mode);
    return toolbar_;
}

// `read` runs on the worker, `done` after a queued delivery to this object. Without a pool or a
// store `done` never runs, so a caller with a fallback must take it before calling.
template <class Result>
void HistoryMultiSelect::read_in_background(const char* action, std::function<Result(Database&)> read,
                                            std::function<void(const Result&)> done) {
    WorkerPool* pool = workers_.tasks();
    if (!pool || !db_)
        return;
    // One serial serves all reads: with read 4 under way, starting read 5 makes the answer of 4
    // stale, whichever action asked for it.
    const quint64 serial = ++read_serial_;
    Database* db = db_;
    ++reads_in_flight_;
    const bool submitted = pool->submit([this, db, serial, action, read, done] {
        std::optional<Result> result;
        QString error;
        // An exception must not leave the task, so it is turned into text here, and an empty
        // `result` marks the failure for the interface thread.
        try {
            result = read(*db);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        deliver_queued(this, [this, serial, action, result = std::move(result), error, done] {
            // The count drops before the stale check: a discarded answer has ended too, and
            // reading() would otherwise stay true.
            --reads_in_flight_;
            const HistoryQueryPump* pump = window_.history_pump();
            // An answer is dropped without a log line when a newer read or a mode change has moved
            // the serial, or when the pump is gone or shutting down.
            if (serial != read_serial_ || !pump || pump->shutting_down())
                return;
            if (!result) {
                qCWarning(lcPanel, "%s failed: %s", action, qUtf8Printable(error));
                return;
            }
            done(*result);
        });
    });
    // A refused submission delivers nothing, so its count is taken back here.
    if (!submitted)
        --reads_in_flight_;
}

// Built afresh from the search bar on each call, so comparing a stored context with a new one
// shows whether the text, type or date filter changed during a read.
HistoryQueryContext HistoryMultiSelect::current_context() const {
    const HistorySearchBar& search = *window_.search_bar();
    return HistoryQueryContext::from_filters(search.search_text(), search.type_filter(), search.date_filter());
}

void HistoryMultiSelect::set_select_mode(bool on) {
    // On other tabs a request to enter becomes a request to leave, so a mode still on after a tab
    // change is ended too.
    if (on && window_.active_tab() != PanelTab::History)
        on = false;
    if (on == select_mode_) {
        sync_select_controls();
        return;
    }
    select_mode_ = on;
    // Whatever was being read belongs to the mode just left.
    ++read_serial_;
    // The sets and the order list are emptied before the toolbar actions are synced, because that
    // sync reads the selection.
    select_by_tag_ids_.clear();
    selected_ids_.clear();
    selected_order_.clear();
    toolbar_->setVisible(on);
    toolbar_->set_count(0);
    toolbar_->set_select_all_clears(false);
    sync_multiselect_actions();
    sync_select_controls();
    window_.history_area()->list()->set_select_mode(on);
}

void HistoryMultiSelect::exit_select_mode() {
    set_select_mode(false);
}

void HistoryMultiSelect::sync_select_controls() {
    const QString text = select_mode_ ? i18n::get(u"common.cancel"_s) : i18n::literal(u"Select"_s);
    PanelHeader& header = *window_.header();
    if (QPushButton* button = header.select_button()) {
        // setChecked would emit toggled for a change made by the code and not by the user, so
        // signals are held back here.
        const QSignalBlocker blocker(button);
        button->setChecked(select_mode_);
        button->setText(text);
    }
    if (QAction* entry = header.more_select_action()) {
        const QSignalBlocker blocker(entry);
        entry->setChecked(select_mode_);
        entry->setText(text);
        entry->setEnabled(window_.active_tab() == PanelTab::History);
    }
}

// Ticking a row twice adds it once, which keeps the set and the list the same size. A row unticked
// and ticked again moves to the end: 1, 2, 3 becomes 2, 3, 1 after row 1 goes and returns.
void HistoryMultiSelect::on_card_selection_changed(qint64 id, bool selected) {
    if (selected) {
        if (!selected_ids_.contains(id)) {
            selected_ids_.insert(id);
            selected_order_.append(id);
        }
    } else {
        selected_ids_.remove(id);
        selected_order_.removeOne(id);
        toolbar_->set_select_all_clears(false);
    }
    toolbar_->set_count(selected_ids_.size());
    sync_multiselect_actions();
}

// Only the meaning of the select-all button is reset. The ticked rows stay, so a selection can be
// gathered over several searches.
void HistoryMultiSelect::reset_select_all() {
    toolbar_->set_select_all_clears(false);
}

void HistoryMultiSelect::sync_multiselect_actions() {
    toolbar_->set_actions_enabled(!selected_ids_.isEmpty());
}

// Adds to the selection without replacing it. Ids already ticked keep their place: 4, 7 plus 7, 9
// gives 4, 7, 9.
void HistoryMultiSelect::select_ids(const QList<qint64>& ids) {
    selected_ids_.reserve(selected_ids_.size() + ids.size());
    for (const qint64 id : ids) {
        if (!selected_ids_.contains(id)) {
            selected_ids_.insert(id);
            selected_order_.append(id);
        }
    }
}

void HistoryMultiSelect::deselect_ids(const QSet<qint64>& ids) {
    selected_ids_.subtract(ids);
    selected_order_.removeIf([&](qint64 id) { return ids.contains(id); });
}

// Bulk changes alter the selection first and then come here, where the list gets the whole set at
// once. The flag tells the toolbar whether the next select-all would clear.
void HistoryMultiSelect::after_bulk_change(bool everything_matching_selected) {
    window_.history_area()->list()->set_selected_ids(selected_ids_);
    toolbar_->set_count(selected_ids_.size());
    toolbar_->set_select_all_clears(everything_matching_selected);
    sync_multiselect_actions();
}

void HistoryMultiSelect::matching_history_item_ids(std::function<void(const QList<qint64>&)> done) {
    // A copy, not a reference: the worker filters by this snapshot, and the answer compares it
    // with the set as it is by then.
    const QSet<qint64> pending = window_.history_pending_deletions();
    if (!db_) {
        // Without a store the answer comes before this call returns, and covers only what the list
        // shows.
        done(without_ids(window_.history_area()->list()->visible_item_ids(), pending));
        return;
    }
    const HistoryQueryContext context = current_context();
    read_in_background<QList<qint64>>(
        "Reading the matching history rows",
        [context, pending](Database& db) { return read_matching_ids(db, context, pending); },
        [this, context, pending, done](const QList<qint64>& ids) {
            // A search changed meanwhile asks anew; a delete started meanwhile leaves its rows out.
            if (context != current_context())
                return;
            const QSet<qint64>& now_pending = window_.history_pending_deletions();
            done(now_pending == pending ? ids : without_ids(ids, now_pending));
        });
}

// Answers at once when no row needs reading or there is no store, and otherwise after a read.
// `done` may get fewer rows than were selected, even none, so its users check for that.
void HistoryMultiSelect::selected_history_items(bool with_bytes, std::function<void(const QList<Record>&)> done) {
    const QList<qint64> order = selected_order_;
    QHash<qint64, Record> loaded;
    for (const Record& row : window_.history_pump()->all_items()) {
        if (const std::optional<qint64> id = record::id(row); id && selected_ids_.contains(*id))
            loaded.insert(*id, row);
    }
    // Rows the page holds without their bytes are read again when the bytes are wanted, and
    // rows with a cut text always.
    QList<qint64> missing;
    // For order 7, 3, 9 with 7 and 9 loaded in full, only 3 is read, and walking `order` again in
    // `assemble` puts it back between them.
    for (const qint64 id : order) {
        const auto it = loaded.constFind(id);
        if (it == loaded.cend() || (with_bytes && record::blob_left_out(*it)) || record::text_left_out(*it))
            missing.append(id);
    }
    const auto assemble = [this, order, loaded, done](const QList<Record>& read) {
        QHash<qint64, Record> rows = loaded;
        for (const Record& row : read) {
            const std::optional<qint64> id = record::id(row);
            if (!id)
                continue;
            const auto shown = loaded.constFind(*id);
            // A row that was already loaded is completed from the one read and not simply replaced
            // by it; only rows that were not loaded are taken as read.
            rows.insert(*id, shown == loaded.cend() ? row : StoredItemBytes::filled_in(*shown, row));
        }
        // Checked when the answer is put together, so rows whose deletion began during the read
        // are left out as well.
        const QSet<qint64>& pending = window_.history_pending_deletions();
        QList<Record> out;
        out.reserve(order.size());
        for (const qint64 id : order) {
            if (!pending.contains(id))
                if (const auto it = rows.constFind(id); it != rows.cend())
                    out.append(*it);
        }
        done(out);
    };
    if (missing.isEmpty() || !db_) {
        assemble({});
        return;
    }
    read_in_background<QList<Record>>(
        "Reading the selected history rows",
        [missing, with_bytes](Database& db) { return db.get_items_by_ids(missing, with_bytes); }, assemble);
}

void HistoryMultiSelect::multiselect_select_all() {
    if (!select_mode_)
        return;
    matching_history_item_ids([this](const QList<qint64>& ids) {
        // A second press clears, but only when all matches are ticked. An empty match must not
        // count as that, or a search without hits would clear the selection.
        if (!ids.isEmpty() && all_in(ids, selected_ids_)) {
            // Rows picked under an earlier search go as well.
            selected_ids_.clear();
            selected_order_.clear();
            after_bulk_change(false);
            return;
        }
        select_ids(ids);
        after_bulk_change(!ids.isEmpty());
    });
}

void HistoryMultiSelect::show_select_by_tag_menu() {
    if (!select_mode_ || !db_)
        return;
    const HistoryQueryContext context = current_context();
    const QSet<qint64> pending = window_.history_pending_deletions();
    // The matching ids and the tags are read in one task, so the counts in the menu and the rows a
    // choice ticks come from the same lists.
    read_in_background<TagMenuData>(
        "Reading the tags of the matching rows",
        [context, pending](Database& db) {
            TagMenuData data;
            data.matching_ids = read_matching_ids(db, context, pending);
            for (const Record& tag : db.list_tags()) {
                const std::optional<qint64> id = record::id(tag);
                if (!id)
                    continue;
                QList<qint64> rows = tag_rows_among(db, *id, data.matching_ids);
                // Tags without a matching row are left out, so each choice has at least one row
                // and its check mark cannot come from an empty list.
                if (!rows.isEmpty())
                    data.choices.append({tag, std::move(rows)});
            }
            return data;
        },
        [this, context](const TagMenuData& data) {
            if (context == current_context())
                open_select_by_tag_menu(data);
        });
}

void HistoryMultiSelect::open_select_by_tag_menu(const TagMenuData& data) {
    QPushButton* button = toolbar_->select_by_tag_button();
    // exec below blocks until the menu closes but keeps events running. The mode may end
    // meanwhile, so the entry handlers hold their ids by value and apply_tag_toggle checks the
    // mode again.
    QMenu menu(&window_);
    menu.setObjectName(u"selectByTagMenu"_s);
    menu.setStyleSheet(styles::menu_style());
    if (data.choices.isEmpty()) {
        menu.addAction(i18n::get(u"tags.empty"_s))->setEnabled(false);
    } else {
        const QList<qint64> matching = data.matching_ids;
        for (const TagChoice& choice : data.choices) {
            const qint64 tag_id = record::id(choice.tag).value_or(0);
            const QString name = menu_text(record::text_or_empty(choice.tag.value(record::NAME)));
            QAction* entry = menu.addAction(multi_select_tag_icon(choice.tag),
                                            u"%1 (%2)"_s.arg(name).arg(choice.matching_ids.size()));
            entry->setCheckable(true);
            // Checked only when all of the tag's matching rows are ticked: with 2 of 3 ticked the
            // entry shows unchecked, and choosing it adds the third.
            entry->setChecked(all_in(choice.matching_ids, selected_ids_));
            connect(entry, &QAction::triggered, this, [this, tag_id, rows = choice.matching_ids, matching] {
                apply_tag_toggle(tag_id, rows, matching);
            });
        }
        menu.addSeparator();
        const auto add_sources = [&](const QString& key, const QString& icon, bool save_as_profile) {
            QMenu* sub = menu.addMenu(ui_icon(icon), i18n::get(key));
            sub->setStyleSheet(styles::menu_style());
            for (const TagChoice& choice : data.choices) {
                const qint64 tag_id = record::id(choice.tag).value_or(0);
                QAction* entry = sub->addAction(multi_select_tag_icon(choice.tag),
                                                menu_text(record::text_or_empty(choice.tag.value(record::NAME))));
                connect(entry, &QAction::triggered, this,
                        [this, tag_id, save_as_profile] { tag_source_to_stack(tag_id, save_as_profile); });
            }
        };
        add_sources(u"stack.from_tag"_s, u"stack"_s, false);
        add_sources(u"stack.profile_from_tag"_s, u"save"_s, true);
    }
    // Under the button's leading edge: its right edge in right-to-left layouts.
    const int x = button->isRightToLeft() ? button->width() - menu.sizeHint().width() : 0;
    menu.exec(button->mapToGlobal(QPoint(x, button->height())));
}

void HistoryMultiSelect::toggle_select_tag(qint64 tag_id) {
    if (!select_mode_ || !db_)
        return;
    const HistoryQueryContext context = current_context();
    const QSet<qint64> pending = window_.history_pending_deletions();
    read_in_background<TagRows>(
        "Reading the rows of a tag",
        [context, pending, tag_id](Database& db) {
            TagRows read;
            read.matching_ids = read_matching_ids(db, context, pending);
            read.tag_rows = tag_rows_among(db, tag_id, read.matching_ids);
            return read;
        },
        [this, context, tag_id](const TagRows& read) {
            if (context == current_context())
                apply_tag_toggle(tag_id, read.tag_rows, read.matching_ids);
        });
}

// Rows that also carry another tag are deselected with this one: with tag A on 1, 2 and tag B on
// 2, 3, switching B off leaves only 1.
void HistoryMultiSelect::apply_tag_toggle(qint64 tag_id, const QList<qint64>& tag_rows,
                                          const QList<qint64>& matching) {
    if (!select_mode_)
        return;
    // A tag without matching rows would pass all_in, so it is ruled out here and goes to the other
    // branch, where only the tag is remembered.
    if (!tag_rows.isEmpty() && all_in(tag_rows, selected_ids_)) {
        select_by_tag_ids_.remove(tag_id);
        deselect_ids(QSet<qint64>(tag_rows.cbegin(), tag_rows.cend()));
    } else {
        select_by_tag_ids_.insert(tag_id);
        select_ids(tag_rows);
    }
    after_bulk_change(!matching.isEmpty() && all_in(matching, selected_ids_));
}

// Works outside select mode as well and leaves the selection alone. The search is not consulted,
// so there is no context to compare when the answer arrives.
void HistoryMultiSelect::tag_source_to_stack(qint64 tag_id, bool save_as_profile) {
    if (!db_)
        return;
    const QSet<qint64> pending = window_.history_pending_deletions();
    read_in_background<TagSource>(
        "Reading the history rows of a tag",
        [tag_id, pending](Database& db) {
            TagSource source;
            const QList<qint64> ids = without_ids(db.get_entity_ids_for_tag(MULTI_SELECT_ENTITY, tag_id), pending);
            source.rows = db.get_items_by_ids(ids, true);
            for (const Record& tag : db.list_tags()) {
                if (record::id(tag) == tag_id)
                    source.name = record::text_or_empty(tag.value(record::NAME));
            }
            return source;
        },
        [this, save_as_profile](const TagSource& source) {
            if (save_as_profile) {
                // The result is const, so the rows are copied before each is marked as a history
                // row for the profile. add_many gets the same mark as an argument.
                QList<Record> rows = source.rows;
                for (Record& row : rows)
                    row.insert(record::STACK_ENTITY, stack::ENTITY_HISTORY);
                window_.stack_drawer()->create_profile_from_items(rows, source.name);
                return;
            }
            // This runs from the event loop, and an exception must not pass through Qt's event
            // handling, so a failure ends here in the log.
            try {
                // A locked Stack refuses and says so itself.
                if (window_.stack().add_many(source.rows, stack::ENTITY_HISTORY))
                    window_.toast()->show_message(
                        i18n::get(u"stack.added_count"_s, {{u"count"_s, qint64(source.rows.size())}}),
                        STACK_ADDED_TOAST_MS);
            } catch (const std::exception& e) {
                qCWarning(lcPanel, "Adding a tag's rows to the Clipboard Stack failed: %s", e.what());
            }
        });
}

void HistoryMultiSelect::multiselect_copy() {
    if (selected_ids_.isEmpty())
        return;
    selected_history_items(false, [this](const QList<Record>& rows) { finish_copy(rows); });
}

void HistoryMultiSelect::finish_copy(const QList<Record>& rows) {
    QStringList texts;
    qsizetype skipped = 0;
    for (const Record& row : rows) {
        // Rows without text are counted and not joined, so they leave no blank line: "a", an image
        // and "b" give two lines and one skipped.
        const QString text = record::content_text(row).value_or(QString());
        if (text.isEmpty())
            ++skipped;
        else
            texts.append(text);
    }
    if (texts.isEmpty()) {
        // No rows at all, as when every ticked row is being deleted, ends here quietly with the
        // mode still on.
        if (skipped == 0)
            return;
        exit_select_mode();
        window_.toast()->show_message(i18n::get(u"main.multicopy_images_only"_s), IMAGES_ONLY_TOAST_MS);
        return;
    }
    const Record joined{{record::CONTENT_TYPE, u"text"_s}, {record::CONTENT_TEXT, texts.join(u'\n')}};
    if (!writer_.apply_item_to_clipboard(joined, {}, u"history-multiselect-copy"_s)) {
        // Nothing was copied: the selection stays for another try.
        qCWarning(lcPanel, "Copying %lld selected rows to the clipboard failed.", static_cast<long long>(texts.size()));
        return;
    }
    exit_select_mode();
    // Each count takes its own plural form.
    const QString copied = i18n::get(u"main.multicopy_done"_s, {{u"count"_s, qint64(texts.size())}});
    window_.show_copy_toast(
        skipped > 0 ? i18n::get(u"main.multicopy_mixed"_s,
                                {{u"copied"_s, copied},
                                 {u"skipped"_s, i18n::get(u"main.multicopy_skipped"_s, {{u"count"_s, qint64(skipped)}})}})
                    : copied);
}

void HistoryMultiSelect::multiselect_add_to_stack() {
    if (selected_ids_.isEmpty())
        return;
    selected_history_items(true, [this](const QList<Record>& rows) {
        if (rows.isEmpty())
            return;
        bool added = false;
        try {
            // A locked Stack refuses and says so itself.
            added = window_.stack().add_many(rows, stack::ENTITY_HISTORY);
        } catch (const std::exception& e) {
            qCWarning(lcPanel, "Adding the selection to the Clipboard Stack failed: %s", e.what());
            return;
        }
        // A throw has returned above with the selection kept. A false result comes here: no toast
        // is shown, but select mode still ends.
        if (added)
            window_.toast()->show_message(i18n::get(u"stack.added_count"_s, {{u"count"_s, qint64(rows.size())}}),
                                          STACK_ADDED_TOAST_MS);
        exit_select_mode();
    });
}

void HistoryMultiSelect::multiselect_tags() {
    if (selected_ids_.isEmpty() || !db_)
        return;
    // The tags switched on through select-by-tag are ticked in advance. A set gives them in no
    // fixed order, so they are sorted by id.
    QList<qint64> preticked(select_by_tag_ids_.cbegin(), select_by_tag_ids_.cend());
    std::sort(preticked.begin(), preticked.end());
    const auto [tag_ids, mode, accepted] = TagPickerDialog::choose_bulk(*db_, &window_, preticked);
    if (!accepted || tag_ids.isEmpty() || !mode || (*mode != u"add" && *mode != u"remove"))
        return;
    apply_bulk_tags(tag_ids, *mode);
}

// Writes on the interface thread and waits for the result, unlike the background reads. After
// success the selection and the mode stay, so a further action can follow.
bool HistoryMultiSelect::apply_bulk_tags(const QList<qint64>& tag_ids, const QString& mode) {
    if (!db_)
        return false;
    const QList<qint64> ids = without_ids(selected_order_, window_.history_pending_deletions());
    try {
        db_->apply_entity_tags_bulk(MULTI_SELECT_ENTITY, ids, tag_ids, mode);
    } catch (const std::exception& e) {
        // One transaction: nothing was stored, and the selection stays as it was.
        dialogs::message(&window_, i18n::get(u"tags.title"_s),
                         failure_text(e, u"errors.store_failed"_s, lcPanel, "Bulk tag change"));
        return false;
    }
    window_.on_tag_assignments_changed(MULTI_SELECT_ENTITY, ids);
    // A removed tag is no longer on these rows, so it must not be ticked in advance when the
    // dialog opens again.
    if (mode == u"remove") {
        for (const qint64 tag_id : tag_ids)
            select_by_tag_ids_.remove(tag_id);
    }
    window_.toast()->show_message(i18n::get(u"tags.applied_count"_s, {{u"count"_s, qint64(ids.size())}}),
                                  TAGS_APPLIED_TOAST_MS);
    return true;
}

void HistoryMultiSelect::multiselect_delete() {
    if (selected_ids_.isEmpty())
        return;
    selected_history_items(true, [this](const QList<Record>& rows) {
        if (rows.isEmpty())
            return;
        const QList<Record>& page = window_.history_pump()->page_items();
        QHash<qint64, int> page_index;
        page_index.reserve(page.size());
        for (int i = 0; i < page.size(); ++i) {
            if (const std::optional<qint64> id = record::id(page.at(i)))
                page_index.insert(*id, i);
        }
        QList<PositionedRow> positioned;
        positioned.reserve(rows.size());
        for (int i = 0; i < rows.size(); ++i) {
            const qint64 id = record::id(rows.at(i)).value_or(-1);
            // A row not on the page gets a place past its end: with 50 rows on the page, the
            // fourth selected row gets 53. Such rows sort behind those on the page, in selection
            // order.
            positioned.append({rows.at(i), page_index.value(id, int(page.size()) + i)});
        }
        exit_select_mode();
        window_.begin_history_delete(positioned);
    });
}

}  // namespace quarlo
