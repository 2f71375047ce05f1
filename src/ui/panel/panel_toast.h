#pragma once
// The short message at the bottom of the panel, optionally with an Undo button. A message may
// name an action to run once it has gone (closing the panel after a copy); a newer message,
// an Undo click or the next showing of the panel drops that action. While the pointer is
// over it, its time stands still.

#include <QFrame>
#include <QTimer>

#include <functional>

class QLabel;
class QPushButton;

namespace quarlo {

class PanelToast : public QFrame {
    Q_OBJECT

public:
    /// Between the toast and the panel's bottom edge: clear of the size grip's bar.
    static constexpr int BOTTOM_GAP = 28;
    static constexpr int DEFAULT_DURATION_MS = 600;
    /// How long after the toast hides its follow-up action runs.
    static constexpr int AFTER_DELAY_MS = 80;

    /// Hidden until the first message; placed over `panel`, its parent.
    explicit PanelToast(QWidget* panel);

    /// Shows `message` for `duration_ms`, replacing the message on screen with its Undo and
    /// its follow-up action. With `on_undo` an Undo button labelled `undo_label` shows; with
    /// `after` that runs AFTER_DELAY_MS after the toast hid.
    void show_message(const QString& message, int duration_ms = DEFAULT_DURATION_MS,
                      std::function<void()> after = {}, const QString& undo_label = {},
                      std::function<void()> on_undo = {});
    /// Drops the pending follow-up action, leaving the message on screen.
    void cancel_after();
    /// Hides the toast at once, forgetting its Undo and its follow-up action.
    void dismiss();
    /// Centres the toast horizontally over its parent, BOTTOM_GAP above its bottom edge.
    void place();

    QString text() const;
    bool undo_offered() const;
    bool after_pending() const { return bool(after_cb_); }
    bool pointer_over() const { return pointer_over_; }

Q_SIGNALS:
    /// The pointer came over the shown toast, or left it (or the toast hid under it).
    void pointer_over_changed(bool over);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void set_pointer_over(bool over);
    /// Starts the hide and follow-up timers, or keeps their times while the pointer is over.
    void run_timers(int hide_ms, int after_ms);
    void on_hide_timeout();
    void on_after_timeout();
    void on_undo_clicked();

    QLabel* label_;
    QPushButton* undo_btn_;
    QTimer timer_;
    QTimer after_timer_;
    std::function<void()> after_cb_;
    std::function<void()> on_undo_cb_;
    bool pointer_over_ = false;
    /// The timers' remaining times while the pointer holds them; -1 for a timer not running.
    int held_hide_ms_ = -1;
    int held_after_ms_ = -1;
};

}  // namespace quarlo
