#pragma once
// What an id names: a history item or a favorite. Tag links, collection rows, the lists and
// their signals tell the two apart by this; records and the database keep it as its text.

#include <QString>
#include <QStringView>

#include <optional>

namespace quarlo {

enum class EntityKind { History, Favorite };

/// "history" or "favorite".
QString entity_kind_text(EntityKind kind);
/// The kind of one of those texts; any other text throws std::invalid_argument.
EntityKind entity_kind_from_text(QStringView text);
/// The same for a text read back from a record; nullopt for any other.
std::optional<EntityKind> known_entity_kind(QStringView text);

}  // namespace quarlo
