#include "core/store/bounded_texts.h"

#include "core/store/sqlite_connection.h"
#include "core/store/sqlite_statement.h"

#include <algorithm>
#include <utility>

namespace quarlo {
namespace {

// Characters of a cut text kept before the match its slice is taken around.
constexpr qsizetype WINDOW_LEAD = 16;

// At most `limit` units of `text` from `start`, neither end splitting a surrogate pair.
std::pair<qsizetype, QString> text_slice(const QString& text, qsizetype start, qsizetype limit) {
    if (start > 0 && text.at(start).isLowSurrogate())
        --start;
    qsizetype length = std::min(limit, text.size() - start);
    if (start + length < text.size() && text.at(start + length).isLowSurrogate())
        --length;
    return {start, text.mid(start, length)};
}

bool slice_holds(const Record& row, const QString& term) {
    return record::text_or_empty(row.value(record::CONTENT_TEXT)).contains(term, Qt::CaseInsensitive);
}

// The slice of `whole` from a little before the first match of `term`; the row keeps its
// slice when there is none or it lies at the start.
void slice_around(Record& row, const QString& whole, const QString& term, int limit) {
    const qsizetype match = whole.indexOf(term, 0, Qt::CaseInsensitive);
    if (match <= 0)
        return;
    const auto [start, slice] = text_slice(whole, std::max<qsizetype>(0, match - WINDOW_LEAD), limit);
    row.insert(record::CONTENT_TEXT, slice);
    if (start > 0)
        row.insert(record::TEXT_FROM, qint64(start));
}

}  // namespace

// In SQL, so a text of megabytes never reaches the caller. The byte count errs on the side
// of "cut", which only costs a second read.
QByteArray bounded_text_columns(const QByteArray& column, int limit) {
    const QByteArray n = QByteArray::number(std::max(1, limit));
    const QByteArray longer = "length(CAST(" + column + " AS BLOB)) > " + n;
    return "CASE WHEN " + longer + " THEN substr(" + column + ", 1, " + n + ") ELSE " + column +
           " END AS content_text, " + longer + " AS _text_cut, ";
}

QList<Record> with_bounded_texts(SqliteConnection& c, QList<Record> rows, const char* table, int limit,
                                 const QString& around) {
    for (Record& row : rows) {
        if (!record::text_left_out(row)) {
            row.remove(record::TEXT_CUT);
            continue;
        }
        if (around.isEmpty() || slice_holds(row, around))
            continue;
        if (const std::optional<QString> whole = stored_text(c, table, record::id(row).value_or(0)))
            slice_around(row, *whole, around, limit);
    }
    return rows;
}

Record bounded_text_row(Record row, int limit, const QString& around) {
    row.remove(record::TEXT_FROM);
    row.remove(record::TEXT_CUT);
    const QString whole = record::text_or_empty(row.value(record::CONTENT_TEXT));
    if (whole.size() <= limit)
        return row;
    row.insert(record::CONTENT_TEXT, text_slice(whole, 0, limit).second);
    row.insert(record::TEXT_CUT, 1);
    if (!around.isEmpty() && !slice_holds(row, around))
        slice_around(row, whole, around, limit);
    return row;
}

Record whole_text_row(Record row, const QVariant& text) {
    row.insert(record::CONTENT_TEXT, text);
    row.remove(record::TEXT_CUT);
    row.remove(record::TEXT_FROM);
    return row;
}

std::optional<QString> stored_text(SqliteConnection& c, const char* table, qint64 id) {
    SqliteStatement s = c.prepare(QByteArray("SELECT content_text FROM ") + table + " WHERE id = ?");
    s.bind_all(id);
    if (!s.step())
        return std::nullopt;
    return s.column_text(0);
}

}  // namespace quarlo
