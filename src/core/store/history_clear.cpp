#include "core/store/history_clear.h"

#include "core/store/sqlite_connection.h"
#include "core/store/sqlite_statement.h"

#include <QStringList>

namespace quarlo {
namespace {

using namespace Qt::Literals::StringLiterals;

const QString CLEAR_KEY = u"history_clear"_s;
// Named in the delete triggers of both full-text indexes too.
const QString REINDEX_KEY = u"history_clear_reindex"_s;
// Rebuilding the indexes reads every row left and holds the store meanwhile: worth it only
// when few rows stay, and then far cheaper than taking each deleted row's words out.
constexpr qint64 REINDEX_MOST_ROWS_LEFT = 2000;

void set_value(SqliteConnection& c, const QString& key, const QString& value, const QString& now) {
    SqliteStatement s = c.prepare(
        "INSERT INTO app_metadata (key, value, updated_at) VALUES (?, ?, ?) "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value, updated_at = excluded.updated_at");
    s.bind_all(key, value, now);
    s.run();
}

}  // namespace

HistoryClear HistoryClear::record(SqliteConnection& c, bool pinned, const QString& now) {
    HistoryClear clear;
    clear.pinned = pinned;
    clear.last_id = c.scalar("SELECT COALESCE(MAX(id), 0) FROM clipboard_items").toLongLong();
    clear.newest = c.scalar("SELECT COALESCE(MAX(created_at), '') FROM clipboard_items").toString();
    const QString value = (pinned ? u"pinned"_s : u"unpinned"_s) % u' ' %
                          QString::number(clear.last_id) % u' ' % clear.newest;
    set_value(c, CLEAR_KEY, value, now);

    // Every row of the side is older than the bounds just taken: all of them go.
    const qint64 going =
        c.scalar("SELECT COUNT(*) FROM clipboard_items WHERE is_pinned = ?", pinned ? 1 : 0).toLongLong();
    const qint64 left = c.scalar("SELECT COUNT(*) FROM clipboard_items").toLongLong() - going;
    clear.reindex = left <= REINDEX_MOST_ROWS_LEFT && going > left;
    if (clear.reindex)
        set_value(c, REINDEX_KEY, u"1"_s, now);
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
    clear.reindex = c.scalar("SELECT COUNT(*) FROM app_metadata WHERE key = ?", REINDEX_KEY).toInt() > 0;
    return clear;
}

void HistoryClear::finish(SqliteConnection& c) const {
    if (reindex) {
        // Both views of the rows are whole again: the substring index holds every row its
        // view does, so nothing is left for its back-fill.
        c.exec(
            "INSERT INTO clips_fts (clips_fts) VALUES ('rebuild');"
            "INSERT INTO clips_trigram (clips_trigram) VALUES ('rebuild');"
            "UPDATE clips_trigram_progress SET indexed_from = 0;");
    }
    SqliteStatement s = c.prepare("DELETE FROM app_metadata WHERE key IN (?, ?)");
    s.bind_all(CLEAR_KEY, REINDEX_KEY);
    s.run();
}

QByteArray HistoryClear::covers_row() const {
    return "(c.id <= ? AND c.is_pinned = ? AND c.created_at <= ?)";
}

QVariantList HistoryClear::covers_row_values() const {
    return {last_id, pinned ? 1 : 0, newest};
}

}  // namespace quarlo
