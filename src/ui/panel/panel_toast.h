#pragma once
// The short message at the top of the panel, optionally with an Undo button. A message may
// name an action to run once it has gone (closing the panel after a copy); a newer message,
// an Undo click or the next showing of the panel drops that action.

#include <QFrame>
#include <QTimer>

#include <functional>

class QLabel;
class QPushButton;

namespace quarlo {

class PanelToast : public QFrame {
    Q_OBJECT

public:
    static constexpr int TOP = 56;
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
    /// Centres the toast horizontally over its parent at y = TOP.
    void place();

    QString text() const;
    bool undo_offered() const;
    bool after_pending() const { return bool(after_cb_); }

private:
    void on_hide_timeout();
    void on_after_timeout();
    void on_undo_clicked();

    QLabel* label_;
    QPushButton* undo_btn_;
    QTimer timer_;
    QTimer after_timer_;
    std::function<void()> after_cb_;
    std::function<void()> on_undo_cb_;
};

}  // namespace quarlo
