#include "ui/panel/quarlo_clipboard_window.h"

#include <QCloseEvent>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QScreen>
#include <QSizeGrip>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "core/input/cursor_position.h"
#include "ui/kit/palette.h"
#include "ui/kit/window_geometry.h"
#include "ui/panel/outside_click_filter.h"
#include "utils/constants.h"
#include "utils/paths.h"
#include "utils/settings_keys.h"
#include "utils/settings_value.h"

Q_LOGGING_CATEGORY(lcPanel, "main_window")

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int GEOMETRY_SAVE_DELAY_MS = 300;
constexpr int HEADER_HEIGHT = 52;
constexpr int BOTTOM_BAR_HEIGHT = 18;

// A stored size is a number, or a text holding one; fractions are cut off.
std::optional<int> whole_pixels(const QVariant& value) {
    const std::optional<double> number = variant_to_number(value);
    if (!number)
        return std::nullopt;
    return int(std::clamp(std::trunc(*number), double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

const char* on_off(bool value) {
    return value ? "true" : "false";
}

QString frame_style() {
    return uR"(
QFrame#panelContainer {
    background: %1;
    border: 1px solid rgba(108, 99, 255, 64);
    border-radius: 14px;
}
QFrame#panelHeader {
    background: rgba(26, 29, 39, 242);
    border-top-left-radius: 14px;
    border-top-right-radius: 14px;
}
QFrame#panelBottomBar {
    background: rgba(26, 29, 39, 153);
    border-bottom-left-radius: 14px;
    border-bottom-right-radius: 14px;
}
)"_s.arg(palette::BG);
}

}  // namespace

QuarloClipboardWindow::QuarloClipboardWindow(ConfigManager& settings, ClipboardStack& stack,
                                             PointerWatchFactory pointer_watches, QWidget* parent)
    : QWidget(parent), settings_(settings), stack_(stack) {
    setObjectName(u"QuarloClipboardWindow"_s);
    setWindowTitle(QString::fromUtf8(APP_NAME));
    if (const QString icon = paths::icon_window(); QFile::exists(icon))
        setWindowIcon(QIcon(icon));

    geometry_save_timer_.setSingleShot(true);
    geometry_save_timer_.setInterval(GEOMETRY_SAVE_DELAY_MS);
    connect(&geometry_save_timer_, &QTimer::timeout, this, &QuarloClipboardWindow::save_geometry);
    outside_filter_ = new OutsideClickFilter(this, std::move(pointer_watches));

    apply_window_flags(false);
    const panel::SizeRules rules = size_rules();
    setMinimumSize(rules.minimum);
    resize(rules.initial);
    setWindowOpacity(1.0);

    build_frame();
    restore_settings();
    geometry_ready_ = true;
}

QuarloClipboardWindow::~QuarloClipboardWindow() {
    // The watch's thread must end before the panel it reports to is gone.
    outside_filter_->uninstall();
}

void QuarloClipboardWindow::build_frame() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* container = new QFrame(this);
    container->setObjectName(u"panelContainer"_s);
    container->setStyleSheet(frame_style());
    outer->addWidget(container);

    auto* rows = new QVBoxLayout(container);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);

    header_ = new QFrame(container);
    header_->setObjectName(u"panelHeader"_s);
    header_->setFixedHeight(HEADER_HEIGHT);
    header_->setCursor(Qt::SizeAllCursor);
    rows->addWidget(header_);

    rows->addStretch(1);

    auto* bottom_bar = new QFrame(container);
    bottom_bar->setObjectName(u"panelBottomBar"_s);
    bottom_bar->setFixedHeight(BOTTOM_BAR_HEIGHT);
    auto* bottom_row = new QHBoxLayout(bottom_bar);
    bottom_row->setContentsMargins(0, 0, 4, 2);
    bottom_row->addStretch(1);
    bottom_row->addWidget(new QSizeGrip(bottom_bar), 0, Qt::AlignBottom | Qt::AlignRight);
    rows->addWidget(bottom_bar);
}

void QuarloClipboardWindow::restore_settings() {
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
    if (w && h)
        resize(size_rules().bounded({*w, *h}));
}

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

void QuarloClipboardWindow::clamp_size() {
    const panel::SizeRules rules = size_rules();
    setMinimumSize(rules.minimum);
    if (const QSize target = rules.bounded(size()); target != size())
        resize(target);
}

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
    if (isVisible())
        hide_window();
    else
        show_window();
}

void QuarloClipboardWindow::show_window() {
    clamp_size();
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    move(placement());
    showNormal();
    clamp_size();
    raise();
    activateWindow();
    opened_before_ = true;
    // The window system may have settled the panel on another screen by then.
    QTimer::singleShot(0, this, &QuarloClipboardWindow::clamp_size);
    outside_filter_->install();
    qCDebug(lcPanel, "Window shown at (%d, %d)  size=%dx%d", x(), y(), width(), height());
}

void QuarloClipboardWindow::hide_window() {
    last_pos_ = pos();
    save_geometry();
    outside_filter_->uninstall();
    hide();
    qCDebug(lcPanel, "Window hidden.");
}

void QuarloClipboardWindow::register_sibling_window(QWidget* window) {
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
    if (was_visible)
        show();
    qCDebug(lcPanel, "always_on_top set to %s", on_off(value));
}

void QuarloClipboardWindow::notify_new_item(const Record&) {
    history_stale_ = true;
}

void QuarloClipboardWindow::save_geometry() {
    if (isMinimized())
        return;
    const QSize minimum = size_rules().minimum;
    if (width() < minimum.width() || height() < minimum.height())
        return;
    settings_.update({{keys::WINDOW_W, width()}, {keys::WINDOW_H, height()}});
}

void QuarloClipboardWindow::mousePressEvent(QMouseEvent* event) {
    const QRect header_area(header_->mapTo(this, QPoint(0, 0)), header_->size());
    if (event->button() == Qt::LeftButton && header_area.contains(event->position().toPoint())) {
        drag_active_ = true;
        drag_start_pos_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void QuarloClipboardWindow::mouseMoveEvent(QMouseEvent* event) {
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
    if (geometry_ready_ && isVisible() &&
        !(windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        geometry_save_timer_.start();
}

void QuarloClipboardWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        hide_window();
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

}  // namespace quarlo
