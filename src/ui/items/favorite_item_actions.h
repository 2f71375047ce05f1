#pragma once
// The actions of one favorite, for a favorite row in the favorites tab, the tag browser or a
// collection: the history item's copies, links, image, colour and share entries, plus tags,
// the title and the text; a copy counts a use. Removal is left to the panel, which asks first.

#include "core/store/entity_kind.h"
#include "ui/items/item_actions.h"

namespace quarlo {

class FavoriteItemActions : public ItemActions {
    Q_OBJECT
public:
    /// Without a `db` the menu has no tag entry, title and text edits do nothing and copies
    /// count no use.
    FavoriteItemActions(ItemServices& services, Record& favorite, QWidget* host, Database* db = nullptr,
                        CopyCallback on_copy = {}, EditedCallback on_item_edited = {});

    std::unique_ptr<QMenu> build_context_menu() override;

    qint64 favorite_id() const { return record_id(); }

Q_SIGNALS:
    void removed(qint64 favorite_id);
    void stack_requested(const quarlo::Record& favorite, quarlo::EntityKind entity);
    void details_requested(const quarlo::Record& favorite, quarlo::EntityKind entity);

protected:
    QString guard_prefix() const override { return QStringLiteral("favorite-card"); }
    void copy() override;
    void copy_as_plain_text() override;
    void edit_text() override;

private:
    void count_use();
    void rename_title();
};

}  // namespace quarlo
