/*
 * Judges files and folders by the owner, group and mode bits in their stat data, and throws
 * ForeignFileError for a file that is refused. Doubt about a group counts against the file: one
 * that cannot be looked up is not private, so its write bit means that others can write.
 */
#include "utils/file_ownership.h"

#include "utils/foreign_file_error.h"

#include <QFile>

#include <grp.h>
#include <pwd.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace quarlo {
namespace {

// A user private group: the group named as its owner, the owner's primary group, listing
// nobody else. Such a group-writable file is still the owner's alone.
bool is_private_group(uid_t owner, gid_t group) {
    std::vector<char> buffer(16384);
    struct passwd user {};
    struct passwd* found_user = nullptr;
    // getpwuid_r also returns 0 for an unknown user and only leaves found_user null, so both are
    // tested.
    if (::getpwuid_r(owner, &user, buffer.data(), buffer.size(), &found_user) != 0 ||
        !found_user || user.pw_gid != group)
        return false;
    const std::string name = user.pw_name;
    std::vector<char> group_buffer(16384);
    struct group entry {};
    struct group* found_group = nullptr;
    if (::getgrgid_r(group, &entry, group_buffer.data(), group_buffer.size(), &found_group) != 0 ||
        !found_group || name != entry.gr_name)
        return false;
    // An empty member list passes, as does one that names only the owner.
    for (char** member = entry.gr_mem; member && *member; ++member) {
        if (name != *member)
            return false;
    }
    return true;
}

}  // namespace

bool others_can_write(const struct stat& info) {
    if (info.st_mode & S_IWOTH)
        return true;
    return (info.st_mode & S_IWGRP) && !is_private_group(info.st_uid, info.st_gid);
}

bool is_users_own(const struct stat& info) {
    return info.st_uid == ::geteuid() && !others_can_write(info);
}

bool folder_open_to_others(const QString& folder) {
    struct stat info {};
    // stat follows a link to the folder behind it, whereas owned_by_other_user asks lstat about
    // the link itself.
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    return info.st_uid != ::geteuid() || others_can_write(info);
}

int open_users_own(const QString& path, int flags, mode_t mode) {
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return fd;
    struct stat info {};
    // Ownership is asked of regular files only; anything else is returned as opened.
    if (::fstat(fd, &info) == 0 && (!S_ISREG(info.st_mode) || is_users_own(info)))
        return fd;
    // Saved because close may change errno. It is needed when fstat failed: the zeroed info is
    // then no regular file, and the call returns -1 instead of throwing.
    const int error = errno;
    ::close(fd);
    if (S_ISREG(info.st_mode))
        throw ForeignFileError(path);
    errno = error;
    return -1;
}

bool owned_by_other_user(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && info.st_uid != ::geteuid();
}

void refuse_foreign_owner(const QString& path) {
    if (owned_by_other_user(path))
        throw ForeignFileError(path);
}

}  // namespace quarlo
