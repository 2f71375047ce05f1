#include "utils/rotating_file_sink.h"

namespace quarlo {

RotatingFileSink::RotatingFileSink(QString path, qint64 max_bytes, int backup_count)
    : path_(std::move(path)), max_bytes_(max_bytes), backup_count_(backup_count) {}

bool RotatingFileSink::open(QString* error) {
    std::lock_guard lock(mutex_);
    file_.setFileName(path_);
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *error = file_.errorString();
        return false;
    }
    return true;
}

void RotatingFileSink::write_line(const QByteArray& line) {
    std::lock_guard lock(mutex_);
    if (!file_.isOpen())
        return;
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
        for (int n = backup_count_ - 1; n >= 1; --n) {
            if (QFile::exists(name(n)))
                QFile::rename(name(n), name(n + 1));
        }
        QFile::rename(path_, name(1));
    } else {
        QFile::remove(path_);
    }
    file_.open(QIODevice::WriteOnly | QIODevice::Append);
}

}  // namespace quarlo
