#pragma once
// Carries events from other threads to the interface thread.

#include "core/store/record_keys.h"

#include <QList>
#include <QObject>

#include <mutex>

namespace quarlo {

class UiBridge : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    /// From any thread: a stored copy, delivered on the bridge's thread in one `new_clips`
    /// with every other copy posted before that delivery, so a burst of copies is merged
    /// into the panel once and not once per copy.
    void post_new_clip(const Record& item);

Q_SIGNALS:
    /// Copies stored since the last delivery, in the order they were posted.
    void new_clips(const QList<quarlo::Record>& items);
    void panel_toggle();
    /// The donation reminder came due.
    void donate_reminder();
    /// A copy could not be stored: `kind` is a StoreFailureKind; `kept` when capture holds it
    /// for after a recovery.
    void store_failed(int kind, bool kept);

private:
    void deliver_new_clips();

    std::mutex mutex_;
    QList<Record> pending_clips_;
};

}  // namespace quarlo
