// Merging a favorites export back into the database: every record becomes a favorite, bytes
// included, linked to the history row of the same type and text where there is one.

#include "core/store/data_transfer.h"
#include "core/store/database.h"
#include "core/store/import_outcome.h"
#include "core/store/import_values.h"
#include "core/store/transfer_file.h"
#include "utils/user_error.h"

#include <stdexcept>

namespace quarlo {
namespace {


// Treats an empty text like a missing one, so optional fields are left out of the record instead
// of being stored empty.
std::optional<QString> present_text(const QVariant& value) {
    const QString text = record::text_or_empty(value);
    return text.isEmpty() ? std::nullopt : std::optional(text);
}

// The favorite a record stands for, without its id or history link; nullopt to skip it.
std::optional<Record> favorite_item(const QVariantMap& r) {
    const QString type = record::text_or(r.value(record::CONTENT_TYPE), QStringLiteral("text"));
    const std::optional<QString> text = present_text(r.value(record::CONTENT_TEXT));
    const std::optional<QByteArray> bytes =
        decode_export_blob(r.value(QStringLiteral("content_blob_base64")));
    // An image must have bytes that pass the image check, while its text is optional. Every other
    // type must have text, and its bytes are optional.
    if (!import_content_type_known(type) ||
        (type == u"image" ? !bytes || !safe_import_image_blob(*bytes) : !text))
        return std::nullopt;
    Record item{{record::CONTENT_TYPE, type}};
    if (text)
        item.insert(record::CONTENT_TEXT, *text);
    if (bytes)
        item.insert(record::CONTENT_BLOB, *bytes);
    if (const std::optional<QString> source = present_text(r.value(record::SOURCE_APP)))
        item.insert(record::SOURCE_APP, *source);
    if (const std::optional<QString> created =
            normalize_import_timestamp(r.value(record::CREATED_AT)))
        item.insert(record::CREATED_AT, *created);
    // Measured from the content, not taken from the file. Without bytes the text is certain to be
    // there, as the check above let only images go without it and those need bytes. The text
    // counts in UTF-8 bytes, so "é" gives 2.
    item.insert(record::SIZE_BYTES, bytes ? qint64(bytes->size()) : qint64(text->toUtf8().size()));
    if (const std::optional<QString> color = present_text(r.value(record::COLOR)))
        item.insert(record::COLOR, *color);
    return item;
}

}  // namespace

// Stores the records one at a time, each through several database calls: the favorite first,
// because title, tags and metadata need its id. No transaction is opened around the loop, so
// records handled before a failure stay stored.
TransferOutcome import_favorites_json(Database& db, const QString& path) {
    int imported = 0;
    int skipped = 0;
    try {
        const std::optional<QVariantList> records =
            import_record_list(parse_import_json(path), QString::fromLatin1(EXPORT_FAVORITES));
        if (!records)
            return import_without_records();
        for (qsizetype i = 0; i < records->size(); ++i) {
            const QVariant& value = records->at(i);
            // Unlike an unusable record, which is skipped, an entry that is no object ends the
            // import. The message counts from 1, so index 1 is reported as record 2.
            if (value.typeId() != QMetaType::QVariantMap)
                throw UserError(QStringLiteral("Record %1 is not an object.").arg(i + 1));
            const QVariantMap r = value.toMap();
            std::optional<Record> item = favorite_item(r);
            // Linked to its history row when the history came first, as before the export.
            if (item && item->contains(record::CONTENT_TEXT)) {
                // The id comes from this database only. One from the file could name an unrelated
                // row here, so without a match the item carries no id.
                if (const std::optional<Record> row = db.find_exact_item(
                        item->value(record::CONTENT_TYPE).toString(), item->value(record::CONTENT_TEXT).toString()))
                    item->insert(record::ID, row->value(record::ID));
            }
            // A record counts as skipped both when favorite_item rejects it and when add_favorite
            // returns no id.
            const std::optional<qint64> id =
                item ? db.add_favorite(*item,
                                       present_text(r.value(record::CATEGORY)).value_or(record::DEFAULT_CATEGORY))
                     : std::nullopt;
            if (!id) {
                ++skipped;
                continue;
            }
            // A record without a title makes no call, so whatever title the favorite has is left
            // alone.
            if (const std::optional<QString> title = present_text(r.value(record::DISPLAY_TITLE)))
                db.update_favorite_title(*id, title);
            QList<qint64> tags;
            // Tags travel by name, and create_tag supplies the id each has in this database.
            for (const QString& name : import_tag_names(r.value(record::TAGS)))
                tags.append(db.create_tag(name));
            // With no names in the record, the favorite's tags are not touched.
            if (!tags.isEmpty())
                db.set_entity_tags(EntityKind::Favorite, *id, tags);
            db.update_imported_favorite_metadata(
                *id, normalize_import_timestamp(r.value(record::ADDED_AT)),
                import_count(r.value(record::USE_COUNT)),
                normalize_import_timestamp(r.value(record::LAST_USED_AT)));
            // Reached only after every step for the record went through, so a favorite whose title
            // or tags failed is not counted.
            ++imported;
        }
        return import_finished(imported, skipped);
    } catch (const std::exception& e) {
        // The count so far goes along with the error: if the fifth record throws after four good
        // ones, imported is 4.
        return import_failed("Favorites import failed: %s", e, imported);
    }
}

}  // namespace quarlo
