/*
 * Checks that clipboard capture can tell the program's own writes from the user's copies. A test
 * writes through suppress_clipboard_write, which runs the given write and keeps an entry for the
 * payload if the clipboard changed; it then asks should_suppress_clipboard whether a read, given
 * by sequence number, hash and bytes, matches an entry. A match uses the entry up, so the order of
 * the questions matters. The remaining tests cover the lock shared by writing and capturing, the
 * age and number limits on entries, and the normalised hash of a payload.
 */
#include "core/capture/self_copy_guard.h"
#include "platform/fake/fake_clipboard.h"

#include <QCryptographicHash>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <stdexcept>
#include <thread>

#include <unistd.h>
#include "support/test_suite.h"
#include "support/thread_sleep_wait.h"

namespace test_self_copy_guard {

using namespace quarlo;
using namespace std::chrono_literals;

namespace {

// Lowercase hex, the form payload_identity has to return for payloadIdentity to pass.
QString sha(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The returned function captures this, so the object must stay in place and outlive every guard
// that uses it; declare it before the guard.
struct ManualSteadyClock {
    std::chrono::steady_clock::time_point now{};
    SelfCopyGuard::Clock function() {
        return [this] { return now; };
    }
};

}  // namespace

// The slots share no state: each builds the guard and clipboard it needs, so they can run alone or
// in any order.
class TestSelfCopyGuard : public QObject {
    Q_OBJECT

private:
    // A guarded write as the payload writer makes it: new content, so the counter rises.
    static void guardedWrite(SelfCopyGuard& guard, FakeClipboard& clipboard, const QByteArray& text) {
        guard.suppress_clipboard_write(clipboard, QStringLiteral("test"), text,
                                       [&] { clipboard.set_content({{QStringLiteral("text/plain"), text}}); });
    }

private Q_SLOTS:
    void ownWriteIsSkippedExactlyOnce() {
        SelfCopyGuard guard;
        FakeClipboard clipboard;
        guardedWrite(guard, clipboard, "hello");
        const auto seq = clipboard.sequence_number();
        // The first question removes the entry. The second repeats the same arguments and gets
        // false, so one write can hide one read at most.
        QVERIFY(guard.should_suppress_clipboard(seq, sha("hello"), QByteArray("hello")));
        QVERIFY(!guard.should_suppress_clipboard(seq, sha("hello"), QByteArray("hello")));
        // The user copies the same text again elsewhere: a new change, captured.
        clipboard.set_content({{QStringLiteral("text/plain"), "hello"}});
        QVERIFY(!guard.should_suppress_clipboard(clipboard.sequence_number(), sha("hello"), QByteArray("hello")));
    }

    void matchingRules_data() {
        QTest::addColumn<bool>("sequenceKnown");
        QTest::addColumn<int>("sequenceOffset");
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<bool>("suppressed");
        QTest::newRow("same sequence, same text") << true << 0 << QByteArray("a\nb") << true;
        QTest::newRow("same sequence, other text") << true << 0 << QByteArray("other") << false;
        // An offset of 1 stands for a change made after ours: equal text does not make it ours
        // when the numbers differ.
        QTest::newRow("later sequence, same text") << true << 1 << QByteArray("a\nb") << false;
        // Without a sequence number only the text can decide. The hash passed in is that of the
        // raw read, which differs from the hash of "a\nb", so the match has to come from the bytes
        // after their line ends are converted.
        QTest::newRow("no sequence, line ends converted") << false << 0 << QByteArray("a\r\nb") << true;
        QTest::newRow("no sequence, old mac line ends") << false << 0 << QByteArray("a\rb") << true;
        QTest::newRow("no sequence, other text") << false << 0 << QByteArray("a b") << false;
    }
    void matchingRules() {
        QFETCH(bool, sequenceKnown);
        QFETCH(int, sequenceOffset);
        QFETCH(QByteArray, read);
        QFETCH(bool, suppressed);
        SelfCopyGuard guard;
        FakeClipboard clipboard;
        // Set before the write, so that registering and asking both work with or without a
        // sequence number.
        clipboard.set_sequence_available(sequenceKnown);
        guardedWrite(guard, clipboard, "a\nb");
        std::optional<quint64> seq;
        if (sequenceKnown)
            seq = *clipboard.sequence_number() + quint64(sequenceOffset);
        QCOMPARE(guard.should_suppress_clipboard(seq, sha(read), read), suppressed);
    }

    void writeThatChangesNothingRegistersNothing() {
        SelfCopyGuard guard;
        FakeClipboard clipboard;
        // The empty write leaves the sequence number as it was. An entry kept here would match no
        // change of ours and could swallow a later copy of "x" by the user.
        guard.suppress_clipboard_write(clipboard, QStringLiteral("noop"), QByteArray("x"), [] {});
        QVERIFY(!guard.should_suppress_clipboard(clipboard.sequence_number(), sha("x"), QByteArray("x")));
    }

    void failedWriteRegistersNothingAndReleasesTheLock() {
        SelfCopyGuard guard;
        FakeClipboard clipboard;
        // With no sequence number, an unchanged counter cannot be the reason that nothing is
        // registered; the exception alone has to prevent it.
        clipboard.set_sequence_available(false);
        QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                                 guard.suppress_clipboard_write(clipboard, QStringLiteral("boom"), QByteArray("x"),
                                                                [] { throw std::runtime_error("write failed"); }));
        QVERIFY(!guard.should_suppress_clipboard(std::nullopt, sha("x"), QByteArray("x")));
        // Atomic: the wait below is Qt's own, which a race detector does not see as a join.
        std::atomic<bool> locked = false;
        // The lock is tried from a second thread because the writing thread may enter it again, as
        // guardedWritesNest shows, and would succeed here even if the lock had never been
        // released.
        std::unique_ptr<QThread> other(QThread::create([&] { locked = bool(guard.monitor_clipboard_access()); }));
        other->start();
        QVERIFY(other->wait(2000));
        QVERIFY(locked);
    }

    void guardedWritesNest() {
        SelfCopyGuard guard;
        FakeClipboard clipboard;
        // The inner write runs while this thread already holds the lock, so a lock that cannot be
        // re-entered would hang here. The outer write names no payload, and finishing it must
        // leave the inner entry in place.
        guard.suppress_clipboard_write(clipboard, QStringLiteral("outer"), std::nullopt, [&] {
            guardedWrite(guard, clipboard, "inner");
        });
        QVERIFY(guard.should_suppress_clipboard(clipboard.sequence_number(), sha("inner"), QByteArray("inner")));
    }

    // Capture takes the lock only after the write has registered, so it always sees the
    // change as ours.
    void captureWaitsForAGuardedWriteToRegister() {
        SelfCopyGuard guard;
        FakeClipboard clipboard;
        std::atomic<bool> seen_as_ours{false};
        std::atomic<pid_t> capture_id = 0;
        bool capture_waited = false;
        // Declared outside the write so that it can be joined after the lock is released. Joining
        // inside the write would deadlock, as capture is waiting for that lock.
        std::thread capture;
        guard.suppress_clipboard_write(clipboard, QStringLiteral("race"), QByteArray("r"), [&] {
            clipboard.set_content({{QStringLiteral("text/plain"), "r"}});
            capture = std::thread([&] {
                // Published just before the lock is tried; 0 means the thread has not yet come
                // this far. The kernel's thread id is what the sleep check below needs.
                capture_id = gettid();
                auto lock = guard.monitor_clipboard_access();
                // The sequence number is read under the lock too, so it belongs to a write that
                // has finished registering.
                seen_as_ours = guard.should_suppress_clipboard(clipboard.sequence_number(), sha("r"), QByteArray("r"));
            });
            while (capture_id == 0)
                std::this_thread::yield();
            // The write goes on only once capture blocks on the lock it holds.
            capture_waited = test::wait_until_thread_sleeps(capture_id);
        });
        capture.join();
        QVERIFY(capture_waited);
        QVERIFY(seen_as_ours);
    }

    void entriesExpireAfterFifteenSeconds() {
        ManualSteadyClock time;
        SelfCopyGuard guard(time.function());
        FakeClipboard clipboard;
        guardedWrite(guard, clipboard, "old");
        // "old" is written at 0 ms and "new" at 14999 ms. One more millisecond makes their ages
        // 15000 and 1, so an entry is already gone when it is exactly fifteen seconds old.
        time.now += 14999ms;
        guardedWrite(guard, clipboard, "new");
        time.now += 1ms;
        // Asking without a sequence number matches by text, which leaves age as the only
        // difference between the two.
        QVERIFY(!guard.should_suppress_clipboard(std::nullopt, sha("old"), QByteArray("old")));
        QVERIFY(guard.should_suppress_clipboard(std::nullopt, sha("new"), QByteArray("new")));
    }

    void atMostSixtyFourEntriesAreKept() {
        SelfCopyGuard guard;
        FakeClipboard clipboard;
        // The <= is deliberate: it makes 65 writes, "0" to "64", one more than fits. The last
        // pushes out the oldest, so "0" is gone while "1" and "64" remain.
        for (int i = 0; i <= SelfCopyGuard::MAX_SUPPRESSIONS; ++i)
            guardedWrite(guard, clipboard, QByteArray::number(i));
        QVERIFY(!guard.should_suppress_clipboard(std::nullopt, sha("0"), QByteArray("0")));
        QVERIFY(guard.should_suppress_clipboard(std::nullopt, sha("1"), QByteArray("1")));
        QVERIFY(guard.should_suppress_clipboard(std::nullopt, sha("64"), QByteArray("64")));
    }

    void payloadIdentity_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("identity");
        // No payload gives an empty identity, not the hash of zero bytes.
        QTest::newRow("empty") << QByteArray() << QString();
        // A CRLF pair becomes one newline, not two, and a lone CR becomes one as well.
        QTest::newRow("crlf") << QByteArray("a\r\nb\rc") << sha("a\nb\nc");
        // The byte FF never occurs in UTF-8, so the payload counts as binary and its CRLF must
        // survive into the hash.
        QTest::newRow("not utf-8 kept as is") << QByteArray("\xFF\r\n") << sha("\xFF\r\n");
    }
    void payloadIdentity() {
        QFETCH(QByteArray, payload);
        QFETCH(QString, identity);
        QCOMPARE(SelfCopyGuard::payload_identity(payload), identity);
    }
};

}  // namespace test_self_copy_guard

QUARLO_TEST_GUILESS_MAIN(test_self_copy_guard::TestSelfCopyGuard)
#include "test_self_copy_guard.moc"
