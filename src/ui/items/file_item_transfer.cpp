#include "ui/items/file_item_transfer.h"

#include "core/capture/file_snapshot.h"
#include "platform/app_paths.h"
#include "ui/items/item_clipboard.h"
#include "ui/items/item_texts.h"

#include <QDir>
#include <QImage>
#include <QLoggingCategory>
#include <QMimeData>
#include <QPixmap>
#include <QTemporaryDir>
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

void remove_drop_tree(const QString& dir) {
    QDir(dir).removeRecursively();
}

}  // namespace

FileItemTransfer::FileItemTransfer(ItemClipboard& clipboard, AppPaths& paths)
    : clipboard_(clipboard), paths_(paths) {}

void FileItemTransfer::remember_drop_dir(const QString& dir) {
    file_drop_dirs_.append(dir);
    while (file_drop_dirs_.size() > FILE_DROP_DIR_LIMIT)
        remove_drop_tree(file_drop_dirs_.takeFirst());
}

QStringList FileItemTransfer::file_paths_for_clipboard_item(const Record& item) {
    const QByteArray blob = item.value(record::CONTENT_BLOB).toByteArray();
    if (!blob.isEmpty()) {
        QString folder;
        try {
            // Restored files can be large: never into a shared or memory-backed folder.
            const QString root = paths_.private_cache_root();
            if (root.isEmpty())
                throw std::runtime_error("no private cache folder");
            QTemporaryDir dir(QDir(root).filePath(DROP_DIR_PREFIX + QStringLiteral("XXXXXX")));
            if (!dir.isValid())
                throw std::runtime_error(dir.errorString().toStdString());
            dir.setAutoRemove(false);
            folder = dir.path();
            const QStringList restored = extract_file_snapshot(blob, folder);
            if (!restored.isEmpty()) {
                remember_drop_dir(folder);
                return restored;
            }
        } catch (const std::exception& e) {
            qCDebug(lcFileTransfer, "File snapshot extraction failed: %s", e.what());
        }
        if (!folder.isEmpty())
            remove_drop_tree(folder);
    }
    return existing_paths_from_text(record::text_or_empty(item.value(record::CONTENT_TEXT)));
}

bool FileItemTransfer::copy_file_item_to_clipboard(const Record& item, const QString& reason) {
    const QStringList paths = file_paths_for_clipboard_item(item);
    if (paths.isEmpty()) {
        clipboard_.set_app_clipboard_text(record::text_or_empty(item.value(record::CONTENT_TEXT)), reason);
        return false;
    }
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls(local_file_urls(paths));
    mime->setText(items::file_clipboard_text(item, paths));
    clipboard_.set_app_clipboard_mime(std::move(mime), reason);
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
    if (image.isNull())
        throw std::runtime_error("image bytes could not be decoded");
    clipboard_.set_app_clipboard_pixmap(QPixmap::fromImage(image.convertToFormat(QImage::Format_RGBA8888)),
                                        reason);
}

void FileItemTransfer::cleanup_file_drop_dirs() {
    while (!file_drop_dirs_.isEmpty())
        remove_drop_tree(file_drop_dirs_.takeLast());
}

}  // namespace quarlo
