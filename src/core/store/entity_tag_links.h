#pragma once
// Where the tags of an entity kind are linked, and the tags of many owners read inside a
// transaction the caller holds.

#include "core/store/entity_kind.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

namespace quarlo {

class SqliteConnection;

struct EntityTagLinks {
    QByteArray table;
    QByteArray owner_column;
};

EntityTagLinks entity_tag_links(EntityKind entity);

struct OwnerTags {
    QSet<qint64> ids;
    /// Case-folded.
    QSet<QString> names;
};

/// Only owners carrying tags have an entry.
QHash<qint64, OwnerTags> entity_tag_map(SqliteConnection& c, const EntityTagLinks& links,
                                        const QList<qint64>& owner_ids);

}  // namespace quarlo
