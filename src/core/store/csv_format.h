#pragma once
// The history CSV file: RFC 4180 rows ended by CR LF in UTF-8 without a byte-order mark, and
// the apostrophe that keeps a spreadsheet from reading a cell as a formula.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace quarlo {

/// A text cell beginning with = + - @ TAB or CR gets an apostrophe in front.
QString protect_csv_cell(const QString& cell);
/// An apostrophe followed by one of those characters is dropped; other cells stay.
QString restore_csv_cell(const QString& cell);
/// One row: a cell is quoted only when it holds a comma, a double quote, CR or LF.
QByteArray csv_row(const QStringList& cells);
/// Each row after the header as a map keyed by the header's names (CsvRecordReader).
QList<QVariantMap> read_csv_records(const QByteArray& bytes);

}  // namespace quarlo
