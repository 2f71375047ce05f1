/*
 * Builds one set of clipboard data from a stored item and writes it. apply_item_to_clipboard()
 * starts with the text and extra formats, adds the picture or file URLs its type calls for, and
 * gives up before writing when the type's content is missing. write() then hands the data over
 * inside the guard, while apply_item_to_primary() and write_new_content() go to the clipboard
 * object directly. Files come from their original paths or, when one is gone, from the snapshot
 * through restored_.
 */
#include "core/capture/payload_writer.h"

#include "core/capture/clipboard_file_list.h"
#include "core/capture/paths_from_text.h"
#include "core/capture/self_copy_guard.h"
#include "core/store/record_keys.h"
#include "platform/app_paths.h"
#include "platform/clipboard_access.h"
#include "utils/image_bytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLoggingCategory>
#include <QMimeData>
#include <QUrl>

#include <stdexcept>

Q_LOGGING_CATEGORY(lcPayload, "clipboard_payload")

namespace quarlo {
namespace {

void add_formats(QMimeData& data, const QList<Record>& formats) {
    // A later entry of the same kind replaces an earlier one, and names other than the four below
    // are skipped.
    for (const Record& format : formats) {
        const QString name = record::text_or_empty(format.value(record::FORMAT_NAME)).toLower();
        const QString text = record::text_or_empty(format.value(record::TEXT_VALUE));
        if (name == QStringLiteral("html") || name == QStringLiteral("text/html")) {
            if (!text.isEmpty())
                data.setHtml(text);
        } else if (name == QStringLiteral("rtf") || name == QStringLiteral("text/rtf")) {
            // The text stands in only when the blob field holds no byte array; an empty byte array
            // leaves RTF out even if there is text.
            const QVariant blob = format.value(record::DATA_BLOB);
            const QByteArray rtf =
                blob.typeId() == QMetaType::QByteArray ? blob.toByteArray() : text.toUtf8();
            if (!rtf.isEmpty())
                data.setData(QStringLiteral("text/rtf"), rtf);
        }
    }
}

}  // namespace

void add_image_formats(QMimeData& data, const QImage& image) {
    add_image_formats(data, image, encode_image(image, "PNG"), encode_image(image, "BMP"));
}

void add_image_formats(QMimeData& data, const QImage& image, const QByteArray& png,
                       const QByteArray& bmp) {
    data.setImageData(image);
    if (!png.isEmpty())
        data.setData(QStringLiteral("image/png"), png);
    // A BMP opens with a 14-byte file header, so 14 bytes or fewer hold no picture.
    if (bmp.size() > 14)
        data.setData(QStringLiteral("image/bmp"), bmp);
}

void add_file_formats(QMimeData& data, const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls.append(QUrl::fromLocalFile(path));
    data.setUrls(urls);
    // Never "cut": a file manager that pastes a cut moves the originals away.
    data.setData(QString::fromLatin1(GNOME_COPIED_FILES_FORMAT), gnome_copied_files(urls));
}

PayloadWriter::PayloadWriter(ClipboardAccess& clipboard, SelfCopyGuard& guard, AppPaths& app_paths)
    : clipboard_(clipboard), guard_(guard), restored_(clipboard, app_paths) {}

bool PayloadWriter::write(std::unique_ptr<QMimeData> data, const QString& reason,
                          const std::optional<QByteArray>& payload) {
    bool written = false;
    // `written` stays false unless the guard runs the callback, which must happen before this call
    // returns because it refers to locals.
    guard_.suppress_clipboard_write(clipboard_, reason, payload,
                                    [&] { written = clipboard_.write(std::move(data)); });
    // Pending events are handled here, so other slots can run before write() returns and may
    // change the clipboard again.
    QCoreApplication::processEvents();
    return written;
}

bool PayloadWriter::write_new_content(std::unique_ptr<QMimeData> data) {
    return clipboard_.write(std::move(data));
}

bool PayloadWriter::apply_item_to_primary(const Record& item, const QList<Record>& formats) {
    const QString text = record::text_or_empty(item.value(record::CONTENT_TEXT));
    if (text.isEmpty())
        return false;
    auto data = std::make_unique<QMimeData>();
    data->setText(text);
    add_formats(*data, formats);
    return clipboard_.write_primary(std::move(data));
}

bool PayloadWriter::apply_item_to_clipboard(const Record& item, const QList<Record>& formats,
                                            const QString& reason, const QString& temp_root) {
    try {
        auto data = std::make_unique<QMimeData>();
        QString type = record::text_or_empty(item.value(record::CONTENT_TYPE));
        if (type.isEmpty())
            type = QStringLiteral("text");
        const QString text = record::text_or_empty(item.value(record::CONTENT_TEXT));
        const QByteArray blob = item.value(record::CONTENT_BLOB).toByteArray();
        if (!text.isEmpty())
            data->setText(text);
        add_formats(*data, formats);

        QImage image;
        QString restored_folder;
        if (type == QStringLiteral("image")) {
            image = QImage::fromData(blob);
            // Bytes that do not decode end the call before anything is written, so the clipboard
            // keeps what it had.
            if (image.isNull())
                return false;
            image = image.convertToFormat(QImage::Format_ARGB32);
            add_image_formats(*data, image);
        } else if (type == QStringLiteral("filepath")) {
            // One missing path empties the list: with two of three files left, all three come from
            // the snapshot.
            QStringList paths = existing_paths_from_text(text);
            if (paths.isEmpty() && !blob.isEmpty()) {
                if (temp_root.isEmpty()) {
                    const RestoredSnapshots::Restored restored =
                        restored_.restore(blob, QStringLiteral("quarlo-stack-"));
                    paths = restored.roots;
                    restored_folder = restored.folder;
                } else {
                    // restored_folder stays empty here, so a folder the caller named is not noted
                    // below.
                    paths = restored_.restore_into(blob, temp_root);
                }
            }
            if (paths.isEmpty())
                return false;
            add_file_formats(*data, paths);
        } else if (text.isEmpty()) {
            return false;
        }

        // A link or text "abc" registers the bytes "abc"; images, file paths and other types
        // register none, even with text set.
        const bool textual = type == QStringLiteral("link") || type == QStringLiteral("text");
        const std::optional<QByteArray> payload =
            textual && !text.isEmpty() ? std::optional<QByteArray>(text.toUtf8()) : std::nullopt;
        if (!write(std::move(data), reason, payload))
            return false;
        // Noted only after the write, since the note stores the clipboard's change number and an
        // earlier one would be out of date.
        if (!restored_folder.isEmpty())
            restored_.note_on_clipboard(restored_folder);
        if (type != QStringLiteral("image") || clipboard_.has_image())
            return true;
        // The second try offers the bare picture without text, HTML or encoded forms; has_image()
        // decides the result, not the value write() returns.
        auto retry = std::make_unique<QMimeData>();
        retry->setImageData(image);
        write(std::move(retry), reason + QStringLiteral("-image"), std::nullopt);
        return clipboard_.has_image();
    } catch (const std::exception& e) {
        qCWarning(lcPayload, "Clipboard payload apply failed: %s", e.what());
        return false;
    }
}

}  // namespace quarlo
