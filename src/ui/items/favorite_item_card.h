#pragma once
// The card of one favorite, built hidden by the panel for a right click on a favorite row in
// the favorites tab, the tag browser or a collection. It runs the favorite's context menu:
// the history card's copies, links, image, colour and share entries, plus tags, the title and
// the text; a copy counts a use. Removal is left to the panel, which asks first.

#include "ui/items/item_card.h"

namespace quarlo {

class FavoriteItemCard : public ItemCard {
    Q_OBJECT
    Q_PROPERTY(qint64 favorite_id READ favorite_id CONSTANT)
public:
    /// `favorite` is kept by reference, so title and text edits also reach the caller's map.
    /// Without a `db` the menu has no tag entry, title and text edits do nothing and copies
    /// count no use.
    FavoriteItemCard(ItemServices& services, Record& favorite, Database* db = nullptr,
                     CopyCallback on_copy = {}, EditedCallback on_item_edited = {},
                     QWidget* parent = nullptr);

    std::unique_ptr<QMenu> build_context_menu() override;

    qint64 favorite_id() const { return record_id(); }

Q_SIGNALS:
    void removed(qint64 favorite_id);
    void stack_requested(const quarlo::Record& favorite, const QString& entity);
    void details_requested(const quarlo::Record& favorite, const QString& entity);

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
