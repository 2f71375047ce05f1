#include "app/idle_page_release.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace quarlo {

IdlePageRelease::IdlePageRelease(QWidget& panel, Release release, int delay_ms, QObject* parent)
    : QObject(parent), panel_(panel), release_(std::move(release)), timer_(this) {
    timer_.setObjectName(QStringLiteral("idlePageRelease"));
    timer_.setSingleShot(true);
    timer_.setInterval(delay_ms);
    connect(&timer_, &QTimer::timeout, this, &IdlePageRelease::release_when_idle);
    panel_.installEventFilter(this);
}

void IdlePageRelease::start() {
    timer_.start();
}

bool IdlePageRelease::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &panel_) {
        if (event->type() == QEvent::Hide)
            timer_.start();
        else if (event->type() == QEvent::Show)
            timer_.stop();
    }
    return QObject::eventFilter(watched, event);
}

// The panel's closing arms the release again. While a menu is open or a window of the
// program has the focus, the pages are in use: the release waits another while.
void IdlePageRelease::release_when_idle() {
    if (panel_.isVisible())
        return;
    const QWidget* active = QApplication::activeWindow();
    if (QApplication::activePopupWidget() || (active && active->isVisible())) {
        timer_.start();
        return;
    }
    release_();
}

}  // namespace quarlo
