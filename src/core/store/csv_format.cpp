/*
 * Turns text cells into CSV rows and back. Writers guard a cell first and then pass it to csv_row,
 * which quotes it; on reading, quotes go first and restore_csv_cell then undoes the guard.
 */
#include "core/store/csv_format.h"

#include "core/store/csv_record_reader.h"

namespace quarlo {
namespace {

bool is_formula_start(QChar ch) {
    return ch == u'=' || ch == u'+' || ch == u'-' || ch == u'@' || ch == u'\t' || ch == u'\r';
}

}  // namespace

QString protect_csv_cell(const QString& cell) {
    return !cell.isEmpty() && is_formula_start(cell.front()) ? u'\'' + cell : cell;
}

// "'=1+2" becomes "=1+2", while "'hello" and a lone apostrophe stay as they are.
QString restore_csv_cell(const QString& cell) {
    return cell.size() >= 2 && cell.front() == u'\'' && is_formula_start(cell.at(1)) ? cell.mid(1)
                                                                                     : cell;
}

QByteArray csv_row(const QStringList& cells) {
    QByteArray out;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            out += ',';
        const QByteArray cell = cells.at(i).toUtf8();
        // Searching the UTF-8 bytes is sound because no byte of a multi-byte character equals an
        // ASCII one. The cell say "hi" is written as "say ""hi""".
        if (cell.contains(',') || cell.contains('"') || cell.contains('\r') ||
            cell.contains('\n')) {
            QByteArray quoted = cell;
            out += '"' + quoted.replace("\"", "\"\"") + '"';
        } else {
            out += cell;
        }
    }
    return out + "\r\n";
}

QList<QVariantMap> read_csv_records(const QByteArray& bytes) {
    CsvRecordReader reader;
    reader.feed(bytes);
    return reader.finish();
}

}  // namespace quarlo
