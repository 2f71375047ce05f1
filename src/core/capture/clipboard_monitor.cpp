#include "core/capture/clipboard_monitor.h"

#include "core/capture/capture_pause.h"
#include "core/capture/clipboard_conversions.h"
#include "core/capture/clipboard_file_list.h"
#include "core/capture/file_snapshot.h"
#include "core/capture/self_copy_guard.h"
#include "core/capture/source_app_detector.h"
#include "core/store/database.h"
#include "core/store/long_text_words.h"
#include "core/store/store_failure_kind.h"
#include "core/store/store_routines.h"
#include "core/tasks/worker_pool.h"
#include "platform/clipboard_access.h"
#include "utils/clock.h"
#include "utils/config_manager.h"
#include "utils/constants.h"
#include "utils/duplicate_normalizer.h"
#include "utils/link_recognition.h"
#include "utils/privacy_rules.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"
#include "utils/sha256.h"

#include <QBuffer>
#include <QImageReader>
#include <QLoggingCategory>
#include <QScopeGuard>

#include <pthread.h>

#include <algorithm>

Q_LOGGING_CATEGORY(lcMonitor, "clipboard_monitor")

namespace quarlo {

/// One change as read: what it is, the bytes that identify it and where it came from.
struct ObservedChange {
    QString type;
    QByteArray identity;
    QString identity_hash;
    QString text;
    QStringList paths;
    QList<Record> formats;
    ActiveAppDetails app;
    bool secret = false;
    std::optional<quint64> sequence;
};

namespace {

using namespace std::chrono_literals;

constexpr qint64 SECONDARY_FORMAT_BUDGET = 2097152;
// Room for the transport header and its offsets in front of an HTML payload.
constexpr qint64 HTML_HEADER_ALLOWANCE = 4096;
// A file list longer than this is no selection a user made.
constexpr qint64 MAX_FILE_LIST_BYTES = 64 * 1024 * 1024;
const QString PNG = QStringLiteral("image/png");
const QString BMP = QStringLiteral("image/bmp");
const QString TEXT = QStringLiteral("text/plain");
const QString HTML = QStringLiteral("text/html");
const QString RTF = QStringLiteral("text/rtf");

// A PNG another program offers, kept as it is once its size is known to be safe and it
// decodes; the size comes from the header, before any pixel is decoded.
std::optional<QByteArray> checked_png(const QByteArray& png) {
    QBuffer buffer;
    buffer.setData(png);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "PNG");
    if (!image_size_allowed(reader.size(), "PNG")) {
        qCDebug(lcMonitor, "PNG image dimensions exceed the safe limit.");
        return std::nullopt;
    }
    if (reader.read().isNull()) {
        qCDebug(lcMonitor, "PNG read failed: %s", qUtf8Printable(reader.errorString()));
        return std::nullopt;
    }
    return png;
}

// Images other programs offer without PNG, converted to it; the first offered is taken.
const QStringList CONVERTED_IMAGES = {QStringLiteral("image/jpeg"), QStringLiteral("image/gif"),
                                      QStringLiteral("image/svg+xml")};

std::optional<QByteArray> read_image(ClipboardReader& reader, const QStringList& formats) {
    const auto take = [&](const QString& format) -> std::optional<QByteArray> {
        std::optional<QByteArray> bytes = reader.data(format, MAX_ITEM_SIZE);
        if (!bytes || bytes->isEmpty()) {
            qCDebug(lcMonitor, "Image read failed: %s", "empty image");
            return std::nullopt;
        }
        if (bytes->size() > MAX_ITEM_SIZE) {
            qCWarning(lcMonitor, "Clipboard image too large (%lld B) - skipped.", static_cast<long long>(bytes->size()));
            return std::nullopt;
        }
        return bytes;
    };
    if (formats.contains(PNG)) {
        if (const std::optional<QByteArray> png = take(PNG))
            return checked_png(*png);
    } else if (formats.contains(BMP)) {
        if (const std::optional<QByteArray> bmp = take(BMP))
            return dib_to_png(bmp_file_to_dib(*bmp));
    } else {
        for (const QString& format : CONVERTED_IMAGES) {
            if (formats.contains(format)) {
                const std::optional<QByteArray> bytes = take(format);
                return bytes ? image_to_png(*bytes, format) : std::nullopt;
            }
        }
    }
    return std::nullopt;
}

// What a read copy holds in memory while it waits for the store.
qint64 held_bytes(const ObservedChange& change) {
    qint64 bytes = change.identity.size() + change.text.size() * qint64(sizeof(QChar));
    for (const QString& path : change.paths)
        bytes += path.size() * qint64(sizeof(QChar));
    for (const Record& format : change.formats) {
        bytes += format.value(record::TEXT_VALUE).toString().size() * qint64(sizeof(QChar));
        bytes += format.value(record::DATA_BLOB).toByteArray().size();
    }
    return bytes;
}

bool has_visible_character(QStringView text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return !c.isSpace(); });
}

// The text's UTF-8 as read, when decoding it replaced nothing: valid and without the byte order
// mark the decoder drops. A megabyte is then not encoded again.
QByteArray utf8_of(const QString& text, const QByteArray& read) {
    if (read.isValidUtf8() && !read.startsWith("\xEF\xBB\xBF"))
        return read;
    return text.toUtf8();
}

// The image, then the file list, then the text: the first kind that yields something wins.
void read_primary(ClipboardReader& reader, ObservedChange& change) {
    const QStringList formats = reader.formats();
    if (const std::optional<QByteArray> png = read_image(reader, formats)) {
        change.type = QStringLiteral("image");
        change.identity = *png;
        return;
    }
    if (const QStringList paths = read_offered_paths(reader, MAX_FILE_LIST_BYTES).value_or(QStringList());
        !paths.isEmpty()) {
        change.type = QStringLiteral("filepath");
        change.paths = paths;
        change.text = paths.join(QLatin1Char('\n'));
        change.identity = change.text.toUtf8();
        return;
    }
    if (formats.contains(TEXT)) {
        // Read just past the largest storable text, so a larger one is still refused as too
        // large without all of it being read.
        QByteArray bytes = reader.data(TEXT, MAX_ITEM_SIZE).value_or(QByteArray());
        // A clipboard text ends at its first NUL, as the system's own text format does.
        if (const qsizetype nul = bytes.indexOf('\0'); nul >= 0)
            bytes.truncate(nul);
        const QString text = QString::fromUtf8(bytes);
        if (has_visible_character(text)) {
            change.text = text;
            change.type = normalize_url(text).isNull() ? QStringLiteral("text") : QStringLiteral("link");
            change.identity = utf8_of(text, bytes);
        }
    }
}

QList<Record> read_secondary(ClipboardReader& reader) {
    const QStringList formats = reader.formats();
    QList<Record> kept;
    qint64 used = 0;
    const auto keep = [&](Record format, qint64 size) {
        if (size == 0 || used + size > SECONDARY_FORMAT_BUDGET)
            return;
        used += size;
        kept.append(std::move(format));
    };
    if (formats.contains(HTML)) {
        const qint64 limit = SECONDARY_FORMAT_BUDGET + HTML_HEADER_ALLOWANCE;
        if (const std::optional<QByteArray> bytes = reader.data(HTML, limit); bytes && bytes->size() <= limit) {
            const QString html = strip_html_transport_header(*bytes);
            keep({{record::FORMAT_NAME, QStringLiteral("html")}, {record::MIME_TYPE, HTML},
                  {record::TEXT_VALUE, html}, {record::DATA_BLOB, QVariant()}},
                 html.toUtf8().size());
        }
    }
    if (formats.contains(RTF) && used < SECONDARY_FORMAT_BUDGET) {
        const qint64 room = SECONDARY_FORMAT_BUDGET - used;
        if (const std::optional<QByteArray> bytes = reader.data(RTF, room); bytes && bytes->size() <= room) {
            keep({{record::FORMAT_NAME, QStringLiteral("rtf")}, {record::MIME_TYPE, RTF},
                  {record::TEXT_VALUE, QVariant()}, {record::DATA_BLOB, *bytes}},
                 bytes->size());
        }
    }
    return kept;
}

}  // namespace

// A reader that stop() can cancel while it reads; once stop was asked, it reads nothing.
class ClipboardMonitor::TrackedRead {
public:
    TrackedRead(ClipboardMonitor& monitor, ClipboardReader& reader) : monitor_(monitor) {
        std::lock_guard lock(monitor_.mutex_);
        if (monitor_.stop_set_)
            reader.cancel();
        else
            monitor_.current_reader_ = &reader;
    }
    ~TrackedRead() {
        std::lock_guard lock(monitor_.mutex_);
        monitor_.current_reader_ = nullptr;
    }
    TrackedRead(const TrackedRead&) = delete;
    TrackedRead& operator=(const TrackedRead&) = delete;

private:
    ClipboardMonitor& monitor_;
};

ClipboardMonitor::ClipboardMonitor(Services services, NewItemCallback on_new_item,
                                   std::chrono::milliseconds interval)
    : services_(services), on_new_item_(std::move(on_new_item)), interval_(interval) {}

ClipboardMonitor::~ClipboardMonitor() {
    stop();
}

void ClipboardMonitor::set_store_failure_callback(StoreFailureCallback on_store_failure) {
    std::lock_guard lock(mutex_);
    on_store_failure_ = std::move(on_store_failure);
}

void ClipboardMonitor::set_capture_callback(CaptureCallback on_capture) {
    std::lock_guard lock(mutex_);
    on_capture_ = std::move(on_capture);
}

void ClipboardMonitor::start() {
    {
        std::lock_guard lock(mutex_);
        if (thread_.joinable())
            return;
        stop_set_ = false;
        wake_set_ = false;
        // Only the counter is taken here; the content is read by the worker, since another
        // program may take its time to hand it over.
        seed_sequence_ = services_.clipboard.sequence_number();
        notices_at_start_ = notices_;
        store_ = std::make_unique<WorkerPool>(QStringLiteral("qc-clip-store"), 1);
        thread_ = std::thread([this] { run(); });
    }
    // Straight from the thread that noticed a change, never by way of the interface thread.
    // Outside the lock: a listener is called under the clipboard's own lock.
    listener_ = services_.clipboard.add_change_listener([this] { notify_clipboard_changed(); });
    qCInfo(lcMonitor, "ClipboardMonitor started (interval=%.2fs).", double(interval_.count()) / 1000.0);
}

void ClipboardMonitor::stop() {
    if (listener_) {
        services_.clipboard.remove_change_listener(*listener_);
        listener_.reset();
    }
    std::thread thread;
    {
        std::lock_guard lock(mutex_);
        if (!thread_.joinable())
            return;
        stop_set_ = true;
        wake_set_ = true;
        // A read waiting on another program ends now rather than at its time-out.
        if (current_reader_)
            current_reader_->cancel();
        thread = std::move(thread_);
    }
    wake_.notify_all();
    // The threads must never outlive the database; what was read is stored, not dropped.
    thread.join();
    store_->drain();
    store_->shutdown();
    qCInfo(lcMonitor, "ClipboardMonitor stopped.");
}

bool ClipboardMonitor::is_running() const {
    std::lock_guard lock(mutex_);
    return thread_.joinable();
}

void ClipboardMonitor::set_native_events_active(bool active) {
    {
        std::lock_guard lock(mutex_);
        native_events_ = active;
        wake_set_ = true;
    }
    wake_.notify_all();
}

void ClipboardMonitor::notify_clipboard_changed() {
    {
        std::lock_guard lock(mutex_);
        wake_set_ = true;
        ++notices_;
    }
    wake_.notify_all();
}

bool ClipboardMonitor::stopping() const {
    std::lock_guard lock(mutex_);
    return stop_set_;
}

bool ClipboardMonitor::noticed_a_change_since_start() const {
    std::lock_guard lock(mutex_);
    return notices_ != notices_at_start_;
}

void ClipboardMonitor::run() {
    // The kernel keeps 15 characters of a thread's name and refuses a longer one.
    pthread_setname_np(pthread_self(), "qc-clip-monitor");
    seed();
    for (;;) {
        if (stopping())
            return;
        try {
            poll();
        } catch (const std::exception& e) {
            qCDebug(lcMonitor, "Clipboard poll error: %s", e.what());
        }
        wait_for_wake();
    }
}

// What is on the clipboard when capture starts is noted, never stored.
void ClipboardMonitor::seed() {
    try {
        if (std::unique_ptr<ClipboardReader> reader = services_.clipboard.open()) {
            ObservedChange seed;
            {
                const TrackedRead tracked(*this, *reader);
                read_primary(*reader, seed);
            }
            // Content read after a newer copy came in may be that copy: it is left to the
            // first poll. The counter tells; without one, a change notice does.
            const bool unchanged = services_.clipboard.sequence_number() == seed_sequence_ &&
                                   !noticed_a_change_since_start();
            if (!seed.identity.isEmpty() && unchanged && !stopping())
                last_hash_ = sha256_hex(seed.identity);
        }
        last_sequence_ = seed_sequence_;
        raced_sequence_.reset();
    } catch (const std::exception& e) {
        qCDebug(lcMonitor, "ClipboardMonitor: seed failed (non-fatal): %s", e.what());
    }
}

void ClipboardMonitor::wait_for_wake() {
    std::unique_lock lock(mutex_);
    const auto timeout = native_events_ ? std::chrono::milliseconds(10000) : interval_;
    wake_.wait_for(lock, timeout, [this] { return wake_set_ || stop_set_; });
    wake_set_ = false;
}

bool ClipboardMonitor::pause_unless_stopped(std::chrono::milliseconds delay) {
    std::unique_lock lock(mutex_);
    return !wake_.wait_for(lock, delay, [this] { return stop_set_; });
}

std::optional<ObservedChange> ClipboardMonitor::find_change() {
    std::optional<quint64> sequence;
    std::unique_ptr<ClipboardReader> reader;
    for (const auto delay : {0ms, 15ms, 30ms, 60ms}) {
        if (delay > 0ms && !pause_unless_stopped(delay))
            return std::nullopt;
        // The counter and the open under the clipboard-access lock, so no guarded write is
        // half done: what is opened is the content of `sequence`. The lock is never held
        // while another program is asked for its content.
        const auto access = services_.guard.monitor_clipboard_access();
        sequence = services_.clipboard.sequence_number();
        if (sequence && sequence == last_sequence_)
            return std::nullopt;
        // This thread may wait for an owner slow to answer: the next change ends the wait.
        reader = services_.clipboard.open_patient();
        if (reader)
            break;
    }
    if (!reader)
        return std::nullopt;

    ObservedChange change;
    change.app = services_.detector.get_active_app_details();
    {
        const TrackedRead tracked(*this, *reader);
        read_primary(*reader, change);
        change.formats = read_secondary(*reader);
        change.secret = reader->is_secret();
    }
    reader.reset();
    // A read that stop() cut short is incomplete: nothing of it counts.
    if (stopping())
        return std::nullopt;

    // A guarded write that raised the counter during the read has registered its change by
    // the time this lock is free.
    const auto access = services_.guard.monitor_clipboard_access();
    const std::optional<quint64> observed = services_.clipboard.sequence_number();
    // A copy made during the read raises the counter after `sequence` was taken. Remembering
    // `sequence` (not `observed`) makes the next poll read that newer copy instead of taking
    // it as seen; the content read belongs to `sequence`.
    const std::optional<quint64> seen = sequence ? sequence : observed;

    if (change.identity.isEmpty()) {
        if (seen) {
            last_sequence_ = seen;
            report_capture({*seen, std::nullopt, QString(), QString()});
        }
        return std::nullopt;
    }
    const QString hash = sha256_hex(change.identity);
    if (!observed && hash == last_hash_)
        return std::nullopt;
    // The owner may already have answered with that newer copy: read again at its counter, the
    // same content is the copy just stored, not a second one.
    if (sequence && sequence == raced_sequence_ && hash == last_hash_) {
        raced_sequence_.reset();
        last_sequence_ = sequence;
        return std::nullopt;
    }
    raced_sequence_ = sequence && observed != sequence ? observed : std::nullopt;
    last_hash_ = hash;
    change.identity_hash = hash;
    change.sequence = seen;
    if (seen)
        last_sequence_ = seen;
    if (services_.guard.should_suppress_clipboard(seen, hash, change.identity)) {
        qCDebug(lcMonitor, "Clipboard item suppressed by internal guard.");
        return std::nullopt;
    }
    return change;
}

void ClipboardMonitor::poll() {
    {
        // While the damaged store waits for its recovery, nothing more is read.
        std::lock_guard lock(mutex_);
        if (held_)
            return;
    }
    if (std::optional<ObservedChange> change = find_change())
        store_change(std::move(*change));
}

// The store may be busy for a while (upkeep, a clean-up's batches, a checkpoint, a slow
// disk): its writes wait on a thread of their own, in the order the copies were read, so the
// next copy is read at once, before an owner that copies and exits is gone.
bool ClipboardMonitor::queue_for_store(qint64 bytes, std::function<void()> work) {
    const qint64 waiting = store_queue_bytes_.load();
    if (waiting > 0 && waiting + bytes > STORE_QUEUE_BYTES) {
        ++store_refusals_;
        qCWarning(lcMonitor,
                  "Clipboard item dropped: %lld B of copies already wait for the store (%lld "
                  "dropped so far).",
                  static_cast<long long>(waiting), static_cast<long long>(store_refusals_));
        return false;
    }
    store_queue_bytes_ += bytes;
    const bool queued = store_->submit([this, bytes, work = std::move(work)] {
        try {
            work();
        } catch (const std::exception& e) {
            qCDebug(lcMonitor, "Clipboard poll error: %s", e.what());
        }
        store_queue_bytes_ -= bytes;
    });
    if (!queued)
        store_queue_bytes_ -= bytes;
    return queued;
}

void ClipboardMonitor::count_refusal(const QString& reason) {
    queue_for_store(reason.size() * qint64(sizeof(QChar)), [this, reason] {
        try {
            services_.database.record_privacy_stat(reason);
        } catch (const std::exception&) {
            // Counting is informational; capture goes on.
        }
    });
}

// Every copy the store fails on goes to the callback; the log says each kind of failure
// once until a copy is stored again, so a full disk does not flood it.
void ClipboardMonitor::report_store_failure(const StoreFailure& failure) {
    if (!store_failures_.contains(failure.error)) {
        store_failures_.append(failure.error);
        qCWarning(lcMonitor, "Clipboard item could not be stored: %s", qUtf8Printable(failure.error));
    }
    StoreFailureCallback callback;
    {
        std::lock_guard lock(mutex_);
        callback = on_store_failure_;
    }
    if (!callback)
        return;
    try {
        callback(failure);
    } catch (const std::exception& e) {
        qCCritical(lcMonitor, "on_store_failure callback raised: %s", e.what());
    }
}

void ClipboardMonitor::report_capture(const CaptureOutcome& outcome) {
    CaptureCallback callback;
    {
        std::lock_guard lock(mutex_);
        callback = on_capture_;
    }
    if (!callback)
        return;
    try {
        callback(outcome);
    } catch (const std::exception& e) {
        qCCritical(lcMonitor, "on_capture callback raised: %s", e.what());
    }
}

void ClipboardMonitor::store_change(ObservedChange change) {
    // Whatever becomes of the copy is told once: here when it is not stored, otherwise by the
    // store after its row and formats are written.
    const std::optional<quint64> sequence = change.sequence;
    const CaptureOutcome unstored{sequence.value_or(0), std::nullopt, change.type, change.identity_hash};
    auto tell_unstored = qScopeGuard([&] {
        if (sequence)
            report_capture(unstored);
    });
    const PauseState pause = get_pause_state(services_.settings, services_.clock);
    if (pause.paused) {
        qCDebug(lcMonitor, "Clipboard item ignored because monitoring is paused (%s).", qUtf8Printable(pause.mode));
        return;
    }
    const QVariantMap config = services_.settings.all();
    if (variant_to_bool(config.value(keys::PRIVACY_SKIP_PRIVATE_WINDOWS), false) &&
        is_private_window_title(change.app.window_title)) {
        qCDebug(lcMonitor, "Skipping clipboard item from private/incognito window.");
        count_refusal(QStringLiteral("private_window"));
        return;
    }
    // The owner said the content is secret (a password manager): kept out like a refusal.
    if (change.secret) {
        qCDebug(lcMonitor, "Skipping clipboard item its owner marked as secret.");
        count_refusal(QStringLiteral("filtered"));
        return;
    }
    const PrivacyDecision decision =
        should_store_clip(change.type == QStringLiteral("image") ? QString() : change.text,
                          change.app.source_app, change.app.exe, change.type, config);
    if (!decision.allow) {
        qCDebug(lcMonitor, "Skipping clipboard item by privacy/smart rule: %s", qUtf8Printable(decision.reason));
        count_refusal(decision.reason.isEmpty() ? QStringLiteral("filtered") : decision.reason);
        return;
    }

    if (change.type != QStringLiteral("filepath") && change.identity.size() > MAX_ITEM_SIZE) {
        qCWarning(lcMonitor, "Clipboard item too large (%lld B) - skipped.",
                  static_cast<long long>(change.identity.size()));
        return;
    }
    const qint64 bytes = held_bytes(change);
    if (queue_for_store(bytes,
                        [this, change = std::move(change), config] { write_change(change, config); }))
        tell_unstored.dismiss();
}

void ClipboardMonitor::write_change(const ObservedChange& change, const QVariantMap& config) {
    qint64 size = change.identity.size();
    AddItemOptions options;
    options.source_app = change.app.source_app;
    if (change.type == QStringLiteral("filepath")) {
        // Shutdown does not wait for a snapshot of large files: the item keeps its paths.
        const FileSnapshot snapshot = create_file_snapshot(
            change.paths,
            snapshot_limit_from_setting(config.value(keys::FILE_SNAPSHOT_LIMIT_MB, defaults::FILE_SNAPSHOT_LIMIT_MB)),
            MAX_SNAPSHOT_ENTRIES, [this] { return stopping(); });
        if (snapshot.cancelled)
            qCInfo(lcMonitor, "File snapshot cancelled at shutdown: the item is kept as paths only.");
        if (snapshot.total_size != 0)
            size = snapshot.total_size;
        options.content_text = change.text;
        if (snapshot.captured)
            options.content_blob = snapshot.bytes;
        qCDebug(lcMonitor, "File clipboard entry: paths=%lld snapshot=%s size=%lldB",
                static_cast<long long>(change.paths.size()), snapshot.captured ? "true" : "false",
                static_cast<long long>(size));
    } else if (change.type == QStringLiteral("image")) {
        options.content_blob = change.identity;
    } else {
        options.content_text = change.text;
        options.content_text_utf8 = change.identity;
        options.content_hash_value = change.identity_hash;
        NormalizeOptions near;
        near.collapse_whitespace = variant_to_bool(config.value(keys::SMART_IGNORE_WHITESPACE), false);
        near.strip_url_tracking = variant_to_bool(config.value(keys::SMART_IGNORE_URL_TRACKING), false);
        near.ignore_url_trailing_slash =
            variant_to_bool(config.value(keys::SMART_IGNORE_URL_TRAILING_SLASH), false);
        options.normalized_hash_value = normalized_hash(change.text, near, change.identity_hash);
        options.use_normalized_duplicate = variant_to_bool(config.value(keys::SMART_SKIP_SIMILAR_TEXT), false);
        options.defer_long_text_words = true;
    }

    PendingWrite write{change.type, size, std::move(options), std::move(change.formats), change.text,
                       change.app.source_app, change.sequence, change.identity_hash};
    write_item(write, true);
}

// A copy the store fails on because its file is damaged is kept, with those read after it, and
// capture waits until the recovery is over: nothing read is lost to the damage.
void ClipboardMonitor::write_item(PendingWrite& write, bool hold_on_damage) {
    // A kept copy is not stored yet: told as such, so a program handing its clipboard over
    // is not kept waiting for the recovery.
    const bool has_sequence = write.sequence.has_value();
    CaptureOutcome outcome{write.sequence.value_or(0), std::nullopt, write.type, write.identity_hash};
    const auto tell = qScopeGuard([&] {
        if (has_sequence)
            report_capture(outcome);
    });
    if (hold_on_damage) {
        std::lock_guard lock(mutex_);
        if (held_) {
            held_writes_.push_back(std::move(write));
            return;
        }
    }
    std::optional<qint64> id;
    try {
        id = services_.database.add_item(write.type, write.size, write.options);
    } catch (const std::exception& e) {
        const StoreFailureKind kind = store_failure_kind(e);
        const bool kept = hold_on_damage && kind == StoreFailureKind::Damaged;
        if (kept) {
            std::lock_guard lock(mutex_);
            held_writes_.push_back(std::move(write));
            held_ = true;
        }
        report_store_failure({kind, QString::fromUtf8(e.what()), kept});
        return;
    }
    if (!id)
        return;
    outcome.item_id = id;
    store_failures_.clear();
    if (!write.formats.isEmpty()) {
        try {
            services_.database.replace_clipboard_formats(*id, write.formats);
        } catch (const std::exception& e) {
            qCDebug(lcMonitor, "Secondary clipboard formats were not stored: %s", e.what());
        }
    }
    const auto [row, revision] = services_.database.get_committed_item(*id);
    Record committed;
    if (row) {
        committed = *row;
    } else {
        const QString now = utc_time_text(services_.clock.now_utc());
        const AddItemOptions& options = write.options;
        committed = {{record::ID, *id},
                     {record::CONTENT_TYPE, write.type},
                     {record::CONTENT_TEXT, write.type == QStringLiteral("image") ? QVariant() : QVariant(write.text)},
                     {record::CONTENT_BLOB, options.content_blob ? QVariant(*options.content_blob) : QVariant()},
                     {record::SOURCE_APP, write.source_app},
                     {record::CREATED_AT, now},
                     {record::UPDATED_AT, now},
                     {record::IS_PINNED, 0},
                     {record::SIZE_BYTES, write.size}};
    }
    committed.insert(record::HISTORY_REVISION, revision);
    qCDebug(lcMonitor, "Saved %s - id=%lld size=%lldB source='%s'", qUtf8Printable(write.type),
            static_cast<long long>(*id), static_cast<long long>(write.size), qUtf8Printable(write.source_app));
    if (on_new_item_) {
        try {
            on_new_item_(committed);
        } catch (const std::exception& e) {
            qCCritical(lcMonitor, "on_new_item callback raised: %s", e.what());
        }
    }
    if (write.options.defer_long_text_words && may_be_long_text(write.options.content_text)) {
        try {
            services_.database.index_long_text_words();
        } catch (const std::exception& e) {
            // The next start indexes them.
            qCWarning(lcMonitor, "Words of a long text were not indexed: %s", e.what());
        }
    }
}

void ClipboardMonitor::resume_after_recovery() {
    {
        std::lock_guard lock(mutex_);
        held_ = false;
        wake_set_ = true;
        // Ahead of anything read from now on, in the order they were read. Once: a second
        // failure is reported, not kept again.
        if (!held_writes_.empty() && thread_.joinable()) {
            queue_for_store(0, [this, held = std::exchange(held_writes_, {})]() mutable {
                for (PendingWrite& write : held)
                    write_item(write, false);
            });
        }
    }
    wake_.notify_all();
}

bool ClipboardMonitor::write_held_now() {
    std::deque<PendingWrite> held;
    {
        std::lock_guard lock(mutex_);
        if (thread_.joinable())
            return false;
        held = std::exchange(held_writes_, {});
        held_ = false;
    }
    if (held.empty())
        return false;
    for (PendingWrite& write : held)
        write_item(write, false);
    return true;
}

}  // namespace quarlo
