#pragma once
// Carries events from other threads to the interface thread.

#include "core/store/record_keys.h"

#include <QObject>

namespace quarlo {

class UiBridge : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

Q_SIGNALS:
    void new_clip(const quarlo::Record& item);
    void panel_toggle();
    /// The donation reminder came due.
    void donate_reminder();
    /// A copy could not be stored (the first of a run of such failures).
    void store_failed();
};

}  // namespace quarlo
