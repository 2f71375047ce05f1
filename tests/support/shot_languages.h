#pragma once
// Windows are looked at in English, in German (long words) and in right-to-left Arabic, some
// also in a language of another script.

#include "ui/kit/direction_alignment.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QtTest>

namespace quarlo::test {

/// A "language" column with one row per looked-at language, and one for each of `more`.
inline void add_language_rows(const QStringList& more = {}) {
    QTest::addColumn<QString>("language");
    QTest::newRow("en") << QStringLiteral("en");
    QTest::newRow("de") << QStringLiteral("de");
    QTest::newRow("ar") << QStringLiteral("ar");
    for (const QString& language : more)
        QTest::newRow(qPrintable(language)) << language;
}

/// Loads `language` and lays the application out in its reading direction, as the program does.
inline void use_language(const QString& language) {
    i18n::init(paths::locale_dir(), language);
    QApplication::setLayoutDirection(i18n::is_rtl() ? Qt::RightToLeft : Qt::LeftToRight);
    direction_alignment::install();
}

}  // namespace quarlo::test
