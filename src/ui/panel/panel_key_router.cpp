#include "ui/panel/panel_key_router.h"

#include "ui/items/virtual_item_list.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QTextEdit>

namespace quarlo {
namespace {

bool takes_text(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QKeySequenceEdit*>(widget);
}

// Something to type: printable text, no Ctrl, Alt or Meta. A lone blank keeps its meaning
// for the control it reaches (the list's details, a button's press).
bool types_text(const QKeyEvent& key) {
    if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = key.text();
    return !text.isEmpty() && text.at(0).isPrint() && !text.trimmed().isEmpty();
}

}  // namespace

PanelKeyRouter::PanelKeyRouter(QWidget& panel, Targets targets)
    : QObject(&panel), panel_(&panel), targets_(std::move(targets)) {
    qApp->installEventFilter(this);
}

PanelKeyRouter::~PanelKeyRouter() {
    qApp->removeEventFilter(this);
}

bool PanelKeyRouter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ContextMenu)
        return menu_key(watched, static_cast<QContextMenuEvent&>(*event));
    // A key sent on that its target leaves (Down on the last row) goes up to the target's
    // parents, where it would look like the search field's again and be sent on for ever.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() || sending_)
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!panel_ || widget->window() != panel_)
        return false;
    // A key the focused widget left goes on to its parents: it is still that widget's.
    if (QWidget* focus = QApplication::focusWidget(); focus && widget->isAncestorOf(focus))
        widget = focus;
    if (targets_.keeps_keys(widget))
        return false;
    const auto& key = *static_cast<QKeyEvent*>(event);
    QLineEdit* field = targets_.search_field();
    if (field && widget == field)
        return from_search_field(*field, key);
    if (takes_text(widget))
        return false;
    if (!field) {
        // A tab without a search: its list takes the list's keys from wherever the focus is.
        VirtualItemList* list = targets_.list();
        if (!list || widget == list || list->isAncestorOf(widget) || !moves_or_copies(key, true))
            return false;
        to_list(*list, key);
        return true;
    }
    if (!field->isVisible() || !types_text(key))
        return false;
    field->setFocus(Qt::OtherFocusReason);
    send(*field, *event);
    return true;
}

// The Menu key in the search field is for the current row, not for the field's own menu.
bool PanelKeyRouter::menu_key(QObject* watched, const QContextMenuEvent& event) {
    if (event.reason() != QContextMenuEvent::Keyboard || !panel_)
        return false;
    QLineEdit* field = targets_.search_field();
    VirtualItemList* list = targets_.list();
    if (!field || watched != field || !list || !list->isVisible())
        return false;
    list->request_current_menu();
    return true;
}

bool PanelKeyRouter::from_search_field(QLineEdit& field, const QKeyEvent& key) {
    VirtualItemList* list = targets_.list();
    if (list && list->isVisible() && key.key() == Qt::Key_F10 && key.modifiers() == Qt::ShiftModifier) {
        list->request_current_menu();
        return true;
    }
    if (key.key() == Qt::Key_Z && key.modifiers() == Qt::ControlModifier && targets_.undo_delete())
        return true;
    // Delete with nothing after the caret has nothing to delete in the field: it is for the row.
    if (list && list->isVisible() && key.key() == Qt::Key_Delete &&
        (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !field.hasSelectedText() &&
        field.cursorPosition() == field.text().size()) {
        to_list(*list, key);
        return true;
    }
    // Home and End move the cursor of a typed text; with Ctrl they move the list all the same.
    const bool home_end = field.text().isEmpty() || (key.modifiers() & Qt::ControlModifier);
    if (!list || !moves_or_copies(key, home_end))
        return false;
    to_list(*list, key);
    return true;
}

bool PanelKeyRouter::moves_or_copies(const QKeyEvent& key, bool home_end) {
    switch (key.key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return true;
        case Qt::Key_Home:
        case Qt::Key_End:
            return home_end;
        default:
            return false;
    }
}

void PanelKeyRouter::to_list(VirtualItemList& list, const QKeyEvent& key) {
    if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
        targets_.enter();
        return;
    }
    if (!list.isVisible())
        return;
    QKeyEvent moved(QEvent::KeyPress, key.key(), Qt::NoModifier, QString(), key.isAutoRepeat(), key.count());
    send(list, moved);
}

void PanelKeyRouter::send(QWidget& target, QEvent& event) {
    const QScopedValueRollback sending(sending_, true);
    QCoreApplication::sendEvent(&target, &event);
}

}  // namespace quarlo
