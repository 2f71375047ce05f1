#pragma once
// The drag formats of every item drag, in one place for the item lists and the panel's drop
// targets.

#include <QString>

namespace quarlo::items {

/// The entity ("history" or "favorite"), ":" and the id in decimal; on every list drag, taken
/// by the panel's Stack button.
inline const QString STACK_ITEM_MIME = QStringLiteral("application/x-quarlo-clipboard-stack-item");
/// The decimal favorite id; on drags of favorite rows, taken by the favorite category buttons.
inline const QString FAVORITE_MIME = QStringLiteral("application/x-quarlo-clipboard-favorite-id");
inline const QString FAVORITE_ITEM_MIME = FAVORITE_MIME;
/// The former program's favorite id: accepted by the category buttons, never written.
inline const QString LEGACY_FAVORITE_MIME = QStringLiteral("application/x-brinwick-favorite-id");

}  // namespace quarlo::items
