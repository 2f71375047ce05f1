/*
 * Climbs the parent chain until a dynamic_cast finds a `ToastOwner`, which is no QObject; a null
 * widget gives false.
 */
#include "ui/items/toast_owner.h"

#include <QWidget>

namespace quarlo {

bool show_non_closing_toast(QWidget* widget, const QString& message, int duration_ms) {
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* owner = dynamic_cast<ToastOwner*>(w)) {
            owner->show_toast_message(message, duration_ms);
            return true;
        }
    }
    return false;
}

}  // namespace quarlo
