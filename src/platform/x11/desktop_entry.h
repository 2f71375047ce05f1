#pragma once
// The Exec key of freedesktop desktop entries: quoting an argument list into the key's value
// and parsing it back.

#include <QString>
#include <QStringList>

#include <optional>

namespace quarlo::desktop_entry {

/// The value to write after "Exec=": each argument quoted where needed, then escaped as a
/// desktop-entry string value.
QString exec_value(const QStringList& command);
/// The argument list of an Exec value as read from the file; nullopt when it is malformed.
std::optional<QStringList> parse_exec_value(const QString& value);

/// Escapes and unescapes a desktop-entry string value (\s, \n, \t, \r, \\).
QString escape_string(const QString& text);
QString unescape_string(const QString& text);

}  // namespace quarlo::desktop_entry
