/*
 * Unpacks a snapshot archive below a target folder and answers questions about its content without
 * unpacking. Extraction first scans all entry headers, then checks the declared sizes and plans a
 * destination for each entry; only when the whole plan holds are entries written. The scan's list,
 * the plan and the second pass over the archive share one index, so their order must stay the
 * same. Sizes in headers are mere claims, so the bytes really unpacked are counted again. Broken
 * archives raise an exception, except in snapshot_has_single_file_root, which answers false.
 */
#include "core/capture/file_snapshot_extract.h"

#include "core/capture/file_snapshot_support.h"
#include "utils/json_bridge.h"
#include "utils/session_umask.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include <sys/stat.h>

namespace quarlo {
namespace {

using snapshot_support::COPY_CHUNK;
using snapshot_support::is_inside;
using snapshot_support::join_path;
using snapshot_support::PRIVATE_FILE;
using snapshot_support::resolved_path;
using snapshot_support::throw_snapshot_error;

// The file type bits of a Unix mode, which ZIP archives carry in the upper 16 bits of the external
// attributes.
constexpr quint32 UNIX_TYPE_MASK = 0170000;
constexpr quint32 UNIX_REGULAR = 0100000;
constexpr quint32 UNIX_DIRECTORY = 0040000;
constexpr quint32 DOS_REPARSE_POINT = 0x400;

bool is_manifest_name(const QString& name) {
    return name == QLatin1String(SNAPSHOT_MANIFEST) ||
           name == QLatin1String(LEGACY_SNAPSHOT_MANIFEST);
}

// ZIP has no other mark for a folder than the trailing "/" in its name.
bool is_directory_name(const QString& name) {
    return name.endsWith(QLatin1Char('/'));
}

// Creates the missing folders of `path`, each with `mode` as it stands.
void make_folders(const QString& path, mode_t mode) {
    QStringList missing;
    QString current = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Climbs to the nearest existing folder. If only /a exists, /a/b/c gives the list /a/b,
    // /a/b/c, so parents are created before their children.
    while (!QFileInfo(current).exists()) {
        missing.prepend(current);
        const QString parent = QFileInfo(current).absolutePath();
        // The root is its own parent; without this test the loop would not end there.
        if (parent == current)
            break;
        current = parent;
    }
    for (const QString& dir : missing) {
        const QByteArray native = QFile::encodeName(dir);
        // The umask cuts the mode given to mkdir but not the one given to chmod, so the exact mode
        // is set in a second step. A failed mkdir is accepted when the folder has come into being
        // meanwhile.
        if (::mkdir(native.constData(), S_IRWXU) == 0)
            ::chmod(native.constData(), mode);
        else if (!QFileInfo(dir).isDir())
            throw_snapshot_error(QStringLiteral("Cannot create folder: %1").arg(dir));
    }
    // Also catches a path that exists as a plain file, for which the list of missing folders is
    // empty.
    if (!QFileInfo(path).isDir())
        throw_snapshot_error(QStringLiteral("Cannot create folder: %1").arg(path));
}

void make_private_path(const QString& path) {
    make_folders(path, S_IRWXU);
}

// ---- archive reading ------------------------------------------------------------------

[[noreturn]] void fail_damaged(const QString& what, int zip_error) {
    throw_snapshot_error(QStringLiteral("File snapshot is damaged: %1 (zip error %2)").arg(what).arg(zip_error));
}

// Header data of one entry, as the archive claims it; the size in particular need not match the
// content.
struct ArchiveEntry {
    QString name;
    quint64 size = 0;
    quint32 external_attr = 0;
    QDateTime modified;  ///< invalid when the archive does not say
    int modified_ticks = 0;  ///< 100 ns steps below the millisecond
};

// Tells a manifest that is absent from one that is there but unusable, a difference manifest()
// depends on.
struct ManifestSlot {
    bool present = false;
    std::optional<QByteArray> bytes;  ///< empty when too large or unreadable
};

// Reads an archive held in memory. scan() must run once, before entries(), manifest() and
// for_each_entry() are used, and copy_current() works on whichever entry the archive is positioned
// on.
class ArchiveReader {
public:
    explicit ArchiveReader(const QByteArray& blob) : zip_(&buffer_) {
        buffer_.setData(blob);
        zip_.setUtf8Enabled(true);
        if (!zip_.open(QuaZip::mdUnzip))
            fail_damaged(QStringLiteral("not a readable archive"), zip_.getZipError());
    }

    // The number in the archive's directory, known without reading any entry; scan() counts for
    // itself.
    int declared_entry_count() const { return zip_.getEntriesCount(); }

    // Reads every entry header, and the manifests as they pass, without writing anything.
    void scan(int max_entries) {
        for (bool more = zip_.goToFirstFile(); more; more = zip_.goToNextFile()) {
            QuaZipFileInfo64 info;
            if (!zip_.getCurrentFileInfo(&info))
                fail_damaged(QStringLiteral("unreadable entry header"), zip_.getZipError());
            // Tested before the entry is stored, so the list never outgrows the bound.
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
            // The manifest is read while the archive stands on it, which saves a second search. It
            // still gets its place in `entries_`, keeping the indexes aligned.
            if (info.name == QLatin1String(SNAPSHOT_MANIFEST))
                read_manifest(current_, info.uncompressedSize);
            else if (info.name == QLatin1String(LEGACY_SNAPSHOT_MANIFEST))
                read_manifest(legacy_, info.uncompressedSize);
        }
        // goToNextFile() returns false both at the end and on an error; the error code tells them
        // apart.
        if (zip_.getZipError() != UNZ_OK)
            fail_damaged(QStringLiteral("unreadable entry list"), zip_.getZipError());
    }

    const std::vector<ArchiveEntry>& entries() const { return entries_; }

    /// The current manifest when present, else the legacy one; empty when neither is usable.
    std::optional<QByteArray> manifest() const {
        // A damaged current manifest gives an empty result instead of falling back to the legacy
        // one.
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
            // Written as a subtraction so that it cannot overflow: `written` never exceeds
            // `max_bytes`. The test precedes the write, so no byte beyond the bound reaches the
            // disk.
            if (n > max_bytes - written)
                throw_snapshot_error(QStringLiteral("File snapshot expands beyond the safe extraction limit."));
            written += n;
            if (out.write(chunk_.constData(), n) != n)
                throw_snapshot_error(QStringLiteral("Cannot write %1: %2").arg(out.fileName(), out.errorString()));
        }
        // The checksum of the content is compared on closing, after all of it was read, so damaged
        // data is noticed here.
        entry.close();
        if (entry.getZipError() != UNZ_OK)
            fail_damaged(QStringLiteral("bad data in %1").arg(name), entry.getZipError());
    }

private:
    void read_manifest(ManifestSlot& slot, quint64 declared) {
        if (slot.present)
            return;
        // Set before anything can fail: the first entry with this name counts, and a later
        // duplicate cannot replace it.
        slot.present = true;
        if (declared > quint64(MAX_SNAPSHOT_MANIFEST_BYTES))
            return;
        QuaZipFile entry(&zip_);
        if (!entry.open(QIODevice::ReadOnly))
            return;
        // One byte more than allowed is requested, which exposes content longer than its header
        // declared.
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

// Root names from the manifest, or an empty list when it is missing, is not JSON or has another
// shape. Callers must cope with an empty list.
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
    // toMap() and toList() give empty containers for other types, so a manifest that is no object
    // simply yields no roots.
    for (const QVariant& value : parsed.toMap().value(QStringLiteral("roots")).toList()) {
        switch (value.typeId()) {
        // Numbers are taken as names through their text, 7 becoming "7"; null, booleans and nested
        // values are dropped.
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
    // Compares whole steps: "a..b" passes, while "a/../b" is refused although it would stay
    // inside.
    return name.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}

// Links, devices, FIFOs and sockets are never restored, whatever the archive claims.
bool is_special_entry(const ArchiveEntry& entry) {
    // A symbolic link with mode 0120777 has type 0120000 and is refused. Type 0 means the archive
    // carries no Unix mode, so it passes as an ordinary entry.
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
        // Each step is looked up on disk from where the previous one really led, so a link in the
        // middle of the path moves the rest of it too.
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
            // Below a missing component nothing exists that could be a link, so the rest is
            // appended without looking at the disk.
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
    // With umask 022, a file of mode 04755 comes back as 0755 and a folder of mode 0444 as 0744,
    // the owner's bits being added last.
    const quint32 unix_mode = entry.external_attr >> 16;
    mode_t mode = unix_mode != 0 ? mode_t(unix_mode & 0777) : (directory ? 0755 : 0644);
    mode &= ~umask;
    return mode | (directory ? S_IRWXU : S_IRUSR);
}

// The file's mode and its modification time; an entry without a time takes the time of its
// writing.
void give_file_its_attributes(QFile& out, const ArchiveEntry& entry, mode_t umask) {
    // Buffered data must reach the file first, since a later write would set the modification time
    // to now.
    if (!out.flush())
        throw_snapshot_error(QStringLiteral("Cannot write %1: %2").arg(out.fileName(), out.errorString()));
    ::fchmod(out.handle(), restored_mode(entry, false, umask));
    if (entry.modified.isValid()) {
        const qint64 ms = entry.modified.toMSecsSinceEpoch();
        // Rounds down for times before 1970, because the nanoseconds may not be negative: -500 ms
        // becomes second -1 plus 500000000 ns.
        const qint64 seconds = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
        // The ticks come from the archive and are clamped to one millisecond's worth, which keeps
        // the sum below a full second.
        const long nanoseconds = long((ms - seconds * 1000) * 1000000 + std::clamp(entry.modified_ticks, 0, 9999) * 100);
        // The first element is the access time, which is left as it is.
        const timespec times[2] = {{0, UTIME_OMIT}, {time_t(seconds), nanoseconds}};
        ::futimens(out.handle(), times);
    }
}

// What to do with the archive entry at the same index. Manifests get a placeholder with `skip`
// set, so the positions still match.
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
        // Resolved against the disk as it is before extraction. As link entries are refused above,
        // the extraction itself creates no link that could redirect a planned path.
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
        // `declared` never exceeds the limit, so the subtraction cannot wrap, while adding first
        // could. With a limit of 100 and sizes 60 and 50, the second fails because 50 is more than
        // the 40 left.
        if (entry.size > quint64(max_bytes) - declared)
            throw_snapshot_error(QStringLiteral("File snapshot expands beyond the safe extraction limit."));
        declared += entry.size;
    }
}

// Paths of the restored top-level items, for the caller to use. Without a usable manifest root it
// lists what lies directly in the target instead.
QStringList restored_roots(const QStringList& roots, const QString& target, int max_roots) {
    QStringList restored;
    for (qsizetype i = 0; i < roots.size() && i < max_roots; ++i) {
        const QString joined = QDir::cleanPath(join_path(target, roots.at(i)));
        const QString resolved = resolved_path(joined);
        // Roots that were not restored or that lead out of the target, such as "..", are dropped.
        // The path is returned as joined, not as resolved.
        if (!resolved.isEmpty() && is_inside(resolved, target, false))
            restored.append(joined);
    }
    if (!restored.isEmpty())
        return restored;
    const QFileInfoList listed = QDir(target).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& info : listed) {
        // Extraction skips manifest entries; a file of that name in the target is not a restored
        // item either.
        if (!info.isDir() && is_manifest_name(info.fileName()))
            continue;
        restored.append(info.absoluteFilePath());
    }
    return restored;
}

}  // namespace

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
            // A root made of separators alone names nothing and does not count towards the single
            // root.
            if (end > start)
                roots.emplace_back(root, normalized.mid(start, end - start));
        }
        if (roots.size() != 1)
            return false;
        // Named, not bound: clang 14 cannot capture structured bindings in a lambda.
        const QString& literal = roots.front().first;
        const QString& normalized = roots.front().second;
        const auto& entries = archive.entries();
        // A folder root "photos" is stored as "photos/" and does not match, so only an entry with
        // exactly the root's name says that the root is a file.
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
    // Resolving needs an existing folder, so this follows the creation. Destinations contain
    // resolved links and can be compared only with a resolved target.
    const QString target = resolved_path(target_dir);
    if (target.isEmpty())
        throw_snapshot_error(QStringLiteral("Cannot resolve folder: %1").arg(target_dir));

    ArchiveReader archive(blob);
    // Turns away an oversized archive before its headers are read one by one; scan() applies the
    // same bound to the entries it meets.
    if (archive.declared_entry_count() > limits.max_entries)
        throw_snapshot_error(QStringLiteral("File snapshot contains too many entries."));
    archive.scan(limits.max_entries);
    check_declared_size(archive.entries(), limits.max_bytes);
    const std::vector<PlannedEntry> plan = plan_entries(archive.entries(), target);
    const QStringList roots = manifest_roots(archive.manifest());

    // The target stays private to the user: nothing restored opens to others before the
    // user pastes it somewhere. What is inside keeps its own modes.
    const mode_t umask = session_umask();
    // An empty entry has no mode and so yields the default for folders: 0755 under the umask, for
    // example 0750 with 027.
    const mode_t folder_mode = restored_mode({}, true, umask);
    qint64 written = 0;
    archive.for_each_entry([&](std::size_t index) {
        const PlannedEntry& entry = plan.at(index);
        if (entry.skip)
            return;
        const ArchiveEntry& source = archive.entries().at(index);
        if (entry.directory) {
            // The folder may already exist as the parent of an earlier entry, and then
            // make_folders leaves its mode alone; the chmod below gives it the mode of its own
            // entry.
            make_folders(entry.destination, folder_mode);
            // A name such as "./" leads to the target itself, whose mode an archive must not
            // change.
            if (entry.destination != target)
                ::chmod(QFile::encodeName(entry.destination).constData(), restored_mode(source, true, umask));
            return;
        }
        // Archives need not list a folder before its files, or at all, so parents are created on
        // demand.
        make_folders(QFileInfo(entry.destination).absolutePath(), folder_mode);
        // A file restored earlier may be read-only: it is replaced, not written into.
        if (QFileInfo(entry.destination).isFile())
            QFile::remove(entry.destination);
        QFile out(entry.destination);
        // The file starts with PRIVATE_FILE and gets its own mode only once its content is
        // complete.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate, PRIVATE_FILE))
            throw_snapshot_error(QStringLiteral("Cannot write %1: %2").arg(entry.destination, out.errorString()));
        // `written` lives outside the visitor because the limit covers all files together.
        archive.copy_current(out, source.name, written, limits.max_bytes);
        give_file_its_attributes(out, source, umask);
    });
    return restored_roots(roots, target, limits.max_entries);
}

}  // namespace quarlo
