#pragma once
// Notices every change of the clipboard made outside the program, reads it once on its own
// thread, passes it through the pause and privacy gates and stores it as a history item.

#include "core/store/record_keys.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <functional>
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
struct ObservedChange;

class ClipboardMonitor {
public:
    using NewItemCallback = std::function<void(const Record&)>;
    using StoreFailureCallback = std::function<void(const QString& error)>;

    struct Services {
        Database& database;
        ClipboardAccess& clipboard;
        SelfCopyGuard& guard;
        SourceAppDetector& detector;
        ConfigManager& settings;
        const Clock& clock;
    };

    explicit ClipboardMonitor(Services services, NewItemCallback on_new_item = {},
                              std::chrono::milliseconds interval = std::chrono::milliseconds(300));
    ~ClipboardMonitor();
    ClipboardMonitor(const ClipboardMonitor&) = delete;
    ClipboardMonitor& operator=(const ClipboardMonitor&) = delete;

    /// Called on the worker thread when a copy cannot be stored after the last one that was
    /// (the first failure of a run of failures). Set before `start`.
    void set_store_failure_callback(StoreFailureCallback on_store_failure);
    /// Starts the thread "qc-clip-monitor", which first notes what is on the clipboard now
    /// (it is never stored); does nothing while it runs.
    void start();
    /// Ends the thread, cutting short a read that waits on another program, and joins it.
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
    void store_change(ObservedChange change);
    void count_refusal(const QString& reason);
    void report_store_failure(const QString& error);

    Services services_;
    NewItemCallback on_new_item_;
    StoreFailureCallback on_store_failure_;  // guarded by mutex_
    std::chrono::milliseconds interval_;

    // Written by `start` before the thread exists, then by the worker only.
    std::optional<quint64> seed_sequence_;
    QString last_hash_;
    std::optional<quint64> last_sequence_;
    // The counter a copy made during the last read raised it to: that read may hold the copy.
    std::optional<quint64> raced_sequence_;
    QStringList store_failures_;  // kinds reported since the last stored copy

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool wake_set_ = false;
    bool stop_set_ = false;
    bool native_events_ = false;
    quint64 notices_ = 0;
    quint64 notices_at_start_ = 0;
    ClipboardReader* current_reader_ = nullptr;
    std::thread thread_;
    std::optional<int> listener_;  // interface thread only
};

}  // namespace quarlo
