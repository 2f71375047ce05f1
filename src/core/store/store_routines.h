#pragma once
// Small routines every query family of the store shares.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace quarlo {

class SqliteConnection;

/// Whether the schema holds an entry of `type` ("table", "view", "index", "trigger") named
/// `name`.
bool schema_entry_exists(SqliteConnection& c, const char* type, const char* name);

/// UTC time text "yyyy-MM-ddTHH:mm:ssZ" (whole seconds): the form every stored time takes,
/// so ordering and range tests can compare the text.
QString utc_time_text(const QDateTime& time);
/// Reads the first 19 characters of a stored time as UTC; nullopt when they are not a time.
std::optional<QDateTime> parse_utc_time_text(const QString& text);

/// Lower-case hex SHA-256 of the text's UTF-8 (lone surrogates as "?") when there is text,
/// even empty text; else of the blob; else nullopt.
std::optional<QString> content_digest(const std::optional<QString>& text,
                                      const std::optional<QByteArray>& blob);

/// A LIKE pattern that matches `value` as a literal substring; use it with ESCAPE '\'.
QString like_pattern(const QString& value);

/// Full Unicode case folding only: "Straße" and "STRASSE" fold alike, "É" and "e" do not.
QString fold_case(const QString& value);

/// Full Unicode case folding, then NFKD, then combining marks dropped: "Straße" and
/// "STRASSE" fold alike, as do "É" and "e". Behind the SQL function CASEFOLD.
QString search_fold(const QString& value);

}  // namespace quarlo
