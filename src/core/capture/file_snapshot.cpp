#include "core/capture/file_snapshot.h"

#include "utils/config_manager.h"
#include "utils/constants.h"
#include "utils/json_bridge.h"
#include "utils/session_umask.h"
#include "utils/settings_keys.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSet>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/quazipnewinfo.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include <sys/stat.h>

Q_LOGGING_CATEGORY(lcSnapshot, "capture.file_snapshot")

namespace quarlo {
namespace {

constexpr qint64 MIB = 1048576;
constexpr qint64 COPY_CHUNK = 1048576;
// Above this an archive could never be restored: extraction refuses more than it may write.
constexpr qint64 MAX_LIMIT_MB = MAX_EXTRACTED_SNAPSHOT_BYTES / MIB;
// zlib's fastest level: snapshots are built on the capture thread while the user works.
constexpr int DEFLATE_LEVEL = 1;

constexpr quint32 UNIX_TYPE_MASK = 0170000;
constexpr quint32 UNIX_REGULAR = 0100000;
constexpr quint32 UNIX_DIRECTORY = 0040000;
constexpr quint32 DOS_REPARSE_POINT = 0x400;

const QFileDevice::Permissions PRIVATE_FILE = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool is_manifest_name(const QString& name) {
    return name == QLatin1String(SNAPSHOT_MANIFEST) ||
           name == QLatin1String(LEGACY_SNAPSHOT_MANIFEST);
}

bool is_directory_name(const QString& name) {
    return name.endsWith(QLatin1Char('/'));
}

bool is_inside(const QString& resolved, const QString& root, bool allow_root) {
    if (resolved == root)
        return allow_root;
    const QString prefix =
        root.endsWith(QLatin1Char('/')) ? root : QString(root + QLatin1Char('/'));
    return resolved.startsWith(prefix);
}

QString join_path(const QString& dir, const QString& name) {
    return dir.endsWith(QLatin1Char('/')) ? QString(dir + name)
                                          : QString(dir + QLatin1Char('/') + name);
}

// Qt hands back a looping link's own path as if it were resolved; a real result exists.
QString resolved_path(const QString& path) {
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty() || !QFileInfo::exists(resolved) || QFileInfo(resolved).isSymbolicLink())
        return {};
    return resolved;
}

// A symbolic link, a junction, or a path whose own attributes cannot be read.
bool is_link_or_reparse(const QFileInfo& info) {
    if (info.isSymbolicLink() || info.isJunction())
        return true;
    return !info.exists();
}

// Trailing separators would make the file system look through a link named by the path.
QString without_trailing_separators(QString path) {
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

[[noreturn]] void throw_snapshot_error(const QString& message) {
    throw FileSnapshotError(message.toStdString());
}

// Ends a snapshot that is being built when its caller no longer wants it.
class SnapshotCancelled : public std::runtime_error {
public:
    SnapshotCancelled() : std::runtime_error("snapshot cancelled") {}
};

void check_cancel(const SnapshotCancel& cancelled) {
    if (cancelled && cancelled())
        throw SnapshotCancelled();
}

// Creates the missing folders of `path`, each with `mode` as it stands.
void make_folders(const QString& path, mode_t mode) {
    QStringList missing;
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    while (!QFileInfo(current).exists()) {
        missing.prepend(current);
        const QString parent = QFileInfo(current).absolutePath();
        if (parent == current)
            break;
        current = parent;
    }
    for (const QString& dir : missing) {
        const QByteArray native = QFile::encodeName(dir);
        if (::mkdir(native.constData(), S_IRWXU) == 0)
            ::chmod(native.constData(), mode);
        else if (!QFileInfo(dir).isDir())
            throw_snapshot_error(QStringLiteral("Cannot create folder: %1").arg(dir));
    }
    if (!QFileInfo(path).isDir())
        throw_snapshot_error(QStringLiteral("Cannot create folder: %1").arg(path));
}

void make_private_path(const QString& path) {
    make_folders(path, S_IRWXU);
}

// ---- selection walk -------------------------------------------------------------------

enum class WalkStop { None, DirectoryLink, FileLink, Rejected };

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
    const QString canonical_root = resolved_path(root);
    if (canonical_root.isEmpty())
        return {WalkStop::DirectoryLink, root};
    std::vector<QString> pending{QString()};
    while (!pending.empty()) {
        const QString rel = pending.back();
        pending.pop_back();
        const QDir dir(rel.isEmpty() ? root : join_path(root, rel));
        const QFileInfoList listed = dir.entryInfoList(
            QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
        std::vector<QFileInfo> dirs;
        std::vector<QFileInfo> files;
        for (const QFileInfo& info : listed) {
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
        for (const QFileInfo& sub : dirs) {
            const QString resolved = resolved_path(sub.filePath());
            if (is_link_or_reparse(sub) || resolved.isEmpty() ||
                !is_inside(resolved, canonical_root, false))
                return {WalkStop::DirectoryLink, sub.filePath()};
        }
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
        for (auto it = dirs.rbegin(); it != dirs.rend(); ++it)
            pending.push_back(child_rel(*it));
    }
    return {};
}

// ---- root names -----------------------------------------------------------------------

// Linux stores any name but these: the copy keeps the name the user gave the file.
QString storable_root_name(const QString& raw) {
    if (raw.isEmpty() || raw == QLatin1String(".") || raw == QLatin1String(".."))
        return {};
    QString name = raw;
    for (QChar& c : name) {
        if (c == QLatin1Char('/') || c.unicode() == 0)
            c = QLatin1Char('_');
    }
    return name;
}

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
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString stem = dot > 0 ? name.left(dot) : name;
        const QString extension = dot > 0 ? name.mid(dot) : QString();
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
    if (::fstat(input.handle(), &st) != 0)
        return;
    const qint64 ms = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    info.setFileNTFSmTime(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC),
                          int((st.st_mtim.tv_nsec % 1000000) / 100));
}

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
        info.setPermissions(PRIVATE_FILE);
        QuaZipFile entry(&zip_);
        if (!entry.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, DEFLATE_LEVEL) ||
            entry.write(bytes) != bytes.size())
            throw_snapshot_error(QStringLiteral("cannot add %1 (zip error %2)").arg(name).arg(entry.getZipError()));
        close_entry(entry, name);
    }

    QByteArray finish() {
        zip_.close();
        if (zip_.getZipError() != ZIP_OK)
            throw_snapshot_error(
                QStringLiteral("cannot finish the archive (zip error %1)").arg(zip_.getZipError()));
        return buffer_.data();
    }

private:
    static void close_entry(QuaZipFile& entry, const QString& name) {
        entry.close();
        if (entry.getZipError() != ZIP_OK)
            throw_snapshot_error(QStringLiteral("cannot add %1 (zip error %2)").arg(name).arg(entry.getZipError()));
    }

    QBuffer buffer_;
    QuaZip zip_;
    QByteArray chunk_;
    const SnapshotCancel& cancelled_;
    qint64 budget_;
    qint64 written_ = 0;
};

// The manifest keeps the layout of the first writers of this format: ", " and ": " between
// items, no indentation, non-ASCII as it is.
QByteArray manifest_bytes(const QStringList& roots) {
    QByteArray out = "{\"version\": 1, \"roots\": [";
    for (qsizetype i = 0; i < roots.size(); ++i) {
        if (i > 0)
            out += ", ";
        out += json::dump(QVariant(roots.at(i)));
    }
    out += "]}";
    return out;
}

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
        if (is_link_or_reparse(info))
            throw_snapshot_error(QStringLiteral("Unsafe file link in snapshot selection: %1").arg(path));
        if (info.isDir())
            add_folder(writer, root, path);
        else if (info.isFile())
            writer.add_file(root, path);
        else
            throw_snapshot_error(QStringLiteral("not a file or folder: %1").arg(path));
    }
    writer.add_bytes(QString::fromLatin1(SNAPSHOT_MANIFEST), manifest_bytes(roots));
    return writer.finish();
}

// ---- archive reading ------------------------------------------------------------------

[[noreturn]] void fail_damaged(const QString& what, int zip_error) {
    throw_snapshot_error(QStringLiteral("File snapshot is damaged: %1 (zip error %2)").arg(what).arg(zip_error));
}

struct ArchiveEntry {
    QString name;
    quint64 size = 0;
    quint32 external_attr = 0;
    QDateTime modified;  ///< invalid when the archive does not say
    int modified_ticks = 0;  ///< 100 ns steps below the millisecond
};

struct ManifestSlot {
    bool present = false;
    std::optional<QByteArray> bytes;  ///< empty when too large or unreadable
};

class ArchiveReader {
public:
    explicit ArchiveReader(const QByteArray& blob) : zip_(&buffer_) {
        buffer_.setData(blob);
        zip_.setUtf8Enabled(true);
        if (!zip_.open(QuaZip::mdUnzip))
            fail_damaged(QStringLiteral("not a readable archive"), zip_.getZipError());
    }

    int declared_entry_count() const { return zip_.getEntriesCount(); }

    // Reads every entry header, and the manifests as they pass, without writing anything.
    void scan(int max_entries) {
        for (bool more = zip_.goToFirstFile(); more; more = zip_.goToNextFile()) {
            QuaZipFileInfo64 info;
            if (!zip_.getCurrentFileInfo(&info))
                fail_damaged(QStringLiteral("unreadable entry header"), zip_.getZipError());
            if (entries_.size() >= std::size_t(max_entries))
                throw_snapshot_error(QStringLiteral("File snapshot contains too many entries."));
            int ticks = 0;
            QDateTime modified = info.getNTFSmTime(&ticks);
            // Archives of earlier versions hold only the two-second time of the zip format.
            if (!modified.isValid()) {
                modified = info.dateTime;
                ticks = 0;
            }
            entries_.push_back({info.name, info.uncompressedSize, info.externalAttr, modified, ticks});
            if (info.name == QLatin1String(SNAPSHOT_MANIFEST))
                read_manifest(current_, info.uncompressedSize);
            else if (info.name == QLatin1String(LEGACY_SNAPSHOT_MANIFEST))
                read_manifest(legacy_, info.uncompressedSize);
        }
        if (zip_.getZipError() != UNZ_OK)
            fail_damaged(QStringLiteral("unreadable entry list"), zip_.getZipError());
    }

    const std::vector<ArchiveEntry>& entries() const { return entries_; }

    /// The current manifest when present, else the legacy one; empty when neither is usable.
    std::optional<QByteArray> manifest() const {
        return current_.present ? current_.bytes : legacy_.bytes;
    }

    /// Calls `visit(index)` with the archive positioned on each entry in turn.
    void for_each_entry(const std::function<void(std::size_t)>& visit) {
        std::size_t index = 0;
        for (bool more = zip_.goToFirstFile(); more && index < entries_.size();
             more = zip_.goToNextFile())
            visit(index++);
        if (zip_.getZipError() != UNZ_OK)
            fail_damaged(QStringLiteral("unreadable entry list"), zip_.getZipError());
    }

    /// Streams the current entry into `out`; `written` counts over the whole extraction.
    void copy_current(QFile& out, const QString& name, qint64& written, qint64 max_bytes) {
        QuaZipFile entry(&zip_);
        if (!entry.open(QIODevice::ReadOnly))
            fail_damaged(QStringLiteral("cannot open %1").arg(name), entry.getZipError());
        chunk_.resize(COPY_CHUNK);
        for (;;) {
            const qint64 n = entry.read(chunk_.data(), COPY_CHUNK);
            if (n < 0)
                fail_damaged(QStringLiteral("cannot read %1").arg(name), entry.getZipError());
            if (n == 0)
                break;
            if (n > max_bytes - written)
                throw_snapshot_error(QStringLiteral("File snapshot expands beyond the safe extraction limit."));
            written += n;
            if (out.write(chunk_.constData(), n) != n)
                throw_snapshot_error(QStringLiteral("Cannot write %1: %2").arg(out.fileName(), out.errorString()));
        }
        entry.close();
        if (entry.getZipError() != UNZ_OK)
            fail_damaged(QStringLiteral("bad data in %1").arg(name), entry.getZipError());
    }

private:
    void read_manifest(ManifestSlot& slot, quint64 declared) {
        if (slot.present)
            return;
        slot.present = true;
        if (declared > quint64(MAX_SNAPSHOT_MANIFEST_BYTES))
            return;
        QuaZipFile entry(&zip_);
        if (!entry.open(QIODevice::ReadOnly))
            return;
        QByteArray data = entry.read(MAX_SNAPSHOT_MANIFEST_BYTES + 1);
        if (data.size() > MAX_SNAPSHOT_MANIFEST_BYTES)
            return;
        entry.close();
        if (entry.getZipError() == UNZ_OK)
            slot.bytes = std::move(data);
    }

    QBuffer buffer_;
    QuaZip zip_;
    std::vector<ArchiveEntry> entries_;
    ManifestSlot current_;
    ManifestSlot legacy_;
    QByteArray chunk_;
};

QStringList manifest_roots(const std::optional<QByteArray>& manifest) {
    if (!manifest)
        return {};
    QVariant parsed;
    try {
        parsed = json::parse(*manifest);
    } catch (const JsonError&) {
        return {};
    }
    QStringList roots;
    for (const QVariant& value : parsed.toMap().value(QStringLiteral("roots")).toList()) {
        switch (value.typeId()) {
        case QMetaType::QString:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            if (const QString root = value.toString(); !root.isEmpty())
                roots.append(root);
            break;
        default:
            break;
        }
    }
    return roots;
}

// The name would leave the target: absolute, or a ".." step. Backslashes and colons are
// ordinary characters of Linux names and lead nowhere.
bool escapes_by_name(const QString& name) {
    if (name.startsWith(QLatin1Char('/')))
        return true;
    return name.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

// Links, devices, FIFOs and sockets are never restored, whatever the archive claims.
bool is_special_entry(const ArchiveEntry& entry) {
    const quint32 type = (entry.external_attr >> 16) & UNIX_TYPE_MASK;
    if (type != 0 && type != UNIX_REGULAR && type != UNIX_DIRECTORY)
        return true;
    return (entry.external_attr & DOS_REPARSE_POINT) != 0;
}

// Where writing `name` below `target` would land, following the links already on disk and
// taking missing components as written. Empty when a link in the way cannot be resolved.
std::optional<QString> resolve_destination(const QString& target, const QString& name) {
    QString current = target;
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        if (part == QLatin1String("."))
            continue;
        const QString next = join_path(current, part);
        const QFileInfo info(next);
        if (info.isSymbolicLink() || info.isJunction()) {
            const QString resolved = resolved_path(next);
            if (resolved.isEmpty())
                return std::nullopt;
            current = resolved;
        } else if (info.exists()) {
            current = next;
        } else {
            current = next;
            for (qsizetype j = i + 1; j < parts.size(); ++j) {
                if (parts.at(j) != QLatin1String("."))
                    current = join_path(current, parts.at(j));
            }
            return current;
        }
    }
    return current;
}

// The entry's own read, write and execute bits under the session's umask, never setuid,
// setgid or sticky; an archive without modes gives 0644 files and 0755 folders. The user can always
// read a file (it was read to be snapshotted) and enter, fill and empty a folder.
mode_t restored_mode(const ArchiveEntry& entry, bool directory, mode_t umask) {
    const quint32 unix_mode = entry.external_attr >> 16;
    mode_t mode = unix_mode != 0 ? mode_t(unix_mode & 0777) : (directory ? 0755 : 0644);
    mode &= ~umask;
    return mode | (directory ? S_IRWXU : S_IRUSR);
}

// The file's mode and its modification time; an entry without a time takes the time of its
// writing.
void give_file_its_attributes(QFile& out, const ArchiveEntry& entry, mode_t umask) {
    if (!out.flush())
        throw_snapshot_error(QStringLiteral("Cannot write %1: %2").arg(out.fileName(), out.errorString()));
    ::fchmod(out.handle(), restored_mode(entry, false, umask));
    if (entry.modified.isValid()) {
        const qint64 ms = entry.modified.toMSecsSinceEpoch();
        const qint64 seconds = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
        const long nanoseconds = long((ms - seconds * 1000) * 1000000 + std::clamp(entry.modified_ticks, 0, 9999) * 100);
        const timespec times[2] = {{0, UTIME_OMIT}, {time_t(seconds), nanoseconds}};
        ::futimens(out.handle(), times);
    }
}

struct PlannedEntry {
    bool skip = false;
    bool directory = false;
    QString destination;
};

std::vector<PlannedEntry> plan_entries(const std::vector<ArchiveEntry>& entries,
                                       const QString& target) {
    std::vector<PlannedEntry> plan;
    plan.reserve(entries.size());
    for (const ArchiveEntry& entry : entries) {
        if (is_manifest_name(entry.name)) {
            plan.push_back({true, false, {}});
            continue;
        }
        if (is_special_entry(entry))
            throw_snapshot_error(QStringLiteral("Unsafe snapshot entry: %1").arg(entry.name));
        if (escapes_by_name(entry.name))
            throw_snapshot_error(QStringLiteral("Unsafe snapshot path: %1").arg(entry.name));
        const std::optional<QString> destination = resolve_destination(target, entry.name);
        if (!destination)
            throw_snapshot_error(QStringLiteral("Invalid snapshot path: %1").arg(entry.name));
        if (!is_inside(*destination, target, true))
            throw_snapshot_error(QStringLiteral("Unsafe snapshot path: %1").arg(entry.name));
        plan.push_back({false, is_directory_name(entry.name), *destination});
    }
    return plan;
}

void check_declared_size(const std::vector<ArchiveEntry>& entries, qint64 max_bytes) {
    quint64 declared = 0;
    for (const ArchiveEntry& entry : entries) {
        if (is_directory_name(entry.name) || is_manifest_name(entry.name))
            continue;
        if (entry.size > quint64(max_bytes) - declared)
            throw_snapshot_error(QStringLiteral("File snapshot expands beyond the safe extraction limit."));
        declared += entry.size;
    }
}

QStringList restored_roots(const QStringList& roots, const QString& target, int max_roots) {
    QStringList restored;
    for (qsizetype i = 0; i < roots.size() && i < max_roots; ++i) {
        const QString joined = QDir::cleanPath(join_path(target, roots.at(i)));
        const QString resolved = resolved_path(joined);
        if (!resolved.isEmpty() && is_inside(resolved, target, false))
            restored.append(joined);
    }
    if (!restored.isEmpty())
        return restored;
    const QFileInfoList listed = QDir(target).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& info : listed) {
        if (!info.isDir() && is_manifest_name(info.fileName()))
            continue;
        restored.append(info.absoluteFilePath());
    }
    return restored;
}

// measure_paths(), asking `cancelled` at every file and folder.
PathMeasure measure_selection(const QStringList& paths, qint64 limit, int max_entries,
                              const SnapshotCancel& cancelled) {
    if (limit <= 0)
        return {};
    PathMeasure measured;
    // The archive holds an entry per file and folder, and the manifest.
    const qint64 max_content_entries = qint64(max_entries) - 1;
    const auto counted = [&] {
        check_cancel(cancelled);
        return ++measured.entries <= max_content_entries;
    };
    for (const QString& raw : paths) {
        const QString path = without_trailing_separators(raw);
        const QFileInfo info(path);
        if (is_link_or_reparse(info) || !counted())
            return measured;
        if (info.isFile()) {
            measured.total += info.size();
        } else if (info.isDir()) {
            const WalkResult walked = walk_folder(
                path, [&](const QString&, const QFileInfo&) { return counted(); },
                [&](const QString&, const QFileInfo& f) {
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

QStringList paths_from_text(const QString& text) {
    static const QRegularExpression line_breaks(
        QStringLiteral("\r\n|[\n\r\v\f\x1c\x1d\x1e\u0085\u2028\u2029]"));
    QStringList out;
    if (text.isNull())
        return out;
    for (QString line : text.split(line_breaks)) {
        // No path holds a NUL; lists of earlier versions kept the one libfm ends them with.
        const QString trimmed = line.remove(QChar(0)).trimmed();
        if (!trimmed.isEmpty())
            out.append(trimmed);
    }
    return out;
}

QStringList existing_paths_from_text(const QString& text) {
    const QStringList paths = paths_from_text(text);
    for (const QString& path : paths) {
        if (!QFileInfo::exists(path))
            return {};
    }
    return paths;
}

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
        if (std::isfinite(value))
            mb = qint64(std::clamp(std::trunc(value), -1.0, double(MAX_LIMIT_MB)));
        break;
    }
    case QMetaType::QString: {
        const QString value = megabytes.toString().trimmed();
        bool ok = false;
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
        if (!path.trimmed().isEmpty())
            selected.append(without_trailing_separators(path));
    }
    if (selected.isEmpty())
        return {};
    for (const QString& path : selected) {
        if (is_link_or_reparse(QFileInfo(path)))
            return {};
    }
    PathMeasure measured;
    try {
        if (limit <= 0) {
            measured = measure_selection(selected, MAX_FILE_SNAPSHOT_SIZE, max_entries, cancelled);
            return {QByteArray(), measured.total, false};
        }
        measured = measure_selection(selected, limit, max_entries, cancelled);
        if (!measured.fits)
            return {QByteArray(), measured.total, false};
        return {build_archive(selected, limit, cancelled), measured.total, true};
    } catch (const SnapshotCancelled&) {
        return {QByteArray(), measured.total, false, true};
    } catch (const std::exception& e) {
        qCDebug(lcSnapshot, "File snapshot failed: %s", e.what());
        return {QByteArray(), measured.total, false};
    }
}

bool snapshot_has_single_file_root(const QByteArray& blob) {
    if (blob.isEmpty())
        return false;
    try {
        ArchiveReader archive(blob);
        archive.scan(MAX_SNAPSHOT_ENTRIES);
        // Each root as written, and with the separators of other systems made "/" and
        // trimmed, as manifests of other writers may give it.
        std::vector<std::pair<QString, QString>> roots;
        for (const QString& root : manifest_roots(archive.manifest())) {
            QString normalized = root;
            normalized.replace(QLatin1Char('\\'), QLatin1Char('/'));
            qsizetype start = 0;
            qsizetype end = normalized.size();
            while (start < end && normalized.at(start) == QLatin1Char('/'))
                ++start;
            while (end > start && normalized.at(end - 1) == QLatin1Char('/'))
                --end;
            if (end > start)
                roots.emplace_back(root, normalized.mid(start, end - start));
        }
        if (roots.size() != 1)
            return false;
        // Named, not bound: clang 14 cannot capture structured bindings in a lambda.
        const QString& literal = roots.front().first;
        const QString& normalized = roots.front().second;
        const auto& entries = archive.entries();
        return std::any_of(entries.begin(), entries.end(), [&](const ArchiveEntry& e) {
            return e.name == literal || e.name == normalized;
        });
    } catch (const std::exception&) {
        return false;
    }
}

QStringList snapshot_entry_names(const QByteArray& blob) {
    ArchiveReader archive(blob);
    archive.scan(MAX_SNAPSHOT_ENTRIES);
    QStringList names;
    for (const ArchiveEntry& entry : archive.entries())
        names.append(entry.name);
    return names;
}

QStringList extract_file_snapshot(const QByteArray& blob, const QString& target_dir,
                                  const SnapshotExtractLimits& limits) {
    make_private_path(target_dir);
    const QString target = resolved_path(target_dir);
    if (target.isEmpty())
        throw_snapshot_error(QStringLiteral("Cannot resolve folder: %1").arg(target_dir));

    ArchiveReader archive(blob);
    if (archive.declared_entry_count() > limits.max_entries)
        throw_snapshot_error(QStringLiteral("File snapshot contains too many entries."));
    archive.scan(limits.max_entries);
    check_declared_size(archive.entries(), limits.max_bytes);
    const std::vector<PlannedEntry> plan = plan_entries(archive.entries(), target);
    const QStringList roots = manifest_roots(archive.manifest());

    // The target stays private to the user: nothing restored opens to others before the
    // user pastes it somewhere. What is inside keeps its own modes.
    const mode_t umask = session_umask();
    const mode_t folder_mode = restored_mode({}, true, umask);
    qint64 written = 0;
    archive.for_each_entry([&](std::size_t index) {
        const PlannedEntry& entry = plan.at(index);
        if (entry.skip)
            return;
        const ArchiveEntry& source = archive.entries().at(index);
        if (entry.directory) {
            make_folders(entry.destination, folder_mode);
            if (entry.destination != target)
                ::chmod(QFile::encodeName(entry.destination).constData(), restored_mode(source, true, umask));
            return;
        }
        make_folders(QFileInfo(entry.destination).absolutePath(), folder_mode);
        // A file restored earlier may be read-only: it is replaced, not written into.
        if (QFileInfo(entry.destination).isFile())
            QFile::remove(entry.destination);
        QFile out(entry.destination);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate, PRIVATE_FILE))
            throw_snapshot_error(QStringLiteral("Cannot write %1: %2").arg(entry.destination, out.errorString()));
        archive.copy_current(out, source.name, written, limits.max_bytes);
        give_file_its_attributes(out, source, umask);
    });
    return restored_roots(roots, target, limits.max_entries);
}

}  // namespace quarlo
