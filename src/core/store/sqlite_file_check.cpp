/*
 * Reads the first bytes of a database file before SQLite gets to it and throws when they cannot be
 * the start of a whole database.
 */
#include "core/store/sqlite_file_check.h"

#include "core/store/sqlite_error.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

namespace quarlo {
namespace {

constexpr qsizetype HEADER_SIZE = 100;
constexpr char MAGIC[] = "SQLite format 3";  // followed by a NUL byte in the file

[[noreturn]] void refuse(const QString& path, const char* why) {
    throw SqliteError(SQLITE_NOTADB,
                      QStringLiteral("Cannot open database %1: %2")
                          .arg(QDir::toNativeSeparators(path), QString::fromLatin1(why))
                          .toStdString());
}

}  // namespace

void check_sqlite_file(const QString& path) {
    QFile file(path);
    if (!file.exists() || file.size() == 0)
        return;
    if (!file.open(QIODevice::ReadOnly))
        refuse(path, qPrintable(file.errorString()));
    const QByteArray header = file.read(HEADER_SIZE);
    // sizeof MAGIC counts the terminating NUL, so 16 bytes are compared, not 15.
    if (header.size() < HEADER_SIZE || !header.startsWith(QByteArray(MAGIC, sizeof MAGIC)))
        refuse(path, "the file is not an SQLite database");
    // Page size: big-endian at offset 16; 1 stands for 65536.
    const int raw = (uchar(header.at(16)) << 8) | uchar(header.at(17));
    const qint64 page_size = raw == 1 ? 65536 : raw;
    // A power of two shares no bit with the number below it: 4096 & 4095 is 0, while 1000 & 999 is
    // 992 and is refused.
    if (page_size < 512 || page_size > 65536 || (page_size & (page_size - 1)) != 0)
        refuse(path, "the file is not an SQLite database (bad page size)");
    if (file.size() < page_size)
        refuse(path, "the file is cut short inside its first page");
}

}  // namespace quarlo
