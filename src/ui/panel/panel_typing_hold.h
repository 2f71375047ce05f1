#pragma once
// The typing that follows the hotkey: from the press until the panel has the focus the
// keyboard is held, so that the letters typed meanwhile reach the search field and not the
// program in front. The hold ends on every road: the panel focused (the keys go to it), the
// panel not shown (they are dropped), and LIMIT_MS after the press (they go to the panel if
// it is shown by then).

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class QWidget;
class QWindow;

namespace quarlo {

class KeyboardHold;

class PanelTypingHold : public QObject {
    Q_OBJECT

public:
    static constexpr int LIMIT_MS = 2000;

    PanelTypingHold(QWidget& panel, std::unique_ptr<KeyboardHold> hold);
    ~PanelTypingHold() override;

    /// Holds the keyboard for the panel about to be shown; nothing when it has the focus.
    void begin();
    /// Ends the hold now: the keys go to the panel when it is shown, else they are dropped.
    void end();
    bool holding() const;

private:
    void on_focus_window_changed(QWindow* window);
    void on_system_focus(QWindow* window);

    QPointer<QWidget> panel_;
    std::unique_ptr<KeyboardHold> hold_;
    QTimer limit_;
};

}  // namespace quarlo
