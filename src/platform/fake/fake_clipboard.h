#pragma once

#include "platform/clipboard_access.h"

#include <QByteArray>
#include <QMap>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace quarlo {

/// A scripted clipboard: tests set its content as another program would, make opens fail,
/// or hide the sequence number; writes are kept as content.
class FakeClipboard : public ClipboardAccess {
    Q_OBJECT

public:
    using Content = QMap<QString, QByteArray>;

    /// Replaces the content as a copy in another program does: counter, listeners, then
    /// `changed`. Callable from any thread.
    void set_content(const Content& content);
    Content content() const;
    /// The owner of the content exits: the clipboard is emptied as by `set_content`, then
    /// `owner_left` follows. Interface thread only.
    void owner_exits();
    /// The owner asks to have its current content kept before it exits, as the desktop's
    /// programs ask a clipboard manager; returns the keep handler's answer. Any thread.
    bool owner_asks_to_keep();
    /// The next `count` opens fail.
    void fail_next_opens(int count);
    void set_sequence_available(bool available) { sequence_available_ = available; }
    int opens() const { return opens_; }
    /// Runs once, on the reading thread, right after the next read of a format.
    void run_after_next_read(std::function<void()> action);
    /// Runs once, on the reading thread, at the next open, before its content is taken: a copy
    /// made there lands after the reader took the counter and is what it reads.
    void run_before_next_open(std::function<void()> action);
    int writes() const { return writes_; }
    /// What was written to the primary selection; absent until then.
    std::optional<Content> primary() const;
    /// Whether the platform played has a primary selection (it has by default).
    void set_primary_available(bool available) { primary_available_ = available; }
    /// Bytes handed to readers so far, every format counted.
    qint64 bytes_read() const { return bytes_read_; }
    /// While held, each read of a format waits until `release_reads` or until its reader is
    /// cancelled (then it gives nothing), as an owner that is slow to answer would.
    void hold_reads();
    void release_reads();
    /// Reads waiting because of `hold_reads` right now.
    int waiting_reads() const;

    /// What a held read waits on; shared with the readers handed out.
    struct ReadGate {
        std::mutex mutex;
        std::condition_variable changed;
        bool held = false;
        int waiting = 0;
    };

    std::optional<quint64> sequence_number() const override;
    std::unique_ptr<ClipboardReader> open() override;
    bool write(std::unique_ptr<QMimeData> data) override;
    bool write_primary(std::unique_ptr<QMimeData> data) override;
    bool has_image() const override;

private:
    mutable std::mutex mutex_;
    Content content_;
    std::optional<Content> primary_;  // guarded by mutex_
    std::atomic<bool> primary_available_{true};
    std::atomic<quint64> sequence_{0};
    std::atomic<bool> sequence_available_{true};
    std::atomic<int> failing_opens_{0};
    std::atomic<int> opens_{0};
    std::atomic<int> writes_{0};
    std::atomic<qint64> bytes_read_{0};
    std::shared_ptr<ReadGate> gate_ = std::make_shared<ReadGate>();
    std::function<void()> after_read_;   // guarded by mutex_
    std::function<void()> before_open_;  // guarded by mutex_
};

}  // namespace quarlo
