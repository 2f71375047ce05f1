/*
 * Checks what WorkerPool and BackgroundTaskRunner promise their callers: job order, thread names,
 * draining, shutdown, exceptions and the thread on which results arrive. The pool tests hand over
 * lambdas that write to the test's locals by reference, under a mutex or through atomics, so each
 * test waits for its jobs before it reads the values. The runner tests keep plain locals, because
 * the callbacks are expected on the submitting thread, whose event loop has to run for them to
 * arrive. Shutdown is the end state for both classes: later submissions must be refused.
 */
#include "core/tasks/background_task_runner.h"
#include "core/tasks/worker_pool.h"

#include <QSignalSpy>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <thread>
#include "support/test_suite.h"

namespace test_tasks {

using namespace quarlo;
using namespace std::chrono_literals;
using namespace Qt::Literals::StringLiterals;

class TestTasks : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void singleWorkerRunsJobsInOrderOnItsNamedThread() {
        WorkerPool pool(QStringLiteral("QuarloTest"), 1);
        std::mutex m;
        QList<int> order;
        QSet<QString> thread_names;
        QList<int> expected;
        for (int i = 0; i < 20; ++i) {
            expected.append(i);
            QVERIFY(pool.submit([&, i] {
                // Linux limits a thread name to 16 bytes with its terminating zero, so this buffer
                // holds the longest one.
                char name[16] = {};
                pthread_getname_np(pthread_self(), name, sizeof name);
                std::lock_guard lock(m);
                thread_names.insert(QString::fromLatin1(name));
                order.append(i);
            }));
        }
        QVERIFY(pool.drain());
        std::lock_guard lock(m);
        QCOMPARE(order, expected);
        // A pool of one uses its name without a number; the next test covers the numbered form.
        QCOMPARE(thread_names, QSet<QString>{QStringLiteral("QuarloTest")});
    }

    void eachWorkerOfAPoolHasANumberedName() {
        WorkerPool pool(QStringLiteral("qc-test"), 3);
        std::mutex m;
        QSet<QString> thread_names;
        std::latch all_running(3);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(pool.submit([&] {
                char name[16] = {};
                pthread_getname_np(pthread_self(), name, sizeof name);
                {
                    std::lock_guard lock(m);
                    thread_names.insert(QString::fromLatin1(name));
                }
                // Each job holds its worker until all three run, so no worker takes two.
                all_running.arrive_and_wait();
            }));
        }
        QVERIFY(pool.drain());
        std::lock_guard lock(m);
        QCOMPARE(thread_names, (QSet<QString>{u"qc-test-1"_s, u"qc-test-2"_s, u"qc-test-3"_s}));
    }

    void shutdownDropsQueuedJobsAndAwaitsTheRunningOne() {
        WorkerPool pool(QStringLiteral("QuarloTest"), 1);
        std::atomic<bool> started{false}, finished{false};
        std::atomic<int> later{0};
        pool.submit([&] {
            started = true;
            std::this_thread::sleep_for(200ms);
            finished = true;
        });
        for (int i = 0; i < 5; ++i)
            pool.submit([&] { ++later; });
        // The first job must have begun before the shutdown, or it could be dropped with the
        // queued ones and finished would stay false.
        QTRY_VERIFY(started);
        pool.shutdown();
        QVERIFY(finished);
        QCOMPARE(later.load(), 0);
        QVERIFY(!pool.submit([] {}));
        // A second shutdown has to be harmless.
        pool.shutdown();
    }

    void drainWaitsForEveryQueuedJob() {
        WorkerPool pool(QStringLiteral("QuarloTest"), 1);
        std::atomic<int> done{0};
        for (int i = 0; i < 5; ++i) {
            QVERIFY(pool.submit([&] {
                std::this_thread::sleep_for(5ms);
                ++done;
            }));
        }
        QVERIFY(pool.drain());
        // Read without a retry: when drain() returns, the last of the five jobs must have
        // finished, not just left the queue.
        QCOMPARE(done.load(), 5);
        pool.shutdown();
        QVERIFY(!pool.drain());
    }

    void aThrowingJobDoesNotKillTheWorker() {
        WorkerPool pool(QStringLiteral("QuarloTest"), 1);
        // Registered before the job is submitted, since the worker may log at once. Qt Test also
        // fails the test if the message never comes.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("failed: boom")));
        pool.submit([] { throw std::runtime_error("boom"); });
        std::atomic<bool> ran{false};
        // The pool has one worker, so this job can run only if the worker outlives the exception.
        pool.submit([&] { ran = true; });
        QTRY_VERIFY(ran);
    }

    void runnerDeliversResultsAndErrorsOnTheSubmittingThread() {
        BackgroundTaskRunner runner;
        QVariant result;
        QString error;
        QThread* finished_on = nullptr;
        QThread* failed_on = nullptr;
        QVERIFY(runner.submit([] { return QVariant(42); },
                              [&](const QVariant& v) { result = v; finished_on = QThread::currentThread(); }));
        QVERIFY(runner.submit([]() -> QVariant { throw std::runtime_error("disk full"); }, {},
                              [&](const QString& e) { error = e; failed_on = QThread::currentThread(); }));
        // QTRY_COMPARE runs the event loop while it waits, which lets the callbacks reach this
        // thread.
        QTRY_COMPARE(result.toInt(), 42);
        QTRY_COMPARE(error, QStringLiteral("disk full"));
        QCOMPARE(finished_on, QThread::currentThread());
        QCOMPARE(failed_on, QThread::currentThread());
    }

    void nothingIsDeliveredAfterShutdown() {
        BackgroundTaskRunner runner;
        int calls = 0;
        std::latch started(1);
        QVERIFY(runner.submit([&] {
            started.count_down();
            std::this_thread::sleep_for(100ms);
            return QVariant(1);
        }, [&](const QVariant&) { ++calls; }));
        // Running when the shutdown begins, or done with its result already queued: neither
        // may reach the callback.
        started.wait();
        runner.shutdown();
        // Both callbacks count, so a refusal reported through the error callback would fail the
        // test too.
        QVERIFY(!runner.submit([] { return QVariant(); }, [&](const QVariant&) { ++calls; },
                               [&](const QString&) { ++calls; }));
        // Longer than the job's 100 ms sleep, with the event loop running, so a late delivery
        // would have time to show up.
        QTest::qWait(200);
        QCOMPARE(calls, 0);
    }
};

}  // namespace test_tasks

QUARLO_TEST_GUILESS_MAIN(test_tasks::TestTasks)
#include "test_tasks.moc"
