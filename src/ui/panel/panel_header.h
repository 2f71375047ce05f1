#pragma once
// The panel's 52 px header: brand, title, the four tab buttons, the history count, the new
// item button, the Clipboard Stack badge, the follow-on-X link, Select, help, donate,
// settings, the more menu (which stands in for the last four while the panel is narrow) and
// close. Presses on its empty space, the brand and the labels move the panel.

#include "ui/panel/panel_tab.h"

#include <QFrame>
#include <QMap>

class QAction;
class QLabel;
class QMenu;
class QPushButton;

namespace quarlo {

class StackDropButton;

class PanelHeader : public QFrame {
    Q_OBJECT

public:
    static constexpr int HEIGHT = 52;
    /// Below this width the header is compact: no count, no Select, help, donate or
    /// settings buttons (the more menu offers them), the X link without its text.
    static constexpr int COMPACT_BELOW = 840;
    /// Below this width also the title and its separator go, and the tabs narrow.
    static constexpr int VERY_COMPACT_BELOW = 760;

    /// The tab ids in their order.

    explicit PanelHeader(QWidget* parent);

    /// Lays the header out for a panel `panel_width` wide with `active_tab` in front, and sets
    /// the badge to `stack_count` entries.
    void apply_responsive(int panel_width, PanelTab active_tab, int stack_count);
    bool compact() const { return compact_; }
    bool very_compact() const { return very_compact_; }
    void set_stack_count(int count);
    void set_count_text(const QString& text);

    StackDropButton* stack_button() const { return stack_btn_; }
    QPushButton* tab_button(PanelTab tab) const { return tab_buttons_.value(tab); }
    QPushButton* select_button() const { return select_btn_; }
    QPushButton* more_button() const { return more_btn_; }
    QMenu* more_menu() const { return more_menu_; }
    QAction* more_select_action() const { return more_select_; }
    /// Without a tray icon the more menu also offers Exit, and the more button shows in every
    /// form, since the menu is then the way to Settings, Help and Exit.
    void add_exit_entry();
    QAction* exit_action() const { return exit_action_; }
    QLabel* count_label() const { return count_lbl_; }

    /// Named children, for tests and screenshots: "title", "separator", "help", "donate",
    /// "settings", "x", "new_item", "close".
    QWidget* part(const QString& name) const { return parts_.value(name); }

Q_SIGNALS:
    void tab_requested(quarlo::PanelTab tab);
    void new_item_requested();
    void stack_toggle_requested();
    void follow_x_requested();
    void help_requested();
    void donate_requested();
    void settings_requested();
    void exit_requested();
    void close_requested();

private:
    QPushButton* icon_button(const QString& name, const QString& icon, const QString& hover,
                             const QString& tip, const QString& color = {});
    void apply_form(bool compact, bool very_compact, PanelTab active_tab);
    /// The width the controls shown now need without squeezing.
    int needed_width() const;
    void style_tabs(PanelTab active_tab, bool very_compact);

    QMap<PanelTab, QPushButton*> tab_buttons_;
    QMap<QString, QWidget*> parts_;
    QLabel* count_lbl_ = nullptr;
    StackDropButton* stack_btn_ = nullptr;
    QPushButton* x_btn_ = nullptr;
    QPushButton* select_btn_ = nullptr;
    QPushButton* more_btn_ = nullptr;
    QMenu* more_menu_ = nullptr;
    QAction* exit_action_ = nullptr;
    QAction* more_select_ = nullptr;
    bool compact_ = false;
    bool very_compact_ = false;
};

}  // namespace quarlo
