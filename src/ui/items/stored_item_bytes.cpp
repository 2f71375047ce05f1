#include "ui/items/stored_item_bytes.h"

#include "core/store/database.h"
#include "ui/items/thumbnail_cache.h"

#include <QLoggingCategory>

#include <exception>
#include <optional>
#include <mutex>

Q_LOGGING_CATEGORY(lcStoredBytes, "item_card")

namespace quarlo {

StoredItemBytes::StoredItemBytes(Database* db) : db_(db) {}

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

Record StoredItemBytes::completed(const Record& row) const {
    if (!record::blob_left_out(row) && !record::text_left_out(row))
        return row;
    const qint64 id = record::id(row).value_or(0);
    std::shared_lock lock(mutex_);
    std::optional<Record> whole;
    try {
        if (db_)
            whole = db_->get_item(id);
    } catch (const std::exception& e) {
        qCWarning(lcStoredBytes, "Reading item %lld failed: %s", static_cast<long long>(id), e.what());
    }
    return filled_in(row, whole.value_or(Record()));
}

Record StoredItemBytes::filled_in(const Record& row, const Record& whole) {
    Record filled = row;
    if (record::blob_left_out(row))
        filled = left_in(row, record::content_blob(whole).value_or(QByteArray()));
    if (record::text_left_out(row) && whole.contains(record::CONTENT_TEXT)) {
        filled.insert(record::CONTENT_TEXT, whole.value(record::CONTENT_TEXT));
        filled.remove(record::TEXT_CUT);
        filled.remove(record::TEXT_FROM);
    }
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

Record StoredItemBytes::left_out(const Record& row) {
    Record light = row;
    const QString text = record::text_or_empty(row.value(record::CONTENT_TEXT));
    if (text.size() > LIST_TEXT_LIMIT) {
        qsizetype cut = LIST_TEXT_LIMIT;
        if (text.at(cut).isLowSurrogate())
            --cut;
        light.insert(record::CONTENT_TEXT, text.left(cut));
        light.insert(record::TEXT_CUT, 1);
    }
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

void StoredItemBytes::close() {
    std::unique_lock lock(mutex_);
    db_ = nullptr;
}

}  // namespace quarlo
