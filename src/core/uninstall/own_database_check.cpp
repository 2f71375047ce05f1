#include "core/uninstall/own_database_check.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <algorithm>

namespace quarlo {
namespace {

constexpr char SQLITE_MAGIC[] = "SQLite format 3";  // and the NUL that ends it
constexpr qint64 CHUNK = 1 << 20;

// The history table first; any one of the others must stand beside it.
constexpr const char* OWN_TABLES[] = {
    "clipboard_items",     "clips_fts",          "clipboard_formats", "clipboard_item_tags",
    "favorite_tags",       "vault_items",        "history_state",     "privacy_stats",
    "app_metadata",        "smart_collections",  "stack_profiles",    "stack_profile_items",
    "stack_session_state", "stack_session_items"};

// A schema row's record body begins with its type, name and table name, stored side by side
// without separators: "table" + name + name. That byte run stays readable when the page
// around it is damaged, and it does not depend on how the CREATE text was written.
QList<QByteArray> schema_markers() {
    QList<QByteArray> markers;
    for (const char* table : OWN_TABLES)
        markers.append(QByteArray("table") + table + table);
    return markers;
}

void scan(const QString& path, const QList<QByteArray>& markers, QList<bool>& found) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    qsizetype longest = 0;
    for (const QByteArray& m : markers)
        longest = std::max(longest, m.size());
    QByteArray carry;
    while (true) {
        const QByteArray chunk = file.read(CHUNK);
        if (chunk.isEmpty())
            return;
        const QByteArray window = carry + chunk;
        for (qsizetype i = 0; i < markers.size(); ++i) {
            if (!found[i] && window.contains(markers[i]))
                found[i] = true;
        }
        carry = window.right(longest - 1);
    }
}

}  // namespace

bool is_own_database_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    if (file.read(sizeof SQLITE_MAGIC) != QByteArray(SQLITE_MAGIC, sizeof SQLITE_MAGIC))
        return false;
    file.close();
    static const QList<QByteArray> markers = schema_markers();
    QList<bool> found(markers.size(), false);
    scan(path, markers, found);
    scan(path + QStringLiteral("-wal"), markers, found);
    return found.first() && std::count(found.cbegin() + 1, found.cend(), true) > 0;
}

}  // namespace quarlo
