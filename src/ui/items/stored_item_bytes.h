#pragma once
// The image bytes that the panel's history rows are read without (a page of screenshots would
// otherwise hold a few hundred KiB a row, once per cached query), and the long texts that its
// lists hold only the start of, read back from the store by id: on a pool thread when a
// thumbnail is decoded, on the interface thread when an action needs the whole row. Shared by the panel and the decodes it queued; once closed
// (the panel going away) it reads nothing more.

#include "core/store/entity_kind.h"
#include "core/store/record_keys.h"

#include <QByteArray>

#include <shared_mutex>

namespace quarlo {

class Database;

class StoredItemBytes {
public:
    explicit StoredItemBytes(Database* db);
    StoredItemBytes(const StoredItemBytes&) = delete;
    StoredItemBytes& operator=(const StoredItemBytes&) = delete;

    /// The stored bytes of the history item; empty when it has none, is gone, or the store
    /// fails. Any thread.
    QByteArray read(qint64 id) const;
    /// Characters of a row's text that the panel's reads carry (the title is made from
    /// them); the whole text is read by id where an action needs it.
    static constexpr int LIST_TEXT_LIMIT = 400;

    /// The row (a history item or a favorite) with its bytes and whole text in place when it
    /// was read without them; any other row as it is. On the interface thread, for an action
    /// that needs the whole row.
    Record completed(const Record& row, EntityKind entity) const;
    /// The row read without its bytes or with a cut text, with what `whole` (the row as
    /// stored) holds in their place.
    static Record filled_in(const Record& row, const Record& whole);
    /// The row read without its bytes, with `bytes` in their place (none when empty).
    static Record left_in(const Record& row, const QByteArray& bytes);
    /// The row as the panel's history reads give it: an image's bytes replaced by their
    /// fingerprint (record::BLOB_LENGTH and the rest), a long text cut to LIST_TEXT_LIMIT
    /// characters with record::TEXT_CUT, around the first match of `around` where its start
    /// lacks it.
    static Record left_out(const Record& row, const QString& around = {});
    /// Waits for a read under way; later reads give nothing.
    void close();

private:
    mutable std::shared_mutex mutex_;
    Database* db_;
};

}  // namespace quarlo
