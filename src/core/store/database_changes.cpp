// The cheap probes with which the panel notices that the history changed.

#include "core/store/database.h"
#include "core/store/history_clear.h"

namespace quarlo {

qint64 Database::get_history_revision() {
    return read([](SqliteConnection& c) {
        return c.scalar("SELECT revision FROM history_state WHERE id = 1").toLongLong();
    });
}

// Without rows this gives 0, 0, 0 and empty text; ids 1, 2 and 5 with one pinned give 5, 3 and 1.
// created_at counts only while no row has an updated_at.
ChangeHash Database::get_change_hash() {
    return read([](SqliteConnection& c) {
        SqliteStatement s = c.prepare(
            "SELECT COALESCE(MAX(id), 0), COUNT(*), "
            "(SELECT COUNT(*) FROM clipboard_items WHERE is_pinned = 1), "
            "COALESCE(MAX(updated_at), MAX(created_at), '') FROM clipboard_items");
        // An aggregate without GROUP BY yields one row even from an empty table.
        s.step();
        return ChangeHash{s.column_int(0), s.column_int(1), s.column_int(2), s.column_text(3)};
    });
}

qint64 Database::item_count() {
    return read([](SqliteConnection& c) {
        // The record and the count come from one snapshot, so a clear ending meanwhile cannot mix
        // two states.
        const std::optional<HistoryClear> clear = HistoryClear::recorded(c);
        if (!clear)
            return c.scalar("SELECT COUNT(*) FROM clipboard_items").toLongLong();
        SqliteStatement s =
            c.prepare("SELECT COUNT(*) FROM clipboard_items c WHERE NOT " + clear->covers_row());
        const QVariantList values = clear->covers_row_values();
        // SQLite numbers parameters from 1, the list from 0.
        for (int i = 0; i < values.size(); ++i)
            s.bind(i + 1, values.at(i));
        return s.step() ? s.column_int(0) : qint64(0);
    });
}

}  // namespace quarlo
