#pragma once
// Which plural form a number takes in each interface language, by the CLDR plural rules:
// the categories "zero", "one", "two", "few", "many" and "other". A locale text that varies
// with a count is an object of such categories (Translator::get picks one by "count").

#include <QString>
#include <QStringList>
#include <QVariant>

namespace quarlo::plural {

/// The category of `number` in `language`: a whole number, or a decimal written as text
/// ("4.2", whose written decimals count, so "1.0" is not "one" in English). Anything that is
/// no number is "other".
QString category(const QString& language, const QVariant& number);

/// The categories `language` tells apart, in the order zero, one, two, few, many, other; a
/// locale text of that language gives each of them.
QStringList categories(const QString& language);

/// Whether `name` is one of the six category names.
bool is_category(const QString& name);

}  // namespace quarlo::plural
