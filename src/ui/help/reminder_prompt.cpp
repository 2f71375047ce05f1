#include "ui/help/reminder_prompt.h"

#include "core/support/reminder_coordinator.h"
#include "ui/editor/image_editor_window.h"
#include "ui/help/donate_prompt.h"
#include "ui/help/reminder_dialog.h"
#include "ui/kit/window_geometry.h"

#include <QApplication>
#include <QDialog>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcReminders, "reminders")

namespace quarlo {

ReminderPrompt::ReminderPrompt(QWidget* panel, ReminderCoordinator& coordinator, Quitting quitting,
                               Prompter prompter, QObject* parent)
    : QObject(parent),
      panel_(panel),
      coordinator_(coordinator),
      quitting_(std::move(quitting)),
      prompter_(prompter ? std::move(prompter) : Prompter(prompt_donate_reminder)) {}

bool ReminderPrompt::reminder_display_blocked() const {
    if ((quitting_ && quitting_()) || QCoreApplication::closingDown())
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
    open_ = true;
    prompter_(panel_);
    open_ = false;
    // A card that the quit ended was not seen through: it stays pending for the next run.
    if ((quitting_ && quitting_()) || QCoreApplication::closingDown())
        return;
    if (coordinator_.mark_shown(QString::fromLatin1(REMINDER_DONATE)))
        qCInfo(lcReminders, "Donate reminder shown.");
    else
        qCWarning(lcReminders, "Donate reminder displayed, but it was not marked shown; the existing "
                               "reminder state was retained.");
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
