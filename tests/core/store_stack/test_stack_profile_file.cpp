/*
 * Checks that stack profiles survive the trip out to a JSON file and back, and that bad input is
 * refused or skipped without damaging stored data. Tests that touch the database build their own
 * StoreFixture and call init_db first, so no rows pass from one test to another. Imports enter
 * through a file path or through an already parsed list of records, and the results are read back
 * from the database. Bad input has three outcomes: a wrong envelope refuses the whole file,
 * undecodable bytes stop the run midway, and an unusable record is only counted as skipped.
 */
#include "core/store/database.h"
#include "core/store/stack_profile_file.h"
#include "core/store/store_fixture.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QTemporaryDir>
#include <QtTest>
#include "support/test_suite.h"

namespace test_stack_profile_file {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The type and text are inserted after `extra` is copied, so they win if `extra` holds the same
// keys.
Record entry(const QString& type, const QString& text, const QVariantMap& extra = {}) {
    Record r = extra;
    r.insert(u"content_type"_s, type);
    r.insert(u"content_text"_s, text);
    return r;
}

// Here `extra` goes in last and replaces equal keys, the reverse of entry(). The "Not a list" case
// depends on this to put a text where the item list was.
QVariantMap profileRecord(const QString& name, const QVariantList& items,
                          const QVariantMap& extra = {}) {
    QVariantMap r{{u"name"_s, name}, {u"items"_s, items}};
    r.insert(extra);
    return r;
}

// A minimal usable item, so that when a record is refused the cause is the one thing its case
// changes.
const QVariantMap TEXT_ITEM{{u"content_type"_s, u"text"_s}, {u"content_text"_s, u"t"_s}};

}  // namespace

// Qt Test pairs slots by name: a slot ending in _data fills a table, and the slot without that
// ending runs once for each row.
class TestStackProfileFile : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the other slots. The language is fixed to English because
    // later checks compare whole message sentences.
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }
    void exportLayoutIsByteStable();
    void exportKeepsOnlyListedProfiles();
    void roundTripKeepsEntriesAndBytes();
    void hostileFileFailsWithNothingStored_data();
    void hostileFileFailsWithNothingStored();
    void invalidBase64EndsImportKeepingEarlierProfiles();
    void unusableRecordsAreSkipped();
    void pasteDelayIsClampedOnImport_data();
    void pasteDelayIsClampedOnImport();
    void estimateAndMissingFiles();
};

// Pins the file byte for byte: key order, two-space indent, the final newline, and non-ASCII text
// written as UTF-8 instead of escapes. A change that only reorders keys or alters spacing fails
// here.
void TestStackProfileFile::exportLayoutIsByteStable() {
    StoreFixture f;
    f.db().init_db();
    StackProfileOptions options;
    options.description = u"für dich"_s;
    options.load_mode = u"ask"_s;
    options.paste_delay_ms = 20;
    // The length 5 is passed explicitly because the last byte is zero and would otherwise end the
    // C string early. Those five bytes give "iVBORwA=" and size_bytes 5 below.
    f.db().create_stack_profile(
        u"Grüße"_s,
        {Record{{u"content_type"_s, u"image"_s}, {u"content_blob"_s, QByteArray("\x89PNG\x00", 5)}}},
        options);
    const QString path = f.env.path(u"profiles.json"_s);
    QCOMPARE(export_stack_profiles(f.db(), path), 1);

    // Profile keys follow a fixed order of their own, while item keys are sorted by name. The
    // options leave the color unset, so "#6C63FF" is the default, and both timestamps come from
    // the fixture's clock.
    const QByteArray expected = R"({
  "quarlo_clipboard_stack_profiles": true,
  "format_version": 1,
  "profiles": [
    {
      "name": "Grüße",
      "description": "für dich",
      "color": "#6C63FF",
      "load_mode": "ask",
      "paste_delay_ms": 20,
      "lock_on_load": 0,
      "sort_order": 0,
      "use_count": 0,
      "created_at": "2024-05-01T12:00:00Z",
      "updated_at": "2024-05-01T12:00:00Z",
      "last_used_at": null,
      "items": [
        {
          "_clipboard_formats": [],
          "_file_storage_mode": "path",
          "_profile_item_id": 1,
          "_stack_entity": "profile",
          "_stack_state": "pending",
          "content_blob": {
            "bytes_base64": "iVBORwA="
          },
          "content_text": null,
          "content_type": "image",
          "created_at": null,
          "size_bytes": 5,
          "source_app": null
        }
      ]
    }
  ]
}
)";
    QCOMPARE(QString::fromUtf8(readFile(path)), QString::fromUtf8(expected));
    const QString again = f.env.path(u"again.json"_s);
    // An empty id list means every profile, the same as leaving the argument out, so both files
    // must be equal.
    export_stack_profiles(f.db(), again, QList<qint64>());
    QCOMPARE(readFile(again), readFile(path));
}

// The filter decides which profiles are written, but the stored order decides their sequence. The
// ids are passed as a, b and the file holds B, A because of the reorder before it.
void TestStackProfileFile::exportKeepsOnlyListedProfiles() {
    StoreFixture f;
    f.db().init_db();
    const qint64 a = f.db().create_stack_profile(u"A"_s, {TEXT_ITEM});
    const qint64 b = f.db().create_stack_profile(u"B"_s, {TEXT_ITEM});
    f.db().create_stack_profile(u"C"_s, {TEXT_ITEM});
    f.db().reorder_stack_profiles({b, a});
    const QString path = f.env.path(u"some.json"_s);
    // No profile has the id 777. It is ignored instead of failing the export, and the returned
    // count covers only the two profiles written.
    QCOMPARE(export_stack_profiles(f.db(), path, QList<qint64>{a, b, 777}), 2);
    const QVariantList profiles = json::parse(readFile(path)).toMap().value(u"profiles"_s).toList();
    QCOMPARE(profiles.size(), 2);
    QCOMPARE(profiles.at(0).toMap().value(u"name"_s).toString(), u"B"_s);
    QCOMPARE(profiles.at(1).toMap().value(u"name"_s).toString(), u"A"_s);
    // The row id belongs to the source database and stays out of the file; an import creates a new
    // row.
    QVERIFY(!profiles.at(0).toMap().contains(u"id"_s));
}

// Exports from one database and imports into another that already has a profile. Content and
// options must arrive unchanged, while position, usage and creation time must be the target's own.
void TestStackProfileFile::roundTripKeepsEntriesAndBytes() {
    StoreFixture source;
    source.settings.set(u"file_snapshot_limit_mb"_s, 1);
    source.db().init_db();
    QByteArray binary(256, Qt::Uninitialized);
    // Holds each byte value from 0 to 255 once, so treating the data as text anywhere on the way
    // would change it. The loop must fill the whole array because it starts uninitialized.
    for (int i = 0; i < binary.size(); ++i)
        binary[i] = char(i);
    // The bytes sit inside a map inside a list, so encoding and decoding have to descend into
    // nested values, not just the top level of an item.
    const QVariantList formats{QVariantMap{{u"format_name"_s, u"rtf"_s},
                                           {u"data_blob"_s, binary},
                                           {u"text_value"_s, QVariant()}}};
    StackProfileOptions options;
    options.color = u"#ABCDEF"_s;
    options.load_mode = u"append"_s;
    options.paste_delay_ms = 75;
    options.lock_on_load = true;
    options.embed_file_snapshots = true;
    // The `lookalike` map has a bytes_base64 key plus a second key. It must come back as a map and
    // not be decoded into bytes, unlike a map with that key alone.
    const qint64 id = source.db().create_stack_profile(
        u"Everything"_s,
        {entry(u"text"_s, u"✓ text"_s,
               {{u"_clipboard_formats"_s, formats},
                {u"lookalike"_s, QVariantMap{{u"bytes_base64"_s, u"AA=="_s}, {u"x"_s, 1}}}}),
         entry(u"image"_s, QString(), {{u"content_blob"_s, binary}}),
         entry(u"filepath"_s, u"/gone/a\n/gone/b"_s, {{u"content_blob"_s, binary}})},
        options);
    // Gives the source a use to record, so that the zero use_count and null last_used_at checked
    // on the copy show that usage is not carried over.
    source.db().mark_stack_profile_used(id);
    const QString path = source.env.path(u"out.json"_s);
    export_stack_profiles(source.db(), path);

    StoreFixture target;
    target.db().init_db();
    // Takes sort position 0 in the target, so the imported profile has to be placed at 1.
    target.db().create_stack_profile(u"Existing"_s, {TEXT_ITEM});
    // Moves the target an hour ahead of the source. The copy's created_at of 13:00 instead of
    // 12:00 then shows that the import stamps its own time.
    target.clock.advance_secs(3600);
    const ProfileImportCounts counts = import_stack_profiles(target.db(), path);
    QCOMPARE(counts.imported, 1);
    QCOMPARE(counts.skipped, 0);

    // The rows come in sort order, so index 1 is the imported profile. Its id is used to load the
    // full record, including the items.
    const QList<Record> rows = target.db().list_stack_profiles();
    QCOMPARE(rows.size(), 2);
    const Record copy = target.db().get_stack_profile(rows.at(1).value(u"id"_s).toLongLong()).value();
    const Record original = source.db().get_stack_profile(id).value();
    QCOMPARE(copy.value(u"name"_s).toString(), u"Everything"_s);
    QCOMPARE(copy.value(u"sort_order"_s).toLongLong(), 1);
    QCOMPARE(copy.value(u"use_count"_s).toLongLong(), 0);
    QCOMPARE(copy.value(u"created_at"_s).toString(), u"2024-05-01T13:00:00Z"_s);
    QVERIFY(copy.value(u"last_used_at"_s).isNull());
    for (const char* key : {"description", "color", "load_mode", "paste_delay_ms", "lock_on_load"})
        QCOMPARE(copy.value(QLatin1String(key)), original.value(QLatin1String(key)));

    const QVariantList items = copy.value(u"items"_s).toList();
    const QVariantList originalItems = original.value(u"items"_s).toList();
    QCOMPARE(items.size(), 3);
    // Item ids are numbered by each database, and the target already holds an item of "Existing",
    // so they are dropped before comparing. All other keys must match exactly.
    for (int i = 0; i < items.size(); ++i) {
        Record a = items.at(i).toMap();
        Record b = originalItems.at(i).toMap();
        a.remove(u"_profile_item_id"_s);
        b.remove(u"_profile_item_id"_s);
        QCOMPARE(a, b);
    }
    const Record text = items.at(0).toMap();
    QCOMPARE(text.value(u"_clipboard_formats"_s).toList().value(0).toMap().value(u"data_blob"_s)
                 .toByteArray(),
             binary);
    QCOMPARE(text.value(u"lookalike"_s).toMap().size(), 2);
    QCOMPARE(items.at(1).toMap().value(u"content_blob"_s).toByteArray(), binary);
    // The paths in this item do not exist, so the blob is its only content. With
    // embed_file_snapshots on, it is kept and marked as a snapshot.
    QCOMPARE(items.at(2).toMap().value(u"_file_storage_mode"_s).toString(), u"snapshot"_s);
}

// Each row breaks one part of the envelope and names the exact sentence the user should get.
void TestStackProfileFile::hostileFileFailsWithNothingStored_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");

    const QString notExport = u"Not a Quarlo Clipboard Stack profile export."_s;
    // A well-formed profile list, so rows that use it are refused for their marker or version
    // alone.
    const QByteArray list = R"("profiles": [{"name": "P", "items": [{"content_text": "t"}]}])";
    QTest::newRow("not JSON") << QByteArray("{\"quarlo")
                              << i18n::get(u"export.messages.not_json"_s);
    QTest::newRow("top-level array") << QByteArray("[]") << notExport;
    QTest::newRow("marker missing") << R"({"format_version": 1, )" + list + "}" << notExport;
    QTest::newRow("marker false")
        << R"({"quarlo_clipboard_stack_profiles": false, "format_version": 1, )" + list + "}"
        << notExport;
    // The marker is judged by its truth value: 0 and an empty text are refused just like false or
    // a missing key.
    QTest::newRow("marker 0")
        << R"({"quarlo_clipboard_stack_profiles": 0, "format_version": 1, )" + list + "}"
        << notExport;
    QTest::newRow("marker empty text")
        << R"({"quarlo_clipboard_stack_profiles": "", "format_version": 1, )" + list + "}"
        << notExport;
    QTest::newRow("history export")
        << QByteArray(R"({"format": "quarlo_clipboard_export", "items": []})") << notExport;
    QTest::newRow("version 2")
        << R"({"quarlo_clipboard_stack_profiles": true, "format_version": 2, )" + list + "}"
        << u"Unsupported Stack profile format version: 2"_s;
    // A missing version is read as 0, which is why the message names version 0.
    QTest::newRow("no version")
        << R"({"quarlo_clipboard_stack_profiles": true, )" + list + "}"
        << u"Unsupported Stack profile format version: 0"_s;
    // The marker and version are valid here, so the import gets as far as checking the type of
    // `profiles`.
    QTest::newRow("profiles not a list")
        << QByteArray(R"({"quarlo_clipboard_stack_profiles": true, "format_version": 1, )"
                      R"("profiles": {"name": "P"}})")
        << u"Stack profile export does not contain a profile list."_s;
}

// QFAIL leaves the test when nothing is thrown, and an exception that is not a UserError passes
// the catch and fails it too. The final check shows that a refused file leaves no profile behind.
void TestStackProfileFile::hostileFileFailsWithNothingStored() {
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    StoreFixture f;
    f.db().init_db();
    const QString path = f.env.path(u"hostile.json"_s);
    writeFile(path, content);
    try {
        import_stack_profiles(f.db(), path);
        QFAIL("the import did not fail");
    } catch (const UserError& e) {
        QCOMPARE(e.sentence(), message);
    }
    QVERIFY(f.db().list_stack_profiles().isEmpty());
}

// Bytes that cannot be decoded stop the import instead of skipping the record. "First" is stored,
// the unnamed record is skipped, "Broken" throws, and "Later" is never reached.
void TestStackProfileFile::invalidBase64EndsImportKeepingEarlierProfiles() {
    StoreFixture f;
    f.db().init_db();
    const QVariantMap badBytes{{u"content_type"_s, u"image"_s},
                               {u"content_blob"_s, QVariantMap{{u"bytes_base64"_s, u"@@not base64"_s}}}};
    const QVariantList records{profileRecord(u"First"_s, {TEXT_ITEM}), profileRecord(u""_s, {TEXT_ITEM}),
                               profileRecord(u"Broken"_s, {TEXT_ITEM, badBytes}),
                               profileRecord(u"Later"_s, {TEXT_ITEM})};
    try {
        import_stack_profile_records(f.db(), records);
        QFAIL("the import did not fail");
    } catch (const StackProfileFileError& e) {
        // The error carries the counts reached before the failure, so a caller can still report
        // what was imported.
        QCOMPARE(e.counts().imported, 1);
        QCOMPARE(e.counts().skipped, 1);
    }
    const QList<Record> rows = f.db().list_stack_profiles();
    // "Broken" begins with a valid item, yet none of it is stored: a profile is written whole or
    // not at all.
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.at(0).value(u"name"_s).toString(), u"First"_s);
}

// Runs fifteen records through one import. Three are kept and twelve skipped, and a skipped record
// does not stop the ones after it.
void TestStackProfileFile::unusableRecordsAreSkipped() {
    StoreFixture f;
    f.db().init_db();
    f.db().create_stack_profile(u"Work"_s, {TEXT_ITEM});
    const QVariantMap vault{{u"content_type"_s, u"text"_s}, {u"_stack_entity"_s, u"vault"_s}};
    const QVariantMap html{{u"content_type"_s, u"html"_s}};
    QVariantMap noItems{{u"name"_s, u"No items"_s}};
    // Names are cleaned and then compared with full case folding, so "team a" clashes with "Team
    // A", "STRASSE" with "Straße", and "WORK" with the stored "Work". The "Vault" and "Loose item"
    // records start with a usable item, so one bad item is enough to reject the whole record.
    const QVariantList records{
        u"not an object"_s,
        profileRecord(u"  Team \t A "_s, {TEXT_ITEM}),
        profileRecord(u"team a"_s, {TEXT_ITEM}),
        profileRecord(u"WORK"_s, {TEXT_ITEM}),
        profileRecord(u"Straße"_s, {TEXT_ITEM}),
        profileRecord(u"STRASSE"_s, {TEXT_ITEM}),
        profileRecord(u"Empty"_s, {}),
        noItems,
        profileRecord(u"Not a list"_s, {}, {{u"items"_s, u"text"_s}}),
        profileRecord(QString(65, u'n'), {TEXT_ITEM}),
        profileRecord(u"Mode"_s, {TEXT_ITEM}, {{u"load_mode"_s, u"merge"_s}}),
        profileRecord(u"Vault"_s, {TEXT_ITEM, vault}),
        profileRecord(u"Html"_s, {html}),
        profileRecord(u"Loose item"_s, {TEXT_ITEM, 5}),
        profileRecord(u"Kept"_s, {TEXT_ITEM}, {{u"lock_on_load"_s, true}, {u"description"_s, u" d "_s}}),
    };
    const ProfileImportCounts counts = import_stack_profile_records(f.db(), records);
    QCOMPARE(counts.imported, 3);
    QCOMPARE(counts.skipped, 12);
    const QList<Record> rows = f.db().list_stack_profiles();
    // The three imported profiles plus "Work", which was there before. They keep the order of the
    // record list.
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows.at(1).value(u"name"_s).toString(), u"Team A"_s);
    QCOMPARE(rows.at(2).value(u"name"_s).toString(), u"Straße"_s);
    QCOMPARE(rows.at(3).value(u"name"_s).toString(), u"Kept"_s);
    QCOMPARE(rows.at(3).value(u"lock_on_load"_s).toLongLong(), 1);
    QCOMPARE(rows.at(3).value(u"description"_s).toString(), u"d"_s);
    // This record gave no load_mode or color, so the defaults are filled in.
    QCOMPARE(rows.at(1).value(u"load_mode"_s).toString(), u"replace"_s);
    QCOMPARE(rows.at(1).value(u"color"_s).toString(), u"#6C63FF"_s);
}

// Delays are held between 0 and 5000 ms. The huge value does not fit in 32 bits and still ends at
// 5000, and text that is no number becomes 0 without the record being skipped.
void TestStackProfileFile::pasteDelayIsClampedOnImport_data() {
    QTest::addColumn<QVariant>("delay");
    QTest::addColumn<qint64>("stored");
    QTest::newRow("missing") << QVariant() << qint64(0);
    QTest::newRow("in range") << QVariant(qint64(1200)) << qint64(1200);
    QTest::newRow("negative") << QVariant(qint64(-50)) << qint64(0);
    QTest::newRow("huge") << QVariant(qint64(9000000000)) << qint64(5000);
    QTest::newRow("text") << QVariant(u"abc"_s) << qint64(0);
}

void TestStackProfileFile::pasteDelayIsClampedOnImport() {
    QFETCH(QVariant, delay);
    QFETCH(qint64, stored);
    StoreFixture f;
    f.db().init_db();
    QVariantMap r = profileRecord(u"P"_s, {TEXT_ITEM});
    // An invalid QVariant stands for a missing key, so nothing is inserted for that row.
    if (delay.isValid())
        r.insert(u"paste_delay_ms"_s, delay);
    // Must come before the next check: on an empty list, value(0) gives an empty record whose
    // delay reads as 0, which would pass in the rows that expect 0.
    QCOMPARE(import_stack_profile_records(f.db(), {r}).imported, 1);
    QCOMPARE(f.db().list_stack_profiles().value(0).value(u"paste_delay_ms"_s).toLongLong(), stored);
}

// Needs no database, since both functions work on the entry list alone. Sizes are counted in UTF-8
// bytes, and files named by a path are not opened for their size.
void TestStackProfileFile::estimateAndMissingFiles() {
    QTemporaryDir dir;
    const QString present = dir.filePath(u"here.txt"_s);
    writeFile(present, "x");
    const QString gone = dir.filePath(u"gone.txt"_s);
    // The path text mixes padding, a CRLF, an empty line and a final newline, so the lines must be
    // trimmed and blank ones dropped before looking for the files.
    const QList<Record> entries{
        entry(u"text"_s, u"äb"_s,
              {{u"_clipboard_formats"_s,
                QVariantList{QVariantMap{{u"text_value"_s, u"<b>"_s}},
                             QVariantMap{{u"data_blob"_s, QByteArray(10, 'r')}}}}}),
        entry(u"filepath"_s, u"  " + present + u"  \r\n\n" + gone + u"\n"_s),
        entry(u"filepath"_s, u"/snap/gone"_s, {{u"content_blob"_s, QByteArray(1000, 's')}}),
        entry(u"image"_s, QString(), {{u"content_blob"_s, QByteArray(7, 'i')}}),
    };
    // "äb" is 3 bytes because ä takes two, "<b>" is 3 and the format blob 10. The path texts count
    // in full, with blanks and line breaks, and the image adds 7. The single byte in here.txt is
    // not included.
    const qint64 texts = 3 + 3 + 10 + entries.at(1).value(u"content_text"_s).toString().toUtf8().size() +
                         QByteArray("/snap/gone").size() + 7;
    QCOMPARE(estimate_profile_bytes(entries), texts);
    // The 1000 bytes of the filepath entry's blob count only when the second argument is true.
    QCOMPARE(estimate_profile_bytes(entries, true), texts + 1000);
    // "/snap/gone" is not reported because its entry carries a blob that can stand in for the
    // file.
    QCOMPARE(missing_profile_files(entries), QStringList{gone});
}

}  // namespace test_stack_profile_file

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file.
QUARLO_TEST_GUILESS_MAIN(test_stack_profile_file::TestStackProfileFile)
#include "test_stack_profile_file.moc"
