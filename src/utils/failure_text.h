#pragma once
// What the user reads of a caught error. An error raised for the user keeps its own words: a
// UserError, or std::invalid_argument as the store's validation raises them, translated where
// the literal table knows them. Any other error speaks in the words of a library or of the
// system (SQLite, OpenSSL, the JSON reader, errno): its text goes to the log, and the user
// reads a translated sentence in its place.

#include <QLoggingCategory>
#include <QString>

#include <exception>

namespace quarlo {

using LoggingCategory = const QLoggingCategory& (*)();

/// The error's own sentence when it was raised for the user, else the translation of
/// `sentence_key`. Logs nothing.
QString user_failure_text(const std::exception& error, const QString& sentence_key);

/// user_failure_text, with "<action> failed: <what()>" logged as a warning under `category`.
QString failure_text(const std::exception& error, const QString& sentence_key,
                     LoggingCategory category, const char* action);

}  // namespace quarlo
