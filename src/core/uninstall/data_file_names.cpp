#include "core/uninstall/data_file_names.h"

#include <QRegularExpression>

namespace quarlo {
namespace {

// Letter case is ignored for ASCII letters only: caseless Unicode matching would also take
// look-alikes such as the Kelvin sign for "k", and other letters of a file name must match
// exactly on a case-sensitive file system.
QString ascii_lower(QString name) {
    for (QChar& c : name) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    }
    return name;
}

QRegularExpression whole_name(const QString& pattern) {
    return QRegularExpression(QStringLiteral("\\A(?:") + pattern + QStringLiteral(")\\z"));
}

// Stem and suffix as the database layer names them: "data.db" -> "data", ".db"; a leading
// dot alone (".hidden") is no suffix.
QString suffix_of(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && dot < name.size() - 1 ? name.mid(dot) : QString();
}

}  // namespace

bool is_recovery_entry_name(const QString& name) {
    static const QRegularExpression pattern = whole_name(
        QStringLiteral("(?:corrupt|malformed|pre-stack-profiles|pre-stack-session|pre-expansion"
                       "|pre-history-tracking)-[0-9]{8}-[0-9]{6}(?:-[0-9]{6})?"));
    return pattern.match(ascii_lower(name)).hasMatch();
}

bool is_backup_artifact_name(const QString& name) {
    static const QRegularExpression pattern = whole_name(QStringLiteral(
        "\\.?(?:quarlo_clipboard|brinwick)_(?:backup|pre_restore)_[a-z0-9][a-z0-9_.-]*\\.db"
        "(?:-wal|-shm|-journal|\\.tmp(?:-wal|-shm|-journal)?)?"));
    return pattern.match(ascii_lower(name)).hasMatch();
}

bool is_damaged_database_artifact_name(const QString& name, const QString& database_file_name) {
    if (database_file_name.isEmpty())
        return false;
    const QString file = ascii_lower(database_file_name);
    const QString suffix = suffix_of(file);
    const QString full = QRegularExpression::escape(file);
    const QString stem = QRegularExpression::escape(file.left(file.size() - suffix.size()));
    const QString marker = QStringLiteral("\\.(?:corrupt|malformed)-[a-z0-9_.-]+");
    const QString companion = QStringLiteral("(?:-wal|-shm|-journal)?");
    const QRegularExpression pattern =
        whole_name(full + marker + companion + QLatin1Char('|') + stem + marker +
                   QRegularExpression::escape(suffix) + companion + QStringLiteral("|\\.") + full +
                   QStringLiteral("(?:\\.[a-z0-9]+)?\\.recovery\\.tmp") + companion);
    return pattern.match(ascii_lower(name)).hasMatch();
}

}  // namespace quarlo
