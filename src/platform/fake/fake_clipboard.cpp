#include "platform/fake/fake_clipboard.h"

#include <QBuffer>
#include <QImage>
#include <QMimeData>

namespace quarlo {
namespace {

class ContentReader : public ClipboardReader {
public:
    explicit ContentReader(FakeClipboard::Content content) : content_(std::move(content)) {}
    QStringList formats() override { return content_.keys(); }
    std::optional<QByteArray> data(const QString& format) override {
        if (const auto it = content_.constFind(format); it != content_.cend())
            return *it;
        return std::nullopt;
    }

private:
    FakeClipboard::Content content_;
};

}  // namespace

void FakeClipboard::set_content(const Content& content) {
    {
        std::lock_guard lock(mutex_);
        content_ = content;
    }
    sequence_.fetch_add(1);
    Q_EMIT changed();
}

FakeClipboard::Content FakeClipboard::content() const {
    std::lock_guard lock(mutex_);
    return content_;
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
    if (failing_opens_ > 0) {
        --failing_opens_;
        return nullptr;
    }
    return std::make_unique<ContentReader>(content());
}

bool FakeClipboard::write(std::unique_ptr<QMimeData> data) {
    ++writes_;
    Content written;
    for (const QString& format : data->formats()) {
        if (format != QStringLiteral("application/x-qt-image"))
            written.insert(format, data->data(format));
    }
    if (data->hasImage()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        qvariant_cast<QImage>(data->imageData()).save(&buffer, "PNG");
        written.insert(QStringLiteral("image/png"), png);
    }
    set_content(written);
    return true;
}

bool FakeClipboard::has_image() const {
    return content().contains(QStringLiteral("image/png"));
}

}  // namespace quarlo
