/*
 * Fills the mime data of a drag according to the item's type. The program's own formats go in
 * first; the image and file branches then return early, while text and links share the end. A
 * failed image drops the whole bundle, own formats included.
 */
#include "ui/items/item_drag_bundle.h"

#include "core/store/entity_kind.h"
#include "ui/items/file_item_transfer.h"
#include "ui/items/item_drag_formats.h"
#include "ui/items/item_images.h"
#include "ui/items/temp_png_registry.h"
#include "utils/link_recognition.h"

#include <QFile>
#include <QImage>
#include <QUrl>

namespace quarlo::items {

ItemDragBundle build_drag_mime(const Record& item, EntityKind entity, TempPngRegistry& temp_pngs,
                               FileItemTransfer& files) {
    const QString type = record::text_or(item.value(record::CONTENT_TYPE), QStringLiteral("text"));
    const QString text = record::text_or_empty(item.value(record::CONTENT_TEXT));
    const QByteArray blob = item.value(record::CONTENT_BLOB).toByteArray();
    // A record without an id is sent as -1.
    const QByteArray id = QByteArray::number(record::id(item).value_or(-1));

    auto mime = std::make_unique<QMimeData>();
    mime->setData(STACK_ITEM_MIME, entity_kind_text(entity).toLatin1() + ':' + id);
    if (entity == EntityKind::Favorite)
        mime->setData(FAVORITE_ITEM_MIME, id);

    // An image row without bytes skips this branch and ends as plain text below.
    if (type == QStringLiteral("image") && !blob.isEmpty()) {
        const QImage image = decode_image_blob(blob);
        if (image.isNull())
            return {};
        const std::optional<QString> path = temp_pngs.write_temp_png(TempPngRegistry::LIST_DRAG_PREFIX, image);
        if (!path)
            return {};
        QFile file(*path);
        // Read back from the file, so the "image/png" data and the file behind the URL hold the
        // same bytes.
        const QByteArray png = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (png.isEmpty()) {
            temp_pngs.unlink_temp_now_or_retry(*path);
            return {};
        }
        mime->setImageData(image);
        mime->setData(QStringLiteral("image/png"), png);
        mime->setUrls({QUrl::fromLocalFile(*path)});
        // The path goes to the caller because the file has to outlast this call: the drop target
        // may read it through the URL.
        return {std::move(mime), path};
    }
    if (type == QStringLiteral("filepath")) {
        if (!files.apply_file_item_to_mime(*mime, item))
            mime->setText(text);
        return {std::move(mime), std::nullopt};
    }
    mime->setText(text);
    if (type == QStringLiteral("link")) {
        // A link that does not normalize still goes out as text, just without a URL.
        if (const QString url = normalize_url(text); !url.isNull())
            mime->setUrls({QUrl(url)});
    }
    return {std::move(mime), std::nullopt};
}

}  // namespace quarlo::items
