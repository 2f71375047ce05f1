/*
 * Opens editor windows for image bytes in two stages: a single worker thread decodes, then a
 * queued call builds the window on the interface thread. present_image_editor can also be called
 * directly with a source. Each window it opens joins one static set and leaves it when destroyed.
 * After shutdown, deferred requests are ignored.
 */
#include "ui/items/image_editor_launcher.h"

#include "core/tasks/worker_pool.h"
#include "utils/config_manager.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <exception>

Q_LOGGING_CATEGORY(lcEditorLaunch, "item_card")

namespace quarlo {
namespace {

// One set for the whole process, created on first use and shared by all launchers.
QSet<QWidget*>& open_editor_set() {
    static QSet<QWidget*> editors;
    return editors;
}

}  // namespace

ImageEditorLauncher::ImageEditorLauncher(ConfigManager& settings, ClipboardAccess& clipboard,
                                         WindowsShareService& share_service, AppPaths& paths)
    : settings_(settings),
      clipboard_(clipboard),
      share_service_(share_service),
      share_executor_(paths) {}

ImageEditorLauncher::~ImageEditorLauncher() {
    shutdown();
}

void ImageEditorLauncher::open_image_editor_deferred(const QByteArray& blob) {
    if (shut_down_)
        return;
    if (!decoder_)
        decoder_ = std::make_unique<WorkerPool>(DECODER_THREAD_NAME, 1);
    // This constructor duplicates the bytes. A plain QByteArray copy would share the buffer, which
    // may be memory the caller frees before the worker reads it.
    const QByteArray copy(blob.constData(), blob.size());
    decoder_->submit([this, copy] {
        const QImage image = ImageEditorWindow::load_image(copy);
        // Widgets may only be made on the interface thread. The queued call runs in the thread of
        // timer_context_, and Qt drops it if that object is gone.
        QMetaObject::invokeMethod(
            &timer_context_, [this, image] { present_image_editor(image); }, Qt::QueuedConnection);
    });
}

QWidget* ImageEditorLauncher::present_image_editor(const ImageSource& source) {
    try {
        auto* editor = new ImageEditorWindow(
            source, ImageEditorServices{clipboard_, share_service_, share_executor_});
        if (setting_bool(settings_, keys::ALWAYS_ON_TOP, defaults::ALWAYS_ON_TOP))
            editor->setWindowFlag(Qt::WindowStaysOnTopHint, true);
        track_editor(editor);
        editor->show();
        editor->raise();
        editor->activateWindow();
        // The window manager may hand the focus back to the window the menu came from.
        QPointer<QWidget> shown(editor);
        QTimer::singleShot(0, editor, [shown] {
            if (shown && shown->isVisible()) {
                shown->raise();
                shown->activateWindow();
            }
        });
        return editor;
    } catch (const std::exception& e) {
        qCCritical(lcEditorLaunch, "Image editor failed.\n%s", e.what());
        return nullptr;
    }
}

void ImageEditorLauncher::shutdown() {
    // Set first, so a later deferred request returns at once and does not create a new pool.
    shut_down_ = true;
    if (decoder_)
        decoder_->shutdown();
    share_executor_.shutdown();
}

QList<QWidget*> ImageEditorLauncher::open_editors() {
    return open_editor_set().values();
}

void ImageEditorLauncher::track_editor(QWidget* editor) {
    if (!editor || open_editor_set().contains(editor))
        return;
    open_editor_set().insert(editor);
    // By the time destroyed is emitted the widget part is already gone, so the pointer serves only
    // as a key and must not be dereferenced.
    QObject::connect(editor, &QObject::destroyed, [editor] { open_editor_set().remove(editor); });
}

}  // namespace quarlo
