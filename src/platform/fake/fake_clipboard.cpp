/*
 * Plays a clipboard in memory: writes and scripted copies replace one content map, raise the
 * sequence counter and tell the listeners, while a successful open hands out a reader over its own
 * snapshot of that map. The primary selection is kept apart and announces nothing. The clipboard's
 * mutex guards the contents and the one-shot actions; the gate's mutex guards held reads and
 * cancellation. Actions and notifications run with neither lock held, so they may call back into
 * the clipboard.
 */
#include "platform/fake/fake_clipboard.h"

#include "utils/image_bytes.h"

#include <QImage>
#include <QMimeData>

#include <utility>

namespace quarlo {
namespace {

class ContentReader : public ClipboardReader {
public:
    ContentReader(FakeClipboard::Content content, std::function<void()> after_read,
                  std::atomic<qint64>& bytes_read, std::shared_ptr<FakeClipboard::ReadGate> gate)
        : content_(std::move(content)),
          after_read_(std::move(after_read)),
          bytes_read_(bytes_read),
          gate_(std::move(gate)) {}
    QStringList formats() override { return content_.keys(); }
    std::optional<QByteArray> data(const QString& format, qsizetype max_bytes) override {
        {
            std::unique_lock lock(gate_->mutex);
            ++gate_->waiting;
            // The condition is tested before sleeping, so a read passes straight through when
            // nothing is held, and a reader cancelled earlier gives nothing without waiting.
            gate_->changed.wait(lock, [this] { return !gate_->held || cancelled_; });
            --gate_->waiting;
            if (cancelled_)
                return std::nullopt;
        }
        std::optional<QByteArray> bytes;
        // One byte beyond the limit is kept as the sign of a larger content: with max_bytes 64, a
        // value of 100 bytes comes back as 65, one of 64 bytes whole.
        if (const auto it = content_.constFind(format); it != content_.cend())
            bytes = it->size() > max_bytes ? it->left(max_bytes + 1) : *it;
        if (bytes)
            bytes_read_ += bytes->size();
        // Emptied before it runs, so it fires for one read only; a read of a format that is not
        // offered counts too, a cancelled one does not.
        if (after_read_)
            std::exchange(after_read_, {})();
        return bytes;
    }

    void cancel() override {
        std::lock_guard lock(gate_->mutex);
        cancelled_ = true;
        gate_->changed.notify_all();
    }

private:
    FakeClipboard::Content content_;
    std::function<void()> after_read_;
    // Belongs to the clipboard, which must therefore outlive its readers.
    std::atomic<qint64>& bytes_read_;
    std::shared_ptr<FakeClipboard::ReadGate> gate_;
    bool cancelled_ = false;  // guarded by gate_->mutex
};

FakeClipboard::Content content_of(const QMimeData& data) {
    FakeClipboard::Content written;
    for (const QString& format : data.formats()) {
        // Qt's in-process image type is skipped here; the picture is stored as PNG below, the
        // format has_image looks for.
        if (format != QStringLiteral("application/x-qt-image"))
            written.insert(format, data.data(format));
    }
    if (data.hasImage())
        written.insert(QStringLiteral("image/png"), encode_image(qvariant_cast<QImage>(data.imageData()), "PNG"));
    return written;
}

}  // namespace

void FakeClipboard::set_content(const Content& content) {
    {
        std::lock_guard lock(mutex_);
        content_ = content;
    }
    // Raised once the content is in place, so whoever sees the new number also finds content at
    // least that new.
    sequence_.fetch_add(1);
    notify_change_listeners();
    Q_EMIT changed();
}

FakeClipboard::Content FakeClipboard::content() const {
    std::lock_guard lock(mutex_);
    return content_;
}

void FakeClipboard::owner_exits() {
    // With the counter at 4 and no other copy meanwhile, owner_left carries 4 and 5.
    const quint64 left = sequence_.load();
    set_content({});
    Q_EMIT owner_left(left, sequence_.load());
}

bool FakeClipboard::owner_asks_to_keep() {
    return ask_to_keep(sequence_.load());
}

void FakeClipboard::fail_next_opens(int count) {
    failing_opens_ = count;
}

std::optional<quint64> FakeClipboard::sequence_number() const {
    if (!sequence_available_)
        return std::nullopt;
    return sequence_.load();
}

std::unique_ptr<ClipboardReader> FakeClipboard::open() {
    ++opens_;
    // A failing open returns before the one-shot actions are taken, so they stay set for the next
    // open that succeeds.
    if (failing_opens_ > 0) {
        --failing_opens_;
        return nullptr;
    }
    std::function<void()> before_open;
    std::function<void()> after_read;
    {
        std::lock_guard lock(mutex_);
        before_open = std::exchange(before_open_, {});
        // Goes to the reader opened here; an action set later does not reach readers already
        // handed out.
        after_read = std::exchange(after_read_, {});
    }
    // Run after the lock is released, because the action may call set_content, which locks the
    // same non-recursive mutex.
    if (before_open)
        before_open();
    return std::make_unique<ContentReader>(content(), std::move(after_read), bytes_read_, gate_);
}

void FakeClipboard::hold_reads() {
    std::lock_guard lock(gate_->mutex);
    gate_->held = true;
}

void FakeClipboard::release_reads() {
    std::lock_guard lock(gate_->mutex);
    gate_->held = false;
    gate_->changed.notify_all();
}

int FakeClipboard::waiting_reads() const {
    std::lock_guard lock(gate_->mutex);
    return gate_->waiting;
}

void FakeClipboard::run_after_next_read(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    after_read_ = std::move(action);
}

void FakeClipboard::run_before_next_open(std::function<void()> action) {
    std::lock_guard lock(mutex_);
    before_open_ = std::move(action);
}

bool FakeClipboard::write(std::unique_ptr<QMimeData> data) {
    ++writes_;
    set_content(content_of(*data));
    return true;
}

bool FakeClipboard::write_primary(std::unique_ptr<QMimeData> data) {
    if (!primary_available_)
        return false;
    std::lock_guard lock(mutex_);
    primary_ = content_of(*data);
    return true;
}

std::optional<FakeClipboard::Content> FakeClipboard::primary() const {
    std::lock_guard lock(mutex_);
    return primary_;
}

bool FakeClipboard::has_image() const {
    return content().contains(QStringLiteral("image/png"));
}

}  // namespace quarlo
