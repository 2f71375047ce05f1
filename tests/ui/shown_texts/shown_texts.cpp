/*
 * Gathers what a widget tree shows as pairs of place and text. add_tree() picks the root and the
 * descendants shown with it, and add_widget() asks each for the texts its type can carry. Menus
 * are read from their actions without being opened, and item views from their models, so rows
 * scrolled out of sight count too. Everything ends in add(), which drops blank texts and appends
 * the rest, so one object can collect several scenes in turn. Each call reads the state of that
 * moment: pages and lists have to be filled before it.
 */
#include "shown_texts.h"

#include "core/store/record_keys.h"
#include "ui/items/item_list_model.h"
#include "ui/items/item_row_painting.h"
#include "ui/items/virtual_item_list.h"
#include "ui/stack/stack_row.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QAbstractSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeView>

namespace test_shown_texts {

using namespace quarlo;
using namespace Qt::Literals::StringLiterals;

namespace {

// "quarlo::PanelHeader" gives "PanelHeader". A name without a colon stays whole, since
// lastIndexOf() then returns -1 and the cut starts at 0.
QString short_class(const QObject* object) {
    const QString name = QString::fromLatin1(object->metaObject()->className());
    return name.mid(name.lastIndexOf(u':') + 1);
}

// What a button or menu entry shows of its text: "&&" is an ampersand, a lone "&" marks the
// mnemonic.
QString without_mnemonic(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Skips the "&" and copies whatever follows it, so "&Open" gives "Open" and "Save &&
        // close" gives "Save & close". An "&" at the very end has nothing to mark and is kept.
        if (text[i] == u'&' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

QString label_text(const QLabel* label) {
    const QString text = label->text();
    // With AutoText the label itself guesses by the content, so the same test is used here. Rich
    // text is reduced to its plain words, or tags and attributes would count as shown text.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    return rich ? QTextDocumentFragment::fromHtml(text).toPlainText() : text;
}

void add_model(ShownTexts& out, const QString& where, const QAbstractItemModel* model,
               const QModelIndex& parent, int depth) {
    for (int row = 0; row < model->rowCount(parent); ++row) {
        for (int column = 0; column < model->columnCount(parent); ++column) {
            const QModelIndex index = model->index(row, column, parent);
            out.add(where + u": row %1"_s.arg(row), index.data(Qt::DisplayRole).toString());
            out.add(where + u": row %1 tooltip"_s.arg(row), index.data(Qt::ToolTipRole).toString());
            // Reads three levels at most, depths 0 to 2, which keeps a deeply nested model from
            // running on. Row numbers start again at 0 below each parent, so `where` alone does
            // not tell the levels apart.
            if (depth < 2 && model->hasChildren(index))
                add_model(out, where, model, index, depth + 1);
        }
    }
}

}  // namespace

// Climbs from the widget to its window and stops there, even if the window has a parent. Five
// levels A to E come out as "A > … > C > D > E"; up to four are given in full.
QString widget_path(const QWidget* widget) {
    QStringList parts;
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        const QString name = w->objectName();
        parts.prepend(name.isEmpty() ? short_class(w) : short_class(w) + u'#' + name);
    }
    // The window and the last three levels say where it is without a wall of layouts.
    if (parts.size() > 4)
        parts = QStringList{parts.first(), u"…"_s} + parts.mid(parts.size() - 3);
    return parts.join(u" > "_s);
}

// Blanks are trimmed only for the test; the text is kept as the widget gave it, and LocaleTexts
// normalizes it when comparing.
void ShownTexts::add(const QString& where, const QString& text) {
    if (!text.trimmed().isEmpty())
        texts_.append({where, text});
}

void ShownTexts::add_tree(QWidget* root) {
    QList<QWidget*> widgets{root};
    widgets += root->findChildren<QWidget*>();
    for (QWidget* widget : std::as_const(widgets)) {
        // Menus are read through what opens them.
        if (qobject_cast<QMenu*>(widget) && widget != root)
            continue;
        // isVisibleTo() asks whether the widget would show if `root` did, so a tree can be read
        // while its root is hidden, and pages hidden inside it stay out. The root itself is read
        // in any case.
        if (widget == root || widget->isVisibleTo(root))
            add_widget(widget);
    }
}

// Emits no aboutToShow: a menu that fills or renews its entries on that signal has to get it from
// the caller first, as the tray test does. Disabled entries are read like the others, while a
// hidden entry is left out together with its submenu.
void ShownTexts::add_menu(const QMenu* menu, const QString& where) {
    for (const QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        const QString entry = where + u" > menu entry"_s;
        const QString name = without_mnemonic(action->text());
        add(entry, name);
        // Without a tooltip of its own an action gives its text.
        if (action->toolTip() != QString(action->text()).remove(u'&'))
            add(entry + u" tooltip"_s, action->toolTip());
        if (const QMenu* submenu = action->menu())
            add_menu(submenu, where + u" > "_s + name);
    }
}

void ShownTexts::add_widget(QWidget* widget) {
    const QString where = widget_path(widget);
    if (widget->isWindow())
        add(where + u": window title"_s, widget->windowTitle());
    add(where + u": tooltip"_s, widget->toolTip());
    if (const auto* label = qobject_cast<QLabel*>(widget))
        add(where + u": text"_s, label_text(label));
    if (const auto* button = qobject_cast<QAbstractButton*>(widget)) {
        add(where + u": text"_s, without_mnemonic(button->text()));
        // QAbstractButton has no menu of its own; push buttons and tool buttons each bring their
        // own menu(), so both are asked.
        const QMenu* menu = nullptr;
        if (const auto* push = qobject_cast<const QPushButton*>(button))
            menu = push->menu();
        else if (const auto* tool = qobject_cast<const QToolButton*>(button))
            menu = tool->menu();
        if (menu)
            add_menu(menu, where);
    }
    // Of the editing widgets only the placeholder is read: what stands typed in them is content,
    // not a text of the locale file.
    if (const auto* edit = qobject_cast<QLineEdit*>(widget))
        add(where + u": placeholder"_s, edit->placeholderText());
    if (const auto* edit = qobject_cast<QPlainTextEdit*>(widget))
        add(where + u": placeholder"_s, edit->placeholderText());
    if (const auto* edit = qobject_cast<QTextEdit*>(widget))
        add(where + u": placeholder"_s, edit->placeholderText());
    if (const auto* combo = qobject_cast<QComboBox*>(widget)) {
        // All entries are read, not just the current one, since the user sees them on opening the
        // box.
        for (int i = 0; i < combo->count(); ++i)
            add(where + u": entry %1"_s.arg(i), combo->itemText(i));
    }
    if (const auto* group = qobject_cast<QGroupBox*>(widget))
        add(where + u": title"_s, group->title());
    if (const auto* tabs = qobject_cast<QTabBar*>(widget)) {
        for (int i = 0; i < tabs->count(); ++i) {
            add(where + u": tab %1"_s.arg(i), tabs->tabText(i));
            add(where + u": tab %1 tooltip"_s.arg(i), tabs->tabToolTip(i));
        }
    }
    if (const auto* spin = qobject_cast<QAbstractSpinBox*>(widget)) {
        // The value with its prefix and suffix, and what stands for the lowest value.
        add(where + u": shown value"_s, spin->text());
        add(where + u": special value"_s, spin->specialValueText());
    }
    // Asked before the general item view, so that such a list is read only by what it paints and
    // not also through its model's roles.
    if (const auto* list = qobject_cast<VirtualItemList*>(widget)) {
        // The list paints its rows: what the program adds to the items' own words.
        for (const Record& row : list->item_model()->items()) {
            add(where + u": section caption"_s, record::text_or_empty(row.value(record::SECTION_LABEL)));
            add(where + u": gallery group"_s, record::text_or_empty(row.value(record::GALLERY_GROUP)));
            add(where + u": row title"_s, items::row_title(row));
            // The line is built with the clock given to the constructor. Only a reference to it is
            // kept, so it has to outlive this object.
            add(where + u": row source line"_s, items::row_source_line(row, clock_));
        }
    } else if (const auto* view = qobject_cast<QAbstractItemView*>(widget); view && view->model()) {
        // Starts at the view's root index, so a view set to a branch of its model gives just the
        // rows below that branch.
        add_model(*this, where, view->model(), view->rootIndex(), 0);
        if (const auto* tree = qobject_cast<const QTreeView*>(view); tree && !tree->isHeaderHidden()) {
            for (int i = 0; i < view->model()->columnCount(); ++i)
                add(where + u": header %1"_s.arg(i), view->model()->headerData(i, Qt::Horizontal).toString());
        }
    }
    if (const auto* row = qobject_cast<StackRow*>(widget)) {
        add(where + u": title"_s, row->title());
        add(where + u": meta line"_s, row->meta());
        add(where + u": marker"_s, row->marker());
    }
}

}  // namespace test_shown_texts
