// Writing the history and favorites export files.

#include "core/store/csv_format.h"
#include "core/store/data_transfer.h"
#include "core/store/database.h"
#include "core/store/exporter_log.h"
#include "core/store/stack_profile_file.h"
#include "core/store/transfer_file.h"
#include "utils/failure_text.h"
#include "utils/json_bridge.h"
#include "utils/translator.h"

#include <QHash>

#include <exception>

Q_LOGGING_CATEGORY(lcExporter, "exporter")

namespace quarlo {
namespace {

// Stands in for the text of an image row, as the history files carry no image bytes.
const QString IMAGE_TEXT = QStringLiteral("[image]");

// The order of a history record's keys, and of the CSV header.
const QStringList EXPORT_FIELDS = {record::ID,         record::CONTENT_TYPE, record::CONTENT_TEXT,
                                   record::SOURCE_APP, record::CREATED_AT,   record::IS_PINNED,
                                   record::TAGS};

const QStringList TAG_FIELDS = {
    record::ID,         record::NAME,          record::COLOR,         record::SORT_ORDER,
    record::CREATED_AT, record::HISTORY_COUNT, record::FAVORITE_COUNT};

const QStringList COLLECTION_FIELDS = {record::ID,         record::NAME,       record::COLOR,
                                       record::SCOPE,      record::MATCH_MODE, record::QUERY_TEXT,
                                       record::SORT_ORDER, record::CREATED_AT, record::UPDATED_AT};

// The blob is not listed here; export_favorites_json adds it separately, as base64.
const QStringList FAVORITE_FIELDS = {
    record::ID,           record::ITEM_ID,      record::CATEGORY,     record::DISPLAY_TITLE,
    record::ADDED_AT,     record::CONTENT_TYPE, record::CONTENT_TEXT, record::SOURCE_APP,
    record::CREATED_AT,   record::SIZE_BYTES,   record::COLOR,        record::USE_COUNT,
    record::LAST_USED_AT, record::IS_PINNED};

// Rows read per tag query during an export.
constexpr qsizetype TAG_READ_CHUNK = 500;

// A key the row lacks is still inserted, with whatever value() returns for it, so each record
// carries the full key list.
OrderedMap pick(const Record& row, const QStringList& keys) {
    OrderedMap out;
    for (const QString& key : keys)
        out.insert(key, row.value(key));
    return out;
}

QStringList names_of(const QList<Record>& tags) {
    QStringList names;
    for (const Record& tag : tags)
        names.append(tag.value(record::NAME).toString());
    return names;
}

// Tag names per owner. A chunk whose read fails leaves its owners without tags rather than
// failing the export.
QHash<qint64, QStringList> tag_names_by_owner(Database& db, EntityKind entity,
                                              const QList<qint64>& ids) {
    QHash<qint64, QStringList> out;
    // 1200 ids are read as 500, 500 and 200; mid() cuts the last chunk short at the end of the
    // list.
    for (qsizetype start = 0; start < ids.size(); start += TAG_READ_CHUNK) {
        // The try sits inside the loop, so a failed read costs only its own chunk and the
        // following ones are still read.
        try {
            const QMap<qint64, QList<Record>> tags =
                db.get_entity_tags_bulk(entity, ids.mid(start, TAG_READ_CHUNK));
            for (auto it = tags.cbegin(); it != tags.cend(); ++it)
                out.insert(it.key(), names_of(it.value()));
        } catch (const std::exception& e) {
            qCWarning(lcExporter, "Tags of exported rows could not be read: %s", e.what());
        }
    }
    return out;
}

// The records of every history row, as the JSON file holds them and the CSV rows show them.
QVariantList history_records(Database& db) {
    const QList<Record> rows = db.get_all_items();
    const QHash<qint64, QStringList> tags = tag_names_by_owner(db, EntityKind::History, record::ids_of(rows));
    QVariantList out;
    out.reserve(rows.size());
    for (const Record& row : rows) {
        // Starts from the row's own values; the inserts below then set the pin flag and the tags,
        // and for images the text.
        OrderedMap r = pick(row, EXPORT_FIELDS);
        const std::optional<QString> text = record::content_text(row);
        // Only a row without text but with blob bytes gets the placeholder. A row with neither
        // keeps its empty text, and a row with both keeps its real text.
        if ((!text || text->isEmpty()) &&
            !record::content_blob(row).value_or(QByteArray()).isEmpty())
            r.insert(record::CONTENT_TEXT, IMAGE_TEXT);
        // Written as the number 1 or 0 in both file formats.
        r.insert(record::IS_PINNED, record::is_pinned(row) ? 1 : 0);
        // An id missing from the hash, because it has no tags or its chunk failed, yields an empty
        // list.
        r.insert(record::TAGS, tags.value(row.value(record::ID).toLongLong()));
        // Wrapped as an OrderedMap inside the QVariant; export_csv unwraps it with
        // value<OrderedMap>(), so the two types must stay the same.
        out.append(QVariant::fromValue(r));
    }
    return out;
}

QVariantList tag_list(const QList<Record>& tags) {
    QVariantList out;
    for (const Record& tag : tags)
        out.append(QVariant::fromValue(pick(tag, TAG_FIELDS)));
    return out;
}

// A collection's rules refer to tags by id. The matching names are added beside the ids, looked up
// in the tag list the caller has already read.
QVariantList collection_list(Database& db, const QList<Record>& tags) {
    QHash<qint64, QString> names;
    for (const Record& tag : tags)
        names.insert(tag.value(record::ID).toLongLong(), tag.value(record::NAME).toString());
    QVariantList out;
    for (const Record& collection : db.list_collections()) {
        QVariantMap rules = collection.value(record::RULES).toMap();
        QStringList tag_names;
        for (const QVariant& id : rules.value(record::TAG_IDS).toList()) {
            const auto name = names.constFind(id.toLongLong());
            // An id without a tag in the list is passed over, so the names can be fewer than the
            // ids: ids 3 and 9 with only 3 known as "work" give one name. Do not pair the two
            // lists by position.
            if (name != names.cend())
                tag_names.append(*name);
        }
        rules.insert(record::TAG_NAMES, tag_names);
        OrderedMap r = pick(collection, COLLECTION_FIELDS);
        r.insert(record::RULES, rules);
        out.append(QVariant::fromValue(r));
    }
    return out;
}

QVariantList profile_records(Database& db) {
    QVariantList out;
    for (const Record& row : db.list_stack_profiles()) {
        // The list supplies the ids and each profile is then read in full; one that the second
        // read does not find is left out.
        if (const std::optional<Record> profile =
                db.get_stack_profile(row.value(record::ID).toLongLong()))
            out.append(QVariant::fromValue(profile_export_record(*profile)));
    }
    return out;
}

TransferOutcome exported(int count, const QString& path) {
    qCInfo(lcExporter, "Exported %d items → %s", count, qUtf8Printable(path));
    return {count, i18n::get(QStringLiteral("export.messages.exported"),
                             {{QStringLiteral("count"), count}})};
}

// log_text is used as a printf format, so it must hold exactly one %s, which e.what() fills. The
// outcome's count is 0, and the user sees a translated message in place of the log text.
TransferOutcome export_failed(const char* log_text, const std::exception& e) {
    qCCritical(lcExporter, log_text, e.what());
    return {0, i18n::get(QStringLiteral("export.messages.export_failed"),
                         {{QStringLiteral("detail"),
                           user_failure_text(e, QStringLiteral("errors.store_failed"))}})};
}

}  // namespace

TransferOutcome export_json(Database& db, const QString& path) {
    try {
        const QVariantList items = history_records(db);
        // Read once and used for both the tag list and the collections' tag names, so the two
        // parts of the file agree.
        const QList<Record> tags = db.list_tags();
        OrderedMap document;
        document.insert(QString::fromLatin1(HISTORY_EXPORT_MARKER), true);
        document.insert(QString::fromLatin1(EXPORT_ITEMS), items);
        document.insert(record::TAGS, tag_list(tags));
        document.insert(QString::fromLatin1(EXPORT_COLLECTIONS), collection_list(db, tags));
        document.insert(QString::fromLatin1(EXPORT_STACK_PROFILES), profile_records(db));
        // Everything is read and turned into text before this call, so a failed database read ends
        // in the catch block without the target path being touched.
        write_transfer_file(path, json::dump(QVariant::fromValue(document), json::Layout::File));
        // Counts history items only; tags, collections and profiles are in the file but not in the
        // number shown.
        return exported(int(items.size()), path);
    } catch (const std::exception& e) {
        return export_failed("JSON export failed: %s", e);
    }
}

TransferOutcome export_csv(Database& db, const QString& path) {
    try {
        const QVariantList records = history_records(db);
        // The header and the cell loop below share EXPORT_FIELDS, which keeps the columns aligned.
        // An empty history still gives a file with its header row.
        QByteArray text = csv_row(EXPORT_FIELDS);
        for (const QVariant& record : records) {
            const OrderedMap r = record.value<OrderedMap>();
            QStringList cells;
            for (const QString& key : EXPORT_FIELDS) {
                // These two are numbers and not user text, so they skip the formula guard.
                if (key == record::ID || key == record::IS_PINNED)
                    cells.append(record::text_or_empty(r.value(key)));
                else if (key == record::TAGS)
                    cells.append(protect_csv_cell(r.value(key).toStringList().join(u';')));
                else
                    cells.append(protect_csv_cell(record::text_or_empty(r.value(key))));
            }
            // Quoting comes after guarding, so the text =A1,B1 first gains its apostrophe and is
            // then quoted for its comma.
            text += csv_row(cells);
        }
        write_transfer_file(path, text);
        return exported(int(records.size()), path);
    } catch (const std::exception& e) {
        return export_failed("CSV export failed: %s", e);
    }
}

TransferOutcome export_favorites_json(Database& db, const QString& path) {
    try {
        const QList<Record> favorites = db.get_favorites(std::nullopt, FavoriteSort::Category);
        // Tags are looked up by the favorite's own id together with EntityKind::Favorite. The
        // ITEM_ID field is a different key and must not be used for this.
        const QHash<qint64, QStringList> tags = tag_names_by_owner(db, EntityKind::Favorite, record::ids_of(favorites));
        QVariantList records;
        records.reserve(favorites.size());
        for (const Record& favorite : favorites) {
            OrderedMap r = pick(favorite, FAVORITE_FIELDS);
            const QByteArray bytes = record::content_blob(favorite).value_or(QByteArray());
            // The key is present only when there are bytes, so a reader has to expect records
            // without it. Base64 writes each three bytes as four characters, so large images make
            // the file about a third bigger than their data.
            if (!bytes.isEmpty())
                r.insert(QStringLiteral("content_blob_base64"),
                         QString::fromLatin1(bytes.toBase64()));
            r.insert(record::TAGS, tags.value(favorite.value(record::ID).toLongLong()));
            records.append(QVariant::fromValue(r));
        }
        OrderedMap document;
        document.insert(QString::fromLatin1(FAVORITES_EXPORT_MARKER), true);
        document.insert(QString::fromLatin1(EXPORT_FAVORITES), records);
        // The full tag list is written, including tags that no favorite uses.
        document.insert(record::TAGS, tag_list(db.list_tags()));
        write_transfer_file(path, json::dump(QVariant::fromValue(document), json::Layout::File));
        return exported(int(records.size()), path);
    } catch (const std::exception& e) {
        return export_failed("Favorites export failed: %s", e);
    }
}

}  // namespace quarlo
