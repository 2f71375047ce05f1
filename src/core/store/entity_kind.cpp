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
    for (const EntityKind kind : {EntityKind::History, EntityKind::Favorite}) {
        if (text == entity_kind_text(kind))
            return kind;
    }
    throw std::invalid_argument("Unsupported entity: " + text.toString().toStdString());
}

}  // namespace quarlo
