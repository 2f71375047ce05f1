/*
 * Chooses one of the logo variants from two answers of a theme probe, light or not and high
 * contrast or not, and puts it on the application and its top-level windows. The constructor loads
 * the first icon; after that, probe, screen and palette changes all lead to refresh(), which acts
 * only when the answers differ. The event filter also corrects windows as they are shown. The free
 * functions at the end hand out icons even when no manager exists.
 */
#include "ui/kit/brand_icon_manager.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include "utils/paths.h"

namespace quarlo {

namespace {

// Becomes null by itself once the manager is destroyed, so callers must test it; a manager created
// later takes the place of an earlier one.
QPointer<BrandIconManager>& process_manager() {
    static QPointer<BrandIconManager> manager;
    return manager;
}

// The first path that is not empty and exists wins; with neither, the icon is null.
QIcon load_icon(const QString& variant, const QString& fallback) {
    for (const QString& path : {variant, fallback})
        if (!path.isEmpty() && QFileInfo::exists(path))
            return QIcon(path);
    return {};
}

// The result refers into `files`, which must outlive its use. Light with high contrast gives
// black_svg, light without it default_svg.
const QString& variant_for(const BrandIconFiles& files, bool light, bool high_contrast) {
    if (high_contrast)
        return light ? files.black_svg : files.white_svg;
    return light ? files.default_svg : files.dark_svg;
}

}  // namespace

BrandIconFiles BrandIconFiles::installed() {
    return {paths::brand_default_svg(), paths::brand_dark_svg(), paths::brand_white_svg(),
            paths::brand_black_svg(), paths::icon_window()};
}

BrandIconManager::BrandIconManager(QApplication* app, QObject* parent)
    : BrandIconManager(app, create_theme_probe(), BrandIconFiles::installed(), parent) {}

BrandIconManager::BrandIconManager(QApplication* app, std::unique_ptr<ThemeProbe> probe,
                                   BrandIconFiles files, QObject* parent)
    : QObject(parent ? parent : app),
      app_(app),
      probe_(std::move(probe)),
      files_(std::move(files)) {
    process_manager() = this;
    app_->installEventFilter(this);
    // Forced, so an icon is loaded whatever signature_ holds at the start.
    refresh(true);
    // Told, never polled: a program that sits in the tray all day wakes for nothing else.
    probe_->on_change([this] { refresh(); });
    connect(app_, &QGuiApplication::screenAdded, this, [this] { refresh(); });
    connect(app_, &QGuiApplication::primaryScreenChanged, this, [this] { refresh(); });
}

BrandIconManager::~BrandIconManager() {
    // The callback captures this, so it is cleared while the probe still exists.
    probe_->on_change({});
}

void BrandIconManager::refresh(bool force) {
    const std::pair signature{probe_->prefers_light(), probe_->high_contrast()};
    if (!force && signature_ == signature)
        return;
    signature_ = signature;
    icon_ = load_icon(variant_for(files_, signature.first, signature.second), files_.fallback);
    app_->setWindowIcon(icon_);
    // A window's own icon takes precedence over the application's, so each one is set too.
    for (QWidget* window : QApplication::topLevelWidgets())
        window->setWindowIcon(icon_);
    Q_EMIT changed(icon_);
}

bool BrandIconManager::eventFilter(QObject* watched, QEvent* event) {
    // A desktop that changes its theme without the portal changes the application's palette.
    if (watched == app_ && event->type() == QEvent::ApplicationPaletteChange) {
        refresh();
        return false;
    }
    // Windows that set an icon of their own before showing still carry the brand icon.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        // Copies of one QIcon share a cache key, so windows already carrying the icon are left
        // alone.
        if (widget->isWindow() && widget->windowIcon().cacheKey() != icon_.cacheKey())
            widget->setWindowIcon(icon_);
    }
    return false;
}

QIcon current_shell_icon() {
    if (const BrandIconManager* manager = process_manager())
        return manager->current_icon();
    // Without a manager the files and theme are read anew on each call.
    const BrandIconFiles files = BrandIconFiles::installed();
    const bool light = create_theme_probe()->prefers_light();
    return load_icon(light ? files.default_svg : files.dark_svg, files.fallback);
}

QIcon dark_surface_icon() {
    const BrandIconFiles files = BrandIconFiles::installed();
    return load_icon(files.dark_svg, files.fallback);
}

}  // namespace quarlo
