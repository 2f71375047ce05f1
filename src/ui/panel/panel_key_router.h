#pragma once
// Keys typed anywhere in the panel, so that the hotkey, a few letters and Enter copy what was
// looked for: letters go to the open tab's search field wherever the focus is (outside other
// text fields and the drawers), and in that field Up, Down, Page Up and Page Down, Home and
// End (with an empty field, or with Ctrl) and Enter work the tab's list. On a tab without a
// search those keys reach its list from wherever the focus is. The Menu key and Shift+F10
// in the search field open the current row's menu, Delete with nothing after the caret
// deletes the current row, and Ctrl+Z takes back a delete before the field's own undo.

#include <QObject>
#include <QPointer>

#include <functional>

class QContextMenuEvent;
class QEvent;
class QKeyEvent;
class QLineEdit;
class QWidget;

namespace quarlo {

class VirtualItemList;

class PanelKeyRouter : public QObject {
    Q_OBJECT

public:
    struct Targets {
        /// The open tab's search field; null for a tab without one.
        std::function<QLineEdit*()> search_field;
        /// The open tab's list.
        std::function<VirtualItemList*()> list;
        /// Enter in the search field (the list's own Enter copies at once).
        std::function<void()> enter;
        /// Widgets that keep their keys (the drawers).
        std::function<bool(const QWidget*)> keeps_keys;
        /// Ctrl+Z in the search field: takes back a delete still undoable; false without one.
        std::function<bool()> undo_delete;
    };

    /// Watches the key presses of the application for those that go to `panel`'s widgets.
    PanelKeyRouter(QWidget& panel, Targets targets);
    ~PanelKeyRouter() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool menu_key(QObject* watched, const QContextMenuEvent& event);
    bool from_search_field(QLineEdit& field, const QKeyEvent& key);
    /// Up, Down, Page Up and Down, Enter, and Home and End when `home_end`.
    static bool moves_or_copies(const QKeyEvent& key, bool home_end);
    void to_list(VirtualItemList& list, const QKeyEvent& key);
    void send(QWidget& target, QEvent& event);

    QPointer<QWidget> panel_;
    Targets targets_;
    bool sending_ = false;
};

}  // namespace quarlo
