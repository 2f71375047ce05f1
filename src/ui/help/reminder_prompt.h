#pragma once
// Shows a support reminder that came due, when nothing else is in the user's way, and marks
// it shown afterwards. A reminder that is not shown now stays pending: the next counted
// copy offers it again.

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

    /// Whether a reminder may not be shown now: quitting, a modal window active, or a
    /// dialog or image editor other than the panel on screen.
    bool reminder_display_blocked() const;
    /// The donation reminder came due (interface thread).
    void show_donate_reminder();
    bool is_open() const { return open_; }
    /// At shutdown: rejects every open reminder card, which then stays pending.
    static void reject_open_reminders();

private:
    QPointer<QWidget> panel_;
    ReminderCoordinator& coordinator_;
    Quitting quitting_;
    Prompter prompter_;
    bool open_ = false;
};

}  // namespace quarlo
