/*
 * Builds a ZIP of a file selection in memory in two passes. The first adds up sizes and counts
 * files and folders against the limits without reading any content; if the selection fits, the
 * second visits it again and writes each entry, then the manifest. Both passes go through the same
 * folder walk, so a link stops either of them. Because the disk can change between the passes, the
 * writer repeats the link checks and counts the bytes it really reads. Failures and cancellation
 * travel as exceptions up to create_file_snapshot, which turns them into a result with captured ==
 * false.
 */
#include "core/capture/file_snapshot.h"

#include "core/capture/file_snapshot_support.h"
#include "utils/config_manager.h"
#include "utils/constants.h"
#include "utils/json_bridge.h"
#include "utils/settings_keys.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSet>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <vector>

#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcSnapshot, "capture.file_snapshot")

namespace quarlo {
namespace {

using snapshot_support::COPY_CHUNK;
using snapshot_support::is_inside;
using snapshot_support::join_path;
using snapshot_support::PRIVATE_FILE;
using snapshot_support::resolved_path;
using snapshot_support::throw_snapshot_error;

constexpr qint64 MIB = 1048576;
// Above this an archive could never be restored: extraction refuses more than it may write.
constexpr qint64 MAX_LIMIT_MB = MAX_EXTRACTED_SNAPSHOT_BYTES / MIB;
// zlib's fastest level: snapshots are built on the capture thread while the user works.
constexpr int DEFLATE_LEVEL = 1;

// A symbolic link, a junction, or a path whose own attributes cannot be read.
bool is_link_or_reparse(const QFileInfo& info) {
    if (info.isSymbolicLink() || info.isJunction())
        return true;
    // A dangling link has already been reported above. What is left here is a path that vanished
    // or cannot be reached, and callers refuse it just like a link.
    return !info.exists();
}

// Trailing separators would make the file system look through a link named by the path.
QString without_trailing_separators(QString path) {
    // The size check keeps a lone "/" from becoming an empty path; "/home/a//" becomes "/home/a".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// Ends a snapshot that is being built when its caller no longer wants it.
class SnapshotCancelled : public std::runtime_error {
public:
    SnapshotCancelled() : std::runtime_error("snapshot cancelled") {}
};

void check_cancel(const SnapshotCancel& cancelled) {
    // An empty function means the caller offers no way to cancel, as in measure_paths.
    if (cancelled && cancelled())
        throw SnapshotCancelled();
}

// ---- selection walk -------------------------------------------------------------------

enum class WalkStop { None, DirectoryLink, FileLink, Rejected };

// How a walk ended: `path` names the item that stopped it and stays empty when everything was
// visited.
struct WalkResult {
    WalkStop stop = WalkStop::None;
    QString path;
};

using DirVisitor = std::function<bool(const QString& rel, const QFileInfo& dir)>;
using FileVisitor = std::function<bool(const QString& rel, const QFileInfo& file)>;

// Top-down walk that never follows links: at each level the subfolders are reported, then
// the files, then the subfolders' contents. Stops at the first link, at a subfolder that does
// not resolve inside `root`, or when `on_dir` or `on_file` declines. FIFOs, sockets and
// device files are skipped: opening one could block the capture thread for ever.
WalkResult walk_folder(const QString& root, const DirVisitor& on_dir, const FileVisitor& on_file) {
    // Subfolders are compared with the resolved root, since the root itself may be reached through
    // a linked parent folder.
    const QString canonical_root = resolved_path(root);
    if (canonical_root.isEmpty())
        return {WalkStop::DirectoryLink, root};
    // An explicit stack of paths relative to `root`, the empty string being the root itself, so
    // deep trees cost no call stack.
    std::vector<QString> pending{QString()};
    while (!pending.empty()) {
        const QString rel = pending.back();
        pending.pop_back();
        const QDir dir(rel.isEmpty() ? root : join_path(root, rel));
        // Hidden and System are both needed: without them dot files would be missing from the
        // copy, and dangling links and special files would go unnoticed.
        const QFileInfoList listed = dir.entryInfoList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        std::vector<QFileInfo> dirs;
        std::vector<QFileInfo> files;
        for (const QFileInfo& info : listed) {
            // isDir() and isFile() look through links. A link to a folder therefore lands in
            // `dirs` and one to a file, or to nothing, in `files`, where the checks below refuse
            // each with its own stop reason.
            const bool link = info.isSymbolicLink() || info.isJunction();
            if (info.isDir())
                dirs.push_back(info);
            else if (link || info.isFile() || !info.exists())
                files.push_back(info);
            else
                qCDebug(lcSnapshot, "Skipping special file in snapshot selection: %s",
                        qUtf8Printable(info.filePath()));
        }
        const auto child_rel = [&rel](const QFileInfo& info) -> QString {
            return rel.isEmpty() ? info.fileName()
                                 : QString(rel + QLatin1Char('/') + info.fileName());
        };
        // All subfolders of a level are checked before the first is reported, so a visitor never
        // sees a folder next to a refused one.
        for (const QFileInfo& sub : dirs) {
            const QString resolved = resolved_path(sub.filePath());
            if (is_link_or_reparse(sub) || resolved.isEmpty() ||
                !is_inside(resolved, canonical_root, false))
                return {WalkStop::DirectoryLink, sub.filePath()};
        }
        // `on_dir` may be empty, but `on_file` is called without a check and must be set.
        if (on_dir) {
            for (const QFileInfo& sub : dirs) {
                if (!on_dir(child_rel(sub), sub))
                    return {WalkStop::Rejected, sub.filePath()};
            }
        }
        // A file that is no link, listed in a folder already proven inside the root, lies
        // inside the root too.
        for (const QFileInfo& file : files) {
            if (is_link_or_reparse(file))
                return {WalkStop::FileLink, file.filePath()};
            if (!on_file(child_rel(file), file))
                return {WalkStop::Rejected, file.filePath()};
        }
        // Pushed in reverse because the stack pops from the back: with subfolders a and b, the
        // whole tree below a is visited before b.
        for (auto it = dirs.rbegin(); it != dirs.rend(); ++it)
            pending.push_back(child_rel(*it));
    }
    return {};
}

// ---- root names -----------------------------------------------------------------------

// Linux stores any name but these: the copy keeps the name the user gave the file.
QString storable_root_name(const QString& raw) {
    // An empty result tells unique_root_name to make up a name from the position.
    if (raw.isEmpty() || raw == QLatin1String(".") || raw == QLatin1String(".."))
        return {};
    QString name = raw;
    for (QChar& c : name) {
        if (c == QLatin1Char('/') || c.unicode() == 0)
            c = QLatin1Char('_');
    }
    return name;
}

// Picks the top-level archive name for one selected path and records it in `taken`, which must be
// the same set for the whole selection. Two roots with one name would otherwise mix their entries
// in the archive.
QString unique_root_name(const QString& path, int position, QSet<QString>& taken) {
    const QString trimmed = without_trailing_separators(path);
    const QString last = trimmed == QLatin1String("/")
                             ? QString()
                             : trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
    QString name = storable_root_name(last);
    if (name.isEmpty())
        name = QStringLiteral("selection-%1").arg(position);
    QString chosen = name;
    // Names differing only in letter case are different files here.
    if (taken.contains(chosen)) {
        // The number goes before the last extension: a second "report.txt" becomes "report
        // (2).txt". A dot in first place starts a hidden name, not an extension, so a second
        // ".bashrc" becomes ".bashrc (2)".
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString stem = dot > 0 ? name.left(dot) : name;
        const QString extension = dot > 0 ? name.mid(dot) : QString();
        // The numbered name may itself be taken by a file really called that, so counting goes on
        // until one is free.
        for (int k = 2; taken.contains(chosen); ++k)
            chosen = QStringLiteral("%1 (%2)%3").arg(stem).arg(k).arg(extension);
    }
    taken.insert(chosen);
    return chosen;
}

// ---- archive writing ------------------------------------------------------------------

// The file's modification time to the 100 ns the archive can hold, so that it comes back
// with the time it had.
void record_modification_time(QuaZipNewInfo& info, const QFile& input) {
    struct stat st {};
    // Without a reading the entry simply goes without this finer time.
    if (::fstat(input.handle(), &st) != 0)
        return;
    // The time is split at the millisecond: 123456789 ns gives 123 ms, and the remaining 456789 ns
    // give 4567 steps of 100 ns. The steps stay within 0 to 9999.
    const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    info.setFileNTFSmTime(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC),
                          int((st.st_mtim.tv_nsec % 1000000) / 100));
}

// Writes entries one after another into a memory buffer. Each add_ call opens and closes its own
// entry, as the ZIP format takes one at a time, and throws on failure. finish() comes last, and
// after it nothing more can be added.
class ArchiveWriter {
public:
    ArchiveWriter(qint64 byte_budget, const SnapshotCancel& cancelled)
        : zip_(&buffer_), cancelled_(cancelled), budget_(byte_budget) {
        zip_.setUtf8Enabled(true);
        if (!zip_.open(QuaZip::mdCreate))
            throw_snapshot_error(QStringLiteral("cannot start the archive (zip error %1)").arg(zip_.getZipError()));
        chunk_.resize(COPY_CHUNK);
    }

    void add_directory(const QString& name, const QString& source) {
        // The entry takes time and permissions from `source`. It has no content, so it is stored
        // without compression; the caller supplies the trailing "/" that marks a folder.
        QuaZipNewInfo info(name, source);
        QuaZipFile entry(&zip_);
        if (!entry.open(QIODevice::WriteOnly, info, nullptr, 0, 0, 0))
            throw_snapshot_error(QStringLiteral("cannot add %1 (zip error %2)").arg(name).arg(entry.getZipError()));
        close_entry(entry, name);
    }

    void add_file(const QString& name, const QString& source) {
        QFile input(source);
        if (!input.open(QIODevice::ReadOnly))
            throw_snapshot_error(QStringLiteral("cannot read %1: %2").arg(source, input.errorString()));
        QuaZipNewInfo info(name, source);
        // Taken from the open handle, so the time belongs to the very file being read even if the
        // path is replaced meanwhile.
        record_modification_time(info, input);
        QuaZipFile entry(&zip_);
        if (!entry.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, DEFLATE_LEVEL))
            throw_snapshot_error(QStringLiteral("cannot add %1 (zip error %2)").arg(name).arg(entry.getZipError()));
        for (;;) {
            check_cancel(cancelled_);
            const qint64 n = input.read(chunk_.data(), COPY_CHUNK);
            if (n < 0)
                throw_snapshot_error(QStringLiteral("cannot read %1: %2").arg(source, input.errorString()));
            if (n == 0)
                break;
            // The files were measured before; one that grew since must not blow the bound.
            written_ += n;
            // Counts uncompressed bytes over all files added so far, not per file, and is checked
            // before the chunk is written.
            if (written_ > budget_)
                throw_snapshot_error(QStringLiteral("selection grew beyond the snapshot limit: %1").arg(source));
            if (entry.write(chunk_.constData(), n) != n)
                throw_snapshot_error(QStringLiteral("cannot write %1 (zip error %2)")
                         .arg(name)
                         .arg(entry.getZipError()));
        }
        close_entry(entry, name);
    }

    void add_bytes(const QString& name, const QByteArray& bytes) {
        QuaZipNewInfo info(name);
        // There is no source file to take permissions from, so they are set by hand.
        info.setPermissions(PRIVATE_FILE);
        QuaZipFile entry(&zip_);
        if (!entry.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, DEFLATE_LEVEL) ||
            entry.write(bytes) != bytes.size())
            throw_snapshot_error(QStringLiteral("cannot add %1 (zip error %2)").arg(name).arg(entry.getZipError()));
        close_entry(entry, name);
    }

    QByteArray finish() {
        // Closing writes the central directory; the buffer is not a readable archive before that.
        zip_.close();
        if (zip_.getZipError() != ZIP_OK)
            throw_snapshot_error(
                QStringLiteral("cannot finish the archive (zip error %1)").arg(zip_.getZipError()));
        return buffer_.data();
    }

private:
    // Closing flushes the last compressed data and the entry's header fields, so a write error may
    // show up only here.
    static void close_entry(QuaZipFile& entry, const QString& name) {
        entry.close();
        if (entry.getZipError() != ZIP_OK)
            throw_snapshot_error(QStringLiteral("cannot add %1 (zip error %2)").arg(name).arg(entry.getZipError()));
    }

    // Must stay declared before `zip_`, which holds a pointer to it and is destroyed first.
    QBuffer buffer_;
    QuaZip zip_;
    QByteArray chunk_;
    // A reference to the caller's function, which has to outlive the writer.
    const SnapshotCancel& cancelled_;
    qint64 budget_;
    qint64 written_ = 0;
};

// The manifest keeps the layout of the first writers of this format: ", " and ": " between
// items, no indentation, non-ASCII as it is.
QByteArray manifest_bytes(const QStringList& roots) {
    // Roots "a.txt" and "photos" give {"version": 1, "roots": ["a.txt", "photos"]}.
    QByteArray out = "{\"version\": 1, \"roots\": [";
    for (qsizetype i = 0; i < roots.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += json::dump(QVariant(roots.at(i)));
    }
    out += "]}";
    return out;
}

// Adds the folder's own entry, then everything below it under the root name: "2024/a.jpg" in root
// "photos" becomes "photos/2024/a.jpg". An empty folder is thus kept as well.
void add_folder(ArchiveWriter& writer, const QString& root_name, const QString& folder) {
    writer.add_directory(root_name + QLatin1Char('/'), folder);
    const QString prefix = root_name + QLatin1Char('/');
    const WalkResult walked = walk_folder(
        folder,
        [&](const QString& rel, const QFileInfo& dir) {
            writer.add_directory(prefix + rel + QLatin1Char('/'), dir.filePath());
            return true;
        },
        [&](const QString& rel, const QFileInfo& file) {
            writer.add_file(prefix + rel, file.filePath());
            return true;
        });
    // Both visitors return true and report trouble by throwing, so the walk can end early only at
    // a link or an unresolvable folder.
    if (walked.stop == WalkStop::DirectoryLink)
        throw_snapshot_error(QStringLiteral("Unsafe directory link in snapshot selection: %1").arg(walked.path));
    if (walked.stop == WalkStop::FileLink)
        throw_snapshot_error(QStringLiteral("Unsafe file link in snapshot selection: %1").arg(walked.path));
}

QByteArray build_archive(const QStringList& paths, qint64 limit, const SnapshotCancel& cancelled) {
    ArchiveWriter writer(limit, cancelled);
    QStringList roots;
    QSet<QString> taken;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString& path = paths.at(i);
        const QString root = unique_root_name(path, int(i) + 1, taken);
        roots.append(root);
        const QFileInfo info(path);
        // create_file_snapshot has checked this already, but the path may have been swapped for a
        // link while the selection was measured.
        if (is_link_or_reparse(info))
            throw_snapshot_error(QStringLiteral("Unsafe file link in snapshot selection: %1").arg(path));
        if (info.isDir())
            add_folder(writer, root, path);
        else if (info.isFile())
            writer.add_file(root, path);
        else
            throw_snapshot_error(QStringLiteral("not a file or folder: %1").arg(path));
    }
    // Written once all root names are settled; they stand in the order of the selection.
    writer.add_bytes(QString::fromLatin1(SNAPSHOT_MANIFEST), manifest_bytes(roots));
    return writer.finish();
}

// measure_paths(), asking `cancelled` at every file and folder.
PathMeasure measure_selection(const QStringList& paths, qint64 limit, int max_entries,
                              const SnapshotCancel& cancelled) {
    if (limit <= 0)
        return {};
    PathMeasure measured;
    // The archive holds an entry per file and folder, and the manifest.
    const qint64 max_content_entries = qint64(max_entries) - 1;
    // With max_entries 3 there is room for two files or folders: the third raises `entries` to 3
    // and is declined.
    const auto counted = [&] {
        check_cancel(cancelled);
        return ++measured.entries <= max_content_entries;
    };
    for (const QString& raw : paths) {
        const QString path = without_trailing_separators(raw);
        const QFileInfo info(path);
        // Each early return leaves `fits` false and hands back the totals reached so far. A
        // selected folder counts as an entry itself, matching the one add_folder writes for it.
        if (is_link_or_reparse(info) || !counted())
            return measured;
        if (info.isFile()) {
            measured.total += info.size();
        } else if (info.isDir()) {
            const WalkResult walked = walk_folder(
                path, [&](const QString&, const QFileInfo&) { return counted(); },
                [&](const QString&, const QFileInfo& f) {
                    // Added before the test, so the total reported for a refused selection
                    // includes the file that passed the limit.
                    measured.total += f.size();
                    return measured.total <= limit && counted();
                });
            if (walked.stop != WalkStop::None)
                return measured;
        } else {
            return measured;
        }
        if (measured.total > limit)
            return measured;
    }
    measured.fits = true;
    return measured;
}

}  // namespace

// Starts from the default and keeps it for values that make no sense as a number, such as "abc", a
// list or NaN. An unset value, an empty string, zero and negatives switch snapshots off; true
// counts as 1 MB.
qint64 snapshot_limit_from_setting(const QVariant& megabytes) {
    qint64 mb = defaults::FILE_SNAPSHOT_LIMIT_MB;
    switch (megabytes.typeId()) {
    case QMetaType::UnknownType:
        mb = 0;
        break;
    case QMetaType::Bool:
        mb = megabytes.toBool() ? 1 : 0;
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: {
        const double value = megabytes.toDouble();
        // Clamped while still a double, since converting one outside the integer's range is
        // undefined. Fractions are cut, so 1.9 gives 1 and 0.9 gives 0, which means off.
        if (std::isfinite(value))
            mb = qint64(std::clamp(std::trunc(value), -1.0, double(MAX_LIMIT_MB)));
        break;
    }
    case QMetaType::QString: {
        const QString value = megabytes.toString().trimmed();
        bool ok = false;
        // Whole numbers only: " 50 " is 50, while "12.5" does not parse and leaves the default.
        const qint64 parsed = value.toLongLong(&ok);
        if (value.isEmpty())
            mb = 0;
        else if (ok)
            mb = parsed;
        break;
    }
    default:
        break;
    }
    if (mb <= 0)
        return 0;
    // The cap comes before the multiplication, which therefore cannot overflow; 50 becomes
    // 52428800 bytes.
    return std::min(mb, MAX_LIMIT_MB) * MIB;
}

qint64 configured_snapshot_limit(const ConfigManager& store) {
    return snapshot_limit_from_setting(
        store.get(keys::FILE_SNAPSHOT_LIMIT_MB, defaults::FILE_SNAPSHOT_LIMIT_MB));
}

PathMeasure measure_paths(const QStringList& paths, qint64 limit, int max_entries) {
    return measure_selection(paths, limit, max_entries, {});
}

FileSnapshot create_file_snapshot(const QStringList& paths, qint64 limit, int max_entries,
                                  const SnapshotCancel& cancelled) {
    QStringList selected;
    for (const QString& path : paths) {
        // Trimming serves the test alone. The path keeps its spaces, which may be part of the
        // file's name.
        if (!path.trimmed().isEmpty())
            selected.append(without_trailing_separators(path));
    }
    if (selected.isEmpty())
        return {};
    for (const QString& path : selected) {
        // A link selected directly refuses the whole selection before anything is measured, so the
        // size stays 0.
        if (is_link_or_reparse(QFileInfo(path)))
            return {};
    }
    PathMeasure measured;
    try {
        if (limit <= 0) {
            // With snapshots off the selection is still measured, against the general maximum, so
            // that the caller learns its size.
            measured = measure_selection(selected, MAX_FILE_SNAPSHOT_SIZE, max_entries, cancelled);
            return {QByteArray(), measured.total, false};
        }
        measured = measure_selection(selected, limit, max_entries, cancelled);
        if (!measured.fits)
            return {QByteArray(), measured.total, false};
        return {build_archive(selected, limit, cancelled), measured.total, true};
    } catch (const SnapshotCancelled&) {
        // This handler has to precede the one for std::exception, a base of SnapshotCancelled. The
        // size is 0 when the cancel came during measuring, as `measured` had not been assigned
        // yet.
        return {QByteArray(), measured.total, false, true};
    } catch (const std::exception& e) {
        qCDebug(lcSnapshot, "File snapshot failed: %s", e.what());
        return {QByteArray(), measured.total, false};
    }
}

}  // namespace quarlo
