#include "core/store/transfer_file.h"

#include "core/store/json_field_scanner.h"
#include "utils/translator.h"

#include <QFile>
#include <QSaveFile>

#include <stdexcept>

namespace quarlo {
namespace {

constexpr qint64 TRANSFER_READ_CHUNK = 1048576;

[[noreturn]] void refuse_too_large(qint64 max_bytes) {
    throw std::runtime_error(i18n::get(QStringLiteral("export.messages.file_too_large"),
                                       {{QStringLiteral("limit"), max_bytes / 1048576}})
                                 .toStdString());
}

}  // namespace

void read_transfer_chunks(const QString& path, qint64 max_bytes,
                          const std::function<void(QByteArrayView)>& consume) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    if (!file.isSequential() && file.size() > max_bytes)
        refuse_too_large(max_bytes);
    // Read in chunks all the same: a file that grows meanwhile, or a pipe, has no size.
    QByteArray chunk(TRANSFER_READ_CHUNK, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n < 0)
            throw std::runtime_error("Cannot read " + path.toStdString() + ": " +
                                     file.errorString().toStdString());
        if (n == 0)
            return;
        total += n;
        if (total > max_bytes)
            refuse_too_large(max_bytes);
        consume(QByteArrayView(chunk.constData(), n));
    }
}

QByteArray read_transfer_file(const QString& path, qint64 max_bytes) {
    QByteArray bytes;
    read_transfer_chunks(path, max_bytes, [&bytes](QByteArrayView chunk) { bytes.append(chunk); });
    return bytes;
}

QByteArray read_import_json(const QString& path) {
    JsonFieldScanner scanner;
    QByteArray bytes;
    read_transfer_chunks(path, MAX_IMPORT_FILE_BYTES, [&](QByteArrayView chunk) {
        scanner.scan(chunk);
        bytes.append(chunk);
    });
    return bytes;
}

void write_transfer_file(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("Cannot write " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
}

}  // namespace quarlo
