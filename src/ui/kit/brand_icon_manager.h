#pragma once
// The application and window icon that follows the desktop's light or dark theme and its
// high-contrast state.

#include <QIcon>
#include <QObject>
#include <memory>
#include <optional>
#include <utility>

#include "platform/theme_probe.h"
#include "ui/kit/brand_icon_files.h"

class QApplication;

namespace quarlo {

/// Follows the theme (the probe's change notices, the application's palette and screen
/// changes) and, when it changed, puts the matching logo on the application and every
/// top-level window and announces it. Windows shown later get it too.
/// The most recently constructed manager is the process-wide one. Interface thread only.
class BrandIconManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QIcon current_icon READ current_icon NOTIFY changed)

public:
    /// With the platform's theme probe and the installed logo files; the parent is `parent`,
    /// else the application.
    explicit BrandIconManager(QApplication* app, QObject* parent = nullptr);
    BrandIconManager(QApplication* app, std::unique_ptr<ThemeProbe> probe, BrandIconFiles files,
                     QObject* parent = nullptr);
    ~BrandIconManager() override;

    QIcon current_icon() const { return icon_; }

public Q_SLOTS:
    /// Re-reads the theme; applies and announces the matching icon when the theme changed
    /// since the last time, or always when forced.
    void refresh(bool force = false);

Q_SIGNALS:
    void changed(const QIcon& icon);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QApplication* app_;
    std::unique_ptr<ThemeProbe> probe_;
    BrandIconFiles files_;
    std::optional<std::pair<bool, bool>> signature_;  // (light, high contrast) in force
    QIcon icon_;
};

/// The process-wide manager's icon; without one, the light or dark logo for the desktop's
/// theme (never a high-contrast variant).
QIcon current_shell_icon();
/// The logo drawn for dark surfaces, for windows that paint it on their own backgrounds.
QIcon dark_surface_icon();

}  // namespace quarlo
