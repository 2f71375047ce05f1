#pragma once
// Lets another thread end a download that runs on a worker: at shutdown nothing may wait for
// a silent server.

#include <QMutex>

class QNetworkReply;

namespace quarlo {

class FetchAbort {
public:
    /// Ends the download that runs now and refuses every later one. Any thread.
    void abort();
    bool aborted() const;

    /// The worker's side: the reply to end on abort(); null before the reply is deleted.
    /// False when abort() came first.
    bool watch(QNetworkReply* reply);

private:
    mutable QMutex mutex_;
    bool aborted_ = false;
    QNetworkReply* reply_ = nullptr;
};

}  // namespace quarlo
