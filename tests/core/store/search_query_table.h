#pragma once
// Queries of the search language that test the substring search from every side: typed letter
// by letter, in other cases and scripts, with operators, quotes and punctuation, and shorter
// than the three characters an index piece holds, down to one. Texts that some of them find
// alone, for the histories the tests and the benchmarks build.

#include <QString>
#include <QStringList>

namespace quarlo::test {

inline const QStringList SEARCH_QUERY_TABLE = {
    QStringLiteral("z"),
    QStringLiteral("za"),
    QStringLiteral("zan"),
    QStringLiteral("zanz"),
    QStringLiteral("zanzi"),
    QStringLiteral("zanzib"),
    QStringLiteral("zanziba"),
    QStringLiteral("zanzibar"),
    QStringLiteral("ZANZIBAR"),
    QStringLiteral("anzib"),
    QStringLiteral("zanzibar report"),
    QStringLiteral("report"),
    QStringLiteral("RePoRt"),
    QStringLiteral("rep"),
    QStringLiteral("meeting notes"),
    QStringLiteral("\"meeting notes\""),
    QStringLiteral("ting no"),
    QStringLiteral("e r"),
    QStringLiteral("  report  "),
    QStringLiteral("slack"),
    QStringLiteral("ack.ex"),
    QStringLiteral("example.com/page"),
    QStringLiteral("app:slack report"),
    QStringLiteral("type:link zanzibar"),
    QStringLiteral("-app:slack zanz"),
    QStringLiteral("-type:link notes"),
    QStringLiteral("domain:example zanz"),
    QStringLiteral("size:>300 zanzibar"),
    QStringLiteral("pinned rep"),
    QStringLiteral("today zanz"),
    QStringLiteral("zanzibar -report"),
    QStringLiteral("50%"),
    QStringLiteral("50% off"),
    QStringLiteral("snake_case"),
    QStringLiteral("e_c"),
    QStringLiteral("C:\\path"),
    QStringLiteral("\\pa"),
    QStringLiteral("\"quoted\""),
    QStringLiteral("say \"hi\""),
    QStringLiteral("c++"),
    QStringLiteral("(x)"),
    QStringLiteral("a*"),
    QStringLiteral("NEAR"),
    QStringLiteral("AND OR"),
    QStringLiteral("straße"),
    QStringLiteral("STRASSE"),
    QStringLiteral("STRAßE"),
    QStringLiteral("éclair"),
    QStringLiteral("ÉCLAIR"),
    QStringLiteral("привет"),
    QStringLiteral("ПРИВЕТ"),
    QStringLiteral("東京都"),
    QStringLiteral("京都"),
    QString::fromUtf8("🎉🎉"),
    QString::fromUtf8("🎉x"),
    QStringLiteral("ß"),
    QStringLiteral("É"),
    QStringLiteral("京"),
    QString::fromUtf8("🎉"),
    QStringLiteral("%"),
    QStringLiteral("_"),
    QStringLiteral("5"),
    QStringLiteral("?"),
    QStringLiteral("nothing-like-this-anywhere"),
    QStringLiteral("the weekly report for the board meeting of friday with all the numbers"),
};

/// Each goes into a few rows of a seeded history.
inline const QStringList SEARCH_SPECIAL_TEXTS = {
    QStringLiteral("Straße 5, Berlin"),
    QStringLiteral("ПРИВЕТ мир"),
    QStringLiteral("東京都 tokyo"),
    QStringLiteral("discount 50% off"),
    QStringLiteral("snake_case name"),
    QString::fromUtf8("party 🎉🎉 time"),
    QStringLiteral("C:\\path\\file.txt"),
    QStringLiteral("say \"quoted\" words"),
    QStringLiteral("Éclair recipe"),
    QStringLiteral("c++ (x) a* NEAR AND OR"),
    QStringLiteral("half ") + QChar(0xD83D) + QStringLiteral(" a pair"),
};

}  // namespace quarlo::test
