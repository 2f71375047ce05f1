// The write side of the history: storing, promoting, editing, pinning, deleting, restoring,
// clearing and the age clean-up of clipboard_items.

#include "core/store/char_signature.h"
#include "core/store/database.h"
#include "core/store/database_log.h"
#include "core/store/entity_tag_links.h"
#include "core/store/history_clear.h"
#include "core/store/long_text_words.h"
#include "core/store/sqlite_error.h"
#include "core/store/store_routines.h"
#include "core/store/stored_hash.h"
#include "core/store/tag_writes.h"
#include "utils/clock.h"
#include "utils/constants.h"
#include "utils/duplicate_normalizer.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"

#include <algorithm>
#include <chrono>
#include <exception>

namespace quarlo {
namespace {

constexpr int MAX_HISTORY_CAP = 100000;
constexpr int MAX_CLEANUP_BATCH = 5000;
// A clear deletes in batches, each its own transaction, so that captures and the panel's
// own writes wait for one batch at most, not for the whole history. The number of rows in a
// batch follows how long the last one took.
constexpr qsizetype CLEAR_FIRST_BATCH = 256;
constexpr qsizetype CLEAR_MAX_BATCH = 8192;
constexpr std::chrono::milliseconds CLEAR_BATCH_TIME(25);

// "Not the item_id of any favorite" as NOT EXISTS: NOT IN over a list holding one null
// item_id is never true, so the cap and the clean-up would find nothing to remove. The unary
// plus keeps the planner on idx_created_signature, which gives the removal order without a
// sort.
const QByteArray UNPROTECTED_ROW =
    "+c.is_pinned = 0 AND NOT EXISTS (SELECT 1 FROM favorites f WHERE f.item_id = c.id)";

QByteArray placeholders(qsizetype count) {
    QByteArray out;
    out.reserve(count * 2);
    for (qsizetype i = 0; i < count; ++i)
        out.append(i == 0 ? "?" : ",?");
    return out;
}

// Deletes the rows of `ids`, at most MAX_BOUND_IDS per statement, inside the caller's
// transaction.
void delete_ids(SqliteConnection& c, const QList<qint64>& ids, DeletionSummary& summary) {
    for (qsizetype start = 0; start < ids.size(); start += Database::MAX_BOUND_IDS) {
        const QList<qint64> chunk = ids.mid(start, Database::MAX_BOUND_IDS);
        const QByteArray in = "(" + placeholders(chunk.size()) + ")";
        SqliteStatement read = c.prepare(
            "SELECT id, IFNULL(length(content_blob), 0) FROM clipboard_items WHERE id IN " + in);
        SqliteStatement remove = c.prepare("DELETE FROM clipboard_items WHERE id IN " + in);
        for (int i = 0; i < chunk.size(); ++i) {
            read.bind(i + 1, chunk.at(i));
            remove.bind(i + 1, chunk.at(i));
        }
        while (read.step()) {
            summary.item_ids.append(read.column_int(0));
            summary.blob_bytes += read.column_int(1);
        }
        remove.run();
        summary.count += c.changes();
    }
}

// One batch of a clear: the rows of the pin state with ids from `first` to `last` that are
// no newer than `newest`, with their ids in order and their blob lengths. The unary pluses
// keep the planner on the id range: an index on the time or the pin flag would walk most of
// the table for every batch.
DeletionSummary clear_batch(SqliteConnection& c, bool pinned, qint64 first, qint64 last,
                            const QString& newest) {
    SqliteStatement remove = c.prepare(
        "DELETE FROM clipboard_items WHERE id BETWEEN ? AND ? AND +is_pinned = ? "
        "AND +created_at <= ? RETURNING id, IFNULL(length(content_blob), 0)");
    remove.bind_all(first, last, pinned ? 1 : 0, newest);
    DeletionSummary batch;
    while (remove.step()) {
        batch.item_ids.append(remove.column_int(0));
        batch.blob_bytes += remove.column_int(1);
    }
    std::sort(batch.item_ids.begin(), batch.item_ids.end());
    batch.count = batch.item_ids.size();
    return batch;
}

struct Promotion {
    std::optional<QString> source_app;
    std::optional<qint64> size_bytes;
    bool replace_blob = false;
    std::optional<QByteArray> blob;
};

// A promoted row's time is later than every other row's: now, or one second past the latest
// time when that is not earlier than now (several promotions inside one second).
bool promote_existing(SqliteConnection& c, qint64 id, const QString& now, const Promotion& p) {
    QString time = now;
    const QString latest = c.scalar("SELECT MAX(created_at) FROM clipboard_items").toString();
    if (!latest.isEmpty() && latest >= now) {
        if (const auto parsed = parse_utc_time_text(latest))
            time = utc_time_text(parsed->addSecs(1));
    }
    SqliteStatement s = c.prepare(
        p.replace_blob
            ? "UPDATE clipboard_items SET created_at = ?1, updated_at = ?1, "
              "source_app = COALESCE(?2, source_app), size_bytes = COALESCE(?3, size_bytes), "
              "content_blob = ?4 WHERE id = ?5"
            : "UPDATE clipboard_items SET created_at = ?1, updated_at = ?1, "
              "source_app = COALESCE(?2, source_app), size_bytes = COALESCE(?3, size_bytes) "
              "WHERE id = ?4");
    if (p.replace_blob)
        s.bind_all(time, p.source_app, p.size_bytes, p.blob, id);
    else
        s.bind_all(time, p.source_app, p.size_bytes, id);
    s.run();
    const bool promoted = c.changes() > 0;
    sign_pending_row(c, id);
    return promoted;
}

// The item's text as bound: from the UTF-8 the caller holds where it has it.
QVariant text_parameter(const AddItemOptions& o) {
    return o.content_text && o.content_text_utf8.isEmpty() ? QVariant(*o.content_text) : QVariant();
}

void bind_held_utf8(SqliteStatement& s, int index, const AddItemOptions& o) {
    if (o.content_text && !o.content_text_utf8.isEmpty())
        s.bind_utf8(index, o.content_text_utf8);
}

std::optional<QString> item_digest(const AddItemOptions& o) {
    if (o.content_text && !o.content_hash_value.isEmpty())
        return o.content_hash_value;
    return content_digest(o.content_text, o.content_blob);
}

std::optional<qint64> find_duplicate(SqliteConnection& c, const QString& content_type,
                                     const std::optional<QString>& digest,
                                     const AddItemOptions& o) {
    if (digest) {
        // The unary plus keeps the lookup on the hash index; the text or bytes are compared
        // only for rows with the same digest.
        SqliteStatement s = c.prepare("SELECT id FROM clipboard_items WHERE +content_type = ?1 AND " +
                                      hash_matches("content_hash", 2) +
                                      (o.content_text ? " AND content_text = ?4 LIMIT 1"
                                                      : " AND content_blob = ?4 LIMIT 1"));
        if (o.content_text) {
            s.bind_all(content_type, stored_hash(digest), digest, text_parameter(o));
            bind_held_utf8(s, 4, o);
        } else {
            s.bind_all(content_type, stored_hash(digest), digest, o.content_blob);
        }
        if (s.step())
            return s.column_int(0);
    }
    if (o.content_text && o.use_normalized_duplicate) {
        const QString key = o.normalized_hash_value.isEmpty() ? normalized_hash(*o.content_text)
                                                              : o.normalized_hash_value;
        SqliteStatement s = c.prepare("SELECT id FROM clipboard_items WHERE +content_type = ?1 AND " +
                                      hash_matches("normalized_hash", 2) + " LIMIT 1");
        s.bind_all(content_type, stored_hash(std::optional(key)), key);
        if (s.step())
            return s.column_int(0);
    }
    return std::nullopt;
}

// Words of a text the insert trigger may have left out, in the inserting transaction.
void index_words_now(SqliteConnection& c, const std::optional<QString>& text) {
    if (may_be_long_text(text))
        index_long_text_words(c);
}

void log_cap_removal(qint64 removed) {
    if (removed > 0)
        qCInfo(lcDatabase, "History item cap enforced - removed %lld old item(s).", removed);
}

void log_too_large(qint64 size_bytes) {
    qCWarning(lcDatabase, "Item skipped - too large: %lld bytes (limit %lld).", size_bytes,
              MAX_ITEM_SIZE);
}

// A new row at the top of the history; its id.
qint64 insert_item(SqliteConnection& c, const QString& content_type, qint64 size_bytes,
                   const AddItemOptions& o, const std::optional<QString>& digest,
                   const QString& now) {
    std::optional<QString> near_hash;
    if (!o.normalized_hash_value.isEmpty())
        near_hash = o.normalized_hash_value;
    else if (o.content_text)
        near_hash = normalized_hash(*o.content_text);
    SqliteStatement insert = c.prepare(
        "INSERT INTO clipboard_items (content_type, content_text, content_blob, source_app, "
        "created_at, updated_at, size_bytes, normalized_hash, content_hash, is_sensitive, "
        "char_signature) VALUES (?1, ?2, ?3, ?4, ?5, ?5, ?6, ?7, ?8, ?9, ?10)");
    insert.bind_all(content_type, text_parameter(o), o.content_blob, o.source_app, now, size_bytes,
                    stored_hash(near_hash), stored_hash(digest), o.is_sensitive ? 1 : 0,
                    row_char_signature(o.content_text, o.source_app));
    bind_held_utf8(insert, 2, o);
    insert.run();
    const qint64 id = c.last_insert_rowid();
    qCDebug(lcDatabase, "Item added - id=%lld type=%s", id, qUtf8Printable(content_type));
    return id;
}

}  // namespace

qint64 Database::count_unprotected(SqliteConnection& c) {
    // Two index-backed counts instead of a NOT EXISTS probe per history row.
    return c
        .scalar(
            "SELECT (SELECT COUNT(*) FROM clipboard_items WHERE is_pinned = 0) - "
            "(SELECT COUNT(*) FROM clipboard_items WHERE is_pinned = 0 "
            "AND id IN (SELECT item_id FROM favorites))")
        .toLongLong();
}

Database::UnprotectedCount Database::counters(SqliteConnection& c, qint64 rows) {
    return {rows, c.total_changes(), c.scalar("PRAGMA data_version").toLongLong()};
}

int Database::history_cap() const {
    return setting_int(settings_, keys::HISTORY_MAX_ITEMS, MAX_ITEMS, 1, MAX_HISTORY_CAP);
}

qint64 Database::remove_beyond_cap(SqliteConnection& c, qint64 unprotected, int cap) {
    if (unprotected <= cap)
        return 0;
    // Keeping the newest `cap` rows is removing the oldest others, walked from the old end of
    // idx_created_signature, so the cost does not grow with the size of the history.
    SqliteStatement s = c.prepare(
        "DELETE FROM clipboard_items WHERE id IN (SELECT c.id FROM clipboard_items c WHERE " +
        UNPROTECTED_ROW + " ORDER BY c.created_at, c.id LIMIT ?)");
    s.bind_all(unprotected - cap);
    s.run();
    return c.changes();
}

qint64 Database::enforce_cap(SqliteConnection& c, qint64 unprotected) {
    const qint64 removed = remove_beyond_cap(c, unprotected, history_cap());
    log_cap_removal(removed);
    return unprotected - removed;
}

std::optional<qint64> Database::cached_unprotected(SqliteConnection& c) {
    if (!unprotected_)
        return std::nullopt;
    const UnprotectedCount current = counters(c, 0);
    if (current.total_changes != unprotected_->total_changes ||
        current.data_version != unprotected_->data_version)
        return std::nullopt;
    return unprotected_->rows;
}

std::optional<qint64> Database::add_item(const QString& content_type, qint64 size_bytes,
                                         const AddItemOptions& o) {
    const bool is_file = content_type == QLatin1String("filepath");
    if (!is_file && size_bytes > MAX_ITEM_SIZE) {
        log_too_large(size_bytes);
        return std::nullopt;
    }
    const std::optional<QString> digest = item_digest(o);
    try {
        std::lock_guard lock(mutex_);
        SqliteConnection& c = connection();
        SqliteTransaction scope(c);
        const std::optional<qint64> known = cached_unprotected(c);

        if (const std::optional<qint64> duplicate = find_duplicate(c, content_type, digest, o)) {
            if (!o.promote_duplicate) {
                qCDebug(lcDatabase, "Item skipped - duplicate.");
                return std::nullopt;
            }
            promote_existing(
                c, *duplicate, now_utc(),
                {o.source_app, size_bytes, is_file, is_file ? o.content_blob : std::nullopt});
            // A promotion moves a time, not the number of unprotected rows.
            const std::optional<UnprotectedCount> after =
                known ? std::optional(counters(c, *known)) : std::nullopt;
            scope.commit();
            unprotected_ = after;
            qCDebug(lcDatabase, "Duplicate promoted - id=%lld type=%s", *duplicate,
                    qUtf8Printable(content_type));
            return duplicate;
        }

        const qint64 id = insert_item(c, content_type, size_bytes, o, digest, now_utc());
        if (!o.defer_long_text_words)
            index_words_now(c, o.content_text);
        const qint64 unprotected = enforce_cap(c, known ? *known + 1 : count_unprotected(c));
        const UnprotectedCount after = counters(c, unprotected);
        scope.commit();
        unprotected_ = after;
        return id;
    } catch (const SqliteError& e) {
        note_failure(e);
        throw;
    }
}

void Database::import_history_items(const QList<HistoryImportItem>& items,
                                    HistoryImportProgress& progress) {
    std::lock_guard lock(mutex_);
    SqliteConnection& c = connection();
    SqliteTransaction scope(c);
    qint64 unprotected = cached_unprotected(c).value_or(count_unprotected(c));
    const qsizetype kept_before = progress.stored_ids.size();
    const EntityTagLinks links = entity_tag_links(EntityKind::History);
    // The settings file is read once per call, not once per record.
    const int cap = history_cap();
    std::exception_ptr failure;
    qint64 cap_removed = 0;
    for (const HistoryImportItem& item : items) {
        const qint64 size = item.content_text.toUtf8().size();
        if (item.content_type != u"filepath" && size > MAX_ITEM_SIZE) {
            log_too_large(size);
            ++progress.skipped;
            continue;
        }
        AddItemOptions o;
        o.content_text = item.content_text;
        o.source_app = item.source_app;
        o.promote_duplicate = false;
        const std::optional<QString> digest = content_digest(o.content_text, std::nullopt);
        // A savepoint per record: a failure undoes only the record it happened in.
        c.exec("SAVEPOINT import_item");
        try {
            if (find_duplicate(c, item.content_type, digest, o)) {
                c.exec("RELEASE import_item");
                ++progress.skipped;
                continue;
            }
            const QString now = now_utc();
            const qint64 id = insert_item(c, item.content_type, size, o, digest, now);
            index_words_now(c, o.content_text);
            SqliteStatement meta = c.prepare(
                "UPDATE clipboard_items SET created_at = COALESCE(?, created_at), is_pinned = ? "
                "WHERE id = ?");
            meta.bind_all(item.created_at, item.is_pinned ? 1 : 0, id);
            meta.run();
            QList<qint64> tags;
            for (const QString& name : item.tag_names)
                tags.append(find_or_create_tag(c, name, QVariant(), now));
            if (!tags.isEmpty())
                replace_entity_tags(c, links, id, tags, now);
            // Counted against the cap as it is added, as add_item does, but with its imported
            // time and pin flag: the cap may take the row itself, never half of it. Logged once
            // per call.
            if (!item.is_pinned)
                ++unprotected;
            const qint64 removed = remove_beyond_cap(c, unprotected, cap);
            cap_removed += removed;
            unprotected -= removed;
            c.exec("RELEASE import_item");
            progress.stored_ids.append(id);
        } catch (...) {
            failure = std::current_exception();
            break;
        }
    }
    if (!failure) {
        const UnprotectedCount after = counters(c, unprotected);
        scope.commit();
        unprotected_ = after;
        log_cap_removal(cap_removed);
        return;
    }
    unprotected_.reset();
    bool kept = false;
    try {
        // SQLite ends the whole transaction by itself after some errors (a full disk).
        if (c.in_transaction()) {
            c.exec("ROLLBACK TO import_item");
            c.exec("RELEASE import_item");
            scope.commit();
            kept = true;
        }
    } catch (...) {
        // The first error is the one to report.
    }
    if (!kept)
        progress.stored_ids.resize(kept_before);
    std::rethrow_exception(failure);
}

bool Database::promote_item(qint64 item_id, const std::optional<QString>& source_app,
                            std::optional<qint64> size_bytes) {
    return transaction([&](SqliteConnection& c) {
        return promote_existing(c, item_id, now_utc(), {source_app, size_bytes, false, {}});
    });
}

DeletionSummary Database::delete_items_detailed(const QList<qint64>& ids) {
    if (ids.isEmpty())
        return {};
    return transaction([&](SqliteConnection& c) {
        DeletionSummary summary;
        delete_ids(c, ids, summary);
        return summary;
    });
}

qint64 Database::delete_items(const QList<qint64>& ids) {
    return delete_items_detailed(ids).count;
}

bool Database::restore_item(const Record& item) {
    const std::optional<QString> text = record::content_text(item);
    const std::optional<QByteArray> blob = record::content_blob(item);
    QVariant near_hash = item.value(record::NORMALIZED_HASH);
    if (near_hash.toString().isEmpty())
        near_hash = text && !text->isEmpty() ? QVariant(normalized_hash(*text)) : QVariant();
    QVariant digest = item.value(record::CONTENT_HASH);
    if (digest.toString().isEmpty()) {
        const std::optional<QString> computed = content_digest(text, blob);
        digest = computed ? QVariant(*computed) : QVariant();
    }
    return transaction([&](SqliteConnection& c) {
        // OR IGNORE: an id taken meanwhile, or values the table refuses, insert nothing.
        SqliteStatement s = c.prepare(
            "INSERT OR IGNORE INTO clipboard_items (id, content_type, content_text, "
            "content_blob, source_app, created_at, updated_at, is_pinned, size_bytes, "
            "normalized_hash, content_hash, is_sensitive, char_signature) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        s.bind_all(record::id(item), item.value(record::CONTENT_TYPE, QStringLiteral("text")), text,
                   blob, record::source_app(item),
                   item.contains(record::CREATED_AT) ? item.value(record::CREATED_AT)
                                                     : QVariant(now_utc()),
                   item.value(record::UPDATED_AT), record::is_pinned(item) ? 1 : 0,
                   record::size_bytes(item), stored_hash(near_hash), stored_hash(digest),
                   record::is_sensitive(item) ? 1 : 0,
                   row_char_signature(text, record::source_app(item)));
        s.run();
        const bool inserted = c.changes() > 0;
        if (inserted)
            index_words_now(c, text);
        return inserted;
    });
}

qint64 Database::index_long_text_words() {
    return transaction([](SqliteConnection& c) { return quarlo::index_long_text_words(c); });
}

bool Database::update_text(qint64 item_id, const QString& new_text) {
    return transaction([&](SqliteConnection& c) {
        SqliteStatement s = c.prepare(
            "UPDATE clipboard_items SET content_text = ?, normalized_hash = ?, content_hash = ?, "
            "size_bytes = ?, updated_at = ? WHERE id = ?");
        s.bind_all(new_text, stored_hash(std::optional(normalized_hash(new_text))),
                   stored_hash(content_digest(new_text, std::nullopt)),
                   qint64(new_text.toUtf8().size()), now_utc(), item_id);
        s.run();
        const bool updated = c.changes() > 0;
        sign_pending_row(c, item_id);
        return updated;
    });
}

QMap<qint64, bool> Database::set_pin_states(const QMap<qint64, bool>& states) {
    if (states.isEmpty())
        return {};
    return transaction([&](SqliteConnection& c) {
        const QString now = now_utc();
        SqliteStatement s =
            c.prepare("UPDATE clipboard_items SET is_pinned = ?, updated_at = ? WHERE id = ?");
        QMap<qint64, bool> updated;
        for (auto it = states.cbegin(); it != states.cend(); ++it) {
            s.bind_all(it.value() ? 1 : 0, now, it.key());
            s.run();
            s.reset();
            updated.insert(it.key(), c.changes() > 0);
        }
        return updated;
    });
}

DeletionSummary Database::clear_by_pin_state(bool pinned) {
    // Recorded before the first batch: a run killed half way is finished by the next start.
    const HistoryClear clear =
        transaction([&](SqliteConnection& c) { return HistoryClear::record(c, pinned, now_utc()); });
    return run_history_clear(clear);
}

DeletionSummary Database::run_history_clear(const HistoryClear& clear) {
    // The rows of the clear's side and bound. A row promoted while the clear runs (a new copy
    // of the same content) gets a time later than the bound, and a row pinned or unpinned
    // meanwhile changes its side: both stay, as they would behind one long transaction.
    const QList<qint64> ids = read([&clear](SqliteConnection& c) {
        SqliteStatement s =
            c.prepare("SELECT c.id FROM clipboard_items c WHERE " + clear.covers_row() + " ORDER BY c.id");
        const QVariantList values = clear.covers_row_values();
        for (int i = 0; i < values.size(); ++i)
            s.bind(i + 1, values.at(i));
        QList<qint64> rows;
        while (s.step())
            rows.append(s.column_int(0));
        return rows;
    });
    DeletionSummary summary;
    try {
        qsizetype size = CLEAR_FIRST_BATCH;
        for (qsizetype next = 0; next < ids.size();) {
            const qsizetype last = std::min(ids.size(), next + size) - 1;
            const auto started = std::chrono::steady_clock::now();
            const DeletionSummary batch = transaction([&](SqliteConnection& c) {
                return clear_batch(c, clear.pinned, ids.at(next), ids.at(last), clear.newest);
            });
            const double took_ms = std::max(
                1.0, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count());
            summary.item_ids += batch.item_ids;
            summary.blob_bytes += batch.blob_bytes;
            summary.count += batch.count;
            next = last + 1;
            // At most twice or half the size of the last one, so one slow moment does not swing it.
            const double scale = std::clamp(double(CLEAR_BATCH_TIME.count()) / took_ms, 0.5, 2.0);
            size = std::clamp(qsizetype(double(size) * scale), qsizetype(1), CLEAR_MAX_BATCH);
        }
        transaction([&clear](SqliteConnection& c) { clear.finish(c); });
    } catch (...) {
        // A clear that failed is over: the rows it did not reach are shown again.
        try {
            transaction([&clear](SqliteConnection& c) { clear.finish(c); });
        } catch (const std::exception& e) {
            qCWarning(lcDatabase, "The record of a failed clear stays: %s", e.what());
        }
        throw;
    }
    return summary;
}

std::optional<HistoryClear> Database::recorded_history_clear() {
    return read([](SqliteConnection& c) { return HistoryClear::recorded(c); });
}

DeletionSummary Database::finish_recorded_history_clear() {
    const std::optional<HistoryClear> clear = recorded_history_clear();
    if (!clear)
        return {};
    const DeletionSummary summary = run_history_clear(*clear);
    qCInfo(lcDatabase, "An interrupted clear is finished: removed %lld item(s).", summary.count);
    return summary;
}

DeletionSummary Database::clear_unpinned_detailed() {
    const DeletionSummary summary = clear_by_pin_state(false);
    qCInfo(lcDatabase, "clear_unpinned: removed %lld item(s).", summary.count);
    return summary;
}

DeletionSummary Database::clear_pinned_detailed() {
    const DeletionSummary summary = clear_by_pin_state(true);
    qCInfo(lcDatabase, "clear_pinned: removed %lld item(s).", summary.count);
    return summary;
}

QString Database::age_cleanup_cutoff(int max_age_hours) const {
    return utc_time_text(clock_.now_utc().addSecs(-3600LL * std::max(0, max_age_hours)));
}

DeletionSummary Database::cleanup_old_items_detailed(int max_age_hours, int batch_size,
                                                     const std::function<bool()>& proceed) {
    const int hours = std::max(0, max_age_hours);
    const int batch = std::clamp(batch_size, 1, MAX_CLEANUP_BATCH);
    const QString cutoff = age_cleanup_cutoff(hours);
    DeletionSummary summary;
    for (;;) {
        // One transaction per batch: the lock is free between two batches. A writer that
        // stopped the clean-up before it took the lock never loses a row to this batch.
        const DeletionSummary part = transaction([&](SqliteConnection& c) {
            if (proceed && !proceed())
                return DeletionSummary{};
            SqliteStatement s =
                c.prepare("SELECT c.id FROM clipboard_items c WHERE " + UNPROTECTED_ROW +
                          " AND c.created_at < ? ORDER BY c.created_at, c.id LIMIT ?");
            s.bind_all(cutoff, batch);
            QList<qint64> ids;
            while (s.step())
                ids.append(s.column_int(0));
            DeletionSummary deleted;
            delete_ids(c, ids, deleted);
            return deleted;
        });
        summary.item_ids += part.item_ids;
        summary.blob_bytes += part.blob_bytes;
        summary.count += part.count;
        if (part.item_ids.isEmpty() || part.count < batch)
            break;
    }
    if (summary)
        qCInfo(lcDatabase, "cleanup_old_items: removed %lld item(s) older than %dh.", summary.count,
               hours);
    else
        qCDebug(lcDatabase, "cleanup_old_items: nothing to remove (max_age=%dh).", hours);
    return summary;
}

qint64 Database::room_under_cap() {
    return read([this](SqliteConnection& c) { return std::max<qint64>(0, history_cap() - count_unprotected(c)); });
}

bool Database::update_imported_item_metadata(qint64 item_id,
                                             const std::optional<QString>& created_at,
                                             bool is_pinned) {
    const std::optional<QString> time =
        created_at && !created_at->isEmpty() ? created_at : std::nullopt;
    return transaction([&](SqliteConnection& c) {
        SqliteStatement s = c.prepare(
            "UPDATE clipboard_items SET created_at = COALESCE(?, created_at), is_pinned = ? "
            "WHERE id = ?");
        s.bind_all(time, is_pinned ? 1 : 0, item_id);
        s.run();
        return c.changes() > 0;
    });
}

void Database::compact_storage(bool vacuum) {
    std::lock_guard lock(mutex_);
    SqliteConnection& c = connection();
    try {
        c.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    } catch (const SqliteError& e) {
        qCDebug(lcDatabase, "WAL checkpoint skipped: %s", e.what());
    }
    try {
        c.exec("PRAGMA optimize");
    } catch (const SqliteError&) {
        // Only statistics for the planner: nothing is lost without them.
    }
    if (!vacuum)
        return;
    try {
        c.exec("VACUUM");
    } catch (const SqliteError& e) {
        try {
            if (c.in_transaction())
                c.exec("ROLLBACK");
        } catch (const SqliteError&) {
            // Already reported below; the connection stays usable either way.
        }
        qCDebug(lcDatabase, "VACUUM skipped: %s", e.what());
        return;
    }
    try {
        c.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    } catch (const SqliteError& e) {
        qCDebug(lcDatabase, "Post-VACUUM WAL checkpoint skipped: %s", e.what());
    }
}

}  // namespace quarlo
