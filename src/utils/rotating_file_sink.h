#pragma once
// A size-rotated UTF-8 log file: "name" is current, "name.1" the newest older file up to
// "name.<backups>", the oldest dropped.

#include <QFile>
#include <QString>

#include <mutex>

namespace quarlo {

class RotatingFileSink {
public:
    RotatingFileSink(QString path, qint64 max_bytes, int backup_count);

    /// Opens (or creates) the file for appending; false with `error` filled on failure, also
    /// when the file is a link or not the user's own.
    bool open(QString* error);
    /// Appends one line, rotating first when it would reach the size limit.
    void write_line(const QByteArray& line);

private:
    bool open_file(QString* error);
    void rotate();

    QString path_;
    qint64 max_bytes_;
    int backup_count_;
    QFile file_;
    std::mutex mutex_;
};

}  // namespace quarlo
