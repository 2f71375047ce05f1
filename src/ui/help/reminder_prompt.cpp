#include "ui/help/reminder_prompt.h"

#include "core/support/reminder_coordinator.h"
#include "ui/editor/image_editor_window.h"
#include "ui/help/donate_prompt.h"
#include "ui/help/reminder_dialog.h"
#include "ui/kit/window_geometry.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcReminders, "reminders")

namespace quarlo {

ReminderPrompt::ReminderPrompt(QWidget* panel, ReminderCoordinator& coordinator, Quitting quitting,
                               Prompter prompter, QObject* parent)
    : QObject(parent),
      panel_(panel),
      coordinator_(coordinator),
      quitting_(std::move(quitting)),
      prompter_(prompter ? std::move(prompter) : Prompter(prompt_donate_reminder)) {
    if (panel_)
        panel_->installEventFilter(this);
}

bool ReminderPrompt::reminder_display_blocked() const {
    if ((quitting_ && quitting_()) || QCoreApplication::closingDown())
        return true;
    if (panel_ && panel_->isVisible())
        return true;
    if (QApplication::activeModalWidget())
        return true;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == panel_ || !window->isVisible())
            continue;
        if (qobject_cast<QDialog*>(window) || window_geometry_key(window) == ImageEditorWindow::WINDOW_KEY)
            return true;
    }
    return false;
}

void ReminderPrompt::show_donate_reminder() {
    if (open_ || reminder_display_blocked())
        return;
    // Every copy counted while a reminder is up queues another call, and those run once it
    // has been marked.
    if (coordinator_.due_reminder() != QLatin1String(REMINDER_DONATE))
        return;
    open_ = true;
    put_off_ = false;
    prompter_(panel_);
    open_ = false;
    if (put_off_) {
        qCInfo(lcReminders, "Donate reminder put off while the panel is shown.");
        return;
    }
    // A card that the quit ended was not seen through: it stays pending for the next run.
    if ((quitting_ && quitting_()) || QCoreApplication::closingDown())
        return;
    if (coordinator_.mark_shown(QString::fromLatin1(REMINDER_DONATE)))
        qCInfo(lcReminders, "Donate reminder shown.");
    else
        qCWarning(lcReminders, "Donate reminder displayed, but it was not marked shown; the existing "
                               "reminder state was retained.");
}

// The panel called up over an open card: the card goes, still pending, and comes again with
// a copy after the panel has gone.
bool ReminderPrompt::eventFilter(QObject* watched, QEvent* event) {
    if (watched == panel_ && event->type() == QEvent::Show && open_ && !put_off_) {
        put_off_ = true;
        reject_open_reminders();
    }
    return false;
}

void ReminderPrompt::reject_open_reminders() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window_geometry_key(window) != ReminderDialog::WINDOW_KEY)
            continue;
        if (auto* dialog = qobject_cast<QDialog*>(window); dialog && dialog->isVisible())
            dialog->reject();
    }
}

}  // namespace quarlo
