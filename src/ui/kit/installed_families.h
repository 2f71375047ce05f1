#pragma once
// The installed font families as fontconfig ranks them for a language's sans-serif text, and
// the choice of the one to set that language's interface in.

#include <QList>
#include <QString>

namespace quarlo {

/// What fontconfig says of one installed family for one language.
struct InstalledFamily {
    QString name;
    bool covers_language = false;  // every letter of the language's orthography
    bool proportional = false;
    bool has_bold = false;  // a face of its own at demi-bold or heavier
};

/// Every installed family, best first for sans-serif text in `language` (an interface language
/// code such as "ja" or "zh_CN"), as fontconfig sorts them.
QList<InstalledFamily> ranked_families(const QString& language);

/// `preferred` when it covers the language and is proportional; else the first proportional
/// family that covers the language and has a bold face, then one without (its regular face is
/// emboldened), then any that covers it; else the first family; `preferred` when none is
/// installed.
QString best_family(const QList<InstalledFamily>& ranked, const QString& preferred);

}  // namespace quarlo
