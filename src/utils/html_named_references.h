#pragma once
// Lookup in the table of HTML5 named character references.

#include <QLatin1StringView>
#include <QStringView>

namespace quarlo {

/// Longest name of the table, ";" included.
inline constexpr qsizetype HTML_REFERENCE_NAME_MAX = 32;

/// The text that `name` (without "&", with its ";" when written) stands for; null when the
/// table has no such name.
QStringView html_named_reference(QLatin1StringView name);

}  // namespace quarlo
