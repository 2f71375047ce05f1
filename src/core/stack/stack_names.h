#pragma once
// The values of the Clipboard Stack's entry keys and the reasons it reports.

#include "core/store/entity_kind.h"

#include <QString>

namespace quarlo::stack {

// `_stack_entity`: where an entry came from.
inline const QString ENTITY_HISTORY = entity_kind_text(EntityKind::History);
inline const QString ENTITY_FAVORITE = entity_kind_text(EntityKind::Favorite);
inline const QString ENTITY_PROFILE = QStringLiteral("profile");
inline const QString ENTITY_MANUAL = QStringLiteral("manual");

// `_stack_state`.
inline const QString STATE_PENDING = QStringLiteral("pending");
inline const QString STATE_ACTIVE = QStringLiteral("active");
inline const QString STATE_COMPLETED = QStringLiteral("completed");
inline const QString STATE_SKIPPED = QStringLiteral("skipped");

// Why a copy step gave nothing, or why a paste failed.
inline const QString REASON_PENDING = QStringLiteral("pending");
inline const QString REASON_EMPTY = QStringLiteral("empty");
inline const QString REASON_CLIPBOARD = QStringLiteral("clipboard");
inline const QString REASON_CLIPBOARD_CHANGED = QStringLiteral("clipboard_changed");
inline const QString REASON_SEND_INPUT = QStringLiteral("send_input");
/// The only reason of `command_rejected`.
inline const QString REASON_LOCKED = QStringLiteral("locked");

// Commands of the restart, previous and skip hotkeys.
inline const QString COMMAND_RESTART = QStringLiteral("restart");
inline const QString COMMAND_PREVIOUS = QStringLiteral("previous");
inline const QString COMMAND_SKIP = QStringLiteral("skip");

}  // namespace quarlo::stack
