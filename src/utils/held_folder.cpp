/*
 * Ties a folder to an open descriptor that carries an exclusive flock. create and adopt both open
 * first and lock second, and hand the descriptor to an object only once the lock is taken. Moves
 * pass the descriptor on, and release closes it, which is how the lock is given up.
 */
#include "utils/held_folder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quarlo {
namespace {

// The folder itself, never a link in its place.
int open_folder(const QByteArray& native) {
    return ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Does not wait: a folder locked through another open, even one in this process, gives false. Only
// an interrupted call is repeated.
bool lock(int fd) {
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

}  // namespace

HeldFolder::HeldFolder(QString path, int fd) : path_(std::move(path)), fd_(fd) {}

HeldFolder HeldFolder::create(const QString& parent, const QString& prefix) {
    QByteArray pattern = QFile::encodeName(QDir(parent).filePath(prefix + QStringLiteral("XXXXXX")));
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a folder in " + parent.toStdString() + ": " +
                                 std::strerror(errno));
    const int fd = open_folder(pattern);
    if (fd < 0 || !lock(fd)) {
        // Copied first, because close and rmdir may overwrite errno.
        const std::string reason = std::strerror(errno);
        if (fd >= 0)
            ::close(fd);
        ::rmdir(pattern.constData());
        throw std::runtime_error("cannot hold the folder " + pattern.toStdString() + ": " + reason);
    }
    return HeldFolder(QFile::decodeName(pattern), fd);
}

std::optional<HeldFolder> HeldFolder::adopt(const QString& path) {
    const int fd = open_folder(QFile::encodeName(path));
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    // The owner is read from the opened descriptor, not from the path, so it belongs to the very
    // folder that gets locked.
    if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid() || !lock(fd)) {
        ::close(fd);
        return std::nullopt;
    }
    return HeldFolder(path, fd);
}

HeldFolder::HeldFolder(HeldFolder&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept {
    if (this != &other) {
        // Overwriting our own descriptor without closing it would leak it and keep its lock.
        release();
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

HeldFolder::~HeldFolder() {
    release();
}

void HeldFolder::remove() {
    if (is_null())
        return;
    // Still held while it goes, so that no other start takes it meanwhile.
    QDir(path_).removeRecursively();
    release();
}

void HeldFolder::release() {
    if (fd_ >= 0)
        ::close(fd_);
    // With -1 a second release does nothing, as when the destructor follows remove.
    fd_ = -1;
}

}  // namespace quarlo
