#pragma once
// The values that decide a history query, taken from the search bar: a page is only valid
// for the context it was read for.

#include "core/store/search_options.h"

#include <QString>

#include <optional>

namespace quarlo {

struct HistoryQueryContext {
    /// The search text without surrounding blanks.
    QString text;
    /// Null under the "all" and "pinned" chips, else the chip's type.
    std::optional<QString> content_type;
    bool pinned_only = false;
    /// "all", "today", "yesterday", "7d", "30d" or "month".
    QString date_preset = QStringLiteral("all");
    /// Pinned rows first: under every chip but "all".
    bool pin_first = false;

    /// From the search bar's text, type chip and date preset.
    static HistoryQueryContext from_filters(const QString& text, const QString& type_filter,
                                            const QString& date_filter);
    /// The store's options for a read of `limit` rows after `cursor`.
    SearchOptions search_options(int limit,
                                 const std::optional<SearchOptions::Cursor>& cursor = std::nullopt) const;

    friend bool operator==(const HistoryQueryContext&, const HistoryQueryContext&) = default;
};

}  // namespace quarlo
