#pragma once
// The actions of one history item: copies, links, image and text editing, colour codes,
// sharing, file actions, tags and favorites run here; pinning, deleting, the Stack and the
// details are left to the panel through the signals.

#include "core/store/entity_kind.h"
#include "ui/items/item_actions.h"

namespace quarlo {

class HistoryItemActions : public ItemActions {
    Q_OBJECT
public:
    /// Without a `db` the menu has no tag entry and no favorites submenu, and text edits are
    /// not stored.
    HistoryItemActions(ItemServices& services, Record& item, QWidget* host, CopyCallback on_copy = {},
                       EditedCallback on_item_edited = {}, Database* db = nullptr);

    std::unique_ptr<QMenu> build_context_menu() override;

    qint64 item_id() const { return record_id(); }
    bool is_pinned() const { return pinned_; }

Q_SIGNALS:
    /// After every copy and plain copy, whether or not it succeeded.
    void clicked(qint64 item_id);
    void pin_toggled(qint64 item_id);
    void delete_requested(qint64 item_id);
    void stack_requested(const quarlo::Record& item, quarlo::EntityKind entity);
    void details_requested(const quarlo::Record& item, quarlo::EntityKind entity);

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

    bool pinned_;
};

}  // namespace quarlo
