/*
 * Replaces the "open" call of SQLite's default VFS with a wrapper that refuses regular files
 * failing the ownership check. The wrapper leaves the path in a thread-local string, which the
 * error path on the same thread collects once SQLite has reported the failure.
 */
#include "core/store/sqlite_open_guard.h"

#include "utils/file_ownership.h"

#include <QFile>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

namespace quarlo {
namespace {

using OpenCall = int (*)(const char*, int, int);

OpenCall system_open = nullptr;
thread_local std::string refused_file;

// SQLite's unix layer opens every file it uses through this one call: the database, its
// companions and the folder it syncs. Folders and devices pass; only files hold data.
int checked_open(const char* path, int flags, int mode) {
    const int fd = system_open(path, flags, mode);
    if (fd < 0)
        return fd;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || is_users_own(info))
        return fd;
    ::close(fd);
    refused_file = path;
    // Set after close, which may change errno; SQLite reads it when the call returns -1.
    errno = EACCES;
    return -1;
}

}  // namespace

void install_sqlite_open_guard() {
    static std::once_flag once;
    static bool installed = false;
    std::call_once(once, [] {
        sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
        // The system call hooks exist only from version 3 of the VFS struct, so the version is
        // tested before they are read.
        if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall)
            return;
        system_open = reinterpret_cast<OpenCall>(vfs->xGetSystemCall(vfs, "open"));
        installed = system_open &&
                    vfs->xSetSystemCall(vfs, "open",
                                        reinterpret_cast<sqlite3_syscall_ptr>(checked_open)) ==
                        SQLITE_OK;
    });
    // call_once does not run again after a failed install, but later calls still throw here.
    if (!installed)
        throw std::runtime_error("SQLite's file layer cannot check who owns the files it opens");
}

QString take_refused_sqlite_file() {
    // Clearing the name keeps a later, unrelated error from being blamed on this file.
    const std::string file = std::exchange(refused_file, std::string());
    return QFile::decodeName(QByteArray::fromStdString(file));
}

}  // namespace quarlo
