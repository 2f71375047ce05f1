/*
 * Deletes history rows with a timed Undo. Each delete is an operation under its own token: the
 * rows leave the page at once, the store delete runs on the history-write queue, and an undo entry
 * with a timer waits beside it. The store's answer and the user's decision (Undo, or the window
 * running out) can come in either order, and whichever is second finishes the job by submitting a
 * restore or releasing the payloads. Flags on the operation record which has happened. The ids
 * being deleted are kept in the pump's pending set, and workers get copies and post their results
 * back to this object.
 */
#include "ui/panel/history_deletions.h"

#include "core/store/database.h"
#include "ui/items/stored_item_bytes.h"
#include "ui/items/thumbnail_cache.h"
#include "ui/panel/history_mutation_coordinator.h"
#include "ui/panel/panel_toast.h"
#include "ui/panel/panel_workers.h"
#include "ui/panel/queued_delivery.h"
#include "utils/translator.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcPanel)

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr EntityKind DELETION_ENTITY = EntityKind::History;
const QString DATABASE_UNAVAILABLE = u"database unavailable"_s;
constexpr int UNDO_TOAST_MIN_MS = 500;
// Keeps the toast up a little longer than the last undo window, so the window ends first.
constexpr int UNDO_TOAST_SLACK_MS = 200;
// Rounds of waiting at exit: a delete, then the restore its result submits.
constexpr int SHUTDOWN_DRAIN_ROUNDS = 4;

// A set has no fixed order, so the ids are sorted to keep log lines comparable: 7 and 3 give "[3,
// 7]".
QString deletion_ids_text(const QSet<qint64>& ids) {
    QList<qint64> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    QStringList parts;
    for (const qint64 id : sorted)
        parts.append(QString::number(id));
    return u"["_s + parts.join(u", "_s) + u"]"_s;
}

// Tags deleted meanwhile are left out; a failure here does not undo the row's return.
void restore_deleted_row_extras(Database& db, const QList<qint64>& restored,
                                const QMap<qint64, QList<qint64>>& tag_ids,
                                const QMap<qint64, QList<Record>>& formats) {
    QSet<qint64> existing_tags;
    bool tags_known = false;
    for (const qint64 id : restored) {
        const QList<qint64> wanted = tag_ids.value(id);
        if (!wanted.isEmpty()) {
            try {
                // The tag list is read once, for the first row that had tags. If that read throws,
                // the flag stays false and the next row with tags tries again.
                if (!tags_known) {
                    for (const Record& tag : db.list_tags())
                        existing_tags.insert(record::id(tag).value_or(0));
                    tags_known = true;
                }
                QList<qint64> kept;
                // With tags 4 and 9 wanted and 9 deleted since, only 4 is set; linking a missing
                // tag is avoided.
                for (const qint64 tag : wanted) {
                    if (existing_tags.contains(tag))
                        kept.append(tag);
                }
                if (!kept.isEmpty())
                    db.set_entity_tags(DELETION_ENTITY, id, kept);
            } catch (const std::exception& e) {
                qCWarning(lcPanel, "Restoring the tags of item %lld failed: %s", static_cast<long long>(id),
                          e.what());
            }
        }
        const QList<Record> stored = formats.value(id);
        if (stored.isEmpty())
            continue;
        // Guarded apart from the tags, so a row whose tags failed still gets its formats back.
        try {
            db.replace_clipboard_formats(id, stored);
        } catch (const std::exception& e) {
            qCWarning(lcPanel, "Restoring the formats of item %lld failed: %s", static_cast<long long>(id),
                      e.what());
        }
    }
}

}  // namespace

HistoryDeletions::HistoryDeletions(const Services& services, QObject* parent)
    : QObject(parent),
      db_(services.db),
      workers_(services.workers),
      mutations_(services.mutations),
      pump_(services.pump),
      toast_(services.toast),
      thumbnails_(services.thumbnails) {
    // While the pointer rests on the toast the undo windows stand still, so Undo does not vanish
    // under it.
    connect(&toast_, &PanelToast::pointer_over_changed, this, &HistoryDeletions::hold_undo_windows);
}

HistoryDeletions::~HistoryDeletions() = default;

// The set belongs to the pump, and clearing the history adds to it and takes from it too. Changes
// here must therefore add or remove only this class's own ids.
const QSet<qint64>& HistoryDeletions::pending_ids() const {
    return pump_.pending_deletions();
}

// A loaded row is deleted with its place on the page, so that an undo can put it back there. Other
// rows are read from the store first; if that fails or finds nothing, nothing is deleted.
void HistoryDeletions::delete_item(qint64 item_id) {
    const QList<Record>& page = pump_.page_items();
    for (int i = 0; i < page.size(); ++i) {
        if (record::id(page.at(i)) == item_id) {
            begin_history_delete({{page.at(i), i}});
            return;
        }
    }
    if (!db_)
        return;
    std::optional<Record> stored;
    try {
        stored = db_->get_item(item_id);
    } catch (const std::exception& e) {
        qCCritical(lcPanel, "Reading item %lld to delete failed: %s", static_cast<long long>(item_id), e.what());
        return;
    }
    // The row has no place on the page, so it gets the one after the last: with 200 rows loaded,
    // index 200.
    if (stored)
        begin_history_delete({{*stored, int(page.size())}});
}

// The operation is registered before it is submitted, because a refused submit calls
// `delete_failed` at once, and that finds the rows to put back by token.
void HistoryDeletions::begin_history_delete(const QList<PositionedRow>& rows) {
    if (rows.isEmpty())
        return;
    const qint64 token = ++delete_sequence_;
    Operation operation;
    operation.token = token;
    operation.rows = rows;
    for (const PositionedRow& row : rows)
        operation.ids.insert(record::id(row.first).value_or(-1));
    // Copied because the operation is moved into the map next, and the ids are still needed below.
    const QSet<qint64> ids = operation.ids;
    operations_.insert(token, std::move(operation));
    pump_.pending_deletions().unite(ids);
    pump_.remove_rows_locally(ids);
    submit_history_delete(operations_[token]);
    if (!operations_.contains(token))
        return;  // failed at once; the rows are back already

    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(UNDO_WINDOW_MS);
    // Captures the token, not the operation, which may be gone by then; `commit` looks it up and
    // ignores an unknown one.
    connect(timer, &QTimer::timeout, this, [this, token] { commit(token); });
    // If the pointer is already on the toast, the timer waits and the entry holds the full window,
    // which starts when the pointer leaves.
    const bool held = toast_.pointer_over();
    if (!held)
        timer->start();
    // At the limit the oldest delete loses its Undo, so the stack never grows past `MAX_PENDING`
    // entries.
    if (undo_stack_.size() >= MAX_PENDING)
        commit(undo_stack_.first().token);
    undo_stack_.append({*std::min_element(ids.begin(), ids.end()), token, timer, held ? UNDO_WINDOW_MS : -1});
    update_undo_toast();
}

// Pauses or resumes the windows. With 1200 ms left, holding stores 1200 and stops the timer;
// letting go restarts it with 1200 and sets `held_ms` back to -1, which means not held. A repeated
// hold finds the timer stopped and keeps the stored time.
void HistoryDeletions::hold_undo_windows(bool hold) {
    for (UndoEntry& entry : undo_stack_) {
        if (hold && entry.timer->isActive()) {
            entry.held_ms = entry.timer->remainingTime();
            entry.timer->stop();
        } else if (!hold && entry.held_ms >= 0) {
            entry.timer->start(std::exchange(entry.held_ms, -1));
        }
    }
}

// Can fail before it returns, and then the operation has been removed and the reference is dead.
// Callers check that the token still exists before going on.
void HistoryDeletions::submit_history_delete(Operation& operation) {
    const qint64 token = operation.token;
    WorkerPool* pool = db_ ? workers_.history_writes() : nullptr;
    if (!pool) {
        delete_failed(token, DATABASE_UNAVAILABLE);
        return;
    }
    mutations_.begin();
    const QList<qint64> ids(operation.ids.begin(), operation.ids.end());
    // Page rows may lack their blob or text. Those are read whole before the delete, since
    // afterwards the store could not supply the missing part for an undo.
    QList<qint64> without_bytes;
    for (const PositionedRow& row : std::as_const(operation.rows)) {
        if (record::blob_left_out(row.first) || record::text_left_out(row.first))
            without_bytes.append(record::id(row.first).value_or(-1));
    }
    Database* db = db_;
    const bool submitted = pool->submit([this, db, token, ids, without_bytes] {
        std::optional<DeleteResult> result;
        QString error;
        try {
            // Handed to `result` only after the last step, so an exception anywhere leaves
            // `result` empty and the handler sees a failure.
            DeleteResult read;
            // What an undo puts back, read before the rows and their links go.
            for (const Record& row : db->get_items_by_ids(without_bytes))
                read.whole_rows.insert(record::id(row).value_or(-1), row);
            const QMap<qint64, QList<Record>> tags = db->get_entity_tags_bulk(DELETION_ENTITY, ids);
            for (auto it = tags.cbegin(); it != tags.cend(); ++it) {
                for (const Record& tag : it.value())
                    read.tag_ids[it.key()].append(record::id(tag).value_or(0));
            }
            read.formats = db->get_clipboard_formats_bulk(ids);
            read.deleted = db->delete_items(ids);
            read.revision = db->get_history_revision();
            result = std::move(read);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        deliver_queued(this, [this, token, result = std::move(result), error] { on_delete_ready(token, result, error); });
    });
    // No result will arrive for a refused job, so the mutation is closed here.
    if (!submitted) {
        mutations_.complete();
        delete_failed(token, DATABASE_UNAVAILABLE);
    }
}

// Closes the mutation opened at the submit. Without a revision the write failed, so neither a new
// count nor `rows_written` follows.
void HistoryDeletions::report_written(std::optional<qint64> revision) {
    mutations_.complete(revision);
    if (!revision)
        return;
    pump_.request_total_count();
    Q_EMIT rows_written();
}

// Second half of a delete. If Undo was pressed meanwhile, the restore starts now; if the window
// ran out, the payloads are released now; otherwise the operation stays, marked committed, until
// `undo` or `commit` decides.
void HistoryDeletions::on_delete_ready(qint64 token, const std::optional<DeleteResult>& result,
                                       const QString& error) {
    if (pump_.shutting_down())
        return;
    report_written(result ? std::optional<qint64>(result->revision) : std::nullopt);
    const auto found = operations_.find(token);
    if (found != operations_.end()) {
        if (!result) {
            delete_failed(token, error);
        } else {
            Operation& operation = *found;
            operation.tag_ids = result->tag_ids;
            operation.formats = result->formats;
            // Completes the trimmed rows, because a restore writes these records back and the
            // freed size is counted from their blobs.
            for (PositionedRow& row : operation.rows) {
                if (record::blob_left_out(row.first) || record::text_left_out(row.first)) {
                    row.first = StoredItemBytes::filled_in(row.first,
                                                           result->whole_rows.value(record::id(row.first).value_or(-1)));
                }
            }
            if (result->deleted != operation.ids.size()) {
                // Some rows were gone already: the page follows the store, and an undo
                // still brings back every row the user deleted.
                qCCritical(lcPanel, "History delete failed for %s: %s",
                           qUtf8Printable(deletion_ids_text(operation.ids)), "row count mismatch");
                pump_.queue_current_search_later();
            }
            operation.committed = true;
            if (operation.undo_requested) {
                submit_history_restore(operation);
            } else if (operation.expired) {
                finalize_deleted_payloads(operation);
                forget(token);
            }
        }
    }
    pump_.resume_after_write(true);
}

// Takes back the whole delete: rows on the page, ids out of the pending set, undo entry gone.
void HistoryDeletions::delete_failed(qint64 token, const QString& error) {
    const auto found = operations_.find(token);
    if (found == operations_.end())
        return;
    // A copy, because `forget` removes the original while its ids are still needed for the log.
    const Operation operation = *found;
    // An undo has already put the rows back, and a second time would show them twice.
    if (!operation.ui_restored)
        pump_.restore_rows_locally(operation.rows);
    pump_.pending_deletions().subtract(operation.ids);
    forget(token);
    update_undo_toast();
    toast_.show_message(i18n::get(u"notifications.delete_failed"_s), FAILURE_TOAST_MS);
    qCCritical(lcPanel, "History delete failed for %s: %s", qUtf8Printable(deletion_ids_text(operation.ids)),
               qUtf8Printable(error));
}

// Only called once the store delete is done, so the ids are free to be inserted again. The flag
// keeps a second call from submitting the same rows twice.
void HistoryDeletions::submit_history_restore(Operation& operation) {
    if (operation.restore_submitted)
        return;
    const qint64 token = operation.token;
    WorkerPool* pool = db_ ? workers_.history_writes() : nullptr;
    if (!pool) {
        restore_failed(token, DATABASE_UNAVAILABLE);
        return;
    }
    operation.restore_submitted = true;
    mutations_.begin();
    QList<Record> rows;
    for (const PositionedRow& row : std::as_const(operation.rows))
        rows.append(row.first);
    Database* db = db_;
    // Rows, tags and formats travel as copies, so the worker never reads `operations_`, which the
    // interface thread keeps changing.
    const bool submitted = pool->submit(
        [this, db, token, rows, tag_ids = operation.tag_ids, formats = operation.formats] {
            std::optional<qint64> revision;
            QString error;
            try {
                QList<qint64> restored;
                for (const Record& row : rows) {
                    // An id that exists again is left as it is, extras included.
                    if (db->restore_item(row))
                        restored.append(record::id(row).value_or(0));
                }
                restore_deleted_row_extras(*db, restored, tag_ids, formats);
                revision = db->get_history_revision();
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
            }
            deliver_queued(this, [this, token, revision, error] { on_restore_ready(token, revision, error); });
        });
    if (!submitted) {
        mutations_.complete();
        restore_failed(token, DATABASE_UNAVAILABLE);
    }
}

void HistoryDeletions::on_restore_ready(qint64 token, std::optional<qint64> revision, const QString& error) {
    if (pump_.shutting_down())
        return;
    report_written(revision);
    // The revision is read after the restore, so its absence means that the job threw.
    if (!revision) {
        restore_failed(token, error);
    } else {
        forget(token);
    }
    pump_.resume_after_write(true);
}

void HistoryDeletions::restore_failed(qint64 token, const QString& error) {
    const auto found = operations_.find(token);
    // The ids are taken before `forget` drops the operation, as the log line needs them.
    const QSet<qint64> ids = found != operations_.end() ? found->ids : QSet<qint64>();
    forget(token);
    toast_.show_message(i18n::get(u"notifications.restore_failed"_s), RESTORE_FAILURE_TOAST_MS);
    qCCritical(lcPanel, "History restore failed for %s: %s", qUtf8Printable(deletion_ids_text(ids)),
               qUtf8Printable(error));
    // The page shows rows the store no longer holds.
    pump_.queue_current_search_later();
}

// Ends the undo window, whether by timer, by the limit or by a flush. An operation already undone
// or expired is left alone, so calling it again does no harm.
void HistoryDeletions::commit(qint64 token) {
    const auto found = operations_.find(token);
    if (found == operations_.end())
        return;
    Operation& operation = *found;
    if (operation.undo_requested || operation.expired)
        return;
    operation.expired = true;
    pump_.pending_deletions().subtract(operation.ids);
    take_entry(token);
    // If the store has not answered yet, the operation stays with `expired` set and
    // `on_delete_ready` does this part.
    if (operation.committed) {
        finalize_deleted_payloads(operation);
        forget(token);
    }
    update_undo_toast();
}

// Puts the rows back on the page at once and lets the store follow. `ui_restored` tells
// `delete_failed` that the page is already right, should the delete itself fail.
void HistoryDeletions::undo(qint64 token) {
    const auto found = operations_.find(token);
    if (found == operations_.end())
        return;
    Operation& operation = *found;
    if (operation.expired || operation.undo_requested)
        return;
    operation.undo_requested = true;
    operation.ui_restored = true;
    pump_.pending_deletions().subtract(operation.ids);
    take_entry(token);
    pump_.restore_rows_locally(operation.rows);
    // Before the store delete has returned, its result submits the restore.
    if (operation.committed)
        submit_history_restore(operation);
    update_undo_toast();
}

void HistoryDeletions::undo_last_delete() {
    // Newest first: after deleting A, B and C, two presses bring back C and then B.
    if (!undo_stack_.isEmpty())
        undo(undo_stack_.last().token);
}

void HistoryDeletions::take_entry(qint64 token) {
    for (qsizetype i = 0; i < undo_stack_.size(); ++i) {
        if (undo_stack_.at(i).token == token) {
            QTimer* timer = undo_stack_.takeAt(i).timer;
            timer->stop();
            // Not deleted directly, because `commit` can be running inside this very timer's
            // timeout signal.
            timer->deleteLater();
            return;
        }
    }
}

// Every reference to the operation is dead after this, so callers use it last or work on a copy.
void HistoryDeletions::forget(qint64 token) {
    take_entry(token);
    operations_.remove(token);
}

void HistoryDeletions::flush_undo_stack() {
    if (undo_stack_.isEmpty())
        return;
    // Tokens are collected first, because `commit` takes entries out of the list being walked.
    QList<qint64> tokens;
    for (const UndoEntry& entry : std::as_const(undo_stack_))
        tokens.append(entry.token);
    for (const qint64 token : tokens)
        commit(token);
    update_undo_toast();
}

// Needs a committed operation, with no undo possible any more. Blob sizes are added up before the
// blobs are dropped; a row without one adds 0, and text is not counted.
void HistoryDeletions::finalize_deleted_payloads(Operation& operation) {
    qint64 freed = 0;
    for (PositionedRow& row : operation.rows) {
        freed += row.first.value(record::CONTENT_BLOB).toByteArray().size();
        row.first.remove(record::CONTENT_BLOB);
    }
    release_items(QList<qint64>(operation.ids.begin(), operation.ids.end()));
    compact_storage_async(freed);
}

// Also called after a whole clear, with ids this class never had in an operation. Ids of 0 and
// below are skipped, which covers the -1 used for a row without an id.
void HistoryDeletions::release_items(const QList<qint64>& ids) {
    QSet<qint64> released;
    for (const qint64 id : ids) {
        if (id > 0)
            released.insert(id);
    }
    if (released.isEmpty())
        return;
    pump_.forget_loaded_rows(released);
    pump_.pending_deletions().subtract(released);
    thumbnails_.clear_items(released);
}

void HistoryDeletions::compact_storage_async(qint64 freed_bytes) {
    if (!db_)
        return;
    Database* db = db_;
    // A vacuum is asked for only when this one delete freed enough; sizes are not added up across
    // deletes.
    const bool vacuum = freed_bytes >= VACUUM_FROM_BYTES;
    WorkerPool* pool = workers_.tasks();
    // Runs on the task pool, not the history-write queue, so writes do not wait behind it. It
    // captures no `this` and reports nothing back.
    if (!pool || !pool->submit([db, vacuum] { db->compact_storage(vacuum); }))
        qCDebug(lcPanel, "Storage compaction dispatch skipped: %s", "the task pool has stopped");
}

void HistoryDeletions::update_undo_toast() {
    if (undo_stack_.isEmpty()) {
        // Only the pending-delete notice is ours to hide; a later message stays.
        if (!shown_text_.isEmpty() && !toast_.isHidden() && toast_.text() == shown_text_)
            toast_.dismiss();
        shown_text_.clear();
        return;
    }
    // The rows an Undo can still bring back, however many deletes took them.
    qsizetype rows = 0;
    int longest = 0;
    // Deletes of one and three rows count as 4 and get the plural text.
    for (const UndoEntry& entry : std::as_const(undo_stack_)) {
        if (const auto found = operations_.constFind(entry.token); found != operations_.cend())
            rows += found->ids.size();
        // A held timer is stopped and would report -1 as its remaining time, so the stored value
        // is used instead.
        longest = std::max(longest, entry.held_ms >= 0 ? entry.held_ms : entry.timer->remainingTime());
    }
    const QString text = rows > 1 ? i18n::get(u"main.deleted_pending"_s, {{u"count"_s, qint64(rows)}})
                                  : i18n::get(u"main.deleted_single"_s);
    // With 3000 ms left the toast stays 3200 ms; with 100 ms left the sum is 300, so the 500 ms
    // minimum applies.
    toast_.show_message(text, std::max(longest + UNDO_TOAST_SLACK_MS, UNDO_TOAST_MIN_MS), {},
                        i18n::get(u"common.undo"_s), [this] { undo_last_delete(); });
    // Remembered so that the toast can later be recognised as this notice before it is dismissed.
    shown_text_ = text;
}

void HistoryDeletions::deliver_finished_writes() {
    // Handles the results already posted to this object now, without waiting for the event loop to
    // reach them.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

// Must run before the pump reports shutting down, because the result handlers then return early
// and no pending restore would be submitted.
void HistoryDeletions::finish_for_shutdown() {
    flush_undo_stack();
    // An undo made while its delete was running is only written once that delete's result
    // is handled: wait for the queue, handle what came back, and again for the restores.
    for (int round = 0; round < SHUTDOWN_DRAIN_ROUNDS && !operations_.isEmpty(); ++round) {
        WorkerPool* pool = workers_.history_writes();
        if (!pool || !pool->drain())
            break;
        deliver_finished_writes();
    }
}

}  // namespace quarlo
