#pragma once
// What an id names: a history item or a favorite. Tag links and collection rows tell the two
// apart by this; records, signals and the lists still carry it as its text.

#include <QString>
#include <QStringView>

namespace quarlo {

enum class EntityKind { History, Favorite };

/// "history" or "favorite".
QString entity_kind_text(EntityKind kind);
/// The kind of one of those texts; any other text throws std::invalid_argument.
EntityKind entity_kind_from_text(QStringView text);

}  // namespace quarlo
