#pragma once
// The bar above the history list: the free-text search, the type chips, the date presets and
// the grouping switch. It holds the filters that decide the history page and asks for a new
// page after a burst of typing (55 ms) or of filter clicks (35 ms) has settled.

#include <QTimer>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace quarlo {

class ConfigManager;

class HistorySearchBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int HEIGHT = 82;
    static constexpr int TYPING_DELAY_MS = 55;
    static constexpr int FILTER_DELAY_MS = 35;

    /// The type chips' keys in their order on screen.
    static const QStringList TYPE_FILTERS;
    /// The date presets in the combo box's order.
    static const QStringList DATE_FILTERS;

    /// Reads the grouping from `history_group_mode`.
    HistorySearchBar(ConfigManager& settings, QWidget* parent);

    QString search_text() const;
    /// "all", "text", "link", "image", "filepath" or "pinned".
    const QString& type_filter() const { return type_filter_; }
    /// "all", "today", "yesterday", "7d", "30d" or "month".
    const QString& date_filter() const { return date_filter_; }
    /// "none", "source" or "date".
    const QString& group_mode() const { return group_mode_; }
    bool grouping_on() const { return group_mode_ != QLatin1String("none"); }
    QLineEdit* search_field() const { return search_; }
    QPushButton* save_search_button() const { return save_search_btn_; }

    /// Empties the field (which asks for a page like any edit).
    void clear_search();
    /// A chip click: another chip than the active one becomes the filter.
    void set_type_filter(const QString& key);
    /// Empties the field and puts both filters back to "all".
    void clear_all_filters();
    /// Takes the grouping the settings hold now (an empty or absent value is "none").
    void reload_group_mode();
    /// Asks for a page with the current text at once.
    void request_query();

Q_SIGNALS:
    /// A page is wanted for `text` with the current filters.
    void query_requested(const QString& text);
    /// A chip was chosen; the history has to be in front.
    void type_filter_chosen(const QString& key);
    /// The grouping switch changed the group mode; the page is to be drawn again.
    void grouping_changed();
    /// The save button: the search is to become a smart collection.
    void save_search_requested();
    /// The user changed the text, the chip or the date preset (before the page is asked for).
    void filters_edited();

private:
    QWidget* make_first_row();
    QWidget* make_filter_strip();
    void on_search_changed(const QString& text);
    void on_date_filter_changed(int index);
    void on_group_clicked();
    void refresh_filter_buttons();
    void refresh_group_button();

    ConfigManager& settings_;
    QString type_filter_ = QStringLiteral("all");
    QString date_filter_ = QStringLiteral("all");
    QString group_mode_ = QStringLiteral("none");
    QLineEdit* search_ = nullptr;
    QPushButton* clear_btn_ = nullptr;
    QPushButton* save_search_btn_ = nullptr;
    QPushButton* group_btn_ = nullptr;
    QButtonGroup* chips_ = nullptr;
    QComboBox* date_combo_ = nullptr;
    QTimer typing_timer_;
    QTimer filter_timer_;
};

}  // namespace quarlo
