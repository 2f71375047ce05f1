/*
 * Watches the application's events to give each managed window its size when shown and to remember
 * the size the user leaves it at. A Show queues apply_size(), which marks the window initialized;
 * only from then on do resizes, hides and closes lead to save_size(). Resizes are saved through a
 * timer, hides and closes at once. The state between these steps lives in dynamic properties on
 * the window, and the sizes in one settings map by geometry key.
 */
#include "ui/kit/window_geometry_manager.h"

#include "ui/kit/window_geometry.h"
#include "utils/settings_keys.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QVariantMap>
#include <QWidget>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

const char* const APPLYING = "quarloGeometryApplying";
const char* const APPLY_PENDING = "quarloGeometryApplyPending";
const char* const SKIP = "skipGeometryPersistence";
const QString SAVE_TIMER = u"quarloGeometrySaveTimer"_s;
constexpr int SAVE_DELAY_MS = 300;

const QString IMAGE_EDITOR = u"ImageEditorWindow"_s;

// Keys are stored data: they keep these spellings, leading underscores included.
const QHash<QString, QSize>& default_sizes() {
    // The keys also decide which windows are managed at all. The image editor has an invalid size
    // on purpose: it is managed, yet default_size() gives none for it.
    static const QHash<QString, QSize> sizes = {
        {u"SettingsWindow"_s, {800, 680}},
        {u"HelpWindow"_s, {900, 720}},
        {u"VaultWindow"_s, {680, 720}},
        {u"NewItemDialog"_s, {560, 520}},
        {u"CollectionDialog"_s, {600, 420}},
        {u"TagPickerDialog"_s, {460, 520}},
        {u"ManageTagsDialog"_s, {560, 400}},
        {u"UpdateDialog"_s, {520, 360}},
        {u"DatabaseRecoveryDialog"_s, {600, 340}},
        {u"_ProfileEditorDialog"_s, {620, 560}},
        {u"_LoadProfileDialog"_s, {520, 340}},
        {u"TextEditorDialog"_s, {560, 420}},
        {u"FavoriteCategoryManager"_s, {520, 540}},
        {IMAGE_EDITOR, {}},
    };
    return sizes;
}

bool is_managed(const QWidget* window) {
    return window->isWindow() && !window->property(SKIP).toBool() &&
           WindowGeometryManager::is_managed_key(window_geometry_key(window));
}

bool minimized_or_maximized(const QWidget* window) {
    return window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized);
}

}  // namespace

WindowGeometryManager::WindowGeometryManager(QObject* parent, ConfigManager& settings)
    : QObject(parent), settings_(settings) {}

std::optional<QSize> WindowGeometryManager::default_size(const QString& key) {
    const QSize size = default_sizes().value(key);
    return size.isValid() ? std::optional<QSize>(size) : std::nullopt;
}

bool WindowGeometryManager::is_managed_key(const QString& key) {
    return default_sizes().contains(key);
}

bool WindowGeometryManager::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // An application-wide filter sees the events of every object, so the cheap type test comes
    // first. Each path returns false, which lets the event go on to its receiver.
    if (type != QEvent::Show && type != QEvent::Resize && type != QEvent::Hide &&
        type != QEvent::Close)
        return false;
    if (!watched->isWidgetType())
        return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!is_managed(window))
        return false;
    const bool initialized = window_geometry_initialized(window);
    switch (type) {
        case QEvent::Show:
            queue_sizing(window);
            break;
        case QEvent::Resize:
            // Resizes made before the first sizing, by apply_size() itself or by minimising and
            // maximising are not the user's choice of size and must not be saved.
            if (initialized && window->isVisible() && !window->property(APPLYING).toBool() &&
                !minimized_or_maximized(window))
                restart_save_timer(window);
            break;
        default:
            if (initialized)
                save_size(window);
            break;
    }
    return false;
}

void WindowGeometryManager::queue_sizing(QWidget* window) {
    if (window->property(APPLY_PENDING).toBool())
        return;
    window->setProperty(APPLY_PENDING, true);
    // Waits for the event loop, so sizing runs after the Show has been handled, and repeated Shows
    // until then share one run. The weak pointer covers a window deleted in the meantime.
    QTimer::singleShot(0, this, [this, weak = QPointer<QWidget>(window)] {
        if (!weak)
            return;
        weak->setProperty(APPLY_PENDING, false);
        apply_size(weak);
    });
}

// The stored size comes first, then the editor's own, the default, the size hint and last the
// current size. This runs on each show, not only the first.
void WindowGeometryManager::apply_size(QWidget* window) {
    const QRect area = available_geometry_for(window);
    const QString key = window_geometry_key(window);
    const std::optional<QSize> stored = saved_window_size(key, settings_);
    const bool first = !window_geometry_initialized(window);

    QSize desired;
    if (stored)
        desired = *stored;
    else if (key == IMAGE_EDITOR && window->size().isValid())
        desired = window->size();  // the editor has sized itself to its image
    else if (const std::optional<QSize> fallback = default_size(key))
        desired = *fallback;
    else if (window->sizeHint().isValid())
        desired = window->sizeHint();
    else
        desired = window->size();

    // resize() can deliver its event to the filter at once, so the mark must be set before it; the
    // guard clears it on the way out.
    window->setProperty(APPLYING, true);
    const auto done = qScopeGuard([window] { window->setProperty(APPLYING, false); });
    const QSize size = clamp_window_size(window, desired, area);
    if (size != window->size())
        window->resize(size);
    // A window shown again stays where it was, unless its centre has left the target area, as
    // after its screen was disconnected.
    if (first || !area.contains(window->frameGeometry().center()))
        center_window_on_target_screen(window);
    mark_window_geometry_initialized(window);
}

void WindowGeometryManager::restart_save_timer(QWidget* window) {
    auto* timer = window->findChild<QTimer*>(SAVE_TIMER, Qt::FindDirectChildrenOnly);
    if (!timer) {
        timer = new QTimer(window);
        timer->setObjectName(SAVE_TIMER);
        timer->setSingleShot(true);
        timer->setInterval(SAVE_DELAY_MS);
        // The timer is the window's child and dies with it, so the plain pointer cannot outlive
        // the window here. Each further resize restarts the 300 ms, and a drag is saved once it
        // pauses that long.
        connect(timer, &QTimer::timeout, this, [this, window] { save_size(window); });
    }
    timer->start();
}

void WindowGeometryManager::save_size(QWidget* window) {
    if (window->property(APPLYING).toBool() || minimized_or_maximized(window) ||
        window->width() <= 0 || window->height() <= 0)
        return;
    // The whole map is read, changed in one entry and written back, which keeps the other windows'
    // sizes; a value of another type is replaced by a fresh map.
    const QVariant stored = settings_.get(keys::WINDOW_SIZES_V2);
    QVariantMap sizes =
        stored.typeId() == QMetaType::QVariantMap ? stored.toMap() : QVariantMap();
    sizes.insert(window_geometry_key(window),
                 QVariantMap{{u"w"_s, window->width()}, {u"h"_s, window->height()}});
    settings_.set(keys::WINDOW_SIZES_V2, sizes);
}

WindowGeometryManager* install_window_geometry_manager(QApplication* app,
                                                       ConfigManager& settings) {
    // A second filter would handle each event twice, so a repeated call returns the first manager
    // and its `settings` argument goes unused. The application owns the manager as its parent.
    if (auto* existing =
            app->findChild<WindowGeometryManager*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    auto* manager = new WindowGeometryManager(app, settings);
    app->installEventFilter(manager);
    return manager;
}

}  // namespace quarlo
