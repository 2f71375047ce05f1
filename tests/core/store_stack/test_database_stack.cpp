/*
 * Exercises the part of the store that keeps stack profiles (named lists of entries) and the stack
 * session, through the public Database calls and, where the stored form matters, through raw SQL.
 * A test slot builds its own StoreFixture, calls init_db() on the store and then writes and reads
 * back, so no rows pass from one test to the next. Entries are plain key/value records made by the
 * small builders at the top. Expected times come from the fixture's clock, which moves when a test
 * advances it, so timestamps can be compared exactly.
 */
#include "core/store/database.h"
#include "core/store/sqlite_error.h"
#include "core/store/store_fixture.h"
#include "utils/settings_keys.h"

#include <QtTest>

#include <stdexcept>
#include "support/test_suite.h"

namespace test_database_stack {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// Typed as qint64 so that expressions such as 5 * MIB match the qint64 "bytes" column below; Qt
// Test checks the type of streamed row values while the test runs.
constexpr qint64 MIB = 1024 * 1024;

// Starts from the extra keys and then sets type and text, so the two arguments win if extra holds
// the same keys. Keys that are not given stay absent rather than null, which matters where a test
// compares whole records.
Record entry(const QString& type, const QString& text, const QVariantMap& extra = {}) {
    Record r = extra;
    r.insert(u"content_type"_s, type);
    r.insert(u"content_text"_s, text);
    return r;
}

Record textEntry(const QString& text) {
    return entry(u"text"_s, text);
}

// One format whose payload holds a zero byte and 0xff. The explicit length 9 counts the bytes {,
// \, r, t, f, 1, 0x00, 0xff and }; without it the array would end at the zero byte. The null
// text_value checks that a missing text next to binary data stays null.
QVariantList formatsWithBytes() {
    return {QVariantMap{{u"format_name"_s, u"rtf"_s},
                        {u"mime_type"_s, u"text/rtf"_s},
                        {u"text_value"_s, QVariant()},
                        {u"data_blob"_s, QByteArray("{\\rtf1\x00\xff}", 9)}}};
}

// Gives back the message of a std::exception, or a null string if the body returns normally.
// Comparing the result with a non-empty message therefore checks both that the call threw and what
// it said. Exceptions of other types pass through.
QString thrownText(const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

}  // namespace

// Qt Test runs the private slots in the order declared here, and a slot with a matching _data slot
// runs once per row of its table. A new test has to be declared in this section to be run.
class TestDatabaseStack : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void createRefusesBadInput_data();
    void createRefusesBadInput();
    void createCleansNameAndStoresDefaults();
    void profileEntriesDropHistoryIdAndKeepOtherKeys();
    void fileSnapshotFollowsLimit_data();
    void fileSnapshotFollowsLimit();
    void namesAreUniqueWithoutCase();
    void updateKeepsUnsetFieldsAndFailsWhole();
    void listCountsOrderAndReorder();
    void deleteDuplicateAndMarkUsed();
    void replacedItemsKeepLoadedSnapshots();
    void pathOnlyFilesAreListedPerProfile();
    void sessionRoundTripKeepsEveryKey();
    void sessionBeforeFirstSaveAndEmpty();
    void damagedJsonReadsAsColumnsOnly();
};

// Every row has one thing wrong and is otherwise acceptable, so the message shows which check
// refused it.
void TestDatabaseStack::createRefusesBadInput_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("loadMode");
    QTest::addColumn<QVariantList>("items");
    QTest::addColumn<QString>("message");

    const QVariantList one{textEntry(u"a"_s)};
    const QString nameMessage = u"Stack profile names must contain between 1 and 64 characters."_s;
    // Blanks alone count as an empty name, because the length is judged after whitespace is
    // cleaned up.
    QTest::newRow("blank name") << u" \t "_s << u"replace"_s << one << nameMessage;
    // One past the limit; the accepted edge of 64 is covered in createCleansNameAndStoresDefaults.
    QTest::newRow("65 characters") << QString(65, u'x') << u"replace"_s << one << nameMessage;
    QTest::newRow("load mode") << u"P"_s << u"later"_s << one
                               << u"Invalid Stack profile load mode."_s;
    QTest::newRow("no items") << u"P"_s << u"ask"_s << QVariantList()
                              << u"A Stack profile must contain at least one item."_s;
    const QString lockedMessage = u"Locked Notes cannot be stored in Stack profiles."_s;
    // The good text entry comes first on purpose: one locked entry must refuse the whole list, not
    // just be left out. Saving a session treats vault entries differently and skips them.
    QTest::newRow("vault entry")
        << u"P"_s << u"ask"_s
        << QVariantList{textEntry(u"a"_s), entry(u"text"_s, u"s"_s, {{u"_stack_entity"_s, u"vault"_s}})}
        << lockedMessage;
    QTest::newRow("locked note entry")
        << u"P"_s << u"ask"_s
        << QVariantList{entry(u"text"_s, u"s"_s, {{u"_stack_entity"_s, u"locked_note"_s}})}
        << lockedMessage;
    // The refused type is again second, so an implementation that writes entries one by one
    // without undoing them would leave rows behind and fail the counts.
    QTest::newRow("unknown type") << u"P"_s << u"ask"_s
                                  << QVariantList{textEntry(u"a"_s), entry(u"html"_s, u"<b>"_s)}
                                  << u"Unsupported Stack profile item type: html"_s;
}

void TestDatabaseStack::createRefusesBadInput() {
    QFETCH(QString, name);
    QFETCH(QString, loadMode);
    QFETCH(QVariantList, items);
    QFETCH(QString, message);
    StoreFixture f;
    f.db().init_db();
    QList<Record> entries;
    for (const QVariant& item : items)
        entries.append(item.toMap());
    StackProfileOptions options;
    options.load_mode = loadMode;
    QCOMPARE(thrownText([&] { f.db().create_stack_profile(name, entries, options); }), message);
    // Both tables must be empty after the refusal, so neither a profile without items nor items
    // without a profile can remain.
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM stack_profiles").toLongLong(), 0);
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM stack_profile_items").toLongLong(), 0);
}

void TestDatabaseStack::createCleansNameAndStoresDefaults() {
    StoreFixture f;
    f.db().init_db();
    // Options that need repair on the way in: a padded description, a null colour and a negative
    // delay. load_mode is left unset to show its default.
    StackProfileOptions options;
    options.description = u"  notes  "_s;
    options.color = QString();
    options.paste_delay_ms = -40;
    options.lock_on_load = true;
    // Inner runs of whitespace, tabs and line breaks included, shrink to one space and the ends
    // are trimmed, giving "Daily replies".
    const qint64 first = f.db().create_stack_profile(u"  Daily \t\n  replies "_s,
                                                     {textEntry(u"a"_s)}, options);
    // 64 times é is exactly at the limit. In UTF-8 that is 128 bytes, so the row also proves that
    // the limit counts characters and not bytes.
    const qint64 second = f.db().create_stack_profile(QString(64, u'é'), {textEntry(u"b"_s)});

    const Record p = f.db().get_stack_profile(first).value();
    QCOMPARE(p.value(u"name"_s).toString(), u"Daily replies"_s);
    QCOMPARE(p.value(u"description"_s).toString(), u"notes"_s);
    QCOMPARE(p.value(u"color"_s).toString(), u"#6C63FF"_s);
    QCOMPARE(p.value(u"load_mode"_s).toString(), u"replace"_s);
    // A negative delay is raised to 0 rather than refused: -40 is stored as 0.
    QCOMPARE(p.value(u"paste_delay_ms"_s).toLongLong(), 0);
    QCOMPARE(p.value(u"lock_on_load"_s).toLongLong(), 1);
    QCOMPARE(p.value(u"sort_order"_s).toLongLong(), 0);
    QCOMPARE(p.value(u"use_count"_s).toLongLong(), 0);
    QCOMPARE(p.value(u"created_at"_s).toString(), u"2024-05-01T12:00:00Z"_s);
    QCOMPARE(p.value(u"updated_at"_s).toString(), u"2024-05-01T12:00:00Z"_s);
    // Stays null until mark_stack_profile_used() is called, so a profile that was never used can
    // be told from one used at some time.
    QVERIFY(p.value(u"last_used_at"_s).isNull());
    // New profiles go to the end of the order: the first got 0, this one gets 1.
    QCOMPARE(f.db().get_stack_profile(second)->value(u"sort_order"_s).toLongLong(), 1);
    QVERIFY(!f.db().get_stack_profile(second + 1));
}

// Checks what a profile item takes over from a history record. Ordinary keys survive, the history
// id and unknown _stack_ keys are dropped, and the stack state and entity are rewritten, because
// the item is a copy with a life of its own.
void TestDatabaseStack::profileEntriesDropHistoryIdAndKeepOtherKeys() {
    StoreFixture f;
    f.db().init_db();
    Record fromHistory = entry(u"text"_s, u"héllo ✓"_s,
                               {{u"id"_s, 42},
                                {u"is_pinned"_s, 1},
                                {u"tags"_s, QVariantList{u"a"_s, u"b"_s}},
                                {u"raw"_s, QByteArray("\x00\x01", 2)},
                                {u"_stack_state"_s, u"completed"_s},
                                {u"_stack_entity"_s, u"history"_s},
                                {u"_stack_extra"_s, u"x"_s},
                                {u"source_app"_s, u"Editor"_s},
                                {u"created_at"_s, u"2024-01-02T03:04:05Z"_s},
                                {u"_clipboard_formats"_s, formatsWithBytes()}});
    const Record image{{u"content_type"_s, u"image"_s},
                       {u"content_blob"_s, QByteArray("\x89PNG", 4)}};
    // No options are passed, so the defaults apply, including no embedding of file snapshots.
    const qint64 id = f.db().create_stack_profile(u"P"_s, {fromHistory, image});

    const QVariantList items = f.db().get_stack_profile(id)->value(u"items"_s).toList();
    QCOMPARE(items.size(), 2);
    const Record text = items.at(0).toMap();
    QVERIFY(!text.contains(u"id"_s));
    QVERIFY(!text.contains(u"_stack_extra"_s));
    QCOMPARE(text.value(u"content_text"_s).toString(), u"héllo ✓"_s);
    QCOMPARE(text.value(u"is_pinned"_s).toLongLong(), 1);
    QCOMPARE(text.value(u"tags"_s).toList(), (QVariantList{u"a"_s, u"b"_s}));
    QCOMPARE(text.value(u"raw"_s).toByteArray(), QByteArray("\x00\x01", 2));
    QCOMPARE(text.value(u"source_app"_s).toString(), u"Editor"_s);
    QCOMPARE(text.value(u"created_at"_s).toString(), u"2024-01-02T03:04:05Z"_s);
    // With no blob and no size given, the size is 0 even though the text is not empty; the image
    // below gets 4 from its four bytes.
    QCOMPARE(text.value(u"size_bytes"_s).toLongLong(), 0);
    // The input said "history" and "completed". Both are replaced, so a profile loads as fresh,
    // pending work whatever state its entries had when it was saved.
    QCOMPARE(text.value(u"_stack_entity"_s).toString(), u"profile"_s);
    QCOMPARE(text.value(u"_stack_state"_s).toString(), u"pending"_s);
    QCOMPARE(text.value(u"_file_storage_mode"_s).toString(), u"path"_s);
    // The item's own row id is returned under this separate key, so it can't be mistaken for the
    // history id that was removed.
    QVERIFY(text.value(u"_profile_item_id"_s).toLongLong() > 0);
    const QVariantMap format = text.value(u"_clipboard_formats"_s).toList().value(0).toMap();
    QCOMPARE(format.value(u"data_blob"_s).toByteArray(), QByteArray("{\\rtf1\x00\xff}", 9));
    QVERIFY(format.value(u"text_value"_s).isNull());

    const Record png = items.at(1).toMap();
    QCOMPARE(png.value(u"content_type"_s).toString(), u"image"_s);
    QCOMPARE(png.value(u"content_blob"_s).toByteArray(), QByteArray("\x89PNG", 4));
    QCOMPARE(png.value(u"size_bytes"_s).toLongLong(), 4);
    QVERIFY(png.value(u"content_text"_s).isNull());

    // Compact JSON, non-ASCII as it is, bytes in the stored form.
    const QString metadata =
        f.scalar("SELECT metadata_json FROM stack_profile_items ORDER BY position").toString();
    // The two bytes 0x00 0x01 become "AAE=" in Base64, wrapped in an object with a marker key so
    // that reading can turn them back into a byte array. Changing this form would make metadata
    // already stored unreadable as bytes.
    QVERIFY(metadata.contains(u"\"raw\":{\"__bytes_base64__\":\"AAE=\"}"_s));
    QVERIFY(!metadata.contains(u": "_s));
}

// A blob is kept as a snapshot when embedding is asked for, it is not empty and it fits the limit;
// otherwise the item keeps just its path. The rows break one of these conditions at a time or sit
// right on an edge.
void TestDatabaseStack::fileSnapshotFollowsLimit_data() {
    QTest::addColumn<QVariant>("limitMb");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<bool>("embed");
    QTest::addColumn<QString>("mode");

    // With a limit of 1, 1048577 bytes is one too many, while the next row's 1048576 bytes still
    // fits, so the limit itself is allowed.
    QTest::newRow("over the limit, embedding") << QVariant(1) << MIB + 1 << true << u"path"_s;
    QTest::newRow("at the limit, embedding") << QVariant(1) << MIB << true << u"snapshot"_s;
    QTest::newRow("fits, not embedding") << QVariant(1) << qint64(5000) << false << u"path"_s;
    // An invalid QVariant means that the setting is not written at all, which makes the store use
    // its default; 5 MiB must fit within it.
    QTest::newRow("default limit") << QVariant() << 5 * MIB << true << u"snapshot"_s;
    // Zero and negative limits switch snapshots off, they don't mean unlimited: even 10 bytes are
    // refused.
    QTest::newRow("limit 0") << QVariant(0) << qint64(10) << true << u"path"_s;
    QTest::newRow("negative limit") << QVariant(-3) << qint64(10) << true << u"path"_s;
    QTest::newRow("empty snapshot") << QVariant(1) << qint64(0) << true << u"path"_s;
}

void TestDatabaseStack::fileSnapshotFollowsLimit() {
    QFETCH(QVariant, limitMb);
    QFETCH(qint64, bytes);
    QFETCH(bool, embed);
    QFETCH(QString, mode);
    StoreFixture f;
    if (limitMb.isValid())
        f.settings.set(keys::FILE_SNAPSHOT_LIMIT_MB, limitMb);
    f.db().init_db();
    Record file = entry(u"filepath"_s, u"/tmp/a.txt"_s);
    // The blob is present in every row, also where it must not be stored, so the path rows prove
    // that it is dropped rather than never given.
    file.insert(u"content_blob"_s, QByteArray(bytes, 'z'));
    StackProfileOptions options;
    options.embed_file_snapshots = embed;
    const qint64 id = f.db().create_stack_profile(u"Files"_s, {file}, options);

    const Record item = f.db().get_stack_profile(id)->value(u"items"_s).toList().value(0).toMap();
    QCOMPARE(item.value(u"_file_storage_mode"_s).toString(), mode);
    QCOMPARE(item.value(u"content_text"_s).toString(), u"/tmp/a.txt"_s);
    if (mode == u"snapshot"_s) {
        QCOMPARE(item.value(u"content_blob"_s).toByteArray().size(), bytes);
        QCOMPARE(item.value(u"size_bytes"_s).toLongLong(), bytes);
    } else {
        // Falling back to the path is no error: the profile is still created, with a null blob and
        // a size of 0 instead of the size of the bytes that were dropped.
        QVERIFY(item.value(u"content_blob"_s).isNull());
        QCOMPARE(item.value(u"size_bytes"_s).toLongLong(), 0);
    }
}

void TestDatabaseStack::namesAreUniqueWithoutCase() {
    StoreFixture f;
    f.db().init_db();
    const qint64 id = f.db().create_stack_profile(u"Work"_s, {textEntry(u"a"_s)});
    // The clash surfaces as an SqliteError, not as a checked message. The item count below stays
    // at 1, so the failed create leaves no items behind.
    QVERIFY_THROWS_EXCEPTION(SqliteError,
                             f.db().create_stack_profile(u"WORK"_s, {textEntry(u"b"_s)}));
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM stack_profiles").toLongLong(), 1);
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM stack_profile_items").toLongLong(), 1);

    // A profile does not clash with itself, so changing just the case of its own name has to work.
    StackProfileUpdate rename;
    rename.name = u"work"_s;
    QVERIFY(f.db().update_stack_profile(id, rename));
    QCOMPARE(f.db().get_stack_profile(id)->value(u"name"_s).toString(), u"work"_s);
}

void TestDatabaseStack::updateKeepsUnsetFieldsAndFailsWhole() {
    StoreFixture f;
    f.db().init_db();
    StackProfileOptions options;
    options.description = u"d"_s;
    options.color = u"#112233"_s;
    options.load_mode = u"ask"_s;
    options.paste_delay_ms = 250;
    const qint64 id = f.db().create_stack_profile(u"P"_s, {textEntry(u"a"_s)}, options);
    // An unknown id gives false instead of an exception, even with an update that sets nothing.
    QVERIFY(!f.db().update_stack_profile(id + 1, {}));

    f.clock.advance_secs(60);
    StackProfileUpdate update;
    // An update stores the description as given, whereas create trims it. The delay is still
    // raised to 0 from -5.
    update.description = u"  spaced  "_s;
    update.paste_delay_ms = -5;
    // Setting items replaces the whole list: one entry before, two after. Leaving items unset
    // would keep the old ones.
    update.items = QList<Record>{textEntry(u"x"_s), entry(u"link"_s, u"https://a.example"_s)};
    QVERIFY(f.db().update_stack_profile(id, update));
    Record p = f.db().get_stack_profile(id).value();
    QCOMPARE(p.value(u"name"_s).toString(), u"P"_s);
    QCOMPARE(p.value(u"description"_s).toString(), u"  spaced  "_s);
    QCOMPARE(p.value(u"color"_s).toString(), u"#112233"_s);
    QCOMPARE(p.value(u"load_mode"_s).toString(), u"ask"_s);
    QCOMPARE(p.value(u"paste_delay_ms"_s).toLongLong(), 0);
    // The clock was advanced by 60 seconds after the create, hence 12:01:00.
    QCOMPARE(p.value(u"updated_at"_s).toString(), u"2024-05-01T12:01:00Z"_s);
    QCOMPARE(p.value(u"items"_s).toList().size(), 2);

    // Expects the given message and then reads the profile again to see that nothing changed. A
    // failed QCOMPARE leaves just the lambda; the failure is recorded and the cases after it still
    // run.
    const auto failsWhole = [&](const StackProfileUpdate& bad, const QString& message) {
        QCOMPARE(thrownText([&] { f.db().update_stack_profile(id, bad); }), message);
        const Record after = f.db().get_stack_profile(id).value();
        QCOMPARE(after.value(u"name"_s).toString(), u"P"_s);
        QCOMPARE(after.value(u"items"_s).toList().size(), 2);
    };
    // A valid new name travels with the bad items. If the name were written before the items are
    // checked and not rolled back, the profile would now be called "Renamed".
    StackProfileUpdate empty;
    empty.name = u"Renamed"_s;
    empty.items = QList<Record>();
    failsWhole(empty, u"A Stack profile must contain at least one item."_s);
    StackProfileUpdate locked;
    locked.name = u"Renamed"_s;
    locked.items = QList<Record>{entry(u"text"_s, u"s"_s, {{u"_stack_entity"_s, u"vault"_s}})};
    failsWhole(locked, u"Locked Notes cannot be stored in Stack profiles."_s);
    StackProfileUpdate mode;
    mode.load_mode = u"merge"_s;
    failsWhole(mode, u"Invalid Stack profile load mode."_s);
}

void TestDatabaseStack::listCountsOrderAndReorder() {
    StoreFixture f;
    f.db().init_db();
    const qint64 a = f.db().create_stack_profile(
        u"beta"_s, {textEntry(u"1"_s), textEntry(u"2"_s), entry(u"link"_s, u"l"_s),
                    entry(u"filepath"_s, u"/f"_s)});
    const qint64 b = f.db().create_stack_profile(
        u"Alpha"_s, {Record{{u"content_type"_s, u"image"_s}, {u"content_blob"_s, QByteArray("i")}}});
    const qint64 c = f.db().create_stack_profile(u"gamma"_s, {textEntry(u"3"_s)});

    QList<Record> rows = f.db().list_stack_profiles();
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).value(u"id"_s).toLongLong(), a);
    // List rows carry counts per type in place of the items, so a caller that needs the entries
    // has to fetch the profile.
    QVERIFY(!rows.at(0).contains(u"items"_s));
    QCOMPARE(rows.at(0).value(u"item_count"_s).toLongLong(), 4);
    QCOMPARE(rows.at(0).value(u"text_count"_s).toLongLong(), 2);
    QCOMPARE(rows.at(0).value(u"link_count"_s).toLongLong(), 1);
    QCOMPARE(rows.at(0).value(u"file_count"_s).toLongLong(), 1);
    QCOMPARE(rows.at(0).value(u"image_count"_s).toLongLong(), 0);
    QCOMPARE(rows.at(1).value(u"image_count"_s).toLongLong(), 1);

    // The first mention decides: c gets 0, a gets 1 and the repeated c is ignored, or it would end
    // at 2. b is not named and keeps the 1 it got on creation, so a and b now share an order.
    f.db().reorder_stack_profiles({c, a, c});
    QCOMPARE(f.db().get_stack_profile(c)->value(u"sort_order"_s).toLongLong(), 0);
    QCOMPARE(f.db().get_stack_profile(a)->value(u"sort_order"_s).toLongLong(), 1);
    QCOMPARE(f.db().get_stack_profile(b)->value(u"sort_order"_s).toLongLong(), 1);
    // Equal orders fall back to the name without case.
    rows = f.db().list_stack_profiles();
    QCOMPARE(rows.at(0).value(u"id"_s).toLongLong(), c);
    // a and b both have order 1, and "Alpha" comes before "beta" although it was created later.
    QCOMPARE(rows.at(1).value(u"id"_s).toLongLong(), b);
    QCOMPARE(rows.at(2).value(u"id"_s).toLongLong(), a);
}

void TestDatabaseStack::deleteDuplicateAndMarkUsed() {
    StoreFixture f;
    f.settings.set(keys::FILE_SNAPSHOT_LIMIT_MB, 1);
    f.db().init_db();
    Record snapshot = entry(u"filepath"_s, u"/s"_s);
    // Three bytes are well under the limit of 1 set above, so this item is stored as a snapshot
    // and the copy has something to carry over.
    snapshot.insert(u"content_blob"_s, QByteArray("zip"));
    StackProfileOptions options;
    options.load_mode = u"ask"_s;
    options.paste_delay_ms = 120;
    options.lock_on_load = true;
    options.embed_file_snapshots = true;
    const qint64 id = f.db().create_stack_profile(u"Source"_s, {textEntry(u"t"_s), snapshot}, options);
    // Marked before copying so that the source has a use count of 1; the copy must start again at
    // 0. Without a mode argument the stored load mode stays "ask".
    f.db().mark_stack_profile_used(id);
    f.clock.advance_secs(10);

    const qint64 copy = f.db().duplicate_stack_profile(id, u"Copy"_s);
    const Record dup = f.db().get_stack_profile(copy).value();
    QCOMPARE(dup.value(u"load_mode"_s).toString(), u"ask"_s);
    QCOMPARE(dup.value(u"paste_delay_ms"_s).toLongLong(), 120);
    QCOMPARE(dup.value(u"lock_on_load"_s).toLongLong(), 1);
    QCOMPARE(dup.value(u"use_count"_s).toLongLong(), 0);
    // The copy is placed like a new profile, at the end of the order and with its own creation
    // time, ten seconds after the source.
    QCOMPARE(dup.value(u"sort_order"_s).toLongLong(), 1);
    QCOMPARE(dup.value(u"created_at"_s).toString(), u"2024-05-01T12:00:10Z"_s);
    const QVariantList items = dup.value(u"items"_s).toList();
    QCOMPARE(items.size(), 2);
    // The copy keeps the snapshot bytes, unlike a plain create from loaded items without the embed
    // option, which falls back to the path.
    QCOMPARE(items.at(1).toMap().value(u"content_blob"_s).toByteArray(), QByteArray("zip"));
    QCOMPARE(items.at(1).toMap().value(u"_file_storage_mode"_s).toString(), u"snapshot"_s);
    QCOMPARE(thrownText([&] { f.db().duplicate_stack_profile(9999, u"X"_s); }),
             u"Stack profile not found: 9999"_s);

    // Giving a valid mode also remembers it as the profile's load mode. That is a change to the
    // profile, so updated_at moves along with last_used_at.
    f.db().mark_stack_profile_used(id, u"append"_s);
    Record p = f.db().get_stack_profile(id).value();
    QCOMPARE(p.value(u"use_count"_s).toLongLong(), 2);
    QCOMPARE(p.value(u"load_mode"_s).toString(), u"append"_s);
    QCOMPARE(p.value(u"last_used_at"_s).toString(), u"2024-05-01T12:00:10Z"_s);
    QCOMPARE(p.value(u"updated_at"_s).toString(), u"2024-05-01T12:00:10Z"_s);
    f.clock.advance_secs(10);
    // An unknown mode is ignored, not refused: the use is still recorded at 12:00:20, but the mode
    // stays "append" and updated_at stays at 12:00:10.
    f.db().mark_stack_profile_used(id, u"bogus"_s);
    p = f.db().get_stack_profile(id).value();
    QCOMPARE(p.value(u"load_mode"_s).toString(), u"append"_s);
    QCOMPARE(p.value(u"updated_at"_s).toString(), u"2024-05-01T12:00:10Z"_s);
    QCOMPARE(p.value(u"last_used_at"_s).toString(), u"2024-05-01T12:00:20Z"_s);

    QVERIFY(f.db().delete_stack_profile(id));
    // The second delete finds no row and returns false. The items must have gone with the profile,
    // while the copy and its own items are independent and stay listed.
    QVERIFY(!f.db().delete_stack_profile(id));
    QCOMPARE(f.scalar("SELECT COUNT(*) FROM stack_profile_items WHERE profile_id = ?", id)
                 .toLongLong(),
             0);
    QCOMPARE(f.db().list_stack_profiles().size(), 1);
}

// A session has to bring entries back as they were, so it keeps more than a profile does: id,
// state, entity and even unknown _stack_ keys survive. Vault entries and values that are not maps
// are left out.
void TestDatabaseStack::sessionRoundTripKeepsEveryKey() {
    StoreFixture f;
    f.db().init_db();
    const Record text = entry(u"text"_s, u"first ✓"_s,
                              {{u"id"_s, 7},
                               {u"is_pinned"_s, true},
                               {u"nested"_s, QVariantMap{{u"b"_s, QByteArray("\xfe\x00", 2)}}},
                               {u"source_app"_s, u"Term"_s},
                               {u"size_bytes"_s, 99},
                               {u"_stack_entity"_s, u"history"_s},
                               {u"_stack_state"_s, u"completed"_s},
                               {u"_stack_note"_s, u"kept"_s},
                               {u"_clipboard_formats"_s, formatsWithBytes()}});
    const Record vault = entry(u"text"_s, u"secret"_s, {{u"_stack_entity"_s, u"vault"_s}});
    // An unknown state and no entity at all, to see the values that loading puts in their place.
    const Record link = entry(u"link"_s, u"https://x.example"_s, {{u"_stack_state"_s, u"odd"_s}});
    const Record image{{u"content_type"_s, u"image"_s},
                       {u"content_blob"_s, QByteArray(3000, '\x01')},
                       {u"_stack_entity"_s, u"favorite"_s}};
    Record snapshot{{u"entries"_s, QVariantList{text, vault, link, u"not a map"_s, image}},
                    {u"index"_s, -3},
                    {u"locked"_s, true},
                    {u"active_profile_id"_s, 12},
                    {u"active_profile_name"_s, u"Daily"_s},
                    {u"profile_paste_delay_ms"_s, 300}};
    f.db().save_stack_session(snapshot);
    QCOMPARE(f.rows("SELECT position FROM stack_session_items ORDER BY position").size(), 3);
    // Positions keep the index from the input list. Entries 1 (vault) and 3 (a string) are
    // skipped, so the rows sit at 0, 2 and 4: three rows with a highest position of 4. Readers
    // must not expect positions without gaps.
    QCOMPARE(f.scalar("SELECT MAX(position) FROM stack_session_items").toLongLong(), 4);

    // Loading goes through f.db() after the drop and without a second init_db(), so the saved rows
    // have to outlast the first database object.
    f.dropDb();
    const Record loaded = f.db().load_stack_session().value();
    // A negative index is raised to 0; -3 was saved.
    QCOMPARE(loaded.value(u"index"_s).toLongLong(), 0);
    QCOMPARE(loaded.value(u"locked"_s).toBool(), true);
    QCOMPARE(loaded.value(u"active_profile_id"_s).toLongLong(), 12);
    QCOMPARE(loaded.value(u"active_profile_name"_s).toString(), u"Daily"_s);
    QCOMPARE(loaded.value(u"profile_paste_delay_ms"_s).toLongLong(), 300);
    const QVariantList entries = loaded.value(u"entries"_s).toList();
    QCOMPARE(entries.size(), 3);

    // The whole record is compared, so a lost or added key fails the test. The two inserts are
    // columns that the entry never set: they come back as keys with null values. The given size of
    // 99 is kept, not recalculated.
    Record expected = text;
    expected.insert(u"content_blob"_s, QVariant());
    expected.insert(u"created_at"_s, QVariant());
    QCOMPARE(entries.at(0).toMap(), expected);

    const Record back = entries.at(1).toMap();
    // "odd" is replaced by "pending" and the missing entity becomes "manual", whereas the known
    // values "completed", "history" and "favorite" come back unchanged.
    QCOMPARE(back.value(u"_stack_state"_s).toString(), u"pending"_s);
    QCOMPARE(back.value(u"_stack_entity"_s).toString(), u"manual"_s);
    QCOMPARE(back.value(u"content_type"_s).toString(), u"link"_s);
    const Record png = entries.at(2).toMap();
    QCOMPARE(png.value(u"content_blob"_s).toByteArray(), QByteArray(3000, '\x01'));
    // No size was given for the image, so it is taken from the blob.
    QCOMPARE(png.value(u"size_bytes"_s).toLongLong(), 3000);
    QCOMPARE(png.value(u"_stack_entity"_s).toString(), u"favorite"_s);

    // A new save replaces the whole session.
    snapshot.insert(u"entries"_s, QVariantList{link});
    // Removing the key checks that the old 12 does not live on: header values are replaced
    // together with the entries, and an absent id reads as null.
    snapshot.remove(u"active_profile_id"_s);
    f.db().save_stack_session(snapshot);
    const Record again = f.db().load_stack_session().value();
    QCOMPARE(again.value(u"entries"_s).toList().size(), 1);
    QVERIFY(again.value(u"active_profile_id"_s).isNull());
}

// Tells "never saved" from "saved empty": the first loads as no value, the second as a session
// with no entries and default header values.
void TestDatabaseStack::sessionBeforeFirstSaveAndEmpty() {
    StoreFixture f;
    f.db().init_db();
    QVERIFY(!f.db().load_stack_session());
    f.db().save_stack_session({});
    const Record loaded = f.db().load_stack_session().value();
    QVERIFY(loaded.value(u"entries"_s).toList().isEmpty());
    QCOMPARE(loaded.value(u"index"_s).toLongLong(), 0);
    QCOMPARE(loaded.value(u"locked"_s).toBool(), false);
    QCOMPARE(loaded.value(u"active_profile_name"_s).toString(), QString());
}

// Unreadable JSON in one row must cost just the keys kept in it. The item still loads from its
// plain columns, and neither the other rows nor the load as a whole may fail.
void TestDatabaseStack::damagedJsonReadsAsColumnsOnly() {
    StoreFixture f;
    f.db().init_db();
    const Record rich = entry(u"text"_s, u"t"_s, {{u"extra"_s, 1},
                                                 {u"_clipboard_formats"_s, formatsWithBytes()}});
    // Two equal items, of which one is damaged below; the other shows that its neighbour is
    // unaffected.
    const qint64 id = f.db().create_stack_profile(u"P"_s, {rich, rich});
    f.db().save_stack_session({{u"entries"_s, QVariantList{rich, rich}}});
    f.db().transaction([](SqliteConnection& c) {
        // Covers both kinds of damage in both columns: text that is not JSON at all ('{bad',
        // 'nope') and valid JSON of the wrong shape, an array where an object is expected ('[1]')
        // and an object where an array is expected ('{}').
        c.exec("UPDATE stack_profile_items SET metadata_json = '{bad', formats_json = '{}' "
               "WHERE position = 0;"
               "UPDATE stack_session_items SET metadata_json = '[1]', formats_json = 'nope' "
               "WHERE position = 0;");
    });
    const QVariantList profileItems = f.db().get_stack_profile(id)->value(u"items"_s).toList();
    const QVariantList sessionItems =
        f.db().load_stack_session()->value(u"entries"_s).toList();
    for (const QVariantList& items : {profileItems, sessionItems}) {
        QCOMPARE(items.size(), 2);
        const Record damaged = items.at(0).toMap();
        QCOMPARE(damaged.value(u"content_text"_s).toString(), u"t"_s);
        QVERIFY(!damaged.contains(u"extra"_s));
        QVERIFY(damaged.value(u"_clipboard_formats"_s).toList().isEmpty());
        QCOMPARE(items.at(1).toMap().value(u"extra"_s).toLongLong(), 1);
        QCOMPARE(items.at(1).toMap().value(u"_clipboard_formats"_s).toList().size(), 1);
    }
}

// Items read back from a profile carry their snapshot: putting them back without asking to
// embed keeps it, while a new file entry without the flag stays path-only.
void TestDatabaseStack::replacedItemsKeepLoadedSnapshots() {
    StoreFixture f;
    f.db().init_db();
    Record snapshot = entry(u"filepath"_s, u"/gone/a.txt"_s);
    snapshot.insert(u"content_blob"_s, QByteArray("zip"));
    StackProfileOptions options;
    options.embed_file_snapshots = true;
    const qint64 id = f.db().create_stack_profile(u"Files"_s, {snapshot}, options);
    QList<Record> loaded;
    for (const QVariant& item : f.db().get_stack_profile(id)->value(u"items"_s).toList())
        loaded.append(item.toMap());
    // Has a blob too, but was never stored as a snapshot, so without the embed option it must end
    // up as a path.
    Record fresh = entry(u"filepath"_s, u"/new/b.txt"_s);
    fresh.insert(u"content_blob"_s, QByteArray("zip2"));
    StackProfileUpdate update;
    // The loaded item moves from position 0 to 1, so its snapshot has to follow the record and not
    // the place it had in the old list.
    update.items = QList<Record>{fresh, loaded.first()};
    QVERIFY(f.db().update_stack_profile(id, update));
    const QVariantList items = f.db().get_stack_profile(id)->value(u"items"_s).toList();
    QCOMPARE(items.at(0).toMap().value(u"_file_storage_mode"_s).toString(), u"path"_s);
    QVERIFY(items.at(0).toMap().value(u"content_blob"_s).isNull());
    QCOMPARE(items.at(1).toMap().value(u"_file_storage_mode"_s).toString(), u"snapshot"_s);
    QCOMPARE(items.at(1).toMap().value(u"content_blob"_s).toByteArray(), QByteArray("zip"));
    // A new profile follows its own embed choice only.
    const qint64 other = f.db().create_stack_profile(u"Other"_s, {loaded.first()});
    const QVariantMap copied = f.db().get_stack_profile(other)->value(u"items"_s).toList().first().toMap();
    QCOMPARE(copied.value(u"_file_storage_mode"_s).toString(), u"path"_s);
}

// The result maps a profile id to its file items that have no snapshot, in item order. Snapshots
// and other types are left out.
void TestDatabaseStack::pathOnlyFilesAreListedPerProfile() {
    StoreFixture f;
    f.db().init_db();
    Record snapshot = entry(u"filepath"_s, u"/s/kept.txt"_s);
    snapshot.insert(u"content_blob"_s, QByteArray("zip"));
    StackProfileOptions embed;
    embed.embed_file_snapshots = true;
    const qint64 a = f.db().create_stack_profile(
        u"A"_s, {entry(u"filepath"_s, u"/p/one\n/p/two"_s), snapshot, textEntry(u"t"_s),
                 entry(u"filepath"_s, u"/p/three"_s)},
        embed);
    f.db().create_stack_profile(u"B"_s, {textEntry(u"only text"_s)});
    const QHash<qint64, QList<Record>> files = f.db().list_stack_profile_path_files();
    // B holds no file at all and gets no key, not an empty list.
    QCOMPARE(files.size(), 1);
    QCOMPARE(files.value(a).size(), 2);
    // Several paths in one entry stay one record with the line break inside; splitting them is
    // left to the caller.
    QCOMPARE(files.value(a).at(0).value(u"content_text"_s).toString(), u"/p/one\n/p/two"_s);
    QCOMPARE(files.value(a).at(1).value(u"content_text"_s).toString(), u"/p/three"_s);
    QCOMPARE(files.value(a).at(1).value(u"content_type"_s).toString(), u"filepath"_s);
}

}  // namespace test_database_stack

// Sits outside the namespace and so needs the qualified name. The .moc include after it is
// required because a class with Q_OBJECT is defined in this source file rather than in a header.
QUARLO_TEST_GUILESS_MAIN(test_database_stack::TestDatabaseStack)
#include "test_database_stack.moc"
