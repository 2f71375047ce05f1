#pragma once
// One page of the history search, read inside a transaction the caller holds; behind
// advanced_search_items and collection evaluation.

#include "core/store/record_keys.h"
#include "core/store/search_options.h"

#include <QDateTime>
#include <QList>

namespace quarlo {

class SqliteConnection;
struct SearchSpec;

/// `now` in the time zone the date presets are read in.
QList<Record> search_history(SqliteConnection& c, const SearchSpec& spec,
                             const SearchOptions& options, const QDateTime& now);

}  // namespace quarlo
