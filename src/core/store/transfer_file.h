#pragma once
// Whole-file reads and writes of export and profile files. A write goes through a temporary
// file, so a failure never leaves half a file at the destination.

#include <QByteArray>
#include <QString>

namespace quarlo {

/// Throws std::runtime_error naming the path and the reason.
QByteArray read_transfer_file(const QString& path);
void write_transfer_file(const QString& path, const QByteArray& bytes);

}  // namespace quarlo
