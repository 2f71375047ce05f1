// A file snapshot from a stored item or an imported profile, restored into a folder: every
// refusal is a FileSnapshotError, and nothing is written outside the folder.
//
// The first byte picks the form of the rest: even, the archive's bytes as they are; odd,
// entries the target packs into a well-formed archive itself, so that names, kinds and the
// manifest are tried beyond what a damaged central directory reaches. Such entries are
// NUL-separated fields, a name then its content; the name's first byte picks the kind the
// entry claims (file, folder, link, FIFO, reparse point, set-user-ID file open to all).

#include "core/capture/file_snapshot_extract.h"
#include "support/fuzz_world.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <sys/stat.h>

namespace {

using namespace quarlo;

constexpr quint32 CLAIMED_KINDS[] = {0,
                                     0100644u << 16,
                                     040755u << 16,
                                     0120777u << 16,
                                     010644u << 16,
                                     (0100644u << 16) | 0x400u,
                                     0106777u << 16};

QByteArray packed_archive(const QByteArray& spec) {
    QBuffer buffer;
    QuaZip zip(&buffer);
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    const QList<QByteArray> fields = spec.split('\0');
    for (qsizetype i = 0; i + 1 < fields.size(); i += 2) {
        const QByteArray& field = fields.at(i);
        if (field.isEmpty())
            continue;
        QuaZipNewInfo info(QString::fromUtf8(field.mid(1)));
        info.externalAttr = CLAIMED_KINDS[quint8(field.at(0)) % std::size(CLAIMED_KINDS)];
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, 1))
            return {};
        entry.write(fields.at(i + 1));
        entry.close();
    }
    zip.close();
    return buffer.data();
}

// The folders from the private folder down to the target, each holding only the next.
const QString OUTER = QStringLiteral("snapshot");
const QString TARGET = QStringLiteral("snapshot/a/b/target");

// The umask the target runs under: restored entries may have no bit it takes away.
constexpr mode_t UMASK = 027;

// Whatever modes the archive claims, what it restores is a plain file or folder that never
// runs as its owner and is open to nobody the umask keeps out.
void check_mode(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return;
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        fuzz::fail("a restored entry is neither a file nor a folder");
    if (st.st_mode & (S_ISUID | S_ISGID | S_ISVTX | UMASK))
        fuzz::fail("a restored entry is open beyond the umask or runs as its owner");
}

// The folder restored into, and those made on the way to it, are the owner's alone.
void check_private(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return;
    if (!S_ISDIR(st.st_mode) || (st.st_mode & 07777) != S_IRWXU)
        fuzz::fail("the folder restored into is not private");
}

void check_restored() {
    const QString outer = fuzz::private_path(OUTER);
    const QString target = fuzz::private_path(TARGET);
    QDirIterator it(outer, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path != target && !path.startsWith(target + QLatin1Char('/')) &&
            !target.startsWith(path + QLatin1Char('/')))
            fuzz::fail("a restored entry landed outside the target folder");
        if (path.startsWith(target + QLatin1Char('/')))
            check_mode(path);
        else
            check_private(path);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::prepare();
    ::umask(UMASK);
    if (size == 0)
        return 0;
    const QByteArray rest = fuzz::input_bytes(data + 1, size - 1);
    const QByteArray blob = (data[0] & 1) ? packed_archive(rest) : rest;

    snapshot_has_single_file_root(blob);
    try {
        snapshot_entry_names(blob);
    } catch (const FileSnapshotError&) {
    }
    const QString target = fuzz::private_path(TARGET);
    QStringList roots;
    try {
        roots = extract_file_snapshot(blob, target, {1000, 4 * 1048576});
    } catch (const FileSnapshotError&) {
    }
    check_restored();
    // The roots name the folder as given or as resolved.
    const QString resolved = QFileInfo(target).canonicalFilePath();
    for (const QString& root : roots) {
        const QString clean = QDir::cleanPath(root);
        if (!clean.startsWith(target + QLatin1Char('/')) &&
            !clean.startsWith(resolved + QLatin1Char('/')))
            fuzz::fail("a restored root is outside the target folder");
    }
    fuzz::remove_private_path(OUTER);
    return 0;
}
