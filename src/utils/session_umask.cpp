#include "utils/session_umask.h"

#include <QFile>
#include <QLoggingCategory>

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstring>

Q_LOGGING_CATEGORY(lcSessionUmask, "private_files")

namespace quarlo {
namespace {

std::atomic<unsigned> session_umask{077};

}  // namespace

void make_new_files_private() {
    session_umask = ::umask(077);
}

unsigned user_file_mode() {
    return 0666u & ~session_umask.load();
}

bool apply_user_file_mode(const QString& path) {
    if (::chmod(QFile::encodeName(path).constData(), user_file_mode()) == 0)
        return true;
    qCWarning(lcSessionUmask, "Cannot set the mode of %s: %s", qUtf8Printable(path), std::strerror(errno));
    return false;
}

}  // namespace quarlo
