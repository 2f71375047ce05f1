/*
 * Converts entity kinds to their stored texts and back. The spelling lives in entity_kind_text
 * alone: known_entity_kind finds a kind by comparing against it, and entity_kind_from_text turns a
 * failed search into an exception.
 */
#include "core/store/entity_kind.h"

#include <stdexcept>

namespace quarlo {

QString entity_kind_text(EntityKind kind) {
    switch (kind) {
    case EntityKind::History:
        return QStringLiteral("history");
    case EntityKind::Favorite:
        return QStringLiteral("favorite");
    }
    return {};
}

EntityKind entity_kind_from_text(QStringView text) {
    if (const std::optional<EntityKind> kind = known_entity_kind(text))
        return *kind;
    throw std::invalid_argument("Unsupported entity: " + text.toString().toStdString());
}

std::optional<EntityKind> known_entity_kind(QStringView text) {
    // A new kind must be listed here too, or its own text would read back as unknown.
    for (const EntityKind kind : {EntityKind::History, EntityKind::Favorite}) {
        if (text == entity_kind_text(kind))
            return kind;
    }
    return std::nullopt;
}

}  // namespace quarlo
