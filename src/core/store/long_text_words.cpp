#include "core/store/long_text_words.h"

#include "core/store/sqlite_connection.h"

namespace quarlo {

qint64 index_long_text_words(SqliteConnection& c) {
    // A row is in the word index exactly when it has a document size there; idx_long_texts
    // lists the long rows without reading any text.
    c.exec(
        "INSERT INTO clips_fts (rowid, content_text) "
        "SELECT c.id, c.content_text FROM clipboard_items c "
        "WHERE length(c.content_text) > 65536 "
        "AND NOT EXISTS (SELECT 1 FROM clips_fts_docsize d WHERE d.id = c.id)");
    const qint64 indexed = c.changes();
    if (indexed > 0)
        c.exec("UPDATE history_state SET revision = revision + 1 WHERE id = 1");
    return indexed;
}

}  // namespace quarlo
