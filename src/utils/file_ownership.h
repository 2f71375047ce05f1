#pragma once
// Whose a file or folder is. The program uses a file of its own (database and companions,
// backups, exports, settings, log) only while it is the user's alone: owned by the effective
// user and writable by no one else. The check is made on the opened descriptor, so what was
// checked is what is used.

#include <QString>

#include <sys/types.h>

struct stat;

namespace quarlo {

/// Whether a user other than the owner can write to it: its others' write bit, or its
/// group's unless the group is the owner's private one (named as the owner, nobody else in it).
bool others_can_write(const struct stat& info);
/// Owned by the effective user, and others_can_write is false.
bool is_users_own(const struct stat& info);
/// Whether users other than this one can create or replace files in `folder`: it is owned by
/// another user, or others_can_write. False for a folder that cannot be read.
bool folder_open_to_others(const QString& folder);
/// open(2) with O_NOFOLLOW and O_CLOEXEC added; a regular file that is not the user's own is
/// closed again and ForeignFileError thrown. Other failures return -1 with errno set.
int open_users_own(const QString& path, int flags, mode_t mode = 0600);
/// Whether `path` exists (as itself, or as a link) and another user owns it.
bool owned_by_other_user(const QString& path);
/// Throws ForeignFileError when owned_by_other_user: a file about to be replaced by ours.
void refuse_foreign_owner(const QString& path);

}  // namespace quarlo
