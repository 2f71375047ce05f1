#pragma once
// A notice through the desktop's notification service (org.freedesktop.Notifications on the
// session bus), where one answers.

#include <QString>

#include <functional>

class QObject;

namespace quarlo {

/// Sends the notice without waiting for it; `done` runs on `context`'s thread with true once
/// the service took it, false when there is no session bus or no service answered.
void send_desktop_notification(const QString& title, const QString& text, QObject* context,
                               std::function<void(bool shown)> done);

}  // namespace quarlo
