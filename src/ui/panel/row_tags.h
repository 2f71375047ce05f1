#pragma once
// The tag badges of loaded rows: each row's `_tags` read for a whole page in one bulk read.

#include "core/store/entity_kind.h"
#include "core/store/record_keys.h"

#include <QMap>

#include <optional>

namespace quarlo {

class Database;

/// The `_tags` value (a list of tag maps in tag order, empty when untagged) of each of `ids`
/// of `entity`. Store errors pass on.
QMap<qint64, QVariantList> read_row_tags(Database& db, EntityKind entity, const QList<qint64>& ids);

/// The ids of `rows` whose tags are to be read again: those among `ids`, or all of them when
/// `ids` is nullopt; each once, in row order.
QList<qint64> ids_to_refresh(const QList<Record>& rows, const std::optional<QList<qint64>>& ids);

/// The rows with their `_tags`; unchanged for no rows. Store errors pass on.
QList<Record> attach_entity_tags(Database& db, EntityKind entity, QList<Record> rows);

/// The same for mixed rows, each of the entity its `_collection_entity` names ("history"
/// when absent): one bulk read per entity. Rows of other entities get no tags.
QList<Record> attach_collection_row_tags(Database& db, QList<Record> rows);

}  // namespace quarlo
