/*
 * Formats a time with the locale of the current interface language and wraps it through
 * isolated_run in that locale's direction. The locale is looked up on each call, so a changed
 * language shows in the next text.
 */
#include "utils/local_time_text.h"

#include <QLocale>

#include "utils/bidi_text.h"
#include "utils/translator.h"

namespace quarlo {
namespace {

QLocale interface_locale() {
    return QLocale(i18n::current_language());
}

}  // namespace

QString local_date_time_text(const QDateTime& time) {
    const QLocale locale = interface_locale();
    return isolated_run(locale.toString(time.toLocalTime(), QLocale::ShortFormat),
                        locale.textDirection());
}

QString local_time_of_day_text(const QDateTime& time) {
    const QLocale locale = interface_locale();
    return isolated_run(locale.toString(time.toLocalTime().time(), QLocale::ShortFormat),
                        locale.textDirection());
}

}  // namespace quarlo
