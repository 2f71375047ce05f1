#pragma once
// Notices every change of the clipboard made outside the program, reads it once on its own
// thread, passes it through the pause and privacy gates and stores it as a history item on a
// second thread, in the order the copies were read.

#include "core/capture/capture_outcome.h"
#include "core/store/add_item_options.h"
#include "core/store/record_keys.h"
#include "core/store/store_failure_kind.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace quarlo {

class ClipboardAccess;
class ClipboardReader;
class Clock;
class ConfigManager;
class Database;
class SelfCopyGuard;
class SourceAppDetector;
class WorkerPool;
struct ObservedChange;

class ClipboardMonitor {
public:
    /// A copy the store failed to write.
    struct StoreFailure {
        StoreFailureKind kind = StoreFailureKind::Other;
        QString error;
        /// Kept for after the recovery (a damaged file), not lost.
        bool kept = false;
    };
    using NewItemCallback = std::function<void(const Record&)>;
    using StoreFailureCallback = std::function<void(const StoreFailure&)>;
    using CaptureCallback = std::function<void(const CaptureOutcome&)>;

    struct Services {
        Database& database;
        ClipboardAccess& clipboard;
        SelfCopyGuard& guard;
        SourceAppDetector& detector;
        ConfigManager& settings;
        const Clock& clock;
    };

    /// Bytes of read copies that may wait for the store at once; a copy that would go beyond
    /// it while others wait is dropped.
    static constexpr qint64 STORE_QUEUE_BYTES = 64 * 1024 * 1024;

    explicit ClipboardMonitor(Services services, NewItemCallback on_new_item = {},
                              std::chrono::milliseconds interval = std::chrono::milliseconds(300));
    ~ClipboardMonitor();
    ClipboardMonitor(const ClipboardMonitor&) = delete;
    ClipboardMonitor& operator=(const ClipboardMonitor&) = delete;

    /// Called on the storing thread for every copy the store fails to write. Set before
    /// `start`. A copy it fails on because the file is damaged is kept, with the copies read
    /// after it, and capture reads nothing more until `resume_after_recovery`.
    void set_store_failure_callback(StoreFailureCallback on_store_failure);
    /// Capture goes on; the kept copies are written first, in order, each tried once. Any
    /// thread.
    void resume_after_recovery();
    /// After `stop`, on the calling thread: writes the kept copies, if any, into the store as
    /// it is now (the recovered file). False when there were none or the monitor runs.
    bool write_held_now();
    /// Called on the reading or the storing thread once capture has decided on a change it
    /// read, whether it stored it or not. Set before `start`.
    void set_capture_callback(CaptureCallback on_capture);
    /// Starts the thread "qc-clip-monitor", which first notes what is on the clipboard now
    /// (it is never stored), and the thread "qc-clip-store", which stores what the first
    /// one read and calls the new-item callback; does nothing while they run.
    void start();
    /// Ends the reading thread, cutting short a read that waits on another program, then
    /// stores what it had read (file snapshots cancelled) and joins both threads.
    void stop();
    bool is_running() const;
    /// Whether change notices arrive; without them the clipboard is polled every interval.
    void set_native_events_active(bool active);
    /// Wakes the thread for a change; callable from any thread.
    void notify_clipboard_changed();

private:
    class TrackedRead;

    void run();
    void seed();
    bool stopping() const;
    bool noticed_a_change_since_start() const;
    void wait_for_wake();
    /// Waits `delay` unless stop is asked; false when it was.
    bool pause_unless_stopped(std::chrono::milliseconds delay);
    void poll();
    std::optional<ObservedChange> find_change();
    /// The gates, on the reading thread; what passes is queued for the store.
    void store_change(ObservedChange change);
    /// On the storing thread.
    void write_change(const ObservedChange& change, const QVariantMap& config);
    /// Queues `work` behind the copies read before; false when it was dropped.
    bool queue_for_store(qint64 bytes, std::function<void()> work);

    /// A copy ready for the store, with what is needed to hand its row on.
    struct PendingWrite {
        QString type;
        qint64 size = 0;
        AddItemOptions options;
        QList<Record> formats;
        QString text;
        QString source_app;
        std::optional<quint64> sequence;
        QString identity_hash;
    };

    /// On the storing thread; with `hold_on_damage`, a copy the damaged store refuses, and any
    /// after it, is kept for the recovery.
    void write_item(PendingWrite& write, bool hold_on_damage);
    void count_refusal(const QString& reason);
    void report_store_failure(const StoreFailure& failure);
    void report_capture(const CaptureOutcome& outcome);

    Services services_;
    NewItemCallback on_new_item_;
    StoreFailureCallback on_store_failure_;  // guarded by mutex_
    CaptureCallback on_capture_;             // guarded by mutex_
    std::chrono::milliseconds interval_;

    // Written by `start` before the thread exists, then by the worker only.
    std::optional<quint64> seed_sequence_;
    QString last_hash_;
    std::optional<quint64> last_sequence_;
    // The counter a copy made during the last read raised it to: that read may hold the copy.
    std::optional<quint64> raced_sequence_;
    qint64 store_refusals_ = 0;   // copies the full store queue dropped
    QStringList store_failures_;  // storing thread only: kinds reported since the last stored copy

    std::unique_ptr<WorkerPool> store_;  // made by `start`, ended by `stop`
    std::atomic<qint64> store_queue_bytes_{0};

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool wake_set_ = false;
    bool stop_set_ = false;
    bool native_events_ = false;
    quint64 notices_ = 0;
    quint64 notices_at_start_ = 0;
    ClipboardReader* current_reader_ = nullptr;
    bool held_ = false;
    std::deque<PendingWrite> held_writes_;
    std::thread thread_;
    std::optional<int> listener_;  // interface thread only
};

}  // namespace quarlo
