// The three ways the edited image leaves the editor window: copy to the clipboard, Save As
// and share. None of them changes the canvas or its history.

#include "core/capture/payload_writer.h"
#include "core/share/windows_share_service.h"
#include "platform/clipboard_access.h"
#include "ui/editor/canvas.h"
#include "ui/editor/editor_log.h"
#include "ui/editor/editor_texts.h"
#include "ui/editor/image_editor_window.h"
#include "ui/editor/save_formats.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/qt_i18n.h"
#include "utils/bidi_text.h"
#include "utils/image_bytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <future>
#include <utility>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int SHARE_POLL_INTERVAL_MS = 25;

// Lets the clipboard's ownership settle without taking a click that would start this again.
void let_clipboard_settle() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

QImage ImageEditorWindow::_output_image() const {
    return _canvas->flattened_image().convertToFormat(QImage::Format_ARGB32);
}

QByteArray ImageEditorWindow::_png_data(const QImage& image) {
    return encode_image(image, "PNG", editor::FAST_PNG_QUALITY);
}

bool ImageEditorWindow::_clipboard_has_image() const {
    return services_.clipboard.has_image();
}

// New content, so no self-copy guard: capture records the edit as a new history item.
void ImageEditorWindow::_copy_to_clipboard() {
    const QImage image = _output_image();
    if (!image.isNull()) {
        // The bitmap form is encoded beside the PNG: the copy waits only for the slower one.
        std::future<QByteArray> bmp =
            std::async(std::launch::async, [image] { return encode_image(image, "BMP"); });
        const QByteArray png = _png_data(image);
        auto data = std::make_unique<QMimeData>();
        add_image_formats(*data, image, png, bmp.get());
        services_.clipboard.write(std::move(data));
        let_clipboard_settle();
        if (!_clipboard_has_image()) {
            auto plain = std::make_unique<QMimeData>();
            plain->setImageData(image);
            if (const QByteArray bmp = encode_image(image, "BMP"); !bmp.isEmpty())
                plain->setData(u"image/bmp"_s, bmp);
            services_.clipboard.write(std::move(plain));
            let_clipboard_settle();
        }
    }
    if (image.isNull() || !_clipboard_has_image()) {
        _set_status(editor::text(u"image_editor.copy_failed"_s));
        qCWarning(lcImageEditor, "Image editor copy failed: clipboard did not report image data.");
        return;
    }
    const QString copied = editor::text(u"notifications.image_copied"_s);
    _set_status(copied);
    _flash_status(copied);
}

void ImageEditorWindow::_save_as() {
    const QList<editor::SaveFormat> offered = editor::supported_save_formats();
    QString filter = offered.isEmpty() ? editor::SAVE_FORMATS.front().fallback_filter
                                       : editor::save_filter_text(offered.first());
    const QPointer<ImageEditorWindow> alive(this);
    const QString chosen = qt_i18n::get_save_file_name(this, editor::text(u"image_editor.save_as"_s),
                                                       u"image.png"_s, editor::save_filter_string(),
                                                       &filter);
    if (!alive || chosen.isEmpty())
        return;
    const editor::SaveTarget target = editor::normalize_save_target(chosen, filter);
    if (target.format && editor::save_image_with_format(_output_image(), target.path, *target.format)) {
        _set_status(editor::text(u"image_editor.status.saved"_s, {{u"path"_s, path_run(target.path)}}));
        return;
    }
    dialogs::message(this, editor::text(u"image_editor.save_failed_title"_s),
                     editor::text(u"image_editor.save_failed_body"_s, {{u"path"_s, path_run(target.path)}}));
}

void ImageEditorWindow::_share_current_image() {
    // One preparation at a time: Share stays disabled until its result has come. Without a
    // share sheet it stays disabled for good and nothing is prepared.
    if (!_share_button->isEnabled() || !services_.share_service.available())
        return;
    const QImage image = _output_image();
    _share_button->setEnabled(false);
    _set_status(editor::text(u"image_editor.status.share_preparing"_s));
    _share_job = services_.share_executor.submit(image);
    if (!_share_job) {
        _share_button->setEnabled(true);
        _set_status(editor::text(u"image_editor.status.share_failed"_s));
        return;
    }
    // Looked at first after one interval: Share stays disabled until the event loop runs,
    // however quickly the preparation ends.
    QTimer::singleShot(SHARE_POLL_INTERVAL_MS, this, &ImageEditorWindow::_poll_share);
}

void ImageEditorWindow::_poll_share() {
    // A closed window drops the job, and with it the prepared folder.
    if (_closing || !_share_job)
        return;
    if (!_share_job->finished()) {
        QTimer::singleShot(SHARE_POLL_INTERVAL_MS, this, &ImageEditorWindow::_poll_share);
        return;
    }
    const std::shared_ptr<ImageShareExecutor::Job> job = std::exchange(_share_job, nullptr);
    _share_button->setEnabled(true);
    const std::optional<PreparedSharePayload> payload = job->payload();
    if (!payload) {
        qCDebug(lcImageEditor, "Editor share preparation failed: %s", qUtf8Printable(job->error()));
        _set_status(editor::text(u"image_editor.status.share_failed"_s));
        return;
    }
    const QString folder = job->take_folder();
    const ShareResult shared = services_.share_service.share(quintptr(winId()), *payload, folder);
    if (shared.ok) {
        _set_status(editor::text(u"image_editor.status.share_opened"_s));
        return;
    }
    if (!folder.isEmpty())
        QDir(folder).removeRecursively();
    _set_status(editor::text(shared.error == u"package_identity_required"_s
                                 ? u"item_card.messages.share_requires_install"_s
                                 : u"image_editor.status.share_failed"_s));
}

}  // namespace quarlo
