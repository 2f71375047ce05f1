// The encrypted rows of Locked Notes: vault_items. The store keeps the ciphertext opaque.

#include "core/store/database.h"

#include "utils/settings_keys.h"

namespace quarlo {

namespace {

// The PIN metadata rows, through the caller's open transaction.
void write_vault_metadata(SqliteConnection& c, const QString& salt_hex,
                          const QString& verifier_hex, const QString& now) {
    // One prepared upsert serves both keys, so a first PIN inserts the rows and a later one
    // overwrites them.
    SqliteStatement s = c.prepare(
        "INSERT INTO app_metadata (key, value, updated_at) VALUES (?, ?, ?) "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value, "
        "updated_at = excluded.updated_at");
    s.bind_all(keys::VAULT_SALT, salt_hex, now);
    s.run();
    // SQLite refuses new bindings on a statement that has been stepped but not reset, so the
    // second row needs this.
    s.reset();
    s.bind_all(keys::VAULT_VERIFIER, verifier_hex, now);
    s.run();
}

}  // namespace

qint64 Database::add_vault_item(const QByteArray& ciphertext, const QString& label,
                                const QString& category) {
    // Only a blank category is replaced. Any other is stored exactly as given, so " Work " keeps
    // its spaces.
    const QString stored_category =
        category.trimmed().isEmpty() ? QStringLiteral("Personal") : category;
    return transaction([&](SqliteConnection& c) {
        const QString now = now_utc();
        SqliteStatement s = c.prepare(
            "INSERT INTO vault_items (label, content_enc, created_at, category, updated_at) "
            "VALUES (?1, ?2, ?3, ?4, ?3)");
        // Four values fill five columns: ?3 is used twice, which gives a new row identical
        // created_at and updated_at.
        s.bind_all(label, ciphertext, now, stored_category);
        s.run();
        return c.last_insert_rowid();
    });
}

// Newest first, with the higher id first among rows of equal created_at. content_enc comes back
// still encrypted.
QList<Record> Database::get_vault_items_raw() {
    return read([](SqliteConnection& c) {
        SqliteStatement s =
            c.prepare("SELECT * FROM vault_items ORDER BY created_at DESC, id DESC");
        QList<Record> out;
        while (s.step())
            out.append(s.row());
        return out;
    });
}

// False when no row has this id.
bool Database::delete_vault_item(qint64 vault_id) {
    return transaction([&](SqliteConnection& c) {
        SqliteStatement s = c.prepare("DELETE FROM vault_items WHERE id = ?");
        s.bind_all(vault_id);
        s.run();
        return c.changes() > 0;
    });
}

// Sets last_used_at alone; updated_at stays, as the content has not changed. False when no row has
// this id.
bool Database::mark_vault_item_used(qint64 vault_id) {
    return transaction([&](SqliteConnection& c) {
        SqliteStatement s = c.prepare("UPDATE vault_items SET last_used_at = ? WHERE id = ?");
        s.bind_all(now_utc(), vault_id);
        s.run();
        return c.changes() > 0;
    });
}

// Swaps the ciphertexts, the salt and the verifier in one transaction, because rows encrypted
// under one key are unreadable with the salt of another. A row named in neither list keeps its old
// ciphertext, so the caller must account for every row. An id in both lists ends up deleted, since
// the deletions run second.
void Database::replace_vault_key(const QList<std::pair<qint64, QByteArray>>& blobs,
                                 const QList<qint64>& deleted_ids, const QString& salt_hex,
                                 const QString& verifier_hex,
                                 const std::function<void()>& before_commit) {
    transaction([&](SqliteConnection& c) {
        const QString now = now_utc();
        SqliteStatement s =
            c.prepare("UPDATE vault_items SET content_enc = ?, updated_at = ? WHERE id = ?");
        for (const auto& [vault_id, blob] : blobs) {
            s.bind_all(blob, now, vault_id);
            s.run();
            s.reset();
        }
        SqliteStatement drop = c.prepare("DELETE FROM vault_items WHERE id = ?");
        for (const qint64 vault_id : deleted_ids) {
            drop.bind_all(vault_id);
            drop.run();
            drop.reset();
        }
        write_vault_metadata(c, salt_hex, verifier_hex, now);
        // Called after the last write but still inside the transaction, so the new rows are not
        // yet committed while it runs.
        if (before_commit)
            before_commit();
    });
}

}  // namespace quarlo
