#pragma once
// Every text a window shows, read from its visible widgets: labels, buttons, window titles,
// tooltips, placeholders, combo-box entries, group-box titles, tab texts, spin-box values,
// the entries of the menus its buttons open, the rows of its item views and what the item
// list and the Stack rows paint. Each text is kept with the widget that shows it.

#include "utils/clock.h"

#include <QList>
#include <QString>

class QMenu;
class QWidget;

namespace test_shown_texts {

struct ShownText {
    /// The widget and what of it: "PanelHeader > QPushButton#selectButton: text".
    QString where;
    QString text;
};

class ShownTexts {
public:
    explicit ShownTexts(const quarlo::Clock& clock) : clock_(clock) {}

    /// `root` and every widget below it that is shown with it.
    void add_tree(QWidget* root);
    /// The menu's visible entries and their submenus; `where` names what opened it.
    void add_menu(const QMenu* menu, const QString& where);
    void add(const QString& where, const QString& text);

    const QList<ShownText>& texts() const { return texts_; }

private:
    void add_widget(QWidget* widget);

    const quarlo::Clock& clock_;
    QList<ShownText> texts_;
};

/// "Window > … > Parent > Class#name" for a widget.
QString widget_path(const QWidget* widget);

}  // namespace test_shown_texts
