/*
 * Picks the CLDR plural category of a number in a given language. operands_of breaks the number
 * into the values the rules compare, and category applies the language's rule to them. categories
 * lists the names that category can return for a language, so a change to one needs the same
 * change in the other. Unknown languages and unreadable numbers fall to "other".
 */
#include "utils/plural_rules.h"

#include <cmath>
#include <cstdlib>
#include <optional>

namespace quarlo::plural {
namespace {

using namespace Qt::Literals::StringLiterals;

const QString ZERO = u"zero"_s;
const QString ONE = u"one"_s;
const QString TWO = u"two"_s;
const QString FEW = u"few"_s;
const QString MANY = u"many"_s;
const QString OTHER = u"other"_s;

// The CLDR operands of a number: its absolute value n, its integer part i and the number of
// its written decimals v.
struct Operands {
    // "1.50" gives n 1.5, i 1 and v 2.
    double n = 0;
    qint64 i = 0;
    int v = 0;
};

std::optional<Operands> operands_of(const QVariant& number) {
    Operands out;
    // Only text shows how many decimals were written: "1.0" has v 1 and is "other" in English,
    // while the number 1 has v 0 and is "one".
    if (number.typeId() == QMetaType::QString) {
        QString text = number.toString().trimmed();
        if (text.startsWith(u'-'))
            text.remove(0, 1);
        bool ok = false;
        const double value = text.toDouble(&ok);
        if (!ok || !std::isfinite(value))
            return std::nullopt;
        const qsizetype dot = text.indexOf(u'.');
        out.n = value;
        out.i = qint64(std::trunc(value));
        out.v = dot < 0 ? 0 : int(text.size() - dot - 1);
        return out;
    }
    bool ok = false;
    // Anything but text is read as a whole number with v 0, so decimals count only when passed as
    // text.
    const qlonglong whole = number.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    out.i = whole < 0 ? -whole : whole;
    out.n = double(out.i);
    return out;
}

bool in_range(qint64 value, qint64 low, qint64 high) {
    return value >= low && value <= high;
}

// "many" of French, Spanish, Italian and Portuguese: a whole million or more of them.
bool is_millions(const Operands& o) {
    // Zero is divisible by a million too and has to be ruled out. 2000000 qualifies, 2500000 does
    // not.
    return o.v == 0 && o.i != 0 && o.i % 1000000 == 0;
}

// Russian, Ukrainian and Polish share the few and many of whole numbers.
QString east_slavic_or_polish(const Operands& o, bool polish) {
    if (o.v != 0)
        return OTHER;
    const qint64 last = o.i % 10;
    const qint64 last_two = o.i % 100;
    // 21 is "one" in Russian but "many" in Polish, where only 1 itself is "one". 11 is "many" in
    // both.
    if (polish ? o.i == 1 : (last == 1 && last_two != 11))
        return ONE;
    // 22 is "few", but 12 to 14 and 112 to 114 are "many".
    if (in_range(last, 2, 4) && !in_range(last_two, 12, 14))
        return FEW;
    return MANY;
}

}  // namespace

QString category(const QString& language, const QVariant& number) {
    const std::optional<Operands> found = operands_of(number);
    if (!found)
        return OTHER;
    const Operands& o = *found;
    const bool whole = o.n == std::trunc(o.n);
    if (language == u"en" || language == u"de" || language == u"it")
        return o.i == 1 && o.v == 0 ? ONE : (language == u"it" && is_millions(o) ? MANY : OTHER);
    // Compares n and not the written form, so "1.0" is still "one" here.
    if (language == u"es" || language == u"tr")
        return o.n == 1 ? ONE : (language == u"es" && is_millions(o) ? MANY : OTHER);
    // The integer part decides: "1.5" is "one", "2.0" is "other".
    if (language == u"fr" || language == u"pt")
        return o.i == 0 || o.i == 1 ? ONE : (is_millions(o) ? MANY : OTHER);
    // Anything below 1 is "one" as well as 1 itself; "1.5" is "other".
    if (language == u"hi")
        return o.i == 0 || o.n == 1 ? ONE : OTHER;
    if (language == u"ru" || language == u"uk")
        return east_slavic_or_polish(o, false);
    if (language == u"pl")
        return east_slavic_or_polish(o, true);
    if (language == u"ar") {
        if (o.n == 0)
            return ZERO;
        if (o.n == 1)
            return ONE;
        if (o.n == 2)
            return TWO;
        // The last two digits decide: 103 is "few", 111 is "many", and 100 to 102 are "other".
        // "3.5" also has i 3, but is not whole and so is "other".
        const qint64 last_two = o.i % 100;
        if (whole && in_range(last_two, 3, 10))
            return FEW;
        if (whole && in_range(last_two, 11, 99))
            return MANY;
        return OTHER;
    }
    return OTHER;
}

QStringList categories(const QString& language) {
    if (language == u"en" || language == u"de" || language == u"tr" || language == u"hi")
        return {ONE, OTHER};
    if (language == u"fr" || language == u"es" || language == u"it" || language == u"pt")
        return {ONE, MANY, OTHER};
    if (language == u"ru" || language == u"uk" || language == u"pl")
        return {ONE, FEW, MANY, OTHER};
    if (language == u"ar")
        return {ZERO, ONE, TWO, FEW, MANY, OTHER};
    return {OTHER};
}

// The match is exact, letter case included.
bool is_category(const QString& name) {
    return name == ZERO || name == ONE || name == TWO || name == FEW || name == MANY || name == OTHER;
}

}  // namespace quarlo::plural
