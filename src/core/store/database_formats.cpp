// Extra representations stored beside a history item (HTML, RTF): clipboard_formats.

#include "core/store/database.h"
#include "core/store/sql_placeholders.h"
#include "utils/settings_value.h"

namespace quarlo {
namespace {

// The order matters as well as the names: get_clipboard_formats_bulk reads item_id by its
// position, column 1 counting from 0.
const QByteArray FORMAT_COLUMNS =
    "id, item_id, format_name, mime_type, text_value, data_blob, size_bytes, is_preferred";

// Turns an invalid or null variant into an invalid one, so that isValid() on the result tells
// rows_to_store whether there are bytes to measure.
QVariant bytes_or_null(const QVariant& value) {
    return value.isValid() && !value.isNull() ? QVariant(value.toByteArray()) : QVariant();
}

struct FormatRow {
    QString name;
    QVariant mime_type;
    QVariant text_value;
    QVariant data_blob;
    qint64 size_bytes = 0;
    int is_preferred = 0;
};

// Builds the rows in the order given and drops a format whose name is blank after trimming. The
// size is measured here, not taken from the record: a blob wins over text, and text counts as
// UTF-8. A 10-byte blob with text beside it gives 10, the text "é" alone gives 2, and neither
// gives 0.
QList<FormatRow> rows_to_store(const QList<Record>& formats) {
    QList<FormatRow> out;
    for (const Record& format : formats) {
        FormatRow row;
        row.name = format.value(record::FORMAT_NAME).toString().trimmed();
        if (row.name.isEmpty())
            continue;
        row.mime_type = record::text_or_null(format.value(record::MIME_TYPE));
        row.text_value = record::text_or_null(format.value(record::TEXT_VALUE));
        row.data_blob = bytes_or_null(format.value(record::DATA_BLOB));
        if (row.data_blob.isValid())
            row.size_bytes = row.data_blob.toByteArray().size();
        else if (row.text_value.isValid())
            row.size_bytes = row.text_value.toString().toUtf8().size();
        row.is_preferred = variant_to_bool(format.value(record::IS_PREFERRED), false) ? 1 : 0;
        out.append(row);
    }
    return out;
}

}  // namespace

void Database::replace_clipboard_formats(qint64 item_id, const QList<Record>& formats) {
    // Converted before the transaction starts, so it covers only the SQL. With no usable format
    // the delete still runs, and the item ends up without formats.
    const QList<FormatRow> rows = rows_to_store(formats);
    transaction([&](SqliteConnection& c) {
        SqliteStatement clear = c.prepare("DELETE FROM clipboard_formats WHERE item_id = ?");
        clear.bind_all(item_id);
        clear.run();
        // A later map with a name already given in this call takes the earlier one's place.
        SqliteStatement insert = c.prepare(
            "INSERT OR REPLACE INTO clipboard_formats (item_id, format_name, mime_type, "
            "text_value, data_blob, size_bytes, is_preferred) VALUES (?, ?, ?, ?, ?, ?, ?)");
        for (const FormatRow& row : rows) {
            insert.bind_all(item_id, row.name, row.mime_type, row.text_value, row.data_blob,
                            row.size_bytes, row.is_preferred);
            insert.run();
            // The one prepared statement serves all rows; SQLite accepts new bindings only after a
            // reset.
            insert.reset();
        }
    });
}

QList<Record> Database::get_clipboard_formats(qint64 item_id) {
    return read([&](SqliteConnection& c) {
        // Preferred formats come first because is_preferred is stored as 1 or 0; id settles the
        // order among equals.
        SqliteStatement s = c.prepare("SELECT " + FORMAT_COLUMNS +
                                      " FROM clipboard_formats WHERE item_id = ? "
                                      "ORDER BY is_preferred DESC, id");
        s.bind_all(item_id);
        QList<Record> out;
        while (s.step())
            out.append(s.row());
        return out;
    });
}

QMap<qint64, QList<Record>> Database::get_clipboard_formats_bulk(const QList<qint64>& item_ids) {
    QMap<qint64, QList<Record>> out;
    // Gives each requested id an entry, so an item without formats maps to an empty list. An id
    // given twice collapses into one key.
    for (const qint64 id : item_ids)
        out.insert(id, {});
    if (out.isEmpty())
        return out;
    // The keys are distinct, so no id falls into two chunks and has its rows appended twice.
    const QList<qint64> ids = out.keys();
    read([&](SqliteConnection& c) {
        // Each pass binds at most MAX_BOUND_IDS ids, and mid() shortens the last chunk. One id
        // more than the limit makes two statements, the second with a single placeholder.
        for (qsizetype start = 0; start < ids.size(); start += MAX_BOUND_IDS) {
            const QList<qint64> chunk = ids.mid(start, MAX_BOUND_IDS);
            SqliteStatement s = c.prepare(
                "SELECT " + FORMAT_COLUMNS + " FROM clipboard_formats WHERE item_id IN (" +
                sql_placeholders(chunk.size()) + ") ORDER BY item_id, is_preferred DESC, id");
            // SQLite numbers parameters from 1, the list from 0.
            for (int i = 0; i < chunk.size(); ++i)
                s.bind(i + 1, chunk.at(i));
            while (s.step())
                out[s.column_int(1)].append(s.row());
        }
    });
    return out;
}

}  // namespace quarlo
