#pragma once
// Reads a history CSV file as its bytes arrive (libcsv, strict): each row after the header
// becomes a map keyed by the header's names. A cell longer than an import could store stops
// the read where it grows past that, so memory stays near that bound whatever the file's size.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QStringList>
#include <QVariantMap>

#include <memory>

struct csv_parser;

namespace quarlo {

class CsvRecordReader {
public:
    CsvRecordReader();
    ~CsvRecordReader();
    CsvRecordReader(const CsvRecordReader&) = delete;
    CsvRecordReader& operator=(const CsvRecordReader&) = delete;

    /// The next bytes of the file. Throws std::runtime_error for text that is not CSV, and
    /// refuse_oversized_import_field's error for a cell above MAX_IMPORT_TEXT_BYTES (and the
    /// apostrophe of the formula guard).
    void feed(QByteArrayView bytes);
    /// The records; a short row lacks the keys it has no cell for, cells beyond the header
    /// are dropped. Throws std::runtime_error for an unterminated quote or text that is not
    /// UTF-8.
    QList<QVariantMap> finish();

    struct Rows;

private:
    void start();
    void parse(QByteArrayView bytes);

    std::unique_ptr<csv_parser> parser_;
    std::unique_ptr<Rows> rows_;
    // The first bytes, until they show whether the file begins with a byte-order mark.
    QByteArray head_;
    bool started_ = false;
};

}  // namespace quarlo
