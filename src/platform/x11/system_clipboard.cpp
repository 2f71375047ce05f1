#include "platform/x11/system_clipboard.h"

#include "platform/x11/x11_selection_reader.h"
#include "utils/image_bytes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include <functional>

namespace quarlo {
namespace {

const QString TEXT = QStringLiteral("text/plain");
// Text targets in order of preference; STRING is Latin-1.
const QStringList TEXT_TARGETS = {QStringLiteral("text/plain;charset=utf-8"),
                                  QStringLiteral("UTF8_STRING"), TEXT, QStringLiteral("STRING")};

QStringList with_text_alias(QStringList formats) {
    for (const QString& target : TEXT_TARGETS) {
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
        for (const QString& name : format == TEXT ? TEXT_TARGETS : QStringList{format}) {
            if (const auto it = content_.constFind(name); it != content_.cend())
                return cut_after_limit(*it, max_bytes);
        }
        return std::nullopt;
    }

private:
    QMap<QString, QByteArray> content_;
};

// Reads another program's content over the selection reader. Once this program has written
// the clipboard itself, the requests may be answered by our own window: nothing more is
// taken, so what the read gives is the other program's content or nothing.
class ForeignReader : public ClipboardReader {
public:
    ForeignReader(X11SelectionReader& reader, std::function<bool()> superseded)
        : reader_(reader), superseded_(std::move(superseded)) {}
    QStringList formats() override {
        if (!formats_) {
            QStringList targets;
            // An owner that does not answer costs one time-out; the rest of this read is empty.
            const SelectionReply reply = reader_.targets(&targets, cancelled_);
            dead_ = reply.gave_up || superseded_();
            formats_ = dead_ ? QStringList() : with_text_alias(targets);
        }
        return *formats_;
    }
    std::optional<QByteArray> data(const QString& format, qsizetype max_bytes) override {
        const QStringList offered = formats();
        if (dead_)
            return std::nullopt;
        if (format != TEXT)
            return offered.contains(format) ? read(format, max_bytes) : std::nullopt;
        for (const QString& target : TEXT_TARGETS) {
            if (!offered.contains(target))
                continue;
            std::optional<QByteArray> bytes = read(target, max_bytes);
            if (bytes && target == QStringLiteral("STRING"))
                return QString::fromLatin1(*bytes).toUtf8();
            if (bytes || dead_)
                return bytes;
        }
        return std::nullopt;
    }
    void cancel() override {
        cancelled_ = true;
        reader_.interrupt();
    }

private:
    std::optional<QByteArray> read(const QString& target, qsizetype max_bytes) {
        if (superseded_()) {
            dead_ = true;
            return std::nullopt;
        }
        SelectionReply reply = reader_.read(target, max_bytes, cancelled_);
        dead_ = reply.gave_up || superseded_();
        return dead_ ? std::nullopt : std::move(reply.bytes);
    }

    X11SelectionReader& reader_;
    std::function<bool()> superseded_;
    std::atomic<bool> cancelled_{false};
    std::optional<QStringList> formats_;
    bool dead_ = false;
};

class EmptyReader : public ClipboardReader {
public:
    QStringList formats() override { return {}; }
    std::optional<QByteArray> data(const QString&, qsizetype) override { return std::nullopt; }
};

}  // namespace

SystemClipboard::SystemClipboard(std::unique_ptr<X11SelectionReader> foreign, QObject* parent)
    : ClipboardAccess(parent), foreign_(std::move(foreign)) {
    connect(QGuiApplication::clipboard(), &QClipboard::changed, this, [this](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard)
            on_changed();
    });
}

SystemClipboard::~SystemClipboard() = default;

void SystemClipboard::on_changed() {
    if (!QGuiApplication::clipboard()->ownsClipboard()) {
        std::lock_guard lock(own_mutex_);
        own_.reset();
    }
    // The counter first: whoever is woken by the signal must see the new number.
    sequence_.fetch_add(1);
    Q_EMIT changed();
}

std::optional<quint64> SystemClipboard::sequence_number() const {
    return sequence_.load();
}

std::unique_ptr<ClipboardReader> SystemClipboard::open() {
    {
        std::lock_guard lock(own_mutex_);
        if (own_)
            return std::make_unique<OwnContentReader>(*own_);
    }
    if (foreign_ && foreign_->is_connected())
        return std::make_unique<ForeignReader>(*foreign_, [this] {
            std::lock_guard lock(own_mutex_);
            return own_.has_value();
        });
    return std::make_unique<EmptyReader>();
}

bool SystemClipboard::write(std::unique_ptr<QMimeData> data) {
    QMap<QString, QByteArray> copy;
    for (const QString& format : data->formats())
        copy.insert(format, data->data(format));
    if (data->hasText())
        copy.insert(TEXT_TARGETS.first(), data->text().toUtf8());
    if (data->hasImage() && !copy.contains(QStringLiteral("image/png"))) {
        if (const QByteArray png = encode_image(qvariant_cast<QImage>(data->imageData()), "PNG");
            !png.isEmpty())
            copy.insert(QStringLiteral("image/png"), png);
    }
    if (data->hasUrls() && !copy.contains(QStringLiteral("text/uri-list"))) {
        QByteArray list;
        for (const QUrl& url : data->urls())
            list += url.toEncoded() + "\r\n";
        copy.insert(QStringLiteral("text/uri-list"), list);
    }
    copy.remove(QStringLiteral("application/x-qt-image"));
    {
        std::lock_guard lock(own_mutex_);
        own_ = std::move(copy);
    }
    QGuiApplication::clipboard()->setMimeData(data.release(), QClipboard::Clipboard);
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
