/*
 * Reads transfer files under a size limit and replaces them through a temporary file. Both the
 * plain read and the JSON import run on one chunked loop, which enforces the limit and hands each
 * chunk to a callback. The write settles the real destination and its owner first, then fills,
 * syncs and renames the temporary. Failures to open, read, parse or write become a UserError with
 * a translated message.
 */
#include "core/store/transfer_file.h"

#include "core/store/json_field_scanner.h"
#include "utils/file_ownership.h"
#include "utils/json_bridge.h"
#include "utils/private_temporary.h"
#include "utils/session_umask.h"
#include "utils/translator.h"
#include "utils/user_error.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace quarlo {
namespace {

constexpr qint64 TRANSFER_READ_CHUNK = 1048576;

[[noreturn]] void refuse_too_large(qint64 max_bytes) {
    throw UserError(i18n::get(QStringLiteral("export.messages.file_too_large"),
                              {{QStringLiteral("limit"), max_bytes / 1048576}}));
}

UserError unreadable(const QString& path, const QString& reason) {
    return UserError(i18n::get(QStringLiteral("export.messages.read_failed")),
                     "Cannot read " + path.toStdString() + ": " + reason.toStdString());
}

}  // namespace

void read_transfer_chunks(const QString& path, qint64 max_bytes,
                          const std::function<void(QByteArrayView)>& consume) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw unreadable(path, file.errorString());
    if (!file.isSequential() && file.size() > max_bytes)
        refuse_too_large(max_bytes);
    // Read in chunks all the same: a file that grows meanwhile, or a pipe, has no size.
    QByteArray chunk(TRANSFER_READ_CHUNK, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n < 0)
            throw unreadable(path, file.errorString());
        if (n == 0)
            return;
        total += n;
        // Tested before the chunk is handed on, so the consumer never gets bytes past the limit,
        // though it has already had the earlier chunks. A total equal to the limit passes: with
        // 1073741824, 1024 full chunks are accepted and one more byte is refused.
        if (total > max_bytes)
            refuse_too_large(max_bytes);
        // The view points into the buffer the next read overwrites, so a consumer must copy what
        // it keeps.
        consume(QByteArrayView(chunk.constData(), n));
    }
}

QByteArray read_transfer_file(const QString& path, qint64 max_bytes) {
    QByteArray bytes;
    read_transfer_chunks(path, max_bytes, [&bytes](QByteArrayView chunk) { bytes.append(chunk); });
    return bytes;
}

QVariant parse_import_json(const QString& path) {
    JsonFieldScanner scanner;
    QByteArray bytes;
    // One scanner sees the chunks in file order, and it runs before the append so that an
    // exception from it ends the read early.
    read_transfer_chunks(path, MAX_IMPORT_FILE_BYTES, [&](QByteArrayView chunk) {
        scanner.scan(chunk);
        bytes.append(chunk);
    });
    try {
        return json::parse(bytes);
    } catch (const JsonError& e) {
        throw UserError(i18n::get(QStringLiteral("export.messages.not_json")), e.what());
    }
}

void write_transfer_file(const QString& path, const QByteArray& bytes, TransferFileReaders readers) {
    // A link of the user's own leads to the file it names; one another user made, or a file
    // of theirs, is never replaced by ours.
    refuse_foreign_owner(path);
    const QFileInfo given(path);
    const QFileInfo target(given.isSymLink() ? given.symLinkTarget() : given.absoluteFilePath());
    if (given.isSymLink())
        refuse_foreign_owner(target.absoluteFilePath());
    const auto failed = [&path](const QString& reason) {
        return UserError(i18n::get(QStringLiteral("export.messages.write_failed")),
                         "Cannot write " + path.toStdString() + ": " + reason.toStdString());
    };
    QFile file;
    QString temporary;
    try {
        // Created in the target's own directory because a rename cannot cross file systems.
        temporary = create_private_temporary(file, target.absolutePath(),
                                             u'.' + target.fileName() + u'.', QStringLiteral(".tmp"));
    } catch (const std::runtime_error& e) {
        throw failed(QString::fromUtf8(e.what()));
    }
    // The order matters: flush empties QFile's buffer so that fsync covers every byte, and the
    // mode changes only once the content is on disk.
    const bool written = file.write(bytes) == bytes.size() && file.flush() &&
                         ::fsync(file.handle()) == 0 &&
                         (readers == TransferFileReaders::OwnerOnly ||
                          ::fchmod(file.handle(), user_file_mode()) == 0);
    // Taken before close(), which clears the error text.
    const QString reason = file.errorString();
    file.close();
    if (!written || std::rename(QFile::encodeName(temporary).constData(),
                                QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        // errno belongs to the failed rename here and is read before remove() can change it.
        const QString why = written ? QString::fromLocal8Bit(std::strerror(errno)) : reason;
        QFile::remove(temporary);
        throw failed(why);
    }
}

}  // namespace quarlo
