#include "core/store/csv_format.h"

#include <QStringDecoder>

#include <csv.h>

#include <memory>
#include <stdexcept>

namespace quarlo {
namespace {

bool is_formula_start(QChar ch) {
    return ch == u'=' || ch == u'+' || ch == u'-' || ch == u'@' || ch == u'\t' || ch == u'\r';
}

struct RowCollector {
    QList<QStringList> rows;
    QStringList current;
    // Each cell is decoded on its own: a U+FEFF at its start is text, not a byte-order mark.
    QStringDecoder utf8{QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
};

void on_field(void* data, size_t length, void* collector) {
    auto* c = static_cast<RowCollector*>(collector);
    c->current.append(
        c->utf8.decode(QByteArrayView(static_cast<const char*>(data), qsizetype(length))));
}

// Blanks around a cell are part of its text.
int no_spaces(unsigned char) {
    return 0;
}

void on_row_end(int, void* collector) {
    auto* c = static_cast<RowCollector*>(collector);
    c->rows.append(std::move(c->current));
    c->current.clear();
}

struct ParserFree {
    void operator()(csv_parser* p) const {
        csv_free(p);
        delete p;
    }
};

}  // namespace

QString protect_csv_cell(const QString& cell) {
    return !cell.isEmpty() && is_formula_start(cell.front()) ? u'\'' + cell : cell;
}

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
    // A spreadsheet may save its own mark in front; it is no part of the first name.
    const qsizetype skip = bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;

    std::unique_ptr<csv_parser, ParserFree> parser(new csv_parser);
    if (csv_init(parser.get(), CSV_STRICT | CSV_STRICT_FINI) != 0)
        throw std::runtime_error("The CSV reader could not start.");
    csv_set_space_func(parser.get(), no_spaces);
    RowCollector collector;
    const size_t length = size_t(bytes.size() - skip);
    if (csv_parse(parser.get(), bytes.constData() + skip, length, on_field, on_row_end,
                  &collector) != length ||
        csv_fini(parser.get(), on_field, on_row_end, &collector) != 0)
        throw std::runtime_error(std::string("The file is not valid CSV: ") +
                                 csv_strerror(csv_error(parser.get())));
    if (collector.utf8.hasError())
        throw std::runtime_error("The file is not UTF-8 text.");

    QList<QVariantMap> records;
    if (collector.rows.isEmpty())
        return records;
    const QStringList header = collector.rows.takeFirst();
    records.reserve(collector.rows.size());
    for (const QStringList& row : std::as_const(collector.rows)) {
        QVariantMap record;
        for (qsizetype i = 0; i < row.size() && i < header.size(); ++i)
            record.insert(header.at(i), row.at(i));
        records.append(record);
    }
    return records;
}

}  // namespace quarlo
