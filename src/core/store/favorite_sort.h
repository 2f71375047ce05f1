#pragma once
// The orders of the favorites list, kept in the settings as their texts.

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace quarlo {

enum class FavoriteSort { Category, Newest, Oldest, LastUsed, MostUsed, Title };

/// Every order, in the order the sort menu offers them.
inline constexpr std::array FAVORITE_SORTS = {FavoriteSort::Category, FavoriteSort::Newest,
                                              FavoriteSort::Oldest,   FavoriteSort::LastUsed,
                                              FavoriteSort::MostUsed, FavoriteSort::Title};

/// "category", "newest", "oldest", "last_used", "most_used" or "title".
QString favorite_sort_text(FavoriteSort sort);
/// The order of one of those texts; nullopt for any other.
std::optional<FavoriteSort> favorite_sort_from_text(QStringView text);

}  // namespace quarlo
