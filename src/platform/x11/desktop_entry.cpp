/*
 * Converts an argument list to the value of an Exec key and back, through two layers. Writing
 * quotes each argument where needed, joins them with spaces and escapes the whole as a
 * desktop-entry string. Parsing peels the layers in reverse, string escapes first and quotes
 * second, because the backslashes that quoting adds are themselves doubled by the string layer.
 */
#include "platform/x11/desktop_entry.h"

namespace quarlo::desktop_entry {
namespace {

const QString RESERVED = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
const QString ESCAPED_IN_QUOTES = QStringLiteral("\"`$\\");

// The argument $5 becomes "\$5" here, and exec_value then doubles the backslash, giving "\\$5" in
// the file. An empty argument must be quoted, or it would vanish when the list is joined.
QString quote_argument(const QString& arg) {
    QString out = arg;
    out.replace(QLatin1Char('%'), QStringLiteral("%%"));
    bool needs_quotes = out.isEmpty();
    for (const QChar c : out)
        needs_quotes = needs_quotes || RESERVED.contains(c);
    if (!needs_quotes)
        return out;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : out) {
        if (ESCAPED_IN_QUOTES.contains(c))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    return quoted + QLatin1Char('"');
}

}  // namespace

QString escape_string(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString unescape_string(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A backslash at the very end has nothing to escape, so it is kept as text.
        if (c != QLatin1Char('\\') || i + 1 == text.size()) {
            out += c;
            continue;
        }
        const QChar next = text.at(++i);
        switch (next.unicode()) {
        case 's':
            out += QLatin1Char(' ');
            break;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        // Covers the doubled backslash; an unknown escape loses its backslash and keeps the
        // character.
        default:
            out += next;
        }
    }
    return out;
}

QString exec_value(const QStringList& command) {
    QStringList quoted;
    for (const QString& arg : command)
        quoted.append(quote_argument(arg));
    return escape_string(quoted.join(QLatin1Char(' ')));
}

std::optional<QStringList> parse_exec_value(const QString& value) {
    const QString text = unescape_string(value);
    QStringList args;
    QString current;
    // Tracked apart from `current`, so that "" yields an empty argument while a run of blanks
    // yields none.
    bool in_arg = false;
    bool in_quotes = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (in_quotes) {
            // Within quotes a backslash escapes just the four characters quote_argument escapes;
            // before any other it stays literal.
            if (c == QLatin1Char('\\') && i + 1 < text.size() &&
                ESCAPED_IN_QUOTES.contains(text.at(i + 1))) {
                current += text.at(++i);
            } else if (c == QLatin1Char('"')) {
                in_quotes = false;
            } else {
                current += c;
            }
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (in_arg)
                args.append(current);
            current.clear();
            in_arg = false;
        } else if (c == QLatin1Char('"')) {
            in_quotes = true;
            in_arg = true;
        } else {
            current += c;
            in_arg = true;
        }
    }
    // An unclosed quote is the one input rejected as malformed; an empty value gives an empty
    // list.
    if (in_quotes)
        return std::nullopt;
    if (in_arg)
        args.append(current);
    // Undoes the doubling from quote_argument; a single percent sign, as in %U, stays as it is.
    for (QString& arg : args)
        arg.replace(QStringLiteral("%%"), QStringLiteral("%"));
    return args;
}

}  // namespace quarlo::desktop_entry
