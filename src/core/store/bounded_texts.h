#pragma once
// Long texts in list reads: at most a few hundred characters of a row's text, marked
// record::TEXT_CUT, which is all a row's title is made from; a text of megabytes would
// otherwise travel whole with every page. A search that matches only beyond that start gets
// the text from a little before its first match, with record::TEXT_FROM where it begins.

#include "core/store/record_keys.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace quarlo {

class SqliteConnection;

/// Select columns for `column` (a row's text) as at most `limit` characters named
/// content_text, then TEXT_CUT; they end in ", " like the column they stand in for.
QByteArray bounded_text_columns(const QByteArray& column, int limit);
/// Rows read through bounded_text_columns from `table`: TEXT_CUT dropped where nothing was
/// cut, and a cut text whose start lacks `around` (in any case) sliced again around its first
/// match, from the whole text read by id.
QList<Record> with_bounded_texts(SqliteConnection& c, QList<Record> rows, const char* table, int limit,
                                 const QString& around);
/// `row`, which holds its whole text, as those reads give it.
Record bounded_text_row(Record row, int limit, const QString& around);
/// `row` as read with a cut text, holding its whole `text` again.
Record whole_text_row(Record row, const QVariant& text);
/// The whole text of the row `id` of `table`; nullopt when the row is gone.
std::optional<QString> stored_text(SqliteConnection& c, const char* table, qint64 id);

}  // namespace quarlo
