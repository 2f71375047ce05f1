// The read side of the history: the filtered, keyset-paged search and the look-ups by id.

#include "core/store/bounded_texts.h"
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

// A word found in more rows than this is looked up only among the ids a page can reach: the
// look-up of all its rows costs about 0.2 µs a row, 20 ms at 100 000.
constexpr int FEW_WORD_ROWS = 4000;
// How many pages of rows in list order bound such a look-up: a word in 4 % of the rows fills
// a page there. Pages longer than the lists read are read whole instead.
constexpr int WINDOW_PAGES = 25;
constexpr int MOST_PAGE_ROWS = 1000;

// How many rows the full-text index finds for `text`, counted up to `most` + 1; none when
// `text` is no usable full-text query (a syntax error, most punctuation) or the index is
// unusable, which leaves the substring tests alone.
std::optional<qint64> full_text_rows(SqliteConnection& c, const QString& text, int most) {
    try {
        SqliteStatement count = c.prepare(
            "SELECT COUNT(*) FROM (SELECT 1 FROM clips_fts WHERE clips_fts MATCH ? LIMIT ?)");
        count.bind_all(text, most + 1);
        count.step();
        return count.column_int(0);
    } catch (const SqliteError& e) {
        // An error that ended the transaction is not a matter of query syntax.
        if (!c.in_transaction())
            throw;
        qCDebug(lcDatabase, "Advanced FTS search unavailable: %s", e.what());
        return std::nullopt;
    }
}

QByteArray cursor_condition(const SearchOptions& o) {
    const QByteArray beyond = o.backwards ? " > " : " < ";
    if (o.pin_first)
        return "(c.is_pinned, c.created_at, c.id)" + beyond + "(?, ?, ?)";
    return "(c.created_at, c.id)" + beyond + "(?, ?)";
}

QVariantList cursor_values(const SearchOptions& o, const SearchOptions::Cursor& cursor) {
    if (o.pin_first)
        return {cursor.is_pinned, cursor.created_at, cursor.id};
    return {cursor.created_at, cursor.id};
}

// The first rows of the list from the cursor on, whatever else the search asks: the rows of
// a page found among them are the page whole, once the rows they lack are all below them.
struct ListWindow {
    qint64 lowest_id = 0;
    SearchOptions::Cursor last;
    // The window holds every row from the cursor on.
    bool whole = false;
};

std::optional<ListWindow> list_window(SqliteConnection& c, const SearchOptions& o, int rows) {
    QByteArray sql = "SELECT c.id, c.is_pinned, c.created_at FROM clipboard_items c";
    if (o.cursor)
        sql += " WHERE " + cursor_condition(o);
    SqliteStatement s = c.prepare(sql + search_order(o) + " LIMIT ?");
    int next = 1;
    if (o.cursor) {
        for (const QVariant& value : cursor_values(o, *o.cursor))
            s.bind(next++, value);
    }
    s.bind(next, rows);
    std::optional<ListWindow> window;
    int read = 0;
    while (s.step()) {
        if (!window)
            window.emplace(ListWindow{s.column_int(0), {}, false});
        window->lowest_id = std::min(window->lowest_id, s.column_int(0));
        window->last = {int(s.column_int(1)), s.column(2).toString(), s.column_int(0)};
        ++read;
    }
    if (window)
        window->whole = read < rows;
    return window;
}

std::optional<QString> effective_date_preset(const SearchOptions& o, const SearchSpec& spec) {
    if (!given(o.date_preset) || *o.date_preset == u"all")
        return spec.date_preset ? spec.date_preset : o.date_preset;
    return o.date_preset;
}

// `words`: whether the text is a usable full-text query; `window`: the rows the page is read
// from, with the ids beyond which the full-text index is not asked.
void add_search_conditions(Conditions& where, SqliteConnection& c, const SearchSpec& spec,
                           const SearchOptions& o, const QDateTime& now, bool words,
                           const std::optional<ListWindow>& window) {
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
    if (o.cursor)
        where.add(cursor_condition(o), cursor_values(o, *o.cursor));
    if (window && !window->whole)
        where.add(o.pin_first ? "(c.is_pinned, c.created_at, c.id) >= (?, ?, ?)"
                              : "(c.created_at, c.id) >= (?, ?)",
                  cursor_values(o, window->last));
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
        if (words) {
            any += "c.id IN (SELECT rowid FROM clips_fts WHERE clips_fts MATCH " + where.value(spec.text);
            if (window)
                any += " AND rowid >= " + where.value(window->lowest_id);
            any += ") OR ";
        }
        // Values bind in the order the text names them: the candidates come first. A row whose
        // signature lacks a character of the text is passed over before its text is read.
        const std::optional<QString> candidates = substring_candidates(c, spec.text);
        if (candidates)
            any += "c.id IN (SELECT rowid FROM clips_trigram WHERE clips_trigram MATCH " +
                   where.value(*candidates) + " UNION ALL " + UNINDEXED_ROW_IDS + ") AND ";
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

QList<Record> read_search(SqliteConnection& c, const SearchSpec& spec, const SearchOptions& o,
                          const QDateTime& now, bool words, const std::optional<ListWindow>& window) {
    Conditions where(c);
    add_search_conditions(where, c, spec, o, now, words, window);
    // The rows a clear in progress deletes are gone for every reader already.
    if (const std::optional<HistoryClear> clear = HistoryClear::recorded(c))
        where.add("NOT " + clear->covers_row(), clear->covers_row_values());
    QByteArray columns = o.ids_only      ? QByteArray("c.id")
                         : o.image_bytes ? LIST_COLUMNS
                                         : LIST_COLUMNS_IMAGE_FINGERPRINTS;
    const bool bounded = o.text_limit && !o.ids_only;
    if (bounded)
        columns.replace("c.content_text, ", bounded_text_columns("c.content_text", *o.text_limit));
    QByteArray sql = "SELECT " + columns + " FROM clipboard_items c" + where.where() + search_order(o);
    if (o.limit)
        sql += " LIMIT ?";
    SqliteStatement s = c.prepare(sql);
    const int next = where.bind(s);
    if (o.limit)
        s.bind(next, std::max(1, *o.limit));
    QList<Record> rows = read_rows(s);
    if (!o.ids_only && !o.image_bytes)
        rows = with_fingerprints_of_images(std::move(rows));
    if (bounded)
        rows = with_bounded_texts(c, std::move(rows), "clipboard_items", *o.text_limit, o.text_around);
    return rows;
}

}  // namespace

QList<Record> search_history(SqliteConnection& c, const SearchSpec& spec, const SearchOptions& o,
                             const QDateTime& now) {
    const std::optional<qint64> word_rows =
        spec.text.isEmpty() ? std::nullopt : full_text_rows(c, spec.text, FEW_WORD_ROWS);
    // A common word: the page is first read from the rows just below the cursor, asking the
    // index for those rows' ids alone. A full page there is the page.
    const int limit = std::max(1, o.limit.value_or(MOST_PAGE_ROWS + 1));
    if (word_rows && *word_rows > FEW_WORD_ROWS && limit <= MOST_PAGE_ROWS && !o.backwards) {
        if (const std::optional<ListWindow> window = list_window(c, o, limit * WINDOW_PAGES)) {
            QList<Record> rows = read_search(c, spec, o, now, true, window);
            if (window->whole || rows.size() == limit)
                return rows;
        }
    }
    return read_search(c, spec, o, now, word_rows.has_value(), std::nullopt);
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
        // On the hash index: the text is compared only for rows of the same digest, and for
        // rows another writer left without one until the store fills it in.
        const std::optional<QString> digest = content_digest(content_text, std::nullopt);
        SqliteStatement s = c.prepare("SELECT " + WHOLE_COLUMNS +
                                      " FROM clipboard_items c WHERE +c.content_type = ?1 AND " +
                                      hash_matches_or_null("c.content_hash", 2) +
                                      " AND c.content_text = ?4 LIMIT 1");
        s.bind_all(content_type, stored_hash(digest), digest, content_text);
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
