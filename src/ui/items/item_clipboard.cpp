/*
 * Wraps text, pictures or ready-made bundles in QMimeData and passes ownership to the payload
 * writer, with the UTF-8 text as identity where one applies.
 */
#include "ui/items/item_clipboard.h"

#include "core/capture/payload_writer.h"

#include <QImage>
#include <QMimeData>
#include <QPixmap>

#include <optional>

namespace quarlo {

ItemClipboard::ItemClipboard(PayloadWriter& writer) : writer_(writer) {}

bool ItemClipboard::set_app_clipboard_text(const QString& value, const QString& reason) {
    auto mime = std::make_unique<QMimeData>();
    mime->setText(value);
    return writer_.write(std::move(mime), reason, value.toUtf8());
}

bool ItemClipboard::set_app_clipboard_mime(std::unique_ptr<QMimeData> mime, const QString& reason) {
    std::optional<QByteArray> identity;
    // The identity has to be taken before the bundle is moved into write(), which leaves `mime`
    // null. A bundle with URLs gets none, even if it also holds text. `mime` must not be null on
    // entry.
    if (mime->hasText() && !mime->hasUrls())
        identity = mime->text().toUtf8();
    return writer_.write(std::move(mime), reason, identity);
}

bool ItemClipboard::set_app_clipboard_pixmap(const QPixmap& pixmap, const QString& reason) {
    auto mime = std::make_unique<QMimeData>();
    add_image_formats(*mime, pixmap.toImage().convertToFormat(QImage::Format_ARGB32));
    return writer_.write(std::move(mime), reason, std::nullopt);
}

bool ItemClipboard::set_new_clipboard_text(const QString& value) {
    auto mime = std::make_unique<QMimeData>();
    mime->setText(value);
    return writer_.write_new_content(std::move(mime));
}

}  // namespace quarlo
