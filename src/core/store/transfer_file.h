#pragma once
// Whole-file reads and writes of export and profile files. A write goes through a temporary
// file, so a failure never leaves half a file at the destination.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <functional>

namespace quarlo {

/// The largest file an import reads: a read takes about four times the file in memory, and
/// a full history (100 000 rows of texts averaging 10 KB) exports to well under this.
inline constexpr qint64 MAX_IMPORT_FILE_BYTES = 1073741824;

/// Throws a UserError saying the file cannot be read (the path and the reason in its technical
/// text). A file larger than `max_bytes` is refused with a translated message before any of it
/// is read.
QByteArray read_transfer_file(const QString& path, qint64 max_bytes = MAX_IMPORT_FILE_BYTES);
/// The same read, handing each chunk to `consume` in place of keeping it; an exception from
/// `consume` stops the read.
void read_transfer_chunks(const QString& path, qint64 max_bytes,
                          const std::function<void(QByteArrayView)>& consume);
/// The JSON of an import file, read as read_transfer_file; the read stops at the first string
/// longer than an import can store (JsonFieldScanner), and text that is not JSON is refused
/// with a UserError saying so.
QVariant parse_import_json(const QString& path);
/// Who may read a written file: an export of the history holds every copy and stays the
/// user's alone; a file made to share (a Stack profile) takes the session's umask.
enum class TransferFileReaders { OwnerOnly, AsUmask };

/// Writes a new file (0600, or the session's mode for AsUmask) and moves it over `path`: a
/// file another user owns there is refused with ForeignFileError, never written or given our
/// content. Throws a UserError saying the file cannot be written otherwise (the path and the
/// reason in its technical text).
void write_transfer_file(const QString& path, const QByteArray& bytes,
                         TransferFileReaders readers = TransferFileReaders::OwnerOnly);

}  // namespace quarlo
