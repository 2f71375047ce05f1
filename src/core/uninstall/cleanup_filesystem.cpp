/*
 * Examines, compares and deletes files and folders for the clean-up, throwing CleanupError when a
 * removal fails. absolute(), child(), parent() and file_name() work on the text of a path, while
 * resolved() asks the system to follow links and path_key() builds on it. entry_kind() uses
 * lstat() and steers delete_tree() and prune_folder(), so a link is not mistaken for the folder it
 * points to. The delete functions do not call validate_app_root(); a caller that wants its checks
 * must run it first.
 */
#include "core/uninstall/cleanup_filesystem.h"

#include "core/uninstall/cleanup_error.h"

#include <QDir>
#include <QFile>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace quarlo::cleanup_fs {
namespace {

// Compared with a case-folded name, so the entries here must be case-folded too.
const QStringList ACCEPTED_ROOT_NAMES = {QStringLiteral("quarlo clipboard"),
                                         QStringLiteral("brinwick")};

QString decode(const char* native) {
    return QFile::decodeName(native);
}

std::optional<QString> real_path(const QString& path, int& error) {
    char buffer[PATH_MAX];
    if (::realpath(QFile::encodeName(path).constData(), buffer) == nullptr) {
        error = errno;
        return std::nullopt;
    }
    return decode(buffer);
}

bool is_root(const QString& path) {
    return path == QLatin1String("/");
}

// Both name and depth must fit: "/home/u/Brinwick" is accepted, while "/brinwick" is refused
// because its parent is the root folder.
bool unsafe_root(const QString& path) {
    return !ACCEPTED_ROOT_NAMES.contains(file_name(path).toCaseFolded()) || is_root(path) ||
           is_root(parent(path));
}

[[noreturn]] void throw_filesystem_error(const char* what, const QString& path) {
    throw CleanupError(QString::fromLatin1(what) + QDir::toNativeSeparators(path));
}

}  // namespace

EntryKind entry_kind(const QString& path) {
    struct stat st {};
    // ENOTDIR means that a parent is not a folder, so nothing can be there. Failures such as
    // denied access give Other rather than Missing, which makes delete_tree() throw instead of
    // passing over the entry.
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? EntryKind::Missing : EntryKind::Other;
    if (S_ISLNK(st.st_mode))
        return EntryKind::Link;
    if (S_ISDIR(st.st_mode))
        return EntryKind::Folder;
    if (S_ISREG(st.st_mode))
        return EntryKind::File;
    return EntryKind::Other;
}

QString absolute(const QString& path) {
    QString expanded = path;
    // "~/x" becomes the home folder plus "/x"; "~name" is not expanded and counts as an ordinary
    // relative name.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        expanded = QDir::homePath() + path.mid(1);
    return QDir::cleanPath(QDir::current().absoluteFilePath(expanded));
}

// Climbs until an existing ancestor resolves, then puts the missing names back. If "/home/u/link"
// leads to "/mnt/d" and holds no "new", "/home/u/link/new/data.db" sets aside "data.db" and "new",
// resolves the link and gives "/mnt/d/new/data.db".
std::optional<QString> resolved(const QString& path) {
    QString head = absolute(path);
    QStringList tail;
    while (true) {
        int error = 0;
        if (std::optional<QString> real = real_path(head, error)) {
            tail.prepend(*real);
            return QDir::cleanPath(tail.join(QLatin1Char('/')));
        }
        // Only a missing part justifies climbing; with another error, such as denied access or a
        // loop of links, the result would be a guess. The root test ends the loop.
        if ((error != ENOENT && error != ENOTDIR) || is_root(head))
            return std::nullopt;
        tail.prepend(file_name(head));
        head = parent(head);
    }
}

QString path_key(const QString& path) {
    return resolved(path).value_or(absolute(path));
}

QString validate_app_root(const QString& path) {
    const QString plain = absolute(path);
    const std::optional<QString> real = resolved(plain);
    if (!real)
        throw_filesystem_error("Could not validate application data path: ", plain);
    // Testing both forms also refuses an accepted name that leads, through a link, to a folder
    // with another name.
    if (unsafe_root(plain) || unsafe_root(*real))
        throw_filesystem_error("Refusing unsafe application data path: ", plain);
    // Also a link whose target is gone: nothing under a link is ours to judge.
    if (entry_kind(plain) == EntryKind::Link)
        throw_filesystem_error("Refusing symlinked application data path: ", plain);
    return plain;
}

void delete_file(const QString& path) {
    // unlink() removes a link itself, not its target, and an entry that is already gone counts as
    // done.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        throw_filesystem_error("Could not delete selected application data: ", path);
}

void delete_tree(const QString& path) {
    switch (entry_kind(path)) {
        case EntryKind::Missing:
            return;
        case EntryKind::Link:
            delete_file(path);
            return;
        case EntryKind::Folder:
            // removeRecursively() removes links inside as links and does not descend into them.
            if (!QDir(path).removeRecursively())
                throw_filesystem_error("Could not delete selected application data: ", path);
            return;
        case EntryKind::File:
        case EntryKind::Other:
            throw_filesystem_error("Expected an application data directory: ", path);
    }
}

void prune_folder(const QString& path) {
    if (entry_kind(path) != EntryKind::Folder)
        return;
    // A folder that still holds something stays; rmdir() alone decides that without a race.
    if (::rmdir(QFile::encodeName(path).constData()) != 0 && errno != ENOTEMPTY &&
        errno != EEXIST && errno != ENOENT)
        throw_filesystem_error("Could not delete selected application data: ", path);
}

std::optional<QStringList> list_names(const QString& folder) {
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (dir == nullptr)
        return std::nullopt;
    QStringList names;
    // readdir() returns null both at the end and on an error, and only errno tells them apart. It
    // is therefore cleared before each call and read before closedir() can change it.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = decode(entry->d_name);
        if (name != QLatin1String(".") && name != QLatin1String(".."))
            names.append(name);
        errno = 0;
    }
    const bool failed = errno != 0;
    ::closedir(dir);
    if (failed)
        return std::nullopt;
    names.sort();
    return names;
}

QString child(const QString& folder, const QString& name) {
    return is_root(folder) ? QString(folder + name) : QString(folder + QLatin1Char('/') + name);
}

QString parent(const QString& path) {
    if (is_root(path))
        return path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "/a/b" gives "/a"; "/a" gives "/", and so does a name without a slash.
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString file_name(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

}  // namespace quarlo::cleanup_fs
