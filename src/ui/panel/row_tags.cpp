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
        for (const Record& tag : tags.value(id))
            list.append(tag);
        out.insert(id, list);
    }
    return out;
}

QList<qint64> ids_to_refresh(const QList<Record>& rows, const std::optional<QList<qint64>>& ids) {
    QList<qint64> wanted;
    for (const qint64 id : record::ids_of(rows)) {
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
    const QString history = entity_kind_text(EntityKind::History);
    const QString favorite = entity_kind_text(EntityKind::Favorite);
    const auto entity_of = [&history](const Record& row) {
        return record::text_or(row.value(record::COLLECTION_ENTITY), history);
    };
    QMap<QString, QList<qint64>> ids;
    for (const Record& row : rows) {
        const QString entity = entity_of(row);
        const std::optional<qint64> id = record::id(row);
        if (id && (entity == history || entity == favorite))
            ids[entity].append(*id);
    }
    QMap<QString, QMap<qint64, QVariantList>> tags;
    for (auto it = ids.cbegin(); it != ids.cend(); ++it)
        tags.insert(it.key(), read_row_tags(db, entity_kind_from_text(it.key()), it.value()));
    for (Record& row : rows) {
        const std::optional<qint64> id = record::id(row);
        row.insert(record::ROW_TAGS, id ? tags.value(entity_of(row)).value(*id) : QVariantList());
    }
    return rows;
}

}  // namespace quarlo
