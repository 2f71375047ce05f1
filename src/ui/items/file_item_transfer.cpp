/*
 * Turns a file item into paths and puts them on the clipboard or on a drag's bundle. Both routes
 * resolve the paths through file_paths, which tries the snapshot blob first and the stored path
 * text second. When no path results, a copy falls back to plain text while a drag leaves its
 * bundle alone. Image copies go separately and need only the bytes.
 */
#include "ui/items/file_item_transfer.h"

#include "core/capture/paths_from_text.h"
#include "core/capture/payload_writer.h"
#include "ui/items/item_clipboard.h"
#include "ui/items/item_texts.h"

#include <QImage>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPixmap>
#include <QUrl>

#include <exception>
#include <stdexcept>

Q_LOGGING_CATEGORY(lcFileTransfer, "item_card")

namespace quarlo {
namespace {

QList<QUrl> local_file_urls(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    return urls;
}

}  // namespace

FileItemTransfer::FileItemTransfer(ItemClipboard& clipboard) : clipboard_(clipboard) {}

QStringList FileItemTransfer::file_paths_for_clipboard_item(const Record& item) {
    return file_paths(item).roots;
}

RestoredSnapshots::Restored FileItemTransfer::file_paths(const Record& item) {
    const QByteArray blob = item.value(record::CONTENT_BLOB).toByteArray();
    if (!blob.isEmpty()) {
        try {
            RestoredSnapshots::Restored restored = clipboard_.writer().restored().restore(blob, DROP_DIR_PREFIX);
            // An empty result is treated like a failed restore: both go on to the path text below.
            if (!restored.roots.isEmpty())
                return restored;
        } catch (const std::exception& e) {
            qCWarning(lcFileTransfer, "File snapshot extraction failed: %s", e.what());
        }
    }
    // The empty folder tells copy_file_item_to_clipboard that these paths do not come from a
    // restored snapshot.
    return {QString(), existing_paths_from_text(record::text_or_empty(item.value(record::CONTENT_TEXT)))};
}

bool FileItemTransfer::copy_file_item_to_clipboard(const Record& item, const QString& reason) {
    const RestoredSnapshots::Restored files = file_paths(item);
    if (files.roots.isEmpty()) {
        clipboard_.set_app_clipboard_text(record::text_or_empty(item.value(record::CONTENT_TEXT)), reason);
        return false;
    }
    auto mime = std::make_unique<QMimeData>();
    add_file_formats(*mime, files.roots);
    mime->setText(items::file_clipboard_text(item, files.roots));
    // The folder is noted only once the clipboard took the bundle, and only when the files were
    // restored into one.
    if (clipboard_.set_app_clipboard_mime(std::move(mime), reason) && !files.folder.isEmpty())
        clipboard_.writer().restored().note_on_clipboard(files.folder);
    return true;
}

bool FileItemTransfer::apply_file_item_to_mime(QMimeData& mime, const Record& item) {
    const QStringList paths = file_paths_for_clipboard_item(item);
    if (paths.isEmpty())
        return false;
    mime.setUrls(local_file_urls(paths));
    mime.setText(items::file_clipboard_text(item, paths));
    return true;
}

void FileItemTransfer::copy_image_to_clipboard(const QByteArray& blob, const QString& reason) {
    const QImage image = QImage::fromData(blob);
    // fromData gives a null image for bytes it cannot decode, empty ones included; throwing here
    // leaves the clipboard as it was.
    if (image.isNull())
        throw std::runtime_error("image bytes could not be decoded");
    clipboard_.set_app_clipboard_pixmap(QPixmap::fromImage(image.convertToFormat(QImage::Format_RGBA8888)),
                                        reason);
}

void FileItemTransfer::cleanup_file_drop_dirs() {
    clipboard_.writer().restored().remove_all();
}

QStringList FileItemTransfer::file_drop_dirs() const {
    return clipboard_.writer().restored().folders();
}

}  // namespace quarlo
