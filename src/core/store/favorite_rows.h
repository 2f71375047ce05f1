#pragma once
// The favorites list read inside a transaction the caller holds, shared by the favorites
// operations and collection evaluation.

#include "core/store/favorite_filter.h"
#include "core/store/favorite_sort.h"
#include "core/store/record_keys.h"

#include <QList>
#include <QString>

#include <optional>

namespace quarlo {

class SqliteConnection;

QList<Record> read_favorites(SqliteConnection& c, const std::optional<QString>& category,
                             FavoriteSort sort, const FavoriteFilter& filter);

}  // namespace quarlo
