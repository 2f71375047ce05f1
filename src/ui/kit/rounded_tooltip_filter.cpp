/*
 * Shows widget tooltips in one reusable rounded popup, driven by an event filter on the
 * application. A tooltip event with text makes eventFilter() size, place and show the popup, start
 * the hide timer and consume the event, so the toolkit's own tooltip stays away. Other events pass
 * through, some hiding the popup on their way. The popup has no parent and is deleted by its
 * filter, and the installed filters are in turn deleted by a post routine that the application's
 * destructor runs.
 */
#include "ui/kit/rounded_tooltip_filter.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

#include "ui/kit/palette.h"
#include "ui/kit/rounded_window_shape.h"
#include "ui/kit/styles.h"

namespace quarlo {

namespace {

constexpr int HIDE_AFTER_MS = 7000;
// Widest line before wrapping, in pixels, not counting the padding that show_text() adds.
constexpr int WRAP_WIDTH = 360;
constexpr int HEIGHT_LIMIT = 1000;
constexpr qreal TOOLTIP_CORNER_RADIUS = 7;
const QPoint CURSOR_OFFSET(12, 18);

bool hides_popup(QEvent::Type type) {
    return type == QEvent::MouseButtonPress || type == QEvent::KeyPress || type == QEvent::Wheel ||
           type == QEvent::WindowDeactivate;
}

// Filters owned by the application are deleted while it is still whole: its own deletion of
// children comes after its widget machinery is gone, too late for a popup window.
QList<QPointer<RoundedToolTipFilter>>& installed_filters() {
    static QList<QPointer<RoundedToolTipFilter>> filters;
    return filters;
}

// Emptying the list first lets a later install_rounded_tooltips() register the routine anew.
// Filters already destroyed are null here, and deleting null does nothing.
void delete_installed_filters() {
    const QList<QPointer<RoundedToolTipFilter>> filters = std::exchange(installed_filters(), {});
    for (const QPointer<RoundedToolTipFilter>& filter : filters)
        delete filter.data();
}

}  // namespace

class RoundedToolTipFilter::Popup : public QWidget {
public:
    Popup() : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint) {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        // Keeps the popup from taking mouse events meant for the widgets beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(10, 7, 10, 7);
        // The size is measured from the text; the layout must not widen it.
        layout->setSizeConstraint(QLayout::SetNoConstraint);
        label_ = new QLabel(this);
        label_->setTextFormat(Qt::PlainText);
        label_->setWordWrap(true);
        label_->setStyleSheet(
            QStringLiteral("QLabel { color: %1; background: transparent; }").arg(palette::TEXT));
        QFont font(styles::interface_font_family());
        font.setPixelSize(11);
        label_->setFont(font);
        layout->addWidget(label_);
    }

    void show_text(const QString& text, const QPoint& global_pos) {
        label_->setText(text);
        const QRect measured = QFontMetrics(label_->font())
                                   .boundingRect(QRect(0, 0, WRAP_WIDTH, HEIGHT_LIMIT),
                                                 Qt::AlignLeft | Qt::TextWordWrap, text);
        // The layout margins take 20 by 14 pixels, and 2 more each way are spare. A text of 100 by
        // 20 gives 122 by 36; a tiny one still gets 40 by 30.
        resize(std::max(40, measured.width() + 22), std::max(30, measured.height() + 16));
        // Must follow resize(), as the shape is cut from the window's current size.
        fit_rounded_window_shape(this, TOOLTIP_CORNER_RADIUS);

        QPoint target = global_pos + CURSOR_OFFSET;
        QScreen* screen = QGuiApplication::screenAt(global_pos);
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        if (screen) {
            // right() and bottom() are the last pixel column and row of the area.
            const QRect area = screen->availableGeometry();
            // On an area from 0 to 1919, a popup 200 wide starts at 1720 at most, so its last
            // column is 1919. The far edge is applied last: a popup larger than the area overhangs
            // at the left or top.
            target.setX(std::min(std::max(target.x(), area.left()), area.right() - width() + 1));
            target.setY(std::min(std::max(target.y(), area.top()), area.bottom() - height() + 1));
        }
        // Moved before it is shown, so that it does not appear at the previous tooltip's place
        // first.
        move(target);
        show();
        raise();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(palette::ACCENT_DIM), 1.0));
        painter.setBrush(QColor(palette::BG_CARD));
        // The one-pixel pen reaches half a pixel beyond the outline; the 0.75 inset keeps the
        // border inside the window.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), TOOLTIP_CORNER_RADIUS, TOOLTIP_CORNER_RADIUS);
    }

private:
    QLabel* label_;
};

RoundedToolTipFilter::RoundedToolTipFilter(QObject* parent)
    : QObject(parent), popup_(new Popup), hide_timer_(this) {
    hide_timer_.setSingleShot(true);
    hide_timer_.setTimerType(Qt::PreciseTimer);
    connect(&hide_timer_, &QTimer::timeout, popup_, &QWidget::hide);
}

// The popup has no parent to delete it.
RoundedToolTipFilter::~RoundedToolTipFilter() {
    delete popup_;
}

QWidget* RoundedToolTipFilter::popup() const {
    return popup_;
}

bool RoundedToolTipFilter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::ToolTip && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        const QString text = widget->toolTip().trimmed();
        // Blank tooltips count as none: returning false lets the widget handle the event itself,
        // as item views do for their items.
        if (text.isEmpty()) {
            popup_->hide();
            return false;
        }
        const auto* help = dynamic_cast<const QHelpEvent*>(event);
        // An event that is not a QHelpEvent carries no cursor position, so the widget's
        // bottom-left corner serves instead.
        const QPoint pos =
            help ? help->globalPos() : widget->mapToGlobal(widget->rect().bottomLeft());
        popup_->show_text(text, pos);
        // Restarts a running countdown, so each tooltip gets its full time.
        hide_timer_.start(HIDE_AFTER_MS);
        return true;
    }
    if (hides_popup(type) && popup_->isVisible())
        popup_->hide();
    // The press, key or wheel turn that hides the popup still reaches its target.
    return false;
}

RoundedToolTipFilter* install_rounded_tooltips(QApplication* app) {
    auto* filter = new RoundedToolTipFilter(app);
    app->installEventFilter(filter);
    QList<QPointer<RoundedToolTipFilter>>& filters = installed_filters();
    filters.removeIf([](const QPointer<RoundedToolTipFilter>& f) { return f.isNull(); });
    // One routine covers all the filters in the list. If the filters went and the list was
    // emptied, a second routine is registered, which then finds nothing left to delete.
    if (filters.isEmpty())
        qAddPostRoutine(delete_installed_filters);
    filters.append(filter);
    return filter;
}

}  // namespace quarlo
