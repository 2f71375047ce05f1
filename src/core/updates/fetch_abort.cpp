#include "core/updates/fetch_abort.h"

#include <QMetaObject>
#include <QMutexLocker>
#include <QNetworkReply>

namespace quarlo {

void FetchAbort::abort() {
    QMutexLocker lock(&mutex_);
    aborted_ = true;
    // The reply lives on the worker's thread: it is ended there, by its own event loop. The
    // worker clears it under this lock before it deletes it.
    if (reply_)
        QMetaObject::invokeMethod(reply_, &QNetworkReply::abort, Qt::QueuedConnection);
}

bool FetchAbort::aborted() const {
    QMutexLocker lock(&mutex_);
    return aborted_;
}

bool FetchAbort::watch(QNetworkReply* reply) {
    QMutexLocker lock(&mutex_);
    reply_ = reply;
    return !aborted_;
}

}  // namespace quarlo
