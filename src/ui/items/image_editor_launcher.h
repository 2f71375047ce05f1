#pragma once
// Opens image items in the image editor, and keeps the set of editor windows opened from
// items for the whole run: a click inside one of them is not a click outside the panel. Owns
// what every editor window shares: the share worker, and the worker that decodes an item's
// bytes before its window opens, so the interface never waits on a decode.

#include "ui/editor/image_editor_window.h"
#include "ui/editor/image_share_executor.h"

#include <QByteArray>
#include <QList>
#include <QObject>

#include <memory>

class QWidget;

namespace quarlo {

class AppPaths;
class ClipboardAccess;
class ConfigManager;
class WindowsShareService;
class WorkerPool;

class ImageEditorLauncher {
public:
    static inline const QString DECODER_THREAD_NAME = QStringLiteral("qc-image-open");

    /// `clipboard` is the entry's one clipboard, which the editors' copies write to.
    ImageEditorLauncher(ConfigManager& settings, ClipboardAccess& clipboard,
                        WindowsShareService& share_service, AppPaths& paths);
    /// Shuts down.
    ~ImageEditorLauncher();
    ImageEditorLauncher(const ImageEditorLauncher&) = delete;
    ImageEditorLauncher& operator=(const ImageEditorLauncher&) = delete;

    /// Decodes a copy of the bytes off the interface thread and then opens the editor on it,
    /// never before the next event-loop turn, once the menu that asked is gone.
    void open_image_editor_deferred(const QByteArray& blob);
    /// Builds, shows and focuses the editor now (on top while `always_on_top` is on); null,
    /// logging "Image editor failed.", when the source holds no image.
    QWidget* present_image_editor(const ImageSource& source);

    /// Stops the decoder (a queued opening is dropped) and the share worker, removing share
    /// folders nobody took. Part of the program's shutdown; later calls do nothing more.
    void shutdown();

    /// The editor windows opened from items that still exist. Interface thread only.
    static QList<QWidget*> open_editors();
    /// Keeps `editor` in the set until it is destroyed.
    static void track_editor(QWidget* editor);

private:
    ConfigManager& settings_;
    ClipboardAccess& clipboard_;
    WindowsShareService& share_service_;
    ImageShareExecutor share_executor_;
    std::unique_ptr<WorkerPool> decoder_;
    bool shut_down_ = false;
    // Receives the decoded images: none arrives after the launcher is gone.
    QObject timer_context_;
};

}  // namespace quarlo
