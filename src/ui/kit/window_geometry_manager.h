#pragma once
// Size memory of the program's secondary windows: one application-wide event filter that
// gives each managed window a first size fitting its screen, centres it, restores the size
// the user last gave it and stores sizes in `window_sizes_v2`.
//
// A window is managed when it is top-level, its `geometryKey` property names one of the
// managed keys and its `skipGeometryPersistence` property is not true.

#include "utils/config_manager.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <optional>

class QApplication;
class QWidget;

namespace quarlo {

class WindowGeometryManager : public QObject {
    Q_OBJECT
public:
    WindowGeometryManager(QObject* parent, ConfigManager& settings);

    /// The first size of a managed key when it has no stored size; none for an unmanaged key
    /// or one without a default ("ImageEditorWindow").
    static std::optional<QSize> default_size(const QString& key);
    static bool is_managed_key(const QString& key);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void queue_sizing(QWidget* window);
    void apply_size(QWidget* window);
    void restart_save_timer(QWidget* window);
    void save_size(QWidget* window);

    ConfigManager& settings_;
};

/// Installs the manager on `app` once; later calls return the one already installed.
WindowGeometryManager* install_window_geometry_manager(QApplication* app,
                                                       ConfigManager& settings = cfg());

}  // namespace quarlo
