#pragma once
// The card of one history item: the panel builds it hidden for a right click on the item's
// row, runs its context menu and deletes it afterwards. Copies, links, image and text
// editing, colour codes, sharing, file actions, tags and favorites run here; pinning,
// deleting, the Stack and the details are left to the panel through the signals.

#include "ui/items/item_card.h"

namespace quarlo {

class ClipboardItemCard : public ItemCard {
    Q_OBJECT
    Q_PROPERTY(qint64 item_id READ item_id CONSTANT)
public:
    using CloseCallback = std::function<void()>;

    /// `item` is kept by reference, so a text edit also reaches the caller's map. Without a
    /// `db` the menu has no tag entry and no favorites submenu, and text edits are not stored.
    /// `on_close` and `close_after_copy` are kept for the panel; the card acts on neither.
    ClipboardItemCard(ItemServices& services, Record& item, CloseCallback on_close = {},
                      CopyCallback on_copy = {}, EditedCallback on_item_edited = {},
                      bool close_after_copy = true, Database* db = nullptr,
                      QWidget* parent = nullptr);

    std::unique_ptr<QMenu> build_context_menu() override;

    qint64 item_id() const { return record_id(); }
    bool is_pinned() const { return pinned_; }
    bool close_after_copy() const { return close_after_copy_; }

    /// Leaving select mode also clears the selection flag.
    void set_select_mode(bool enabled);
    void set_selected(bool selected);
    bool select_mode() const { return select_mode_; }
    bool is_selected() const { return selected_; }
    /// Recomputes the age text the card offers to assistive tools.
    void refresh_relative_time();

Q_SIGNALS:
    /// After every copy and plain copy, whether or not it succeeded.
    void clicked(qint64 item_id);
    void pin_toggled(qint64 item_id);
    void delete_requested(qint64 item_id);
    /// Declared for the panel's multi-select; a card that is never shown does not emit it.
    void selection_changed(qint64 item_id, bool selected);
    void stack_requested(const quarlo::Record& item, const QString& entity);
    void details_requested(const quarlo::Record& item, const QString& entity);

protected:
    QString guard_prefix() const override { return QStringLiteral("history-card"); }
    void copy() override;
    void copy_as_plain_text() override;
    void edit_text() override;

private:
    void add_pin_entry(QMenu* menu);
    void add_favorites_menu(QMenu* menu);
    void open_file_location();
    void toggle_pin();
    void add_to_favorites(const QString& category);
    void add_to_new_category();

    CloseCallback on_close_;
    bool close_after_copy_;
    bool pinned_;
    bool select_mode_ = false;
    bool selected_ = false;
};

}  // namespace quarlo
