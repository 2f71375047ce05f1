#pragma once
// The donation reminder card.

class QWidget;

namespace quarlo {

class ReminderDialog;

/// A new card over `parent` (may be null); the caller owns it.
ReminderDialog* create_donate_reminder(QWidget* parent);
/// Shows the card; its primary button opens the donation page. Whether it was pressed.
bool prompt_donate_reminder(QWidget* parent);

}  // namespace quarlo
