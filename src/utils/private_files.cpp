#include "utils/private_files.h"

#include <QDirIterator>
#include <QFile>
#include <QLoggingCategory>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

Q_LOGGING_CATEGORY(lcPrivateFiles, "private_files")

namespace quarlo {
namespace {

// Group and other lose every right; the owner keeps its own (0755 becomes 0700, 0644 becomes
// 0600) and gains none. lstat, so a link is seen as a link and what it points to is untouched.
// Another user's file under one of our names is theirs to set (and is never used).
void restrict_mode(const QString& path, bool folders, bool files) {
    const QByteArray native = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || info.st_uid != ::geteuid())
        return;
    if (!(S_ISDIR(info.st_mode) && folders) && !(S_ISREG(info.st_mode) && files))
        return;
    const mode_t current = info.st_mode & 07777;
    const mode_t wanted = current & 0700;
    if (current != wanted && ::chmod(native.constData(), wanted) != 0)
        qCWarning(lcPrivateFiles, "Cannot make %s private: %s", native.constData(),
                  std::strerror(errno));
}

}  // namespace

void make_tree_private(const QString& root) {
    restrict_mode(root, true, false);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        restrict_mode(it.next(), true, true);
}

void make_file_private(const QString& path) {
    restrict_mode(path, false, true);
}

}  // namespace quarlo
