/*
 * Opens the settings, help and donate windows. Each open_* call only queues its present_*
 * counterpart; that builds the window if it is missing, passes a new one through adopt, and runs
 * bring_forward on every opening. The shutdown flag is read when the queued call runs, so a
 * request made just before shutdown still opens nothing. The windows stay owned by this object
 * after they are closed, so a later opening reuses the same one.
 */
#include "app/app_windows.h"

#include "platform/desktop_opener.h"
#include "ui/help/donate_window.h"
#include "ui/help/help_window.h"
#include "ui/kit/window_focus.h"
#include "ui/kit/window_geometry.h"
#include "ui/panel/quarlo_clipboard_window.h"
#include "ui/settings/settings_window.h"
#include "utils/build_endpoints.h"
#include "utils/config_manager.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"

#include <QLoggingCategory>
#include <QTimer>
#include <QUrl>

Q_DECLARE_LOGGING_CATEGORY(lcMain)

namespace quarlo {

AppWindows::AppWindows(ConfigManager& settings, ClipboardAccess& clipboard, QuarloClipboardWindow& panel,
                       SettingsFactory make_settings, const std::atomic<bool>& shutting_down)
    : settings_(settings),
      clipboard_(clipboard),
      panel_(panel),
      make_settings_(std::move(make_settings)),
      shutting_down_(shutting_down) {}

// Defined here, where the window classes are complete: the header only forward-declares them, and
// unique_ptr needs the full type to delete.
AppWindows::~AppWindows() = default;

void AppWindows::open_settings(const std::optional<QString>& section) {
    // The section is captured by value because the caller's string may be gone when the timer
    // fires. With this object as the timer's context, the call is dropped if the object is
    // destroyed first.
    QTimer::singleShot(0, this, [this, section] { present_settings(section); });
}

void AppWindows::open_help() {
    QTimer::singleShot(0, this, &AppWindows::present_help);
}

void AppWindows::open_donate() {
    QTimer::singleShot(0, this, &AppWindows::present_donate);
}

void AppWindows::present_settings(const std::optional<QString>& section) {
    if (shutting_down_)
        return;
    try {
        // When the factory throws, the pointer stays null and the next opening tries again.
        if (!settings_window_) {
            settings_window_ = make_settings_();
            adopt(settings_window_.get());
        }
        if (section)
            settings_window_->show_section(*section);
        bring_forward(settings_window_.get());
        qCInfo(lcMain, "Settings window opened.");
        if (section)
            qCInfo(lcMain, "Settings page shown: %s", qUtf8Printable(*section));
    } catch (const std::exception& e) {
        qCCritical(lcMain, "Settings window open failed. %s", e.what());
    }
}

void AppWindows::build_help_window() {
    help_window_ = std::make_unique<HelpWindow>(clipboard_, [this](const QString& page) { open_settings(page); });
    adopt(help_window_.get());
}

void AppWindows::prewarm_help() {
    if (shutting_down_ || help_window_)
        return;
    try {
        build_help_window();
        qCDebug(lcMain, "Help window prewarmed.");
    } catch (const std::exception& e) {
        // build_help_window stores the window before adopt runs. If adopt throws, the pointer is
        // cleared so that present_help builds afresh instead of showing a window that was never
        // adopted.
        help_window_.reset();
        qCDebug(lcMain, "Help window prewarm skipped. %s", e.what());
    }
}

void AppWindows::present_help() {
    if (shutting_down_)
        return;
    try {
        if (!help_window_)
            build_help_window();
        bring_forward(help_window_.get());
        qCInfo(lcMain, "Help window opened.");
    } catch (const std::exception& e) {
        qCCritical(lcMain, "Help window open failed. %s", e.what());
    }
}

void AppWindows::present_donate() {
    if (shutting_down_)
        return;
    try {
        if (!donate_window_) {
            donate_window_ = std::make_unique<DonateWindow>();
            adopt(donate_window_.get());
        }
        bring_forward(donate_window_.get());
        qCInfo(lcMain, "Donate window opened.");
    } catch (const std::exception& e) {
        qCCritical(lcMain, "Donate window open failed. %s", e.what());
        desktop_opener().open(QUrl(QString::fromLatin1(DONATE_URL)));
    }
}

void AppWindows::adopt(QWidget* window) const {
    // The unique_ptr owns the window. If Qt deleted it on close, the pointer would dangle and the
    // window would be destroyed twice.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    if (setting_bool(settings_, keys::ALWAYS_ON_TOP, defaults::ALWAYS_ON_TOP))
        window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

void AppWindows::bring_forward(QWidget* window) {
    center_window_on_target_screen(window);
    panel_.register_sibling_window(window);
    focus_window_twice(window, 120);
}

void AppWindows::set_always_on_top(bool enabled) {
    // The casts give the list one element type. Windows not built yet come through as null and are
    // skipped; adopt reads the setting for them later.
    for (QWidget* window : {static_cast<QWidget*>(settings_window_.get()), static_cast<QWidget*>(help_window_.get()),
                            static_cast<QWidget*>(donate_window_.get())}) {
        if (!window)
            continue;
        // Read before the flag changes, as afterwards a shown window could not be told from a
        // closed one.
        const bool visible = window->isVisible();
        window->setWindowFlag(Qt::WindowStaysOnTopHint, enabled);
        // Changing the flags hides the window.
        if (visible)
            window->show();
    }
}

}  // namespace quarlo
