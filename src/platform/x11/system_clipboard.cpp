#include "platform/x11/system_clipboard.h"

#include "platform/x11/x11_selection_reader.h"
#include "utils/image_bytes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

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

class OwnContentReader : public ClipboardReader {
public:
    explicit OwnContentReader(QMap<QString, QByteArray> content) : content_(std::move(content)) {}
    QStringList formats() override { return with_text_alias(content_.keys()); }
    std::optional<QByteArray> data(const QString& format) override {
        for (const QString& name : format == TEXT ? TEXT_TARGETS : QStringList{format}) {
            if (const auto it = content_.constFind(name); it != content_.cend())
                return *it;
        }
        return std::nullopt;
    }

private:
    QMap<QString, QByteArray> content_;
};

class ForeignReader : public ClipboardReader {
public:
    explicit ForeignReader(X11SelectionReader& reader) : reader_(reader) {}
    QStringList formats() override {
        if (!formats_) {
            const std::optional<QStringList> targets = reader_.targets();
            // An owner that does not answer costs one time-out; the rest of this read is empty.
            dead_ = reader_.timed_out();
            formats_ = with_text_alias(targets.value_or(QStringList()));
        }
        return *formats_;
    }
    std::optional<QByteArray> data(const QString& format) override {
        const QStringList offered = formats();
        if (dead_)
            return std::nullopt;
        if (format != TEXT)
            return offered.contains(format) ? read(format) : std::nullopt;
        for (const QString& target : TEXT_TARGETS) {
            if (!offered.contains(target))
                continue;
            std::optional<QByteArray> bytes = read(target);
            if (bytes && target == QStringLiteral("STRING"))
                return QString::fromLatin1(*bytes).toUtf8();
            if (bytes || dead_)
                return bytes;
        }
        return std::nullopt;
    }

private:
    std::optional<QByteArray> read(const QString& target) {
        std::optional<QByteArray> bytes = reader_.read(target);
        dead_ = reader_.timed_out();
        return bytes;
    }

    X11SelectionReader& reader_;
    std::optional<QStringList> formats_;
    bool dead_ = false;
};

class EmptyReader : public ClipboardReader {
public:
    QStringList formats() override { return {}; }
    std::optional<QByteArray> data(const QString&) override { return std::nullopt; }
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
        return std::make_unique<ForeignReader>(*foreign_);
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

bool SystemClipboard::has_image() const {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    return data && (data->hasImage() || data->hasFormat(QStringLiteral("image/png")));
}

}  // namespace quarlo
