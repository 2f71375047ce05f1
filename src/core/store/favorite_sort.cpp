/*
 * Converts favorite orders to their settings texts and back. Reading a text compares it with what
 * favorite_sort_text gives for each order, so the two directions cannot disagree.
 */
#include "core/store/favorite_sort.h"

namespace quarlo {

QString favorite_sort_text(FavoriteSort sort) {
    switch (sort) {
    case FavoriteSort::Category:
        return QStringLiteral("category");
    case FavoriteSort::Newest:
        return QStringLiteral("newest");
    case FavoriteSort::Oldest:
        return QStringLiteral("oldest");
    case FavoriteSort::LastUsed:
        return QStringLiteral("last_used");
    case FavoriteSort::MostUsed:
        return QStringLiteral("most_used");
    case FavoriteSort::Title:
        return QStringLiteral("title");
    }
    return {};
}

std::optional<FavoriteSort> favorite_sort_from_text(QStringView text) {
    // The match is exact and case-sensitive: "Newest" gives nullopt. An order missing from
    // FAVORITE_SORTS could be written but not read back.
    for (const FavoriteSort sort : FAVORITE_SORTS) {
        if (text == favorite_sort_text(sort))
            return sort;
    }
    return std::nullopt;
}

}  // namespace quarlo
