#include "platform/x11/system_clipboard.h"

#include "platform/x11/x11_clipboard_manager.h"
#include "platform/x11/x11_content_probe.h"
#include "platform/x11/x11_display.h"
#include "platform/x11/x11_selection_reader.h"
#include "platform/x11/x11_selection_watcher.h"
#include "platform/x11/x11_text_targets.h"
#include "utils/constants.h"
#include "utils/image_bytes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <xcb/xcb.h>

#include <functional>

namespace quarlo {
namespace {

const QString TEXT = QStringLiteral("text/plain");

QStringList with_text_alias(QStringList formats) {
    for (const QString& target : x11_text_targets()) {
        if (formats.contains(target)) {
            if (!formats.contains(TEXT))
                formats.append(TEXT);
            break;
        }
    }
    return formats;
}

// A result cut after `max_bytes` + 1 bytes, as every reader hands it over.
QByteArray cut_after_limit(QByteArray bytes, qsizetype max_bytes) {
    if (bytes.size() > max_bytes)
        bytes.truncate(max_bytes + 1);
    return bytes;
}

class OwnContentReader : public ClipboardReader {
public:
    explicit OwnContentReader(QMap<QString, QByteArray> content) : content_(std::move(content)) {}
    QStringList formats() override { return with_text_alias(content_.keys()); }
    std::optional<QByteArray> data(const QString& format, qsizetype max_bytes) override {
        for (const QString& name : format == TEXT ? x11_text_targets() : QStringList{format}) {
            if (const auto it = content_.constFind(name); it != content_.cend())
                return cut_after_limit(*it, max_bytes);
        }
        return std::nullopt;
    }

private:
    QMap<QString, QByteArray> content_;
};

// What a read of another program's content tells the layer around it.
struct ForeignReadHooks {
    /// True once this program owns the clipboard again.
    std::function<bool()> superseded;
    /// The targets and text form read, with the limit the text was read with.
    std::function<void(const QStringList& targets, const QByteArray& text, qsizetype max_bytes)> saw_text;
    std::function<void()> ended;
    /// The read is cancelled: whatever holds the reader up ends too.
    std::function<void()> cancelled;
};

// Reads another program's content over the selection reader. Once this program has written
// the clipboard itself, the requests may be answered by our own window: nothing more is
// taken, so what the read gives is the other program's content or nothing.
class ForeignReader : public ClipboardReader {
public:
    using Patience = X11SelectionReader::Patience;

    ForeignReader(X11SelectionReader& reader, ForeignReadHooks hooks, Patience patience)
        : reader_(reader), hooks_(std::move(hooks)), patience_(patience) {}
    ~ForeignReader() override { hooks_.ended(); }
    QStringList formats() override {
        if (!formats_) {
            // An owner that does not answer costs one time-out; the rest of this read is empty.
            const SelectionReply reply = reader_.targets(
                &targets_, cancelled_, X11SelectionReader::GiveUps::Logged, patience_);
            dead_ = reply.gave_up || hooks_.superseded();
            formats_ = dead_ ? QStringList() : with_text_alias(targets_);
        }
        return *formats_;
    }
    std::optional<QByteArray> data(const QString& format, qsizetype max_bytes) override {
        const QStringList offered = formats();
        if (dead_)
            return std::nullopt;
        if (format != TEXT)
            return offered.contains(format) ? read(format, max_bytes) : std::nullopt;
        // Only what the owner listed: some owners answer any target with their bytes (xclip
        // does), which are then in the encoding of the target they offered.
        for (const QString& target : x11_text_targets()) {
            if (!targets_.contains(target))
                continue;
            std::optional<QByteArray> bytes = read(target, max_bytes);
            if (bytes) {
                hooks_.saw_text(targets_, *bytes, max_bytes);
                return x11_text_as_utf8(target, *bytes);
            }
            if (dead_)
                return bytes;
        }
        return std::nullopt;
    }
    void cancel() override {
        cancelled_ = true;
        hooks_.cancelled();
        reader_.interrupt();
    }

private:
    std::optional<QByteArray> read(const QString& target, qsizetype max_bytes) {
        if (hooks_.superseded()) {
            dead_ = true;
            return std::nullopt;
        }
        SelectionReply reply = reader_.read(target, max_bytes, cancelled_,
                                            X11SelectionReader::GiveUps::Logged, patience_);
        dead_ = reply.gave_up || hooks_.superseded();
        return dead_ ? std::nullopt : std::move(reply.bytes);
    }

    X11SelectionReader& reader_;
    ForeignReadHooks hooks_;
    const Patience patience_;
    std::atomic<bool> cancelled_{false};
    QStringList targets_;
    std::optional<QStringList> formats_;
    bool dead_ = false;
};

class EmptyReader : public ClipboardReader {
public:
    QStringList formats() override { return {}; }
    std::optional<QByteArray> data(const QString&, qsizetype) override { return std::nullopt; }
};

// What we offer, in the forms other programs and our own reads ask for.
QMap<QString, QByteArray> served_content_of(const QMimeData& data) {
    QMap<QString, QByteArray> copy;
    for (const QString& format : data.formats())
        copy.insert(format, data.data(format));
    if (data.hasText())
        copy.insert(x11_text_targets().first(), data.text().toUtf8());
    if (data.hasImage() && !copy.contains(QStringLiteral("image/png"))) {
        if (const QByteArray png = encode_image(qvariant_cast<QImage>(data.imageData()), "PNG");
            !png.isEmpty())
            copy.insert(QStringLiteral("image/png"), png);
    }
    if (data.hasUrls() && !copy.contains(QStringLiteral("text/uri-list"))) {
        QByteArray list;
        for (const QUrl& url : data.urls())
            list += url.toEncoded() + "\r\n";
        copy.insert(QStringLiteral("text/uri-list"), list);
    }
    copy.remove(QStringLiteral("application/x-qt-image"));
    return copy;
}

}  // namespace

SystemClipboard::SystemClipboard(std::unique_ptr<X11SelectionReader> foreign, QObject* parent)
    : ClipboardAccess(parent), foreign_(std::move(foreign)) {
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard)
            on_qt_changed();
    });
    if (!foreign_ || !foreign_->is_connected() || !x11_display_available())
        return;
    // Windows of this process are Qt's, made on its connection: their ids carry its base.
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const xcb_setup_t* setup = xcb_get_setup(x11->connection());
    own_resource_base_ = setup->resource_id_base;
    own_resource_mask_ = setup->resource_id_mask;
    probe_ = std::make_unique<X11ContentProbe>(
        *foreign_, [this](quint64 sequence) { return on_content_probed(sequence); },
        [this] {
            if (watcher_)
                watcher_->sync();
        });
    watcher_ = std::make_unique<X11SelectionWatcher>(
        [this](quint32 named, bool owner_gone, const std::function<quint32()>& owner_now) {
            on_owner_notice(named, owner_gone, owner_now);
        });
    if (!watcher_->is_running())
        watcher_.reset();
}

SystemClipboard::~SystemClipboard() {
    // Their threads call back into this object and into each other.
    manager_.reset();
    if (probe_)
        probe_->stop();
    watcher_.reset();
    probe_.reset();
}

bool SystemClipboard::is_ours(quint32 window) const {
    return window != 0 && own_resource_mask_ != 0 &&
           (window & ~own_resource_mask_) == own_resource_base_;
}

void SystemClipboard::forget_own_content_locked() {
    own_.reset();
    own_source_ = nullptr;
}

// On the watcher's thread, in the server's order of events.
void SystemClipboard::on_owner_notice(quint32 named, bool owner_gone,
                                      const std::function<quint32()>& owner_now) {
    std::optional<quint64> left;
    quint64 sequence = 0;
    {
        std::lock_guard lock(state_mutex_);
        // Our own write was counted as it was made. A change that our write has already
        // replaced is gone: what a read would find is ours.
        if (is_ours(named))
            return;
        const quint32 owner = owner_now();
        if (is_ours(owner))
            return;
        // Another program's content went with its owner, and nobody has the clipboard now.
        if (owner_gone && owner == 0 && !own_)
            left = sequence_.load();
        forget_own_content_locked();
        // Before the counter moves: a read of the content now offered starts after it.
        end_patient_waits();
        sequence = sequence_.fetch_add(1) + 1;
        if (owner != 0)
            probe_->watch(sequence);
        else
            probe_->unwatch();
    }
    announce_from_another_thread();
    if (left) {
        QMetaObject::invokeMethod(
            this, [this, left = *left, sequence] { Q_EMIT owner_left(left, sequence); },
            Qt::QueuedConnection);
    }
}

// On the manager's thread: a program about to exit asks to have its clipboard kept.
bool SystemClipboard::on_save_request() {
    // The notices the server sent before the request are counted first: the content asked
    // about is the one the counter names.
    if (watcher_)
        watcher_->sync();
    quint64 sequence = 0;
    {
        std::lock_guard lock(state_mutex_);
        if (own_)
            return false;
        sequence = sequence_.load();
    }
    return ask_to_keep(sequence);
}

void SystemClipboard::keep_handler_changed(bool present) {
    if (!present) {
        manager_.reset();
        return;
    }
    if (manager_ || !watcher_)
        return;
    manager_ = std::make_unique<X11ClipboardManager>([this] { return on_save_request(); });
    if (!manager_->is_running())
        manager_.reset();
}

// On the probe's thread: the owner kept the clipboard and changed what it offers.
bool SystemClipboard::on_content_probed(quint64 sequence) {
    {
        std::lock_guard lock(state_mutex_);
        if (sequence_.load() != sequence)
            return false;
        end_patient_waits();
        sequence_.fetch_add(1);
    }
    announce_from_another_thread();
    return true;
}

void SystemClipboard::announce_from_another_thread() {
    notify_change_listeners();
    QMetaObject::invokeMethod(this, [this] { Q_EMIT changed(); }, Qt::QueuedConnection);
}

void SystemClipboard::on_qt_changed() {
    if (writing_)
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard->ownsClipboard()) {
        // A copy from one of our own widgets: Qt wrote it without us. A notice about data
        // we already serve (an owner that went away just before our write) changes nothing.
        const QMimeData* data = clipboard->mimeData(QClipboard::Clipboard);
        if (!data)
            return;
        {
            std::lock_guard lock(state_mutex_);
            if (data == own_source_)
                return;
        }
        take_own_content(served_content_of(*data), data);
        return;
    }
    // Another program's change; the watcher counts those, and Qt's notice is all there is
    // without one.
    if (watcher_)
        return;
    {
        std::lock_guard lock(state_mutex_);
        forget_own_content_locked();
        end_patient_waits();
        sequence_.fetch_add(1);
    }
    notify_change_listeners();
    Q_EMIT changed();
}

void SystemClipboard::take_own_content(Content content, const QMimeData* source) {
    {
        std::lock_guard lock(state_mutex_);
        own_ = std::move(content);
        own_source_ = source;
        if (probe_)
            probe_->unwatch();
        end_patient_waits();
        sequence_.fetch_add(1);
    }
    notify_change_listeners();
    Q_EMIT changed();
}

std::optional<quint64> SystemClipboard::sequence_number() const {
    return sequence_.load();
}

void SystemClipboard::end_patient_waits() {
    if (foreign_)
        foreign_->clipboard_changed();
}

std::unique_ptr<ClipboardReader> SystemClipboard::open() {
    return open_reader(false);
}

std::unique_ptr<ClipboardReader> SystemClipboard::open_patient() {
    return open_reader(true);
}

std::unique_ptr<ClipboardReader> SystemClipboard::open_reader(bool patient) {
    quint64 sequence = 0;
    {
        std::lock_guard lock(state_mutex_);
        if (own_)
            return std::make_unique<OwnContentReader>(*own_);
        sequence = sequence_.load();
    }
    if (!foreign_ || !foreign_->is_connected())
        return std::make_unique<EmptyReader>();
    ForeignReadHooks hooks;
    hooks.superseded = [this] {
        std::lock_guard lock(state_mutex_);
        return own_.has_value();
    };
    hooks.saw_text = [this, sequence](const QStringList& targets, const QByteArray& text,
                                      qsizetype max_bytes) {
        if (probe_ && max_bytes == MAX_ITEM_SIZE)
            probe_->saw(sequence, targets, text);
    };
    hooks.ended = [this] {
        if (probe_)
            probe_->read_ended();
    };
    hooks.cancelled = [this] {
        if (probe_)
            probe_->cancel_asking();
    };
    if (probe_)
        probe_->read_started();
    return std::make_unique<ForeignReader>(
        *foreign_, std::move(hooks),
        patient ? ForeignReader::Patience::Patient : ForeignReader::Patience::Brief);
}

bool SystemClipboard::write(std::unique_ptr<QMimeData> data) {
    Content copy = served_content_of(*data);
    {
        // Held through the change of owner, so the watcher asks who owns the clipboard either
        // before our write (and forgets nothing of it) or after it.
        std::lock_guard lock(state_mutex_);
        own_ = std::move(copy);
        own_source_ = data.get();
        if (probe_)
            probe_->unwatch();
        end_patient_waits();
        writing_ = true;
        QGuiApplication::clipboard()->setMimeData(data.release(), QClipboard::Clipboard);
        writing_ = false;
        sequence_.fetch_add(1);
    }
    notify_change_listeners();
    Q_EMIT changed();
    return true;
}

bool SystemClipboard::write_primary(std::unique_ptr<QMimeData> data) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection())
        return false;
    clipboard->setMimeData(data.release(), QClipboard::Selection);
    return true;
}

bool SystemClipboard::has_image() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    return data && (data->hasImage() || data->hasFormat(QStringLiteral("image/png")));
}

}  // namespace quarlo
