#include "ui/kit/stay_above_keeper.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace quarlo {
namespace {

// A window manager that hands the focus back to the window it came from gets a second
// request a little later.
constexpr int LIFT_AGAIN_MS = 120;

// Windows the window manager stacks: menus, tooltips and tray icons stay out of it.
bool managed_window(const QWidget* window) {
    if (window->windowFlags() & Qt::BypassWindowManagerHint)
        return false;
    switch (window->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool:
        return true;
    default:
        return false;
    }
}

}  // namespace

StayAboveKeeper::StayAboveKeeper(QWidget* anchor, WindowChrome& chrome)
    : QObject(anchor), anchor_(anchor), chrome_(chrome) {
    qApp->installEventFilter(this);
}

QList<QWidget*> StayAboveKeeper::lifted_windows() const {
    QList<QWidget*> windows;
    for (const QPointer<QWidget>& window : lifted_) {
        if (window && window->isVisible())
            windows.append(window.data());
    }
    return windows;
}

bool StayAboveKeeper::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::Hide) || !watched->isWidgetType())
        return false;
    auto* window = static_cast<QWidget*>(watched);
    if (!window->isWindow())
        return false;
    if (window == anchor_) {
        if (type == QEvent::Hide) {
            lower_lifted();
        } else if (anchor_on_top()) {
            // After the anchor has been raised and activated by whoever showed it.
            QTimer::singleShot(0, this, &StayAboveKeeper::lift_blocking_modals);
            QTimer::singleShot(LIFT_AGAIN_MS, this, &StayAboveKeeper::lift_blocking_modals);
        }
        return false;
    }
    if (type == QEvent::Hide) {
        // Shown again, the window takes its own flags again.
        lifted_.removeAll(window);
        return false;
    }
    if (!anchor_->isVisible() || !anchor_on_top() || !managed_window(window))
        return false;
    // The window is mapped only after its show event: the window manager lifts a mapped one.
    const bool activate = !window->testAttribute(Qt::WA_ShowWithoutActivating);
    const QPointer<QWidget> target = window;
    QTimer::singleShot(0, this, [this, target, activate] {
        if (target)
            lift(target, activate);
    });
    return false;
}

bool StayAboveKeeper::anchor_on_top() const {
    return anchor_->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

bool StayAboveKeeper::blocks_anchor(const QWidget* modal) const {
    if (modal->windowModality() == Qt::ApplicationModal)
        return true;
    if (modal->windowModality() != Qt::WindowModal)
        return false;
    for (const QWidget* owner = modal->parentWidget(); owner; owner = owner->parentWidget()) {
        if (owner->window() == anchor_)
            return true;
    }
    return false;
}

void StayAboveKeeper::lift(QWidget* window, bool activate) {
    if (!window->isVisible() || !anchor_->isVisible())
        return;
    if (!window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) &&
        chrome_.keep_above(window->windowHandle(), true) && !lifted_.contains(window))
        lifted_.append(window);
    window->raise();
    if (activate)
        window->activateWindow();
}

void StayAboveKeeper::lift_blocking_modals() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == anchor_ || !anchor_->isVisible() || !blocks_anchor(modal))
        return;
    // From the outermost down, so that the window that takes the input ends on top.
    QList<QWidget*> chain{modal};
    for (QWidget* owner = modal->parentWidget(); owner; owner = owner->parentWidget()) {
        QWidget* window = owner->window();
        if (window == anchor_ || !window->isVisible() || window->windowModality() == Qt::NonModal)
            break;
        chain.prepend(window);
        owner = window;
    }
    for (QWidget* window : chain)
        lift(window, window == modal);
}

void StayAboveKeeper::lower_lifted() {
    for (const QPointer<QWidget>& window : std::as_const(lifted_)) {
        if (window && window->isVisible())
            chrome_.keep_above(window->windowHandle(), false);
    }
    lifted_.clear();
}

}  // namespace quarlo
