/*
 * Remembers the umask the session gave and derives from it the mode of files the user places; with
 * none remembered, the process's current umask is read instead.
 */
#include "utils/session_umask.h"

#include <QByteArray>
#include <QFile>
#include <QLoggingCategory>

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstring>

Q_LOGGING_CATEGORY(lcSessionUmask, "private_files")

namespace quarlo {
namespace {

// -1 stands for none remembered; a stored mask is cut to 0777 and so is never negative.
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
            // The value is octal: "Umask: 0022" gives 022, from which user_file_mode makes 0666 &
            // ~022 = 0644.
            const uint value = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return mode_t(value & 0777);
        }
    }
    return 077;
}

}  // namespace

void make_new_files_private() {
    // umask returns the mask it replaces. A second call would get 077 back and store it as the
    // session's, so placed files would become 0600.
    set_session_umask(::umask(077));
}

mode_t session_umask() {
    const int mask = remembered.load();
    return mask >= 0 ? mode_t(mask) : process_umask();
}

void set_session_umask(std::optional<mode_t> mask) {
    remembered.store(mask ? int(*mask & 0777) : -1);
}

unsigned user_file_mode() {
    return 0666u & ~unsigned(session_umask());
}

bool apply_user_file_mode(const QString& path) {
    if (::chmod(QFile::encodeName(path).constData(), user_file_mode()) == 0)
        return true;
    qCWarning(lcSessionUmask, "Cannot set the mode of %s: %s", qUtf8Printable(path), std::strerror(errno));
    return false;
}

}  // namespace quarlo
