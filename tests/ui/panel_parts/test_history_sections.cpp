// How a history page is cut into sections: by source application or by day, the pinned
// section under a type chip, captions over the first row or on every gallery tile, and the
// day labels at their edges.

#include "core/store/store_routines.h"
#include "ui/panel/history_sections.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QtTest>

#include <ctime>
#include "support/test_suite.h"

namespace test_history_sections {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// Builds small lists of rows by hand, passes them to sectioned_history_rows and compares the
// order, ids and captions that come back with written-out expectations. shape() turns the returned
// records into short strings, so one comparison covers both the order of the rows and the place of
// the captions. NOW is handed in as the current time and the rows' creation times are counted back
// from it, so the day labels do not depend on the day of the run. suite_main sets the time zone
// before any test reads a date.
const QDateTime NOW(QDate(2024, 5, 10), QTime(9, 30), Qt::UTC);

// Leaves out the content, as sectioning works from the source, the pin, the time and the id. The
// source is a QVariant so that a row can carry a null one, as row 5 of sectionsBySource does.
Record row(qint64 id, const QVariant& source, bool pinned = false, qint64 days_back = 0) {
    return {{record::ID, id},
            {record::CONTENT_TYPE, u"text"_s},
            {record::SOURCE_APP, source},
            {record::IS_PINNED, pinned ? 1 : 0},
            {record::CREATED_AT, utc_time_text(NOW.addDays(-days_back))}};
}

// Each row as "id" plus its caption in brackets where it carries one.
QStringList shape(const QList<Record>& rows, const QString& key = record::SECTION_LABEL) {
    QStringList out;
    for (const Record& r : rows) {
        // The id is dereferenced unchecked, so the rows given here must carry one.
        QString line = QString::number(*record::id(r));
        if (r.contains(key))
            line += u" ["_s + r.value(key).toString() + u']';
        out.append(line);
    }
    return out;
}

}  // namespace

class TestHistorySections : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { i18n::init(paths::locale_dir(), u"en"_s); }

    void sectionsBySource_data() {
        QTest::addColumn<QString>("type_filter");
        QTest::addColumn<QStringList>("expected");
        // Under "all" the pinned row stays in its source's section.
        QTest::newRow("all") << u"all"_s
                             << QStringList{u"1 [Firefox (2)]"_s, u"3"_s, u"2 [Terminal (1)]"_s,
                                            u"4 [Unknown (2)]"_s, u"5"_s};
        // Under the text chip pinned row 3 leaves Firefox, so that section counts 1 instead of 2.
        QTest::newRow("text chip: pinned first")
            << u"text"_s
            << QStringList{u"3 [Pinned (1)]"_s, u"1 [Firefox (1)]"_s, u"2 [Terminal (1)]"_s,
                           u"4 [Unknown (2)]"_s, u"5"_s};
    }

    void sectionsBySource() {
        QFETCH(QString, type_filter);
        QFETCH(QStringList, expected);
        // Sources are trimmed before they are compared: " Terminal " becomes Terminal, while the
        // blank source of row 4 and the null one of row 5 meet under Unknown.
        const QList<Record> rows = {row(1, u"Firefox"_s), row(2, u" Terminal "_s),
                                    row(3, u"Firefox"_s, true), row(4, u"   "_s), row(5, QVariant())};
        const QList<Record> out =
            sectioned_history_rows(rows, {u"source"_s, type_filter, QString(), NOW});
        QCOMPARE(shape(out), expected);
    }

    void galleryCarriesTheCaptionOnEveryTile() {
        const QList<Record> rows = {row(1, u"Paint"_s), row(2, u"Paint"_s), row(3, u"Shot"_s)};
        const QList<Record> out = sectioned_history_rows(rows, {u"source"_s, u"image"_s, QString(), NOW});
        QCOMPARE(shape(out, record::GALLERY_GROUP),
                 (QStringList{u"1 [Paint (2)]"_s, u"2 [Paint (2)]"_s, u"3 [Shot (1)]"_s}));
        // A gallery leaves SECTION_LABEL unset, so the default key finds bare ids.
        QCOMPARE(shape(out), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    }

    void oldCaptionsGoAndTheHighlightComes() {
        Record stale = row(1, u"Firefox"_s);
        stale.insert(record::SECTION_LABEL, u"old"_s);
        stale.insert(record::GALLERY_GROUP, u"old"_s);
        stale.insert(u"_group_label"_s, u"old"_s);
        Record second = row(2, u"Firefox"_s);
        second.insert(record::SECTION_LABEL, u"old"_s);
        // Both rows come in with old captions. Row 2 must lose its own although it gets no new
        // one, since the section's caption belongs to row 1.
        const QList<Record> out =
            sectioned_history_rows({stale, second}, {u"source"_s, u"all"_s, u"needle"_s, NOW});
        QCOMPARE(shape(out), (QStringList{u"1 [Firefox (2)]"_s, u"2"_s}));
        QVERIFY(!out[0].contains(record::GALLERY_GROUP));
        QVERIFY(!out[0].contains(u"_group_label"_s));
        QCOMPARE(out[1].value(record::HIGHLIGHT_QUERY).toString(), u"needle"_s);
    }

    void sectionsByDay() {
        // Sections stand in the order in which their first row appears, not by age: row 2, 6 days
        // old, opens "Earlier this week" ahead of Yesterday, and row 5, 2 days old, joins it
        // there.
        const QList<Record> rows = {row(1, u"a"_s, false, 0), row(2, u"a"_s, false, 6),
                                    row(3, u"a"_s, false, 1), row(4, u"a"_s, false, 7),
                                    row(5, u"a"_s, false, 2)};
        const QList<Record> out = sectioned_history_rows(rows, {u"date"_s, u"all"_s, QString(), NOW});
        QCOMPARE(shape(out), (QStringList{u"1 [Today (1)]"_s, u"2 [Earlier this week (2)]"_s,
                                          u"5"_s, u"3 [Yesterday (1)]"_s, u"4 [Older (1)]"_s}));
    }

    void dayLabel_data() {
        QTest::addColumn<QString>("created_at");
        QTest::addColumn<QString>("label");
        QTest::newRow("later than now") << utc_time_text(NOW.addDays(3)) << u"Today"_s;
        QTest::newRow("earlier today") << u"2024-05-10T00:00:00Z"_s << u"Today"_s;
        QTest::newRow("last second of yesterday") << u"2024-05-09T23:59:59Z"_s << u"Yesterday"_s;
        // Calendar days count, not elapsed hours. 4 May 23:00 is under five and a half days before
        // NOW but six dates back; 3 May 12:00 is less than seven full days back, yet seven dates,
        // and so already Older.
        QTest::newRow("6 days back") << u"2024-05-04T23:00:00Z"_s << u"Earlier this week"_s;
        QTest::newRow("7 days back") << u"2024-05-03T12:00:00Z"_s << u"Older"_s;
        QTest::newRow("fractions and zone after 19 characters") << u"2024-05-09T08:00:00.123+05:00"_s
                                                                << u"Yesterday"_s;
        QTest::newRow("no time") << u"soon"_s << u"Older"_s;
        QTest::newRow("empty") << QString() << u"Older"_s;
    }

    void dayLabel() {
        QFETCH(QString, created_at);
        QFETCH(QString, label);
        QCOMPARE(date_group_label(created_at, NOW), label);
    }

    void highlightText_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("highlight");
        QTest::newRow("empty") << u"   "_s << QString();
        QTest::newRow("free text of the query") << u" app:firefox hello  "_s << u"hello"_s;
        QTest::newRow("operators only: the whole text") << u" type:link "_s << u"type:link"_s;
    }

    void highlightText() {
        QFETCH(QString, query);
        QFETCH(QString, highlight);
        QCOMPARE(history_highlight_text(query), highlight);
    }
};

int suite_main(int argc, char** argv) {
    // Day labels are read in local time; the cases are written for UTC.
    qputenv("TZ", "UTC");
    // Makes the C library take up the TZ value just set; it has to come before the first
    // conversion to local time.
    tzset();
    QCoreApplication app(argc, argv);
    TestHistorySections test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace test_history_sections

QUARLO_TEST_RUN(test_history_sections::suite_main)

#include "test_history_sections.moc"
