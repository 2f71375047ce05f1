// The read side of the history: the filtered, keyset-paged search and the look-ups by id.

#include "core/store/char_signature.h"
#include "core/store/database.h"
#include "core/store/database_log.h"
#include "core/store/history_search.h"
#include "core/store/sql_placeholders.h"
#include "core/store/sqlite_error.h"
#include "core/store/store_routines.h"
#include "core/store/stored_hash.h"
#include "core/store/substring_index.h"
#include "utils/clock.h"
#include "utils/search_syntax.h"

#include <QHash>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>

namespace quarlo {
namespace {

const QByteArray NORMALIZED_HASH_COLUMN = hash_as_text("c.normalized_hash", "normalized_hash");
const QByteArray LIST_COLUMNS =
    "c.id, c.content_type, c.content_text, c.content_blob, c.source_app, c.created_at, "
    "c.updated_at, c.is_pinned, c.size_bytes, " + NORMALIZED_HASH_COLUMN + ", c.is_sensitive";
const QByteArray LIST_COLUMNS_NO_BLOB =
    "c.id, c.content_type, c.content_text, NULL AS content_blob, c.source_app, c.created_at, "
    "c.updated_at, c.is_pinned, c.size_bytes, " + NORMALIZED_HASH_COLUMN + ", c.is_sensitive";
const QByteArray WHOLE_COLUMNS =
    LIST_COLUMNS + ", " + hash_as_text("c.content_hash", "content_hash");
// Image rows without their bytes: only their fingerprint, under the names and with the
// byte count of record::BLOB_LENGTH, BLOB_HEAD, BLOB_TAIL and BLOB_FINGERPRINT_BYTES.
const QByteArray LIST_COLUMNS_IMAGE_FINGERPRINTS =
    "c.id, c.content_type, c.content_text, "
    "CASE WHEN c.content_type = 'image' THEN NULL ELSE c.content_blob END AS content_blob, "
    "c.source_app, c.created_at, c.updated_at, c.is_pinned, c.size_bytes, " +
    NORMALIZED_HASH_COLUMN + ", c.is_sensitive, "
    "CASE WHEN c.content_type = 'image' THEN length(c.content_blob) END AS _blob_length, "
    "CASE WHEN c.content_type = 'image' THEN substr(c.content_blob, 1, 12) END AS _blob_head, "
    "CASE WHEN c.content_type = 'image' AND length(c.content_blob) > 12 "
    "THEN substr(c.content_blob, -12) END AS _blob_tail";

const QByteArray PIN_FIRST_ORDER = " ORDER BY c.is_pinned DESC, c.created_at DESC, c.id DESC";
const QByteArray NEWEST_ORDER = " ORDER BY c.created_at DESC, c.id DESC";
const QByteArray PIN_FIRST_BACKWARDS = " ORDER BY c.is_pinned ASC, c.created_at ASC, c.id ASC";
const QByteArray NEWEST_BACKWARDS = " ORDER BY c.created_at ASC, c.id ASC";

QByteArray search_order(const SearchOptions& o) {
    if (o.backwards)
        return o.pin_first ? PIN_FIRST_BACKWARDS : NEWEST_BACKWARDS;
    return o.pin_first ? PIN_FIRST_ORDER : NEWEST_ORDER;
}

bool given(const std::optional<QString>& value) {
    return value && !value->isEmpty();
}

// The WHERE clause of a search with its values, bound in the order they were added.
class Conditions {
public:
    explicit Conditions(SqliteConnection& c)
        : like_limit_(sqlite3_limit(c.handle(), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {}

    void add(const QByteArray& sql, const QVariantList& values = {}) {
        sql_.append(sql);
        values_ += values;
    }

    // A placeholder for `value`, for a condition that is added afterwards. Values are bound
    // in the order they were given, so build one piece per statement.
    QByteArray value(const QVariant& value) {
        values_.append(value);
        return "?";
    }

    // `column` holds `value` as a literal substring, ASCII letters in any case.
    QByteArray holds(const QByteArray& column, const QString& value) {
        const QString pattern = like_pattern(value);
        if (pattern.toUtf8().size() <= like_limit_) {
            values_.append(pattern);
            return column + " LIKE ? ESCAPE '\\'";
        }
        // A pattern longer than SQLite takes for LIKE: lower() folds ASCII letters only,
        // exactly as LIKE does.
        values_.append(value);
        return "instr(lower(" + column + "), lower(?)) > 0";
    }

    QByteArray where() const {
        return sql_.isEmpty() ? QByteArray() : " WHERE " + sql_.join(" AND ");
    }

    int bind(SqliteStatement& s) const {
        int index = 1;
        for (const QVariant& value : values_)
            s.bind(index++, value);
        return index;
    }

private:
    int like_limit_;
    QByteArrayList sql_;
    QVariantList values_;
};

// Whether `text` is a usable full-text query; a syntax error (most punctuation) or an
// unusable index leaves the substring tests alone.
bool full_text_usable(SqliteConnection& c, const QString& text) {
    try {
        SqliteStatement probe =
            c.prepare("SELECT rowid FROM clips_fts WHERE clips_fts MATCH ? LIMIT 1");
        probe.bind_all(text);
        probe.step();
        return true;
    } catch (const SqliteError& e) {
        // An error that ended the transaction is not a matter of query syntax.
        if (!c.in_transaction())
            throw;
        qCDebug(lcDatabase, "Advanced FTS search unavailable: %s", e.what());
        return false;
    }
}

std::optional<QString> effective_date_preset(const SearchOptions& o, const SearchSpec& spec) {
    if (!given(o.date_preset) || *o.date_preset == u"all")
        return spec.date_preset ? spec.date_preset : o.date_preset;
    return o.date_preset;
}

void add_search_conditions(Conditions& where, SqliteConnection& c, const SearchSpec& spec,
                           const SearchOptions& o, const QDateTime& now) {
    const std::optional<QString> type = given(o.content_type) ? o.content_type : spec.content_type;
    const std::optional<QString> source = given(o.source_app) ? o.source_app : spec.source_app;
    if (given(type))
        where.add("c.content_type = ?", {*type});
    if (given(source))
        where.add(where.holds("c.source_app", *source));
    if (given(spec.excluded_source_app))
        where.add("NOT " + where.holds("COALESCE(c.source_app, '')", *spec.excluded_source_app));
    if (given(spec.excluded_content_type))
        where.add("c.content_type <> ?", {*spec.excluded_content_type});
    if (o.pinned_only || spec.pinned_only)
        where.add("c.is_pinned = 1");
    if (o.favorites_only || spec.favorites_only)
        where.add("EXISTS (SELECT 1 FROM favorites f WHERE f.item_id = c.id)");
    if (o.cursor) {
        const QByteArray beyond = o.backwards ? " > " : " < ";
        if (o.pin_first)
            where.add("(c.is_pinned, c.created_at, c.id)" + beyond + "(?, ?, ?)",
                      {o.cursor->is_pinned, o.cursor->created_at, o.cursor->id});
        else
            where.add("(c.created_at, c.id)" + beyond + "(?, ?)", {o.cursor->created_at, o.cursor->id});
    }
    if (given(spec.domain))
        where.add("c.content_type = 'link' AND " + where.holds("c.content_text", *spec.domain));
    if (spec.min_size)
        where.add("c.size_bytes >= ?", {*spec.min_size});
    if (spec.max_size)
        where.add("c.size_bytes <= ?", {*spec.max_size});
    if (given(spec.tag))
        where.add(
            "EXISTS (SELECT 1 FROM clipboard_item_tags l JOIN tags t ON t.id = l.tag_id "
            "WHERE l.item_id = c.id AND t.name = ? COLLATE NOCASE)",
            {*spec.tag});
    if (!o.any_tag_ids.isEmpty()) {
        QVariantList tag_ids;
        for (const qint64 id : o.any_tag_ids)
            tag_ids.append(id);
        where.add("c.id IN (SELECT l.item_id FROM clipboard_item_tags l WHERE l.tag_id IN (" +
                      sql_placeholders(tag_ids.size()) + "))",
                  tag_ids);
    }
    for (const QString& phrase : spec.exact_phrases)
        where.add(where.holds("c.content_text", phrase));
    for (const QString& term : spec.negative_terms) {
        const QByteArray in_text = where.holds("COALESCE(c.content_text, '')", term);
        where.add("NOT " + in_text + " AND NOT " + where.holds("COALESCE(c.source_app, '')", term));
    }
    if (const std::optional<QString> preset = effective_date_preset(o, spec)) {
        const auto [start, end] = date_range_for_preset(*preset, now);
        if (start)
            where.add("c.created_at >= ?", {*start});
        if (end)
            where.add("c.created_at < ?", {*end});
    }
    if (!spec.text.isEmpty()) {
        // The substring tests look for the text as typed; the full-text index lets its words
        // stand anywhere in the row.
        QByteArray any = "(";
        if (full_text_usable(c, spec.text))
            any += "c.id IN (SELECT rowid FROM clips_fts WHERE clips_fts MATCH " +
                   where.value(spec.text) + ") OR ";
        // Values bind in the order the text names them: the candidates come first. A row whose
        // signature lacks a character of the text is passed over before its text is read.
        const std::optional<QString> candidates = substring_candidates(c, spec.text);
        if (candidates)
            any += "c.id IN (SELECT rowid FROM clips_trigram WHERE clips_trigram MATCH " +
                   where.value(*candidates) + ") AND ";
        if (const std::optional<qint64> signature = term_char_signature(spec.text)) {
            const QByteArray bits = where.value(*signature);
            any += "(c.char_signature IS NULL OR (c.char_signature & " + bits + ") = " +
                   where.value(*signature) + ") AND ";
        }
        any += "(" + where.holds("c.content_text", spec.text) + " OR ";
        any += where.holds("c.source_app", spec.text) + "))";
        where.add(any);
    }
}

QList<Record> read_rows(SqliteStatement& s) {
    QList<Record> out;
    while (s.step())
        out.append(s.row());
    return out;
}

// Rows read with LIST_COLUMNS_IMAGE_FINGERPRINTS: only image rows with bytes keep a
// fingerprint, and a short image's tail is empty rather than missing.
QList<Record> with_fingerprints_of_images(QList<Record> rows) {
    for (Record& row : rows) {
        if (row.value(record::BLOB_LENGTH).toLongLong() <= 0) {
            row.remove(record::BLOB_LENGTH);
            row.remove(record::BLOB_HEAD);
            row.remove(record::BLOB_TAIL);
        } else if (record::is_missing(row.value(record::BLOB_TAIL))) {
            row.insert(record::BLOB_TAIL, QByteArray());
        }
    }
    return rows;
}

}  // namespace

QList<Record> search_history(SqliteConnection& c, const SearchSpec& spec, const SearchOptions& o,
                             const QDateTime& now) {
    Conditions where(c);
    add_search_conditions(where, c, spec, o, now);
    const QByteArray columns = o.ids_only      ? QByteArray("c.id")
                               : o.image_bytes ? LIST_COLUMNS
                                               : LIST_COLUMNS_IMAGE_FINGERPRINTS;
    QByteArray sql = "SELECT " + columns + " FROM clipboard_items c" + where.where() + search_order(o);
    if (o.limit)
        sql += " LIMIT ?";
    SqliteStatement s = c.prepare(sql);
    const int next = where.bind(s);
    if (o.limit)
        s.bind(next, std::max(1, *o.limit));
    if (!o.ids_only && !o.image_bytes)
        return with_fingerprints_of_images(read_rows(s));
    return read_rows(s);
}

QList<Record> Database::advanced_search_items(const QString& query, const SearchOptions& o) {
    const SearchSpec spec = parse_search_query(query);
    const QDateTime now = clock_.now_utc().toLocalTime();
    return read([&](SqliteConnection& c) { return search_history(c, spec, o, now); });
}

QList<Record> Database::get_all_items() {
    return read([](SqliteConnection& c) {
        SqliteStatement s =
            c.prepare("SELECT " + LIST_COLUMNS + " FROM clipboard_items c" + PIN_FIRST_ORDER);
        return read_rows(s);
    });
}

QList<Record> Database::get_items_by_ids(const QList<qint64>& ids, bool include_blob) {
    QList<qint64> wanted;
    QSet<qint64> seen;
    for (const qint64 id : ids) {
        if (!seen.contains(id)) {
            seen.insert(id);
            wanted.append(id);
        }
    }
    const QByteArray columns = include_blob ? WHOLE_COLUMNS : LIST_COLUMNS_NO_BLOB;
    const QHash<qint64, Record> found = read([&](SqliteConnection& c) {
        QHash<qint64, Record> rows;
        for (qsizetype start = 0; start < wanted.size(); start += MAX_BOUND_IDS) {
            const QList<qint64> chunk = wanted.mid(start, MAX_BOUND_IDS);
            SqliteStatement s = c.prepare("SELECT " + columns + " FROM clipboard_items c " +
                                          "WHERE c.id IN (" + sql_placeholders(chunk.size()) + ")");
            for (int i = 0; i < chunk.size(); ++i)
                s.bind(i + 1, chunk.at(i));
            while (s.step())
                rows.insert(s.column_int(0), s.row());
        }
        return rows;
    });
    QList<Record> out;
    for (const qint64 id : std::as_const(wanted)) {
        const auto it = found.constFind(id);
        if (it != found.cend())
            out.append(*it);
    }
    return out;
}

std::optional<Record> Database::get_item(qint64 item_id) {
    return read([&](SqliteConnection& c) -> std::optional<Record> {
        SqliteStatement s =
            c.prepare("SELECT " + WHOLE_COLUMNS + " FROM clipboard_items c WHERE c.id = ?");
        s.bind_all(item_id);
        return s.step() ? std::optional(s.row()) : std::nullopt;
    });
}

std::pair<std::optional<Record>, qint64> Database::get_committed_item(qint64 item_id) {
    return read([&](SqliteConnection& c) {
        std::optional<Record> row;
        {
            SqliteStatement s =
                c.prepare("SELECT " + WHOLE_COLUMNS + " FROM clipboard_items c WHERE c.id = ?");
            s.bind_all(item_id);
            if (s.step())
                row = s.row();
        }
        const qint64 revision =
            c.scalar("SELECT revision FROM history_state WHERE id = 1").toLongLong();
        if (row)
            row->insert(record::HISTORY_TOTAL_COUNT,
                        c.scalar("SELECT COUNT(*) FROM clipboard_items").toLongLong());
        return std::pair(row, revision);
    });
}

std::optional<Record> Database::find_exact_item(const QString& content_type,
                                                const QString& content_text) {
    return read([&](SqliteConnection& c) -> std::optional<Record> {
        SqliteStatement s = c.prepare("SELECT " + WHOLE_COLUMNS +
                                      " FROM clipboard_items c WHERE c.content_type = ? "
                                      "AND c.content_text = ? LIMIT 1");
        s.bind_all(content_type, content_text);
        return s.step() ? std::optional(s.row()) : std::nullopt;
    });
}

QString Database::get_latest_source_app() {
    return read([](SqliteConnection& c) {
        return c
            .scalar(
                "SELECT source_app FROM clipboard_items WHERE source_app IS NOT NULL "
                "AND TRIM(source_app) <> '' ORDER BY created_at DESC, id DESC LIMIT 1")
            .toString();
    });
}

}  // namespace quarlo
