#pragma once
// What create_favorite stores: a copy of an item filed under a category with its title,
// colour and tags.

#include "core/store/record_keys.h"

#include <QList>
#include <QString>

#include <optional>

namespace quarlo {

struct FavoriteDraft {
    Record item;
    QString category = record::DEFAULT_CATEGORY;
    /// Trimmed; blank or nullopt stores none, and leaves a duplicate's own.
    std::optional<QString> title;
    std::optional<QString> color;
    /// A duplicate keeps its tags and gains these.
    QList<qint64> tag_ids;
};

}  // namespace quarlo
