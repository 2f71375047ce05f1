/*
 * Picks the words shown for an error by its run-time type, so classes derived from UserError or
 * std::invalid_argument count too; other errors get the sentence behind the key.
 */
#include "utils/failure_text.h"

#include "utils/translator.h"
#include "utils/user_error.h"

#include <stdexcept>

namespace quarlo {

QString user_failure_text(const std::exception& error, const QString& sentence_key) {
    if (const auto* own = dynamic_cast<const UserError*>(&error))
        return i18n::literal(own->sentence());
    if (dynamic_cast<const std::invalid_argument*>(&error))
        return i18n::literal(QString::fromUtf8(error.what()));
    try {
        return i18n::get(sentence_key);
    } catch (const std::runtime_error&) {
        return sentence_key;  // no translations loaded yet: nothing better to say
    }
}

QString failure_text(const std::exception& error, const QString& sentence_key,
                     LoggingCategory category, const char* action) {
    // Logged whatever the type, so errors raised for the user reach the log too.
    qCWarning(category, "%s failed: %s", action, error.what());
    return user_failure_text(error, sentence_key);
}

}  // namespace quarlo
