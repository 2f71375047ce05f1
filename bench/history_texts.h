#pragma once
// Texts as a history holds them, the same at every run: 50 to 500 characters of everyday
// words, a fifth of them links, some words in many rows and "zanzibar" in very few.

#include <QString>
#include <QStringList>
#include <random>

namespace quarlo::bench {

inline const QStringList FILLER_WORDS = {
    QStringLiteral("copy"),    QStringLiteral("paste"),   QStringLiteral("editor"),
    QStringLiteral("window"),  QStringLiteral("change"),  QStringLiteral("value"),
    QStringLiteral("table"),   QStringLiteral("line"),    QStringLiteral("build"),
    QStringLiteral("server"),  QStringLiteral("client"),  QStringLiteral("answer"),
    QStringLiteral("note"),    QStringLiteral("draft"),   QStringLiteral("budget"),
    QStringLiteral("invoice"), QStringLiteral("number"),  QStringLiteral("address"),
    QStringLiteral("street"),  QStringLiteral("city"),    QStringLiteral("morning"),
    QStringLiteral("evening"), QStringLiteral("project"), QStringLiteral("release"),
    QStringLiteral("version"), QStringLiteral("review"),  QStringLiteral("comment"),
    QStringLiteral("message"), QStringLiteral("subject"), QStringLiteral("friday"),
};

/// Text number `n`: "report" is in about a third of the texts, "meeting" and "notes" in about
/// a fifth each, "zanzibar" in one of 20 000; `extra` (may be empty) goes in near the start.
inline QString history_text(std::mt19937_64& random, qint64 n, bool link,
                            const QString& extra = {}) {
    const int length = 50 + int(random() % 451);
    QString text =
        link ? QStringLiteral("https://site%1.example.com/page/%2?q=").arg(random() % 400).arg(n)
             : QStringLiteral("item %1 ").arg(n);
    if (!extra.isEmpty())
        text += extra + QLatin1Char(' ');
    if (random() % 3 == 0)
        text += QStringLiteral("report ");
    if (random() % 5 == 0)
        text += QStringLiteral("meeting ");
    if (random() % 5 == 0)
        text += QStringLiteral("notes ");
    if (n % 20000 == 7)
        text += QStringLiteral("zanzibar ");
    while (text.size() < length)
        text += FILLER_WORDS.at(int(random() % FILLER_WORDS.size())) +
                (link ? QLatin1Char('+') : QLatin1Char(' '));
    return text.left(length);
}

}  // namespace quarlo::bench
