#pragma once
// Screen helpers and the window-size memory shared by the geometry manager, the compact
// dialogs and the windows that size themselves.

#include "utils/config_manager.h"

#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

class QWidget;

namespace quarlo {

/// The window's geometry key: its trimmed `geometryKey` property, empty when it has none.
/// Keys are always set explicitly; the class name carries our namespace and is never used.
QString window_geometry_key(const QWidget* window);

/// Whether the geometry manager has already given the window its first size.
bool window_geometry_initialized(const QWidget* window);
void mark_window_geometry_initialized(QWidget* window);

/// The size stored for the key in `window_sizes_v2`; none when absent or unreadable.
std::optional<QSize> saved_window_size(const QString& key, const ConfigManager& settings = cfg());
std::optional<QSize> saved_window_size(const QWidget* window,
                                       const ConfigManager& settings = cfg());

/// The available area of the screen the window belongs on: its visible parent's screen, else
/// the screen holding the visible window, else the screen under the pointer, else the
/// primary screen, else 1280 x 720 at the origin. A window that lies on no screen (its
/// screen was disconnected) counts as not placed.
QRect available_geometry_for(const QWidget* window = nullptr);

/// The desired size held within the area's safe limits and the window's minimum size; lowers
/// a minimum size that does not fit the area. The area defaults to available_geometry_for().
QSize clamp_window_size(QWidget* window, const QSize& desired,
                        const std::optional<QRect>& area = std::nullopt);

/// Clamps the window's size to its target screen and moves its frame to the area's centre.
void center_window_on_target_screen(QWidget* window);

}  // namespace quarlo
