#pragma once
// The favorite create_favorite stored, or the equal one it found and updated instead.

#include <QtGlobal>

namespace quarlo {

struct FavoriteCreation {
    qint64 id = 0;
    /// An equal favorite was already filed under the category.
    bool duplicate = false;
};

}  // namespace quarlo
