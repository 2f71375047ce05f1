#pragma once
// The window that shows short notices over itself (the main panel). Item views show their
// notices in the nearest such window among their parents; outside it they show none.

#include <QString>

class QWidget;

namespace quarlo {

class ToastOwner {
public:
    virtual ~ToastOwner() = default;
    /// Shows `message` for `duration_ms` with no follow-up action and no undo button, so the
    /// window stays open.
    virtual void show_toast_message(const QString& message, int duration_ms) = 0;
};

/// Shows the message in the first ancestor of `widget` (itself included) that owns a toast;
/// false, showing nothing, when there is none.
bool show_non_closing_toast(QWidget* widget, const QString& message, int duration_ms = 1800);

}  // namespace quarlo
