#include "utils/search_syntax.h"

#include <QTimeZone>
#include <QtTest>

#include <limits>
#include "support/test_suite.h"

namespace test_search_syntax {

using namespace quarlo;

namespace {

QString s(const char16_t* text) {
    return QString::fromUtf16(text);
}

// The fields a query set, by name; fields left at their defaults are absent.
QVariantMap describe(const SearchSpec& spec) {
    QVariantMap out;
    const auto text = [&out](const char* key, const std::optional<QString>& value) {
        if (value)
            out.insert(QString::fromLatin1(key), *value);
    };
    const auto list = [&out](const char* key, const QStringList& value) {
        if (!value.isEmpty())
            out.insert(QString::fromLatin1(key), value);
    };
    if (!spec.text.isEmpty())
        out.insert(QStringLiteral("text"), spec.text);
    text("content_type", spec.content_type);
    text("source_app", spec.source_app);
    text("date_preset", spec.date_preset);
    if (spec.pinned_only)
        out.insert(QStringLiteral("pinned_only"), true);
    if (spec.favorites_only)
        out.insert(QStringLiteral("favorites_only"), true);
    list("exact_phrases", spec.exact_phrases);
    list("text_terms", spec.text_terms);
    list("negative_terms", spec.negative_terms);
    text("domain", spec.domain);
    text("tag", spec.tag);
    if (spec.min_size)
        out.insert(QStringLiteral("min_size"), *spec.min_size);
    if (spec.max_size)
        out.insert(QStringLiteral("max_size"), *spec.max_size);
    text("excluded_source_app", spec.excluded_source_app);
    text("excluded_content_type", spec.excluded_content_type);
    return out;
}

// Builds the expected description from "key", value pairs.
QVariantMap fields(std::initializer_list<std::pair<const char*, QVariant>> pairs) {
    QVariantMap out;
    for (const auto& [key, value] : pairs)
        out.insert(QString::fromLatin1(key), value);
    return out;
}

QStringList words(std::initializer_list<const char16_t*> list) {
    QStringList out;
    for (const char16_t* word : list)
        out.append(s(word));
    return out;
}

QDateTime at(const char* zone, QDate date, QTime time) {
    const QTimeZone tz(zone);
    Q_ASSERT(tz.isValid());
    return QDateTime(date, time, tz);
}

}  // namespace

class TestSearchSyntax : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QVariantMap>("expected");

        QTest::newRow("null") << QString() << QVariantMap();
        QTest::newRow("blanks only") << s(u" \t\n ") << QVariantMap();
        QTest::newRow("operators, alias, negative keyword, text")
            << s(u"app:chrome type:url -pinned report")
            << fields({{"source_app", s(u"chrome")},
                       {"content_type", s(u"link")},
                       {"negative_terms", words({u"pinned"})},
                       {"text", s(u"report")},
                       {"text_terms", words({u"report"})}});
        QTest::newRow("negative keyword and excluded app")
            << s(u"-today -app:mail")
            << fields({{"negative_terms", words({u"today"})}, {"excluded_source_app", s(u"mail")}});
        QTest::newRow("lone dash is text")
            << s(u"-") << fields({{"text", s(u"-")}, {"text_terms", words({u"-"})}});
        QTest::newRow("quoted operator keeps its blank")
            << s(u"\"app:Visual Studio\" notes")
            << fields({{"source_app", s(u"Visual Studio")},
                       {"text", s(u"notes")},
                       {"text_terms", words({u"notes"})}});
        QTest::newRow("quoted keyword still a keyword")
            << s(u"\"today\"") << fields({{"date_preset", s(u"today")}});
        QTest::newRow("only quotes: one empty phrase")
            << s(u"\"\"") << fields({{"exact_phrases", QStringList{QString()}}});
        QTest::newRow("phrase and word") << s(u"\"hello world\" foo")
                                         << fields({{"text", s(u"hello world foo")},
                                                    {"exact_phrases", words({u"hello world"})},
                                                    {"text_terms", words({u"foo"})}});
        QTest::newRow("quoted run followed directly by a word")
            << s(u"\"ab\"cd")
            << fields({{"text", s(u"ab cd")},
                       {"exact_phrases", words({u"ab"})},
                       {"text_terms", words({u"cd"})}});
        QTest::newRow("quote inside a word is a character")
            << s(u"ab\"cd ef\"")
            << fields({{"text", s(u"ab\"cd ef")}, {"text_terms", words({u"ab\"cd", u"ef"})}});
        QTest::newRow("unbalanced quote")
            << s(u"\"open end")
            << fields({{"text", s(u"open end")}, {"text_terms", words({u"open", u"end"})}});
        QTest::newRow("any letter case, values keep theirs")
            << s(u"TODAY APP:Word TYPE:Image")
            << fields({{"date_preset", s(u"today")},
                       {"source_app", s(u"Word")},
                       {"content_type", s(u"image")}});
        QTest::newRow("Turkish keywords")
            << s(u"Bugün SABIT favoriler")
            << fields(
                   {{"date_preset", s(u"today")}, {"pinned_only", true}, {"favorites_only", true}});
        QTest::newRow("later operator wins")
            << s(u"app:a today app:b dün")
            << fields({{"source_app", s(u"b")}, {"date_preset", s(u"yesterday")}});
        QTest::newRow("yesterday spellings")
            << s(u"dun") << fields({{"date_preset", s(u"yesterday")}});
        QTest::newRow("favorites spellings")
            << s(u"favorite") << fields({{"favorites_only", true}});
        QTest::newRow("pinned spellings") << s(u"sabitlenenler") << fields({{"pinned_only", true}});
        QTest::newRow("domain and tag trimmed")
            << s(u"domain:Example.com \"tag: Work \"")
            << fields({{"domain", s(u"Example.com")}, {"tag", s(u"Work")}});
        QTest::newRow("image aliases")
            << s(u"type:gorsel -type:görsel")
            << fields({{"content_type", s(u"image")}, {"excluded_content_type", s(u"image")}});
        QTest::newRow("file aliases") << s(u"type:dosya -type:FILE")
                                      << fields({{"content_type", s(u"filepath")},
                                                 {"excluded_content_type", s(u"filepath")}});
        QTest::newRow("text alias") << s(u"type:metin") << fields({{"content_type", s(u"text")}});
        QTest::newRow("unknown kind filters nothing and is not text")
            << s(u"type:zzz -type:zzz") << QVariantMap();
        QTest::newRow("empty operator values")
            << s(u"app: -app:")
            << fields({{"source_app", QString()}, {"excluded_source_app", QString()}});
        QTest::newRow("size with fraction") << s(u"size:>1.5kb") << fields({{"min_size", 1536}});
        QTest::newRow("size or-equal, upper-case unit")
            << s(u"size:>=2MB") << fields({{"min_size", 2097152}});
        QTest::newRow("size without unit") << s(u"size:<10") << fields({{"max_size", 10}});
        QTest::newRow("size fraction of a byte dropped")
            << s(u"size:<0.1kb") << fields({{"max_size", 102}});
        QTest::newRow("size with blanks in quotes")
            << s(u"\"size:< 3 gb\"") << fields({{"max_size", qint64(3) * 1073741824}});
        QTest::newRow("both size bounds")
            << s(u"size:>1b size:<=1kb") << fields({{"min_size", 1}, {"max_size", 1024}});
        QTest::newRow("unreadable sizes are used up")
            << s(u"size:big size:10 size:>5xb size:>.5 size:>") << QVariantMap();
        QTest::newRow("huge size held to the largest")
            << s(u"size:<99999999999999999999gb")
            << fields({{"max_size", std::numeric_limits<qint64>::max()}});
        QTest::newRow("tabs and line breaks separate")
            << s(u"a\tb\nc")
            << fields({{"text", s(u"a b c")}, {"text_terms", words({u"a", u"b", u"c"})}});
        QTest::newRow("hostile text is only text")
            << s(u"\" OR 1=1 --")
            << fields({{"text", s(u"OR 1=1")},
                       {"exact_phrases", QStringList{QString()}},
                       {"text_terms", words({u"OR", u"1=1"})},
                       {"negative_terms", words({u"-"})}});
    }

    void parse() {
        QFETCH(QString, query);
        QFETCH(QVariantMap, expected);
        QCOMPARE(describe(parse_search_query(query)), expected);
    }

    void dateRange_data() {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");

        const QDateTime utc(QDate(2024, 5, 15), QTime(10, 30, 15), QTimeZone::utc());
        QTest::newRow("today, UTC")
            << s(u"today") << utc << s(u"2024-05-15T00:00:00Z") << s(u"2024-05-16T00:00:00Z");
        QTest::newRow("yesterday, UTC")
            << s(u"yesterday") << utc << s(u"2024-05-14T00:00:00Z") << s(u"2024-05-15T00:00:00Z");
        QTest::newRow("7d") << s(u"7d") << utc << s(u"2024-05-08T10:30:15Z") << QString();
        QTest::newRow("30d") << s(u"30d") << utc << s(u"2024-04-15T10:30:15Z") << QString();
        QTest::newRow("month") << s(u"month") << utc << s(u"2024-05-01T00:00:00Z") << QString();
        QTest::newRow("all") << s(u"all") << utc << QString() << QString();
        QTest::newRow("empty") << QString() << utc << QString() << QString();
        QTest::newRow("unknown") << s(u"TODAY") << utc << QString() << QString();

        // Just after local midnight the local day is a UTC day ahead.
        const QDateTime tokyo = at("Asia/Tokyo", QDate(2024, 5, 15), QTime(0, 30));
        QTest::newRow("today east of UTC")
            << s(u"today") << tokyo << s(u"2024-05-14T15:00:00Z") << s(u"2024-05-15T15:00:00Z");

        // Spring forward in Berlin (02:00 CET -> 03:00 CEST): the bounds use +02:00, the
        // offset at now, and 24-hour days, not the calendar's midnight at +01:00.
        const QDateTime spring = at("Europe/Berlin", QDate(2024, 3, 31), QTime(15, 0));
        QTest::newRow("today on spring-forward day")
            << s(u"today") << spring << s(u"2024-03-30T22:00:00Z") << s(u"2024-03-31T22:00:00Z");
        QTest::newRow("yesterday on spring-forward day")
            << s(u"yesterday") << spring << s(u"2024-03-29T22:00:00Z")
            << s(u"2024-03-30T22:00:00Z");
        QTest::newRow("month on spring-forward day")
            << s(u"month") << spring << s(u"2024-02-29T22:00:00Z") << QString();
        QTest::newRow("7d across the change")
            << s(u"7d") << spring << s(u"2024-03-24T13:00:00Z") << QString();

        // Fall back in New York (02:00 EDT -> 01:00 EST): now is in EST (-05:00).
        const QDateTime fall = at("America/New_York", QDate(2024, 11, 3), QTime(12, 0));
        QTest::newRow("today on fall-back day")
            << s(u"today") << fall << s(u"2024-11-03T05:00:00Z") << s(u"2024-11-04T05:00:00Z");
        QTest::newRow("yesterday on fall-back day")
            << s(u"yesterday") << fall << s(u"2024-11-02T05:00:00Z") << s(u"2024-11-03T05:00:00Z");
    }

    void dateRange() {
        QFETCH(QString, preset);
        QFETCH(QDateTime, now);
        QFETCH(QString, start);
        QFETCH(QString, end);
        const DateRange range = date_range_for_preset(preset, now);
        QCOMPARE(range.first.value_or(QString()), start);
        QCOMPARE(range.second.value_or(QString()), end);
        QCOMPARE(range.first.has_value(), !start.isEmpty());
        QCOMPARE(range.second.has_value(), !end.isEmpty());
    }

    // A local `now` is read in the system's zone, like the same instant given with that zone.
    void dateRangeOfLocalTimeUsesSystemZone() {
        const QDateTime instant(QDate(2024, 3, 31), QTime(1, 30), QTimeZone::utc());
        for (const char* preset : {"today", "yesterday", "month", "7d"}) {
            const QString name = QString::fromLatin1(preset);
            QCOMPARE(date_range_for_preset(name, instant.toLocalTime()),
                     date_range_for_preset(name, instant.toTimeZone(QTimeZone::systemTimeZone())));
        }
        const DateRange today = date_range_for_preset(QStringLiteral("today"));
        QVERIFY(today.first && today.second);
        QVERIFY(*today.first < *today.second);
    }
};

}  // namespace test_search_syntax

QUARLO_TEST_GUILESS_MAIN(test_search_syntax::TestSearchSyntax)
#include "test_search_syntax.moc"
