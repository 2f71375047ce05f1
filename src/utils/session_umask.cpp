#include "utils/session_umask.h"

#include <QByteArray>
#include <QFile>

#include <atomic>

namespace quarlo {
namespace {

std::atomic<int> remembered{-1};

// Read without setting it: umask() would change it for every thread at once. The most
// private one when it cannot be read.
mode_t process_umask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return mode_t(value & 0777);
        }
    }
    return 077;
}

}  // namespace

mode_t session_umask() {
    const int mask = remembered.load();
    return mask >= 0 ? mode_t(mask) : process_umask();
}

void set_session_umask(std::optional<mode_t> mask) {
    remembered.store(mask ? int(*mask & 0777) : -1);
}

}  // namespace quarlo
