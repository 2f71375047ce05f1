/*
 * Brings config.json and the "data" and "logs" trees from an older per-user folder into the
 * current one, filling gaps only. migrate_legacy_user_data picks the roots and keeps the counts,
 * copy_tree walks one subfolder and decides the order of its copies, and copy_new_file makes each
 * single copy, throwing when one fails. A throw ends the work for that root, is logged there and
 * does not stop the start of the program.
 */
#include "utils/legacy_migration.h"

#include "utils/constants.h"
#include "utils/paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>

#include <stdexcept>

Q_LOGGING_CATEGORY(lcMigration, "config.migration")

namespace quarlo {
namespace {

// SQLite's side files: the write-ahead log, its shared-memory index and the rollback journal.
const QStringList COMPANION_SUFFIXES = {QStringLiteral("-wal"), QStringLiteral("-shm"),
                                        QStringLiteral("-journal")};

// "data.db-wal" gives "data.db"; a path with none of the suffixes gives an empty string, which
// callers take as "not a companion".
QString companion_base(const QString& path) {
    for (const QString& suffix : COMPANION_SUFFIXES) {
        if (path.endsWith(suffix))
            return path.left(path.size() - suffix.size());
    }
    return {};
}

// Copies contents and timestamps; false when there is no source or the target exists.
bool copy_new_file(const QString& source, const QString& target) {
    if (!QFileInfo(source).isFile() || QFileInfo::exists(target))
        return false;
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        throw std::runtime_error("cannot create folder for " + target.toStdString());
    if (!QFile::copy(source, target))
        throw std::runtime_error("cannot copy " + source.toStdString());
    const QFileInfo info(source);
    QFile copied(target);
    // File times can only be set on an open file, and ReadWrite keeps the contents just copied. If
    // it cannot be opened, the copy still counts and merely has new times.
    if (copied.open(QIODevice::ReadWrite)) {
        copied.setFileTime(info.lastModified(), QFileDevice::FileModificationTime);
        copied.setFileTime(info.lastRead(), QFileDevice::FileAccessTime);
    }
    return true;
}

// A database companion only belongs beside the database it came with, so it is copied only
// when that database was copied from the same folder in this run.
int copy_tree(const QString& source_dir, const QString& target_dir) {
    if (!QFileInfo(source_dir).isDir())
        return 0;
    QStringList files;
    QDirIterator it(source_dir, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(source_dir).relativeFilePath(it.next()));
    files.sort();

    int copied = 0;
    QSet<QString> copied_now;
    QStringList companions;
    for (const QString& rel : files) {
        // Set aside until the other files have had their turn, so that copied_now is complete when
        // companions are judged.
        if (!companion_base(rel).isEmpty()) {
            companions.append(rel);
            continue;
        }
        if (copy_new_file(QDir(source_dir).filePath(rel), QDir(target_dir).filePath(rel))) {
            copied_now.insert(rel);
            ++copied;
        }
    }
    for (const QString& rel : companions) {
        // If the target already had its own data.db, that file was skipped above and data.db-wal
        // stays behind too; a log replayed into a different database could damage it.
        if (!copied_now.contains(companion_base(rel)))
            continue;
        if (copy_new_file(QDir(source_dir).filePath(rel), QDir(target_dir).filePath(rel)))
            ++copied;
    }
    return copied;
}

// Links are resolved first. A missing path resolves to an empty string, so without the emptiness
// test two missing folders would count as the same one.
bool same_folder(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    return !ca.isEmpty() && ca == cb;
}

}  // namespace

LegacyMigrationCounts migrate_legacy_user_data(const QString& app_name) {
    LegacyMigrationCounts counts;
    const QString target = paths::appdata_root(app_name);
    const QStringList roots = {paths::appdata_root(QString::fromUtf8(LEGACY_APP_NAME))};
    for (const QString& root : roots) {
        if (!QFileInfo(root).isDir() || same_folder(root, target))
            continue;
        try {
            int gave = 0;
            if (copy_new_file(QDir(root).filePath(QStringLiteral("config.json")),
                              QDir(target).filePath(QStringLiteral("config.json")))) {
                ++counts.files;
                ++gave;
            }
            // Adds to the total of its kind and to gave, which decides whether this root counts as
            // a source.
            const auto copy_sub = [&](const QString& sub, int& counter) {
                const int n = copy_tree(QDir(root).filePath(sub), QDir(target).filePath(sub));
                counter += n;
                gave += n;
            };
            copy_sub(QStringLiteral("data"), counts.data_files);
            copy_sub(QStringLiteral("logs"), counts.log_files);
            if (gave > 0)
                ++counts.sources;
        } catch (const std::exception& e) {
            qCWarning(lcMigration, "Legacy user data migration failed for %s: %s",
                      qUtf8Printable(root), e.what());
        }
    }
    qCInfo(lcMigration, "Legacy user data migration checked: sources=%d files=%d data=%d logs=%d",
           counts.sources, counts.files, counts.data_files, counts.log_files);
    return counts;
}

}  // namespace quarlo
