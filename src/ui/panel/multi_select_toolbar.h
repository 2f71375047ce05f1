#pragma once
// The bar under the history search while select mode is on: the selection count, select all
// (or clear), select by tag, and the actions on the selection (copy, add to the Stack, tags,
// delete) with Cancel. Where their texts do not fit, the actions and Cancel show their
// pictograms, their texts as tooltips. It only shows state and reports presses.

#include <QFrame>
#include <QIcon>
#include <QList>

class QLabel;
class QPushButton;

namespace quarlo {

class MultiSelectToolbar : public QFrame {
    Q_OBJECT

public:
    static constexpr int HEIGHT = 40;
    static constexpr int BUTTON_HEIGHT = 26;

    explicit MultiSelectToolbar(QWidget* parent);

    void set_count(qsizetype count);
    /// "main.clear_selection" while everything matching is selected, else "main.select_all".
    void set_select_all_clears(bool clears);
    bool select_all_clears() const { return select_all_clears_; }
    /// Copy, add to the Stack, tags and delete.
    void set_actions_enabled(bool enabled);
    /// The actions and Cancel show pictograms instead of texts.
    bool compact() const { return compact_; }

    QLabel* count_label() const { return count_; }
    QPushButton* select_all_button() const { return select_all_; }
    QPushButton* select_by_tag_button() const { return select_by_tag_; }
    QPushButton* copy_button() const { return copy_; }
    QPushButton* stack_button() const { return stack_; }
    QPushButton* tags_button() const { return tags_; }
    QPushButton* delete_button() const { return delete_; }
    QPushButton* cancel_button() const { return cancel_; }

Q_SIGNALS:
    void select_all_requested();
    void select_by_tag_requested();
    void copy_requested();
    void stack_requested();
    void tags_requested();
    void delete_requested();
    void cancel_requested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Shrinkable {
        QPushButton* button = nullptr;
        QString text;
        QString style;
        QIcon icon;
        /// The width with its text.
        int full_width = 0;
    };

    QPushButton* add_button(const QString& key, const QString& style, const QString& name);
    void add_shrinkable(QPushButton* button, const QString& icon, const QString& color);
    /// The width every control needs with its text.
    int full_width() const;
    void fit();

    QLabel* count_ = nullptr;
    QPushButton* select_all_ = nullptr;
    QPushButton* select_by_tag_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* stack_ = nullptr;
    QPushButton* tags_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QList<Shrinkable> shrinkable_;
    bool select_all_clears_ = false;
    bool compact_ = false;
};

}  // namespace quarlo
