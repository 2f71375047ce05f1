/*
 * Builds a 20-pixel square button around a 12-pixel icon and returns it hidden; the caller
 * connects the click and decides when it shows, and the parent, when given, owns it.
 */
#include "ui/panel/search_clear_button.h"

#include "ui/kit/icons.h"
#include "ui/kit/styles.h"
#include "utils/translator.h"

#include <QPushButton>

namespace quarlo {

using namespace Qt::Literals::StringLiterals;

QPushButton* make_search_clear_button(const QString& object_name, QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(object_name);
    button->setIcon(ui_icon(u"close"_s));
    button->setIconSize(QSize(12, 12));
    button->setFixedSize(20, 20);
    button->setToolTip(i18n::get(u"common.clear"_s));
    button->setAccessibleName(i18n::get(u"common.clear"_s));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(styles::btn_icon(20));
    button->hide();
    return button;
}

}  // namespace quarlo
