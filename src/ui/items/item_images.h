#pragma once
// Image items outside the thumbnail cache: decoding, opening in the desktop's image viewer
// through a temporary PNG, the small image under the pointer during a drag, and the window
// icon of item dialogs.

#include "core/store/record_keys.h"

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QString>

class QWidget;

namespace quarlo {

class TempPngRegistry;

namespace items {

/// The line icon of a content type in cards and drag images ("text" for unknown types).
QString type_icon_name(const QString& content_type);
/// The decoded image, or a null image for no bytes or bytes that do not decode.
QImage decode_image_blob(const QByteArray& blob);
/// Writes the image to a temporary PNG and opens it with the desktop's default viewer
/// (through the desktop opener); the
/// file is deleted 5 minutes after a successful open. A failure is shown in the widget's
/// toast ("item_card.messages.image_open_failed") and gives false.
bool open_image_blob(QWidget* widget, const QByteArray& blob, TempPngRegistry& registry);
/// The image shown under the pointer while the item is dragged. Interface thread only.
QPixmap drag_preview_pixmap(const Record& item);
/// Gives the window the program's window icon when that file exists.
void apply_window_icon(QWidget* window);

}  // namespace items
}  // namespace quarlo
