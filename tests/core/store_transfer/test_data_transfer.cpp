/*
 * Exercises the export and import of history, favorites and Stack profiles with files on disk. The
 * usual path is to build a StoreFixture, write a file by hand or through an export, import it, and
 * compare the message, the counts and the stored rows; round trips import into a second Database
 * that shares the fixture's settings and clock. The expected messages are English literals, so
 * they depend on the language that initTestCase sets. Tests that change process-wide state, such
 * as the language, the umask or the log handler, put it back through a scope guard.
 */
#include "core/store/data_transfer.h"
#include "core/store/database.h"
#include "core/store/import_outcome.h"
#include "core/store/stack_profile_file.h"
#include "core/store/stack_profile_options.h"
#include "core/store/store_fixture.h"
#include "core/store/store_routines.h"
#include "core/store/transfer_file.h"
#include "png_header.h"
#include "utils/constants.h"
#include "utils/failure_text.h"
#include "utils/json_bridge.h"
#include "utils/paths.h"
#include "utils/session_umask.h"
#include "utils/settings_keys.h"
#include "utils/translator.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QtTest>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <stdexcept>
#include "support/test_suite.h"

namespace test_data_transfer {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The two imports at full scale take minutes under the address sanitizer; the build without
// it runs them.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;
#else
// A constant instead of an #if around the test bodies keeps the skipped code compiled in both
// builds.
constexpr bool SANITIZED = false;
#endif
const char FULL_SCALE_SKIP[] = "Full-scale import: run by the build without sanitizers.";
// Some tests expect this text as the message, others expect it to be absent. It is English, so it
// matches under the language set in initTestCase.
const QString TOO_LARGE =
    u"This file holds a value too large to import: one item can hold at most 15 MB."_s;

using Import = std::function<TransferOutcome(Database&, const QString&)>;

// The history import of one format, without an age limit.
Import history_import(bool csv) {
    // The flag is captured by value because the returned function outlives this call. The imports
    // also take a third argument that narrows what comes in; leaving it out here is what makes
    // them unrestricted.
    return [csv](Database& db, const QString& path) { return csv ? import_csv(db, path) : import_json(db, path); };
}

// Every log line, whatever its level, as the log file would hold it.
std::mutex logged_mutex;
// Guarded by logged_mutex, since Qt calls a message handler on whichever thread logs. The test
// that reads it clears it first, so lines from an earlier data row do not count against a later
// one.
QStringList logged;
QtMessageHandler previous_handler = nullptr;

// Qt accepts a plain function pointer as message handler, which leaves no place for captured
// state; that is why the recorded lines and the previous handler are globals.
void recordLog(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    {
        // The inner block ends the lock before the message is passed on, so the mutex is not held
        // while the previous handler does its own work.
        std::lock_guard lock(logged_mutex);
        logged.append(message);
    }
    if (previous_handler)
        previous_handler(type, context, message);
}

// The message of one import of `kind` ("history", "csv", "favorites" or "profiles").
QString import_message(const QString& kind, Database& db, const QString& file) {
    // Stack profile imports report a failure by throwing, the other kinds through the message of
    // their outcome; this helper turns both into a string. For profiles an empty string therefore
    // means success, while the other kinds return a sentence on success too.
    if (kind == u"profiles") {
        try {
            import_stack_profiles(db, file);
            return {};
        } catch (const std::exception& e) {
            // No "Import failed: " is put in front here, which is why the callers expect a bare
            // text for profiles and a prefixed one for the rest.
            return user_failure_text(e, u"errors.store_failed"_s);
        }
    }
    // A kind that is neither "profiles", "csv" nor "history" ends up as a favorites import, so a
    // misspelt kind in a data row would not be noticed here.
    return (kind == u"csv"       ? import_csv(db, file)
            : kind == u"history" ? import_json(db, file)
                                 : import_favorites_json(db, file))
        .message;
}

QByteArray json_of(const QVariant& value) {
    return json::dump(value, json::Layout::File);
}

// Stores one text item and returns its id, or 0 when the store gives none. The size passed on
// counts UTF-8 bytes, not characters: "später" has six characters but seven bytes.
qint64 add(Database& db, const QString& type, const QString& text, const QVariant& source = {}) {
    AddItemOptions o;
    o.content_text = text;
    // An invalid QVariant leaves the source unset, which is not the same as an empty source; the
    // signatures below keep the two apart.
    if (source.isValid())
        o.source_app = source.toString();
    return db.add_item(type, text.toUtf8().size(), o).value_or(0);
}

// The argument is a copy, so the caller's list keeps its order. Ignoring case matters in the
// history round trip, where the target spells a tag "WORK": a case-sensitive sort would give
// "WORK,später" there and "später,work" in the source, and the two signatures could not be matched
// by replacing the spelling.
QStringList sorted(QStringList names) {
    names.sort(Qt::CaseInsensitive);
    return names;
}

// Sorted, so that comparisons do not depend on the order in which the store returns the tags of an
// entry.
QStringList tag_names(Database& db, const QString& entity, qint64 owner) {
    QStringList names;
    for (const Record& tag : db.get_entity_tags(entity_kind_from_text(entity), owner))
        names.append(tag.value(record::NAME).toString());
    return sorted(names);
}

// What an import must give back of each history row; ids differ by design.
QStringList history_signature(Database& db) {
    // Builds one line per row in the order the store lists them, so comparing two signatures
    // compares the order of the rows as well as their contents. Images are passed over because
    // their bytes do not travel in a history file.
    QStringList out;
    for (const Record& row : db.get_all_items()) {
        if (row.value(record::CONTENT_TYPE).toString() == u"image")
            continue;
        out.append(QStringList{
            row.value(record::CONTENT_TYPE).toString(), row.value(record::CONTENT_TEXT).toString(),
            row.value(record::SOURCE_APP).isNull() ? u"<none>"_s
                                                   : row.value(record::SOURCE_APP).toString(),
            row.value(record::CREATED_AT).toString(), row.value(record::IS_PINNED).toString(),
            tag_names(db, u"history"_s, row.value(record::ID).toLongLong()).join(u',')}
                       .join(u" | "));
    }
    return out;
}

QStringList favorite_signature(Database& db) {
    // One line per favorite, in the store's default order. The link to a history row is not part
    // of it, because a favorite imported without its history cannot have one; the tests check that
    // field on its own.
    QStringList out;
    for (const Record& f : db.get_favorites()) {
        QStringList parts;
        for (const QString& key :
             {record::CATEGORY, record::DISPLAY_TITLE, record::ADDED_AT, record::CONTENT_TYPE,
              record::CONTENT_TEXT, record::SOURCE_APP, record::CREATED_AT, record::SIZE_BYTES,
              record::COLOR, record::USE_COUNT, record::LAST_USED_AT})
            parts.append(f.value(key).isNull() ? u"<null>"_s : f.value(key).toString());
        // The bytes enter as a digest, which keeps a failed comparison readable. A null blob
        // hashes like an empty one, so this field does not tell those two apart.
        parts.append(QString::fromLatin1(
            QCryptographicHash::hash(f.value(record::CONTENT_BLOB).toByteArray(),
                                     QCryptographicHash::Sha1)
                .toHex()));
        parts.append(tag_names(db, u"favorite"_s, f.value(record::ID).toLongLong()).join(u','));
        out.append(parts.join(u" | "));
    }
    return out;
}

// The history of every round trip: each kind the file carries, tags, pins, a formula-like
// text and source, a null source, and an image the history file leaves out.
void fill_history(StoreFixture& f) {
    // Adds six rows one minute apart, from 08:00 to 08:05 UTC, which get the ids 1 to 6 in a fresh
    // store. The literal CSV in exportFilesHaveTheirLayout spells out these ids, times and texts,
    // so a row added, moved or reworded here must be changed there too.
    Database& db = f.db();
    const qint64 work = db.create_tag(u"work"_s, u"#FF0000"_s);
    const qint64 later = db.create_tag(u"später"_s);
    f.clock.set(QDateTime(QDate(2024, 1, 2), QTime(8, 0, 0), Qt::UTC));
    const qint64 plain = add(db, u"text"_s, u"hello, \"world\"\nsecond line"_s, u"editor"_s);
    f.clock.advance_secs(60);
    add(db, u"link"_s, u"https://example.com/a?b=c"_s, u"browser"_s);
    f.clock.advance_secs(60);
    const qint64 files = add(db, u"filepath"_s, u"/home/u/a.txt\n/home/u/b c.txt"_s);
    f.clock.advance_secs(60);
    // The text begins with "=" and the source with "@", both of which a spreadsheet could take for
    // a formula. The CSV export puts an apostrophe in front of such cells and the import must take
    // it off again.
    const qint64 formula = add(db, u"text"_s, u"=HYPERLINK(\"x\")"_s, u"@tool"_s);
    f.clock.advance_secs(60);
    add(db, u"text"_s, u"=kept as typed"_s);
    f.clock.advance_secs(60);
    AddItemOptions image;
    image.content_blob = png_of_size(4, 4);
    db.add_item(u"image"_s, image.content_blob->size(), image);
    // The tags are passed with the later one first, while the export is expected to write
    // "work;später"; the order given here is not the order in the file.
    db.set_entity_tags(EntityKind::History, plain, {later, work});
    db.set_entity_tags(EntityKind::History, formula, {work});
    // Pinning the third row moves it to the top of both exports, ahead of newer ones.
    db.set_pin_states({{files, true}});
}

}  // namespace

// Qt Test runs the private slots as tests, except for initTestCase, which runs once before them,
// and the slots ending in _data, whose rows feed the slot of the same name. The class has no data
// members, so tests share nothing through it; those that need a store create their own
// StoreFixture.
class TestDataTransfer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void historyRoundTrip_data();
    void historyRoundTrip();
    void exportFilesHaveTheirLayout();
    void collectionsAndProfilesTravelWithTheHistory();
    void favoritesRoundTrip();
    void favoritesComeBackLinkedToTheirRows_data();
    void favoritesComeBackLinkedToTheirRows();
    void favoriteRecordsCheckedOneByOne();
    void hostileFiles_data();
    void hostileFiles();
    void hugePayloadStopsTheRead();
    void valuesBeyondOneItemStopTheRead_data();
    void valuesBeyondOneItemStopTheRead();
    void valuesUpToOneItemStillImport_data();
    void valuesUpToOneItemStillImport();
    void failurePartWayKeepsAndReportsWhatWasStored();
    void importMessagesAgreeWithTheImportedCount_data();
    void importMessagesAgreeWithTheImportedCount();
    void storeFailureInsideABatch_data();
    void storeFailureInsideABatch();
    void capCountsOnlyRowsStillThere();
    void importedRowsMeetTheCapWithTheirTimeAndTags();
    void previewCountsWhatTheAgeCleanupWouldTake_data();
    void previewCountsWhatTheAgeCleanupWouldTake();
    void importOfWhatFitsKeepsTheNewestAndEveryPin_data();
    void importOfWhatFitsKeepsTheNewestAndEveryPin();
    void aLeadingByteOrderMarkIsPartOfTheText_data();
    void aLeadingByteOrderMarkIsPartOfTheText();
    void filesAboveTheCeilingAreRefusedUnread_data();
    void filesAboveTheCeilingAreRefusedUnread();
    void damagedFilesLeaveNoContentInTheLog_data();
    void damagedFilesLeaveNoContentInTheLog();
    void exportIntoAnUnwritablePlace();
    void aSharedProfileTakesTheSessionUmaskExportsStayPrivate();
};

void TestDataTransfer::initTestCase() {
    // A line per stored row would drown the output of the large imports.
    QLoggingCategory::setFilterRules(u"database.debug=false\ndatabase.info=false"_s);
    // The expected messages are written out in English, so the language has to be fixed before the
    // first test and before the first _data slot that calls i18n::get.
    i18n::init(paths::locale_dir(), u"en"_s);
}

void TestDataTransfer::historyRoundTrip_data() {
    QTest::addColumn<bool>("csv");
    QTest::newRow("JSON") << false;
    QTest::newRow("CSV") << true;
}

// Exports the sample history, imports it into an empty second store and compares both by
// signature, then imports the same file again to see that nothing is doubled. Both formats go
// through the same steps and must give the same numbers.
void TestDataTransfer::historyRoundTrip() {
    QFETCH(bool, csv);
    StoreFixture f;
    f.db().init_db();
    fill_history(f);
    const QString file = f.env.path(csv ? u"history.csv"_s : u"history.json"_s);
    const TransferOutcome out = csv ? export_csv(f.db(), file) : export_json(f.db(), file);
    // The image counts as exported although its bytes stay behind, so the import of these six rows
    // brings in five and skips one.
    QCOMPARE(out.count, 6);
    QCOMPARE(out.message, u"Exported 6 items."_s);
    const QByteArray first = readFile(file);
    QCOMPARE((csv ? export_csv(f.db(), file) : export_json(f.db(), file)).count, 6);
    // A second export to the same path must give identical bytes: it replaces the file instead of
    // appending to it, and nothing in the output depends on the moment of writing.
    QCOMPARE(readFile(file), first);

    Database target(f.env.path(u"app/data/target.db"_s), f.settings, f.clock);
    target.init_db();
    target.create_tag(u"WORK"_s);  // ASCII case aside the same tag: reused, not doubled
    // More than a year after the sample rows, so a row stamped with the time of import instead of
    // its own created_at would differ in the signature.
    f.clock.set(QDateTime(QDate(2025, 6, 1), QTime(9, 0, 0), Qt::UTC));
    const Import import = history_import(csv);
    const TransferOutcome in = import(target, file);
    QCOMPARE(in.message, u"Imported 5 items, skipped 1."_s);
    QCOMPARE(in.count, 5);
    QStringList expected = history_signature(f.db());
    // The target keeps its own spelling of the tag, so the expected lines are adapted. The first
    // pattern catches "work" as the sole tag of a row, the second catches it after another one:
    // "später,work" becomes "später,WORK".
    expected.replaceInStrings(u"| work"_s, u"| WORK"_s).replaceInStrings(u",work"_s, u",WORK"_s);
    QCOMPARE(history_signature(target), expected);
    // "WORK" and "später"; a third entry would mean the import had created "work" beside the
    // existing tag.
    QCOMPARE(target.list_tags().size(), 2);

    const TransferOutcome again = import(target, file);
    QCOMPARE(again.count, 0);
    // The five rows already stored and the image make up the six skipped.
    QCOMPARE(again.message, u"Imported 0 items, skipped 6."_s);
}

// Pins the exported files down to their bytes and key order, which the round trips cannot do: an
// export and an import that changed together would still agree with each other.
void TestDataTransfer::exportFilesHaveTheirLayout() {
    StoreFixture f;
    f.db().init_db();
    fill_history(f);
    const QString csv = f.env.path(u"h.csv"_s);
    QCOMPARE(export_csv(f.db(), csv).count, 6);
    const QByteArray text = readFile(csv);
    QVERIFY(!text.startsWith("\xEF\xBB\xBF"));
    // The pinned row 3 comes first, then the others from newest to oldest. Records end in CRLF
    // while a line break inside a cell stays a bare LF, quotes inside a cell are doubled, a null
    // source is an empty cell, and tags are joined with a semicolon. Guard and quoting combine in
    // row 4: =HYPERLINK("x") first gets its apostrophe, then the whole cell is quoted.
    QCOMPARE(text, QByteArray(
                       "id,content_type,content_text,source_app,created_at,is_pinned,tags\r\n"
                       "3,filepath,\"/home/u/a.txt\n/home/u/b c.txt\",,2024-01-02T08:02:00Z,1,\r\n"
                       "6,image,[image],,2024-01-02T08:05:00Z,0,\r\n"
                       "5,text,'=kept as typed,,2024-01-02T08:04:00Z,0,\r\n"
                       "4,text,\"'=HYPERLINK(\"\"x\"\")\",'@tool,2024-01-02T08:03:00Z,0,work\r\n"
                       "2,link,https://example.com/a?b=c,browser,2024-01-02T08:01:00Z,0,\r\n"
                       "1,text,\"hello, \"\"world\"\"\nsecond line\",editor,2024-01-02T08:00:00Z,0,"
                       "work;sp\xC3\xA4ter\r\n"));

    const QString json = f.env.path(u"h.json"_s);
    export_json(f.db(), json);
    // Parsed into an ordered map because a QVariantMap would sort its keys, and the order written
    // in the file could no longer be checked.
    const QVariant doc = json::parse(readFile(json), json::ObjectAs::Ordered);
    const OrderedMap top = doc.value<OrderedMap>();
    QCOMPARE(top.keys(), (QStringList{u"quarlo_clipboard_manager_export"_s, u"items"_s, u"tags"_s,
                                      u"collections"_s, u"stack_profiles"_s}));
    // The first item is the pinned file row, which has no source; JSON writes that as null where
    // the CSV has an empty cell.
    const OrderedMap item = top.value(u"items"_s).toList().first().value<OrderedMap>();
    QCOMPARE(item.keys(),
             (QStringList{u"id"_s, u"content_type"_s, u"content_text"_s, u"source_app"_s,
                          u"created_at"_s, u"is_pinned"_s, u"tags"_s}));
    QVERIFY(item.value(u"source_app"_s).isNull());
    QCOMPARE(item.value(u"is_pinned"_s).toLongLong(), 1);
    QVERIFY(readFile(json).contains("\"später\""));  // non-ASCII written as it is
    QVERIFY(readFile(json).startsWith("{\n  \"quarlo_clipboard_manager_export\": true,\n"));
}

// One history file also carries collections and Stack profiles. The test sets up obstacles on both
// sides, a deleted tag in the source and a clashing collection name in the target, and checks what
// is translated, dropped or reset on the way.
void TestDataTransfer::collectionsAndProfilesTravelWithTheHistory() {
    StoreFixture f;
    f.db().init_db();
    Database& db = f.db();
    add(db, u"text"_s, u"one"_s);
    const qint64 red = db.create_tag(u"red"_s);
    // Deleted again after the collection is saved, which leaves the rule pointing at a tag that no
    // longer exists. The import must drop that reference and must not bring the tag back.
    const qint64 gone = db.create_tag(u"gone"_s);
    const qint64 blue = db.create_tag(u"blue"_s);
    CollectionDraft tagged;
    tagged.name = u"Tagged"_s;
    tagged.scope = u"both"_s;
    tagged.match_mode = u"any"_s;
    tagged.rules =
        QVariantMap{{u"tag_ids"_s, QVariantList{blue, gone, red}}, {u"tag_mode"_s, u"all"_s}};
    tagged.query_text = u"report"_s;
    tagged.color = u"#00FF00"_s;
    db.save_collection(tagged);
    CollectionDraft work;
    work.name = u"Work"_s;
    work.rules = QVariantMap{{u"tag_ids"_s, QVariantList{red}}};
    db.save_collection(work);
    db.delete_tag(gone);
    const QByteArray png = png_of_size(3, 2);
    StackProfileOptions options;
    options.paste_delay_ms = 250;
    const qint64 profile = db.create_stack_profile(
        u"Replies"_s,
        {Record{{record::CONTENT_TYPE, u"text"_s}, {record::CONTENT_TEXT, u"Thanks!"_s}},
         Record{{record::CONTENT_TYPE, u"image"_s}, {record::CONTENT_BLOB, png}}},
        options);
    // Usage belongs to the store it happened in: the imported copy is expected with a use count of
    // 0 and no last use, and this call makes sure the source has something else.
    db.mark_stack_profile_used(profile);
    const QString file = f.env.path(u"all.json"_s);
    QCOMPARE(export_json(db, file).count, 1);

    Database target(f.env.path(u"app/data/target.db"_s), f.settings, f.clock);
    target.init_db();
    // Takes a tag id in the target before the import, so rule ids copied over as they stand would
    // point to the wrong tags.
    const qint64 other = target.create_tag(u"other"_s);
    CollectionDraft taken;
    taken.name = u"work"_s;
    target.save_collection(taken);
    target.create_stack_profile(
        u"Existing"_s, {Record{{record::CONTENT_TYPE, u"text"_s}, {record::CONTENT_TEXT, u"x"_s}}});
    // An imported profile gets the time of import as its creation time; without this hour the
    // check could not tell it from the original time.
    f.clock.advance_secs(3600);
    QCOMPARE(import_json(target, file).count, 1);

    // "Work" clashes with "work" in other letter case: not imported, and it made no tag.
    const QList<Record> collections = target.list_collections();
    // The target's own "work" and the imported "Tagged". The existing one comes first in the list,
    // hence index 1 below.
    QCOMPARE(collections.size(), 2);
    const Record imported = collections.at(1);
    QCOMPARE(imported.value(record::NAME).toString(), u"Tagged"_s);
    QCOMPARE(imported.value(record::SCOPE).toString(), u"both"_s);
    QCOMPARE(imported.value(record::MATCH_MODE).toString(), u"any"_s);
    QCOMPARE(imported.value(record::QUERY_TEXT).toString(), u"report"_s);
    QCOMPARE(imported.value(record::COLOR).toString(), u"#00FF00"_s);
    QStringList names;
    QHash<qint64, QString> by_id;
    for (const Record& tag : target.list_tags())
        by_id.insert(tag.value(record::ID).toLongLong(), tag.value(record::NAME).toString());
    // Rules store ids that belong to one database, so the ids of the imported rule are turned back
    // into names through the target's own tag list.
    for (const QVariant& id : imported.value(record::RULES).toMap().value(u"tag_ids"_s).toList())
        names.append(by_id.value(id.toLongLong()));
    QCOMPARE(names, (QStringList{u"blue"_s, u"red"_s}));
    QVERIFY(!by_id.contains(other + 10));
    QCOMPARE(imported.value(record::RULES).toMap().value(u"tag_mode"_s).toString(), u"all"_s);
    // The stored rule holds ids alone; no key with tag names may be left in it.
    QVERIFY(!imported.value(record::RULES).toMap().contains(u"tag_names"_s));
    // "other", "blue" and "red". A fourth would be the deleted tag.
    QCOMPARE(by_id.size(), 3);

    const QList<Record> profiles = target.list_stack_profiles();
    QCOMPARE(profiles.size(), 2);
    QCOMPARE(profiles.at(1).value(record::NAME).toString(), u"Replies"_s);
    QCOMPARE(profiles.at(1).value(record::USE_COUNT).toLongLong(), 0);
    QCOMPARE(profiles.at(1).value(record::CREATED_AT).toString(), utc_time_text(f.clock.now_utc()));
    QVERIFY(profiles.at(1).value(record::LAST_USED_AT).isNull());
    QCOMPARE(profiles.at(1).value(u"paste_delay_ms"_s).toLongLong(), 250);
    // The items of a profile are read through get_stack_profile, by the id from the list.
    const QVariantList entries =
        target.get_stack_profile(profiles.at(1).value(record::ID).toLongLong())
            ->value(u"items"_s)
            .toList();
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0).toMap().value(record::CONTENT_TEXT).toString(), u"Thanks!"_s);
    QCOMPARE(entries.at(1).toMap().value(record::CONTENT_BLOB).toByteArray(), png);
}

// Covers a favorite linked to a history row, an image and a file with stored bytes, with titles,
// categories, colors, use counts and tags spread over them. The target receives the favorites file
// without any history, so the link is the one thing expected to be lost.
void TestDataTransfer::favoritesRoundTrip() {
    StoreFixture f;
    f.db().init_db();
    Database& db = f.db();
    const QByteArray png = png_of_size(8, 5);
    // Starts like a ZIP archive but is not one. The bytes must come back unchanged, so nothing on
    // the way may insist on opening them.
    const QByteArray snapshot("PK\x03\x04 pretend archive");
    const qint64 history_row = add(db, u"text"_s, u"linked"_s);
    const qint64 a = *db.add_favorite({{record::ID, history_row},
                                       {record::CONTENT_TYPE, u"text"_s},
                                       {record::CONTENT_TEXT, u"linked"_s},
                                       {record::SOURCE_APP, u"mail"_s},
                                       {record::SIZE_BYTES, 6}},
                                      u"Work"_s);
    // A second between the additions gives the favorites different times and with that a fixed
    // order in the export and in the signatures.
    f.clock.advance_secs(1);
    const qint64 b = *db.add_favorite({{record::CONTENT_TYPE, u"image"_s},
                                       {record::CONTENT_BLOB, png},
                                       {record::SIZE_BYTES, png.size()},
                                       {record::COLOR, u"#123456"_s}});
    f.clock.advance_secs(1);
    const qint64 c = *db.add_favorite({{record::CONTENT_TYPE, u"filepath"_s},
                                       {record::CONTENT_TEXT, u"/tmp/x.txt"_s},
                                       {record::CONTENT_BLOB, snapshot},
                                       {record::SIZE_BYTES, snapshot.size()}},
                                      u"Files"_s);
    db.update_favorite_title(a, u"My title"_s);
    // Used twice, so the file must carry a count of 2. Unlike a Stack profile, a favorite keeps
    // its use count and last use through an import; the signature includes both.
    db.mark_favorite_used(b);
    db.mark_favorite_used(b);
    db.set_entity_tags(EntityKind::Favorite, a, {db.create_tag(u"x"_s), db.create_tag(u"y"_s)});
    db.set_entity_tags(EntityKind::Favorite, c, {db.create_tag(u"z"_s)});
    const QString file = f.env.path(u"fav.json"_s);
    const TransferOutcome out = export_favorites_json(db, file);
    QCOMPARE(out.count, 3);
    const QByteArray first = readFile(file);
    export_favorites_json(db, file);
    QCOMPARE(readFile(file), first);
    const OrderedMap top = json::parse(first, json::ObjectAs::Ordered).value<OrderedMap>();
    QCOMPARE(top.keys(), (QStringList{u"quarlo_clipboard_manager_favorites_export"_s,
                                      u"favorites"_s, u"tags"_s}));
    const QVariantList records = top.value(u"favorites"_s).toList();
    QCOMPARE(records.at(1).value<OrderedMap>().keys().last(2),
             (QStringList{u"content_blob_base64"_s, u"tags"_s}));
    // The last record is the first favorite added, the text without bytes. Its key for the bytes
    // is left out, not written as null.
    QVERIFY(!records.at(2).value<OrderedMap>().contains(u"content_blob_base64"_s));

    Database target(f.env.path(u"app/data/target.db"_s), f.settings, f.clock);
    target.init_db();
    // The added_at of an imported favorite must come from the file; an hour later, the time of
    // import would be seen as a difference.
    f.clock.advance_secs(3600);
    const TransferOutcome in = import_favorites_json(target, file);
    QCOMPARE(in.message, u"Imported 3 items, skipped 0."_s);
    QCOMPARE(favorite_signature(target), favorite_signature(db));
    // The target has no history rows, so even the favorite that was linked in the source must
    // arrive with no link instead of an id from another database.
    for (const Record& favorite : target.get_favorites())
        QVERIFY(favorite.value(record::ITEM_ID).isNull());
    QCOMPARE(import_favorites_json(target, file).message, u"Imported 0 items, skipped 3."_s);
}

void TestDataTransfer::favoritesComeBackLinkedToTheirRows_data() {
    QTest::addColumn<bool>("history_first");
    QTest::newRow("history, then favorites") << true;
    QTest::newRow("favorites, then history") << false;
}

// A favorite exported with its history row comes back linked to it, whichever of the two files
// is imported first; a favorite that had no row stays without one.
void TestDataTransfer::favoritesComeBackLinkedToTheirRows() {
    QFETCH(bool, history_first);
    StoreFixture f;
    f.db().init_db();
    Database& db = f.db();
    // Keyed by content type, so the loop at the end can look up the expected text of a favorite
    // from its type. That works because the three linked entries have three different types.
    const QMap<QString, QString> linked{{u"text"_s, u"a reply"_s},
                                        {u"link"_s, u"https://example.com/x"_s},
                                        {u"filepath"_s, u"/home/u/a.txt"_s}};
    for (auto it = linked.cbegin(); it != linked.cend(); ++it) {
        const qint64 row = add(db, it.key(), it.value());
        // Passing the row's id is what links the favorite; the one added by hand below leaves it
        // out.
        QVERIFY(db.add_favorite({{record::ID, row}, {record::CONTENT_TYPE, it.key()}, {record::CONTENT_TEXT, it.value()}}));
    }
    add(db, u"text"_s, u"no favorite"_s);
    QVERIFY(db.add_favorite({{record::CONTENT_TYPE, u"text"_s}, {record::CONTENT_TEXT, u"typed by hand"_s}}));
    const QString history = f.env.path(u"history.json"_s);
    const QString favorites = f.env.path(u"favorites.json"_s);
    // Both files hold four entries but not the same four: the history has a row without a
    // favorite, the favorites have one without a row.
    QCOMPARE(export_json(db, history).count, 4);
    QCOMPARE(export_favorites_json(db, favorites).count, 4);

    Database target(f.env.path(u"app/data/target.db"_s), f.settings, f.clock);
    target.init_db();
    // In the second order the favorites arrive while no row exists yet, so it is the history
    // import that has to complete the link.
    if (history_first) {
        QCOMPARE(import_json(target, history).count, 4);
        QCOMPARE(import_favorites_json(target, favorites).count, 4);
    } else {
        QCOMPARE(import_favorites_json(target, favorites).count, 4);
        QCOMPARE(import_json(target, history).count, 4);
    }
    int linked_count = 0;
    for (const Record& favorite : target.get_favorites()) {
        const QString type = favorite.value(record::CONTENT_TYPE).toString();
        const QString text = favorite.value(record::CONTENT_TEXT).toString();
        if (text == u"typed by hand") {
            QVERIFY(favorite.value(record::ITEM_ID).isNull());
            continue;
        }
        QCOMPARE(linked.value(type), text);
        // Ids differ between the stores, so the expected row is found by type and exact text, and
        // the favorite must point to that row's id in the target.
        const std::optional<Record> row = target.find_exact_item(type, text);
        QVERIFY(row);
        QCOMPARE(favorite.value(record::ITEM_ID).toLongLong(), row->value(record::ID).toLongLong());
        QCOMPARE(target.favorite_categories_of_item(row->value(record::ID).toLongLong()), QStringList{u"General"_s});
        ++linked_count;
    }
    // Without this count the loop would also pass if linked favorites were missing from the store.
    QCOMPARE(linked_count, 3);
    // Nothing is imported twice, linked or not.
    QCOMPARE(import_favorites_json(target, favorites).message, u"Imported 0 items, skipped 4."_s);
    QCOMPARE(import_json(target, history).count, 0);
    QCOMPARE(target.get_favorites().size(), 4);
}

// Seven records in one file, good and bad mixed, show that a bad favorite is skipped on its own
// without ending the import, and that a damaged field in a usable record is replaced by a default.
void TestDataTransfer::favoriteRecordsCheckedOneByOne() {
    StoreFixture f;
    f.db().init_db();
    auto image = [](const QByteArray& png) {
        return QVariantMap{{u"content_type"_s, u"image"_s},
                           {u"content_blob_base64"_s, QString::fromLatin1(png.toBase64())}};
    };
    // The text is usable, so undecodable bytes cost the record just those bytes. The other fields
    // fall back one by one: the count to 0, the added time to the present, the empty category to
    // "General", and 12:00 at +02:00 is stored as 10:00 UTC.
    QVariantMap bad_bytes_text{{u"content_text"_s, u"kept, without bytes"_s},
                               {u"content_blob_base64"_s, u"not base64!"_s},
                               {u"use_count"_s, u"often"_s},
                               {u"created_at"_s, u"2024-03-01T12:00:00+02:00"_s},
                               {u"added_at"_s, u"a word"_s},
                               {u"category"_s, u""_s}};
    // A negative count becomes 0 and a bare date becomes midnight UTC. Of the three tags just "a"
    // is left: the 40-character name is dropped and "A" is the same tag in other case.
    QVariantMap negative{{u"content_type"_s, u"link"_s},
                         {u"content_text"_s, u"https://x.example"_s},
                         {u"use_count"_s, -4},
                         {u"last_used_at"_s, u"2024-03-02"_s},
                         {u"tags"_s, QVariantList{u"a"_s, QString(40, u'n'), u"A"_s}}};
    // The first two images are a few bytes on disk but claim 400 and 48 million pixels, and are
    // skipped for the claim. The fourth record has neither readable bytes nor a text, the fifth
    // has no content whatever; together these are the four skipped.
    const QVariantList list{
        image(png_claiming(20000, 20000)),
        image(png_claiming(16000, 3000)),
        image(png_of_size(16, 16)),
        QVariantMap{{u"content_type"_s, u"image"_s}, {u"content_blob_base64"_s, u"@@@@"_s}},
        QVariantMap{{u"content_type"_s, u"text"_s}},
        bad_bytes_text,
        negative};
    const QString file = f.env.path(u"fav.json"_s);
    writeFile(file, json_of(list));  // a bare array is a record list too
    QCOMPARE(import_favorites_json(f.db(), file).message, u"Imported 3 items, skipped 4."_s);

    // Oldest first returns the three in the order of the file, which the indexes below rely on.
    const QList<Record> rows = f.db().get_favorites(std::nullopt, FavoriteSort::Oldest);
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).value(record::CONTENT_TYPE).toString(), u"image"_s);
    QCOMPARE(rows.at(0).value(record::CONTENT_BLOB).toByteArray(), png_of_size(16, 16));
    const Record& text = rows.at(1);
    QCOMPARE(text.value(record::CATEGORY).toString(), u"General"_s);
    QVERIFY(text.value(record::CONTENT_BLOB).isNull());
    // The length of "kept, without bytes" in UTF-8; the size follows the text once the bytes are
    // gone.
    QCOMPARE(text.value(record::SIZE_BYTES).toLongLong(), 19);
    QCOMPARE(text.value(record::USE_COUNT).toLongLong(), 0);
    QCOMPARE(text.value(record::CREATED_AT).toString(), u"2024-03-01T10:00:00Z"_s);
    QCOMPARE(text.value(record::ADDED_AT).toString(), utc_time_text(f.clock.now_utc()));
    const Record& link = rows.at(2);
    QCOMPARE(link.value(record::USE_COUNT).toLongLong(), 0);
    QCOMPARE(link.value(record::LAST_USED_AT).toString(), u"2024-03-02T00:00:00Z"_s);
    QCOMPARE(tag_names(f.db(), u"favorite"_s, link.value(record::ID).toLongLong()),
             QStringList{u"a"_s});
}

void TestDataTransfer::hostileFiles_data() {
    QTest::addColumn<QString>("kind");  // "history", "csv" or "favorites"
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QString invalid = u"This file does not contain a list of items to import."_s;
    // Looked up here instead of written out. This works because initTestCase has loaded the
    // language before a _data slot runs.
    const QString not_json = u"Import failed: "_s + i18n::get(u"export.messages.not_json"_s);
    QTest::newRow("not JSON") << u"history"_s << QByteArray("{\"items\": [") << not_json;
    QTest::newRow("favorites, not JSON") << u"favorites"_s << QByteArray("nope") << not_json;
    QTest::newRow("object without items")
        << u"history"_s << QByteArray("{\"tags\": []}") << invalid;
    QTest::newRow("items not a list") << u"history"_s << QByteArray("{\"items\": {}}") << invalid;
    QTest::newRow("a bare number") << u"favorites"_s << QByteArray("42") << invalid;
    // A valid file of the other kind: the history import looks for its own list and must not take
    // "favorites" for it.
    QTest::newRow("favorites file given as history")
        << u"history"_s << QByteArray("{\"favorites\": []}") << invalid;
    // The second record is fine but is never reached. As nothing was stored before the error, the
    // message says "failed" and not "stopped after".
    QTest::newRow("first record not an object")
        << u"history"_s << QByteArray("[7, {\"content_text\": \"x\"}]")
        << u"Import failed: Record 1 is not an object."_s;
    QTest::newRow("favorite record not an object")
        << u"favorites"_s << QByteArray("{\"favorites\": [\"x\"]}")
        << u"Import failed: Record 1 is not an object."_s;
    // The byte E9 is "é" in Latin-1 but not valid UTF-8 here. JSON reports it as text that is not
    // JSON, while the CSV import below names the encoding.
    QTest::newRow("history not UTF-8")
        << u"history"_s << QByteArray("[{\"content_text\": \"caf\xE9\"}]") << not_json;
    QTest::newRow("CSV not UTF-8") << u"csv"_s << QByteArray("content_text\r\ncaf\xE9\r\n")
                                   << u"Import failed: The file is not UTF-8 text."_s;
    // The row "ok" is complete and stands before the open quote, yet the test expects an empty
    // history: an unclosed quote makes the whole file unusable, not just its last record.
    QTest::newRow("CSV quote never closed")
        << u"csv"_s << QByteArray("content_text\r\nok\r\n\"open\r\n")
        << u"Import failed: "_s + i18n::get(u"export.messages.not_csv"_s);
    // This is not a failure of the file. The record is counted as skipped and the import ends
    // normally with nothing stored.
    QTest::newRow("favorite of an unknown type")
        << u"favorites"_s << QByteArray("[{\"content_type\": \"sound\", \"content_text\": \"x\"}]")
        << u"Imported 0 items, skipped 1."_s;
}

void TestDataTransfer::hostileFiles() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    StoreFixture f;
    f.db().init_db();
    const QString file = f.env.path(u"hostile"_s);
    writeFile(file, bytes);
    // Called directly instead of through import_message, because the count of the outcome is
    // checked as well.
    const TransferOutcome out = kind == u"csv"       ? import_csv(f.db(), file)
                                : kind == u"history" ? import_json(f.db(), file)
                                                     : import_favorites_json(f.db(), file);
    QCOMPARE(out.count, 0);
    QCOMPARE(out.message, message);
    QCOMPARE(f.itemCount(), 0);
    QCOMPARE(f.db().get_favorites().size(), 0);
}

void TestDataTransfer::hugePayloadStopsTheRead() {
    if (SANITIZED)
        QSKIP(FULL_SCALE_SKIP);
    StoreFixture f;
    f.db().init_db();
    // 280 000 000 Base64 characters promise more than 200 MiB.
    QByteArray bytes = "{\"favorites\": [{\"content_text\": \"small\"}, {\"content_type\": \"image\", "
                       "\"content_blob_base64\": \"";
    // Four Base64 characters stand for three bytes, so these decode to 210 000 000 bytes, just
    // above the 209 715 200 of 200 MiB.
    bytes.append(QByteArray(280000000, 'A'));
    bytes.append("\"}]}");
    const QString file = f.env.path(u"huge.json"_s);
    writeFile(file, bytes);
    // Frees the test's own copy, so that the file is not held in memory twice while the import
    // reads it.
    bytes.clear();
    const TransferOutcome out = import_favorites_json(f.db(), file);
    QCOMPARE(out.message, u"Import failed: "_s + TOO_LARGE);
    // The small favorite before the oversized one is valid, but none of the file may be stored.
    QCOMPARE(f.db().get_favorites().size(), 0);
}

// A value no item can hold ends the read where it grows past that bound: nothing of the file
// is imported, CSV and JSON alike, whatever follows.
void TestDataTransfer::valuesBeyondOneItemStopTheRead_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("refused");
    // ASCII letters take one byte each, so this is a single byte over the limit.
    const QByteArray over(MAX_ITEM_SIZE + 1, 'a');
    const QByteArray small = "{\"content_text\": \"small\"}";
    // The valid record in front would be stored if the import worked as it read, so this row also
    // shows that the refusal comes before storing.
    QTest::newRow("history JSON text")
        << u"history"_s << "{\"items\": [" + small + ", {\"content_text\": \"" + over + "\"}]}" << true;
    // The formula guard's apostrophe aside, the cell is past the limit.
    QTest::newRow("history CSV cell")
        << u"csv"_s << "content_text\r\nsmall\r\n\"" + QByteArray(MAX_ITEM_SIZE + 1024, 'a') + "\"\r\n" << true;
    // Refused while it is read, before the quote it never closes.
    QTest::newRow("history CSV cell still growing")
        << u"csv"_s << "content_text\r\n\"" + QByteArray(MAX_ITEM_SIZE + 3 * 1048576, 'a') << true;
    // The escape is six characters in the file but decodes to two bytes, and the decoded size is
    // what counts. Half the limit plus one of them gives two bytes too many; with a limit of 10
    // that would be 6 escapes and 12 bytes.
    QTest::newRow("JSON escapes count as what they decode to")
        << u"history"_s << "[{\"content_text\": \"" + QByteArray("\\u00e9").repeated(MAX_ITEM_SIZE / 2 + 1) + "\"}]"
        << true;
    // Keys are held to the same bound as values, so a file cannot get round it by putting the long
    // text on the left of the colon.
    QTest::newRow("a key") << u"history"_s << "[{\"" + over + "\": 1}]" << true;
    QTest::newRow("favorite text")
        << u"favorites"_s << "[{\"content_text\": \"" + over + "\"}]" << true;
    QTest::newRow("Stack profile name")
        << u"profiles"_s << "{\"profiles\": [{\"name\": \"" + over + "\"}]}" << true;
    // The wider bound belongs to the value of "bytes_base64" alone. The text in the next key must
    // be measured as a text again, even one level deeper inside a list.
    QTest::newRow("a text after bytes is a text again")
        << u"profiles"_s << "{\"profiles\": [{\"bytes_base64\": \"AAAA\", \"note\": [\"" + over + "\"]}]}"
        << true;
    // Snapshots and images travel as Base64, which may outgrow a text.
    QTest::newRow("Stack profile bytes")
        << u"profiles"_s
        << "{\"quarlo_clipboard_stack_profiles\": true, \"format_version\": 1, \"profiles\": [{\"name\": "
           "\"p\", \"items\": [{\"content_type\": \"text\", \"content_text\": \"x\", \"formats\": "
           "{\"bytes_base64\": \"" + QByteArray(MAX_ITEM_SIZE + 4, 'A') + "\"}}]}]}"
        << false;
}

void TestDataTransfer::valuesBeyondOneItemStopTheRead() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, refused);
    StoreFixture f;
    f.db().init_db();
    const QString file = f.env.path(u"oversized"_s);
    writeFile(file, bytes);
    const QString message = import_message(kind, f.db(), file);
    const QString prefix = kind == u"profiles" ? QString() : u"Import failed: "_s;
    // A row that is not refused for size may still fail for another reason, so there the test asks
    // for no more than the absence of this message. A refused row must match it exactly.
    if (refused)
        QCOMPARE(message, prefix + TOO_LARGE);
    else
        QVERIFY2(!message.contains(TOO_LARGE), qPrintable(message.left(200)));
    QCOMPARE(f.itemCount(), 0);
    QCOMPARE(f.db().get_favorites().size(), 0);
}

// The largest texts an item holds still come in, counted as the store counts them.
void TestDataTransfer::valuesUpToOneItemStillImport_data() {
    QTest::addColumn<bool>("csv");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("stored");
    QTest::newRow("JSON text of the limit")
        << false << "[{\"content_text\": \"" + QByteArray(MAX_ITEM_SIZE, 'a') + "\"}]" << MAX_ITEM_SIZE;
    // Half the limit in escapes, two bytes each, meets the limit exactly; this needs MAX_ITEM_SIZE
    // to be even. In the file the escaped text is three times as long, so a check on the raw
    // length would refuse it.
    QTest::newRow("JSON escapes decoding to the limit")
        << false << "[{\"content_text\": \"" + QByteArray("\\u00e9").repeated(MAX_ITEM_SIZE / 2) + "\"}]"
        << MAX_ITEM_SIZE;
    // The cell is one byte over the limit as written. The import removes the apostrophe, which
    // leaves "=" and MAX_ITEM_SIZE - 1 letters, exactly the limit.
    QTest::newRow("CSV cell of the limit behind the formula guard")
        << true << "content_text\r\n'=" + QByteArray(MAX_ITEM_SIZE - 1, 'a') + "\r\n" << MAX_ITEM_SIZE;
}

void TestDataTransfer::valuesUpToOneItemStillImport() {
    if (SANITIZED)
        QSKIP(FULL_SCALE_SKIP);
    QFETCH(bool, csv);
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, stored);
    StoreFixture f;
    f.db().init_db();
    const QString file = f.env.path(u"largest"_s);
    writeFile(file, bytes);
    bytes.clear();
    const TransferOutcome out = csv ? import_csv(f.db(), file) : import_json(f.db(), file);
    QCOMPARE(out.message, u"Imported 1 item, skipped 0."_s);
    const QList<Record> rows = f.db().get_all_items();
    QCOMPARE(rows.size(), 1);
    // Counted in UTF-8, as the limit is. QString::size() would give half of it for the row of "é".
    QCOMPARE(qint64(rows.first().value(record::CONTENT_TEXT).toString().toUtf8().size()), stored);
}

// An import that breaks off in the middle keeps what it has stored and says how much that was. The
// first half breaks on a history record, the second, in the same store, on a Stack profile.
void TestDataTransfer::failurePartWayKeepsAndReportsWhatWasStored() {
    StoreFixture f;
    f.db().init_db();
    const QString file = f.env.path(u"partial.json"_s);
    writeFile(file, json_of(QVariantList{QVariantMap{{u"content_text"_s, u"a"_s}},
                                         QVariantMap{{u"content_text"_s, u"b"_s}}, u"broken"_s,
                                         QVariantMap{{u"content_text"_s, u"c"_s}}}));
    TransferOutcome out = import_json(f.db(), file);
    QCOMPARE(out.count, 2);
    // Records are numbered from 1, so the text in third place is record 3. The valid "c" after it
    // is not stored.
    QCOMPARE(out.message, u"Import stopped after 2 items: Record 3 is not an object."_s);
    QCOMPARE(f.itemCount(), 2);

    // Invalid Base64 inside a profile ends the import; the profile before it stays.
    const QVariantMap good{{u"name"_s, u"First"_s},
                           {u"items"_s, QVariantList{QVariantMap{{u"content_type"_s, u"text"_s},
                                                                 {u"content_text"_s, u"t"_s}}}}};
    // The object with "bytes_base64" stands for binary content, and "%%%" is outside the Base64
    // alphabet.
    const QVariantMap bad{
        {u"name"_s, u"Second"_s},
        {u"items"_s, QVariantList{QVariantMap{
                         {u"content_type"_s, u"image"_s},
                         {u"content_blob"_s, QVariantMap{{u"bytes_base64"_s, u"%%%"_s}}}}}}};
    writeFile(file, json_of(QVariantMap{
                        {u"items"_s, QVariantList{QVariantMap{{u"content_text"_s, u"d"_s}}}},
                        {u"stack_profiles"_s, QVariantList{good, bad}}}));
    out = import_json(f.db(), file);
    // One history item came in. The profile stored before the failure is not part of this number,
    // nor of the "1 item" in the message.
    QCOMPARE(out.count, 1);
    QCOMPARE(out.message,
             u"Import stopped after 1 item: Invalid Base64 data in a Stack profile item."_s);
    QCOMPARE(f.db().list_stack_profiles().size(), 1);
    QCOMPARE(f.db().list_stack_profiles().first().value(record::NAME).toString(), u"First"_s);
}

// The imported count picks the noun's form; the skipped and removed counts are worded to fit
// any number. A failure row gives the text before the failure's own detail.
void TestDataTransfer::importMessagesAgreeWithTheImportedCount_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("imported");
    QTest::addColumn<int>("skipped");
    QTest::addColumn<int>("removed");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("expected");
    // The noun follows the imported count even when the skipped count differs: two imported and
    // one skipped gives "items".
    QTest::newRow("en 1") << u"en"_s << 1 << 0 << 0 << false << u"Imported 1 item, skipped 0."_s;
    QTest::newRow("en 2") << u"en"_s << 2 << 1 << 0 << false << u"Imported 2 items, skipped 1."_s;
    QTest::newRow("en 1 capped")
        << u"en"_s << 1 << 0 << 1 << false
        << u"Imported 1 item, skipped 0. The history limit removed 1 of the imported items again."_s;
    QTest::newRow("en 1 stopped") << u"en"_s << 1 << 0 << 0 << true << u"Import stopped after 1 item: "_s;
    QTest::newRow("en 2 stopped") << u"en"_s << 2 << 0 << 0 << true << u"Import stopped after 2 items: "_s;
    // Russian picks the form by the last digits, so 21 is worded like 1, while 2 and 5 each have a
    // form of their own.
    QTest::newRow("ru 1") << u"ru"_s << 1 << 2 << 0 << false << u"Импортирован 1 элемент, пропущено: 2."_s;
    QTest::newRow("ru 2") << u"ru"_s << 2 << 1 << 0 << false << u"Импортировано 2 элемента, пропущено: 1."_s;
    QTest::newRow("ru 5") << u"ru"_s << 5 << 0 << 0 << false << u"Импортировано 5 элементов, пропущено: 0."_s;
    QTest::newRow("ru 21") << u"ru"_s << 21 << 0 << 0 << false << u"Импортирован 21 элемент, пропущено: 0."_s;
    // After "после" the noun stands in another case than in the finished message, so the stopped
    // message needs its own set of forms.
    QTest::newRow("ru 1 stopped") << u"ru"_s << 1 << 0 << 0 << true << u"Импорт остановлен после 1 элемента: "_s;
    QTest::newRow("ru 5 stopped") << u"ru"_s << 5 << 0 << 0 << true << u"Импорт остановлен после 5 элементов: "_s;
    // Arabic has six plural forms, and the counts 0, 1, 2, 5, 21 and 100 reach one each.
    QTest::newRow("ar 0") << u"ar"_s << 0 << 3 << 0 << false << u"لم يُستورد أي عنصر، وتم تخطي 3."_s;
    QTest::newRow("ar 1") << u"ar"_s << 1 << 0 << 0 << false << u"تم استيراد عنصر واحد وتخطي 0."_s;
    QTest::newRow("ar 2") << u"ar"_s << 2 << 0 << 0 << false << u"تم استيراد عنصرين وتخطي 0."_s;
    QTest::newRow("ar 5") << u"ar"_s << 5 << 0 << 0 << false << u"تم استيراد 5 عناصر وتخطي 0."_s;
    QTest::newRow("ar 21") << u"ar"_s << 21 << 0 << 0 << false << u"تم استيراد 21 عنصرًا وتخطي 0."_s;
    QTest::newRow("ar 100") << u"ar"_s << 100 << 0 << 0 << false << u"تم استيراد 100 عنصر وتخطي 0."_s;
    QTest::newRow("ar 2 stopped") << u"ar"_s << 2 << 0 << 0 << true << u"توقف الاستيراد بعد عنصرين: "_s;
}

void TestDataTransfer::importMessagesAgreeWithTheImportedCount() {
    QFETCH(QString, language);
    QFETCH(int, imported);
    QFETCH(int, skipped);
    QFETCH(int, removed);
    QFETCH(bool, failed);
    QFETCH(QString, expected);
    i18n::init(paths::locale_dir(), language);
    // A failed QCOMPARE returns from the slot at once, so the language is put back by a guard;
    // otherwise the tests that follow would meet messages in the language of the failed row.
    const auto restore = qScopeGuard([] { i18n::init(paths::locale_dir(), u"en"_s); });
    if (!failed) {
        const TransferOutcome out = import_finished(imported, skipped, removed);
        QCOMPARE(out.message, expected);
        return;
    }
    const std::runtime_error error("disk full");
    // With at least one item imported, the template for a complete failure gives way to the
    // "stopped after" message. The rows marked as failed have counts of 1 or more for that reason.
    const TransferOutcome out = import_failed("Import failed: %s", error, imported);
    // The detail is looked up in the language of the row, so the table holds just the part in
    // front of it.
    QCOMPARE(out.message, expected + user_failure_text(error, u"errors.store_failed"_s));
}

// A store failure at the third record of one batch: an aborted statement undoes only that
// record; a failure that ends the whole transaction takes the batch with it, and the message
// must not claim those rows.
void TestDataTransfer::storeFailureInsideABatch_data() {
    QTest::addColumn<QString>("raise");
    QTest::addColumn<int>("kept");
    QTest::newRow("statement aborted") << u"ABORT"_s << 2;
    QTest::newRow("transaction rolled back") << u"ROLLBACK"_s << 0;
}

void TestDataTransfer::storeFailureInsideABatch() {
    QFETCH(QString, raise);
    QFETCH(int, kept);
    StoreFixture f;
    f.db().init_db();
    // The trigger makes SQLite itself refuse one particular text, which puts a genuine statement
    // error in the middle of the import without touching its code. The word from the data row
    // decides how much SQLite undoes.
    f.db().transaction([&](SqliteConnection& c) {
        c.exec(
            "CREATE TRIGGER refuse BEFORE INSERT ON clipboard_items "
            "WHEN NEW.content_text = 'boom' BEGIN SELECT RAISE(" +
            raise.toLatin1() + ", 'disk said no'); END");
    });
    const QString file = f.env.path(u"batch.csv"_s);
    // The fourth record is valid, but the import ends at "boom": with ABORT two rows remain, not
    // three.
    writeFile(file, "content_text,tags\r\na,x\r\nb,y\r\nboom,z\r\nc,w\r\n");
    const TransferOutcome out = import_csv(f.db(), file);
    QCOMPARE(out.count, kept);
    QCOMPARE(f.itemCount(), kept);
    // The user gets the general store message; the wording of the database error is checked to be
    // absent below.
    QVERIFY2(out.message.endsWith(u": "_s + i18n::get(u"errors.store_failed"_s)),
             qPrintable(out.message));
    QVERIFY2(!out.message.contains(u"disk said no"_s), qPrintable(out.message));
    // Compared as two truth values, so the row that rolls back also proves that the message does
    // not speak of two items.
    QCOMPARE(out.message.startsWith(u"Import stopped after 2 items: "_s), kept == 2);
    // The store goes on working after either failure.
    QVERIFY(f.addText(u"after"_s) > 0);
    QCOMPARE(f.itemCount(), kept + 1);
}

// Imports far more rows than the history may hold, and checks that the outcome speaks of the rows
// that are left and not of the rows once inserted.
void TestDataTransfer::capCountsOnlyRowsStillThere() {
    if (SANITIZED)
        QSKIP(FULL_SCALE_SKIP);
    StoreFixture f;
    f.db().init_db();
    f.settings.set(keys::HISTORY_MAX_ITEMS, 50);
    // Pinned rows do not count towards the limit and are not removed for it, so this one must
    // outlast the whole import.
    const qint64 pinned = add(f.db(), u"text"_s, u"pinned before"_s);
    f.db().set_pin_states({{pinned, true}});
    // 100 000 rows, newest first, as an export writes them: each stored row is younger than
    // the imported times, so the cap keeps removing rows imported earlier.
    QByteArray csv = "content_type,content_text,created_at\r\n";
    for (int i = 0; i < 100000; ++i)
        csv += "text,row " + QByteArray::number(i) + ",2020-01-01T00:00:00Z\r\n";
    const QString file = f.env.path(u"big.csv"_s);
    writeFile(file, csv);
    const TransferOutcome out = import_csv(f.db(), file);
    // 100 000 rows were inserted and 99 950 of them removed again, which leaves 50. With the
    // pinned row the history holds 51.
    QCOMPARE(out.count, 50);
    QCOMPARE(out.message,
             u"Imported 50 items, skipped 0. The history limit removed 99950 of the imported "
             "items again."_s);
    QCOMPARE(f.itemCount(), 51);
    QVERIFY(!f.item(pinned).isEmpty());
}

void TestDataTransfer::previewCountsWhatTheAgeCleanupWouldTake_data() {
    QTest::addColumn<bool>("csv");
    QTest::addColumn<std::optional<int>>("ageLimit");
    QTest::addColumn<int>("tooOld");
    // The limit is in hours and an empty one turns the age check off. At 24 the records of 48 and
    // 25 hours are too old, at 30 just the one of 48.
    QTest::newRow("json, a day") << false << std::optional<int>(24) << 2;
    QTest::newRow("csv, a day") << true << std::optional<int>(24) << 2;
    QTest::newRow("csv, 30 hours") << true << std::optional<int>(30) << 1;
    QTest::newRow("json, auto-delete off") << false << std::optional<int>() << 0;
}

// Read before anything is stored: only the new unpinned records count, and of those the ones
// the age clean-up would take. A pinned one, a fresh one, one keeping the time of storing and a
// duplicate of an old row (in the history already, or twice in the file) do not.
void TestDataTransfer::previewCountsWhatTheAgeCleanupWouldTake() {
    QFETCH(bool, csv);
    QFETCH(std::optional<int>, ageLimit);
    QFETCH(int, tooOld);
    StoreFixture f;
    f.db().init_db();
    f.settings.set(keys::HISTORY_MAX_ITEMS, 7);
    const QDateTime stored_at = f.clock.now_utc();
    // The clock goes back three days for one row, so the history already holds an old copy of a
    // text that the file brings as well, and then returns to the present.
    f.clock.set(stored_at.addDays(-3));
    add(f.db(), u"text"_s, u"already here"_s);
    f.clock.set(stored_at);
    const auto hours_ago = [&stored_at](int hours) {
        return stored_at.addSecs(-3600LL * hours).toString(Qt::ISODate);
    };
    // Text, creation time and pin flag of each record; an empty time becomes null in JSON and an
    // empty cell in CSV. The CSV lines below are joined without quoting, so these texts must stay
    // free of commas, quotes and line breaks.
    const QList<QStringList> records{
        {u"two days old"_s, hours_ago(48), u"0"_s}, {u"a day and an hour old"_s, hours_ago(25), u"0"_s},
        {u"pinned and old"_s, hours_ago(48), u"1"_s}, {u"fresh"_s, hours_ago(12), u"0"_s},
        {u"no time"_s, QString(), u"0"_s},          {u"already here"_s, hours_ago(72), u"0"_s},
        {u"fresh"_s, hours_ago(11), u"0"_s}};
    const QString file = f.env.path(csv ? u"aged.csv"_s : u"aged.json"_s);
    if (csv) {
        QByteArray text = "content_type,content_text,created_at,is_pinned\r\n";
        for (const QStringList& r : records)
            text += "text," + r[0].toUtf8() + ',' + r[1].toUtf8() + ',' + r[2].toUtf8() + "\r\n";
        writeFile(file, text);
    } else {
        QVariantList items;
        for (const QStringList& r : records)
            items.append(QVariantMap{{u"content_text"_s, r[0]},
                                     {u"created_at"_s, r[1].isEmpty() ? QVariant() : QVariant(r[1])},
                                     {u"is_pinned"_s, r[2].toInt()}});
        writeFile(file, json_of(QVariantMap{{u"items"_s, items}}));
    }
    const HistoryImportPreview preview = preview_history_import(f.db(), file, csv, ageLimit);
    // Seven records less the pinned one, the one already in the history and the second "fresh"
    // leave four.
    QCOMPARE(preview.unpinned, 4);
    QCOMPARE(preview.too_old, tooOld);
    // The limit of 7 less the one unpinned row already stored. The four new records have room in
    // every row of the table, so whether they fit depends on the age alone.
    QCOMPARE(preview.room, qint64(6));
    QCOMPARE(preview.fits(), tooOld == 0);
    // The preview must not store anything; the one row is the one added above.
    QCOMPARE(f.itemCount(), 1);
    // A file that cannot be read gives an empty preview instead of an exception.
    QCOMPARE(preview_history_import(f.db(), f.env.path(u"missing.json"_s), false, ageLimit).unpinned, 0);
}

void TestDataTransfer::importOfWhatFitsKeepsTheNewestAndEveryPin_data() {
    QTest::addColumn<bool>("csv");
    QTest::addColumn<std::optional<int>>("ageLimit");
    QTest::addColumn<QStringList>("kept");
    // Room for three more unpinned rows; "no time" takes the time of storing, the newest of all.
    const QStringList newest{u"fresh"_s, u"just now"_s, u"no time"_s};
    // Four new unpinned records compete for three places, so the two-day-old one drops out even
    // without an age limit.
    QTest::newRow("json, no age limit: the limit leaves the oldest out") << false << std::optional<int>() << newest;
    QTest::newRow("csv, a day: the age leaves it out") << true << std::optional<int>(24) << newest;
    // The age takes "old" and "fresh", which leaves one place unused; it is not filled with a
    // record that is too old.
    QTest::newRow("json, two hours: the age leaves two out")
        << false << std::optional<int>(2) << QStringList{u"just now"_s, u"no time"_s};
}

// "Import the newest that fit": what the limit has room for, newest first, none the age
// clean-up would take; every pinned record besides; nothing of the history removed.
void TestDataTransfer::importOfWhatFitsKeepsTheNewestAndEveryPin() {
    QFETCH(bool, csv);
    QFETCH(std::optional<int>, ageLimit);
    QFETCH(QStringList, kept);
    StoreFixture f;
    f.db().init_db();
    // The limit of 4 less the row "mine" leaves the three places that the table counts on.
    f.settings.set(keys::HISTORY_MAX_ITEMS, 4);
    add(f.db(), u"text"_s, u"mine"_s);
    const QDateTime now = f.clock.now_utc();
    const auto hours_ago = [&now](int hours) { return now.addSecs(-3600LL * hours).toString(Qt::ISODate); };
    // The last record repeats the row already in the history, so it is skipped as a duplicate and
    // takes up no place.
    const QList<QStringList> records{{u"old"_s, hours_ago(48), u"0"_s},      {u"fresh"_s, hours_ago(3), u"0"_s},
                                     {u"pinned"_s, hours_ago(100), u"1"_s},  {u"no time"_s, QString(), u"0"_s},
                                     {u"just now"_s, hours_ago(1), u"0"_s},  {u"mine"_s, hours_ago(1), u"0"_s}};
    const QString file = f.env.path(csv ? u"fit.csv"_s : u"fit.json"_s);
    if (csv) {
        QByteArray text = "content_type,content_text,created_at,is_pinned\r\n";
        for (const QStringList& r : records)
            text += "text," + r[0].toUtf8() + ',' + r[1].toUtf8() + ',' + r[2].toUtf8() + "\r\n";
        writeFile(file, text);
    } else {
        QVariantList items;
        for (const QStringList& r : records)
            items.append(QVariantMap{{u"content_text"_s, r[0]},
                                     {u"created_at"_s, r[1].isEmpty() ? QVariant() : QVariant(r[1])},
                                     {u"is_pinned"_s, r[2].toInt()}});
        writeFile(file, json_of(QVariantMap{{u"items"_s, items}}));
    }
    const HistoryImportFit fit{ageLimit};
    const TransferOutcome out = csv ? import_csv(f.db(), file, fit) : import_json(f.db(), file, fit);
    // The pinned record comes in besides those kept. With three kept, 4 are imported and 2
    // skipped, "old" and the duplicate; with two kept it is 3 and 3.
    const int imported = int(kept.size()) + 1;
    QCOMPARE(out.count, imported);
    QCOMPARE(out.message, u"Imported %1 items, skipped %2."_s.arg(imported).arg(6 - imported));
    QStringList texts;
    for (const Record& row : f.db().get_all_items())
        texts.append(row.value(record::CONTENT_TEXT).toString());
    // Both lists are sorted because this test asks which rows are there, not in which order they
    // are listed.
    std::sort(texts.begin(), texts.end());
    QStringList expected = kept + QStringList{u"mine"_s, u"pinned"_s};
    std::sort(expected.begin(), expected.end());
    QCOMPARE(texts, expected);
}

// The cap takes a row only once it has its imported time, pin flag and tags: with future
// times the newest stored row is the oldest by time, and the cap may take it whole.
void TestDataTransfer::importedRowsMeetTheCapWithTheirTimeAndTags() {
    StoreFixture f;
    f.db().init_db();
    // Three unpinned rows against a limit of 2, so exactly one must go; the pinned one does not
    // count.
    f.settings.set(keys::HISTORY_MAX_ITEMS, 2);
    const auto record = [](const char* text, const char* time, const char* tag, bool pinned) {
        return QVariantMap{{u"content_text"_s, QString::fromLatin1(text)},
                           {u"created_at"_s, QString::fromLatin1(time)},
                           {u"tags"_s, QVariantList{QString::fromLatin1(tag)}},
                           {u"is_pinned"_s, pinned ? 1 : 0}};
    };
    const QString file = f.env.path(u"future.json"_s);
    writeFile(file, json_of(QVariantList{record("a", "2030-01-03T00:00:00Z", "x", false),
                                         record("b", "2030-01-02T00:00:00Z", "y", false),
                                         record("c", "2030-01-01T00:00:00Z", "z", false),
                                         record("d", "2029-12-31T00:00:00Z", "w", true)}));
    const TransferOutcome out = import_json(f.db(), file);
    // Four records were stored and "c", the earliest of the unpinned ones, was removed again,
    // which leaves 3. A cap that looked before the imported time was set would judge the rows by
    // their time of storing.
    QCOMPARE(out.message,
             u"Imported 3 items, skipped 0. The history limit removed 1 of the imported items again."_s);
    QCOMPARE(out.count, 3);
    QStringList kept;
    for (const Record& row : f.db().get_all_items())
        kept.append(row.value(record::CONTENT_TEXT).toString() + u' ' +
                    row.value(record::CREATED_AT).toString() + u' ' +
                    tag_names(f.db(), u"history"_s, row.value(record::ID).toLongLong()).join(u','));
    // The pinned row leads although its time is the earliest. The rows that stay have their own
    // times and tags, so none was finished halfway.
    QCOMPARE(kept, (QStringList{u"d 2029-12-31T00:00:00Z w"_s, u"a 2030-01-03T00:00:00Z x"_s,
                                u"b 2030-01-02T00:00:00Z y"_s}));
}

// A text that begins with U+FEFF keeps it, in a CSV cell, a JSON value and the database;
// only a CSV file's own mark in front is dropped. A round trip then finds the row it wrote
// instead of adding a near-copy.
void TestDataTransfer::aLeadingByteOrderMarkIsPartOfTheText_data() {
    QTest::addColumn<bool>("csv");
    QTest::addColumn<QByteArray>("bytes");
    // The first mark belongs to the file and is dropped; those at the start of the two cells
    // belong to the text. The literals are split after BF because a hex escape goes on as long as
    // hex digits follow, and the "c" of "content_text" and the "e" of "editor" are such digits.
    QTest::newRow("CSV") << true
                         << QByteArray("\xEF\xBB\xBF" "content_text,source_app\r\n\xEF\xBB\xBFmarked,\xEF\xBB\xBF" "editor\r\n");
    // One mark is written as a JSON escape and the other as raw UTF-8 bytes; both must be read as
    // the same character.
    QTest::newRow("JSON") << false
                          << QByteArray("[{\"content_text\": \"\\ufeffmarked\", \"source_app\": \"\xEF\xBB\xBF" "editor\"}]");
}

void TestDataTransfer::aLeadingByteOrderMarkIsPartOfTheText() {
    QFETCH(bool, csv);
    QFETCH(QByteArray, bytes);
    StoreFixture f;
    f.db().init_db();
    const Import import = history_import(csv);
    const QString file = f.env.path(u"marked"_s);
    writeFile(file, bytes);
    QCOMPARE(import(f.db(), file).message, u"Imported 1 item, skipped 0."_s);
    const QList<Record> rows = f.db().get_all_items();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().value(record::CONTENT_TEXT).toString(), u"\uFEFFmarked"_s);
    QCOMPARE(rows.first().value(record::SOURCE_APP).toString(), u"\uFEFFeditor"_s);

    const QString exported = f.env.path(u"exported"_s);
    QCOMPARE((csv ? export_csv(f.db(), exported) : export_json(f.db(), exported)).count, 1);
    // The exported file must lead back to the same stored text. Losing the mark on either way
    // would make it a different text, and the import would add a second row.
    QCOMPARE(import(f.db(), exported).message, u"Imported 0 items, skipped 1."_s);
    QCOMPARE(f.itemCount(), 1);
}

// A file past the ceiling is refused from its size alone, before a byte of it is read.
void TestDataTransfer::filesAboveTheCeilingAreRefusedUnread_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("prefix");
    const QString failed = u"Import failed: "_s;
    QTest::newRow("history JSON") << u"history"_s << failed;
    QTest::newRow("history CSV") << u"csv"_s << failed;
    QTest::newRow("favorites") << u"favorites"_s << failed;
    // A Stack profile import passes its text on without the prefix; see import_message.
    QTest::newRow("Stack profiles") << u"profiles"_s << QString();
}

void TestDataTransfer::filesAboveTheCeilingAreRefusedUnread() {
    QFETCH(QString, kind);
    QFETCH(QString, prefix);
    StoreFixture f;
    f.db().init_db();
    const QString file = f.env.path(u"huge-sparse"_s);
    {
        QFile sparse(file);
        QVERIFY(sparse.open(QIODevice::WriteOnly));
        // Extending an empty file writes no data, so on a file system with sparse files the test
        // needs almost no disk space. One byte over the ceiling is enough to be refused.
        QVERIFY(sparse.resize(MAX_IMPORT_FILE_BYTES + 1));
    }
    QElapsedTimer took;
    took.start();
    const QString message = import_message(kind, f.db(), file);
    QCOMPARE(message, prefix + u"This file is too large to import: the limit is 1024 MB."_s);
    // The time limit stands in for a check that the file was not read: going through more than 1
    // GiB first would be expected to take longer than half a second.
    QVERIFY2(took.elapsed() < 500, qPrintable(QString::number(took.elapsed())));
    QCOMPARE(f.itemCount(), 0);
}

// The JSON library quotes the text next to an error; neither the log nor the message the user
// sees may carry a piece of the file.
void TestDataTransfer::damagedFilesLeaveNoContentInTheLog_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("history cut off") << u"history"_s << QByteArray("{\"items\": [{\"content_text\": \"hunter2");
    // The C++ escape puts a real line break inside the JSON string, where JSON allows control
    // characters only in escaped form.
    QTest::newRow("favorites with a raw line break")
        << u"favorites"_s << QByteArray("[{\"content_text\": \"hunter2\nswordfish\"}]");
    QTest::newRow("profiles cut off") << u"profiles"_s << QByteArray("{\"profiles\": [{\"name\": \"hunter2");
}

void TestDataTransfer::damagedFilesLeaveNoContentInTheLog() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, bytes);
    StoreFixture f;
    f.db().init_db();
    const QString file = f.env.path(u"damaged.json"_s);
    writeFile(file, bytes);
    {
        std::lock_guard lock(logged_mutex);
        logged.clear();
    }
    previous_handler = qInstallMessageHandler(recordLog);
    // Restored by a guard because the checks below return from the slot when they fail, and
    // recordLog would otherwise stay installed for the tests that follow.
    const auto restore = qScopeGuard([] { qInstallMessageHandler(previous_handler); });
    const QString message = import_message(kind, f.db(), file);
    // The end of the message is compared because the prefix differs between profiles and the other
    // kinds.
    QVERIFY2(message.endsWith(i18n::get(u"export.messages.not_json"_s)), qPrintable(message));
    QVERIFY2(!message.contains(u"hunter"_s), qPrintable(message));
    std::lock_guard lock(logged_mutex);
    for (const QString& line : std::as_const(logged))
        QVERIFY2(!line.contains(u"hunter"_s), qPrintable(line));
}

void TestDataTransfer::exportIntoAnUnwritablePlace() {
    StoreFixture f;
    f.db().init_db();
    add(f.db(), u"text"_s, u"x"_s);
    // The folder does not exist and the export is not expected to create it, so the file cannot be
    // opened for writing.
    const QString file = f.env.path(u"missing-folder/out.json"_s);
    const TransferOutcome out = export_json(f.db(), file);
    QCOMPARE(out.count, 0);
    QVERIFY2(out.message.endsWith(i18n::get(u"export.messages.write_failed"_s)),
             qPrintable(out.message));
    // The message gives the reason in general words and leaves out the path.
    QVERIFY2(!out.message.contains(file), qPrintable(out.message));
    QVERIFY(!QFile::exists(file));
    QCOMPARE(export_csv(f.db(), file).count, 0);
    QCOMPARE(export_favorites_json(f.db(), file).count, 0);
}

// Under a session umask of 022: the history's exports hold every copy and stay the user's
// alone; a Stack profile, made to hand on, is readable as any program's file would be.
void TestDataTransfer::aSharedProfileTakesTheSessionUmaskExportsStayPrivate() {
    // As the program starts under a session umask of 022.
    const mode_t before = ::umask(022);
    // The order matters: the umask is set to 022 first, so that this call finds it in place as the
    // session's umask, the one the shared profile is expected to follow.
    make_new_files_private();
    const auto restore = qScopeGuard([before] {
        ::umask(before);
        // The umask and the remembered session value both belong to the process, so both are reset
        // for whatever runs afterwards.
        set_session_umask(std::nullopt);
    });
    // Created after the change of umask, so that the database file falls under it too; its mode is
    // checked last.
    StoreFixture f;
    f.db().init_db();
    add(f.db(), u"text"_s, u"x"_s);
    f.db().create_stack_profile(u"Replies"_s, {Record{{record::CONTENT_TYPE, u"text"_s}, {record::CONTENT_TEXT, u"Thanks!"_s}}});
    // Returns the permission bits, or -1 when the file cannot be examined, so a missing file fails
    // the comparison instead of passing unnoticed.
    const auto mode = [](const QString& path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    };
    QCOMPARE(export_json(f.db(), f.env.path(u"h.json"_s)).count, 1);
    QCOMPARE(export_csv(f.db(), f.env.path(u"h.csv"_s)).count, 1);
    // There are no favorites to count, but the file is written all the same, and its mode is
    // checked below.
    QCOMPARE(export_favorites_json(f.db(), f.env.path(u"f.json"_s)).count, 0);
    QCOMPARE(export_stack_profiles(f.db(), f.env.path(u"p.json"_s)), 1);
    QCOMPARE(mode(f.env.path(u"h.json"_s)), 0600);
    QCOMPARE(mode(f.env.path(u"h.csv"_s)), 0600);
    QCOMPARE(mode(f.env.path(u"f.json"_s)), 0600);
    // The usual 0666 of a new file less the session umask of 022 gives 0644.
    QCOMPARE(mode(f.env.path(u"p.json"_s)), 0644);
    QCOMPARE(mode(f.db().path()), 0600);
}

}  // namespace test_data_transfer

// The moc output is included after this line because the Q_OBJECT class is declared in a .cpp file
// and not in a header.
QUARLO_TEST_GUILESS_MAIN(test_data_transfer::TestDataTransfer)
#include "test_data_transfer.moc"
