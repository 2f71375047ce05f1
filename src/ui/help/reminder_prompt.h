#pragma once
// Shows a support reminder that came due, when nothing else is in the user's way, and marks
// it shown afterwards. A reminder that is not shown now stays pending: the next counted
// copy offers it again. The panel is in the way too: a reminder waits while the panel is up,
// and an open one is put off when the panel is called up, so it never freezes the panel.

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace quarlo {

class ReminderCoordinator;

class ReminderPrompt : public QObject {
    Q_OBJECT

public:
    /// Shows the card over `parent`; whether its primary button was pressed.
    using Prompter = std::function<bool(QWidget* parent)>;
    /// True once the program is quitting (its event loops end before shutdown begins).
    using Quitting = std::function<bool()>;

    /// `prompter` defaults to prompt_donate_reminder.
    ReminderPrompt(QWidget* panel, ReminderCoordinator& coordinator, Quitting quitting,
                   Prompter prompter = {}, QObject* parent = nullptr);

    /// Whether a reminder may not be shown now: quitting, the panel shown, a modal window
    /// active, or a dialog or image editor other than the panel on screen.
    bool reminder_display_blocked() const;
    /// The donation reminder came due (interface thread). A call queued before the reminder
    /// was marked finds it no longer due and shows nothing.
    void show_donate_reminder();
    bool is_open() const { return open_; }
    /// At shutdown: rejects every open reminder card, which then stays pending.
    static void reject_open_reminders();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> panel_;
    ReminderCoordinator& coordinator_;
    Quitting quitting_;
    Prompter prompter_;
    bool open_ = false;
    /// The open card was put off for the panel: it is not marked.
    bool put_off_ = false;
};

}  // namespace quarlo
