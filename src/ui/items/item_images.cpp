/*
 * Decodes stored image bytes, hands images to the desktop's viewer, and paints the picture that
 * follows the pointer in a drag. Opening runs in a fixed order: decode, write a temporary PNG
 * through the registry, open its URL, schedule its deletion; a failure on the way ends in one
 * shared handler. The drag picture is the image's own thumbnail where one can be made, and
 * otherwise a small card whose label and glyph depend on the content type. The temporary files are
 * tracked by the registry passed in, not here.
 */
#include "ui/items/item_images.h"

#include "platform/desktop_opener.h"
#include "ui/items/item_texts.h"
#include "ui/items/temp_png_registry.h"
#include "ui/items/thumbnail_cache.h"
#include "ui/items/toast_owner.h"
#include "ui/kit/icons.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "utils/constants.h"
#include "utils/paths.h"
#include "utils/translator.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLoggingCategory>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QUrl>
#include <QWidget>

#include <stdexcept>

Q_LOGGING_CATEGORY(lcItemImages, "item_card")

namespace quarlo::items {
namespace {

constexpr int DRAG_THUMBNAIL_WIDTH = 96;
constexpr int DRAG_THUMBNAIL_HEIGHT = 64;
constexpr int DRAG_LABEL_LIMIT = 35;

// What the drag card shows left of its texts.
enum class DragGlyph { StandardFolder, StandardFile, Page, LineIcon };

// The page spans x 13 to 41 and y 11 to 47, which centres it on the 58 pixel high card; the two
// short lines fold its top right corner. Pen and brush stay changed afterwards, so the caller sets
// its own pen before drawing text.
void draw_page_glyph(QPainter& painter) {
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(QColor(255, 255, 255, 44));
    painter.drawRoundedRect(QRectF(13, 11, 28, 36), 5, 5);
    painter.drawLine(QPointF(33, 11), QPointF(41, 19));
    painter.drawLine(QPointF(41, 19), QPointF(33, 19));
    for (const int y : {25, 31, 37})
        painter.drawLine(QPointF(18, y), QPointF(35, y));
}

}  // namespace

QString type_icon_name(const QString& content_type) {
    if (content_type == QStringLiteral("link") || content_type == QStringLiteral("image"))
        return content_type;
    if (content_type == QStringLiteral("filepath"))
        return QStringLiteral("folder");
    return QStringLiteral("text");
}

QImage decode_image_blob(const QByteArray& blob) {
    // Missing bytes are an ordinary case and give a null image without a log line.
    if (blob.isEmpty())
        return {};
    // No format is named, so Qt detects it from the bytes themselves.
    const QImage image = QImage::fromData(blob);
    if (image.isNull())
        qCDebug(lcItemImages, "Image payload decode failed: %s", "the bytes are no image");
    return image;
}

bool open_image_blob(QWidget* widget, const QByteArray& blob, TempPngRegistry& registry) {
    // Declared outside the try block so the handler can tell the cases apart: still empty when
    // decoding or writing failed, set when a file exists that must be cleaned up.
    std::optional<QString> path;
    try {
        const QImage image = decode_image_blob(blob);
        if (image.isNull())
            throw std::runtime_error("invalid image payload");
        path = registry.write_temp_png(TempPngRegistry::OPEN_PREFIX, image);
        if (!path)
            throw std::runtime_error("temporary PNG could not be written");
        const QUrl url = QUrl::fromLocalFile(*path);
        if (!desktop_opener().open(url))
            throw std::runtime_error("default image handler rejected the file");
        // The viewer may read the file after open() has returned, so it cannot be deleted here at
        // once.
        registry.schedule_temp_unlink(*path);
        return true;
    } catch (const std::exception& e) {
        qCDebug(lcItemImages, "Open image failed: %s", e.what());
        if (path)
            registry.unlink_temp_now_or_retry(*path);
        show_non_closing_toast(widget, i18n::get(QStringLiteral("item_card.messages.image_open_failed")),
                               1800);
        return false;
    }
}

QPixmap drag_preview_pixmap(const Record& item) {
    const QString type = record::text_or(item.value(record::CONTENT_TYPE), QStringLiteral("text"));
    const QByteArray blob = item.value(record::CONTENT_BLOB).toByteArray();
    // An image with no bytes, or with bytes that give no thumbnail, falls through to the painted
    // card.
    if (type == QStringLiteral("image") && !blob.isEmpty()) {
        const QPixmap thumbnail =
            ThumbnailCache::make_thumbnail(blob, DRAG_THUMBNAIL_WIDTH, DRAG_THUMBNAIL_HEIGHT);
        if (!thumbnail.isNull())
            return thumbnail;
    }

    DragLabel label;
    DragGlyph glyph = DragGlyph::LineIcon;
    if (type == QStringLiteral("filepath")) {
        label = drag_file_name_and_kind(item);
        const FileFolderCounts counts = file_folder_counts(item);
        // The folder icon stands for folders alone: two folders give it, while two folders and one
        // file, or no counted entry at all, give the file icon.
        glyph = counts.folders > 0 && counts.files == 0 ? DragGlyph::StandardFolder
                                                        : DragGlyph::StandardFile;
    } else if (type == QStringLiteral("text")) {
        label = drag_text_name_and_kind(item);
        glyph = DragGlyph::Page;
    } else {
        label.name = record::text_or_empty(item.value(record::CONTENT_TEXT)).simplified();
        label.kind = i18n::get(type == QStringLiteral("link") ? QStringLiteral("item_card.drag.link")
                                                             : QStringLiteral("item_card.drag.text"));
    }
    // Lengths count UTF-16 units. A name of 35 stays whole; one of 36 keeps its first 32 and gains
    // three dots, which makes 35 again.
    if (label.name.size() > DRAG_LABEL_LIMIT)
        label.name = label.name.left(32) + QStringLiteral("...");

    QPixmap canvas(188, 58);
    // A new pixmap has undefined content, and the corners outside the rounded card are never
    // painted.
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(palette::BORDER));
    painter.setBrush(QColor(palette::BG_CARD));
    painter.drawRoundedRect(QRectF(0, 0, 187, 57), 10, 10);
    switch (glyph) {
        case DragGlyph::StandardFolder:
        case DragGlyph::StandardFile: {
            const QIcon icon = QApplication::style()->standardIcon(
                glyph == DragGlyph::StandardFolder ? QStyle::SP_DirIcon : QStyle::SP_FileIcon);
            icon.paint(&painter, QRect(12, 14, 28, 28));
            break;
        }
        case DragGlyph::Page:
            draw_page_glyph(painter);
            break;
        case DragGlyph::LineIcon:
            painter.drawPixmap(12, 15,
                               ui_icon(type_icon_name(type), QStringLiteral("#9A94FF"),
                                       QStringLiteral("#B4AFFF"), QStringLiteral("#555A70"), 28)
                                   .pixmap(28, 28));
            break;
    }
    QFont name_font(styles::interface_font_family());
    name_font.setPointSize(10);
    name_font.setWeight(QFont::Weight(styles::drawn_weight(name_font.family(), QFont::DemiBold)));
    painter.setFont(name_font);
    painter.setPen(QColor(palette::TEXT));
    // The text column runs from x 50, right of the glyph, to 176, 12 pixels short of the card's
    // edge. An empty name is replaced by the program's name.
    painter.drawText(QRect(50, 18, 126, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     label.name.isEmpty() ? QString::fromUtf8(APP_NAME) : label.name);
    QFont kind_font(styles::interface_font_family());
    kind_font.setPointSize(8);
    painter.setFont(kind_font);
    painter.setPen(QColor(palette::TEXT_DIM));
    painter.drawText(QRect(50, 36, 126, 14), Qt::AlignLeft | Qt::AlignVCenter, label.kind);
    // The painter is still in scope at the return, and a pixmap should not be handed on while a
    // painter is active on it.
    painter.end();
    return canvas;
}

void apply_window_icon(QWidget* window) {
    if (!window)
        return;
    // Without the file the window is left alone and keeps the icon it would have anyway.
    if (const QString icon = paths::icon_window(); QFile::exists(icon))
        window->setWindowIcon(QIcon(icon));
}

}  // namespace quarlo::items
