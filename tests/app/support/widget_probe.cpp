/*
 * Answers one-line questions about the program's live widgets over a local socket, so that a
 * process outside can learn where to click and what is shown. The installer opens the socket, and
 * each complete line read from a connection goes through one dispatcher to a lookup that starts
 * from the application's top-level windows or its focus widget. Nothing is cached between
 * requests, so a reply holds only for the moment it was made and a caller waiting for a change has
 * to ask again.
 */
#include "widget_probe.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QLocalServer>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QMenu>
#include <QWidget>

namespace {

// `local` is in the widget's own coordinates; only its corner is mapped, as size is the same on
// screen. A 30 by 10 rectangle at (5, 5) in a widget whose origin is at (100, 200) gives "105 205
// 30 10".
QByteArray rect_text(const QWidget* widget, const QRect& local) {
    const QPoint at = widget->mapToGlobal(local.topLeft());
    return QByteArray::number(at.x()) + ' ' + QByteArray::number(at.y()) + ' ' + QByteArray::number(local.width()) +
           ' ' + QByteArray::number(local.height());
}

template <typename Widget>
Widget* visible_named(const QString& name) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        if (auto* widget = qobject_cast<Widget*>(window); widget && window->objectName() == name)
            return widget;
        // Goes through every match, since a hidden widget may carry the same name as the visible
        // one.
        for (Widget* widget : window->findChildren<Widget*>(name)) {
            if (widget->isVisible())
                return widget;
        }
    }
    return nullptr;
}

QByteArray find_widget(const QString& name) {
    const QWidget* widget = visible_named<QWidget>(name);
    return widget ? rect_text(widget, widget->rect()) : QByteArray("none");
}

QByteArray find_row(const QString& list_name, int row) {
    const QAbstractItemView* list = visible_named<QAbstractItemView>(list_name);
    if (!list || !list->model() || row < 0 || row >= list->model()->rowCount())
        return "none";
    const QRect rect = list->visualRect(list->model()->index(row, 0));
    // A row scrolled out of view still has a rectangle, so its centre must lie inside the
    // viewport: a click there then lands on the row.
    if (!rect.isValid() || !list->viewport()->rect().contains(rect.center()))
        return "none";
    // visualRect() is relative to the viewport, not to the view with its frame and headers.
    return rect_text(list->viewport(), rect);
}

// A menu entry's text as shown: a lone "&" marks the mnemonic, "&&" shows one "&".
QString shown_text(const QAction* action) {
    QString shown;
    const QString text = action->text();
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Steps past the "&" and takes the next character as it is: "E&xit" gives "Exit", "A && B"
        // gives "A & B". A "&" at the very end is dropped.
        if (text[i] == u'&' && ++i == text.size())
            break;
        shown += text[i];
    }
    return shown;
}

QByteArray find_action(const QString& text) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* menu = qobject_cast<QMenu*>(window);
        if (!menu || !menu->isVisible())
            continue;
        for (QAction* action : menu->actions()) {
            if (action->isVisible() && (action->objectName() == text || shown_text(action) == text))
                return rect_text(menu, menu->actionGeometry(action));
        }
    }
    return "none";
}

QByteArray find_window(const QString& title) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowTitle() == title)
            return rect_text(window, window->rect());
    }
    return "none";
}

QByteArray find_text(const QString& name) {
    const QWidget* widget = visible_named<QWidget>(name);
    if (const auto* label = qobject_cast<const QLabel*>(widget))
        return label->text().toUtf8();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        return button->text().toUtf8();
    if (const auto* edit = qobject_cast<const QLineEdit*>(widget))
        return edit->text().toUtf8();
    if (const auto* box = qobject_cast<const QAbstractSpinBox*>(widget))
        return box->text().toUtf8();
    return "none";
}

QByteArray answer(const QByteArray& request) {
    const QString line = QString::fromUtf8(request).trimmed();
    const QString verb = line.section(u' ', 0, 0);
    // Everything after the first space, so names with spaces stay whole: "window Reset Everything"
    // looks for "Reset Everything".
    const QString rest = line.section(u' ', 1);
    if (verb == u"widget")
        return find_widget(rest);
    if (verb == u"row")
        return find_row(rest.section(u' ', 0, 0), rest.section(u' ', 1).toInt());
    if (verb == u"action")
        return find_action(rest);
    if (verb == u"window")
        return find_window(rest);
    if (verb == u"text")
        return find_text(rest);
    if (verb == u"focus") {
        const QWidget* focus = QApplication::focusWidget();
        return focus && !focus->objectName().isEmpty() ? focus->objectName().toUtf8() : QByteArray("none");
    }
    return "none";
}

}  // namespace

void install_widget_probe() {
    const QString path = qEnvironmentVariable("QUARLO_WIDGET_PROBE");
    if (path.isEmpty())
        return;
    // A second start hands over to the running copy and must not take its socket; a socket
    // left by a killed run is taken over.
    QLocalSocket running;
    running.connectToServer(path);
    if (running.waitForConnected(500))
        return;
    // On Unix a leftover socket file would make listen() fail.
    QLocalServer::removeServer(path);
    // Owned by the application object, which must therefore exist before this call.
    auto* server = new QLocalServer(QCoreApplication::instance());
    if (!server->listen(path))
        return;
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
                // One readyRead may bring several requests or part of one; an unfinished line
                // stays buffered until its newline arrives.
                while (socket->canReadLine())
                    socket->write(answer(socket->readLine()) + '\n');
            });
        }
    });
}
