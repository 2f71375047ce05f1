/*
 * Pins down, table by table, how loosely typed import values become timestamps, flags, counts,
 * bytes, tag lists and CSV text, and which inputs are turned away. Most checks come in pairs: Qt
 * Test runs the function ending in _data first, then calls its partner once per row, where QFETCH
 * picks the columns up by name. No state passes between the checks, so a new case is just a new
 * row. Bad input shows up as an empty optional, as a fallback such as false, zero or an empty
 * list, or, for CSV bytes, as a std::runtime_error.
 */
#include "core/store/csv_format.h"
#include "core/store/import_values.h"
#include "png_header.h"

#include <QtTest>
#include "support/test_suite.h"

namespace test_import_values {

using namespace quarlo;
using namespace quarlo::test;
using namespace Qt::Literals::StringLiterals;

// Qt Test finds the cases through the meta-object, so each must stay a private slot, and a table
// function must be named exactly like its partner plus _data.
class TestImportValues : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void timestamps_data();
    void timestamps();
    void flagsAndCounts_data();
    void flagsAndCounts();
    void base64Payloads_data();
    void base64Payloads();
    void images_data();
    void images();
    void tagNames_data();
    void tagNames();
    void csvCells_data();
    void csvCells();
    void csvRowsFollowRfc4180();
    void csvReading_data();
    void csvReading();
    void csvReadingFailures_data();
    void csvReadingFailures();
};

// The input column is a QVariant so that null and non-text values can be rows too.
void TestImportValues::timestamps_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected");  // empty: nothing
    QTest::newRow("UTC with Z") << QVariant(u"2024-03-01T12:00:00Z"_s) << u"2024-03-01T12:00:00Z"_s;
    QTest::newRow("offset converted")
        << QVariant(u"2024-03-01T12:00:00+02:00"_s) << u"2024-03-01T10:00:00Z"_s;
    // 22:30 at five hours behind UTC is 03:30 on the next day, so the date must move along with
    // the hour.
    QTest::newRow("negative offset over midnight")
        << QVariant(u"2024-03-01T22:30:00-05:00"_s) << u"2024-03-02T03:30:00Z"_s;
    QTest::newRow("no zone is UTC")
        << QVariant(u"2024-03-01T12:00:00"_s) << u"2024-03-01T12:00:00Z"_s;
    QTest::newRow("blank separator")
        << QVariant(u"2024-03-01 12:00:00"_s) << u"2024-03-01T12:00:00Z"_s;
    // Cut, not rounded: .987 would otherwise give 12:00:01.
    QTest::newRow("fractions dropped")
        << QVariant(u"2024-03-01T12:00:00.987Z"_s) << u"2024-03-01T12:00:00Z"_s;
    QTest::newRow("date only") << QVariant(u"2024-03-01"_s) << u"2024-03-01T00:00:00Z"_s;
    QTest::newRow("blanks around")
        << QVariant(u"  2024-03-01T12:00:00Z \n"_s) << u"2024-03-01T12:00:00Z"_s;
    QTest::newRow("a word") << QVariant(u"yesterday"_s) << QString();
    // February 2024 has 29 days; the date must be refused, not rolled over into March.
    QTest::newRow("impossible day") << QVariant(u"2024-02-31T12:00:00Z"_s) << QString();
    QTest::newRow("empty") << QVariant(u""_s) << QString();
    QTest::newRow("null") << QVariant() << QString();
    // A number is not taken as seconds since the epoch, only text counts.
    QTest::newRow("a number") << QVariant(1700000000) << QString();
}

// A missing result becomes a null QString, which compares equal to the empty text in the table.
void TestImportValues::timestamps() {
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    QCOMPARE(normalize_import_timestamp(value).value_or(QString()), expected);
}

// Each value goes through both readings, and they need not agree: "12" is a count of 12 but no
// true flag, while " YES " is a true flag with a count of 0.
void TestImportValues::flagsAndCounts_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("flag");
    QTest::addColumn<qint64>("count");
    QTest::newRow("true") << QVariant(true) << true << qint64(1);
    QTest::newRow("false") << QVariant(false) << false << qint64(0);
    QTest::newRow("integer") << QVariant(7) << true << qint64(7);
    QTest::newRow("zero") << QVariant(0) << false << qint64(0);
    QTest::newRow("fraction") << QVariant(2.9) << true << qint64(2);
    // Any nonzero number is a true flag, but a count cannot fall below zero.
    QTest::newRow("negative") << QVariant(-3) << true << qint64(0);
    QTest::newRow("text one") << QVariant(u"1"_s) << true << qint64(1);
    QTest::newRow("text yes, any case") << QVariant(u" YES "_s) << true << qint64(0);
    QTest::newRow("text on") << QVariant(u"on"_s) << true << qint64(0);
    QTest::newRow("text zero") << QVariant(u"0"_s) << false << qint64(0);
    QTest::newRow("text count") << QVariant(u"12"_s) << false << qint64(12);
    QTest::newRow("a word") << QVariant(u"many"_s) << false << qint64(0);
    QTest::newRow("null") << QVariant() << false << qint64(0);
    // 1e300 does not fit into qint64, and converting it directly is undefined in C++, so the count
    // must stop at the maximum.
    QTest::newRow("huge") << QVariant(1e300) << true << std::numeric_limits<qint64>::max();
}

void TestImportValues::flagsAndCounts() {
    QFETCH(QVariant, value);
    QFETCH(bool, flag);
    QFETCH(qint64, count);
    QCOMPARE(import_bool(value), flag);
    QCOMPARE(import_count(value), count);
}

void TestImportValues::base64Payloads_data() {
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("decoded");
    QTest::addColumn<QByteArray>("bytes");
    // The length is given because the data starts with a zero byte, where a plain C string would
    // end.
    const QByteArray bytes("\x00\x01\xFFhello", 8);
    const QString text = QString::fromLatin1(bytes.toBase64());
    QTest::newRow("valid") << QVariant(text) << qint64(100) << true << bytes;
    // Twelve characters promise nine bytes, padding included.
    QTest::newRow("promise at the limit") << QVariant(text) << qint64(9) << true << bytes;
    // The limit is checked against the encoded length, 12 / 4 * 3 = 9, so 8 is refused although
    // the decoded data is exactly 8 bytes.
    QTest::newRow("promise past the limit") << QVariant(text) << qint64(8) << false << QByteArray();
    // Qt's default Base64 decoding skips characters it does not know; here a single line break
    // must reject the whole text.
    QTest::newRow("line break") << QVariant(text.left(4) + u'\n' + text.mid(4)) << qint64(100)
                                << false << QByteArray();
    QTest::newRow("url-safe alphabet")
        << QVariant(u"ab-_"_s) << qint64(100) << false << QByteArray();
    QTest::newRow("missing padding")
        << QVariant(u"YWJj"_s.left(3)) << qint64(100) << false << QByteArray();
    // Eight characters are a valid length, so only the place of the padding can give this one
    // away.
    QTest::newRow("padding inside")
        << QVariant(u"YQ==YWJj"_s) << qint64(100) << false << QByteArray();
    QTest::newRow("non-ASCII") << QVariant(u"YWJé"_s) << qint64(100) << false << QByteArray();
    QTest::newRow("empty") << QVariant(u""_s) << qint64(100) << false << QByteArray();
    QTest::newRow("not a text") << QVariant(12) << qint64(100) << false << QByteArray();
    QTest::newRow("null") << QVariant() << qint64(100) << false << QByteArray();
}

// QCOMPARE leaves the function when it fails, so the optional is dereferenced only when it holds a
// value.
void TestImportValues::base64Payloads() {
    QFETCH(QVariant, value);
    QFETCH(qint64, limit);
    QFETCH(bool, decoded);
    QFETCH(QByteArray, bytes);
    const std::optional<QByteArray> result = decode_export_blob(value, limit);
    QCOMPARE(result.has_value(), decoded);
    if (decoded)
        QCOMPARE(*result, bytes);
}

void TestImportValues::images_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("small picture") << png_of_size(40, 30) << true;
    QTest::newRow("edge at the limit") << png_of_size(16384, 1) << true;
    QTest::newRow("one side too long") << png_claiming(20000, 20000) << false;
    QTest::newRow("width past the edge") << png_claiming(16385, 1) << false;
    // Both sides are below 16384, but 16000 * 3000 is 48 million pixels, so the area has to be
    // limited as well.
    QTest::newRow("sides fine, too many pixels") << png_claiming(16000, 3000) << false;
    // Two by two is within every size limit, so the refusal cannot come from the claimed
    // dimensions.
    QTest::newRow("header lies about a small size") << png_claiming(2, 2) << false;
    QTest::newRow("zero width") << png_claiming(0, 10) << false;
    QTest::newRow("not an image") << QByteArray("plain text, no picture") << false;
    // A PNG signature and header chunk take 33 bytes, so 60 bytes keep the header whole and the
    // picture data incomplete.
    QTest::newRow("cut short") << png_of_size(40, 30).left(60) << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestImportValues::images() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, accepted);
    QCOMPARE(safe_import_image_blob(bytes), accepted);
}

void TestImportValues::tagNames_data() {
    QTest::addColumn<QVariant>("tags");
    QTest::addColumn<QStringList>("expected");
    QStringList many;
    for (int i = 1; i <= 25; ++i)
        many.append(u"t%1"_s.arg(i));
    // Text is split at semicolons, and of names that differ only in case the first spelling wins.
    QTest::newRow("CSV text, case-folded repeat dropped")
        << QVariant(u"a;b;A"_s) << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("list, trimmed, blanks dropped")
        << QVariant(QVariantList{u" work "_s, u""_s, u"  "_s, u"home"_s})
        << QStringList{u"work"_s, u"home"_s};
    // Full case folding turns ß into ss, so both names are equal; plain lowercasing would keep
    // them apart.
    QTest::newRow("full folding") << QVariant(QVariantList{u"Straße"_s, u"STRASSE"_s})
                                  << QStringList{u"Straße"_s};
    QTest::newRow("first 20 of 25") << QVariant(many.join(u';')) << many.mid(0, 20);
    // An overlong name is dropped whole, not shortened, and the names after it are still read.
    QTest::newRow("too long skipped after the limit")
        << QVariant(QVariantList{QString(33, u'x'), u"ok"_s}) << QStringList{u"ok"_s};
    QTest::newRow("inner blanks made one") << QVariant(u"a   b"_s) << QStringList{u"a b"_s};
    QTest::newRow("neither text nor list") << QVariant(5) << QStringList{};
    QTest::newRow("null") << QVariant() << QStringList{};
}

void TestImportValues::tagNames() {
    QFETCH(QVariant, tags);
    QFETCH(QStringList, expected);
    QCOMPARE(import_tag_names(tags), expected);
}

// Spreadsheets may run a cell as a formula when it starts with one of the characters below, so
// such a cell gets a leading apostrophe, which reading takes off again.
void TestImportValues::csvCells_data() {
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("protected_cell");
    QTest::addColumn<QString>("restored");  // what reading the protected cell gives back
    QTest::newRow("equals") << u"=SUM(A1)"_s << u"'=SUM(A1)"_s << u"=SUM(A1)"_s;
    QTest::newRow("plus") << u"+1"_s << u"'+1"_s << u"+1"_s;
    QTest::newRow("minus") << u"-1"_s << u"'-1"_s << u"-1"_s;
    QTest::newRow("at sign") << u"@cmd"_s << u"'@cmd"_s << u"@cmd"_s;
    QTest::newRow("tab") << u"\tx"_s << u"'\tx"_s << u"\tx"_s;
    QTest::newRow("carriage return") << u"\rx"_s << u"'\rx"_s << u"\rx"_s;
    QTest::newRow("letter") << u"hello"_s << u"hello"_s << u"hello"_s;
    QTest::newRow("empty") << u""_s << u""_s << u""_s;
    // An apostrophe is removed only in front of a character that needs guarding, so ordinary
    // quoted text survives the round trip.
    QTest::newRow("apostrophe then letter") << u"'quoted"_s << u"'quoted"_s << u"'quoted"_s;
    // Such a text cannot be told from a guarded one and loses its apostrophe.
    QTest::newRow("apostrophe then equals") << u"'=x"_s << u"'=x"_s << u"=x"_s;
}

void TestImportValues::csvCells() {
    QFETCH(QString, cell);
    QFETCH(QString, protected_cell);
    QFETCH(QString, restored);
    QCOMPARE(protect_csv_cell(cell), protected_cell);
    QCOMPARE(restore_csv_cell(protected_cell), restored);
}

void TestImportValues::csvRowsFollowRfc4180() {
    // An empty field is written as nothing between the commas, and a blank alone does not call for
    // quotes.
    QCOMPARE(csv_row({u"a"_s, u""_s, u"b c"_s}), QByteArray("a,,b c\r\n"));
    // Comma, quote, line feed and carriage return each force quotes around the field, and quotes
    // inside it are doubled.
    QCOMPARE(csv_row({u"x,y"_s, u"say \"hi\""_s, u"l1\nl2"_s, u"cr\r"_s}),
             QByteArray("\"x,y\",\"say \"\"hi\"\"\",\"l1\nl2\",\"cr\r\"\r\n"));
    QCOMPARE(csv_row({u"ünï"_s}), QByteArray("\xC3\xBCn\xC3\xAF\r\n"));
}

void TestImportValues::csvReading_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QList<QVariantMap>>("records");
    QTest::newRow("quotes, commas and line breaks")
        << QByteArray("a,b\r\n\"x,1\",\"say \"\"hi\"\"\"\r\n\"l1\r\nl2\",\"l3\nl4\"\r\n")
        << QList<QVariantMap>{{{u"a"_s, u"x,1"_s}, {u"b"_s, u"say \"hi\""_s}},
                              {{u"a"_s, u"l1\r\nl2"_s}, {u"b"_s, u"l3\nl4"_s}}};
    // Blanks around unquoted cells belong to the value, and a last row without a line break still
    // counts.
    QTest::newRow("blanks kept, LF rows, no final break")
        << QByteArray("a,b\n  x , y\nz,w")
        << QList<QVariantMap>{{{u"a"_s, u"  x "_s}, {u"b"_s, u" y"_s}},
                              {{u"a"_s, u"z"_s}, {u"b"_s, u"w"_s}}};
    // A short row leaves the key out instead of storing an empty text, and cells beyond the header
    // are dropped.
    QTest::newRow("short and long rows")
        << QByteArray("a,b\r\n1\r\n1,2,3\r\n")
        << QList<QVariantMap>{{{u"a"_s, u"1"_s}}, {{u"a"_s, u"1"_s}, {u"b"_s, u"2"_s}}};
    // The mark must not end up in the first column's name. The literal is split because the a
    // after \xBF would be read as another hex digit of the escape.
    QTest::newRow("byte-order mark") << QByteArray(
                                            "\xEF\xBB\xBF"
                                            "a\r\nü\r\n")
                                     << QList<QVariantMap>{{{u"a"_s, u"ü"_s}}};
    QTest::newRow("header only") << QByteArray("a,b\r\n") << QList<QVariantMap>{};
    QTest::newRow("empty file") << QByteArray() << QList<QVariantMap>{};
}

void TestImportValues::csvReading() {
    QFETCH(QByteArray, bytes);
    QFETCH(QList<QVariantMap>, records);
    QCOMPARE(read_csv_records(bytes), records);
}

// Broken input must throw from the whole call, so a caller never gets the rows before the fault as
// if they were complete.
void TestImportValues::csvReadingFailures_data() {
    QTest::addColumn<QByteArray>("bytes");
    // In UTF-8, E9 opens a three-byte sequence, which the carriage return cannot continue.
    QTest::newRow("not UTF-8") << QByteArray("a\r\ncaf\xE9\r\n");
    // The open quote takes in the line break as cell text and runs to the end of the data.
    QTest::newRow("unterminated quote") << QByteArray("a\r\n\"never closed\r\n");
    QTest::newRow("text after a closing quote") << QByteArray("a\r\n\"x\"y\r\n");
}

void TestImportValues::csvReadingFailures() {
    QFETCH(QByteArray, bytes);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, read_csv_records(bytes));
}

}  // namespace test_import_values

// The .moc include below is needed because the Q_OBJECT class lives in a source file; without it
// the meta-object code is missing at link time.
QUARLO_TEST_GUILESS_MAIN(test_import_values::TestImportValues)
#include "test_import_values.moc"
