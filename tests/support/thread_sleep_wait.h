#pragma once
// Waits until another thread of this process sleeps in the kernel, as it does once it blocks
// on a lock or a condition: a test that needs a thread to be waiting before it goes on
// checks that, instead of sleeping for long enough.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QString>
#include <QThread>

#include <sys/types.h>

namespace quarlo::test {

/// True once the thread `tid` (its gettid()) is in state S, false when it is not within
/// `timeout_ms`. Call it after the thread said it is about to block.
inline bool wait_until_thread_sleeps(pid_t tid, int timeout_ms = 5000) {
    const QString path = QStringLiteral("/proc/self/task/%1/stat").arg(tid);
    const QDeadlineTimer deadline(timeout_ms);
    do {
        QFile stat(path);
        if (stat.open(QIODevice::ReadOnly)) {
            // "tid (name) S ...": the state follows the last parenthesis, whatever the name holds.
            const QByteArray line = stat.readAll();
            const qsizetype close = line.lastIndexOf(')');
            if (close >= 0 && close + 2 < line.size() && line.at(close + 2) == 'S')
                return true;
        }
        QThread::usleep(100);
    } while (!deadline.hasExpired());
    return false;
}

}  // namespace quarlo::test
