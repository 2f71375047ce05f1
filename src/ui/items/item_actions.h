#pragma once
// The actions of one stored item, a history row or a favorite, as its context menu: the
// lists' right press and menu key, and every tab that shows rows, ask for them. The entries
// both kinds carry (plain copy, links, image, text editing, colour codes, sharing, file
// actions) are built here; each kind adds its own and decides what a copy or a text edit
// does. Dialogs open over the host widget, and notices go to the toast of its window.

#include "core/store/record_keys.h"
#include "utils/color_utils.h"

#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QWidget;

Q_DECLARE_LOGGING_CATEGORY(lcItemActions)

namespace quarlo {

class Database;
class ItemServices;

class ItemActions : public QObject {
    Q_OBJECT
public:
    /// Called with the confirmation text after each copy; may close the panel.
    using CopyCallback = std::function<void(const QString& confirmation)>;
    using EditedCallback = std::function<void()>;

    /// The item's whole context menu, built afresh from the item as it is now.
    virtual std::unique_ptr<QMenu> build_context_menu() = 0;
    /// Builds the menu and runs it modally at `global_pos`.
    void show_context_menu(const QPoint& global_pos);

    /// The colour codes the colour submenu offers, in text order.
    const QList<ParsedColor>& color_codes() const { return colors_; }

protected:
    /// `record` is kept by reference, so an edit also reaches the caller's map; `host` is the
    /// widget dialogs and notices belong to, and must outlive the actions.
    ItemActions(ItemServices& services, Record& record, Database* db, CopyCallback on_copy,
                EditedCallback on_item_edited, QList<ParsedColor> colors, QWidget* host);

    /// The guard labels of these actions start with it ("history-card", "favorite-card").
    virtual QString guard_prefix() const = 0;
    virtual void copy() = 0;
    virtual void copy_as_plain_text() = 0;
    virtual void edit_text() = 0;

    qint64 record_id() const;
    QString content_type() const;
    QString text() const;
    QByteArray blob() const;
    bool is_image() const { return content_type() == QStringLiteral("image"); }
    bool is_file() const { return content_type() == QStringLiteral("filepath"); }

    /// A menu entry's text with its ampersands kept, so a name such as "R&D" reads as typed.
    static QString entry_text(const QString& text);
    /// A menu in the menu style, owned by the caller.
    std::unique_ptr<QMenu> new_menu();
    /// Appends an entry with a line icon; `act` runs when it is chosen.
    QAction* add_entry(QMenu* menu, const QString& icon, const QString& label,
                       std::function<void()> act);
    /// The entries both menus carry between their own: plain copy, links, open, the two
    /// editors, colours and share.
    void add_content_entries(QMenu* menu);
    /// The file actions submenu with its three copies; each kind appends the rest.
    QMenu* add_file_actions(QMenu* menu);
    void add_delete_entry(QMenu* menu, std::function<void()> act);

    /// The stored text, stripped of its markup when it is rich text, through the guard.
    bool write_plain_copy();
    /// A colour code, a path text or file names, confirmed with their first 80 characters.
    void copy_text_value(const QString& value);
    /// Runs the text editor over the stored text; the edited text when accepted.
    std::optional<QString> run_text_editor();
    /// After a stored text edit: the new text on the clipboard as new content, the notice,
    /// and the owner told on the next turn of the event loop.
    void finish_text_edit(const QString& new_text);
    /// Calls on_item_edited on the next turn of the event loop, whether or not the actions
    /// still exist.
    void notify_edited_later();
    void toast(const QString& message, int duration_ms = 1800);

    ItemServices& services_;
    Record& record_;
    QWidget* host_;
    Database* db_;
    CopyCallback on_copy_;
    EditedCallback on_item_edited_;

private:
    void add_copy_plain_entry(QMenu* menu);
    void add_link_entries(QMenu* menu);
    void add_open_image_entry(QMenu* menu);
    void add_edit_text_entry(QMenu* menu);
    void add_edit_image_entry(QMenu* menu);
    void add_color_entries(QMenu* menu);
    void add_share_entry(QMenu* menu);
    void open_link(const QString& url);
    void open_single_link();

    QList<ParsedColor> colors_;
};

}  // namespace quarlo
