// The help window's topics as the language's help data makes them, and the search over them.

#include "support/test_environment.h"
#include "ui/help/help_sections.h"
#include "ui/help/help_topics.h"
#include "utils/json_bridge.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QtTest>
#include "support/test_suite.h"

namespace test_help_topics {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// Sections "T0" / "B0" ... of a made-up language.
QVariantList made_up_sections(int count) {
    QVariantList sections;
    for (int i = 0; i < count; ++i)
        sections.append(QVariantMap{{u"title"_s, u"T%1"_s.arg(i)}, {u"body"_s, u"B%1"_s.arg(i)}});
    return sections;
}

// Keeps the order of the loaded list, so comparing the result with an expected list checks the
// order of the topics as well as which ones exist.
QStringList topic_names(const QList<HelpTopic>& topics) {
    QStringList names;
    for (const HelpTopic& topic : topics)
        names << topic.name;
    return names;
}

// Gives a marker instead of an empty string when the topic is absent, so a failed comparison tells
// a missing topic from one with an empty body.
QString body_of(const QList<HelpTopic>& topics, const QString& name) {
    for (const HelpTopic& topic : topics) {
        if (topic.name == name)
            return topic.body;
    }
    return u"<no topic>"_s;
}

// The order counts: the tests compare it as a list, and builtInTextWhenTheLanguageHasNoSections
// pairs it by index with the settings pages.
const QStringList ALL_TOPICS = {u"basics"_s, u"find_use"_s,  u"media"_s,       u"favorites"_s,
                                u"security"_s, u"data"_s, u"tray_support"_s};

}  // namespace

// The loaded language is shared state behind the i18n functions, so each test function loads the
// one it needs before it calls load_help_topics or reads i18n::data.
class TestHelpTopics : public QObject {
    Q_OBJECT

private:
    // Lives as long as the suite object, so each use_help_data call writes to the same de.json
    // path. A row must bring its whole help data and not lean on an earlier row's.
    test::TestEnvironment env_;

    // Loads German from a folder whose de.json holds only `help`.
    void use_help_data(const QVariantMap& help) {
        const QString dir = env_.path(u"locales"_s);
        // Has to be written before init, which loads it. The data is nested under "help" so that
        // lookups such as "help.sections" find it.
        test::writeFile(dir + u"/de.json"_s, json::dump(QVariantMap{{u"help"_s, help}}));
        i18n::init(dir, u"de"_s);
    }

private Q_SLOTS:
    // Ties the English locale file to the texts compiled into the program: a title or body changed
    // in one place fails here until the other is changed too.
    void shippedEnglishIsTheBuiltInText() {
        i18n::init(paths::locale_dir(), u"en"_s);
        const QVariantList sections = i18n::data(u"help.sections"_s).toList();
        // Comes before the loop because a failed QCOMPARE leaves the function, so the indexing
        // below never runs past a shorter list.
        QCOMPARE(sections.size(), qsizetype(HELP_SECTION_COUNT));
        for (size_t i = 0; i < HELP_SECTION_COUNT; ++i) {
            const QVariantMap section = sections[qsizetype(i)].toMap();
            QCOMPARE(section.value(u"title"_s).toString(), QString::fromUtf8(HELP_SECTIONS[i].title));
            QCOMPARE(section.value(u"body"_s).toString(), QString::fromUtf8(HELP_SECTIONS[i].body));
        }
        // Each key is a full dotted path that i18n::data takes as it stands.
        for (const HelpBodyWithoutWebHost& offline : HELP_BODIES_WITHOUT_WEB_HOST)
            QCOMPARE(i18n::data(QString::fromLatin1(offline.key)).toString(), QString::fromUtf8(offline.body));
    }

    // Without a web host the sections about going online say the build never does.
    void withoutWebHost_data() {
        // "basics" and "security" are the expected bodies of those two topics. Values must be
        // streamed in the order the columns are added here.
        QTest::addColumn<QVariantMap>("help");
        QTest::addColumn<QString>("basics");
        QTest::addColumn<QString>("security");
        // Twenty sections, indexes 0 to 19, fill all seven topics. Basics takes 0 to 3 and
        // security takes 13 and 14.
        const QVariantList twenty = made_up_sections(20);
        const QVariantMap offline{{u"privacy"_s, u"Never online."_s}, {u"settings"_s, u"No checks."_s}};
        // The offline words replace bodies only. Section 1 keeps its title T1 but reads "Never
        // online." instead of B1, and section 14 keeps T14 but reads "No checks." instead of B14.
        QTest::newRow("the language's own words")
            << QVariantMap{{u"sections"_s, twenty}, {u"without_web_host"_s, offline}}
            << u"T0\nB0\n\nT1\nNever online.\n\nT2\nB2\n\nT3\nB3"_s << u"T13\nB13\n\nT14\nNo checks."_s;
        // One text is blank and the other is absent. Both count as missing, so B1 and B14 stay.
        QTest::newRow("a language without them keeps its sections")
            << QVariantMap{{u"sections"_s, twenty}, {u"without_web_host"_s, QVariantMap{{u"privacy"_s, u" "_s}}}}
            << u"T0\nB0\n\nT1\nB1\n\nT2\nB2\n\nT3\nB3"_s << u"T13\nB13\n\nT14\nB14"_s;
        // Fourteen sections end at index 13, so there is no section 14 to reword. Its offline text
        // does not bring the section into being, and security holds T13 alone.
        QTest::newRow("a section left out stays out")
            << QVariantMap{{u"sections"_s, made_up_sections(14)}, {u"without_web_host"_s, offline}}
            << u"T0\nB0\n\nT1\nNever online.\n\nT2\nB2\n\nT3\nB3"_s << u"T13\nB13"_s;
        // Builds a section as load_help_topics lays it out, with the title, a newline and the
        // body. The rows below join these blocks with a blank line.
        const auto built_in = [](size_t section, const char* body) -> QString {
            return QString::fromUtf8(HELP_SECTIONS[section].title) + u'\n' + QString::fromUtf8(body);
        };
        // The language has offline words but no sections. Its words are not mixed into the
        // built-in sections: the expected text takes the built-in offline bodies, not "Never
        // online." or "No checks.".
        QTest::newRow("the built-in words with the built-in sections")
            << QVariantMap{{u"without_web_host"_s, offline}}
            << QStringList{built_in(0, HELP_SECTIONS[0].body), built_in(1, HELP_BODIES_WITHOUT_WEB_HOST[0].body),
                           built_in(2, HELP_SECTIONS[2].body), built_in(3, HELP_SECTIONS[3].body)}
                   .join(u"\n\n"_s)
            << QStringList{built_in(13, HELP_SECTIONS[13].body), built_in(14, HELP_BODIES_WITHOUT_WEB_HOST[1].body)}
                   .join(u"\n\n"_s);
    }

    void withoutWebHost() {
        QFETCH(QVariantMap, help);
        QFETCH(QString, basics);
        QFETCH(QString, security);
        use_help_data(help);
        // The argument says whether the build has a web host; false asks for the offline wording.
        const QList<HelpTopic> topics = load_help_topics(false);
        QCOMPARE(body_of(topics, u"basics"_s), basics);
        QCOMPARE(body_of(topics, u"security"_s), security);
    }

    // Every shipped language says it in its own words, and only in a build without a host.
    void shippedLanguagesTellTheBuildsNetworkUse_data() {
        QTest::addColumn<QString>("code");
        // Rows come from the list of available languages, so a language added to it is checked
        // without an edit here.
        for (const LanguageInfo& info : i18n::available_languages())
            QTest::newRow(qPrintable(info.code)) << info.code;
    }

    void shippedLanguagesTellTheBuildsNetworkUse() {
        QFETCH(QString, code);
        i18n::init(paths::locale_dir(), code);
        const QVariantList sections = i18n::data(u"help.sections"_s).toList();
        // The topics that hold the two sections, in the order of HELP_BODIES_WITHOUT_WEB_HOST.
        const QStringList topics{u"basics"_s, u"security"_s};
        // Both variants are loaded from the same language, so they can differ only through the
        // argument.
        const QList<HelpTopic> online = load_help_topics(true);
        const QList<HelpTopic> offline = load_help_topics(false);
        // The index pairs a topic with its entry in HELP_BODIES_WITHOUT_WEB_HOST, so reordering
        // that table means reordering `topics` as well.
        for (qsizetype i = 0; i < topics.size(); ++i) {
            const QString& topic = topics[i];
            const HelpBodyWithoutWebHost& place = HELP_BODIES_WITHOUT_WEB_HOST[size_t(i)];
            const QString online_body = sections[qsizetype(place.section)].toMap().value(u"body"_s).toString();
            const QString offline_body = i18n::data(QString::fromLatin1(place.key)).toString();
            // Checked first because any string contains the empty one, which would make the
            // contains() checks below meaningless.
            QVERIFY(!offline_body.trimmed().isEmpty());
            QVERIFY(offline_body != online_body);
            QVERIFY(body_of(online, topic).contains(online_body));
            // The marker from body_of would satisfy this negative check as well; the positive
            // check before it rules out a missing topic.
            QVERIFY(!body_of(online, topic).contains(offline_body));
            QVERIFY(body_of(offline, topic).contains(offline_body));
            QVERIFY(!body_of(offline, topic).contains(online_body));
        }
    }

    void builtInTextWhenTheLanguageHasNoSections() {
        // Only a topic title is given. The title comes from the language while the text falls back
        // to the built-in sections, so the two are chosen independently.
        use_help_data({{u"topics"_s, QVariantMap{{u"basics"_s, u"Grundlagen"_s}}}});
        const QList<HelpTopic> topics = load_help_topics(true);
        QCOMPARE(topic_names(topics), ALL_TOPICS);
        QCOMPARE(topics[0].title, u"Grundlagen"_s);
        QStringList joined;
        for (int i : {0, 1, 2, 3})
            joined << QString::fromUtf8(HELP_SECTIONS[size_t(i)].title) + u'\n' +
                          QString::fromUtf8(HELP_SECTIONS[size_t(i)].body);
        QCOMPARE(topics[0].body, joined.join(u"\n\n"_s));
        // In the order of ALL_TOPICS; the empty entry is favorites, which has no settings page.
        // The comparison of names above has already fixed the count at seven, so pages[i] stays in
        // range.
        const QStringList pages = {u"window"_s, u"history"_s, u"file_clipboard"_s, QString(),
                                   u"privacy"_s, u"backup"_s, u"stack"_s};
        for (int i = 0; i < topics.size(); ++i)
            QCOMPARE(topics[i].settings_page, pages[i]);
    }

    void languageData_data() {
        // "topics" is the full expected list of names, while "topic" and "body" single out one
        // topic whose text is compared.
        QTest::addColumn<QVariantMap>("help");
        QTest::addColumn<QStringList>("topics");
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("body");
        const QVariantList twenty = made_up_sections(20);
        // A copy, so breaking entry 11 leaves `twenty` intact for the later rows.
        QVariantList eleventh_broken = twenty;
        eleventh_broken[11] = u"not a section"_s;

        // Indexes 0 to 11 exist. Media also draws on section 12 and so keeps only T10; security,
        // data and tray_support start later and are left out for want of any text.
        QTest::newRow("12 sections leave out the rest")
            << QVariantMap{{u"sections"_s, made_up_sections(12)}}
            << QStringList{u"basics"_s, u"find_use"_s, u"media"_s, u"favorites"_s} << u"media"_s << u"T10\nB10"_s;
        // The broken entry still occupies index 11, so T12 does not move up. Favorites has no
        // other section and disappears.
        QTest::newRow("an entry that is no section leaves its place empty")
            << QVariantMap{{u"sections"_s, eleventh_broken}}
            << QStringList{u"basics"_s, u"find_use"_s, u"media"_s, u"security"_s, u"data"_s, u"tray_support"_s}
            << u"media"_s << u"T10\nB10\n\nT12\nB12"_s;
        // Security has no section here, yet its supplement alone is enough to create the topic.
        // The text is trimmed on the way.
        QTest::newRow("a supplement stands in for missing sections")
            << QVariantMap{{u"sections"_s, made_up_sections(12)},
                           {u"topic_supplements"_s, QVariantMap{{u"security"_s, u"  Own words.  "_s}}}}
            << QStringList{u"basics"_s, u"find_use"_s, u"media"_s, u"favorites"_s, u"security"_s} << u"security"_s
            << u"Own words."_s;
        QTest::newRow("a blank supplement counts as none")
            << QVariantMap{{u"sections"_s, twenty}, {u"topic_supplements"_s, QVariantMap{{u"basics"_s, u"  \n "_s}}}}
            << ALL_TOPICS << u"basics"_s << u"T0\nB0\n\nT1\nB1\n\nT2\nB2\n\nT3\nB3"_s;
        QTest::newRow("the reminder text follows the tray sections")
            << QVariantMap{{u"sections"_s, twenty}, {u"reminder_cycle"_s, u"  Reminders.  "_s}} << ALL_TOPICS
            << u"tray_support"_s << u"T17\nB17\n\nT18\nB18\n\nT19\nB19\n\nReminders."_s;
        // A supplement replaces the topic's sections, and for the tray topic the reminder text
        // goes with them, unlike the extra texts in the rows below.
        QTest::newRow("a tray supplement drops the reminder text")
            << QVariantMap{{u"sections"_s, twenty},
                           {u"reminder_cycle"_s, u"Reminders."_s},
                           {u"topic_supplements"_s, QVariantMap{{u"tray_support"_s, u"Tray."_s}}}}
            << ALL_TOPICS << u"tray_support"_s << u"Tray."_s;
        QTest::newRow("the Stack text follows a supplement")
            << QVariantMap{{u"sections"_s, twenty},
                           {u"stack_profiles"_s, u"Stack."_s},
                           {u"topic_supplements"_s, QVariantMap{{u"find_use"_s, u"Find."_s}}}}
            << ALL_TOPICS << u"find_use"_s << u"Find.\n\nStack."_s;
        // The supplement already contains "Stack.", so it is not appended a second time.
        QTest::newRow("the Stack text is not repeated")
            << QVariantMap{{u"sections"_s, twenty},
                           {u"stack_profiles"_s, u"Stack."_s},
                           {u"topic_supplements"_s, QVariantMap{{u"find_use"_s, u"Find. Stack. More."_s}}}}
            << ALL_TOPICS << u"find_use"_s << u"Find. Stack. More."_s;
        // No blank lines are left at the end either, and no other text stands in for the missing
        // one.
        QTest::newRow("a missing Stack text adds nothing")
            << QVariantMap{{u"sections"_s, twenty}, {u"topic_supplements"_s, QVariantMap{{u"find_use"_s, u"Find."_s}}}}
            << ALL_TOPICS << u"find_use"_s << u"Find."_s;
        QTest::newRow("the media text follows a supplement too")
            << QVariantMap{{u"sections"_s, twenty},
                           {u"open_behavior"_s, u" Opening. "_s},
                           {u"topic_supplements"_s, QVariantMap{{u"media"_s, u"Media."_s}}}}
            << ALL_TOPICS << u"media"_s << u"Media.\n\nOpening."_s;
        QTest::newRow("the favorites text follows its section")
            << QVariantMap{{u"sections"_s, twenty}, {u"favorites_filters"_s, u"Sorting."_s}} << ALL_TOPICS
            << u"favorites"_s << u"T11\nB11\n\nSorting."_s;
    }

    void languageData() {
        QFETCH(QVariantMap, help);
        QFETCH(QStringList, topics);
        QFETCH(QString, topic);
        QFETCH(QString, body);
        use_help_data(help);
        const QList<HelpTopic> loaded = load_help_topics(true);
        QCOMPARE(topic_names(loaded), topics);
        QCOMPARE(body_of(loaded, topic), body);
    }

    void search_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("shown");
        // Queries run against the shipped English help, so rewording a title or body there can
        // change the expected lists.
        QTest::newRow("a title wins over bodies") << u"favorites"_s << QStringList{u"favorites"_s};
        // Trimmed, with its spaces collapsed and its case ignored, the query becomes "backup,
        // export", which begins the title of the data topic.
        QTest::newRow("case and doubled spaces do not matter in titles")
            << u"  BACKUP,   export "_s << QStringList{u"data"_s};
        QTest::newRow("bodies when no title matches") << u"ctrl+z"_s << QStringList{u"find_use"_s, u"tray_support"_s};
        QTest::newRow("two words spaced once in a body") << u"colour   CODES"_s << QStringList{u"find_use"_s};
        // The words stand on either side of a paragraph break. Spaces are collapsed in the query,
        // but a break in the body does not match a space.
        QTest::newRow("a paragraph break is no space") << u"one click. it runs"_s << QStringList{};
        QTest::newRow("nowhere") << u"zzqx"_s << QStringList{};
        QTest::newRow("blank shows all") << u" \t "_s << ALL_TOPICS;
    }

    void search() {
        QFETCH(QString, query);
        QFETCH(QStringList, shown);
        i18n::init(paths::locale_dir(), u"en"_s);
        const QList<HelpTopic> topics = load_help_topics(true);
        QStringList names;
        // The search returns indexes into `topics`, not copies, so they are only good for the list
        // that was passed in.
        for (int index : matching_help_topics(topics, query))
            names << topics[index].name;
        QCOMPARE(names, shown);
    }
};

}  // namespace test_help_topics

QUARLO_TEST_GUILESS_MAIN(test_help_topics::TestHelpTopics)
#include "test_help_topics.moc"
