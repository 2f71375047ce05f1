#pragma once
// Typing a text or a link by hand into the history, or as a favorite of its own with a title,
// category and colour, with tags, and optionally putting it on the clipboard right away.
// Typing an existing text again reuses what is stored: the history row is promoted, an equal
// favorite of the same category gets the new title, colour and tags. A refusal of the store
// shows in the dialog's red line and keeps every entry as typed.

#include "core/store/entity_kind.h"
#include "core/store/record_keys.h"

#include <QDialog>
#include <QList>

#include <optional>
#include <utility>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace quarlo {

class Database;
class PayloadWriter;
class TagColorPicker;

class NewItemDialog : public QDialog {
    Q_OBJECT

public:
    /// `writer` puts the new item on the clipboard when asked to; without it no copy is made.
    NewItemDialog(Database& db, PayloadWriter* writer, QWidget* parent = nullptr);

    /// After an accepted dialog: the kind and the id stored.
    const std::optional<std::pair<EntityKind, qint64>>& created_entity() const { return created_entity_; }
    const QList<qint64>& tag_ids() const { return tag_ids_; }
    /// Replaces the chosen tags, as the tag picker does.
    void set_tag_ids(const QList<qint64>& ids);

    QPlainTextEdit* content_edit() const { return content_; }
    QComboBox* type_combo() const { return type_; }
    QComboBox* target_combo() const { return target_; }
    QLineEdit* title_edit() const { return title_; }
    QComboBox* category_combo() const { return category_; }
    TagColorPicker* color_picker() const { return color_; }
    QCheckBox* copy_after_box() const { return copy_after_; }
    QLabel* error_label() const { return error_; }
    QPushButton* create_button() const { return create_; }

    /// Stores what the form says; accepts the dialog when it worked.
    void create();

private:
    void refresh_target();
    void choose_tags();
    bool favorites_target() const;
    QString chosen_category() const;
    /// The id of the favorite stored or reused.
    qint64 create_favorite(const Record& item);
    std::optional<qint64> create_history_item(const Record& item, Record* stored);
    /// The tags chosen, joined with those the item already has when it was reused.
    void apply_tags(qint64 id, bool reused);
    void show_error(const QString& text);

    Database& db_;
    PayloadWriter* writer_;
    QList<qint64> tag_ids_;
    std::optional<std::pair<EntityKind, qint64>> created_entity_;

    QPlainTextEdit* content_ = nullptr;
    QComboBox* type_ = nullptr;
    QComboBox* target_ = nullptr;
    QLineEdit* title_ = nullptr;
    QComboBox* category_ = nullptr;
    TagColorPicker* color_ = nullptr;
    QPushButton* tags_button_ = nullptr;
    QCheckBox* copy_after_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* create_ = nullptr;
    QList<QWidget*> favorite_rows_;
};

}  // namespace quarlo
