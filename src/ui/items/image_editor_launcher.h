#pragma once
// Opens image items in the image editor, and keeps the set of editor windows opened from
// items for the whole run: a click inside one of them is not a click outside the panel.

#include <QByteArray>
#include <QList>
#include <QObject>

class QWidget;

namespace quarlo {

class ConfigManager;

class ImageEditorLauncher {
public:
    explicit ImageEditorLauncher(ConfigManager& settings);

    /// Opens the editor on a copy of the bytes one event-loop turn later, once the menu that
    /// asked is gone.
    void open_image_editor_deferred(const QByteArray& blob);
    /// Builds, shows and focuses the editor now (on top while `always_on_top` is on); null,
    /// logging "Image editor failed.", when the bytes hold no image.
    QWidget* present_image_editor(const QByteArray& blob);

    /// The editor windows opened from items that still exist. Interface thread only.
    static QList<QWidget*> open_editors();
    /// Keeps `editor` in the set until it is destroyed.
    static void track_editor(QWidget* editor);

private:
    ConfigManager& settings_;
    // Owns the deferred opening: it never runs after the launcher is gone.
    QObject timer_context_;
};

}  // namespace quarlo
