/*
 * Reads the owner's tag ids from the store, hands them to the picker as its starting choice and
 * writes the accepted set back in one call. Reading and writing have separate try blocks, so the
 * text passed along tells a failed read from a failed write. Listeners are told only after the
 * write has succeeded.
 */
#include "ui/items/entity_tag_editing.h"

#include "core/store/database.h"
#include "core/store/record_keys.h"
#include "ui/items/tag_events.h"
#include "ui/items/tag_picker_dialog.h"
#include "ui/kit/dialogs.h"
#include "utils/failure_text.h"
#include "utils/translator.h"

#include <exception>

Q_LOGGING_CATEGORY(lcTagEditing, "item_card")

namespace quarlo {

using namespace Qt::StringLiterals;

bool edit_entity_tags(Database& db, EntityKind entity, qint64 owner_id, QWidget* parent) {
    const QString title = i18n::get(u"tags.edit_item"_s);
    QList<qint64> current;
    try {
        for (const Record& tag : db.get_entity_tags(entity, owner_id)) {
            current.append(tag.value(record::ID).toLongLong());
        }
    } catch (const std::exception& e) {
        dialogs::message(
            parent, title,
            failure_text(e, u"errors.store_failed"_s, lcTagEditing, "Reading the item's tags"));
        return false;
    }
    const auto [chosen, accepted] = TagPickerDialog::choose(db, current, parent);
    // Only a picker that was not accepted stops here; an accepted empty list still goes on to the
    // store.
    if (!accepted) {
        return false;
    }
    try {
        db.set_entity_tags(entity, owner_id, chosen);
    } catch (const std::exception& e) {
        dialogs::message(
            parent, title,
            failure_text(e, u"errors.store_failed"_s, lcTagEditing, "Saving the item's tags"));
        return false;
    }
    Q_EMIT tag_events().assignments_changed(entity, {owner_id});
    return true;
}

}  // namespace quarlo
