/*
 * Turns the clean-up mode's arguments into a CleanupCommandLine and builds its usage and help
 * texts. FLAGS and OPTIONS drive all three: each row pairs a switch with the member it fills, so a
 * new row is parsed and documented without further code. parse() reports through outcome, which
 * must be read before the other members: Help can come with a half-filled selection, while an
 * Error result carries only its message.
 */
#include "core/uninstall/cleanup_command_line.h"

namespace quarlo {
namespace {

struct Flag {
    const char* name;
    bool CleanupSelection::*member;
    const char* help;
};

// A switch that needs a value, given as the next word or after "="; when it is repeated, the last
// value wins.
struct ValueOption {
    const char* name;
    QString CleanupCommandLine::*member;
    const char* help;
};

constexpr Flag FLAGS[] = {
    {"--remove-history", &CleanupSelection::remove_history, "remove clipboard history"},
    {"--remove-saved", &CleanupSelection::remove_saved,
     "remove favorites, tags, smart collections, Stack profiles and the saved Stack session"},
    {"--remove-vault", &CleanupSelection::remove_vault, "remove Locked Notes"},
    {"--remove-settings", &CleanupSelection::remove_settings, "remove the settings file"},
    {"--remove-logs", &CleanupSelection::remove_logs,
     "remove logs, the supporters cache and the program's temporary files"},
    {"--remove-backups", &CleanupSelection::remove_backups, "remove backup files"},
};

const ValueOption OPTIONS[] = {
    {"--app-dir", &CleanupCommandLine::app_dir, "application folder"},
    {"--config-file", &CleanupCommandLine::config_file, "settings file"},
    {"--db-path", &CleanupCommandLine::db_path, "database file"},
    {"--backup-dir", &CleanupCommandLine::backup_dir, "backup folder"},
};

constexpr char DESCRIPTION[] = "Quarlo Clipboard uninstaller cleanup helper.";
constexpr int HELP_COLUMN = 24;

// A following word that looks like a switch is not taken as a value.
bool looks_like_switch(const QString& word) {
    // The size test lets a lone "-" through as a value. A value that does begin with a dash can
    // still be given with "=", as in "--db-path=-old".
    return word.size() > 1 && word.startsWith(QLatin1Char('-'));
}

// Starts from a fresh object, so switches parsed before the mistake do not reach the caller.
CleanupCommandLine failure(QString error) {
    CleanupCommandLine line;
    line.outcome = CleanupCommandLine::Outcome::Error;
    line.error = std::move(error);
    return line;
}

QString help_row(const QString& invocation, const char* help) {
    QString row = QStringLiteral("  ") + invocation;
    // Keeps at least two spaces before the help text: "  --remove-history" is 18 characters and
    // gets 6 spaces, a 22-character row gets 2, and a 23-character row moves its text to the next
    // line, indented by 24.
    if (row.size() >= HELP_COLUMN - 1)
        row += QLatin1Char('\n') + QString(HELP_COLUMN, QLatin1Char(' '));
    else
        row = row.leftJustified(HELP_COLUMN, QLatin1Char(' '));
    return row + QString::fromUtf8(help) + QLatin1Char('\n');
}

}  // namespace

CleanupCommandLine CleanupCommandLine::parse(const QStringList& arguments) {
    CleanupCommandLine line;
    QStringList unknown;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& word = arguments.at(i);
        if (word == QLatin1String("--uninstall-cleanup"))
            continue;
        if (word == QLatin1String("-h") || word == QLatin1String("--help")) {
            // Ends parsing at once, so unknown words before it are forgotten: "--x -h" gives Help,
            // not Error.
            line.outcome = Outcome::Help;
            return line;
        }
        const qsizetype equals = word.indexOf(QLatin1Char('='));
        // Splits at the first "=" only: "--db-path=/a=b" gives the name "--db-path" and the value
        // "/a=b". Names must then match a table row in full; abbreviations count as unknown.
        const QString name =
            word.startsWith(QLatin1String("--")) && equals > 0 ? word.left(equals) : word;
        bool known = false;
        for (const Flag& flag : FLAGS) {
            if (name != QLatin1String(flag.name))
                continue;
            // The name is shorter than the word only when "=" followed it, and a flag takes no
            // value, so even "--remove-logs=no" is an error.
            if (name != word)
                return failure(QStringLiteral("argument ") + name +
                               QStringLiteral(": ignored explicit argument '") +
                               word.mid(equals + 1) + QLatin1Char('\''));
            line.selection.*flag.member = true;
            known = true;
        }
        for (const ValueOption& option : OPTIONS) {
            if (name != QLatin1String(option.name))
                continue;
            if (name != word) {
                line.*option.member = word.mid(equals + 1);
            } else if (i + 1 < arguments.size() && !looks_like_switch(arguments.at(i + 1))) {
                // Advances the loop index too, so that the value is not parsed again as a word of
                // its own.
                line.*option.member = arguments.at(++i);
            } else {
                return failure(QStringLiteral("argument ") + name +
                               QStringLiteral(": expected one argument"));
            }
            known = true;
        }
        if (!known)
            unknown.append(word);
    }
    // Reported after the loop so that one message lists all unknown words; a faulty flag or option
    // returns earlier and takes precedence.
    if (!unknown.isEmpty())
        return failure(QStringLiteral("unrecognized arguments: ") + unknown.join(QLatin1Char(' ')));
    return line;
}

QString CleanupCommandLine::usage(const QString& program) {
    QString text = QStringLiteral("usage: ") + program + QStringLiteral(" [-h]");
    for (const Flag& flag : FLAGS)
        text += QStringLiteral(" [") + QLatin1String(flag.name) + QLatin1Char(']');
    for (const ValueOption& option : OPTIONS)
        text += QStringLiteral(" [") + QLatin1String(option.name) + QStringLiteral(" PATH]");
    return text + QLatin1Char('\n');
}

QString CleanupCommandLine::help(const QString& program) {
    QString text = usage(program) + QLatin1Char('\n') + QLatin1String(DESCRIPTION) +
                   QStringLiteral("\n\noptions:\n") +
                   help_row(QStringLiteral("-h, --help"), "show this help message and exit");
    for (const Flag& flag : FLAGS)
        text += help_row(QLatin1String(flag.name), flag.help);
    for (const ValueOption& option : OPTIONS)
        text += help_row(QLatin1String(option.name) + QStringLiteral(" PATH"), option.help);
    return text;
}

}  // namespace quarlo
