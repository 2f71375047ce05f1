#pragma once
// What save_collection stores: a new collection without an id, else the one with that id.

#include <QString>
#include <QVariantMap>

#include <optional>

namespace quarlo {

struct CollectionDraft {
    QString name;
    /// "history", "favorites" or "both".
    QString scope = QStringLiteral("history");
    /// "all" or "any".
    QString match_mode = QStringLiteral("all");
    /// nullopt stores an empty map.
    std::optional<QVariantMap> rules;
    QString query_text;
    std::optional<QString> color;
    std::optional<qint64> collection_id;
};

}  // namespace quarlo
