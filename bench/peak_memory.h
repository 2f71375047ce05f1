#pragma once
// How far resident memory rose during a measured step: the kernel's high-water mark is set
// back to the resident size first (Linux clear_refs), then read again afterwards.

#include <QByteArray>
#include <QFile>

#include <algorithm>

namespace quarlo::bench {

// A /proc/self/status figure ("VmHWM:" peak resident, "VmRSS:" resident now) in MiB; -1 when
// it cannot be read.
inline double status_mib(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

class PeakMemory {
public:
    PeakMemory() : before_(status_mib("VmRSS:")) {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
    }
    /// MiB above the resident size at construction.
    double rise_mib() const { return std::max(0.0, status_mib("VmHWM:") - before_); }

private:
    double before_;
};

}  // namespace quarlo::bench
