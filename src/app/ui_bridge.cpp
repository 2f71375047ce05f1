#include "app/ui_bridge.h"

#include <QMetaObject>

#include <utility>

namespace quarlo {

void UiBridge::post_new_clip(const Record& item) {
    bool first = false;
    {
        std::lock_guard guard(mutex_);
        first = pending_clips_.isEmpty();
        pending_clips_.append(item);
    }
    // One delivery at a time is on its way: later copies go with it.
    if (first)
        QMetaObject::invokeMethod(this, &UiBridge::deliver_new_clips, Qt::QueuedConnection);
}

void UiBridge::deliver_new_clips() {
    QList<Record> items;
    {
        std::lock_guard guard(mutex_);
        items = std::exchange(pending_clips_, {});
    }
    if (!items.isEmpty())
        Q_EMIT new_clips(items);
}

}  // namespace quarlo
