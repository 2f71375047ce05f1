#pragma once
// Tag writes inside a transaction the caller holds, shared by the tag operations and the
// history import.

#include "core/store/entity_tag_links.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace quarlo {

class SqliteConnection;

/// The name with every run of whitespace made one blank, ends trimmed; throws
/// std::invalid_argument with the text to show unless it has 1 to 32 characters.
QString checked_tag_name(const QString& name);
/// A trimmed colour, or null for none or blank.
QVariant tag_color_value(const std::optional<QString>& color);
/// The id of the tag named `cleaned` (ASCII letter case aside), created last when missing.
qint64 find_or_create_tag(SqliteConnection& c, const QString& cleaned, const QVariant& color,
                          const QString& now);
/// Replaces the owner's links by the distinct `tag_ids`; throws std::invalid_argument beyond
/// 20 tags.
void replace_entity_tags(SqliteConnection& c, const EntityTagLinks& links, qint64 owner_id,
                         const QList<qint64>& tag_ids, const QString& now);

}  // namespace quarlo
