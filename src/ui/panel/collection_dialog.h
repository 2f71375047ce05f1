#pragma once
// The editor of one smart collection: name, colour, scope, match mode and search query, and
// behind the advanced toggle the optional rules (source, domain, type, date, sizes, stored
// bytes, tags with their mode, pinned only). Saving stores it through the store; a refusal
// shows in the red line and keeps every entry as typed. What the user leaves untouched keeps
// its stored value, also where the controls cannot show it (a type or colour they do not
// offer, a size finer than two decimals of a MB).

#include "core/store/record_keys.h"

#include <QDialog>
#include <QList>
#include <QVariantMap>

#include <optional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace quarlo {

class Database;
class TagColorPicker;

class CollectionDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr double BYTES_PER_MB = 1048576.0;

    /// Without `collection` a new collection is made, else that one is changed.
    CollectionDialog(Database& db, const std::optional<Record>& collection = std::nullopt,
                     QWidget* parent = nullptr);

    /// The query field; callers put a search into it before running the dialog.
    QLineEdit* query() const { return query_; }
    /// The id the store returned, once a save succeeded.
    std::optional<qint64> collection_id() const { return collection_id_; }

    /// Stores what the form says; accepts the dialog when it worked.
    void save();
    /// Shows or hides the advanced rules and fits the dialog's height to them.
    void set_advanced_shown(bool shown);
    bool advanced_shown() const;
    const QList<qint64>& tag_ids() const { return tag_ids_; }
    /// Replaces the chosen tags, as the tag picker does.
    void set_tag_ids(const QList<qint64>& ids);
    /// The rules the controls describe, with the stored values of untouched controls.
    QVariantMap collect_rules() const;

    QLineEdit* name_edit() const { return name_; }
    TagColorPicker* color_picker() const { return color_; }
    QComboBox* scope_combo() const { return scope_; }
    QComboBox* match_combo() const { return match_; }
    QLineEdit* source_edit() const { return source_; }
    QLineEdit* domain_edit() const { return domain_; }
    QComboBox* type_combo() const { return type_; }
    QComboBox* date_combo() const { return date_; }
    QDoubleSpinBox* min_size_spin() const { return min_size_; }
    QDoubleSpinBox* max_size_spin() const { return max_size_; }
    QComboBox* snapshot_combo() const { return snapshot_; }
    QComboBox* tag_mode_combo() const { return tag_mode_; }
    QCheckBox* pinned_box() const { return pinned_; }
    QPushButton* advanced_toggle() const { return toggle_; }
    QPushButton* tags_button() const { return tags_button_; }
    QLabel* error_label() const { return error_; }
    QPushButton* save_button() const { return save_; }

private:
    void build(const Record& collection);
    void choose_tags();
    std::optional<QString> chosen_color() const;
    /// A size in bytes: the stored one while its spin box shows what it showed at first.
    qint64 size_bytes(const QDoubleSpinBox* spin, const QString& key) const;

    Database& db_;
    std::optional<qint64> edited_id_;
    QVariantMap stored_rules_;
    std::optional<QString> stored_color_;
    int initial_color_index_ = 0;
    int initial_type_index_ = 0;
    double initial_min_mb_ = 0;
    double initial_max_mb_ = 0;
    int largest_height_ = 0;
    QList<qint64> tag_ids_;
    std::optional<qint64> collection_id_;

    QLineEdit* name_ = nullptr;
    TagColorPicker* color_ = nullptr;
    QComboBox* scope_ = nullptr;
    QComboBox* match_ = nullptr;
    QLineEdit* query_ = nullptr;
    QPushButton* toggle_ = nullptr;
    QWidget* advanced_ = nullptr;
    QLineEdit* source_ = nullptr;
    QLineEdit* domain_ = nullptr;
    QComboBox* type_ = nullptr;
    QComboBox* date_ = nullptr;
    QDoubleSpinBox* min_size_ = nullptr;
    QDoubleSpinBox* max_size_ = nullptr;
    QComboBox* snapshot_ = nullptr;
    QPushButton* tags_button_ = nullptr;
    QComboBox* tag_mode_ = nullptr;
    QCheckBox* pinned_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* save_ = nullptr;
};

}  // namespace quarlo
