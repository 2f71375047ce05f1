/*
 * Builds the widget that holds a tab's list and its empty text, and wires three of the list's
 * signals to the window. The list starts hidden and the label visible; the tab switches between
 * them later through the returned pointers. Those pointers own nothing: the list and label belong
 * to the area, and the area to the given parent.
 */
#include "ui/panel/tab_results_area.h"

#include "ui/items/virtual_item_list.h"
#include "ui/kit/palette.h"
#include "ui/kit/styles.h"
#include "ui/panel/quarlo_clipboard_window.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

TabResultsArea make_tab_results_area(QuarloClipboardWindow& window, ItemServices& items,
                                     std::optional<EntityKind> entity, const QString& name,
                                     const QString& empty_text, QWidget* parent) {
    TabResultsArea results;
    results.area = new QWidget(parent);
    auto* column = new QVBoxLayout(results.area);
    column->setContentsMargins(8, 8, 8, 8);
    results.list = new VirtualItemList(items, entity, results.area);
    results.list->setObjectName(name + u"List"_s);
    results.list->setStyleSheet(styles::item_list_style());
    results.list->hide();
    // List and label have the same stretch, and a hidden widget takes no room in a layout, so
    // whichever one is shown fills the area. Showing both would split it.
    column->addWidget(results.list, 1);
    results.empty_label = new QLabel(empty_text, results.area);
    results.empty_label->setObjectName(name + u"EmptyLabel"_s);
    results.empty_label->setAlignment(Qt::AlignCenter);
    results.empty_label->setWordWrap(true);
    results.empty_label->setStyleSheet(
        u"color: %1; font-size: 12px; padding: 40px; background: transparent;"_s.arg(
            palette::TEXT_DIM));
    column->addWidget(results.empty_label, 1);

    // The window is the receiver of these connections, so Qt drops them when either the window or
    // the list is destroyed.
    QObject::connect(results.list, &VirtualItemList::copy_requested, &window,
                     &QuarloClipboardWindow::virtual_copy);
    QObject::connect(results.list, &VirtualItemList::context_requested, &window,
                     &QuarloClipboardWindow::virtual_context_menu);
    QObject::connect(results.list, &VirtualItemList::details_requested, &window,
                     &QuarloClipboardWindow::show_item_details);
    return results;
}

}  // namespace quarlo
