/*
 * Runs the system tray icon with its menu and hands the user's choices to the program's callbacks.
 * The constructor picks an icon, builds the menu and attaches it; the icon appears once show() is
 * called. Pause state comes from a direct call to set_monitoring_paused or from the settings each
 * time the menu opens, and both ways end in that one function, which keeps texts, enabled entries,
 * tooltip and icon in step. The icon is derived from base_icon_ and paused_, and the enabled flag
 * of the clear entry also decides whether a clear may start. Callbacks run inside guarded, so a
 * standard exception is logged instead of reaching Qt.
 */
#include "ui/tray/quarlo_clipboard_tray.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QImage>
#include <QLoggingCategory>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QUrl>
#include <array>
#include <exception>
#include <optional>

#include "core/capture/capture_pause.h"
#include "platform/desktop_opener.h"
#include "ui/kit/brand_icon_manager.h"
#include "ui/kit/dialogs.h"
#include "ui/kit/icons.h"
#include "ui/kit/styles.h"
#include "utils/bidi_text.h"
#include "utils/clock.h"
#include "utils/config_manager.h"
#include "utils/constants.h"
#include "utils/translator.h"

namespace quarlo {

Q_LOGGING_CATEGORY(lcTray, "tray")

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int BADGE_ICON_SIZE = 32;
// The badge spans 21 to 30 on both axes of the 32 px square, which leaves room for its outline at
// the right and bottom edges.
const QRectF BADGE_RECT(21, 21, 9, 9);
const QColor BADGE_FILL(0xFF, 0x4C, 0x4C);
const QColor BADGE_OUTLINE(0xFF, 0xF0, 0xF0);
const QString DONATE_COLOR = u"#B56CFF"_s;
constexpr double X_ICON_PADDING = 0.2;

struct PauseChoice {
    const char* key;
    std::optional<int> minutes;  // none: until resumed
};
// pause_actions_ is filled by the same index and later walked from end to end, so it must have as
// many elements as this table.
const std::array<PauseChoice, 4> PAUSE_CHOICES{{{"tray.pause_5", 5},
                                                {"tray.pause_15", 15},
                                                {"tray.pause_60", 60},
                                                {"tray.pause_indefinite", std::nullopt}}};

// The base icon at 32 x 32 with the red paused badge in its lower right corner.
QIcon paused_icon(const QIcon& base) {
    QImage image(BADGE_ICON_SIZE, BADGE_ICON_SIZE, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap pixmap = base.pixmap(QSize(BADGE_ICON_SIZE, BADGE_ICON_SIZE));
    // Without a pixmap the badge is still drawn, alone on a transparent square, so the paused
    // state stays visible.
    if (!pixmap.isNull()) {
        // An icon without a 32 px size is scaled up, so the badge lands on it and not beside.
        const QSize size = pixmap.deviceIndependentSize().toSize().scaled(
            BADGE_ICON_SIZE, BADGE_ICON_SIZE, Qt::KeepAspectRatio);
        // The scaled icon is centred: a 24 x 12 pixmap grows to 32 x 16 and is drawn at (0, 8).
        painter.drawPixmap(QRect(QPoint((BADGE_ICON_SIZE - size.width()) / 2,
                                        (BADGE_ICON_SIZE - size.height()) / 2),
                                 size),
                           pixmap);
    }
    painter.setPen(BADGE_OUTLINE);
    painter.setBrush(BADGE_FILL);
    painter.drawEllipse(BADGE_RECT);
    // Painting has to end before the image is converted, as the painter is still active on it
    // until then.
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

// Menu entries are slots: an exception from a callback must not unwind through Qt.
template <typename Fn>
void guarded(const char* what, Fn&& fn) {
    // Just exceptions derived from std::exception are caught, so a callback must not throw
    // anything else.
    try {
        fn();
    } catch (const std::exception& e) {
        qCWarning(lcTray, "Tray action %s failed: %s", what, e.what());
    }
}

// Calls the callback, or logs that it is missing.
void call_or_log(const std::function<void()>& callback, const char* name) {
    // Calling an empty std::function throws std::bad_function_call, which guarded would log as a
    // failed action; the check tells an unset callback from a failing one.
    if (!callback) {
        qCDebug(lcTray, "%s callback not set.", name);
        return;
    }
    guarded(name, callback);
}

}  // namespace

// Uses the program's own settings and the system clock; the other constructor lets the caller
// supply both.
QuarloClipboardTray::QuarloClipboardTray(Callbacks callbacks, QObject* parent)
    : QuarloClipboardTray(std::move(callbacks), cfg(), system_clock(), parent) {}

// The menu is held by a unique_ptr because a QWidget accepts just another widget as parent, and
// this object is a plain QObject. setContextMenu does not take ownership either.
QuarloClipboardTray::QuarloClipboardTray(Callbacks callbacks, ConfigManager& settings,
                                         const Clock& clock, QObject* parent)
    : QObject(parent),
      callbacks_(std::move(callbacks)),
      settings_(settings),
      clock_(clock),
      tray_(new QSystemTrayIcon(this)),
      menu_(std::make_unique<QMenu>()) {
    base_icon_ = current_shell_icon();
    // base_icon_ is given a fallback here, and set_base_icon later ignores null icons, so a failed
    // lookup does not blank the tray.
    if (base_icon_.isNull()) {
        qCWarning(lcTray, "Brand icon unavailable - using fallback.");
        base_icon_ = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
    }
    tray_->setIcon(base_icon_);
    tray_->setToolTip(i18n::get(u"tray.tooltip"_s));
    // The menu is filled before it is attached. The pause and clear functions use the stored
    // actions without a null check, so this must come before any of them can run.
    build_menu();
    tray_->setContextMenu(menu_.get());
    connect(tray_, &QSystemTrayIcon::activated, this, &QuarloClipboardTray::on_activated);
}

// An explicit delete is needed because tray_ is a child object: QObject's destructor would delete
// it after the member menu_ is already gone. Deleting a child also removes it from its parent, so
// it is not deleted twice.
QuarloClipboardTray::~QuarloClipboardTray() {
    // The icon goes first: it still points at the menu.
    delete tray_;
}

// Runs once, from the constructor. The menus own the actions; the members are plain pointers to
// those whose text or enabled flag changes later.
void QuarloClipboardTray::build_menu() {
    menu_->setStyleSheet(styles::menu_style());
    const auto text = [](const char* key) { return i18n::get(QString::fromLatin1(key)); };

    title_action_ = menu_->addAction(text("tray.monitoring_active"));
    // Disabled because it is a status line and not a command; set_monitoring_paused changes its
    // text together with the line in the submenu.
    title_action_->setEnabled(false);
    menu_->addSeparator();
    connect(menu_->addAction(ui_icon(u"browser_window"_s), text("tray.open")), &QAction::triggered,
            this, [this] { call_or_log(callbacks_.on_open, "on_open"); });

    QMenu* pause_menu = menu_->addMenu(ui_icon(u"sliders"_s), text("tray.clipboard_monitoring"));
    pause_menu->setStyleSheet(styles::menu_style());
    monitoring_status_action_ = pause_menu->addAction(text("tray.monitoring_active"));
    monitoring_status_action_->setEnabled(false);
    pause_menu->addSeparator();
    for (std::size_t i = 0; i < PAUSE_CHOICES.size(); ++i) {
        const PauseChoice& choice = PAUSE_CHOICES[i];
        pause_actions_[i] = pause_menu->addAction(text(choice.key));
        // The minutes are copied into the slot, which runs long after the loop has ended. An empty
        // value is passed on as it is and means a pause until resumed.
        connect(pause_actions_[i], &QAction::triggered, this, [this, minutes = choice.minutes] {
            if (callbacks_.on_pause)
                guarded("on_pause", [&] { callbacks_.on_pause(minutes); });
        });
    }
    resume_action_ = pause_menu->addAction(text("tray.resume_monitoring"));
    // Matches the "active" texts set above; set_monitoring_paused switches it later.
    resume_action_->setEnabled(false);
    connect(resume_action_, &QAction::triggered, this, [this] {
        if (callbacks_.on_resume)
            guarded("on_resume", callbacks_.on_resume);
    });
    menu_->addSeparator();

    connect(menu_->addAction(ui_icon(u"add"_s), text("tray.new_item")), &QAction::triggered, this,
            [this] {
                if (callbacks_.on_new_item)
                    guarded("on_new_item", callbacks_.on_new_item);
            });
    connect(menu_->addAction(ui_icon(u"settings"_s), text("tray.settings")), &QAction::triggered,
            this, [this] { call_or_log(callbacks_.on_settings, "on_settings"); });
    // Kept as a member because its enabled flag is read again in clear_history.
    clear_action_ = menu_->addAction(ui_icon(u"trash"_s), text("tray.clear_history"));
    connect(clear_action_, &QAction::triggered, this, &QuarloClipboardTray::clear_history);
    menu_->addSeparator();

    connect(menu_->addAction(ui_icon(u"info"_s), text("tray.help")), &QAction::triggered, this,
            [this] { call_or_log(callbacks_.on_help, "on_help"); });
    connect(menu_->addAction(official_x_icon(X_ICON_PADDING), text("tray.follow_x")),
            &QAction::triggered, this, &QuarloClipboardTray::follow_x);
    connect(menu_->addAction(ui_icon(u"heart"_s, DONATE_COLOR, DONATE_COLOR), text("tray.donate")),
            &QAction::triggered, this, [this] {
                qCInfo(lcTray, "Tray donate requested.");
                call_or_log(callbacks_.on_donate, "on_donate");
            });
    menu_->addSeparator();
    connect(menu_->addAction(ui_icon(u"close"_s), text("tray.exit")), &QAction::triggered, this,
            &QuarloClipboardTray::exit);

    // The state is read just before each opening, so a pause that ran out or was changed elsewhere
    // shows correctly without a timer.
    connect(menu_.get(), &QMenu::aboutToShow, this, &QuarloClipboardTray::refresh_pause_state);
}

void QuarloClipboardTray::show() {
    tray_->show();
    qCDebug(lcTray, "Tray icon shown.");
}

void QuarloClipboardTray::hide() {
    tray_->hide();
}

void QuarloClipboardTray::show_message(const QString& title, const QString& message,
                                       QSystemTrayIcon::MessageIcon icon, int ms) {
    tray_->showMessage(title, message, icon, ms);
}

// `registered` is the hotkey that was really obtained; without one the message names the
// configured hotkey as taken. "ctrl+alt+v" is shown as "CTRL+ALT+V", kept left to right inside
// translated text.
QString QuarloClipboardTray::start_message(const std::optional<QString>& registered,
                                           const QString& configured) {
    if (registered)
        return i18n::get(QStringLiteral("notifications.started_with_hotkey"),
                         {{QStringLiteral("hotkey"), ltr_run(registered->toUpper())}});
    return i18n::get(QStringLiteral("notifications.hotkey_taken"),
                     {{QStringLiteral("hotkey"), ltr_run(configured.toUpper())}});
}

// `until_text` counts just during a pause; with an empty text the message names no end time.
void QuarloClipboardTray::set_monitoring_paused(bool paused, const QString& until_text) {
    paused_ = paused;
    QString state;
    if (paused && !until_text.isEmpty())
        state = i18n::get(u"tray.monitoring_paused_until"_s, {{u"time"_s, ltr_run(until_text)}});
    else if (paused)
        state = i18n::get(u"tray.monitoring_paused"_s);
    else
        state = i18n::get(u"tray.monitoring_active"_s);
    monitoring_status_action_->setText(state);
    title_action_->setText(state);

    // Resume and the pause choices are enabled in turn, so a running pause has to be resumed
    // before another length can be chosen from the menu.
    resume_action_->setEnabled(paused);
    for (QAction* action : pause_actions_)
        action->setEnabled(!paused);

    QString tooltip = i18n::get(u"tray.tooltip"_s);
    if (paused)
        tooltip += u" - "_s + i18n::get(u"tray.monitoring_paused"_s);
    tray_->setToolTip(tooltip);
    // Comes after paused_ is set, since apply_icon reads it to decide on the badge.
    apply_icon();
}

void QuarloClipboardTray::set_base_icon(const QIcon& icon) {
    if (icon.isNull())
        return;
    base_icon_ = icon;
    // Going through apply_icon keeps the badge when the brand icon changes during a pause.
    apply_icon();
}

// Replaces the callback after construction; clear_history looks it up at each use, so the menu
// connection needs no change.
void QuarloClipboardTray::set_on_clear(std::function<void(ClearDone)> on_clear) {
    callbacks_.on_clear = std::move(on_clear);
}

// Besides greying the entry, this blocks clear_history, including one whose question is already
// open.
void QuarloClipboardTray::set_clear_enabled(bool enabled) {
    clear_action_->setEnabled(enabled);
}

void QuarloClipboardTray::refresh_pause_state() {
    // get_pause_state also ends a pause whose time is up, so the menu never shows a stale one.
    try {
        const PauseState state = get_pause_state(settings_, clock_);
        // If reading the state throws, this call is skipped and the menu opens with what it showed
        // before.
        set_monitoring_paused(state.paused, format_pause_until_local(state.until));
    } catch (const std::exception& e) {
        qCWarning(lcTray, "Pause state refresh failed: %s", e.what());
    }
}

void QuarloClipboardTray::apply_icon() {
    // The badge is painted on a fresh copy of base_icon_ each time, so ending a pause restores the
    // plain icon.
    tray_->setIcon(paused_ ? paused_icon(base_icon_) : base_icon_);
}

void QuarloClipboardTray::on_activated(QSystemTrayIcon::ActivationReason reason) {
    // Other reasons, such as the context menu request, open nothing. One double click can be
    // reported as Trigger and then DoubleClick, so on_open has to bear two calls in a row.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
        call_or_log(callbacks_.on_open, "on_open");
}

// The callback is checked before the question, so the user is not asked to confirm something that
// cannot run. The enabled flag is tested before and after, because the menu state can change while
// the dialog waits.
void QuarloClipboardTray::clear_history() {
    if (!clear_action_->isEnabled())
        return;
    if (!callbacks_.on_clear) {
        qCDebug(lcTray, "on_clear callback not set.");
        return;
    }
    const bool confirmed = dialogs::confirm(nullptr, i18n::get(u"dialogs.confirm_clear_title"_s),
                                            i18n::get(u"dialogs.confirm_clear_body"_s),
                                            u"common.yes"_s, u"common.no"_s, true);
    // A clear started elsewhere while the question was open.
    if (!confirmed || !clear_action_->isEnabled())
        return;
    guarded("on_clear", [this] {
        // The completion function captures nothing, so it may be called after this object is gone.
        callbacks_.on_clear([](int removed) { qCInfo(lcTray, "History cleared - %d item(s) removed.", removed); });
    });
}

void QuarloClipboardTray::follow_x() {
    // The callback, when set, replaces opening the address; a failure inside it is logged and does
    // not fall back to the browser.
    if (callbacks_.on_x) {
        guarded("on_x", callbacks_.on_x);
        return;
    }
    desktop_opener().open(QUrl(QString::fromLatin1(SOCIAL_X_URL)));
}

void QuarloClipboardTray::exit() {
    // The icon is hidden first, so it disappears even if on_exit fails or takes long.
    tray_->hide();
    // With a callback set, ending the program is left entirely to it; the direct exit below serves
    // a tray without one.
    if (callbacks_.on_exit) {
        guarded("on_exit", callbacks_.on_exit);
        return;
    }
    // quit() first asks every window to close; a window that only hides would cancel it.
    QCoreApplication::exit(0);
}

}  // namespace quarlo
