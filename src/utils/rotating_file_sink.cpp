/*
 * Appends log lines to a file and shifts it through numbered backups when it fills. One mutex
 * guards the file: open and write_line take it, while open_file and rotate expect it held, as a
 * std::mutex cannot be locked twice by one thread. Before a successful open, and after a failed
 * reopen in rotate, write_line drops its lines silently.
 */
#include "utils/rotating_file_sink.h"

#include "utils/file_ownership.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

namespace quarlo {

RotatingFileSink::RotatingFileSink(QString path, qint64 max_bytes, int backup_count)
    : path_(std::move(path)), max_bytes_(max_bytes), backup_count_(backup_count) {}

bool RotatingFileSink::open(QString* error) {
    std::lock_guard lock(mutex_);
    return open_file(error);
}

// The log tells what was copied and from where: never into a file another user can read or
// put there, nor through a link.
bool RotatingFileSink::open_file(QString* error) {
    try {
        const int fd = open_users_own(path_, O_WRONLY | O_APPEND | O_CREAT);
        if (fd < 0) {
            *error = QString::fromLocal8Bit(std::strerror(errno));
            return false;
        }
        if (!file_.open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            *error = file_.errorString();
            return false;
        }
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
        return false;
    }
    return true;
}

void RotatingFileSink::write_line(const QByteArray& line) {
    std::lock_guard lock(mutex_);
    if (!file_.isOpen())
        return;
    // A limit of zero or less turns rotation off. With a limit of 100, a 90-byte file rotates
    // before a 10-byte line.
    if (max_bytes_ > 0 && file_.size() + line.size() >= max_bytes_)
        rotate();
    file_.write(line);
    file_.flush();
}

void RotatingFileSink::rotate() {
    file_.close();
    if (backup_count_ > 0) {
        const auto name = [this](int n) -> QString { return path_ + QLatin1Char('.') + QString::number(n); };
        QFile::remove(name(backup_count_));
        // Runs from the oldest down, as QFile::rename does not overwrite: with 3 backups .3 is
        // removed, .2 becomes .3, then .1 becomes .2.
        for (int n = backup_count_ - 1; n >= 1; --n) {
            if (QFile::exists(name(n)))
                QFile::rename(name(n), name(n + 1));
        }
        QFile::rename(path_, name(1));
    } else {
        QFile::remove(path_);
    }
    QString error;
    open_file(&error);
}

}  // namespace quarlo
