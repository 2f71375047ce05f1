#pragma once
// The thumbnail cache's word to the interface thread that decodes have finished: given from
// a pool thread once the result queue stops being empty, so that a shown list drains and
// paints them on the next turn of the event loop instead of at its next poll.

#include <QObject>

namespace quarlo {

class ThumbnailDelivery : public QObject {
    Q_OBJECT

Q_SIGNALS:
    /// Finished decodes wait in the queue (queued to receivers on the interface thread).
    void results_ready();
};

}  // namespace quarlo
