#include "core/store/transfer_file.h"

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

QByteArray read_transfer_file(const QString& path, qint64 max_bytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Cannot read " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    if (!file.isSequential() && file.size() > max_bytes)
        refuse_too_large(max_bytes);
    // Read in chunks all the same: a file that grows meanwhile, or a pipe, has no size.
    QByteArray bytes;
    if (!file.isSequential())
        bytes.reserve(file.size());
    QByteArray chunk(TRANSFER_READ_CHUNK, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n < 0)
            throw std::runtime_error("Cannot read " + path.toStdString() + ": " +
                                     file.errorString().toStdString());
        if (n == 0)
            return bytes;
        if (bytes.size() + n > max_bytes)
            refuse_too_large(max_bytes);
        bytes.append(chunk.constData(), n);
    }
}

void write_transfer_file(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("Cannot write " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
}

}  // namespace quarlo
