/*
 * Reads tags in bulk and writes them into rows under record::ROW_TAGS. The two attach functions
 * collect the rows' ids, pass them to read_row_tags and then look each row up in the returned map,
 * so rows keep their order and a row without an id gets an empty list. They take the rows by value
 * and return the changed copy.
 */
#include "ui/panel/row_tags.h"

#include "core/store/database.h"

namespace quarlo {

QMap<qint64, QVariantList> read_row_tags(Database& db, EntityKind entity, const QList<qint64>& ids) {
    QMap<qint64, QVariantList> out;
    if (ids.isEmpty())
        return out;
    const QMap<qint64, QList<Record>> tags = db.get_entity_tags_bulk(entity, ids);
    for (const qint64 id : ids) {
        QVariantList list;
        // An id the store returned nothing for reads as an empty list here, so it still gets an
        // entry in the result.
        for (const Record& tag : tags.value(id))
            list.append(tag);
        out.insert(id, list);
    }
    return out;
}

QList<qint64> ids_to_refresh(const QList<Record>& rows, const std::optional<QList<qint64>>& ids) {
    QList<qint64> wanted;
    for (const qint64 id : record::ids_of(rows)) {
        // For rows 5, 7, 5 and ids {5, 9} the result is {5}; with nullopt it is {5, 7}. An empty
        // list, unlike nullopt, selects nothing.
        if ((!ids || ids->contains(id)) && !wanted.contains(id))
            wanted.append(id);
    }
    return wanted;
}

QList<Record> attach_entity_tags(Database& db, EntityKind entity, QList<Record> rows) {
    if (rows.isEmpty())
        return rows;
    const QMap<qint64, QVariantList> tags = read_row_tags(db, entity, record::ids_of(rows));
    for (Record& row : rows) {
        if (const std::optional<qint64> id = record::id(row))
            row.insert(record::ROW_TAGS, tags.value(*id));
        else
            row.insert(record::ROW_TAGS, QVariantList());
    }
    return rows;
}

QList<Record> attach_collection_row_tags(Database& db, QList<Record> rows) {
    const auto entity_of = [](const Record& row) -> std::optional<EntityKind> {
        const QVariant mark = row.value(record::COLLECTION_ENTITY);
        return mark.isNull() ? EntityKind::History : known_entity_kind(mark.toString());
    };
    // Ids are grouped by entity because a history row and a favorite can have the same number; one
    // map keyed by id alone would mix up their tags.
    QMap<EntityKind, QList<qint64>> ids;
    for (const Record& row : rows) {
        const std::optional<EntityKind> entity = entity_of(row);
        const std::optional<qint64> id = record::id(row);
        if (id && entity)
            ids[*entity].append(*id);
    }
    QMap<EntityKind, QMap<qint64, QVariantList>> tags;
    for (auto it = ids.cbegin(); it != ids.cend(); ++it)
        tags.insert(it.key(), read_row_tags(db, it.key(), it.value()));
    for (Record& row : rows) {
        const std::optional<qint64> id = record::id(row);
        const std::optional<EntityKind> entity = entity_of(row);
        row.insert(record::ROW_TAGS, id && entity ? tags.value(*entity).value(*id) : QVariantList());
    }
    return rows;
}

}  // namespace quarlo
