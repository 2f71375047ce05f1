/*
 * Makes a file under a random name and hands it to the caller's QFile, already open for writing.
 * The system creates it in one step that fails on a name already taken, and only that failure
 * leads to another name; any other ends in an exception.
 */
#include "utils/private_temporary.h"

#include <QDir>
#include <QRandomGenerator>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace quarlo {
namespace {

constexpr int NAME_LETTERS = 12;
constexpr int ATTEMPTS = 16;
constexpr char ALPHABET[] = "abcdefghijklmnopqrstuvwxyz0123456789";

QString random_letters() {
    QString out;
    // sizeof counts the closing NUL, hence the - 1: 36 characters to draw from.
    for (int i = 0; i < NAME_LETTERS; ++i)
        out += QLatin1Char(ALPHABET[QRandomGenerator::system()->bounded(int(sizeof ALPHABET - 1))]);
    return out;
}

}  // namespace

QString create_private_temporary(QFile& file, const QString& folder, const QString& prefix,
                                 const QString& suffix) {
    int error = EEXIST;
    for (int attempt = 0; attempt < ATTEMPTS && error == EEXIST; ++attempt) {
        const QString path = QDir(folder).filePath(prefix + random_letters() + suffix);
        const int fd = ::open(QFile::encodeName(path).constData(),
                              O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            error = errno;
            continue;
        }
        // On success the QFile owns the descriptor and closes it; on failure it is still ours, so
        // it is closed and the empty file removed.
        if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            ::unlink(QFile::encodeName(path).constData());
            throw std::runtime_error("Cannot write in " + QDir::toNativeSeparators(folder).toStdString() +
                                     ": " + file.errorString().toStdString());
        }
        return path;
    }
    throw std::runtime_error("Cannot create a file in " +
                             QDir::toNativeSeparators(folder).toStdString() + ": " +
                             std::strerror(error));
}

}  // namespace quarlo
