// Storage figures and the clean-ups the settings window offers: the quota, file snapshots,
// clean-up by rule and the reset of all user data.

#include "core/store/char_signature.h"
#include "core/store/database.h"
#include "core/store/sql_placeholders.h"
#include "core/store/store_routines.h"
#include "core/store/stored_hash.h"
#include "core/store/substring_index.h"
#include "utils/clock.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace quarlo {
namespace {

constexpr qint64 SECONDS_PER_DAY = 86400;

// Rows the user asked to keep: pinned, or the source of a favorite. NOT EXISTS, not NOT IN:
// one favorite with a null item_id would make NOT IN never true.
const QByteArray NOT_PINNED = "c.is_pinned = 0";
const QByteArray NO_FAVORITE = "NOT EXISTS (SELECT 1 FROM favorites f WHERE f.item_id = c.id)";

QList<qint64> unique_ids(const QList<qint64>& ids) {
    QList<qint64> out;
    QSet<qint64> seen;
    for (const qint64 id : ids) {
        if (!seen.contains(id)) {
            seen.insert(id);
            out.append(id);
        }
    }
    return out;
}

qint64 file_size(const QString& path) {
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

qint64 database_file_bytes(const QString& path) {
    return file_size(path) + file_size(path + QStringLiteral("-wal")) +
           file_size(path + QStringLiteral("-shm"));
}

// The ids and stored byte total of the rows that `sql` (selecting id and blob length)
// yields, with its values bound from 1.
DeletionSummary matching_rows(SqliteConnection& c, const QByteArray& sql,
                              const QVariantList& values) {
    SqliteStatement s = c.prepare(sql);
    for (int i = 0; i < values.size(); ++i)
        s.bind(i + 1, values.at(i));
    DeletionSummary summary;
    while (s.step()) {
        summary.item_ids.append(s.column_int(0));
        summary.blob_bytes += s.column_int(1);
    }
    summary.count = summary.item_ids.size();
    return summary;
}

// Runs `statement` ("... WHERE id IN " follows) over `ids`, MAX_BOUND_IDS at a time, with
// `first` bound before the ids; the number of rows changed.
qint64 run_for_ids(SqliteConnection& c, const QByteArray& statement, const QList<qint64>& ids,
                   const QVariantList& first = {}) {
    qint64 changed = 0;
    for (qsizetype start = 0; start < ids.size(); start += Database::MAX_BOUND_IDS) {
        const QList<qint64> chunk = ids.mid(start, Database::MAX_BOUND_IDS);
        SqliteStatement s = c.prepare(statement + "(" + sql_placeholders(chunk.size()) + ")");
        int index = 1;
        for (const QVariant& value : first)
            s.bind(index++, value);
        for (const qint64 id : chunk)
            s.bind(index++, id);
        s.run();
        changed += c.changes();
    }
    return changed;
}

QString days_ago(const QDateTime& now, int days) {
    return utc_time_text(now.addSecs(-SECONDS_PER_DAY * std::max(0, days)));
}

}  // namespace

StorageStats Database::storage_stats() {
    StorageStats stats = read([](SqliteConnection& c) {
        SqliteStatement s = c.prepare(
            "SELECT COALESCE(SUM(size_bytes), 0), "
            "COALESCE(SUM(CASE WHEN content_type = 'image' THEN size_bytes END), 0), "
            "COALESCE(SUM(CASE WHEN content_type = 'filepath' THEN length(content_blob) END), 0), "
            "COALESCE(SUM(CASE WHEN content_type IN ('text', 'link') THEN size_bytes END), 0), "
            "COALESCE(SUM(length(content_blob)), 0) FROM clipboard_items");
        s.step();
        StorageStats out;
        out.payload_bytes = s.column_int(0);
        out.image_bytes = s.column_int(1);
        out.file_snapshot_bytes = s.column_int(2);
        out.text_bytes = s.column_int(3);
        out.blob_bytes = s.column_int(4);
        out.reclaimable_estimate_bytes = c.scalar("PRAGMA page_size").toLongLong() *
                                         c.scalar("PRAGMA freelist_count").toLongLong();
        return out;
    });
    // The files are measured after the read, so writes meanwhile may show.
    stats.database_bytes = database_file_bytes(path_);
    stats.reclaimable_estimate_bytes = std::max<qint64>(
        0, stats.reclaimable_estimate_bytes + file_size(path_ + QStringLiteral("-wal")));
    return stats;
}

QuotaPreview Database::quota_cleanup_preview(qint64 quota_bytes) {
    const qint64 excess = database_file_bytes(path_) - std::max<qint64>(0, quota_bytes);
    if (excess <= 0)
        return {};
    return read([&](SqliteConnection& c) {
        // The unary plus keeps the walk on idx_created_signature, which gives the order without
        // a sort and lets it stop as soon as the excess is covered.
        SqliteStatement s = c.prepare(
            "SELECT c.id, MAX(c.size_bytes, IFNULL(length(c.content_blob), 0), 1) "
            "FROM clipboard_items c WHERE +" +
            NOT_PINNED + " AND " + NO_FAVORITE + " ORDER BY c.created_at, c.id");
        QuotaPreview preview;
        preview.excess_bytes = excess;
        while (preview.estimated_bytes < excess && s.step()) {
            preview.item_ids.append(s.column_int(0));
            preview.estimated_bytes += s.column_int(1);
        }
        preview.count = preview.item_ids.size();
        return preview;
    });
}

DeletionSummary Database::apply_quota_cleanup(const QList<qint64>& ids) {
    const QList<qint64> wanted = unique_ids(ids);
    if (wanted.isEmpty())
        return {};
    return transaction([&](SqliteConnection& c) {
        // Only rows that are still there and still unprotected: the user may have pinned or
        // favored one since the preview.
        DeletionSummary summary;
        for (qsizetype start = 0; start < wanted.size(); start += MAX_BOUND_IDS) {
            const QList<qint64> chunk = wanted.mid(start, MAX_BOUND_IDS);
            QVariantList values;
            for (const qint64 id : chunk)
                values.append(id);
            const DeletionSummary part = matching_rows(
                c,
                "SELECT c.id, IFNULL(length(c.content_blob), 0) FROM clipboard_items c "
                "WHERE c.id IN (" +
                    sql_placeholders(chunk.size()) + ") AND " + NOT_PINNED + " AND " + NO_FAVORITE,
                values);
            summary.item_ids += part.item_ids;
            summary.blob_bytes += part.blob_bytes;
        }
        summary.count =
            run_for_ids(c, "DELETE FROM clipboard_items WHERE id IN ", summary.item_ids);
        return summary;
    });
}

DeletionSummary Database::clear_file_snapshots(std::optional<int> older_than_days, bool keep_pinned,
                                               bool keep_favorites) {
    QByteArray sql =
        "SELECT c.id, length(c.content_blob) FROM clipboard_items c "
        "WHERE c.content_type = 'filepath' AND c.content_blob IS NOT NULL";
    QVariantList values;
    if (keep_pinned)
        sql += " AND " + NOT_PINNED;
    if (keep_favorites)
        sql += " AND " + NO_FAVORITE;
    if (older_than_days) {
        sql += " AND c.created_at < ?";
        values.append(days_ago(clock_.now_utc(), *older_than_days));
    }
    return transaction([&](SqliteConnection& c) {
        const DeletionSummary summary = matching_rows(c, sql, values);
        run_for_ids(c,
                    "UPDATE clipboard_items SET content_blob = NULL, updated_at = ? WHERE id IN ",
                    summary.item_ids, {now_utc()});
        return summary;
    });
}

DeletionSummary Database::cleanup_by_rule(const CleanupRule& rule) {
    QByteArrayList conditions;
    QVariantList values;
    if (rule.content_type) {
        conditions.append("c.content_type = ?");
        values.append(*rule.content_type);
    }
    if (rule.older_than_days) {
        conditions.append("c.created_at < ?");
        values.append(days_ago(clock_.now_utc(), *rule.older_than_days));
    }
    if (rule.min_size_bytes) {
        conditions.append("c.size_bytes >= ?");
        values.append(std::max<qint64>(0, *rule.min_size_bytes));
    }
    // A keep flag given as true is a condition of its own; one given as false is not, so a
    // rule of only false flags cannot empty the history.
    const bool keep_given = rule.keep_pinned.value_or(false) || rule.keep_favorites.value_or(false);
    if (conditions.isEmpty() && !keep_given)
        return {};
    if (rule.keep_pinned.value_or(true))
        conditions.append(NOT_PINNED);
    if (rule.keep_favorites.value_or(true))
        conditions.append(NO_FAVORITE);
    const QByteArray sql =
        "SELECT c.id, IFNULL(length(c.content_blob), 0) FROM clipboard_items c WHERE " +
        conditions.join(" AND ");
    return transaction([&](SqliteConnection& c) {
        DeletionSummary found = matching_rows(c, sql, values);
        found.count = run_for_ids(c, "DELETE FROM clipboard_items WHERE id IN ", found.item_ids);
        return found;
    });
}

void Database::clear_all_user_data() {
    transaction([](SqliteConnection& c) {
        // Stack profile entries, extra formats and tag links go with their owners. The saved
        // Stack session, app_metadata and the revision counter stay.
        c.exec(
            "DELETE FROM stack_profiles;"
            "DELETE FROM clipboard_items;"
            "DELETE FROM favorites;"
            "DELETE FROM vault_items;"
            "DELETE FROM smart_collections;"
            "DELETE FROM tags;"
            "DELETE FROM privacy_stats;"
            "INSERT INTO clips_fts (clips_fts) VALUES ('delete-all');"
            "INSERT INTO clips_trigram (clips_trigram) VALUES ('delete-all');"
            "UPDATE clips_trigram_progress SET indexed_from = 0;"
            "DELETE FROM sqlite_sequence WHERE name IN ('clipboard_items', 'favorites', "
            "'vault_items', 'smart_collections', 'tags', 'clipboard_formats', 'stack_profiles', "
            "'stack_profile_items');");
    });
}

bool Database::fill_substring_index(int rows) {
    return transaction([rows](SqliteConnection& c) {
        const bool more_hashes = store_hashes_as_bytes_batch(c, rows);
        const bool more_signatures = fill_char_signatures_batch(c, rows);
        return fill_substring_index_batch(c, rows) || more_signatures || more_hashes;
    });
}

}  // namespace quarlo
