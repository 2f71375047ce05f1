// The texts the Stack drawer builds: the hotkey badge's keys, entry titles and meta lines,
// profile counts and sizes, and the rules of the reorder payload and profile colours.

#include "ui/items/item_texts.h"
#include "ui/stack/stack_texts.h"
#include "utils/manual_clock.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QtTest>
#include "support/test_suite.h"

namespace test_stack_texts {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

// Pins the exact strings and values that the Stack text helpers return, by calling each helper
// with hand-made input and comparing whole results. Where a slot has a partner ending in _data,
// QtTest runs that one first and then repeats the slot once per row, with QFETCH reading the row's
// columns by name. The slots share no state except the English translations loaded once at the
// start. The one time-dependent check gets its own fixed clock, so results do not depend on when
// the suite runs.
class TestStackTexts : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest calls this before the other slots. Expected words such as "Done", "Link" and "5 min
    // ago" are the English ones, so another language would fail the comparisons.
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }

    void hotkeyFormat_data() {
        QTest::addColumn<QString>("hotkey");
        QTest::addColumn<QString>("shown");
        // Modifiers come back capitalised, other keys in upper case, joined by " + " whichever of
        // the two separators the input used.
        QTest::newRow("default") << u"ctrl+alt+space"_s << u"Ctrl + Alt + SPACE"_s;
        QTest::newRow("dashes") << u"ctrl-alt-v"_s << u"Ctrl + Alt + V"_s;
        QTest::newRow("control and spaces") << u" Control + Shift +f12 "_s << u"Ctrl + Shift + F12"_s;
        // Splitting gives "win", "", "alt" and ""; the two empty parts vanish, so no stray plus is
        // left in the middle or at the end.
        QTest::newRow("win, empty parts dropped") << u"win++alt+"_s << u"Win + Alt"_s;
        QTest::newRow("nothing") << u""_s << u""_s;
    }
    void hotkeyFormat() {
        QFETCH(QString, hotkey);
        QFETCH(QString, shown);
        QCOMPARE(stack_view::format_hotkey(hotkey), shown);
    }

    void entryTitle_data() {
        QTest::addColumn<Record>("entry");
        QTest::addColumn<QString>("title");
        // Each run of spaces, tabs and line breaks becomes one space and the ends are trimmed,
        // which keeps the title on one line.
        QTest::newRow("text on one line")
            << Record{{record::CONTENT_TEXT, u"  two\n\tlines  here "_s}} << u"two lines here"_s;
        QTest::newRow("one file") << Record{{record::CONTENT_TYPE, u"filepath"_s},
                                            {record::CONTENT_TEXT, u"/home/a/report.pdf"_s}}
                                  << u"report.pdf"_s;
        // The blank line is not counted: three paths remain, so the title is the first one's file
        // name and "+2" for the other two.
        QTest::newRow("three files") << Record{{record::CONTENT_TYPE, u"filepath"_s},
                                               {record::CONTENT_TEXT, u"/a/one.txt\n\n/b/two.txt\n/c/dir/"_s}}
                                     << u"one.txt +2"_s;
        QTest::newRow("image without text")
            << Record{{record::CONTENT_TYPE, u"image"_s}} << u"Image"_s;
        // Text of nothing but spaces counts as missing, so the title falls back to the name of the
        // content type, as for the image above.
        QTest::newRow("blank link") << Record{{record::CONTENT_TYPE, u"link"_s}, {record::CONTENT_TEXT, u"  "_s}}
                                    << u"Link"_s;
        // The title passes tags through unchanged, neither stripped nor escaped.
        QTest::newRow("markup stays text")
            << Record{{record::CONTENT_TEXT, u"<b>x</b>"_s}} << u"<b>x</b>"_s;
    }
    void entryTitle() {
        QFETCH(Record, entry);
        QFETCH(QString, title);
        QCOMPARE(stack_view::entry_title(entry), title);
    }

    void metaLineJoinsWhatIsThere() {
        // Noon minus the creation time of 11:55 gives the "5 min ago" below. With the system clock
        // the age would grow from run to run.
        const ManualClock clock(QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC));
        const Record full{{record::CONTENT_TYPE, u"link"_s},
                          {record::STACK_STATE, u"completed"_s},
                          {record::SOURCE_APP, u"  Firefox "_s},
                          {record::CREATED_AT, u"2024-05-01T11:55:00Z"_s}};
        // The source is trimmed, then wrapped in U+2066 and U+2069, a left-to-right isolate and
        // its end mark, so that the name keeps its own direction inside a right-to-left line.
        QCOMPARE(stack_view::entry_meta_line(full, clock),
                 u"Done  \u00B7  Link  \u00B7  \u2066Firefox\u2069  \u00B7  5 min ago"_s);
        // An unknown state reads pending; no source and no time leave no gaps.
        const Record bare{{record::STACK_STATE, u"odd"_s}};
        // A missing content type reads "Text".
        QCOMPARE(stack_view::entry_meta_line(bare, clock), u"Waiting  \u00B7  Text"_s);
    }

    void previewKeyFallsBackToProfileItemAndCreationTime() {
        const QByteArray bytes(10, 'x');
        // The key is entity, id, time stamp and blob length. With both times present the update
        // time wins: "u", not "c". The blob adds its length of 10, not its content.
        QCOMPARE(stack_view::preview_cache_key({{record::ID, 7}, {record::STACK_ENTITY, u"history"_s},
                                               {record::UPDATED_AT, u"u"_s}, {record::CREATED_AT, u"c"_s},
                                               {record::CONTENT_BLOB, bytes}}),
                 u"history|7|u|10"_s);
        // Without an entity the key says "manual", and the profile item's id stands in for the
        // missing record id.
        QCOMPARE(stack_view::preview_cache_key({{record::PROFILE_ITEM_ID, 3}, {record::CREATED_AT, u"c"_s},
                                               {record::CONTENT_BLOB, bytes}}),
                 u"manual|3|c|10"_s);
        // An empty record still gives four fields: id -1, an empty stamp and length 0.
        QCOMPARE(stack_view::preview_cache_key({}), u"manual|-1||0"_s);
    }

    void profileTypeCounts() {
        // Types with a count of zero are left out, here the links. The result starts with the
        // separator, so it can be appended directly to other text.
        QCOMPARE(stack_view::profile_type_counts({{u"text_count"_s, 3}, {u"link_count"_s, 0},
                                                 {u"image_count"_s, 1}, {u"file_count"_s, 2}}),
                 u" \u00B7 Text 3 \u00B7 Image 1 \u00B7 File 2"_s);
        QCOMPARE(stack_view::profile_type_counts({{u"text_count"_s, 0}}), QString());
    }

    void sizeFormat_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("negative") << qint64(-5) << u"0 B"_s;
        QTest::newRow("zero") << qint64(0) << u"0 B"_s;
        QTest::newRow("1023") << qint64(1023) << u"1023 B"_s;
        // Units step by 1024. Bytes are shown whole, larger units with one decimal: 1536 / 1024 =
        // 1.5.
        QTest::newRow("1024") << qint64(1024) << u"1.0 KB"_s;
        QTest::newRow("1536") << qint64(1536) << u"1.5 KB"_s;
        QTest::newRow("1 MiB") << qint64(1048576) << u"1.0 MB"_s;
        // The first factor is a qint64 so that the product is computed in 64 bits; 5 * 1024^3 =
        // 5368709120 does not fit a 32-bit int.
        QTest::newRow("5 GiB") << qint64(5) * 1024 * 1024 * 1024 << u"5.0 GB"_s;
        // GB is the largest unit, so 5 TiB shows as 5 * 1024 = 5120 GB.
        QTest::newRow("5 TiB stays GB") << qint64(5) * 1024 * 1024 * 1024 * 1024 << u"5120.0 GB"_s;
    }
    void sizeFormat() {
        QFETCH(qint64, bytes);
        QFETCH(QString, shown);
        QCOMPARE(items::format_bytes(bytes), shown);
    }

    void positionPayload_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<qint64>("position");
        QTest::newRow("digits") << QByteArray("12") << qint64(12);
        QTest::newRow("zero") << QByteArray("0") << qint64(0);
        QTest::newRow("empty") << QByteArray() << qint64(-1);
        QTest::newRow("sign") << QByteArray("-1") << qint64(-1);
        QTest::newRow("space") << QByteArray(" 3") << qint64(-1);
        QTest::newRow("trailing text") << QByteArray("3a") << qint64(-1);
        // U+0663 is the Arabic-Indic digit three, two bytes in UTF-8. Unicode-aware digit tests
        // accept it, but the payload allows ASCII digits only.
        QTest::newRow("non-ASCII digit") << QString(u"\u0663"_s).toUtf8() << qint64(-1);
        // Forty nines are far beyond 64 bits, so the parser must report no value instead of a
        // wrapped number.
        QTest::newRow("far too long") << QByteArray(40, '9') << qint64(-1);
    }
    void positionPayload() {
        QFETCH(QByteArray, payload);
        QFETCH(qint64, position);
        const std::optional<qsizetype> parsed = stack_view::parse_position_payload(payload);
        // An empty optional is mapped to -1, which lets one integer column describe both outcomes.
        QCOMPARE(parsed ? qint64(*parsed) : qint64(-1), position);
    }

    void profileColours_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("swatch");
        // A valid colour is "#" and six hex digits; it comes back trimmed and in upper case. Other
        // values give the default swatch #6C63FF.
        QTest::newRow("colour") << QVariant(u"#35c98d"_s) << u"#35C98D"_s;
        QTest::newRow("trimmed") << QVariant(u" #FFC857 "_s) << u"#FFC857"_s;
        QTest::newRow("five digits") << QVariant(u"#12345"_s) << u"#6C63FF"_s;
        // Seven characters long like a valid colour, so a length check alone would let it through;
        // the G must be noticed.
        QTest::newRow("not hex") << QVariant(u"#12345G"_s) << u"#6C63FF"_s;
        QTest::newRow("style sheet text") << QVariant(u"red; background: url(x)"_s) << u"#6C63FF"_s;
        QTest::newRow("none") << QVariant() << u"#6C63FF"_s;
    }
    void profileColours() {
        QFETCH(QVariant, stored);
        QFETCH(QString, swatch);
        QCOMPARE(stack_view::profile_swatch_color(stored), swatch);
    }
};

}  // namespace test_stack_texts

QUARLO_TEST_GUILESS_MAIN(test_stack_texts::TestStackTexts)
#include "test_stack_texts.moc"
