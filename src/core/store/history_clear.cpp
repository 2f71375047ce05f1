#include "core/store/history_clear.h"

#include "core/store/sqlite_connection.h"
#include "core/store/sqlite_statement.h"

#include <QStringList>

namespace quarlo {
namespace {

using namespace Qt::Literals::StringLiterals;

const QString CLEAR_KEY = u"history_clear"_s;

}  // namespace

HistoryClear HistoryClear::record(SqliteConnection& c, bool pinned, const QString& now) {
    HistoryClear clear;
    clear.pinned = pinned;
    clear.last_id = c.scalar("SELECT COALESCE(MAX(id), 0) FROM clipboard_items").toLongLong();
    clear.newest = c.scalar("SELECT COALESCE(MAX(created_at), '') FROM clipboard_items").toString();
    const QString value = (pinned ? u"pinned"_s : u"unpinned"_s) % u' ' %
                          QString::number(clear.last_id) % u' ' % clear.newest;
    SqliteStatement s = c.prepare(
        "INSERT INTO app_metadata (key, value, updated_at) VALUES (?, ?, ?) "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at");
    s.bind_all(CLEAR_KEY, value, now);
    s.run();
    return clear;
}

std::optional<HistoryClear> HistoryClear::recorded(SqliteConnection& c) {
    const QVariant value = c.scalar("SELECT value FROM app_metadata WHERE key = ?", CLEAR_KEY);
    const QStringList parts = value.toString().split(u' ');
    if (parts.size() != 3 || (parts.at(0) != u"pinned" && parts.at(0) != u"unpinned"))
        return std::nullopt;
    bool number = false;
    HistoryClear clear{parts.at(0) == u"pinned", parts.at(1).toLongLong(&number), parts.at(2)};
    if (!number)
        return std::nullopt;
    return clear;
}

void HistoryClear::drop(SqliteConnection& c) {
    SqliteStatement s = c.prepare("DELETE FROM app_metadata WHERE key = ?");
    s.bind_all(CLEAR_KEY);
    s.run();
}

QByteArray HistoryClear::covers_row() const {
    return "(c.id <= ? AND c.is_pinned = ? AND c.created_at <= ?)";
}

QVariantList HistoryClear::covers_row_values() const {
    return {last_id, pinned ? 1 : 0, newest};
}

}  // namespace quarlo
