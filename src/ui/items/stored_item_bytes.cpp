/*
 * Fetches the image bytes and full texts that list rows go without, and makes such light rows in
 * the first place. left_out() strips a row, and completed() reads the stored record and restores
 * it through filled_in() and left_in(). Reads hold a shared lock while they use the database;
 * close() takes the same mutex exclusively.
 */
#include "ui/items/stored_item_bytes.h"

#include "core/store/bounded_texts.h"
#include "core/store/database.h"
#include "ui/items/thumbnail_cache.h"

#include <QLoggingCategory>

#include <exception>
#include <optional>
#include <mutex>

Q_LOGGING_CATEGORY(lcStoredBytes, "item_card")

namespace quarlo {

StoredItemBytes::StoredItemBytes(Database* db) : db_(db) {}

// Empty bytes stand alike for a closed store, an unknown id, an item without a blob and a failed
// read.
QByteArray StoredItemBytes::read(qint64 id) const {
    std::shared_lock lock(mutex_);
    if (!db_)
        return {};
    try {
        if (const std::optional<Record> item = db_->get_item(id))
            return record::content_blob(*item).value_or(QByteArray());
    } catch (const std::exception& e) {
        qCWarning(lcStoredBytes, "Reading the bytes of item %lld failed: %s", static_cast<long long>(id), e.what());
    }
    return {};
}

Record StoredItemBytes::completed(const Record& row, EntityKind entity) const {
    // A row that lacks nothing is returned without taking the lock or touching the database.
    if (!record::blob_left_out(row) && !record::text_left_out(row))
        return row;
    const qint64 id = record::id(row).value_or(0);
    std::shared_lock lock(mutex_);
    std::optional<Record> whole;
    try {
        if (db_)
            whole = entity == EntityKind::Favorite ? db_->get_favorite(id) : db_->get_item(id);
    } catch (const std::exception& e) {
        qCWarning(lcStoredBytes, "Reading item %lld failed: %s", static_cast<long long>(id), e.what());
    }
    // With no record found, the blob markers are still removed, while a shortened text stays as it
    // is.
    return filled_in(row, whole.value_or(Record()));
}

Record StoredItemBytes::filled_in(const Record& row, const Record& whole) {
    Record filled = row;
    if (record::blob_left_out(row))
        filled = left_in(row, record::content_blob(whole).value_or(QByteArray()));
    if (record::text_left_out(row) && whole.contains(record::CONTENT_TEXT))
        filled = whole_text_row(filled, whole.value(record::CONTENT_TEXT));
    return filled;
}

Record StoredItemBytes::left_in(const Record& row, const QByteArray& bytes) {
    Record whole = row;
    whole.remove(record::BLOB_LENGTH);
    whole.remove(record::BLOB_HEAD);
    whole.remove(record::BLOB_TAIL);
    if (!bytes.isEmpty())
        whole.insert(record::CONTENT_BLOB, bytes);
    return whole;
}

// Bounds the text of any row, but swaps the blob for its length, head and tail only when a
// non-empty image is stored.
Record StoredItemBytes::left_out(const Record& row, const QString& around) {
    Record light = bounded_text_row(row, LIST_TEXT_LIMIT, around);
    const QByteArray bytes = row.value(record::CONTENT_BLOB).toByteArray();
    if (row.value(record::CONTENT_TYPE).toString() != QLatin1String("image") || bytes.isEmpty())
        return light;
    const ImageFingerprint fingerprint = ImageFingerprint::of(bytes);
    light.insert(record::CONTENT_BLOB, QVariant());
    light.insert(record::BLOB_LENGTH, qint64(fingerprint.length));
    light.insert(record::BLOB_HEAD, fingerprint.head);
    light.insert(record::BLOB_TAIL, fingerprint.tail);
    return light;
}

// Waits for running reads to finish; later ones find a null pointer and skip the database.
void StoredItemBytes::close() {
    std::unique_lock lock(mutex_);
    db_ = nullptr;
}

}  // namespace quarlo
