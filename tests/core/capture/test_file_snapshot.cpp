/*
 * Checks the path from copied text to paths, from paths to a zip archive held in memory, and from
 * that archive back to files on disk. Tests of the writing side build trees under src_, call
 * create_file_snapshot and inspect the bytes with a separate zip reader, so a mistake shared by
 * writer and extractor doesn't cancel out. Tests of the reading side feed archives built by hand,
 * with false sizes, odd names or broken bytes, to extract_file_snapshot and look at what reached
 * out_. Each test row gets a new environment from init(), and tests that change the process umask
 * put it back through a scope guard.
 */
#include "core/capture/file_snapshot.h"
#include "core/capture/file_snapshot_extract.h"
#include "core/capture/paths_from_text.h"
#include "support/test_environment.h"
#include "utils/config_manager.h"
#include "utils/constants.h"
#include "utils/session_umask.h"
#include "utils/settings_keys.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QtTest/QtTest>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/quazipnewinfo.h>
#include <zlib.h>

#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include "support/test_suite.h"

namespace test_file_snapshot {

using namespace quarlo;
using namespace Qt::StringLiterals;

namespace {

constexpr qint64 MIB = 1048576;
// File type bits for a regular file plus mode 0644. make_zip moves this value into the upper half
// of the entry's attributes.
constexpr quint32 REGULAR = 0100644;

const QString MANIFEST = QString::fromLatin1(SNAPSHOT_MANIFEST);
const QString LEGACY_MANIFEST = QString::fromLatin1(LEGACY_SNAPSHOT_MANIFEST);

// One entry of an archive built by hand; `declared` lies about the uncompressed size.
struct RawEntry {
    QString name;
    QByteArray data;
    // Type and permission bits together. Zero stands for an entry that carries no Unix mode at
    // all, which extraction has to fill in with defaults.
    quint32 unix_mode = REGULAR;
    std::optional<quint64> declared = std::nullopt;
    QDateTime time = {};  ///< the zip format's own two-second time; now when not given
};

// Compresses the data in one go, without the header and checksum that zlib normally wraps around
// it. A zip entry written raw must hold just this bare stream.
QByteArray raw_deflate(const QByteArray& data) {
    z_stream stream{};
    // The negative window size is what selects the bare stream; with a positive one the entry
    // would begin with a zlib header and unzip would fail.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    // deflateBound gives an upper limit for the compressed size, so the single deflate call below
    // with Z_FINISH has room to finish and needs no loop.
    QByteArray out(qsizetype(deflateBound(&stream, uLong(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    // Cuts off the unused part of the buffer. total_out has to be read before deflateEnd releases
    // the stream.
    out.resize(qsizetype(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// Writes the entries in list order, so the order given by a test is the order extraction meets
// them. An archive that can't be opened gives an empty array.
QByteArray make_zip(const QList<RawEntry>& entries) {
    QBuffer buffer;
    QuaZip zip(&buffer);
    zip.setUtf8Enabled(true);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    for (const RawEntry& entry : entries) {
        QuaZipNewInfo info(entry.name);
        // The zip format keeps the Unix mode in the upper 16 bits of the external attributes:
        // 0100644 is 0x81A4, so the field becomes 0x81A40000.
        info.externalAttr = entry.unix_mode << 16;
        if (entry.time.isValid())
            info.dateTime = entry.time;
        QuaZipFile file(&zip);
        if (entry.declared) {
            // The claimed size goes into the header as it stands, while the compressed data and
            // the checksum come from the real content. This is how a small archive can claim 400
            // MiB, or 8 MiB of zeros can claim 1000 bytes.
            info.uncompressedSize = ulong(*entry.declared);
            const auto crc =
                quint32(crc32(0, reinterpret_cast<const Bytef*>(entry.data.constData()),
                              uInt(entry.data.size())));
            // The final true opens the entry in raw mode: the library copies the bytes written and
            // can't work out the size and CRC itself, so both are passed in. In normal mode the
            // false size would not survive.
            file.open(QIODevice::WriteOnly, info, nullptr, crc, Z_DEFLATED, 9, true);
            file.write(raw_deflate(entry.data));
        } else {
            file.open(QIODevice::WriteOnly, info);
            file.write(entry.data);
        }
        // An archive has one open entry at a time, so this one must be finished before the next
        // iteration opens another.
        file.close();
    }
    // Closing writes the central directory and the end record into the buffer. Taking the bytes
    // before this would give an archive without an index.
    zip.close();
    return buffer.data();
}

// Appends the lowest bytes of the value, least significant first, as zip records store numbers.
// For example, 44 in 8 bytes becomes 2C followed by seven zero bytes.
void put_le(QByteArray& out, quint64 value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

// Nothing but the end records of a zip64 archive that claims `entries` entries.
QByteArray zip64_end_claiming(quint64 entries) {
    // The reader takes a zip64 record at offset 0 for a missing one: lead in with junk.
    QByteArray out(16, '\0');
    // The offset at which the zip64 end record starts, here 16, just after the lead-in. The
    // locator further down points back to it.
    const quint64 record = quint64(out.size());
    out += QByteArray("PK\x06\x06", 4);
    // The number of bytes that follow this field in the record: 2+2+4+4 for the small fields and
    // four times 8 for the large ones, 44 in all. Adding or removing a field below means changing
    // this number.
    put_le(out, 44, 8);
    put_le(out, 45, 2);
    put_le(out, 45, 2);
    put_le(out, 0, 4);
    put_le(out, 0, 4);
    // The count is stored twice, once for this disk and once for the whole archive. Both must
    // agree for the claim to be consistent.
    put_le(out, entries, 8);
    put_le(out, entries, 8);
    put_le(out, 0, 8);  // central directory size
    put_le(out, 0, 8);  // and offset
    // The locator, through which a reader finds the zip64 record by its offset.
    out += QByteArray("PK\x06\x07", 4);
    put_le(out, 0, 4);
    put_le(out, record, 8);
    put_le(out, 1, 4);
    // The classic end record comes last, because readers search for it from the end of the data.
    out += QByteArray("PK\x05\x06", 4);
    put_le(out, 0, 4);
    // Fields filled with ones mean that the real value is in the zip64 record. Without them the
    // reader would take the counts from here and the claimed number would not be seen.
    put_le(out, 0xFFFF, 2);
    put_le(out, 0xFFFF, 2);
    put_le(out, 0xFFFFFFFF, 4);
    put_le(out, 0xFFFFFFFF, 4);
    put_le(out, 0, 2);
    return out;
}

// Roots are placed between quotes without any escaping, so a caller must write them as JSON text.
// A root named back\slash.txt has to be passed with its backslash doubled, which takes four
// backslashes in a C++ literal.
QByteArray manifest_json(const QStringList& roots) {
    QByteArray out = "{\"version\": 1, \"roots\": [";
    for (qsizetype i = 0; i < roots.size(); ++i)
        out += (i ? ", \"" : "\"") + roots.at(i).toUtf8() + '"';
    return out + "]}";
}

// An entry as stored in the archive. The method and flags are kept so that a test can check how it
// was written as well as what it holds.
struct ReadEntry {
    QString name;
    QByteArray data;
    int method = 0;
    quint16 flags = 0;
};

// Reads a whole archive with the zip library alone, in the order of its directory and without the
// extraction code under test. Bytes that can't be opened as a zip give an empty list, so a
// comparison with expected names fails.
QList<ReadEntry> read_zip(const QByteArray& blob) {
    QList<ReadEntry> out;
    QBuffer buffer;
    buffer.setData(blob);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip))
        return out;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        zip.getCurrentFileInfo(&info);
        // Bound to the archive object, this reads whichever entry is current. It is closed before
        // goToNextFile moves on.
        QuaZipFile file(&zip);
        file.open(QIODevice::ReadOnly);
        out.append({info.name, file.readAll(), int(info.method), info.flags});
        file.close();
    }
    return out;
}

QStringList entry_names(const QByteArray& blob) {
    QStringList names;
    for (const ReadEntry& e : read_zip(blob))
        names.append(e.name);
    return names;
}

// Finds the manifest by its current name only; a legacy manifest isn't looked for. The result is
// empty when there is none.
QByteArray manifest_of(const QByteArray& blob) {
    for (const ReadEntry& e : read_zip(blob)) {
        if (e.name == MANIFEST)
            return e.data;
    }
    return {};
}

// The check macros return from the function they stand in, so helpers that use them must return
// void. A failure is recorded for the running test but leaves only this helper.
void make_dir(const QString& path) {
    QVERIFY2(QDir().mkpath(path), qPrintable(path));
}

void make_link(const QString& target, const QString& link) {
    QVERIFY2(QFile::link(target, link), qPrintable(link));
}

// Uses lstat, so a symbolic link is reported as a link and not as its target. The struct starts
// zeroed so that a failed call doesn't hand back random stack contents.
struct stat stat_of(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

void set_modification_time(const QString& path, qint64 seconds, long nanoseconds) {
    // UTIME_OMIT leaves the access time as it is and sets just the modification time, which is the
    // one the snapshot tests compare.
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(seconds), nanoseconds}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Sets the length without writing data, so a file of 40 MiB counts in full when measured but needs
// hardly any disk space or time where the file system supports holes.
void make_sparse(const QString& path, qint64 size) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(size));
}

// Relative path -> "<dir>" or the file's bytes, to compare whole trees.
QMap<QString, QByteArray> tree_of(const QString& root) {
    QMap<QString, QByteArray> tree;
    // Hidden brings in names that start with a dot, and System brings in things such as FIFOs and
    // dangling links. Without these flags a difference in such entries would go unnoticed.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are relative to the given root, so trees in different places compare equal when
        // their contents do. The map sorts them, which makes the order of the directory walk
        // irrelevant.
        tree.insert(base.relativeFilePath(path),
                    QFileInfo(path).isDir() ? QByteArray("<dir>") : test::readFile(path));
    }
    return tree;
}

// A folder that doesn't exist and one that is empty both give an empty list, so an empty result
// proves that nothing was written but not that the folder is there.
QStringList listing(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden |
                               QDir::System);
}

// Returns the message of a refused extraction, or an empty string when it succeeds. Only
// FileSnapshotError is caught: an exception of another type leaves this function and breaks the
// test, so these tests also pin the error type.
QString error_of(const QByteArray& blob, const QString& target,
                 const SnapshotExtractLimits& limits = {}) {
    try {
        extract_file_snapshot(blob, target, limits);
    } catch (const FileSnapshotError& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

}  // namespace

// Qt Test pairs each slot with the slot of the same name ending in _data and runs it once per row,
// calling init() before and cleanup() after each run.
class TestFileSnapshot : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void pathsFromText_data();
    void pathsFromText();
    void existingPathsAreAllOrNothing();
    void limitFromSetting_data();
    void limitFromSetting();
    void configuredLimitReadsTheStore();

    void rootNames_data();
    void rootNames();
    void archiveLayout();
    void linksAreNeverSnapshotted_data();
    void linksAreNeverSnapshotted();
    void specialFilesAreSkippedWithoutBlocking();
    void sizeLimit_data();
    void sizeLimit();
    void entriesBeyondTheRestoreBoundKeepOnlyThePaths_data();
    void entriesBeyondTheRestoreBoundKeepOnlyThePaths();
    void snapshotsOffStillMeasure();

    void singleFileRoot_data();
    void singleFileRoot();

    void roundTripKeepsTheTree();
    void restoredFilesKeepNameContentModeAndTime_data();
    void restoredFilesKeepNameContentModeAndTime();
    void archivesOfEarlierVersionsRestoreTheirNamesAndTimes();
    void theSessionsUmaskRulesNotTheProgramsOwn();
    void extractionOverwritesAndKeepsOthers();
    void hostileEntriesAreRefusedBeforeWriting_data();
    void hostileEntriesAreRefusedBeforeWriting();
    void namesOfOtherSystemsStayInside_data();
    void namesOfOtherSystemsStayInside();
    void linksInTheTargetAreNotFollowedOut();
    void zipBombsStopAtTheLimits();
    void damagedArchivesGiveAClearError_data();
    void damagedArchivesGiveAClearError();
    void restoredRoots_data();
    void restoredRoots();

private:
    std::unique_ptr<test::TestEnvironment> env_;
    QString src_;
    // Only a path after init(); the folder doesn't exist yet. Extraction therefore has to create
    // it, unless a test puts something there first.
    QString out_;
};

// Runs before each row, so files left by one row can't affect the next.
void TestFileSnapshot::init() {
    env_ = std::make_unique<test::TestEnvironment>();
    QVERIFY(env_->isValid());
    src_ = env_->path(u"src"_s);
    out_ = env_->path(u"out"_s);
    make_dir(src_);
}

void TestFileSnapshot::cleanup() {
    env_.reset();
}

void TestFileSnapshot::pathsFromText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("null") << QString() << QStringList();
    QTest::newRow("blank lines dropped") << u"\n  \n\t\n"_s << QStringList();
    // The pair \r\n must not yield an extra path, and the Unicode line separator, vertical tab and
    // form feed split as well. Seven paths come out of seven separated pieces.
    QTest::newRow("every kind of line break")
        << u"/a\r\n/b\r/c\n/d\u2028/e\x0b/f\x0c/g"_s
        << QStringList{u"/a"_s, u"/b"_s, u"/c"_s, u"/d"_s, u"/e"_s, u"/f"_s, u"/g"_s};
    // Blanks are removed at the ends of a line only: "  /x y  " becomes "/x y", with the inner
    // blank kept because it can be part of a file name.
    QTest::newRow("trimmed") << u"  /x y  \n\n /z "_s << QStringList{u"/x y"_s, u"/z"_s};
    // The text earlier versions stored for a copy of pcmanfm's, whose list ends with a NUL.
    QTest::newRow("NUL after the last path")
        << QStringLiteral("/src/a file.txt\n/src/script.sh").append(QChar(0))
        << QStringList{u"/src/a file.txt"_s, u"/src/script.sh"_s};
    // The NUL stands before the first blank and again between blanks, so stripping just one kind
    // of character, or only at the end, would leave some behind.
    QTest::newRow("NULs and blanks around") << QStringLiteral(" /a ").append(QChar(0)).append(u" \n"_s).prepend(QChar(0))
                                            << QStringList{u"/a"_s};
}

void TestFileSnapshot::pathsFromText() {
    QFETCH(QString, text);
    QFETCH(QStringList, expected);
    QCOMPARE(paths_from_text(text), expected);
}

// The result is either each listed path, in the order of the text, or nothing. One missing path
// drops the existing ones too, because the text is then not taken as a list of files.
void TestFileSnapshot::existingPathsAreAllOrNothing() {
    const QString a = src_ + u"/a.txt"_s;
    const QString b = src_ + u"/b"_s;
    test::writeFile(a, "a");
    make_dir(b);
    QCOMPARE(existing_paths_from_text(a + u"\r\n"_s + b + u"\n"_s), (QStringList{a, b}));
    QCOMPARE(existing_paths_from_text(a + u"\n"_s + src_ + u"/missing"_s), QStringList());
    QCOMPARE(existing_paths_from_text(QString()), QStringList());
    QCOMPARE(existing_paths_from_text(a + u"\n"_s + b + QChar(0)), (QStringList{a, b}));
}

// Settings are in MiB and the result is in bytes. Values that say "none" (zero, negative, null,
// empty text) turn snapshots off, while values that can't be read as a number fall back to 70 MiB.
void TestFileSnapshot::limitFromSetting_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("default") << QVariant(70) << 70 * MIB;
    QTest::newRow("largest offered") << QVariant(150) << 150 * MIB;
    QTest::newRow("zero is off") << QVariant(0) << qint64(0);
    QTest::newRow("negative is off") << QVariant(-3) << qint64(0);
    QTest::newRow("null is off") << QVariant() << qint64(0);
    QTest::newRow("empty text is off") << QVariant(QString()) << qint64(0);
    QTest::newRow("number as text") << QVariant(u" 25 "_s) << 25 * MIB;
    QTest::newRow("not a number") << QVariant(u"lots"_s) << 70 * MIB;
    QTest::newRow("list is not a number") << QVariant(QVariantList{1}) << 70 * MIB;
    // The fraction is dropped before the conversion to bytes, so 10.9 gives 10 MiB and is not
    // rounded to 11.
    QTest::newRow("fraction truncated") << QVariant(10.9) << 10 * MIB;
    // Past what extraction may write, a snapshot could never be restored.
    QTest::newRow("capped at the extraction bound")
        << QVariant(qint64(100000)) << MAX_EXTRACTED_SNAPSHOT_BYTES;
}

void TestFileSnapshot::limitFromSetting() {
    QFETCH(QVariant, value);
    QFETCH(qint64, expected);
    QCOMPARE(snapshot_limit_from_setting(value), expected);
}

// Tells three states of the key apart: never set gives the default size, a number gives that many
// MiB, and a stored null gives 0. A null must therefore not be treated like a missing key.
void TestFileSnapshot::configuredLimitReadsTheStore() {
    ConfigManager store(env_->path(u"config.json"_s), env_->path(u"install_defaults.json"_s));
    QCOMPARE(configured_snapshot_limit(store), MAX_FILE_SNAPSHOT_SIZE);
    QVERIFY(store.set(keys::FILE_SNAPSHOT_LIMIT_MB, 10));
    QCOMPARE(configured_snapshot_limit(store), 10 * MIB);
    QVERIFY(store.set(keys::FILE_SNAPSHOT_LIMIT_MB, QVariant()));
    QCOMPARE(configured_snapshot_limit(store), qint64(0));
}

void TestFileSnapshot::rootNames_data() {
    // Selected paths relative to the source folder; a trailing "/" makes a folder.
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<QStringList>("roots");
    // The counter goes before the extension so that the file type survives. The first file keeps
    // its plain name and numbering starts at 2.
    QTest::newRow("same name keeps the extension")
        << QStringList{u"a/report.txt"_s, u"b/report.txt"_s, u"c/report.txt"_s}
        << QStringList{u"report.txt"_s, u"report (2).txt"_s, u"report (3).txt"_s};
    // Names are compared with letter case, as on Linux file systems, so these three don't clash
    // and none gets a number.
    QTest::newRow("letter case makes another name")
        << QStringList{u"a/report.txt"_s, u"sub/Report.txt"_s, u"c/REPORT.TXT"_s}
        << QStringList{u"report.txt"_s, u"Report.txt"_s, u"REPORT.TXT"_s};
    // Folders are split at the last dot just like files: the second data.old becomes "data
    // (2).old".
    QTest::newRow("folder with a dot") << QStringList{u"a/data.old/"_s, u"b/data.old/"_s}
                                       << QStringList{u"data.old"_s, u"data (2).old"_s};
    // NOTES differs from notes, so the second item keeps its name. The third clashes with the
    // first and becomes "notes (2)", although it is a file and the first is a folder.
    QTest::newRow("clash without extension")
        << QStringList{u"a/notes/"_s, u"b/NOTES"_s, u"c/notes"_s}
        << QStringList{u"notes"_s, u"NOTES"_s, u"notes (2)"_s};
    // A leading dot doesn't start an extension, so the counter follows the whole name: ".env (2)"
    // and not " (2).env". Blanks and dots at the ends of a name are kept.
    QTest::newRow("dot files stay dot files")
        << QStringList{u"a/.env"_s, u"b/.env"_s, u"c/ .hidden. "_s}
        << QStringList{u".env"_s, u".env (2)"_s, u" .hidden. "_s};
    QTest::newRow("names of dots") << QStringList{u"a/..."_s, u"b/. . ./"_s}
                                   << QStringList{u"..."_s, u". . ."_s};
    QTest::newRow("characters other systems refuse")
        << QStringList{u"a/meeting 10:30.txt"_s, u"b/Q&A?.md"_s, u"c/we<i>rd\"na|me*\x01.txt"_s,
                       u"d/back\\slash"_s}
        << QStringList{u"meeting 10:30.txt"_s, u"Q&A?.md"_s, u"we<i>rd\"na|me*\x01.txt"_s,
                       u"back\\slash"_s};
    QTest::newRow("non-ASCII") << QStringList{u"a/straße.txt"_s, u"b/Ünïcødé ファイル/"_s}
                               << QStringList{u"straße.txt"_s, u"Ünïcødé ファイル"_s};
    // Only what Linux cannot store as a name is replaced.
    QTest::newRow("current and parent folder")
        << QStringList{u"a/x/./"_s, u"b/y/sub/../"_s}
        << QStringList{u"selection-1"_s, u"selection-2"_s};
}

// Creates the selection on disk, takes a snapshot and checks the names in two places: the
// manifest, where order matters, and the entries themselves.
void TestFileSnapshot::rootNames() {
    QFETCH(QStringList, selection);
    QFETCH(QStringList, roots);
    QStringList paths;
    for (const QString& rel : selection) {
        const QString path = src_ + u'/' + rel;
        if (rel.endsWith(u'/'))
            make_dir(path);
        else
            test::writeFile(path, rel.toUtf8());
        paths.append(path);
    }
    const FileSnapshot snap = create_file_snapshot(paths, MIB);
    QVERIFY(snap.captured);
    QJsonArray expected;
    for (const QString& root : roots)
        expected.append(root);
    // Compares parsed JSON, so names with quotes, backslashes or control characters are checked
    // after unescaping and must come back exactly.
    QCOMPARE(QJsonDocument::fromJson(manifest_of(snap.bytes)).object().value(u"roots"_s).toArray(), expected);
    const QStringList names = entry_names(snap.bytes);
    // The entry of a folder ends with a slash, so either form counts as the root being present.
    for (const QString& root : roots)
        QVERIFY2(names.contains(root) || names.contains(root + u'/'), qPrintable(root));
}

// Fixes the exact order, spelling and flags of an archive. A change to the writer that alters any
// of these shows up here, even when extraction still works.
void TestFileSnapshot::archiveLayout() {
    const QString top = src_ + u"/top"_s;
    test::writeFile(top + u"/f1.txt"_s, "one");
    test::writeFile(top + u"/b/in_b.txt"_s, "bee");
    test::writeFile(top + u"/a/ä/deep.txt"_s, "deep");
    test::writeFile(top + u"/.hidden"_s, "h");
    make_dir(top + u"/a/empty"_s);
    test::writeFile(src_ + u"/straße.txt"_s, QByteArray(5000, 'x'));

    const FileSnapshot snap = create_file_snapshot({top, src_ + u"/straße.txt"_s}, MIB);
    QVERIFY(snap.captured);
    // The sum of the file contents, 5011 bytes. Folder entries and the manifest add nothing to it.
    QCOMPARE(snap.total_size, qint64(3 + 3 + 4 + 1 + 5000));
    const QList<ReadEntry> entries = read_zip(snap.bytes);
    QStringList names;
    for (const ReadEntry& e : entries)
        names.append(e.name);
    // Top-down: a folder's subfolders, then its files, then the subfolders' contents.
    QCOMPARE(names, (QStringList{u"top/"_s, u"top/a/"_s, u"top/b/"_s, u"top/.hidden"_s,
                                 u"top/f1.txt"_s, u"top/a/empty/"_s, u"top/a/ä/"_s,
                                 u"top/a/ä/deep.txt"_s, u"top/b/in_b.txt"_s, u"straße.txt"_s,
                                 MANIFEST}));
    QCOMPARE(entries.last().data,
             u"{\"version\": 1, \"roots\": [\"top\", \"straße.txt\"]}"_s.toUtf8());
    // Index 9 is straße.txt, the tenth entry in the list above. Files selected directly come in
    // selection order, after the contents of the folder chosen before them.
    QCOMPARE(entries.at(9).data, QByteArray(5000, 'x'));
    for (const ReadEntry& e : entries) {
        if (!e.name.endsWith(u'/'))
            QCOMPARE(e.method, Z_DEFLATED);
        // The two encodings differ exactly when a name has characters outside ASCII: ß is C3 9F in
        // UTF-8 but DF in Latin-1. Plain ASCII names read the same with or without the flag and
        // are not checked.
        if (e.name.toUtf8() != e.name.toLatin1())
            QVERIFY2(e.flags & 0x800, qPrintable(e.name));  // the UTF-8 name flag
    }
}

void TestFileSnapshot::linksAreNeverSnapshotted_data() {
    QTest::addColumn<QString>("layout");
    QTest::newRow("selected link to a file") << "top-file-link";
    QTest::newRow("selected link to a folder") << "top-dir-link";
    QTest::newRow("link to a file outside") << "inner-file-link";
    QTest::newRow("link to a folder outside") << "inner-dir-link";
    QTest::newRow("dangling link inside") << "inner-dangling";
    QTest::newRow("link loops inside") << "inner-loop";
}

// One link anywhere in the selection, even a dangling one deep in a folder, makes the whole
// snapshot keep only the paths. A link isn't skipped, because the archive would then silently lack
// something the user copied.
void TestFileSnapshot::linksAreNeverSnapshotted() {
    QFETCH(QString, layout);
    const QString folder = src_ + u"/folder"_s;
    test::writeFile(folder + u"/plain.txt"_s, "plain");
    test::writeFile(src_ + u"/outside/secret.txt"_s, "secret");
    QString selected = folder;
    if (layout == u"top-file-link") {
        selected = src_ + u"/link.txt"_s;
        make_link(folder + u"/plain.txt"_s, selected);
    } else if (layout == u"top-dir-link") {
        selected = src_ + u"/link"_s;
        make_link(folder, selected);
    } else if (layout == u"inner-file-link") {
        make_link(src_ + u"/outside/secret.txt"_s, folder + u"/z.txt"_s);
    } else if (layout == u"inner-dir-link") {
        make_link(src_ + u"/outside"_s, folder + u"/sub"_s);
    } else if (layout == u"inner-dangling") {
        make_link(src_ + u"/nowhere"_s, folder + u"/gone"_s);
    } else {
        // Two kinds of loop: "up" leads back to the folder that contains it, and "a" and "b" point
        // at each other. Following the first would descend forever; the second can't be resolved
        // at all.
        make_dir(folder + u"/sub"_s);
        make_link(folder, folder + u"/sub/up"_s);
        make_link(folder + u"/sub/b"_s, folder + u"/sub/a"_s);
        make_link(folder + u"/sub/a"_s, folder + u"/sub/b"_s);
    }
    QElapsedTimer timer;
    timer.start();
    const FileSnapshot snap = create_file_snapshot({selected}, MIB);
    QVERIFY(!snap.captured);
    QVERIFY(snap.bytes.isNull());
    // measure_paths must come to the same verdict as create_file_snapshot, so that the two can't
    // disagree about one selection.
    QVERIFY(!measure_paths({selected}, MIB).fits);
    // A generous bound. It catches a walk that goes round the loops many times before it gives up.
    QVERIFY(timer.elapsed() < 10000);
}

void TestFileSnapshot::specialFilesAreSkippedWithoutBlocking() {
    const QString folder = src_ + u"/folder"_s;
    test::writeFile(folder + u"/real.txt"_s, "real");
    make_dir(folder + u"/sub"_s);
    // Opening a FIFO for reading blocks until somebody writes to it. A snapshot that opened one of
    // these would hang, so the type has to be known before the open.
    QCOMPARE(::mkfifo(QFile::encodeName(folder + u"/pipe"_s).constData(), 0600), 0);
    QCOMPARE(::mkfifo(QFile::encodeName(folder + u"/sub/pipe2"_s).constData(), 0600), 0);
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(sock >= 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray sock_path = QFile::encodeName(folder + u"/sock"_s);
    // The socket path has a small fixed size in the address struct. The strict comparison leaves
    // at least one byte, which stays zero from the initialisation and ends the string copied next.
    QVERIFY(size_t(sock_path.size()) < sizeof(addr.sun_path));
    std::memcpy(addr.sun_path, sock_path.constData(), size_t(sock_path.size()));
    // Binding is what creates the socket as an entry in the folder.
    QCOMPARE(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);

    const FileSnapshot snap = create_file_snapshot({folder}, MIB);
    ::close(sock);
    QVERIFY(snap.captured);
    // Unlike links, FIFOs and sockets inside a folder are left out and the rest is still captured.
    QCOMPARE(entry_names(snap.bytes),
             (QStringList{u"folder/"_s, u"folder/sub/"_s, u"folder/real.txt"_s, MANIFEST}));
    // A FIFO selected by itself is neither file nor folder: paths only.
    QVERIFY(!create_file_snapshot({folder + u"/pipe"_s}, MIB).captured);
}

void TestFileSnapshot::sizeLimit_data() {
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("captured");
    QTest::newRow("exactly the limit fits") << qint64(300) << true;
    QTest::newRow("one byte more does not") << qint64(299) << false;
}

// The files add up to 100 + 150 + 50 = 300 bytes across a file and a folder, so the limit applies
// to the selection as a whole and not to each root.
void TestFileSnapshot::sizeLimit() {
    QFETCH(qint64, limit);
    QFETCH(bool, captured);
    test::writeFile(src_ + u"/one.bin"_s, QByteArray(100, '1'));
    test::writeFile(src_ + u"/dir/two.bin"_s, QByteArray(150, '2'));
    test::writeFile(src_ + u"/dir/three.bin"_s, QByteArray(50, '3'));
    const QStringList paths{src_ + u"/one.bin"_s, src_ + u"/dir"_s};
    const FileSnapshot snap = create_file_snapshot(paths, limit);
    QCOMPARE(snap.captured, captured);
    QCOMPARE(snap.bytes.isNull(), !captured);
    // Holds with the limit of 299 too: the file that crosses the limit is added to the total
    // before measuring stops, and here that is the last one in any order.
    QCOMPARE(snap.total_size, qint64(300));
    QCOMPARE(measure_paths(paths, limit).fits, captured);
}

// Every file and folder is an entry of the archive, and so is the manifest: a snapshot that
// extraction would refuse for its entry count is never built.
void TestFileSnapshot::entriesBeyondTheRestoreBoundKeepOnlyThePaths_data() {
    QTest::addColumn<QString>("layout");  // "files" or "folders"
    QTest::addColumn<int>("bound");
    QTest::addColumn<bool>("captured");
    QTest::newRow("files, exactly the bound") << u"files"_s << 7 << true;
    QTest::newRow("files, one entry too many") << u"files"_s << 6 << false;
    QTest::newRow("empty folders count too") << u"folders"_s << 7 << false;
}

void TestFileSnapshot::entriesBeyondTheRestoreBoundKeepOnlyThePaths() {
    QFETCH(QString, layout);
    QFETCH(int, bound);
    QFETCH(bool, captured);
    QStringList paths;
    if (layout == u"files") {
        // one.bin, dir/, dir/sub/, dir/two.bin, dir/three.bin, dir/sub/four.bin: 6 + manifest
        test::writeFile(src_ + u"/one.bin"_s, "1");
        test::writeFile(src_ + u"/dir/two.bin"_s, "22");
        test::writeFile(src_ + u"/dir/three.bin"_s, "333");
        test::writeFile(src_ + u"/dir/sub/four.bin"_s, "4444");
        paths = {src_ + u"/one.bin"_s, src_ + u"/dir"_s};
    } else {
        // tree/ and its 6 empty folders: 7 + manifest
        for (int i = 0; i < 6; ++i)
            make_dir(src_ + u"/tree/empty%1"_s.arg(i));
        paths = {src_ + u"/tree"_s};
    }
    // The third argument lowers the entry bound, so the edge can be tested with a handful of
    // files. The size limit of 1 MiB plays no part here.
    const FileSnapshot snap = create_file_snapshot(paths, MIB, bound);
    QCOMPARE(snap.captured, captured);
    QCOMPARE(snap.bytes.isNull(), !captured);
    QCOMPARE(measure_paths(paths, MIB, bound).fits, captured);
    if (captured) {
        // Uses the same bound for extraction. An archive of exactly 7 entries passes here, which
        // shows that both sides count the manifest in the same way.
        const QStringList restored = extract_file_snapshot(snap.bytes, out_, {bound, MIB});
        QCOMPARE(restored.size(), paths.size());
        QCOMPARE(tree_of(out_ + u"/dir"_s), tree_of(src_ + u"/dir"_s));
    }
}

// With the limit at 0 nothing is captured, yet create_file_snapshot still reports a size, measured
// against the 70 MiB default in place of the limit.
void TestFileSnapshot::snapshotsOffStillMeasure() {
    make_sparse(src_ + u"/small.bin"_s, 10 * MIB);
    QCOMPARE(create_file_snapshot({src_ + u"/small.bin"_s}, 0).total_size, 10 * MIB);
    make_dir(src_ + u"/big"_s);
    for (const QString& name : {u"a"_s, u"b"_s, u"c"_s})
        make_sparse(src_ + u"/big/"_s + name, 40 * MIB);
    const FileSnapshot off = create_file_snapshot({src_ + u"/big"_s}, 0);
    QVERIFY(!off.captured);
    QVERIFY(off.bytes.isNull());
    QCOMPARE(off.total_size, 80 * MIB);  // where the 70 MiB bound was passed
    // measure_paths takes the limit of 0 literally and reports nothing, so the fallback to the
    // default belongs to create_file_snapshot.
    QCOMPARE(measure_paths({src_ + u"/big"_s}, 0).total, qint64(0));
    QCOMPARE(create_file_snapshot({src_ + u"/missing"_s}, MIB).total_size, qint64(0));
    // Blank and null paths leave nothing to select, which counts as not captured and not as an
    // empty snapshot.
    QVERIFY(!create_file_snapshot({u"  "_s, QString()}, MIB).captured);
}

void TestFileSnapshot::singleFileRoot_data() {
    QTest::addColumn<QByteArray>("blob");
    QTest::addColumn<bool>("single");
    QTest::newRow("empty") << QByteArray() << false;
    // Begins like a zip entry but has no directory, so checking the first bytes alone would be
    // fooled.
    QTest::newRow("not an archive") << QByteArray("PK\x03\x04 garbage") << false;
    QTest::newRow("legacy manifest")
        << make_zip({{u"a.txt"_s, "a"}, {LEGACY_MANIFEST, manifest_json({u"a.txt"_s})}}) << true;
    // Once the JSON is decoded the root reads \a.txt/ and still matches the entry a.txt: a
    // backslash in front and a slash at the end are ignored.
    QTest::newRow("root written with backslashes and slashes")
        << make_zip({{u"a.txt"_s, "a"}, {MANIFEST, manifest_json({u"\\\\a.txt/"_s})}}) << true;
    // A backslash inside the name is an ordinary character and must stay, so cleaning up a root
    // may not replace or split at backslashes.
    QTest::newRow("root with a backslash in its name")
        << make_zip({{u"back\\slash.txt"_s, "x"}, {MANIFEST, manifest_json({u"back\\\\slash.txt"_s})}}) << true;
    QTest::newRow("root not in the archive")
        << make_zip({{u"b.txt"_s, "b"}, {MANIFEST, manifest_json({u"a.txt"_s})}}) << false;
    QTest::newRow("no manifest") << make_zip({{u"a.txt"_s, "a"}}) << false;
    QTest::newRow("manifest not JSON")
        << make_zip({{u"a.txt"_s, "a"}, {MANIFEST, "{roots"}}) << false;
    // Padded with blanks to one byte over the cap. Blanks after JSON are harmless, so the size is
    // the sole reason for the refusal.
    QByteArray big = manifest_json({u"a.txt"_s});
    big += QByteArray(MAX_SNAPSHOT_MANIFEST_BYTES + 1 - big.size(), ' ');
    QTest::newRow("manifest too large")
        << make_zip({{u"a.txt"_s, "a"}, {MANIFEST, big}}) << false;
}

void TestFileSnapshot::singleFileRoot() {
    QFETCH(QByteArray, blob);
    QFETCH(bool, single);
    QCOMPARE(snapshot_has_single_file_root(blob), single);
}

void TestFileSnapshot::roundTripKeepsTheTree() {
    const QString tree = src_ + u"/tree"_s;
    test::writeFile(tree + u"/empty.bin"_s, QByteArray());
    test::writeFile(tree + u"/Ünïcødé ファイル.txt"_s, u"ünïcødé"_s.toUtf8());
    test::writeFile(tree + u"/папка/вложенная/файл.md"_s, "nested");
    make_dir(tree + u"/empty-dir/also-empty"_s);
    // Noise barely compresses, and the extra 17 bytes keep the length off any round block size, so
    // a mistake with the last partial block would show.
    test::writeFile(tree + u"/bin/noise.bin"_s, test::noiseBytes(3 * MIB + 17));
    // Entry names longer than the archive library's 256-character name buffer.
    const QString long_name(200, u'n');
    test::writeFile(tree + u'/' + long_name + u'/' + long_name + u".txt"_s, "long");
    test::writeFile(src_ + u"/single.txt"_s, "single");

    const FileSnapshot snap = create_file_snapshot({tree, src_ + u"/single.txt"_s}, 16 * MIB);
    QVERIFY(snap.captured);
    QVERIFY(!snapshot_has_single_file_root(snap.bytes));

    const QString target = out_ + u"/restore/here"_s;
    const QStringList restored = extract_file_snapshot(snap.bytes, target);
    // Asked for only after extraction, because a path that doesn't exist has no canonical form and
    // would give an empty string. The paths returned by extraction are resolved in this way.
    const QString resolved = QFileInfo(target).canonicalFilePath();
    QCOMPARE(restored, (QStringList{resolved + u"/tree"_s, resolved + u"/single.txt"_s}));
    QCOMPARE(tree_of(resolved + u"/tree"_s), tree_of(tree));
    QCOMPARE(test::readFile(resolved + u"/single.txt"_s), QByteArray("single"));
    // The manifest guides extraction but is not written into the target.
    QVERIFY(!QFileInfo::exists(resolved + u'/' + MANIFEST));

    // The folder restored into is private to the user; what is inside keeps its own modes.
    for (const QString& path : QStringList{out_ + u"/restore"_s, target})
        QCOMPARE(int(stat_of(path).st_mode & 07777), 0700);
    // Compared with the source and not with fixed numbers, since the modes of the source depend on
    // the umask the tests run under.
    for (const QString& path : {u"/tree"_s, u"/tree/bin"_s, u"/tree/bin/noise.bin"_s})
        QCOMPARE(int(stat_of(resolved + path).st_mode & 0777), int(stat_of(src_ + path).st_mode & 0777));

    const FileSnapshot one = create_file_snapshot({src_ + u"/single.txt"_s}, MIB);
    QVERIFY(snapshot_has_single_file_root(one.bytes));
    // A single root that is a folder must not count as a single file.
    const FileSnapshot folder = create_file_snapshot({tree + u"/bin"_s}, 16 * MIB);
    QVERIFY(!snapshot_has_single_file_root(folder.bytes));
}

// Copied as files, the originals deleted, restored: each comes back under its own name with
// its content, its time to the 100 ns and its own read, write and execute bits under the
// umask (a file shared in a group stays shared there), never setuid, setgid or sticky.
void TestFileSnapshot::restoredFilesKeepNameContentModeAndTime_data() {
    QTest::addColumn<int>("umask");
    QTest::addColumn<bool>("group");
    QTest::newRow("umask 022") << 022 << false;
    QTest::newRow("umask 027") << 027 << true;
}

void TestFileSnapshot::restoredFilesKeepNameContentModeAndTime() {
    QFETCH(int, umask);
    QFETCH(bool, group);
    // The name umask is taken by the local variable, so the system call needs the leading colons.
    // It returns the old mask, which the guard restores even when a failing check leaves the
    // function early.
    const mode_t before = ::umask(mode_t(umask));
    const auto restore_umask = qScopeGuard([before] { ::umask(before); });
    // Expected modes are written out for both masks and not computed, so the test doesn't repeat
    // the formula it checks.
    struct Case {
        QString path;
        int mode;
        int restored_022;
        int restored_027;
    };
    // Restored modes are the permission bits without those in the umask: 0666 gives 0644 under 022
    // and 0640 under 027. For 02775 the setgid bit goes first, then 0775 becomes 0755 or 0750.
    const QList<Case> cases = {
        {u".env"_s, 0644, 0644, 0640},
        {u"meeting 10:30.txt"_s, 0640, 0640, 0640},
        {u"Q&A?.md"_s, 0600, 0600, 0600},
        {u"back\\slash.txt"_s, 0644, 0644, 0640},
        {u"report.txt"_s, 0666, 0644, 0640},
        {u"sub/Report.txt"_s, 0644, 0644, 0640},
        {u"Ünïcødé ファイル.txt"_s, 0644, 0644, 0640},
        {u"..."_s, 0644, 0644, 0640},
        {u"deploy.sh"_s, 0755, 0755, 0750},
        {u"frozen.txt"_s, 0444, 0444, 0440},
        {u"setuid tool"_s, 04755, 0755, 0750},
        {u"setgid tool"_s, 02775, 0755, 0750},
        {u"sticky.txt"_s, 01644, 0644, 0640},
    };
    const qint64 year_2020 = 1583298367;  // 2020-03-04
    QStringList selection;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        const QString path = src_ + u'/' + cases[i].path;
        test::writeFile(path, cases[i].path.toUtf8());
        // The seconds differ by one from file to file, so a time given to the wrong file is
        // noticed.
        set_modification_time(path, year_2020 + i, 123456789);
        // Set last, because writing to a file can clear its setuid and setgid bits and a file with
        // mode 0444 couldn't be opened for writing. chmod also ignores the umask, so the modes are
        // exactly those of the table.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(cases[i].mode)) == 0);
        selection.append(path);
    }
    const FileSnapshot snap = create_file_snapshot(selection, MIB);
    QVERIFY(snap.captured);
    // With the originals gone, the content, times and modes checked below can come only from the
    // archive.
    QVERIFY(QDir(src_).removeRecursively());

    const QStringList restored = extract_file_snapshot(snap.bytes, out_);
    const QString resolved = QFileInfo(out_).canonicalFilePath();
    QCOMPARE(int(stat_of(out_).st_mode & 07777), 0700);
    QCOMPARE(restored.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        // A file selected directly is restored under its last name part, so sub/Report.txt lands
        // beside report.txt. The two must stay separate files.
        const QString name = QFileInfo(cases[i].path).fileName();
        QCOMPARE(restored[i], resolved + u'/' + name);
        QCOMPARE(test::readFile(restored[i]), cases[i].path.toUtf8());
        const struct stat st = stat_of(restored[i]);
        QCOMPARE(int(st.st_mode & 07777), group ? cases[i].restored_027 : cases[i].restored_022);
        QCOMPARE(qint64(st.st_mtim.tv_sec), year_2020 + i);
        // Times are stored in steps of 100 ns, so the last two digits of 123456789 are cut off and
        // not rounded up.
        QCOMPARE(st.st_mtim.tv_nsec, 123456700L);
    }
}

// A snapshot of an earlier version or of another writer: names made safe for other systems,
// no precise time, a legacy manifest, entries with and without modes. It restores the names
// it holds, with the zip format's own time; without modes, files are 0644 and folders 0755
// under the umask, and the folder restored into stays private.
void TestFileSnapshot::archivesOfEarlierVersionsRestoreTheirNamesAndTimes() {
    const mode_t before = ::umask(022);
    const auto restore_umask = qScopeGuard([before] { ::umask(before); });
    // The seconds are even because the zip format stores time in steps of two; an odd number would
    // not come back unchanged.
    const QDateTime written(QDate(2019, 1, 2), QTime(3, 4, 6));
    // Mixes the cases: a mode of 0 means none recorded, and implied/ has no entry of its own, so
    // its folder exists just because a file needs it. 040775 becomes 0755 under the umask of 022.
    const QByteArray blob = make_zip({{u"meeting 10_30.txt"_s, "notes", 0100600, std::nullopt, written},
                                      {u"env"_s, "KEY=1", 0, std::nullopt, written},
                                      {u"folder/"_s, {}, 0, std::nullopt, written},
                                      {u"folder/inner.txt"_s, "inner", 0, std::nullopt, written},
                                      {u"implied/inner.txt"_s, "inner", 0100640, std::nullopt, written},
                                      {u"shared/"_s, {}, 040775, std::nullopt, written},
                                      {LEGACY_MANIFEST, manifest_json({u"meeting 10_30.txt"_s, u"env"_s})}});
    const QStringList restored = extract_file_snapshot(blob, out_);
    const QString resolved = QFileInfo(out_).canonicalFilePath();
    // Returns the two roots of the manifest only, although folder/, implied/ and shared/ are
    // restored as well, as the modes below show.
    QCOMPARE(restored, (QStringList{resolved + u"/meeting 10_30.txt"_s, resolved + u"/env"_s}));
    QCOMPARE(test::readFile(out_ + u"/env"_s), QByteArray("KEY=1"));
    for (const QString& name : {u"meeting 10_30.txt"_s, u"env"_s})
        QCOMPARE(QFileInfo(out_ + u'/' + name).lastModified(), written);
    // The empty name stands for the target folder itself, which stays at 0700 whatever the umask
    // is.
    const QList<std::pair<QString, int>> modes = {
        {u""_s, 0700},        {u"meeting 10_30.txt"_s, 0600}, {u"env"_s, 0644},
        {u"folder"_s, 0755},  {u"folder/inner.txt"_s, 0644},  {u"implied"_s, 0755},
        {u"implied/inner.txt"_s, 0640}, {u"shared"_s, 0755}};
    for (const auto& [name, mode] : modes)
        QCOMPARE(int(stat_of(out_ + u'/' + name).st_mode & 07777), mode);
}

// The program makes its own files private (umask 077); what it restores for pasting
// elsewhere follows the umask of the session it was started in.
void TestFileSnapshot::theSessionsUmaskRulesNotTheProgramsOwn() {
    // The two masks differ on purpose. With 077 the restored folder and file would be 0700 and
    // 0600, with 022 they are 0755 and 0644, so the result shows which one was used.
    const mode_t before = ::umask(077);
    set_session_umask(022);
    // Undoes both changes. Both values belong to the whole process, so a leftover would change the
    // modes expected by later tests.
    const auto restore_umask = qScopeGuard([before] {
        set_session_umask(std::nullopt);
        ::umask(before);
    });
    const QByteArray blob = make_zip({{u"shared/"_s, {}, 040755}, {u"shared/notes.txt"_s, "notes", 0100664}});
    extract_file_snapshot(blob, out_);
    QCOMPARE(int(stat_of(out_).st_mode & 07777), 0700);
    QCOMPARE(int(stat_of(out_ + u"/shared"_s).st_mode & 07777), 0755);
    QCOMPARE(int(stat_of(out_ + u"/shared/notes.txt"_s).st_mode & 07777), 0644);
}

void TestFileSnapshot::extractionOverwritesAndKeepsOthers() {
    // The old content is longer than the new three bytes, so a file overwritten without being
    // truncated would show a leftover tail.
    test::writeFile(out_ + u"/a.txt"_s, "old content that is longer");
    test::writeFile(out_ + u"/keep.txt"_s, "keep");
    test::writeFile(src_ + u"/a.txt"_s, "new");
    const FileSnapshot snap = create_file_snapshot({src_ + u"/a.txt"_s}, MIB);
    // Can be resolved before extraction here, because writing the two files above has already
    // created the folder.
    const QString resolved = QFileInfo(out_).canonicalFilePath();
    QCOMPARE(extract_file_snapshot(snap.bytes, out_), QStringList{resolved + u"/a.txt"_s});
    QCOMPARE(test::readFile(out_ + u"/a.txt"_s), QByteArray("new"));
    QCOMPARE(test::readFile(out_ + u"/keep.txt"_s), QByteArray("keep"));
}

void TestFileSnapshot::hostileEntriesAreRefusedBeforeWriting_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint32>("mode");
    QTest::addColumn<QString>("error");
    QTest::newRow("parent step") << "../evil.txt" << REGULAR << "Unsafe snapshot path: ../evil.txt";
    // Goes down two levels and up three, so it ends one level above the target. Looking at the
    // first part alone would miss it.
    QTest::newRow("parent steps deeper") << "a/b/../../../evil.txt" << REGULAR
                                         << "Unsafe snapshot path: a/b/../../../evil.txt";
    QTest::newRow("absolute") << "/tmp/evil.txt" << REGULAR
                              << "Unsafe snapshot path: /tmp/evil.txt";
    // The octal type bits in front of the permissions mark the entry as a link, a device or a
    // FIFO. The name is harmless in these rows, so the mode alone has to cause the refusal.
    QTest::newRow("symbolic link") << "link" << quint32(0120777) << "Unsafe snapshot entry: link";
    QTest::newRow("character device") << "tty" << quint32(0020666) << "Unsafe snapshot entry: tty";
    QTest::newRow("block device") << "sda" << quint32(0060660) << "Unsafe snapshot entry: sda";
    QTest::newRow("fifo") << "fifo" << quint32(0010644) << "Unsafe snapshot entry: fifo";
}

void TestFileSnapshot::hostileEntriesAreRefusedBeforeWriting() {
    QFETCH(QString, name);
    QFETCH(quint32, mode);
    QFETCH(QString, error);
    // The refused entry comes third, after a good file and a folder. Checking each entry just
    // before writing it would leave those two behind, so all of them must be checked before the
    // first write.
    const QByteArray blob = make_zip({{u"first.txt"_s, "benign"},
                                      {u"dir/"_s, {}, 040755},
                                      {name, "/etc/passwd", mode},
                                      {MANIFEST, manifest_json({u"first.txt"_s})}});
    const QString target = out_ + u"/target"_s;
    QCOMPARE(error_of(blob, target), error);
    // The target folder itself may exist by now, but nothing may have appeared beside it.
    QCOMPARE(listing(out_), QStringList{u"target"_s});
    QCOMPARE(listing(target), QStringList());
}

// Drive letters, backslashes and colons mean nothing on Linux: such entries are files with
// those characters in their names, inside the target.
void TestFileSnapshot::namesOfOtherSystemsStayInside_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("restored");
    // The slash still separates, so this is a file inside a folder named "C:".
    QTest::newRow("drive letter") << "C:/evil.txt" << "C:/evil.txt";
    QTest::newRow("drive-relative") << "c:evil.txt" << "c:evil.txt";
    QTest::newRow("backslash parent") << "..\\evil.txt" << "..\\evil.txt";
    // Without a slash this is one single name, dots and backslashes included, and not a path that
    // climbs upwards.
    QTest::newRow("backslash steps") << "a\\..\\..\\evil.txt" << "a\\..\\..\\evil.txt";
    QTest::newRow("network path") << "\\\\host\\share\\evil.txt" << "\\\\host\\share\\evil.txt";
}

void TestFileSnapshot::namesOfOtherSystemsStayInside() {
    QFETCH(QString, name);
    QFETCH(QString, restored);
    const QString target = out_ + u"/target"_s;
    QCOMPARE(error_of(make_zip({{name, "content"}}), target), QString());
    QCOMPARE(test::readFile(target + u'/' + restored), QByteArray("content"));
    QCOMPARE(listing(out_), QStringList{u"target"_s});
}

void TestFileSnapshot::linksInTheTargetAreNotFollowedOut() {
    make_dir(out_);
    make_dir(src_ + u"/elsewhere"_s);
    make_link(src_ + u"/elsewhere"_s, out_ + u"/escape"_s);
    // A link to itself can't be resolved, so where it leads can't be determined. That gives the
    // message "Invalid", while the link that leads outside gives "Unsafe".
    make_link(out_ + u"/loop"_s, out_ + u"/loop"_s);
    QCOMPARE(error_of(make_zip({{u"escape/evil.txt"_s, "x"}}), out_),
             u"Unsafe snapshot path: escape/evil.txt"_s);
    QCOMPARE(error_of(make_zip({{u"loop/evil.txt"_s, "x"}}), out_),
             u"Invalid snapshot path: loop/evil.txt"_s);
    // The link target must have stayed empty, so no file was written through the link before the
    // refusal.
    QCOMPARE(listing(src_ + u"/elsewhere"_s), QStringList());
}

void TestFileSnapshot::zipBombsStopAtTheLimits() {
    const QString target = out_ + u"/bomb"_s;
    const QString expands = u"File snapshot expands beyond the safe extraction limit."_s;
    const QString too_many = u"File snapshot contains too many entries."_s;

    // Declared sizes adding up past 512 MiB: refused from the headers alone.
    const QByteArray declared = make_zip({{u"ok.txt"_s, "fine"},
                                          {u"bomb.bin"_s, "tiny", REGULAR, quint64(400) * MIB},
                                          {u"bomb2.bin"_s, "tiny", REGULAR, quint64(200) * MIB}});
    // Makes sure the archive really is tiny and the sizes are mere claims. 400 + 200 MiB exceeds
    // 512 MiB although neither entry does so alone, so the sum has to be checked.
    QVERIFY(declared.size() < 1000);
    QCOMPARE(error_of(declared, target), expands);
    QCOMPARE(listing(target), QStringList());

    // Far more real data than declared: no more than the declared bytes reach the disk, and
    // the data check fails.
    const QByteArray lying =
        make_zip({{u"bomb.bin"_s, QByteArray(8 * MIB, '\0'), REGULAR, quint64(1000)}});
    QVERIFY(lying.size() < 100000);
    QVERIFY(error_of(lying, target).startsWith(u"File snapshot is damaged: "_s));
    QVERIFY(QFileInfo(target + u"/bomb.bin"_s).size() <= 1000);

    // An end record alone, claiming one entry more than allowed.
    QCOMPARE(error_of(zip64_end_claiming(MAX_SNAPSHOT_ENTRIES + 1), target), too_many);
    // Exactly the allowed count must not be refused for its number. The archive has no entries
    // behind the claim, so all that is checked is that this one message doesn't appear.
    QVERIFY(error_of(zip64_end_claiming(MAX_SNAPSHOT_ENTRIES), target) != too_many);

    // Honest archives against smaller bounds.
    const QByteArray honest = make_zip({{u"a.bin"_s, QByteArray(600, 'a')},
                                        {u"b.bin"_s, QByteArray(600, 'b')},
                                        {MANIFEST, QByteArray(5000, ' ')}});
    // The refusals run first and must leave this folder empty; the accepted extraction comes last.
    // The contents are 600 + 600 = 1200 bytes in 3 entries, so 1199 bytes and 2 entries are each
    // one too few.
    const QString small = out_ + u"/small"_s;
    QCOMPARE(error_of(honest, small, {MAX_SNAPSHOT_ENTRIES, 1199}), expands);
    QCOMPARE(error_of(honest, small, {2, MAX_EXTRACTED_SNAPSHOT_BYTES}), too_many);
    QCOMPARE(listing(small), QStringList());
    // The manifest counts as an entry but not towards the bytes.
    QCOMPARE(extract_file_snapshot(honest, small, {3, 1200}).size(), 2);
}

void TestFileSnapshot::damagedArchivesGiveAClearError_data() {
    QTest::addColumn<QByteArray>("blob");
    // Noise of 20000 bytes stays about that long when compressed, which is why offset 1000 below
    // surely lies within the data of a.bin.
    const QByteArray good =
        make_zip({{u"a.bin"_s, test::noiseBytes(20000)}, {MANIFEST, manifest_json({u"a.bin"_s})}});
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not an archive") << QByteArray("just some text, not a zip at all");
    // The directory is at the end of a zip, so half of the file has entries but no index to them.
    QTest::newRow("cut short") << good.left(good.size() / 2);
    QByteArray flipped = good;
    flipped[1000] = char(flipped[1000] ^ 0x5A);  // inside a.bin's compressed data
    QTest::newRow("corrupted data") << flipped;
}

void TestFileSnapshot::damagedArchivesGiveAClearError() {
    QFETCH(QByteArray, blob);
    // The second call only builds the text for a failure, so that the log shows which message came
    // instead.
    QVERIFY2(error_of(blob, out_).startsWith(u"File snapshot is damaged: "_s),
             qPrintable(error_of(blob, out_)));
}

void TestFileSnapshot::restoredRoots_data() {
    QTest::addColumn<QByteArray>("blob");
    QTest::addColumn<QStringList>("restored");
    const RawEntry a{u"a.txt"_s, "a"};
    const RawEntry b{u"b.txt"_s, "b"};
    const QStringList both{u"a.txt"_s, u"b.txt"_s};
    QTest::newRow("current manifest")
        << make_zip({a, b, {MANIFEST, manifest_json({u"b.txt"_s})}}) << QStringList{u"b.txt"_s};
    QTest::newRow("legacy manifest")
        << make_zip({a, b, {LEGACY_MANIFEST, manifest_json({u"a.txt"_s})}})
        << QStringList{u"a.txt"_s};
    // The legacy manifest comes first in the archive and names another root, so picking the first
    // manifest found would give a.txt and fail.
    QTest::newRow("current wins over legacy")
        << make_zip({a, b, {LEGACY_MANIFEST, manifest_json({u"a.txt"_s})},
                     {MANIFEST, manifest_json({u"b.txt"_s})}})
        << QStringList{u"b.txt"_s};
    QByteArray at_cap = manifest_json({u"a.txt"_s});
    // Blanks fill the manifest up to exactly the allowed size. The row after next adds one byte,
    // and then it is ignored and both files are listed.
    at_cap += QByteArray(MAX_SNAPSHOT_MANIFEST_BYTES - at_cap.size(), ' ');
    QTest::newRow("manifest at the cap")
        << make_zip({a, b, {MANIFEST, at_cap}}) << QStringList{u"a.txt"_s};
    QTest::newRow("manifest over the cap: folder listing")
        << make_zip({a, b, {MANIFEST, at_cap + ' '}}) << both;
    QTest::newRow("unreadable manifest: folder listing")
        << make_zip({a, b, {MANIFEST, "[1, 2"}}) << both;
    // The entries are written as b, a but expected as a, b: without a manifest the roots come in
    // name order and not in archive order.
    QTest::newRow("no manifest: folder listing") << make_zip({b, a}) << both;
    // A root that climbs out, one that isn't in the archive, an empty one and "." are each dropped
    // without an error, which leaves a.txt.
    QTest::newRow("roots outside or missing dropped")
        << make_zip(
               {a,
                {MANIFEST, manifest_json({u"../x"_s, u"gone.txt"_s, u""_s, u"."_s, u"a.txt"_s})}})
        << QStringList{u"a.txt"_s};
}

void TestFileSnapshot::restoredRoots() {
    QFETCH(QByteArray, blob);
    QFETCH(QStringList, restored);
    // Also creates out_, so that its canonical path can be taken before extraction. The file lies
    // in the target beforehand, and the rows that fall back to a listing would report it if
    // manifests were not left out.
    test::writeFile(out_ + u'/' + LEGACY_MANIFEST, "{}");  // never listed
    const QString resolved = QFileInfo(out_).canonicalFilePath();
    QStringList expected;
    for (const QString& name : restored)
        expected.append(resolved + u'/' + name);
    QCOMPARE(extract_file_snapshot(blob, out_), expected);
}

}  // namespace test_file_snapshot

// The class with Q_OBJECT is declared in this .cpp file and not in a header, so its generated code
// has to be included after it, as the next line does.
QUARLO_TEST_GUILESS_MAIN(test_file_snapshot::TestFileSnapshot)
#include "test_file_snapshot.moc"
