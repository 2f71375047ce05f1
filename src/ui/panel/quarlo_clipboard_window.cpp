/*
 * Runs the life of the popup panel: reads its settings, builds its contents at once or on first
 * need, places and shows the window, hides it in place of closing it, and ends its background
 * work. Calls that bring shown data up to date return early while built_ is false; actions such as
 * a clear or a toast build the contents first. show_window() and hide_window() are a pair: the
 * live refresh and the outside-click watch started by one are stopped by the other.
 * shutdown_background_tasks() has to run while the store is still open, before the destructor.
 */
#include "ui/panel/quarlo_clipboard_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPixmap>
#include <QScopeGuard>
#include <QScreen>
#include <cmath>
#include <limits>
#include <utility>

#include "core/input/cursor_position.h"
#include "core/stack/clipboard_stack.h"
#include "core/store/database.h"
#include "platform/desktop_opener.h"
#include "platform/keyboard_hold.h"
#include "ui/items/item_detail_drawer.h"
#include "ui/items/item_services.h"
#include "ui/items/stored_item_bytes.h"
#include "ui/items/virtual_item_list.h"
#include "ui/kit/rounded_window_shape.h"
#include "ui/kit/stay_above_keeper.h"
#include "ui/kit/window_geometry.h"
#include "ui/panel/collections_panel.h"
#include "ui/panel/favorites_panel.h"
#include "ui/panel/history_deletions.h"
#include "ui/panel/history_copy_promotion.h"
#include "ui/panel/history_list_area.h"
#include "ui/panel/history_pin_writer.h"
#include "ui/panel/history_search_bar.h"
#include "ui/panel/history_sections.h"
#include "ui/panel/outside_click_filter.h"
#include "ui/panel/panel_header.h"
#include "ui/panel/panel_log.h"
#include "ui/panel/panel_toast.h"
#include "ui/panel/panel_typing_hold.h"
#include "ui/panel/panel_workers.h"
#include "ui/panel/notice_banner.h"
#include "ui/panel/pause_banner.h"
#include "ui/panel/tags_panel.h"
#include "ui/panel/welcome_banner.h"
#include "ui/stack/stack_drawer.h"
#include "utils/constants.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"
#include "utils/translator.h"

Q_LOGGING_CATEGORY(lcPanel, "main_window")

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

// Each resize step restarts the timer, so dragging an edge writes the size once, 300 ms after the
// last step.
constexpr int GEOMETRY_SAVE_DELAY_MS = 300;
constexpr int COPY_TOAST_MS = 600;
constexpr int RESUMED_TOAST_MS = 1400;

// A stored size is a number, or a text holding one; fractions are cut off.
std::optional<int> whole_pixels(const QVariant& value) {
    const std::optional<double> number = variant_to_number(value);
    if (!number)
        return std::nullopt;
    // Clamped before the cast, because converting a double outside int's range is undefined. 412.9
    // gives 412, -3.7 gives -3, and 1e12 gives 2147483647.
    return int(std::clamp(std::trunc(*number), double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

const char* on_off(bool value) {
    return value ? "true" : "false";
}

}  // namespace

QuarloClipboardWindow::QuarloClipboardWindow(const Services& services, OpenCallbacks callbacks,
                                             PointerWatchFactory pointer_watches, QWidget* parent)
    : QWidget(parent),
      settings_(services.settings),
      stack_(services.stack),
      items_(services.items),
      db_(services.db),
      stored_bytes_(std::make_shared<StoredItemBytes>(services.db)),
      clock_(services.clock),
      open_callbacks_(std::move(callbacks)),
      workers_(std::make_unique<PanelWorkers>()) {
    setObjectName(u"QuarloClipboardWindow"_s);
    // It shows the application's icon, the brand icon, and reads no icon file of its own.
    setWindowTitle(QString::fromUtf8(APP_NAME));

    geometry_save_timer_.setSingleShot(true);
    geometry_save_timer_.setInterval(GEOMETRY_SAVE_DELAY_MS);
    connect(&geometry_save_timer_, &QTimer::timeout, this, &QuarloClipboardWindow::save_geometry);
    outside_filter_ = new OutsideClickFilter(this, std::move(pointer_watches));
    typing_hold_ = new PanelTypingHold(*this, create_keyboard_hold());
    new StayAboveKeeper(this);

    const panel::SizeRules rules = size_rules();
    setMinimumSize(rules.minimum);
    // Stands unless restore_settings() finds both a stored width and a stored height.
    resize(rules.initial);
    setWindowOpacity(1.0);
    // Before the contents exist: new window flags make Qt walk every child.
    restore_settings();
    if (!services.build_on_first_use)
        build_contents();
}

void QuarloClipboardWindow::ensure_built() {
    if (!built_)
        build_contents();
}

// Runs once per panel: built_ is set before the work starts, so an ensure_built() reached from a
// part under construction returns instead of starting a second build.
void QuarloClipboardWindow::build_contents() {
    // Parts built here may ask the panel for parts built before them.
    built_ = true;
    build_ui();
    build_history_data();
    // Until this is set resizeEvent() starts no save, so sizes that come up during the build are
    // not stored.
    geometry_ready_ = true;
    // Returns at once unless built_ is set; here it also starts the first history query, through
    // apply_filter().
    apply_appearance_settings();
    // Left to the next turn of the event loop, so the build does not wait for the count; with
    // pump_ as the receiver the call is dropped if the pump is gone by then.
    QTimer::singleShot(0, pump_, &HistoryQueryPump::request_total_count);
    qCDebug(lcPanel, "Panel contents built.");
}

// The first call builds and posts itself again; the second sizes, creates and draws. The test at
// the top is repeated each time, so a showing that comes between the two steps ends the work.
void QuarloClipboardWindow::prepare_first_show() {
    if (opened_before_ || isVisible())
        return;
    if (!built_) {
        build_contents();
        QTimer::singleShot(0, this, &QuarloClipboardWindow::prepare_first_show);
        return;
    }
    clamp_size();
    // Called for its side effect: asking for the id makes Qt create the native window now.
    winId();
    // Drawn once where nobody sees it: what the first paint would otherwise work out.
    QPixmap canvas(size());
    canvas.fill(Qt::transparent);
    render(&canvas);
    qCDebug(lcPanel, "Panel prepared for its first showing.");
}

// Event handlers such as keyPressEvent() use the header, the drawers and the search bar without a
// null check; they rely on a visible panel being a built one.
void QuarloClipboardWindow::setVisible(bool visible) {
    if (visible)
        ensure_built();
    QWidget::setVisible(visible);
}

QuarloClipboardWindow::~QuarloClipboardWindow() {
    // The watch's and the pools' threads must end before the parts they report to are gone.
    outside_filter_->uninstall();
    workers_->shutdown_all();
    // Closed explicitly because the pointer is shared: another holder can keep the object alive
    // after the panel.
    stored_bytes_->close();
}

void QuarloClipboardWindow::restore_settings() {
    stack_hotkey_ = setting_text(settings_, keys::STACK_HOTKEY, QString()).trimmed();
    // A hotkey stored as blanks only is trimmed to nothing and counts as unset.
    if (stack_hotkey_.isEmpty())
        stack_hotkey_ = QString::fromLatin1(DEFAULT_STACK_HOTKEY);
    stack_hotkey_enabled_ =
        setting_bool(settings_, keys::STACK_HOTKEY_ENABLED, defaults::STACK_HOTKEY_ENABLED);
    open_at_cursor_ = setting_bool(settings_, keys::OPEN_AT_CURSOR, defaults::OPEN_AT_CURSOR);
    close_after_copy_ = setting_bool(settings_, keys::CLOSE_AFTER_COPY, defaults::CLOSE_AFTER_COPY);
    close_on_outside_click_ =
        setting_bool(settings_, keys::CLOSE_ON_OUTSIDE_CLICK, defaults::CLOSE_ON_OUTSIDE_CLICK);
    promote_copied_to_top_ =
        setting_bool(settings_, keys::PROMOTE_COPIED_TO_TOP, defaults::PROMOTE_COPIED_TO_TOP);
    // No native window exists yet, so nothing has to be shown again.
    apply_window_flags(setting_bool(settings_, keys::ALWAYS_ON_TOP, defaults::ALWAYS_ON_TOP));

    const std::optional<int> w = whole_pixels(settings_.get(keys::WINDOW_W));
    const std::optional<int> h = whole_pixels(settings_.get(keys::WINDOW_H));
    // Both or neither: a lone width is ignored. The pair passes through the current screen's
    // rules, since it may have been stored on a larger screen.
    if (w && h)
        resize(size_rules().bounded({*w, *h}));
}

// setWindowFlags() replaces the whole set, so the frameless and tool flags are given again at each
// change of stay-on-top.
void QuarloClipboardWindow::apply_window_flags(bool on_top) {
    Qt::WindowFlags flags = Qt::FramelessWindowHint | Qt::Tool;
    if (on_top)
        flags |= Qt::WindowStaysOnTopHint;
    setWindowFlags(flags);
    setAttribute(Qt::WA_TranslucentBackground);
}

panel::SizeRules QuarloClipboardWindow::size_rules() const {
    return panel::SizeRules::for_area(available_geometry_for(this));
}

// Applies the limits of the screen the panel is on now, so it has to run again whenever that
// screen may have changed.
void QuarloClipboardWindow::clamp_size() {
    const panel::SizeRules rules = size_rules();
    setMinimumSize(rules.minimum);
    if (const QSize target = rules.bounded(size()); target != size())
        resize(target);
}

// The area comes from the pointer's screen, then from the screen of the last position, then from
// the primary one. The last position is used only when the panel was opened before,
// open_at_cursor_ is off and a hide has recorded one; even then it is fitted to the area chosen
// here, which is normally that of the pointer's screen.
QPoint QuarloClipboardWindow::placement() const {
    const QPoint pointer = get_cursor_position();
    const QScreen* screen = QGuiApplication::screenAt(pointer);
    if (!screen && last_pos_)
        screen = QGuiApplication::screenAt(*last_pos_);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : available_geometry_for(this);
    if (!opened_before_ || open_at_cursor_ || !last_pos_)
        return panel::position_at_pointer(pointer, size(), area);
    return panel::position_at_last(*last_pos_, size(), area);
}

void QuarloClipboardWindow::toggle() {
    if (isVisible()) {
        hide_window();
        return;
    }
    // From the press on: what is typed while the panel comes up is for its search field.
    typing_hold_->begin();
    // Runs however show_window() is left, by an exception too. With the panel not visible, end()
    // drops the held keys at once instead of keeping the keyboard until the hold's 2000 ms limit.
    const auto not_shown = qScopeGuard([this] {
        if (!isVisible())
            typing_hold_->end();
    });
    show_window();
}

void QuarloClipboardWindow::show_window() {
    ensure_built();
    // A close-after-copy scheduled before an earlier hide must not close this showing.
    toast_->cancel_after();
    clamp_size();
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    // Every showing opens on the newest rows.
    if (active_tab_ == PanelTab::History)
        pump_->show_newest();
    else
        open_tab_list()->show_first_row();
    pump_->refresh_items();
    // Comes after clamp_size(), because placement() works with the current size, and before
    // showNormal(), so the panel does not appear at its old place first.
    move(placement());
    // A compositing manager may have started or stopped since the last showing.
    fit_rounded_window_shape(this, CORNER_RADIUS);
    showNormal();
    clamp_size();
    raise();
    activateWindow();
    focus_open_tab();
    pump_->start_live_refresh();
    // Set only after placement() has read it: the first showing must still find false there to
    // open at the pointer.
    opened_before_ = true;
    // The window system may have settled the panel on another screen by then.
    QTimer::singleShot(0, this, &QuarloClipboardWindow::clamp_size);
    welcome_banner_->show_if_first_run();
    // The exchange empties the stored text, so a notice is raised at one opening only.
    if (!pending_notice_.isEmpty())
        notice_banner_->show_notice(std::exchange(pending_notice_, QString()));
    outside_filter_->install();
    qCDebug(lcPanel, "Window shown at (%d, %d)  size=%dx%d", x(), y(), width(), height());
}

void QuarloClipboardWindow::run_without_tray() {
    without_tray_ = true;
    // Without contents header_ is still null, and only the flag is kept.
    if (built_)
        header_->add_exit_entry();
}

void QuarloClipboardWindow::show_notice_at_next_open(const QString& text) {
    // A second text given before the next opening replaces the first.
    pending_notice_ = text;
}

void QuarloClipboardWindow::hide_window() {
    // Never built, never shown: nothing to hide or remember.
    if (!built_)
        return;
    // Read by placement() at the next showing; it lives in memory only, so a new run starts
    // without it.
    last_pos_ = pos();
    save_geometry();
    pump_->stop_live_refresh();
    outside_filter_->uninstall();
    hide();
    // Dropped before the search is cleared: otherwise the result drawn for the empty search could
    // answer an Enter meant for the earlier text, and copy a row from a hidden panel.
    copy_awaits_result_ = false;
    search_bar_->clear_search();
    stack_drawer_->hide();
    if (detail_drawer_)
        detail_drawer_->hide();
    deletions_->flush_undo_stack();
    items_.thumbnails().trim();
    qCDebug(lcPanel, "Window hidden.");
}

void QuarloClipboardWindow::register_sibling_window(QWidget* window) {
    // A QPointer turns null when its window is destroyed; such entries are removed here, so the
    // list does not grow with every window that came and went. Null and already registered windows
    // are ignored.
    sibling_windows_.removeIf([](const QPointer<QWidget>& w) { return w.isNull(); });
    if (window && !sibling_windows_.contains(window))
        sibling_windows_.append(window);
}

QList<QWidget*> QuarloClipboardWindow::sibling_windows() const {
    QList<QWidget*> windows;
    for (const QPointer<QWidget>& window : sibling_windows_) {
        if (window)
            windows.append(window.data());
    }
    return windows;
}

void QuarloClipboardWindow::store_flag(const QString& key, bool value) {
    settings_.set(key, value);
    qCDebug(lcPanel, "%s set to %s", qUtf8Printable(key), on_off(value));
}

void QuarloClipboardWindow::set_open_at_cursor(bool value) {
    open_at_cursor_ = value;
    store_flag(keys::OPEN_AT_CURSOR, value);
}

void QuarloClipboardWindow::set_close_after_copy(bool value) {
    close_after_copy_ = value;
    store_flag(keys::CLOSE_AFTER_COPY, value);
}

void QuarloClipboardWindow::set_promote_copied_to_top(bool value) {
    promote_copied_to_top_ = value;
    store_flag(keys::PROMOTE_COPIED_TO_TOP, value);
}

void QuarloClipboardWindow::set_close_on_outside_click(bool value) {
    close_on_outside_click_ = value;
    store_flag(keys::CLOSE_ON_OUTSIDE_CLICK, value);
}

void QuarloClipboardWindow::set_always_on_top(bool value) {
    const bool was_visible = isVisible();
    // Changing the flags hides the window.
    apply_window_flags(value);
    // Plain show() instead of show_window(): the tab, the search and the place stay as they were,
    // and the outside-click watch is not started a second time.
    if (was_visible)
        show();
    qCDebug(lcPanel, "always_on_top set to %s", on_off(value));
}

void QuarloClipboardWindow::notify_new_item(const Record& item) {
    notify_new_items({item});
}

void QuarloClipboardWindow::notify_new_items(const QList<Record>& items) {
    // Nothing is lost by returning: the build queries the history itself.
    if (!built_)
        return;
    pump_->notify_new_items(items);
    collections_->invalidate(false);
    // Read again at once only while the tab is in view; otherwise the invalidation above is all
    // that happens.
    if (active_tab_ == PanelTab::Collections && isVisible())
        collections_->refresh();
}

void QuarloClipboardWindow::refresh_items() {
    if (!built_)
        return;
    pump_->refresh_items();
}

void QuarloClipboardWindow::invalidate() {
    if (!built_)
        return;
    pump_->invalidate();
}

void QuarloClipboardWindow::refresh_after_external_change() {
    if (!built_)
        return;
    pump_->refresh_items();
    // Favorites and Tags are read again only when they are the open tab, while the history and the
    // collections are told on every tab.
    if (active_tab_ == PanelTab::Favorites)
        favorites_->refresh();
    refresh_shown_tags();
    collections_->invalidate();
}

void QuarloClipboardWindow::refresh_shown_tags() {
    if (active_tab_ == PanelTab::Tags)
        tags_->refresh();
}

void QuarloClipboardWindow::release_items(const QList<qint64>& ids) {
    if (!built_)
        return;
    deletions_->release_items(ids);
}

bool QuarloClipboardWindow::clear_history_rows(HistoryClearKind kind, HistoryClearing::OnCleared on_cleared,
                                               HistoryClearing::OnFailed on_failed) {
    // A clear can be asked for before the panel was ever shown, and clearing_ is null until the
    // contents exist.
    ensure_built();
    return clearing_->start(kind, std::move(on_cleared), std::move(on_failed));
}

void QuarloClipboardWindow::begin_history_delete(const QList<PositionedRow>& rows) {
    ensure_built();
    deletions_->begin_history_delete(rows);
}

const QSet<qint64>& QuarloClipboardWindow::history_pending_deletions() const {
    // Only for a built panel: deletions_ is null before that, and this const method does not
    // build.
    return deletions_->pending_ids();
}

void QuarloClipboardWindow::on_card_copied(qint64 item_id) {
    ensure_built();
    promotion_->on_card_copied(item_id);
}

void QuarloClipboardWindow::shutdown_background_tasks() {
    // The pools exist from the constructor on, even when the contents were never built.
    if (!built_) {
        workers_->shutdown_all();
        return;
    }
    pump_->stop_live_refresh();
    // Undos made while their delete was being written are restored before anything stops.
    deletions_->finish_for_shutdown();
    // A confirmed clear still removes the rows: the user asked for them to go.
    clearing_->finish_for_shutdown();
    if (stack_drawer_)
        stack_drawer_->shutdown_tasks();
    // Shutting a pool down cancels what is queued, so the order matters: the deletes and the clear
    // are finished above while their queue still runs, the pump is told before the task pool it
    // queries on goes away, and the history writes stop last.
    pump_->begin_shutdown();
    workers_->shutdown_tasks();
    pins_->finish_for_shutdown();
    workers_->shutdown_history_writes();
}

bool QuarloClipboardWindow::history_shown() const {
    return isVisible();
}

bool QuarloClipboardWindow::history_tab_active() const {
    return active_tab_ == PanelTab::History;
}

void QuarloClipboardWindow::history_count_changed() {
    update_history_count_label();
}

void QuarloClipboardWindow::history_tick() {
    // Lets the banner go away by itself when a pause runs out while the panel stays open.
    refresh_pause_banner();
}

void QuarloClipboardWindow::save_geometry() {
    if (isMinimized())
        return;
    const QSize minimum = size_rules().minimum;
    // A size below the current minimum is not stored, so the last good one stays in the settings.
    if (width() < minimum.width() || height() < minimum.height())
        return;
    settings_.update({{keys::WINDOW_W, width()}, {keys::WINDOW_H, height()}});
}

void QuarloClipboardWindow::mousePressEvent(QMouseEvent* event) {
    // Presses that reach the panel from the header fell on its brand, labels or empty space.
    const QRect header_area(header_->mapTo(this, QPoint(0, 0)), header_->size());
    if (event->button() == Qt::LeftButton && header_area.contains(event->position().toPoint())) {
        drag_active_ = true;
        // The pointer's offset from the frame's corner, which mouseMoveEvent() subtracts again.
        // Pressed at (500, 300) with the frame at (400, 280) it is (100, 20); a move to (530, 310)
        // then puts the panel at (430, 290).
        drag_start_pos_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void QuarloClipboardWindow::mouseMoveEvent(QMouseEvent* event) {
    // The button is tested too, because a release delivered elsewhere leaves drag_active_ set.
    if (drag_active_ && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - drag_start_pos_);
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void QuarloClipboardWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        drag_active_ = false;
    QWidget::mouseReleaseEvent(event);
}

void QuarloClipboardWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fit_rounded_window_shape(this, CORNER_RADIUS);
    // Null until the contents are built; before that there are no drawers or header to lay out.
    if (toast_) {
        toast_->place();
        position_drawers();
        apply_responsive_header();
    }
    // Only resizes of a shown panel in its normal state are remembered; a maximized or minimized
    // size would otherwise replace the one the user chose.
    if (geometry_ready_ && isVisible() &&
        !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        geometry_save_timer_.start();
}

void QuarloClipboardWindow::keyPressEvent(QKeyEvent* event) {
    // Only Ctrl is tested: Ctrl+Shift+N opens the dialog as well.
    if (event->key() == Qt::Key_N && (event->modifiers() & Qt::ControlModifier)) {
        event->accept();
        open_new_item();
        return;
    }
    // Each press undoes one layer, the front one first. With the Stack drawer open over a searched
    // history, the first Escape closes the drawer, the second empties the search and the third
    // hides the panel.
    if (event->key() == Qt::Key_Escape) {
        if (!stack_drawer_->isHidden())
            stack_drawer_->hide();
        else if (detail_drawer_ && !detail_drawer_->isHidden())
            detail_drawer_->hide();
        else if (active_tab_ == PanelTab::Favorites && !favorites_->search_text().isEmpty())
            favorites_->clear_search();
        else if (!search_bar_->search_text().isEmpty())
            search_bar_->clear_search();
        else
            hide_window();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Z && (event->modifiers() & Qt::ControlModifier)) {
        if (deletions_->has_pending())
            deletions_->undo_last_delete();
        // Accepted even with nothing to undo, so the key goes no further.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void QuarloClipboardWindow::closeEvent(QCloseEvent* event) {
    // A close from the window manager takes the same road as every other hide, so the
    // outside-click watch stops with it.
    event->ignore();
    hide_window();
}

void QuarloClipboardWindow::show_copy_toast(const QString& message) {
    ensure_built();
    const QString text = message.isEmpty() ? i18n::get(u"notifications.copied"_s) : message;
    std::function<void()> after;
    // The setting is read when the notice appears, not when it ends. The hide is handed to the
    // toast as its follow-up, which show_window() cancels if the panel is opened again first.
    if (close_after_copy_)
        after = [this] { hide_window(); };
    toast_->show_message(text, COPY_TOAST_MS, std::move(after));
}

void QuarloClipboardWindow::show_toast_message(const QString& message, int duration_ms) {
    ensure_built();
    toast_->show_message(message, duration_ms);
}

void QuarloClipboardWindow::apply_appearance_settings() {
    if (!built_)
        return;
    search_bar_->reload_group_mode();
    history_area_->apply_density(
        setting_text(settings_, keys::UI_DENSITY, QString::fromLatin1(defaults::UI_DENSITY)));
    // Rows drawn with the old density are removed before the query below fills the list again.
    history_area_->clear_list();
    // Passes the current search text back in, so a search in progress survives the change of
    // settings.
    pump_->apply_filter(search_bar_->search_text());
    if (active_tab_ == PanelTab::Favorites)
        favorites_->refresh();
}

void QuarloClipboardWindow::set_stack_hotkey(const QString& hotkey, bool enabled) {
    // Kept here as well as in the drawer, which may not exist yet when the hotkey is set.
    stack_hotkey_ = hotkey;
    stack_hotkey_enabled_ = enabled;
    if (stack_drawer_)
        stack_drawer_->set_hotkey(hotkey, enabled);
}

void QuarloClipboardWindow::refresh_pause_banner() {
    if (!built_)
        return;
    pause_banner_->refresh();
}

// Uses toast_ without a check, so it may run only once the contents are built; a click on the
// pause banner's button implies that.
void QuarloClipboardWindow::on_monitoring_resumed() {
    Q_EMIT monitoring_resumed();
    toast_->show_message(i18n::get(u"tray.monitoring_resumed"_s), RESUMED_TOAST_MS);
}

void QuarloClipboardWindow::open_x() {
    open_url(QString::fromUtf8(SOCIAL_X_URL));
}

}  // namespace quarlo
