#include "core/store/csv_record_reader.h"

#include "core/store/import_field_limit.h"
#include "utils/translator.h"
#include "utils/user_error.h"

#include <QStringDecoder>

#include <csv.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace quarlo {

struct CsvRecordReader::Rows {
    QList<QStringList> rows;
    QStringList current;
    // Each cell is decoded on its own: a U+FEFF at its start is text, not a byte-order mark.
    QStringDecoder utf8{QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
    // A cell longer than an import stores ended; the read stops once the parser returns.
    bool oversized = false;
};

namespace {

// The parser is fed this much at a time, so a growing cell is caught within this many bytes.
constexpr qsizetype SLICE = 65536;
// The parser's cell buffer grows by this much at a time: its own default of 128 bytes made a
// long cell cost a reallocation (and a copy) per 128 bytes.
constexpr size_t CELL_GROWTH = 1048576;
// The formula guard's apostrophe comes on top of the longest text.
constexpr qint64 MAX_CELL_BYTES = MAX_IMPORT_TEXT_BYTES + 1;
const QByteArray BYTE_ORDER_MARK = QByteArrayLiteral("\xEF\xBB\xBF");

void on_field(void* data, size_t length, void* rows) {
    auto* r = static_cast<CsvRecordReader::Rows*>(rows);
    if (qint64(length) > MAX_CELL_BYTES || r->oversized) {
        r->oversized = true;
        return;
    }
    r->current.append(
        r->utf8.decode(QByteArrayView(static_cast<const char*>(data), qsizetype(length))));
}

void on_row_end(int, void* rows) {
    auto* r = static_cast<CsvRecordReader::Rows*>(rows);
    r->rows.append(std::move(r->current));
    r->current.clear();
}

// Blanks around a cell are part of its text.
int no_spaces(unsigned char) {
    return 0;
}

[[noreturn]] void refuse_text(csv_parser* parser) {
    throw UserError(i18n::get(QStringLiteral("export.messages.not_csv")),
                    std::string("The file is not valid CSV: ") + csv_strerror(csv_error(parser)));
}

}  // namespace

CsvRecordReader::CsvRecordReader()
    : parser_(std::make_unique<csv_parser>()), rows_(std::make_unique<Rows>()) {
    if (csv_init(parser_.get(), CSV_STRICT | CSV_STRICT_FINI) != 0)
        throw std::runtime_error("The CSV reader could not start.");
    csv_set_space_func(parser_.get(), no_spaces);
    csv_set_blk_size(parser_.get(), CELL_GROWTH);
}

CsvRecordReader::~CsvRecordReader() {
    csv_free(parser_.get());
}

void CsvRecordReader::feed(QByteArrayView bytes) {
    if (!started_) {
        // A spreadsheet may save its own mark in front; it is no part of the first name.
        const qsizetype take = std::min(bytes.size(), BYTE_ORDER_MARK.size() - head_.size());
        head_ += bytes.first(take);
        bytes = bytes.sliced(take);
        if (head_.size() < BYTE_ORDER_MARK.size() && BYTE_ORDER_MARK.startsWith(head_))
            return;
        start();
    }
    parse(bytes);
}

void CsvRecordReader::start() {
    started_ = true;
    const QByteArray head = std::exchange(head_, QByteArray());
    parse(head.startsWith(BYTE_ORDER_MARK) ? QByteArrayView(head).sliced(BYTE_ORDER_MARK.size())
                                           : QByteArrayView(head));
}

void CsvRecordReader::parse(QByteArrayView bytes) {
    for (qsizetype at = 0; at < bytes.size(); at += SLICE) {
        const QByteArrayView slice = bytes.sliced(at, std::min(SLICE, bytes.size() - at));
        const size_t length = size_t(slice.size());
        if (csv_parse(parser_.get(), slice.data(), length, on_field, on_row_end, rows_.get()) !=
            length)
            refuse_text(parser_.get());
        // The parser's cell buffer only grows, a block at a time, as a cell needs it: past
        // the longest cell by more than a block, the cell in progress is too long already.
        if (rows_->oversized ||
            qint64(csv_get_buffer_size(parser_.get())) > MAX_CELL_BYTES + qint64(CELL_GROWTH))
            refuse_oversized_import_field();
    }
}

QList<QVariantMap> CsvRecordReader::finish() {
    if (!started_)
        start();
    if (csv_fini(parser_.get(), on_field, on_row_end, rows_.get()) != 0)
        refuse_text(parser_.get());
    if (rows_->oversized)
        refuse_oversized_import_field();
    if (rows_->utf8.hasError())
        throw UserError(QStringLiteral("The file is not UTF-8 text."));
    QList<QVariantMap> records;
    if (rows_->rows.isEmpty())
        return records;
    const QStringList header = rows_->rows.takeFirst();
    records.reserve(rows_->rows.size());
    for (const QStringList& row : std::as_const(rows_->rows)) {
        QVariantMap record;
        for (qsizetype i = 0; i < row.size() && i < header.size(); ++i)
            record.insert(header.at(i), row.at(i));
        records.append(record);
    }
    return records;
}

}  // namespace quarlo
