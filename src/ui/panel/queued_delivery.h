#pragma once
// How the panel's workers hand a result to the interface thread: `report` runs there on a
// later turn of the event loop, and never once `receiver` is gone. The receiver must outlive
// the worker that calls this (the panel shuts its pools down before its parts go).

#include <QMetaObject>
#include <QObject>

#include <utility>

namespace quarlo {

template <class Report>
void deliver_queued(QObject* receiver, Report&& report) {
    QMetaObject::invokeMethod(receiver, std::forward<Report>(report), Qt::QueuedConnection);
}

}  // namespace quarlo
