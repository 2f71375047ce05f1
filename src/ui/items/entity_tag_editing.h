#pragma once
// Editing the whole tag set of one history item or favorite, shared by the cards' menus and the
// detail drawer.

#include "core/store/entity_kind.h"


class QWidget;

namespace quarlo {

class Database;

/// Runs the tag picker over the owner's current tags and stores the chosen set whole. A refusal
/// (more than 20 tags) or any other store error is shown titled "tags.edit_item" and changes
/// nothing. True only when a new set was stored; it is then announced on tag_events().
bool edit_entity_tags(Database& db, EntityKind entity, qint64 owner_id, QWidget* parent);

}  // namespace quarlo
